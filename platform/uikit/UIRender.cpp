/*
 * Decodes pictures into premultiplied 32-bit bitmaps and paints them, along with colour fills,
 * lines, borders and text, on a GDI device context. A drawn image starts as a description string,
 * which is parsed into an ImageDesc and looked up through CResourceUI; its destination and source
 * rectangles are then worked out, and the picture is cut into nine parts that are blitted one by
 * one. Loading is a separate path: bytes come from a resource or a file, stb_image decodes them,
 * and the caller receives a TImageInfo to release with FreeImage. The drawing functions keep no
 * state between calls and put back the device context settings they change.
 */
#include "platform/uikit/UIRender.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/uikit/UIResource.h"
#include "foundation/core/scoped_handle.h"
#include "platform/uikit/src/UIGdi.h"

// Decoding from memory only; the functions stay private to this file so that another user of
// stb_image in the same program cannot clash with them.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace DuiLib {

namespace {

using gdi::CreateDib32;
using gdi::MemoryDC;
using gdi::ScopedSelect;
using quenta::ScopedGdiObject;

// COLORREF stores red in the low byte, so the channels swap places and alpha is dropped:
// 0xFF112233 becomes 0x00332211.
COLORREF ToColorRef(DWORD argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Parses "l,t,r,b" (missing numbers stay 0).
RECT ParseRect(LPCTSTR text) {
  RECT rc = {0, 0, 0, 0};
  LONG* parts[4] = {&rc.left, &rc.top, &rc.right, &rc.bottom};
  LPTSTR end = const_cast<LPTSTR>(text);
  for (int i = 0; i < 4 && end != nullptr && *end != 0; ++i) {
    LPCTSTR start = end;
    *parts[i] = wcstol(start, &end, 10);
    // wcstol leaves end at start when it finds no number, so parsing stops there: "5,x,3" gives
    // {5, 0, 0, 0}.
    if (end == start) break;
    while (*end == L',' || *end == L' ') ++end;
  }
  return rc;
}

// After '#' the digits are read as hex. Otherwise base 0 lets the prefix decide, so "0xFF" is hex
// and "255" is decimal.
DWORD ParseColor(LPCTSTR text) {
  while (*text == L' ') ++text;
  if (*text == L'#') return wcstoul(text + 1, nullptr, 16);
  return wcstoul(text, nullptr, 0);
}

struct ImageDesc {
  std::wstring file;
  std::wstring type;
  RECT dest = {0, 0, 0, 0};
  // Tells an absent dest from one given as all zeros; without it the whole item is the
  // destination. hasSource does the same for the part of the picture.
  bool hasDest = false;
  RECT source = {0, 0, 0, 0};
  bool hasSource = false;
  RECT corner = {0, 0, 0, 0};
  DWORD mask = 0;
  BYTE fade = 255;
  bool hole = false;
};

// Reads key='value' pairs into desc; a text without '=' is a bare name.
void ParseDesc(LPCTSTR text, ImageDesc& desc) {
  if (text == nullptr || *text == 0) return;
  if (wcschr(text, L'=') == nullptr) {
    desc.file = text;
    return;
  }
  const wchar_t* p = text;
  for (;;) {
    while (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n') ++p;
    if (*p == 0) break;
    const wchar_t* keyStart = p;
    while (*p != 0 && *p != L'=' && *p != L' ') ++p;
    std::wstring key(keyStart, p);
    while (*p == L' ') ++p;
    if (*p != L'=') break;
    ++p;
    while (*p == L' ') ++p;
    const wchar_t quote = *p;
    // A value must be quoted; the same quote character ends it, so the other kind may appear
    // inside. A value with no closing quote runs to the end of the text.
    if (quote != L'\'' && quote != L'"') break;
    const wchar_t* valueStart = ++p;
    while (*p != 0 && *p != quote) ++p;
    std::wstring value(valueStart, p);
    if (*p == quote) ++p;

    if (key == L"file" || key == L"res") {
      desc.file = value;
    } else if (key == L"restype") {
      desc.type = value;
    } else if (key == L"dest") {
      desc.dest = ParseRect(value.c_str());
      desc.hasDest = true;
    } else if (key == L"source") {
      desc.source = ParseRect(value.c_str());
      desc.hasSource = true;
    } else if (key == L"corner") {
      desc.corner = ParseRect(value.c_str());
    } else if (key == L"mask") {
      desc.mask = ParseColor(value.c_str());
    } else if (key == L"fade") {
      // Clamped before the cast so that it cannot wrap: '300' gives 255 and '-5' gives 0. Text
      // that is not a number also gives 0, which makes DrawImage draw nothing.
      desc.fade =
          static_cast<BYTE>(std::max(0L, std::min(255L, wcstol(value.c_str(), nullptr, 10))));
    } else if (key == L"hole") {
      desc.hole = _wcsicmp(value.c_str(), L"true") == 0;
    }
  }
}

// Copies one part, scaling if the sizes differ. With alpha set, src must hold premultiplied
// pixels, and fade is applied on top of their own alpha; without it, fade alone sets the opacity.
void Blit(HDC dst, const RECT& d, HDC src, const RECT& s, bool alpha, BYTE fade) {
  const int dw = d.right - d.left, dh = d.bottom - d.top;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  // Corners wider than the rectangle make the middle part's size negative. Such parts are skipped,
  // since StretchBlt would mirror them and AlphaBlend would fail.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  if (alpha || fade < 255) {
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, fade, static_cast<BYTE>(alpha ? AC_SRC_ALPHA : 0)};
    AlphaBlend(dst, d.left, d.top, dw, dh, src, s.left, s.top, sw, sh, bf);
  } else if (dw == sw && dh == sh) {
    BitBlt(dst, d.left, d.top, dw, dh, src, s.left, s.top, SRCCOPY);
  } else {
    StretchBlt(dst, d.left, d.top, dw, dh, src, s.left, s.top, sw, sh, SRCCOPY);
  }
}

// Gives one channel for hue position t, where a full turn is 1. The caller shifts a hue in [0, 1)
// by at most a third, so a single wrap at either end is enough.
double HueToRgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

// Converts to HSL, shifts the hue, scales the other two and converts back, leaving alpha
// untouched. For example, 0xFFFF0000 with H=300, S=100, L=100 moves the hue by 120/360 and gives
// 0xFF00FF00.
DWORD CRenderEngine::AdjustColor(DWORD dwColor, short H, short S, short L) {
  if (H == 180 && S == 100 && L == 100) return dwColor;
  const double r = ((dwColor >> 16) & 0xFF) / 255.0;
  const double g = ((dwColor >> 8) & 0xFF) / 255.0;
  const double b = (dwColor & 0xFF) / 255.0;
  const double mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  double h = 0, s = 0, l = (mx + mn) / 2;
  // Greys have no hue and would divide by zero here. They keep s = 0, so only L can change them.
  if (mx > mn) {
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r) {
      h = (g - b) / d + (g < b ? 6 : 0);
    } else if (mx == g) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    h /= 6;
  }
  h += (H - 180) / 360.0;
  // Subtracting the floor wraps the hue into [0, 1) in both directions: 1.2 becomes 0.2 and -0.25
  // becomes 0.75.
  h -= std::floor(h);
  s = std::min(1.0, std::max(0.0, s * S / 100.0));
  l = std::min(1.0, std::max(0.0, l * L / 100.0));
  double nr = l, ng = l, nb = l;
  if (s > 0) {
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    nr = HueToRgb(p, q, h + 1.0 / 3);
    ng = HueToRgb(p, q, h);
    nb = HueToRgb(p, q, h - 1.0 / 3);
  }
  auto byte = [](double v) {
    return static_cast<DWORD>(std::lround(std::min(1.0, std::max(0.0, v)) * 255));
  };
  return (dwColor & 0xFF000000) | (byte(nr) << 16) | (byte(ng) << 8) | byte(nb);
}

