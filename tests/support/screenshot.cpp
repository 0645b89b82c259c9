/*
 * Takes pictures of the screen by two routes. SaveScreenPng copies the pixels with GDI, encodes
 * them as PNG in memory and writes the file itself. SaveScreenshot leaves a request file in the
 * folder named by an environment variable and polls for the file that answers it. Both take screen
 * coordinates, which AreaAround can supply for a window.
 */
#include "tests/support/screenshot.h"

#include <cstdint>
#include <vector>

#include "tests/support/message_pump.h"
#include "tests/support/test_support.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace quenta::test {

std::wstring ScreenshotPath(const std::wstring& fileName) {
  const std::wstring folder = BuildPath(L"screenshots");
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\" + fileName;
}

bool SaveScreenPng(const RECT& area, const std::wstring& path) {
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return false;
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = -h;  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HDC screen = GetDC(nullptr);
  const bool copied = BitBlt(dc, 0, 0, w, h, screen, area.left, area.top, SRCCOPY) != FALSE;
  ReleaseDC(nullptr, screen);
  // GDI may batch its calls, so the copy has to be flushed before the bitmap's memory is read
  // directly.
  GdiFlush();
  // BGRX rows to opaque RGBA.
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
  const auto* bgrx = static_cast<const unsigned char*>(bits);
  // Swaps blue and red and fills in alpha, as the fourth byte of a BI_RGB pixel carries no
  // meaning: 10 20 30 00 becomes 30 20 10 FF. Rows of 32-bit pixels have no padding, so one
  // running index covers the picture.
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    rgba[i * 4] = bgrx[i * 4 + 2];
    rgba[i * 4 + 1] = bgrx[i * 4 + 1];
    rgba[i * 4 + 2] = bgrx[i * 4];
    rgba[i * 4 + 3] = 0xFF;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  if (!copied) return false;
  std::string png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
      },
      &png, w, h, 4, rgba.data(), w * 4);
  return !png.empty() && WriteFileBytes(path, png);
}

RECT AreaAround(HWND hwnd, int margin) {
  RECT rc = {};
  GetWindowRect(hwnd, &rc);
  InflateRect(&rc, margin, margin);
  return rc;
}

bool OnScreenshotHost() { return !GetEnv(L"QUENTA_SHOT_EXCHANGE").empty(); }

bool SaveScreenshot(const std::wstring& name, RECT area) {
  const std::wstring exchange = GetEnv(L"QUENTA_SHOT_EXCHANGE");
  if (exchange.empty()) return false;
  // Let the compositor catch up with the last drawing.
  Pump(400);
  // An answer left from an earlier request would end the wait below at once, so it goes before the
  // new request appears.
  const std::wstring done = exchange + L"\\done";
  DeleteFileW(done.c_str());
  const std::string line = Narrow(name) + " " + std::to_string(area.left) + " " +
                           std::to_string(area.top) + " " + std::to_string(area.right - area.left) +
                           " " + std::to_string(area.bottom - area.top) + "\n";
  // Written under another name and then renamed, so that the host never reads a half-written
  // request.
  const std::wstring pending = exchange + L"\\request.tmp";
  if (!WriteFileBytes(pending, line) ||
      !MoveFileExW(pending.c_str(), (exchange + L"\\request").c_str(), MOVEFILE_REPLACE_EXISTING))
    return false;
  // The host takes the picture of the screen; the windows keep painting meanwhile.
  for (int waited = 0; waited < 15000; waited += 50) {
    if (GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileW(done.c_str());
      return true;
    }
    Pump(50);
  }
  return false;
}

}  // namespace quenta::test
