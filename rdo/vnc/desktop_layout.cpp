/*
 * Does the arithmetic of the viewer window without touching a window. ComputeDesktopLayout decides
 * on scroll bars, centring and the visible part of the image; MapToFrameBuffer uses that layout to
 * go from window to image, and RepaintArea to go back. ScrollStep keeps positions within the limit
 * the layout also applies. PointerEvents changes the caller's last pointer state, so its calls
 * must follow the order of the input.
 */
#include "rdo/vnc/desktop_layout.h"

#include <algorithm>

namespace vnc {

int MaxScrollPosition(int imageSize, int viewSize) { return std::max(0, imageSize - viewSize); }

DesktopLayout ComputeDesktopLayout(int fullWidth, int fullHeight, int imageWidth, int imageHeight,
                                   int vBarWidth, int hBarHeight, int hPos, int vPos) {
  DesktopLayout l;
  int w = std::max(0, fullWidth), h = std::max(0, fullHeight);
  // First pass on the whole area; the second sees the room the first pass's bars took.
  for (int pass = 0; pass < 2; ++pass) {
    // One bar can make the other necessary. With an area of 100 x 100, an image of 100 x 120 and
    // bars of 16, the first pass sets only vBar; the second sees a width of 84 and sets hBar too.
    l.hBar = imageWidth > w;
    l.vBar = imageHeight > h;
    w = std::max(0, fullWidth - (l.vBar ? vBarWidth : 0));
    h = std::max(0, fullHeight - (l.hBar ? hBarHeight : 0));
  }
  l.viewWidth = w;
  l.viewHeight = h;
  if (imageWidth <= w) {
    l.offsetX = (w - imageWidth) / 2;
    l.visibleLeft = 0;
    l.drawWidth = imageWidth;
  } else {
    l.offsetX = 0;
    // Pulls back a position that no longer fits: an image of 1000 in a view of 800 turns 300 into
    // 200.
    l.visibleLeft = std::min(std::max(0, hPos), MaxScrollPosition(imageWidth, w));
    l.drawWidth = w;
  }
  if (imageHeight <= h) {
    l.offsetY = (h - imageHeight) / 2;
    l.visibleTop = 0;
    l.drawHeight = imageHeight;
  } else {
    l.offsetY = 0;
    l.visibleTop = std::min(std::max(0, vPos), MaxScrollPosition(imageHeight, h));
    l.drawHeight = h;
  }
  return l;
}

POINT MapToFrameBuffer(const DesktopLayout& l, POINT p) {
  // The right and bottom edges are exclusive. Points beside the image give (-1, -1), which
  // PointerEvents drops.
  if (p.x < l.offsetX || p.y < l.offsetY || p.x >= l.offsetX + l.drawWidth ||
      p.y >= l.offsetY + l.drawHeight)
    return POINT{-1, -1};
  return POINT{p.x - l.offsetX + l.visibleLeft, p.y - l.offsetY + l.visibleTop};
}

int ScrollStep(int code, int thumb, int pos, int page, int imageSize) {
  // A line is 5 percent of the page, 40 for 800, and at least 1 so that small views still scroll.
  const int line = std::max(1, page * 5 / 100);
  switch (code) {
    case SB_LINEUP:
      pos -= line;
      break;
    case SB_LINEDOWN:
      pos += line;
      break;
    case SB_PAGEUP:
      pos -= std::max(1, page);
      break;
    case SB_PAGEDOWN:
      pos += std::max(1, page);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      pos = thumb;
      break;
    default:
      // Other codes, such as SB_ENDSCROLL, leave the position as it is.
      return pos;
  }
  return std::min(std::max(0, pos), MaxScrollPosition(imageSize, page));
}

std::vector<PointerEventArgs> PointerEvents(PointerState* last, UINT8 mask, UINT16 notches,
                                            POINT fb) {
  std::vector<PointerEventArgs> out;
  const UINT8 kWheel = 8 | 16;
  if (fb.x < 0 || fb.y < 0 || fb.x > 0xFFFF || fb.y > 0xFFFF) return out;
  // The stored state leaves out the wheel bits, so turning the wheel at one spot is not dropped as
  // a repeat.
  const UINT8 buttons = mask & ~kWheel;
  if (!(mask & kWheel) && buttons == last->mask && fb.x == last->x && fb.y == last->y) return out;
  last->mask = buttons;
  last->x = fb.x;
  last->y = fb.y;
  const UINT16 x = static_cast<UINT16>(fb.x), y = static_cast<UINT16>(fb.y);
  if (!(mask & kWheel)) {
    out.push_back({mask, x, y});
    return out;
  }
  // One message carries at most 273 notches (a 16-bit delta over 120).
  for (UINT16 i = 0; i < std::max<UINT16>(1, notches); ++i) {
    // Each notch is a press and a release of the wheel bit: mask 8 with 2 notches and no buttons
    // sends 8, 0, 8, 0.
    out.push_back({mask, x, y});
    out.push_back({buttons, x, y});
  }
  return out;
}

bool RepaintArea(const DesktopLayout& l, int imageWidth, int imageHeight, const RECT& r,
                 bool sizeChangePending, RECT* out) {
  if (r.right - r.left < 2 || r.bottom - r.top < 2 || sizeChangePending) return false;
  RECT w = {r.left - l.visibleLeft + l.offsetX, r.top - l.visibleTop + l.offsetY,
            r.right - l.visibleLeft + l.offsetX, r.bottom - l.visibleTop + l.offsetY};
  // Widens the area by one pixel on each side that is not at the image's edge. The result is not
  // clipped to the view.
  if (r.left > 0) --w.left;
  if (r.top > 0) --w.top;
  if (r.right < imageWidth) ++w.right;
  if (r.bottom < imageHeight) ++w.bottom;
  *out = w;
  return true;
}

RECT TargetRectangle(const RECT& placement, const RECT& work, int fbWidth, int fbHeight,
                     int frameWidth, int frameHeight, int captionHeight) {
  if (!IsRectEmpty(&placement)) return placement;
  RECT t = work;
  const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
  // Both dimensions must be smaller than the work area, otherwise the window takes all of it. A
  // width of 800 with frames of 8 gives 816, centred in 1920 at 552.
  if (fbWidth < workWidth && fbHeight < workHeight) {
    int w = fbWidth + 2 * frameWidth;
    int h = fbHeight + 2 * frameHeight + captionHeight + 1;
    t.left = work.left + (workWidth - w) / 2;
    t.top = work.top + (workHeight - h) / 2;
    t.right = t.left + w;
    t.bottom = t.top + h;
  }
  return t;
}

// Compares sizes only; a rectangle that has just moved does not differ.
bool SizeDiffers(const RECT& a, const RECT& b) {
  return a.right - a.left != b.right - b.left || a.bottom - a.top != b.bottom - b.top;
}

}  // namespace vnc