TImageInfo* CRenderEngine::LoadImageFromMemory(const BYTE* pData, size_t size, DWORD mask) {
  // stb_image takes the length as an int, so larger sizes are refused before the cast.
  if (pData == nullptr || size == 0 || size > 0x7FFFFFFF) return nullptr;
  int w = 0, h = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(pData, static_cast<int>(size), &w, &h, &channels, 4);
  if (rgba == nullptr) return nullptr;
  LPBYTE bits = nullptr;
  HBITMAP bmp = CreateDib32(w, h, &bits);
  if (bmp == nullptr) {
    stbi_image_free(rgba);
    return nullptr;
  }
  const DWORD maskRgb = mask & 0x00FFFFFF;
  bool hasAlpha = false;
  for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i) {
    const BYTE* s = rgba + i * 4;
    BYTE* d = bits + i * 4;
    unsigned a = s[3];
    // The comparison uses the decoded colour, before premultiplying. A mask of 0 means no mask, so
    // masking black needs a nonzero alpha byte, as in 0xFF000000.
    if (mask != 0 && ((static_cast<DWORD>(s[0]) << 16) | (s[1] << 8) | s[2]) == maskRgb) a = 0;
    // A picture that ends up fully opaque keeps hasAlpha false, which lets Blit use a plain copy
    // when there is no fade.
    if (a < 255) hasAlpha = true;
    // Premultiplied, as AlphaBlend with AC_SRC_ALPHA expects.
    d[0] = static_cast<BYTE>((s[2] * a + 127) / 255);
    // Adding 127 rounds to nearest: a channel of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    // Red and blue also trade places, from stb_image's RGBA to the bitmap's BGRA.
    d[1] = static_cast<BYTE>((s[1] * a + 127) / 255);
    d[2] = static_cast<BYTE>((s[0] * a + 127) / 255);
    d[3] = static_cast<BYTE>(a);
  }
  stbi_image_free(rgba);
  TImageInfo* info = new TImageInfo;
  info->hBitmap = bmp;
  info->pBits = bits;
  info->nX = w;
  info->nY = h;
  info->bAlpha = hasAlpha;
  info->dwMask = mask;
  return info;
}

