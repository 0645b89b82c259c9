// Kit-internal GDI helpers: a scoped selection and the kit's 32-bpp paint buffer. GDI objects
// and memory DCs are owned by quenta::ScopedGdiObject and quenta::ScopedMemoryDC
// (foundation/core/scoped_handle.h).
#pragma once

#include <windows.h>

namespace DuiLib {
namespace gdi {

// Selects a GDI object into a DC for one scope.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ obj) : m_dc(dc), m_old(::SelectObject(dc, obj)) {}
  ~ScopedSelect() { ::SelectObject(m_dc, m_old); }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

// A 32-bpp top-down DIB section; pBits receives its pixels. Null on failure.
inline HBITMAP CreateDib32(int cx, int cy, LPBYTE* pBits) {
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = cx;
  bmi.bmiHeader.biHeight = -cy;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  *pBits = static_cast<LPBYTE>(bits);
  if (bits == nullptr && bmp != nullptr) {
    ::DeleteObject(bmp);
    bmp = nullptr;
  }
  return bmp;
}

}  // namespace gdi
}  // namespace DuiLib
