/*
 * Decodes pictures into 32-bit premultiplied bitmaps and draws pictures, colours, gradients,
 * lines, borders and text with GDI. Description strings are read into an ImageDesc, from which
 * DrawImageString finds the picture and its place; DrawImage then cuts it into nine parts and
 * passes them to Blit or TiledBlit. On the loading side, bytes are fetched from a resource or
 * file, decoded by stb and converted by ImageFromRgba, with the frames of an animation stacked in
 * one tall bitmap. The picture DC and the border pens are shared by the drawing calls of a thread.
 */
#include "platform/uikit/UIRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "platform/uikit/UIResource.h"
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
using gdi::ScopedSelect;
using quenta::ScopedGdiObject;

// Swaps red and blue, as COLORREF keeps red in the low byte: 0xFF336699 becomes 0x00996633. The
// alpha is lost, so callers that need it must read it from the original value.
COLORREF ToColorRef(DWORD argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Parses "l,t,r,b" (missing numbers stay 0).
RECT ParseRect(LPCTSTR text) {
  // With "4,6" only left and top are set. wcstol leaves end at start when it finds no number, and
  // that stops the loop at the first unreadable part while keeping the ones before it.
  RECT rc = {0, 0, 0, 0};
  LONG* parts[4] = {&rc.left, &rc.top, &rc.right, &rc.bottom};
  LPTSTR end = const_cast<LPTSTR>(text);
  for (int i = 0; i < 4 && end != nullptr && *end != 0; ++i) {
    LPCTSTR start = end;
    *parts[i] = wcstol(start, &end, 10);
    if (end == start) break;
    while (*end == L',' || *end == L' ') ++end;
  }
  return rc;
}

// After '#' the digits are hexadecimal; otherwise base 0 lets the prefix decide, so "#FF00FF" and
// "0xFF00FF" give the same value. The text must not be null.
DWORD ParseColor(LPCTSTR text) {
  while (*text == L' ') ++text;
  if (*text == L'#') return wcstoul(text + 1, nullptr, 16);
  return wcstoul(text, nullptr, 0);
}

// The defaults describe a plain opaque drawing of the whole picture. hasDest and hasSource are
// needed because an all-zero rectangle is also something a description can say.
struct ImageDesc {
  std::wstring file;
  std::wstring type;
  RECT dest = {0, 0, 0, 0};
  bool hasDest = false;
  RECT source = {0, 0, 0, 0};
  bool hasSource = false;
  RECT corner = {0, 0, 0, 0};
  // Zero means no mask colour. Black can still be masked as 0xFF000000, because only the lower 24
  // bits are compared with the pixels.
  DWORD mask = 0;
  BYTE fade = 255;
  bool hole = false;
  bool xtiled = false;
  bool ytiled = false;
};

// Reads key='value' pairs into desc; a text without '=' is a bare name.
void ParseDesc(LPCTSTR text, ImageDesc& desc) {
  // Nothing is reset here, so a second call on the same desc overrides just the keys it names.
  // DrawImageString uses this to lay a modifier over the base description.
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
    // Malformed input ends the parsing without an error; the pairs read so far stay in effect.
    if (*p != L'=') break;
    ++p;
    while (*p == L' ') ++p;
    const wchar_t quote = *p;
    if (quote != L'\'' && quote != L'"') break;
    // The other kind of quote may appear inside the value. If the closing quote is missing, the
    // value runs to the end of the text.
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
      // Clamped before the cast, which would otherwise wrap: "300" becomes 255, not 44.
      desc.fade =
          static_cast<BYTE>(std::max(0L, std::min(255L, wcstol(value.c_str(), nullptr, 10))));
    } else if (key == L"hole") {
      desc.hole = _wcsicmp(value.c_str(), L"true") == 0;
    } else if (key == L"xtiled") {
      desc.xtiled = _wcsicmp(value.c_str(), L"true") == 0;
    } else if (key == L"ytiled") {
      desc.ytiled = _wcsicmp(value.c_str(), L"true") == 0;
    }
  }
}