// A type selects the resource path. Without one the bitmap must be a name, so a numeric ID fails.
// bytes is cleared first, so old content does not survive a failure.
bool CRenderEngine::LoadImageToStream(STRINGorID bitmap, std::vector<BYTE>& bytes, LPCTSTR type) {
  bytes.clear();
  if (type != nullptr && *type != 0) return CResourceUI::ReadResource(bitmap, type, bytes);
  if (bitmap.IsID() || bitmap.m_lpstr == nullptr) return false;
  LPCTSTR resolved = CResourceUI::ResolveImagePath(bitmap.m_lpstr);
  // If the resolver has no answer, the name is tried as it was given.
  return CResourceUI::ReadFile(resolved != nullptr ? resolved : bitmap.m_lpstr, bytes);
}

TImageInfo* CRenderEngine::LoadImage(STRINGorID bitmap, LPCTSTR type, DWORD mask) {
  std::vector<BYTE> bytes;
  if (!LoadImageToStream(bitmap, bytes, type)) return nullptr;
  TImageInfo* info = LoadImageFromMemory(bytes.data(), bytes.size(), mask);
  if (info != nullptr && type != nullptr) info->sResType = type;
  return info;
}

void CRenderEngine::FreeImage(TImageInfo* pImage) {
  if (pImage == nullptr) return;
  if (pImage->hBitmap != nullptr) DeleteObject(pImage->hBitmap);
  delete pImage;
}

