/*
 * Builds ZIP and PNG data in memory and provides a bitmap canvas whose pixels can be read back.
 * MakeZip writes each entry twice, once with its data and once in the directory, using the
 * little-endian Put helpers and RawDeflate for compressed entries.
 */
#include "tests/support/kit/fixtures.h"

#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace kit_test {

// Low byte first: 0x0403 is stored as 03 04. Bits above the low 16 are dropped.
void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned long v) {
  Put16(s, v & 0xFFFF);
  Put16(s, (v >> 16) & 0xFFFF);
}

std::string RawDeflate(const std::string& data) {
  z_stream zs = {};
  // Negative window bits make zlib leave out its header and trailer.
  deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size, so a single Z_FINISH call can write the whole stream.
  std::string out(deflateBound(&zs, data.size()) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string MakeZip(const std::vector<ZipItem>& items) {
  std::string body, directory;
  for (const ZipItem& item : items) {
    const std::string payload = item.deflate ? RawDeflate(item.data) : item.data;
    // The checksum covers the uncompressed data, whichever method stores it.
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(item.data.data()),
                                    static_cast<uInt>(item.data.size()));
    // Taken before the local header is added, so it points at that header; the first entry gets 0.
    const unsigned long offset = static_cast<unsigned long>(body.size());
    const unsigned method = item.deflate ? 8 : 0;
    const unsigned flags = 0x800;  // UTF-8 names
    body += "PK\x03\x04";
    Put16(body, 20);
    Put16(body, flags);
    Put16(body, method);
    Put32(body, 0);  // time, date
    Put32(body, crc);
    // Compressed size first, then the original size; the two are equal for stored entries.
    Put32(body, payload.size());
    Put32(body, item.data.size());
    Put16(body, item.name.size());
    Put16(body, 0);
    body += item.name;
    body += payload;

    directory += "PK\x01\x02";
    Put16(directory, 20);
    Put16(directory, 20);
    Put16(directory, flags);
    Put16(directory, method);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, payload.size());
    Put32(directory, item.data.size());
    Put16(directory, item.name.size());
    // No extra field, comment, disk number or internal attributes; the 32-bit zero after them is
    // the external attributes.
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, offset);
    directory += item.name;
  }
  // The bodies come first, so the recorded offsets count from the start of the archive.
  std::string zip = body + directory;
  zip += "PK\x05\x06";
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, items.size());
  Put16(zip, items.size());
  // The directory's size, then its offset, which equals the length of the bodies.
  Put32(zip, directory.size());
  Put32(zip, body.size());
  Put16(zip, 0);
  return zip;
}

std::string MakePng(int width, int height, const std::vector<uint32_t>& argb) {
  std::vector<unsigned char> rgba;
  // 0x80FF0000 becomes the bytes FF 00 00 80. The list must hold width * height pixels.
  for (uint32_t c : argb) {
    rgba.push_back((c >> 16) & 0xFF);
    rgba.push_back((c >> 8) & 0xFF);
    rgba.push_back(c & 0xFF);
    rgba.push_back((c >> 24) & 0xFF);
  }
  std::string png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
      },
      &png, width, height, 4, rgba.data(), width * 4);
  return png;
}

Canvas::Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = width;
  // A negative height makes the rows top-down, so row 0 comes first in memory.
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bmp_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<uint8_t*>(bits);
  dc_ = CreateCompatibleDC(nullptr);
  old_ = SelectObject(dc_, bmp_);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT rc = rect();
  FillRect(dc_, &rc, brush);
  DeleteObject(brush);
}

Canvas::~Canvas() {
  // The bitmap must be deselected before it is deleted, as GDI does not delete one still selected
  // into a DC.
  SelectObject(dc_, old_);
  DeleteDC(dc_);
  DeleteObject(bmp_);
}

uint32_t Canvas::Rgb(int x, int y) const {
  // GDI may batch drawing calls, so they are flushed before the memory is read directly.
  GdiFlush();
  // At width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. Coordinates are not checked.
  const uint8_t* p = bits_ + (static_cast<size_t>(y) * width_ + x) * 4;
  return (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

}  // namespace kit_test