// Picks the cheapest call that gives the right result: blending if the pixels or the fade need it,
// a plain copy for equal sizes, and stretching for the rest. With alpha set, the source pixels
// must already be premultiplied.
void Blit(HDC dst, const RECT& d, HDC src, const RECT& s, bool alpha, BYTE fade) {
  const int dw = d.right - d.left, dh = d.bottom - d.top;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  // Empty parts are normal, such as the corners of a picture without any. Reversed ones must stop
  // here too, since StretchBlt would mirror them.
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

// Draws part s of the picture selected into src over d, repeating it at its own size in the
// tiled directions and stretching it in the others. The repeats are built in a scratch bitmap
// by doubling (a few copies however small the part), from a whole tile before the visible
// span to its end, so the scratch bitmap never outgrows the paint area by more than a tile.
void TiledBlit(HDC dst, const RECT& d, const RECT& visible, HDC src, const RECT& s, bool xtiled,
               bool ytiled, bool alpha, BYTE fade) {
  const LONG sw = s.right - s.left, sh = s.bottom - s.top;
  if (sw <= 0 || sh <= 0 || d.right <= d.left || d.bottom <= d.top) return;
  // An untiled direction keeps its full extent, because narrowing it would change the stretch. The
  // caller's clipping removes what lies outside the visible part.
  RECT out = d;
  if (xtiled) {
    const LONG from = std::max(d.left, visible.left), to = std::min(d.right, visible.right);
    if (to <= from) return;
    // Steps back to the start of a whole tile so that the pattern does not shift between partial
    // repaints: with d.left 0, tiles 100 wide and from 250, drawing starts at 200.
    out.left = d.left + (from - d.left) / sw * sw;
    out.right = to;
  }
  if (ytiled) {
    const LONG from = std::max(d.top, visible.top), to = std::min(d.bottom, visible.bottom);
    if (to <= from) return;
    out.top = d.top + (from - d.top) / sh * sh;
    out.bottom = to;
  }
  const LONG tw = xtiled ? out.right - out.left : sw;
  const LONG th = ytiled ? out.bottom - out.top : sh;
  LPBYTE bits = nullptr;
  // Declared before the DC and the selection, so it is destroyed after them; GDI does not delete a
  // bitmap that is still selected.
  ScopedGdiObject<HBITMAP> scratch(CreateDib32(tw, th, &bits));
  if (!scratch) return;
  const quenta::ScopedMemoryDC mem = quenta::ScopedMemoryDC(::CreateCompatibleDC(dst));
  if (!mem) return;
  ScopedSelect select(mem.get(), scratch.get());
  BitBlt(mem.get(), 0, 0, sw, sh, src, s.left, s.top, SRCCOPY);
  // Each pass copies all that is filled so far, cut to the space left. A 50 pixel tile in a 350
  // pixel span takes three copies, of 50, 100 and 150.
  for (LONG filled = sw; xtiled && filled < tw; filled *= 2)
    BitBlt(mem.get(), filled, 0, std::min(filled, tw - filled), std::min(sh, th), mem.get(), 0, 0,
           SRCCOPY);
  // Runs after the horizontal pass, so each copy takes complete rows of width tw.
  for (LONG filled = sh; ytiled && filled < th; filled *= 2)
    BitBlt(mem.get(), 0, filled, tw, std::min(filled, th - filled), mem.get(), 0, 0, SRCCOPY);
  // Source and destination are equally long in a tiled direction, so the tiles keep their size and
  // only an untiled direction is stretched.
  Blit(dst, out, mem.get(), RECT{0, 0, tw, th}, alpha, fade);
}

// Copies stb's R,G,B,A pixels into a new 32-bpp DIB section, premultiplied as AlphaBlend with
// AC_SRC_ALPHA expects; pixels of the mask colour become transparent. Null on failure.
TImageInfo* ImageFromRgba(const BYTE* rgba, int w, int h, DWORD mask) {
  LPBYTE bits = nullptr;
  HBITMAP bmp = CreateDib32(w, h, &bits);
  if (bmp == nullptr) return nullptr;
  // Drops the alpha byte of the mask, so a colour matches however its alpha was written.
  const DWORD maskRgb = mask & 0x00FFFFFF;
  bool hasAlpha = false;
  for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i) {
    const BYTE* s = rgba + i * 4;
    BYTE* d = bits + i * 4;
    unsigned a = s[3];
    // The mask is compared with the original colours, before premultiplying changes them.
    if (mask != 0 && ((static_cast<DWORD>(s[0]) << 16) | (s[1] << 8) | s[2]) == maskRgb) a = 0;
    // A picture without any transparent pixel keeps bAlpha false, which lets Blit use the plain
    // copies instead of blending.
    if (a < 255) hasAlpha = true;
    // The DIB stores blue first, so red and blue change places. Adding 127 rounds to nearest, and
    // at alpha 255 each value comes out unchanged: (200 * 255 + 127) / 255 is 200.
    d[0] = static_cast<BYTE>((s[2] * a + 127) / 255);
    d[1] = static_cast<BYTE>((s[1] * a + 127) / 255);
    d[2] = static_cast<BYTE>((s[0] * a + 127) / 255);
    d[3] = static_cast<BYTE>(a);
  }
  // The caller owns the result and gives it back through FreeImage. pBits points into the bitmap's
  // own memory and is valid only as long as the bitmap.
  TImageInfo* info = new TImageInfo;
  info->hBitmap = bmp;
  info->pBits = bits;
  info->nX = w;
  info->nY = h;
  info->bAlpha = hasAlpha;
  info->dwMask = mask;
  return info;
}