void CRenderEngine::DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rc, const RECT& rcPaint,
                              const RECT& rcBmpPart, const RECT& rcCorners, bool bAlpha, BYTE uFade,
                              bool hole) {
  if (hDC == nullptr || hBitmap == nullptr || uFade == 0) return;
  RECT visible;
  if (!IntersectRect(&visible, &rc, &rcPaint)) return;
  MemoryDC mem(hDC);
  if (mem.h == nullptr) return;
  ScopedSelect select(mem.h, hBitmap);
  // Saved before the clip region and stretch mode change, so the RestoreDC at the end undoes both.
  // Returns placed between the two would leave the caller's clipping narrowed.
  const int saved = SaveDC(hDC);
  IntersectClipRect(hDC, visible.left, visible.top, visible.right, visible.bottom);
  SetStretchBltMode(hDC, COLORONCOLOR);

  // Column and row edges of the nine parts, in the destination and in the picture.
  const RECT& c = rcCorners;
  // With 20-pixel corners, a 66-wide picture drawn 200 wide at x = 0 has destination edges 0, 20,
  // 180, 200 and picture edges 0, 20, 46, 66. The outer columns keep their size and the middle
  // stretches from 26 to 160. With zero corners only the centre part has any area.
  const LONG dx[4] = {rc.left, rc.left + c.left, rc.right - c.right, rc.right};
  const LONG dy[4] = {rc.top, rc.top + c.top, rc.bottom - c.bottom, rc.bottom};
  const LONG sx[4] = {rcBmpPart.left, rcBmpPart.left + c.left, rcBmpPart.right - c.right,
                      rcBmpPart.right};
  const LONG sy[4] = {rcBmpPart.top, rcBmpPart.top + c.top, rcBmpPart.bottom - c.bottom,
                      rcBmpPart.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (hole && row == 1 && col == 1) continue;
      RECT d = {dx[col], dy[row], dx[col + 1], dy[row + 1]};
      RECT s = {sx[col], sy[row], sx[col + 1], sy[row + 1]};
      RECT unused;
      // Parts wholly outside the visible area are skipped to save work; the clip region trims
      // those partly inside.
      if (!IntersectRect(&unused, &d, &visible)) continue;
      Blit(hDC, d, mem.h, s, bAlpha, uFade);
    }
  }
  RestoreDC(hDC, saved);
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                                    const RECT& rcPaint, LPCTSTR pStrImage, LPCTSTR pStrModify) {
  ImageDesc desc;
  ParseDesc(pStrImage, desc);
  // Applied second so that its keys win. A bare name here replaces the picture but keeps the other
  // settings.
  ParseDesc(pStrModify, desc);
  if (desc.file.empty()) return false;
  const TImageInfo* image = CResourceUI::GetImage(
      desc.file.c_str(), desc.type.empty() ? nullptr : desc.type.c_str(), desc.mask);
  if (image == nullptr) return false;

  RECT dest = rcItem;
  if (desc.hasDest) {
    dest.left = rcItem.left + desc.dest.left;
    dest.top = rcItem.top + desc.dest.top;
    // dest is relative to the item, but its right and bottom edges stop at the item's own: for an
    // item spanning 100 to 150, a dest from 10 to 90 becomes 110 to 150.
    dest.right = std::min<LONG>(rcItem.left + desc.dest.right, rcItem.right);
    dest.bottom = std::min<LONG>(rcItem.top + desc.dest.bottom, rcItem.bottom);
  }
  RECT source = {0, 0, image->nX, image->nY};
  if (desc.hasSource) {
    source = desc.source;
    // Clipped to the picture, so a source reaching past its edges reads no pixels outside the
    // bitmap.
    source.left = std::max<LONG>(0, source.left);
    source.top = std::max<LONG>(0, source.top);
    source.right = std::min<LONG>(source.right, image->nX);
    source.bottom = std::min<LONG>(source.bottom, image->nY);
  }
  RECT unused;
  // Checked only after the picture was found, so a missing picture returns false even when nothing
  // would be visible.
  if (!IntersectRect(&unused, &dest, &rcPaint)) return true;
  DrawImage(hDC, image->hBitmap, dest, rcPaint, source, desc.corner, image->bAlpha, desc.fade,
            desc.hole);
  return true;
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
  const BYTE alpha = static_cast<BYTE>(color >> 24);
  if (hDC == nullptr || alpha == 0 || rc.right <= rc.left || rc.bottom <= rc.top) return;
  if (alpha == 255) {
    COLORREF old = SetBkColor(hDC, ToColorRef(color));
    // With ETO_OPAQUE and no text, this fills rc with the background colour, so no brush has to be
    // created and deleted.
    ExtTextOutW(hDC, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    SetBkColor(hDC, old);
    return;
  }
  // One premultiplied pixel stretched over the rectangle blends the colour.
  LPBYTE bits = nullptr;
  ScopedGdiObject<HBITMAP> dib(CreateDib32(1, 1, &bits));
  if (!dib) return;
  // AlphaBlend needs premultiplied channels: 0x80FF0000 is stored as B, G, R, A = 0, 0, 128, 128.
  bits[0] = static_cast<BYTE>(((color & 0xFF) * alpha + 127) / 255);
  bits[1] = static_cast<BYTE>((((color >> 8) & 0xFF) * alpha + 127) / 255);
  bits[2] = static_cast<BYTE>((((color >> 16) & 0xFF) * alpha + 127) / 255);
  bits[3] = alpha;
  MemoryDC mem(hDC);
  if (mem.h == nullptr) return;
  // Locals are destroyed in reverse order, so the selection ends before the memory DC and the
  // bitmap go. Keep these declarations in this order, because GDI does not delete a bitmap that is
  // still selected.
  ScopedSelect select(mem.h, dib.get());
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, mem.h, 0, 0, 1, 1, bf);
}

