// The framebuffer window's arithmetic: scroll bars, placement, point mapping, scrolling,
// pointer events, repaint areas and the viewer window's target rectangle.
#include "rdo/vnc/desktop_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "rdo/vnc/base_window.h"

namespace {

using vnc::ComputeDesktopLayout;
using vnc::DesktopLayout;

// Thickness given for both bars in every layout here, so the results don't depend on the system's
// metrics. A bar cuts a 300 x 200 window to 283 wide or 183 high.
const int kBar = 17;

// The two bars depend on each other, which the second-pass rows pin down. An image of 290 x 300 in
// a 300 x 200 window fits in width at first, but its height needs a vertical bar; that leaves 283
// columns, fewer than 290, so the horizontal bar appears too. The 284 row misses by a single
// pixel.
TEST(DesktopLayout, ScrollBarsAndPlacement) {
  const struct {
    const char* name;
    int fullW, fullH, imageW, imageH, hPos, vPos;
    bool hBar, vBar;
    // The offsets centre an image smaller than the view, rounding down: (201 - 80) / 2 is 60, and
    // under a horizontal bar (183 - 150) / 2 is 16. left and top are the scroll positions after
    // clamping, so 1000 becomes 400 - 300 = 100.
    int viewW, viewH, offX, offY, left, top, drawW, drawH;
  } rows[] = {
      {"smaller image is centred", 300, 200, 100, 80, 0, 0, false, false, 300, 200, 100, 60, 0, 0,
       100, 80},
      {"odd free space uses the integer half", 301, 201, 100, 80, 0, 0, false, false, 301, 201, 100,
       60, 0, 0, 100, 80},
      {"exact fit needs no bar", 300, 200, 300, 200, 0, 0, false, false, 300, 200, 0, 0, 0, 0, 300,
       200},
      {"wider image: horizontal bar only, centred vertically in what is left", 300, 200, 400, 150,
       30, 0, true, false, 300, 183, 0, 16, 30, 0, 300, 150},
      {"the second pass: the vertical bar makes the width too small", 300, 200, 290, 300, 0, 50,
       true, true, 283, 183, 0, 0, 0, 50, 283, 183},
      {"without the second pass this would have one bar", 300, 200, 284, 300, 0, 0, true, true, 283,
       183, 0, 0, 0, 0, 283, 183},
      {"positions are clamped to the range", 300, 200, 400, 150, 1000, 0, true, false, 300, 183, 0,
       16, 100, 0, 300, 150},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    DesktopLayout l =
        ComputeDesktopLayout(r.fullW, r.fullH, r.imageW, r.imageH, kBar, kBar, r.hPos, r.vPos);
    EXPECT_EQ(l.hBar, r.hBar);
    EXPECT_EQ(l.vBar, r.vBar);
    EXPECT_EQ(l.viewWidth, r.viewW);
    EXPECT_EQ(l.viewHeight, r.viewH);
    EXPECT_EQ(l.offsetX, r.offX);
    EXPECT_EQ(l.offsetY, r.offY);
    EXPECT_EQ(l.visibleLeft, r.left);
    EXPECT_EQ(l.visibleTop, r.top);
    EXPECT_EQ(l.drawWidth, r.drawW);
    EXPECT_EQ(l.drawHeight, r.drawH);
  }
}

// A window point loses the centring offset and gains the scroll position; a point off the visible
// image gives (-1, -1). The right and bottom edges are exclusive: x = 199 maps to 199 - 100 = 99,
// the last column, while 200 is already outside.
TEST(DesktopLayout, PointMapping) {
  DesktopLayout centred = ComputeDesktopLayout(300, 200, 100, 80, kBar, kBar, 0, 0);
  // Both bars show here, so the view is 283 x 183 and x = 290 lies under the vertical bar,
  // although the image itself reaches further.
  DesktopLayout scrolled = ComputeDesktopLayout(300, 200, 1000, 800, kBar, kBar, 50, 70);
  const struct {
    const char* name;
    const DesktopLayout* layout;
    POINT in, out;
  } rows[] = {
      {"top left of a centred image", &centred, {100, 60}, {0, 0}},
      {"bottom right of a centred image", &centred, {199, 139}, {99, 79}},
      {"in the left border", &centred, {99, 60}, {-1, -1}},
      {"in the right border", &centred, {200, 60}, {-1, -1}},
      {"below the image", &centred, {150, 140}, {-1, -1}},
      {"scrolled image adds the scroll position", &scrolled, {0, 0}, {50, 70}},
      {"scrolled image, inside", &scrolled, {10, 20}, {60, 90}},
      {"under the scroll bar", &scrolled, {290, 20}, {-1, -1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    POINT p = vnc::MapToFrameBuffer(*r.layout, r.in);
    EXPECT_EQ(p.x, r.out.x);
    EXPECT_EQ(p.y, r.out.y);
  }
}

// Positions stay between 0 and image - page, here 1000 - 200 = 800, so a page down from 700 stops
// at 800 and not at 900. A line is a twentieth of the page but at least one pixel, since a page of
// 10 would otherwise round to no movement.
TEST(DesktopLayout, ScrollSteps) {
  const struct {
    const char* name;
    // thumb counts only for the two thumb codes, where it replaces pos outright.
    int code, thumb, pos, page, image, expected;
  } rows[] = {
      {"line down moves 5 % of the page", SB_LINEDOWN, 0, 0, 200, 1000, 10},
      {"line up moves 5 % of the page", SB_LINEUP, 0, 100, 200, 1000, 90},
      {"line up stops at 0", SB_LINEUP, 0, 5, 200, 1000, 0},
      {"a tiny page still moves one pixel", SB_LINEDOWN, 0, 0, 10, 1000, 1},
      {"page down moves a page", SB_PAGEDOWN, 0, 0, 200, 1000, 200},
      {"page down stops at the range's end", SB_PAGEDOWN, 0, 700, 200, 1000, 800},
      {"page up", SB_PAGEUP, 0, 300, 200, 1000, 100},
      {"thumb track goes to the thumb", SB_THUMBTRACK, 123, 0, 200, 1000, 123},
      {"thumb position goes to the thumb", SB_THUMBPOSITION, 456, 0, 200, 1000, 456},
      {"other codes change nothing", SB_ENDSCROLL, 0, 77, 200, 1000, 77},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(vnc::ScrollStep(r.code, r.thumb, r.pos, r.page, r.image), r.expected);
  }
}

using Pointer = vnc::PointerEventArgs;

// The rows form one sequence: each starts from the state the row before left behind, so reordering
// or removing one changes what the later ones expect.
TEST(DesktopLayout, PointerEventsInSequence) {
  vnc::PointerState last;
  const struct {
    const char* name;
    // Bits 1, 2 and 4 are the left, middle and right buttons; 8 and 16 are the wheel away from and
    // towards the user. Each notch becomes a press and a release of its wheel bit with the buttons
    // kept, so 1 | 8 with one notch sends 9 and then 1.
    UINT8 mask;
    UINT16 notches;
    POINT at;
    std::vector<Pointer> expected;
  } rows[] = {
      {"a move", 0, 0, {10, 10}, {{0, 10, 10}}},
      {"the same again sends nothing", 0, 0, {10, 10}, {}},
      {"a press at the same place", 1, 0, {10, 10}, {{1, 10, 10}}},
      {"outside the image sends nothing", 1, 0, {-1, -1}, {}},
      {"a wheel notch without movement is not a duplicate",
       1 | 8,
       1,
       {10, 10},
       {{9, 10, 10}, {1, 10, 10}}},
      {"and a second one neither", 1 | 8, 1, {10, 10}, {{9, 10, 10}, {1, 10, 10}}},
      {"two notches towards the user",
       16,
       2,
       {12, 10},
       {{16, 12, 10}, {0, 12, 10}, {16, 12, 10}, {0, 12, 10}}},
      {"the release state was remembered without wheel bits", 0, 0, {12, 10}, {}},
      {"right and middle buttons", 2 | 4, 0, {12, 10}, {{6, 12, 10}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(vnc::PointerEvents(&last, r.mask, r.notches, r.at), r.expected);
  }
}

// The wheel distance is the signed high word of wParam, 120 to a notch. Its sign picks the bit and
// its size the count: -360 gives bit 16 and 3 notches. A distance of 60 would divide to 0, so it
// is raised to one notch.
TEST(DesktopLayout, MouseMessageMasks) {
  const struct {
    const char* name;
    UINT msg;
    WPARAM wParam;
    UINT8 mask;
    UINT16 notches;
  } rows[] = {
      {"left and right held", WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, 5, 0},
      {"middle", WM_MBUTTONDOWN, MK_MBUTTON, 2, 0},
      {"one notch away from the user", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 8, 1},
      {"three notches towards the user with left held", WM_MOUSEWHEEL,
       MAKEWPARAM(MK_LBUTTON, static_cast<WORD>(-360)), 1 | 16, 3},
      {"half a notch counts as one", WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 8, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Start values that no row expects, so an output left unwritten fails the row.
    UINT8 mask = 0xff;
    UINT16 notches = 0xffff;
    ASSERT_TRUE(vnc::MouseMessageMask(r.msg, r.wParam, &mask, &notches));
    EXPECT_EQ(mask, r.mask);
    EXPECT_EQ(notches, r.notches);
  }
  UINT8 mask;
  UINT16 notches;
  EXPECT_FALSE(vnc::MouseMessageMask(WM_KEYDOWN, 0, &mask, &notches));
}

// The framebuffer area is moved by the image offset, grown by a pixel on each side and cut to the
// image. {10, 10, 20, 20} moves to {110, 70, 120, 80} and grows to {109, 69, 121, 81}; the full
// image stays at {100, 60, 200, 140}, as growth would reach into the border.
TEST(DesktopLayout, RepaintAreas) {
  DesktopLayout l = ComputeDesktopLayout(300, 200, 100, 80, kBar, kBar, 0, 0);  // offset 100, 60
  const struct {
    const char* name;
    RECT fb;
    bool pending;
    // The expected return value: false asks for the whole window, and the rectangle is then not
    // compared.
    bool part;
    RECT window;
  } rows[] = {
      {"inside: moved and grown by one pixel", {10, 10, 20, 20}, false, true, {109, 69, 121, 81}},
      {"at the image's edges: not grown there", {0, 0, 100, 80}, false, true, {100, 60, 200, 140}},
      {"one pixel wide: the whole window", {10, 10, 11, 20}, false, false, {}},
      {"one pixel high: the whole window", {10, 10, 20, 11}, false, false, {}},
      {"size change pending: the whole window", {10, 10, 20, 20}, true, false, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    RECT out = {};
    EXPECT_EQ(vnc::RepaintArea(l, 100, 80, r.fb, r.pending, &out), r.part);
    if (r.part) {
      EXPECT_EQ(out.left, r.window.left);
      EXPECT_EQ(out.top, r.window.top);
      EXPECT_EQ(out.right, r.window.right);
      EXPECT_EQ(out.bottom, r.window.bottom);
    }
  }
}

// An empty placement leaves the choice to the framebuffer size. 800 x 600 gets a width of 800 + 4
// + 4 = 808 and so a left edge of (1280 - 808) / 2 = 236; the expected height is 627, which puts
// the top at 86. A framebuffer that merely equals the work area in one direction already takes all
// of it.
TEST(DesktopLayout, RelayoutTargets) {
  const RECT work = {0, 0, 1280, 800};
  const struct {
    const char* name;
    RECT placement;
    int fbW, fbH;
    RECT expected;
  } rows[] = {
      {"the placement wins", {10, 20, 410, 320}, 800, 600, {10, 20, 410, 320}},
      {"a small framebuffer gets a framed window centred in the work area",
       {},
       800,
       600,
       {236, 86, 1044, 713}},
      {"a framebuffer as wide as the work area takes the work area", {}, 1280, 600, work},
      {"a framebuffer higher than the work area takes the work area", {}, 800, 900, work},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    RECT t = vnc::TargetRectangle(r.placement, work, r.fbW, r.fbH, 4, 4, 18);
    EXPECT_EQ(t.left, r.expected.left);
    EXPECT_EQ(t.top, r.expected.top);
    EXPECT_EQ(t.right, r.expected.right);
    EXPECT_EQ(t.bottom, r.expected.bottom);
  }
  // Only width and height count: both rectangles are 100 x 50, so the shift by 10 makes no
  // difference, while one more row does.
  EXPECT_FALSE(vnc::SizeDiffers(RECT{0, 0, 100, 50}, RECT{10, 10, 110, 60}));
  EXPECT_TRUE(vnc::SizeDiffers(RECT{0, 0, 100, 50}, RECT{0, 0, 100, 51}));
}

}  // namespace