// Decoded GIF frames are kept whole in memory: at most this many, and this many bytes.
constexpr int kMaxGifFrames = 256;
constexpr size_t kMaxGifBytes = 64u << 20;

// Skips a chain of GIF data sub-blocks starting at pos; returns the position after it.
size_t SkipSubBlocks(const BYTE* p, size_t size, size_t pos) {
  // Each sub-block is a length byte and that many data bytes, and a zero length ends the chain. In
  // damaged data the result can lie beyond size, so callers compare it with size before reading
  // on.
  while (pos < size) {
    const BYTE n = p[pos++];
    if (n == 0) break;
    pos += n;
  }
  return pos;
}

// Walks a GIF's blocks without decoding them. Fails when one frame of the logical screen
// would pass the byte cap; otherwise sets cut to the end of the last frame that fits the caps
// (0 when all of them do).
bool ScanGif(const BYTE* p, size_t size, size_t& cut) {
  cut = 0;
  // A GIF header takes 13 bytes: a 6-byte signature and a 7-byte screen description that holds the
  // width and height, low byte first.
  if (size < 13 || memcmp(p, "GIF8", 4) != 0) return true;  // not a GIF: stb decides
  const size_t w = p[6] | (p[7] << 8), h = p[8] | (p[9] << 8);
  const size_t frameBytes = w * h * 4;
  if (frameBytes == 0 || frameBytes > kMaxGifBytes) return false;
  // A screen of 1000 x 1000 needs 4,000,000 bytes a frame, so 16 frames fit the byte cap; at 100 x
  // 100 the limit of 256 frames applies first.
  const size_t maxFrames = std::min<size_t>(kMaxGifFrames, kMaxGifBytes / frameBytes);
  size_t pos = 13;
  // The colour table has 2 to the power (low three bits + 1) entries of three bytes: a value of 7
  // gives 3 << 8 = 768 bytes to skip.
  if (p[10] & 0x80) pos += 3u << ((p[10] & 7) + 1);
  size_t frames = 0;
  while (pos < size) {
    const BYTE kind = p[pos];
    if (kind == 0x21) {
      // An extension has an introducer and a label byte before its sub-blocks. Extensions do not
      // count as frames.
      pos = SkipSubBlocks(p, size, pos + 2);
    } else if (kind == 0x2C) {
      if (pos + 10 > size) break;
      const BYTE packed = p[pos + 9];
      pos += 10;
      if (packed & 0x80) pos += 3u << ((packed & 7) + 1);
      pos = SkipSubBlocks(p, size, pos + 1);  // after the LZW code size
      if (++frames == maxFrames) {
        // What is left may be no more than the trailer. Cutting there is harmless, because the
        // caller appends a new one.
        if (pos < size) cut = pos;
        break;
      }
    } else {
      break;  // the trailer, or bytes stb will judge
    }
  }
  return true;
}

// The memory DC that pictures are selected into while they are drawn, one per thread and kept
// for the thread's life: making and deleting one for every picture costs more than the blits of
// a small picture. Pictures are selected only while they are drawn.
HDC PictureDC() {
  struct Cached {
    HDC dc = ::CreateCompatibleDC(nullptr);
    ~Cached() {
      if (dc != nullptr) ::DeleteDC(dc);
    }
  };
  // Initialised once per thread, on first use. If creating the DC fails, null is kept, so callers
  // have to test for it.
  thread_local Cached cached;
  return cached.dc;
}