// rc holds two end points rather than an area, so right may be less than left. The pen's alpha is
// ignored.
void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle) {
  if (hDC == nullptr || nSize <= 0) return;
  LOGBRUSH lb = {BS_SOLID, ToColorRef(dwPenColor), 0};
  // Flat caps end the line at its end points; the default round caps would extend a thick line
  // beyond them.
  const DWORD style = PS_GEOMETRIC | static_cast<DWORD>(nStyle) | PS_ENDCAP_FLAT;
  ScopedGdiObject<HPEN> pen(ExtCreatePen(style, nSize, &lb, 0, nullptr));
  if (!pen) return;
  ScopedSelect select(hDC, pen.get());
  POINT old;
  MoveToEx(hDC, rc.left, rc.top, &old);
  LineTo(hDC, rc.right, rc.bottom);
  // The current position belongs to the DC, so the caller's is put back.
  MoveToEx(hDC, old.x, old.y, nullptr);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor) {
  if (hDC == nullptr || nSize <= 0) return;
  // PS_INSIDEFRAME pulls a thick pen inward so the border stays within rc; a plain solid pen would
  // be centred on the edge. The hollow brush leaves the interior as it was.
  ScopedGdiObject<HPEN> pen(CreatePen(PS_SOLID | PS_INSIDEFRAME, nSize, ToColorRef(dwPenColor)));
  if (!pen) return;
  ScopedSelect selectPen(hDC, pen.get());
  ScopedSelect selectBrush(hDC, GetStockObject(HOLLOW_BRUSH));
  Rectangle(hDC, rc.left, rc.top, rc.right, rc.bottom);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize,
                                  DWORD dwPenColor) {
  if (hDC == nullptr || nSize <= 0) return;
  ScopedGdiObject<HPEN> pen(CreatePen(PS_SOLID | PS_INSIDEFRAME, nSize, ToColorRef(dwPenColor)));
  if (!pen) return;
  ScopedSelect selectPen(hDC, pen.get());
  ScopedSelect selectBrush(hDC, GetStockObject(HOLLOW_BRUSH));
  RoundRect(hDC, rc.left, rc.top, rc.right, rc.bottom, width, height);
}

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                             DWORD dwTextColor, int iFont, UINT uStyle) {
  if (hDC == nullptr || pstrText == nullptr) return;
  const int oldMode = SetBkMode(hDC, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(hDC, ToColorRef(dwTextColor));
  {
    // DT_NOPREFIX, added to the caller's style below, draws '&' as itself instead of underlining
    // the next character.
    ScopedSelect select(hDC, CResourceUI::GetFont(pManager, iFont));
    ::DrawTextW(hDC, pstrText, -1, &rc, uStyle | DT_NOPREFIX);
  }
  SetTextColor(hDC, oldColor);
  SetBkMode(hDC, oldMode);
}

void CRenderEngine::DrawFocusRect(HDC hDC, const RECT& rc) {
  if (hDC == nullptr) return;
  // The dotted pattern depends on the DC's text and background colours, so both are fixed at black
  // and white while it is drawn.
  const COLORREF oldText = SetTextColor(hDC, RGB(0, 0, 0));
  const COLORREF oldBk = SetBkColor(hDC, RGB(255, 255, 255));
  ::DrawFocusRect(hDC, &rc);
  SetBkColor(hDC, oldBk);
  SetTextColor(hDC, oldText);
}

}  // namespace DuiLib
