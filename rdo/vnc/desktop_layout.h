// The framebuffer window's arithmetic without a window: scroll bars, image placement, point
// mapping, scroll steps, pointer events, repaint areas and the viewer window's target rectangle.
#pragma once

#include <windows.h>

#include <vector>

namespace vnc {

// Where the framebuffer image sits in the framebuffer window.
struct DesktopLayout {
  bool hBar = false, vBar = false;      // scroll bars shown
  int viewWidth = 0, viewHeight = 0;    // client area left for the image
  int offsetX = 0, offsetY = 0;         // image position when it is smaller than the view
  int visibleLeft = 0, visibleTop = 0;  // first framebuffer column and row shown
  int drawWidth = 0, drawHeight = 0;    // the part of the image shown
};

// Decides the scroll bars for an image in a window whose client area, without any scroll bar,
// is fullWidth x fullHeight. Two passes: a bar takes room from the other direction.
// hPos / vPos: the wanted scroll positions, clamped into the result.
DesktopLayout ComputeDesktopLayout(int fullWidth, int fullHeight, int imageWidth, int imageHeight,
                                   int vBarWidth, int hBarHeight, int hPos, int vPos);

// The largest scroll position of a bar (range 0 .. size, page = view).
int MaxScrollPosition(int imageSize, int viewSize);

// A window point mapped to the framebuffer; (-1, -1) outside the image.
POINT MapToFrameBuffer(const DesktopLayout& layout, POINT window);

// The new position after a WM_HSCROLL / WM_VSCROLL code: lines move 5 % of the page (at least
// one pixel), pages a whole page, thumb codes to the thumb position; clamped.
int ScrollStep(int code, int thumb, int pos, int page, int imageSize);

struct PointerEventArgs {
  UINT8 mask;
  UINT16 x, y;
  bool operator==(const PointerEventArgs& o) const {
    return mask == o.mask && x == o.x && y == o.y;
  }
};

// The last pointer state sent, and the events one mouse message sends.
struct PointerState {
  UINT8 mask = 0;
  int x = -1, y = -1;
};
// fbPoint: the position already mapped to the framebuffer. A negative coordinate or the same
// buttons at the same place sends nothing; the duplicate test skips wheel turns. Each wheel
// notch sends a press with its wheel bit and a release without it.
std::vector<PointerEventArgs> PointerEvents(PointerState* last, UINT8 mask, UINT16 notches,
                                            POINT fbPoint);

// The window area to repaint for a changed framebuffer rectangle: the whole window (null
// rectangle, returns false) when the rectangle is thinner than 2 pixels or a size change is
// pending; else the rectangle in window coordinates grown by 1 pixel on each side not at the
// image's edge.
bool RepaintArea(const DesktopLayout& layout, int imageWidth, int imageHeight, const RECT& fbRect,
                 bool sizeChangePending, RECT* out);

// The viewer window's target rectangle: the placement when it is not empty, else the work
// area, or a framed window just large enough for a small framebuffer centred in it.
RECT TargetRectangle(const RECT& placement, const RECT& workArea, int fbWidth, int fbHeight,
                     int frameWidth, int frameHeight, int captionHeight);
// Whether the viewer window must move: the size differs from the last applied rectangle.
bool SizeDiffers(const RECT& a, const RECT& b);

}  // namespace vnc