// Border pens, kept per thread (the last few made): a window draws the same few borders on
// every paint. A pen is selected only while it draws, so an old one can go at any time.
HPEN BorderPen(int width, COLORREF color) {
  struct Entry {
    int width;
    COLORREF color;
    HPEN pen;
  };
  struct Cache {
    std::vector<Entry> entries;
    ~Cache() {
      for (const Entry& e : entries) ::DeleteObject(e.pen);
    }
  };
  constexpr size_t kKept = 16;
  thread_local Cache cache;
  // A linear search is enough for so few entries. The cache owns the pen; callers must neither
  // delete it nor keep it, since a later call may evict it.
  for (const Entry& e : cache.entries) {
    if (e.width == width && e.color == color) return e.pen;
  }
  // PS_INSIDEFRAME keeps a thick border within the rectangle instead of centring it on the edge.
  // The pen is made before anything is evicted, so a failure leaves the cache as it was.
  const HPEN pen = ::CreatePen(PS_SOLID | PS_INSIDEFRAME, width, color);
  if (pen == nullptr) return nullptr;
  if (cache.entries.size() >= kKept) {
    ::DeleteObject(cache.entries.front().pen);
    // The oldest entry goes first, whether or not it was used recently; the seventeenth different
    // pen evicts the first.
    cache.entries.erase(cache.entries.begin());
  }
  cache.entries.push_back(Entry{width, color, pen});
  return pen;
}

// One colour channel from a hue t measured in turns. The channel rises from p to q in the first
// sixth, stays at q until one half, falls back to p by two thirds and rests there. Callers shift t
// by a third either way, so a single wrap at each end is enough.
double HueToRgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

// Converts to hue, saturation and lightness, adjusts these and converts back, leaving alpha alone.
// H is a shift in degrees around the neutral 180, S and L are percentages: H = 300 adds a third of
// a turn and makes pure red green.
DWORD CRenderEngine::AdjustColor(DWORD dwColor, short H, short S, short L) {
  // Returns neutral settings untouched, which saves the conversion and its rounding.
  if (H == 180 && S == 100 && L == 100) return dwColor;
  const double r = ((dwColor >> 16) & 0xFF) / 255.0;
  const double g = ((dwColor >> 8) & 0xFF) / 255.0;
  const double b = (dwColor & 0xFF) / 255.0;
  const double mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  double h = 0, s = 0, l = (mx + mn) / 2;
  // Greys skip this and keep a saturation of 0, which avoids dividing by zero. Scaling by S
  // therefore cannot tint them.
  if (mx > mn) {
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r) {
      // Adds a full circle of six when blue exceeds green, so the hue does not turn negative.
      h = (g - b) / d + (g < b ? 6 : 0);
    } else if (mx == g) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    h /= 6;
  }
  h += (H - 180) / 360.0;
  // Wraps the hue into [0, 1), also from below: -1/3 becomes 2/3.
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
  // stb takes the length as an int, hence the upper bound.
  if (pData == nullptr || size == 0 || size > 0x7FFFFFFF) return nullptr;
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for four channels whatever the picture stores, which is the layout
  // ImageFromRgba reads.
  stbi_uc* rgba = stbi_load_from_memory(pData, static_cast<int>(size), &w, &h, &channels, 4);
  if (rgba == nullptr) return nullptr;
  TImageInfo* info = ImageFromRgba(rgba, w, h, mask);
  stbi_image_free(rgba);
  return info;
}

CGifFrames::~CGifFrames() { Clear(); }

void CGifFrames::Clear() {
  // FreeImage accepts null, so clearing an empty object is fine.
  CRenderEngine::FreeImage(m_pImage);
  m_pImage = nullptr;
  m_nFrameHeight = 0;
  m_delays.clear();
}

