// CRenderEngine: images, colours, lines, borders and text drawn with GDI.
// Colours are ARGB (0xAARRGGBB). Images are 32-bpp top-down DIB sections with premultiplied
// alpha, so they blend with AlphaBlend.
//
// Image descriptions (DrawImageString): either a bare name ("images/a.png") or a list of
// key='value' pairs, for example
//   file='images/btn.png' source='0,0,66,64' corner='20,20,20,20' hole='true'
// Keys: file (or res): the image name; restype: a PE resource type (then file may be a
// number); source: l,t,r,b of the part of the picture (default: all of it); dest: l,t,r,b
// relative to the item's top left (default: the whole item); corner: l,t,r,b borders kept
// unscaled while the middle stretches; hole='true': skip the middle; mask='#AARRGGBB': that
// colour becomes transparent; fade: 0-255 overall opacity; xtiled='true' / ytiled='true': the
// middle column / row repeats the picture at its own size instead of stretching it (without
// corners that is the whole picture). Unknown keys are ignored.
#pragma once

#include <vector>

#include "platform/uikit/UIBase.h"

namespace DuiLib {

struct TImageInfo {
  HBITMAP hBitmap = nullptr;  // owned (free with CRenderEngine::FreeImage)
  LPBYTE pBits = nullptr;     // the section's pixels, B,G,R,A premultiplied, rows top-down
  int nX = 0;
  int nY = 0;
  bool bAlpha = false;  // some pixel is not opaque
  DWORD dwMask = 0;
  CDuiString sResType;
};

// The frames of an animated GIF, decoded by stb_image (other pictures give one frame). The
// frames are stacked top to bottom in one bitmap, so a long animation costs one GDI object.
// Owns the bitmap. Frame counts and sizes are capped: frames past the cap are dropped.
class UILIB_API CGifFrames {
 public:
  CGifFrames() = default;
  ~CGifFrames();
  CGifFrames(const CGifFrames&) = delete;
  CGifFrames& operator=(const CGifFrames&) = delete;

  // Replaces the frames; false (and no frames) when the bytes are not a picture.
  bool LoadFromMemory(const BYTE* pData, size_t size);
  // Resolves the name as CRenderEngine::LoadImage does.
  bool Load(STRINGorID bitmap, LPCTSTR type = nullptr);
  void Clear();

  int GetFrameCount() const { return static_cast<int>(m_delays.size()); }
  int GetWidth() const { return m_pImage != nullptr ? m_pImage->nX : 0; }
  int GetHeight() const { return m_nFrameHeight; }
  // Display time of a frame in milliseconds (tiny delays get the usual 100 ms).
  UINT GetDelay(int iFrame) const;
  // The whole strip; frame i is the rectangle GetFrameRect(i) of it. Null without frames.
  const TImageInfo* GetImage() const { return m_pImage; }
  RECT GetFrameRect(int iFrame) const;

 private:
  TImageInfo* m_pImage = nullptr;  // owned
  int m_nFrameHeight = 0;
  std::vector<UINT> m_delays;
};

class UILIB_API CRenderEngine {
 public:
  // HSL adjustment: H in 0..360 (180 keeps the hue), S and L in 0..200 (100 keeps them).
  static DWORD AdjustColor(DWORD dwColor, short H, short S, short L);

  // Loads and decodes a picture (PNG, JPEG, BMP, GIF first frame). No type: the name goes
  // through the image path resolver, then CResourceUI::ReadFile. With a type: a PE resource
  // of the resource module. mask (0xAARRGGBB, alpha ignored): matching pixels become
  // transparent. Null on failure. The caller owns the result (FreeImage).
  static TImageInfo* LoadImage(STRINGorID bitmap, LPCTSTR type = nullptr, DWORD mask = 0);
  static TImageInfo* LoadImageFromMemory(const BYTE* pData, size_t size, DWORD mask = 0);
  static void FreeImage(TImageInfo* pImage);
  // The raw bytes of a picture, resolved as LoadImage does (for GDI+ users).
  static bool LoadImageToStream(STRINGorID bitmap, std::vector<BYTE>& bytes,
                                LPCTSTR type = nullptr);

  // Draws rcBmpPart of the bitmap into rc as nine parts (corners unscaled), clipped to rcPaint.
  static void DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rc, const RECT& rcPaint,
                        const RECT& rcBmpPart, const RECT& rcCorners, bool bAlpha, BYTE uFade = 255,
                        bool hole = false, bool xtiled = false, bool ytiled = false);
  // Parses a description (modify is applied after it) and draws it. False when the picture
  // cannot be loaded: callers then forget the description. Drawing nothing because the item
  // is outside rcPaint is success. pManager may be null.
  static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                              const RECT& rcPaint, LPCTSTR pStrImage, LPCTSTR pStrModify = nullptr);

  // Fills rc; alpha 0xFF paints, lower alpha blends over what is there, alpha 0 does nothing.
  static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
  // Fills rc with a linear gradient from dwFirst to dwSecond: top to bottom when bVertical,
  // else left to right. Colours with alpha below 0xFF blend as DrawColor's do.
  static void DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical);
  // A line from (left, top) to (right, bottom).
  static void DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle = PS_SOLID);
  // Borders drawn inside rc.
  static void DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor);
  static void DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize,
                            DWORD dwPenColor);
  // GDI text in the manager's font iFont (see UIResource.h) with DT_* flags. With
  // DT_CALCRECT nothing is drawn and rc receives the measured size.
  static void DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                       DWORD dwTextColor, int iFont, UINT uStyle);
  // The kit's HTML text: plain text with tags, drawn inside rc in the DT_* style (left, centre
  // or right per line; top, vcenter or bottom for the whole block; DT_SINGLELINE keeps lines
  // from wrapping; DT_CALCRECT measures into rc and draws nothing). Tags:
  //   <b>..</b> bold, <i>..</i> italic, <u>..</u> underline, <s>..</s> selected (highlighted),
  //   <c #RRGGBB>..</c> or <c #AARRGGBB> colour, <f n>..</f> font index n of the manager,
  //   <a>..</a> or <a target>..</a> link, <i name> image (as DrawImageString names it),
  //   <n> line break, <p>..</p> paragraph (starts a new line with a gap).
  // Each tag may also be written in braces ("{b}bold{/b}"), which layouts need no escapes for.
  // A tag the kit does not know, an opening tag that is never closed and a closing tag without
  // its opening one are drawn as text. Links draw in the manager's link colour, in its hover
  // colour while the mouse is over them. With pLinks, one rectangle per link and line is
  // stored, at most nLinkRects of them (sLinks gets each link's target); nLinkRects receives
  // the count stored.
  static void DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                           DWORD dwTextColor, RECT* pLinks, CDuiString* sLinks, int& nLinkRects,
                           int iFont, UINT uStyle);
  // The same without link collection.
  static void DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                           DWORD dwTextColor, int iFont, UINT uStyle);
  // The dotted focus rectangle of the system look.
  static void DrawFocusRect(HDC hDC, const RECT& rc);
};

}  // namespace DuiLib
