// Fixtures for tests of kit drawing: ZIP archives and PNG pictures built in memory, a 32-bpp
// canvas to paint into and read back, and what a job costs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/job_cost.h"

namespace kit_test {

struct ZipItem {
  std::string name;  // UTF-8
  std::string data;
  bool deflate;
};

// A ZIP archive with the given entries (stored, or raw deflate through zlib).
std::string MakeZip(const std::vector<ZipItem>& items);
// A raw deflate stream (no zlib header or trailer), as ZIP entries hold their data.
std::string RawDeflate(const std::string& data);

// A PNG of width x height RGBA pixels (0xAARRGGBB each, rows top-down), by stb_image_write.
std::string MakePng(int width, int height, const std::vector<uint32_t>& argb);

// A memory DC with a 32-bpp top-down DIB section, filled with a colour.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255));
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  RECT rect() const { return {0, 0, width_, height_}; }
  // 0x00RRGGBB of a pixel (alpha byte dropped).
  uint32_t Rgb(int x, int y) const;

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint8_t* bits_ = nullptr;
};

// Channels of 0x00RRGGBB.
inline int R(uint32_t c) { return (c >> 16) & 0xFF; }
inline int G(uint32_t c) { return (c >> 8) & 0xFF; }
inline int B(uint32_t c) { return c & 0xFF; }

// What a job costs (tests/support/job_cost.h).
using quenta::test::Cost;
using quenta::test::Measure;

}  // namespace kit_test