bool CGifFrames::LoadFromMemory(const BYTE* pData, size_t size) {
  // The old frames go first, so a failed load leaves the object empty and not showing the previous
  // picture.
  Clear();
  if (pData == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
  size_t cut = 0;
  if (!ScanGif(pData, size, cut)) return false;
  // Has to outlive the decoding below, since pData may be redirected into it.
  std::vector<BYTE> truncated;
  if (cut != 0) {
    // Frames past the caps are dropped: the data stops after the last one kept.
    truncated.assign(pData, pData + cut);
    // The trailer byte closes the shortened data as a regular GIF.
    truncated.push_back(0x3B);
    pData = truncated.data();
    size = truncated.size();
  }
  int* delays = nullptr;
  int w = 0, h = 0, frames = 0, channels = 0;
  stbi_uc* rgba = stbi_load_gif_from_memory(pData, static_cast<int>(size), &delays, &w, &h, &frames,
                                            &channels, 4);
  if (rgba == nullptr) {
    // Not a GIF: any other picture is one still frame.
    m_pImage = CRenderEngine::LoadImageFromMemory(pData, size);
    if (m_pImage == nullptr) return false;
    m_nFrameHeight = m_pImage->nY;
    m_delays.push_back(0);
    return true;
  }
  if (w > 0 && h > 0 && frames > 0 && frames <= kMaxGifFrames) {
    // The decoder returns the frames one after another, so they can be treated as a single picture
    // of height h * frames.
    m_pImage = ImageFromRgba(rgba, w, h * frames, 0);
  }
  if (m_pImage != nullptr) {
    m_nFrameHeight = h;
    for (int i = 0; i < frames; ++i) m_delays.push_back(delays != nullptr ? delays[i] : 0);
  }
  // Both buffers belong to stb, and the pixels and delays have been copied by now. They are
  // released even if no bitmap could be made.
  stbi_image_free(delays);
  stbi_image_free(rgba);
  return m_pImage != nullptr;
}

bool CGifFrames::Load(STRINGorID bitmap, LPCTSTR type) {
  std::vector<BYTE> bytes;
  if (!CRenderEngine::LoadImageToStream(bitmap, bytes, type)) {
    // LoadFromMemory, which normally clears the old frames, is not reached on this path.
    Clear();
    return false;
  }
  return LoadFromMemory(bytes.data(), bytes.size());
}

// An index out of range gives 0, which cannot be confused with a frame's delay, as those are at
// least 20.
UINT CGifFrames::GetDelay(int iFrame) const {
  if (iFrame < 0 || iFrame >= GetFrameCount()) return 0;
  // Browsers show frames of 0 or 10 ms for 100 ms; animations are made for that.
  const UINT ms = m_delays[iFrame];
  return ms < 20 ? 100 : ms;
}

RECT CGifFrames::GetFrameRect(int iFrame) const {
  if (iFrame < 0 || iFrame >= GetFrameCount()) return RECT{0, 0, 0, 0};
  // Frames lie below one another: with a height of 32, frame 2 covers rows 64 to 96, the bottom
  // edge excluded.
  return RECT{0, iFrame * m_nFrameHeight, GetWidth(), (iFrame + 1) * m_nFrameHeight};
}

bool CRenderEngine::LoadImageToStream(STRINGorID bitmap, std::vector<BYTE>& bytes, LPCTSTR type) {
  bytes.clear();
  // A non-empty type selects a resource; otherwise bitmap must be a name and is read as a file. A
  // numeric id without a type fails, as there is no path to open.
  if (type != nullptr && *type != 0) return CResourceUI::ReadResource(bitmap, type, bytes);
  if (bitmap.IsID() || bitmap.m_lpstr == nullptr) return false;
  LPCTSTR resolved = CResourceUI::ResolveImagePath(bitmap.m_lpstr);
  // If no path is resolved, the name is tried as given.
  return CResourceUI::ReadFile(resolved != nullptr ? resolved : bitmap.m_lpstr, bytes);
}

TImageInfo* CRenderEngine::LoadImage(STRINGorID bitmap, LPCTSTR type, DWORD mask) {
  std::vector<BYTE> bytes;
  if (!LoadImageToStream(bitmap, bytes, type)) return nullptr;
  TImageInfo* info = LoadImageFromMemory(bytes.data(), bytes.size(), mask);
  if (info != nullptr && type != nullptr) info->sResType = type;
  return info;
}

// Releases what ImageFromRgba created. The pixels go with the bitmap, so pBits is not freed
// separately.
void CRenderEngine::FreeImage(TImageInfo* pImage) {
  if (pImage == nullptr) return;
  if (pImage->hBitmap != nullptr) DeleteObject(pImage->hBitmap);
  delete pImage;
}

void CRenderEngine::DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rc, const RECT& rcPaint,
                              const RECT& rcBmpPart, const RECT& rcCorners, bool bAlpha, BYTE uFade,
                              bool hole, bool xtiled, bool ytiled) {
  if (hDC == nullptr || hBitmap == nullptr || uFade == 0) return;
  RECT visible;
  if (!IntersectRect(&visible, &rc, &rcPaint)) return;
  const HDC mem = PictureDC();
  if (mem == nullptr) return;
  // The DC is shared within the thread, so nothing called below may select another picture into
  // it; TiledBlit makes its own DC for this reason.
  ScopedSelect select(mem, hBitmap);

  // Column and row edges of the nine parts, in the destination and in the picture.
  const RECT& c = rcCorners;
  // With rc from 0 to 100, corners of 4 and a picture 20 wide, dx is 0, 4, 96, 100 and sx is 0, 4,
  // 16, 20: the corners keep their size and the middle 12 pixels stretch to 92.
  const LONG dx[4] = {rc.left, rc.left + c.left, rc.right - c.right, rc.right};
  const LONG dy[4] = {rc.top, rc.top + c.top, rc.bottom - c.bottom, rc.bottom};
  const LONG sx[4] = {rcBmpPart.left, rcBmpPart.left + c.left, rcBmpPart.right - c.right,
                      rcBmpPart.right};
  const LONG sy[4] = {rcBmpPart.top, rcBmpPart.top + c.top, rcBmpPart.bottom - c.bottom,
                      rcBmpPart.bottom};
  // The target is clipped to the visible part only when a part reaches beyond it (a partial
  // repaint, corners wider than the picture's place): saving and restoring the target's state
  // for every picture costs more than drawing a small one.
  bool clip = false;
  for (int row = 0; row < 3 && !clip; ++row) {
    for (int col = 0; col < 3 && !clip; ++col) {
      if (hole && row == 1 && col == 1) continue;
      const RECT d = {dx[col], dy[row], dx[col + 1], dy[row + 1]};
      if (d.right <= d.left || d.bottom <= d.top) continue;
      // One part reaching outside is enough, so both loops stop at the first. A skipped hole or an
      // empty part must not cause clipping.
      clip = d.left < visible.left || d.top < visible.top || d.right > visible.right ||
             d.bottom > visible.bottom;
    }
  }
  const int saved = clip ? SaveDC(hDC) : 0;
  if (clip) IntersectClipRect(hDC, visible.left, visible.top, visible.right, visible.bottom);
  // The default stretch mode combines dropped pixels with the kept ones and spoils colours when
  // shrinking; this one just drops them.
  const int oldMode = SetStretchBltMode(hDC, COLORONCOLOR);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (hole && row == 1 && col == 1) continue;
      RECT d = {dx[col], dy[row], dx[col + 1], dy[row + 1]};
      RECT s = {sx[col], sy[row], sx[col + 1], sy[row + 1]};
      RECT unused;
      // Also skips empty parts, as IntersectRect is false for them.
      if (!IntersectRect(&unused, &d, &visible)) continue;
      // Only the middle column repeats across and only the middle row repeats down; the four
      // corners are never tiled.
      const bool tileX = xtiled && col == 1, tileY = ytiled && row == 1;
      if (tileX || tileY) {
        TiledBlit(hDC, d, visible, mem, s, tileX, tileY, bAlpha, uFade);
      } else {
        Blit(hDC, d, mem, s, bAlpha, uFade);
      }
    }
  }
  // The stretch mode was changed after SaveDC, so RestoreDC resets it together with the clipping.
  // Without a saved state it has to be put back by hand.
  if (clip) {
    RestoreDC(hDC, saved);
  } else if (oldMode != 0) {
    SetStretchBltMode(hDC, oldMode);
  }
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                                    const RECT& rcPaint, LPCTSTR pStrImage, LPCTSTR pStrModify) {
  ImageDesc desc;
  ParseDesc(pStrImage, desc);
  // Read second, so its keys win over those of the base description.
  ParseDesc(pStrModify, desc);
  if (desc.file.empty()) return false;
  const TImageInfo* image = CResourceUI::GetImage(
      desc.file.c_str(), desc.type.empty() ? nullptr : desc.type.c_str(), desc.mask);
  if (image == nullptr) return false;

  RECT dest = rcItem;
  if (desc.hasDest) {
    // dest is relative to the item, and its right and bottom are cut at the item's edges: in an
    // item at 10,10,110,60, "0,0,20,200" gives 10,10,30,60.
    dest.left = rcItem.left + desc.dest.left;
    dest.top = rcItem.top + desc.dest.top;
    dest.right = std::min<LONG>(rcItem.left + desc.dest.right, rcItem.right);
    dest.bottom = std::min<LONG>(rcItem.top + desc.dest.bottom, rcItem.bottom);
  }
  RECT source = {0, 0, image->nX, image->nY};
  if (desc.hasSource) {
    source = desc.source;
    // Limits the source to the picture, so a description written for a larger image does not read
    // outside it.
    source.left = std::max<LONG>(0, source.left);
    source.top = std::max<LONG>(0, source.top);
    source.right = std::min<LONG>(source.right, image->nX);
    source.bottom = std::min<LONG>(source.bottom, image->nY);
  }
  RECT unused;
  // True means that the picture was found, not that something was painted, so an item outside the
  // paint area does not look like a missing image.
  if (!IntersectRect(&unused, &dest, &rcPaint)) return true;
  DrawImage(hDC, image->hBitmap, dest, rcPaint, source, desc.corner, image->bAlpha, desc.fade,
            desc.hole, desc.xtiled, desc.ytiled);
  return true;
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
  const BYTE alpha = static_cast<BYTE>(color >> 24);
  if (hDC == nullptr || alpha == 0 || rc.right <= rc.left || rc.bottom <= rc.top) return;
  if (alpha == 255) {
    // ETO_OPAQUE with no text fills the rectangle with the background colour, so no brush has to
    // be created and deleted.
    COLORREF old = SetBkColor(hDC, ToColorRef(color));
    ExtTextOutW(hDC, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    SetBkColor(hDC, old);
    return;
  }
  // One premultiplied pixel stretched over the rectangle blends the colour.
  LPBYTE bits = nullptr;
  ScopedGdiObject<HBITMAP> dib(CreateDib32(1, 1, &bits));
  if (!dib) return;
  // AlphaBlend wants premultiplied channels: 0x80FF0000 has alpha 128, and its red 255 is stored
  // as 128.
  bits[0] = static_cast<BYTE>(((color & 0xFF) * alpha + 127) / 255);
  bits[1] = static_cast<BYTE>((((color >> 8) & 0xFF) * alpha + 127) / 255);
  bits[2] = static_cast<BYTE>((((color >> 16) & 0xFF) * alpha + 127) / 255);
  bits[3] = alpha;
  const quenta::ScopedMemoryDC mem = quenta::ScopedMemoryDC(::CreateCompatibleDC(hDC));
  if (!mem) return;
  ScopedSelect select(mem.get(), dib.get());
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, mem.get(), 0, 0, 1, 1,
             bf);
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond,
                                 bool bVertical) {
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (hDC == nullptr || w <= 0 || h <= 0) return;
  if ((dwFirst >> 24) == 0 && (dwSecond >> 24) == 0) return;
  // One line of interpolated pixels, stretched across the other direction.
  const int length = bVertical ? h : w;
  LPBYTE bits = nullptr;
  // Rows of 32-bit pixels need no padding, so the pixels follow each other in memory whether the
  // line is a row or a column, and one index serves both.
  ScopedGdiObject<HBITMAP> line(CreateDib32(bVertical ? 1 : length, bVertical ? length : 1, &bits));
  if (!line) return;
  const bool opaque = (dwFirst >> 24) == 255 && (dwSecond >> 24) == 255;
  for (int i = 0; i < length; ++i) {
    // The last pixel gets exactly the second colour; with length 5, t runs 0, 0.25, 0.5, 0.75, 1.
    // A single pixel takes the first colour and avoids a division by zero.
    const double t = length > 1 ? static_cast<double>(i) / (length - 1) : 0.0;
    auto channel = [&](int shift) {
      const double a = (dwFirst >> shift) & 0xFF, b = (dwSecond >> shift) & 0xFF;
      return static_cast<unsigned>(std::lround(a + (b - a) * t));
    };
    const unsigned alpha = channel(24);
    BYTE* px = bits + static_cast<size_t>(i) * 4;
    // Interpolates the plain colours first and premultiplies with the interpolated alpha
    // afterwards.
    px[0] = static_cast<BYTE>((channel(0) * alpha + 127) / 255);
    px[1] = static_cast<BYTE>((channel(8) * alpha + 127) / 255);
    px[2] = static_cast<BYTE>((channel(16) * alpha + 127) / 255);
    px[3] = static_cast<BYTE>(alpha);
  }
  const quenta::ScopedMemoryDC mem = quenta::ScopedMemoryDC(::CreateCompatibleDC(hDC));
  if (!mem) return;
  ScopedSelect select(mem.get(), line.get());
  const int sw = bVertical ? 1 : length, sh = bVertical ? length : 1;
  // Two opaque ends make every pixel between them opaque, so a plain stretch gives the same
  // picture without blending.
  if (opaque) {
    const int mode = SetStretchBltMode(hDC, COLORONCOLOR);
    StretchBlt(hDC, rc.left, rc.top, w, h, mem.get(), 0, 0, sw, sh, SRCCOPY);
    SetStretchBltMode(hDC, mode);
  } else {
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(hDC, rc.left, rc.top, w, h, mem.get(), 0, 0, sw, sh, bf);
  }
}

void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle) {
  if (hDC == nullptr || nSize <= 0) return;
  LOGBRUSH lb = {BS_SOLID, ToColorRef(dwPenColor), 0};
  // A geometric pen is needed to combine a width above 1 with a dash style, and flat caps keep the
  // line from extending past its end points.
  const DWORD style = PS_GEOMETRIC | static_cast<DWORD>(nStyle) | PS_ENDCAP_FLAT;
  // Declared before the selection so that it is deleted after the DC has let go of it.
  ScopedGdiObject<HPEN> pen(ExtCreatePen(style, nSize, &lb, 0, nullptr));
  if (!pen) return;
  ScopedSelect select(hDC, pen.get());
  // rc holds two end points here, not an area. The DC's current position is saved and put back for
  // other users of the DC.
  POINT old;
  MoveToEx(hDC, rc.left, rc.top, &old);
  LineTo(hDC, rc.right, rc.bottom);
  MoveToEx(hDC, old.x, old.y, nullptr);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor) {
  if (hDC == nullptr || nSize <= 0) return;
  // Borrowed from the thread's cache, so it is not deleted here. The colour's alpha has no effect
  // on borders.
  const HPEN pen = BorderPen(nSize, ToColorRef(dwPenColor));
  if (pen == nullptr) return;
  ScopedSelect selectPen(hDC, pen);
  // The hollow brush leaves the inside of the rectangle as it was.
  ScopedSelect selectBrush(hDC, GetStockObject(HOLLOW_BRUSH));
  Rectangle(hDC, rc.left, rc.top, rc.right, rc.bottom);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize,
                                  DWORD dwPenColor) {
  if (hDC == nullptr || nSize <= 0) return;
  const HPEN pen = BorderPen(nSize, ToColorRef(dwPenColor));
  if (pen == nullptr) return;
  ScopedSelect selectPen(hDC, pen);
  ScopedSelect selectBrush(hDC, GetStockObject(HOLLOW_BRUSH));
  // width and height are those of the ellipse that rounds the corners, twice the radius.
  RoundRect(hDC, rc.left, rc.top, rc.right, rc.bottom, width, height);
}

// rc is not const because DrawTextW writes the measured size into it when uStyle contains
// DT_CALCRECT. DT_NOPREFIX is always added, so '&' is drawn as a character and does not underline
// the next one.
void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                             DWORD dwTextColor, int iFont, UINT uStyle) {
  if (hDC == nullptr || pstrText == nullptr) return;
  const int oldMode = SetBkMode(hDC, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(hDC, ToColorRef(dwTextColor));
  {
    // The inner block ends the font's selection before the colour and mode are restored. The font
    // comes from CResourceUI and is not deleted here.
    ScopedSelect select(hDC, CResourceUI::GetFont(pManager, iFont));
    ::DrawTextW(hDC, pstrText, -1, &rc, uStyle | DT_NOPREFIX);
  }
  SetTextColor(hDC, oldColor);
  SetBkMode(hDC, oldMode);
}

void CRenderEngine::DrawFocusRect(HDC hDC, const RECT& rc) {
  if (hDC == nullptr) return;
  // The dotted pattern depends on the DC's text and background colours, so black and white are set
  // to make it look the same whatever was drawn before. GDI draws it with XOR, and a second call
  // on the same rectangle removes it.
  const COLORREF oldText = SetTextColor(hDC, RGB(0, 0, 0));
  const COLORREF oldBk = SetBkColor(hDC, RGB(255, 255, 255));
  ::DrawFocusRect(hDC, &rc);
  SetBkColor(hDC, oldBk);
  SetTextColor(hDC, oldText);
}

}  // namespace DuiLib
