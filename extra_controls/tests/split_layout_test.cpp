// The split layouts: the separator band, dragging with clamping and the preview, and a layout
// destroyed in the middle of a drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra_controls/UIRZLayout.h"
#include "extra_controls/tests/extra_test_util.h"

using namespace DuiLib;
using namespace kit_test;
using kit_test::Canvas;

namespace {

// Checks the split layouts at two levels. Geometry and copied settings are read from layouts built
// on the stack with no window, while dragging, cursors, destruction and state images run in a real
// window that receives sent mouse messages. A drag is a move onto the band, a press, further moves
// and a release, in that order. It is judged by the captured state, the number of registered post
// paints, the preview rectangle and sampled pixels. Snapshot paints the window and lays it out
// again, so it comes before a released preview drag's final width is read.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The sign of the separator picks the side: positive means the right or bottom edge, negative the
// left or top. Zero gives an empty rectangle on the right or bottom edge.
TEST(SplitLayout, ThumbRectForEverySeparatorSize) {
  struct Case {
    const char* label;
    bool vertical;
    int sep;
    // A width of 4 puts the band's left at 110 - 4 = 106, and a height of 6 puts its top at 70 - 6
    // = 64. A height of 80 is more than the layout's 50, so the top stops at 20.
    RECT expected;  // for the rectangle 10,20,110,70
  } cases[] = {
      {"right band", false, 4, {106, 20, 110, 70}},
      {"left band", false, -4, {10, 20, 14, 70}},
      {"no band", false, 0, {110, 20, 110, 70}},
      {"bottom band", true, 6, {10, 64, 110, 70}},
      {"top band", true, -6, {10, 20, 110, 26}},
      {"no band vertical", true, 0, {10, 70, 110, 70}},
      {"never taller than the layout", true, 80, {10, 20, 110, 70}},
  };
  const RECT rc = {10, 20, 110, 70};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RECT got;
    if (c.vertical) {
      CRZVerticalLayoutUI layout;
      layout.SetSepHeight(c.sep);
      layout.SetPos(rc);
      got = layout.GetThumbRect(true);  // no drag: the layout's own rectangle
    } else {
      CRZHorizontalLayoutUI layout;
      layout.SetSepWidth(c.sep);
      layout.SetPos(rc);
      got = layout.GetThumbRect(true);
    }
    EXPECT_TRUE(SameRect(got, c.expected))
        << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
}

struct Move {
  int x;             // where the mouse goes (client x)
  // This is the right edge for a positive separator and the left edge for a negative one; the
  // opposite edge stays where it was.
  int expectedEdge;  // the moving edge of the drag's new position afterwards
};

struct DragCase {
  const char* label;
  int sep;
  bool immediate;
  std::vector<Move> moves;
  // Width once the button is up and the window has been laid out again.
  int finalWidth;
};

// Builds a 400 pixel wide window in which the split layout has a fixed 200 and a plain white
// control takes the rest. The order of the two children decides which edge of the layout faces its
// neighbour.
std::wstring SplitXml(int sep, bool immediate) {
  std::wstring layout =
      L"<RZHorizontalLayout name=\"split\" width=\"200\" minwidth=\"100\" "
      L"bkcolor=\"#FF00FF00\" sepwidth=\"" +
      std::to_wstring(sep) + L"\" sepimm=\"" + (immediate ? L"true" : L"false") + L"\"/>";
  // A positive band sits on the layout's right edge (layout at 0..200), a negative one on its
  // left edge (layout at 200..400).
  std::wstring inner = sep > 0 ? layout + L"<Control bkcolor=\"#FFFFFFFF\"/>"
                               : L"<Control bkcolor=\"#FFFFFFFF\"/>" + layout;
  return L"<Window size=\"400,100\"><HorizontalLayout>" + inner + L"</HorizontalLayout></Window>";
}

TEST(SplitLayout, DragMovesTheBandEdgeAndStopsAtTheMinimum) {
  // With a band at 196..200 the grab point is 198, so moving to 148 shifts the edge by -50, from
  // 200 to 150. Moving to 0 would leave a width of 2 and is held at the minimum of 100. Mirrored,
  // the band is 200..204 and grabbed at 202: moving to 152 puts the left edge at 150, and moving
  // to 400 is held at 400 - 100 = 300.
  const DragCase cases[] = {
      {"right band, preview", 4, false, {{148, 150}, {0, 100}, {-20, 100}}, 100},
      {"right band, immediate", 4, true, {{148, 150}, {0, 100}, {-20, 100}}, 100},
      {"left band, preview", -4, false, {{152, 150}, {400, 300}, {420, 300}}, 100},
      {"left band, immediate", -4, true, {{152, 150}, {400, 300}, {420, 300}}, 100},
      {"right band grows", 4, false, {{298, 300}}, 300},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A new window for each case, so that no width or capture carries over from the drag before.
    auto win = extra_test::OpenWindow(SplitXml(c.sep, c.immediate), 400, 100);
    ASSERT_NE(win, nullptr);
    HWND hwnd = win->GetHWND();
    auto* split = static_cast<CRZHorizontalLayoutUI*>(win->Find(L"split"));
    ASSERT_NE(split, nullptr);
    const RECT start = split->GetPos();
    // Without the argument this is the band at the layout's current position, which is where the
    // press has to land to start a drag.
    const RECT band = split->GetThumbRect();
    POINT pt = {(band.left + band.right) / 2, 50};
    ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(pt));
    ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
    EXPECT_NE(split->GetButtonState() & UISTATE_CAPTURED, 0u);
    // The preview is drawn by a post paint that the press registers; immediate mode has no preview
    // and registers none.
    EXPECT_EQ(win->pm().GetPostPaintCount(), c.immediate ? 0 : 1);
    for (const Move& m : c.moves) {
      ::SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(m.x, 50));
      // During a drag the true argument gives the band at the dragged position, even though a
      // previewing layout has not moved itself.
      RECT preview = split->GetThumbRect(true);
      EXPECT_EQ(c.sep > 0 ? preview.right : preview.left, m.expectedEdge) << "to " << m.x;
    }
    // The probe: the preview band is drawn darker than the layout's green; in immediate mode
    // the layout itself has moved and nothing dark shows.
    Canvas canvas(400, 100);
    Snapshot(hwnd, canvas);
    const RECT preview = split->GetThumbRect(true);
    // The sample is the middle of the band, for example x = 98 for a right band at 96..100. In the
    // growing case x = 298 lies over the white neighbour, so there the preview has to darken white
    // instead of green.
    const uint32_t px = canvas.Rgb((preview.left + preview.right) / 2, 50);
    if (c.immediate) {
      EXPECT_EQ(px, 0x00FF00u);
      EXPECT_EQ(split->GetWidth(), c.finalWidth);
    } else {
      // Both green and white have a green channel of 0xFF, so a value below half can come only
      // from the preview drawn on top.
      EXPECT_LT(kit_test::G(px), 0x80) << std::hex << px;
      EXPECT_EQ(split->GetWidth(), start.right - start.left);  // not moved yet
    }
    ::SendMessage(hwnd, WM_LBUTTONUP, 0, At(pt));
    // The release was sent at the grab point and not at the last move, yet the dragged width is
    // kept below. The moves decide the result, and the release just ends the capture and applies
    // it.
    EXPECT_EQ(split->GetButtonState() & UISTATE_CAPTURED, 0u);
    EXPECT_EQ(win->pm().GetPostPaintCount(), 0);
    Snapshot(hwnd, canvas);  // lays the parent out again
    EXPECT_EQ(split->GetWidth(), c.finalWidth);
    // The new width is stored as the fixed width too, so later layout passes keep it.
    EXPECT_EQ(split->GetFixedWidth(), c.finalWidth);
    extra_test::CloseWindow(win);
  }
}

// The window's set-cursor message reaches the layout only when it says it sets the cursor.
TEST(SplitLayout, TheBandShowsTheSizingCursor) {
  // System cursors are shared, so loading one again gives the same handle and the handles can be
  // compared with GetCursor.
  const HCURSOR we = ::LoadCursor(NULL, IDC_SIZEWE);
  const HCURSOR ns = ::LoadCursor(NULL, IDC_SIZENS);
  const HCURSOR arrow = ::LoadCursor(NULL, IDC_ARROW);
  struct Case {
    const char* label;
    bool vertical;
    int sep;
    bool enabled;
    bool onBand;
    HCURSOR expected;
  } cases[] = {
      {"right band", false, 4, true, true, we},
      {"left band", false, -4, true, true, we},
      {"bottom band", true, 4, true, true, ns},
      {"top band", true, -4, true, true, ns},
      {"inside, off the band", false, 4, true, false, arrow},
      {"no band", false, 0, true, true, arrow},
      {"disabled", false, 4, false, true, arrow},
      {"disabled vertical", true, 4, false, true, arrow},
  };
  // The cursor goes back where it waited, away from the windows of later tests.
  POINT parked = {};
  ::GetCursorPos(&parked);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring element = c.vertical ? L"RZVerticalLayout" : L"RZHorizontalLayout";
    const std::wstring size = c.vertical ? L"sepheight" : L"sepwidth";
    // The inset puts the layout at 20..180 both ways, so its bands lie well inside the client
    // area.
    auto win = extra_test::OpenWindow(
        L"<Window size=\"200,200\"><VerticalLayout inset=\"20,20,20,20\"><" + element +
            L" name=\"split\" " + size + L"=\"" + std::to_wstring(c.sep) + L"\" enabled=\"" +
            (c.enabled ? L"true" : L"false") + L"\"/></VerticalLayout></Window>",
        200, 200);
    ASSERT_NE(win, nullptr);
    HWND hwnd = win->GetHWND();
    auto* split = win->Find(L"split");
    ASSERT_NE(split, nullptr);
    const UINT flags = split->GetControlFlags() & UIFLAG_SETCURSOR;
    // The flag follows both conditions: a disabled layout or one without a band does not ask for
    // the set-cursor message.
    EXPECT_EQ(flags != 0, c.enabled && c.sep != 0);
    const RECT rc = split->GetPos();
    RECT band = c.vertical ? static_cast<CRZVerticalLayoutUI*>(split)->GetThumbRect()
                           : static_cast<CRZHorizontalLayoutUI*>(split)->GetThumbRect();
    // Without a separator the band is empty, so a 2 pixel strip just inside the right edge takes
    // its place. The pointer goes to rc.right - 2, where a band would have been.
    if (c.sep == 0) band = RECT{rc.right - 3, rc.top, rc.right - 1, rc.bottom};
    POINT pt = c.onBand ? POINT{(band.left + band.right) / 2, (band.top + band.bottom) / 2}
                        : POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(hwnd, &pt);
    // WM_SETCURSOR carries no position, so the real pointer has to stand on the point, in screen
    // coordinates, before the message is sent.
    ASSERT_TRUE(::SetCursorPos(pt.x, pt.y));
    ::SetCursor(arrow);
    ::SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                  MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // The arrow was set just before the message, so a sizing cursor found here comes from the
    // layout.
    EXPECT_EQ(::GetCursor(), c.expected);
    ::SetCursorPos(parked.x, parked.y);
    extra_test::CloseWindow(win);
  }
}

// The layout is 150 high with its band at 146..150, grabbed at 148. Moving to 198 asks for a
// height of 200, and moving to 0 asks for 2, which is held at the minimum of 60.
TEST(SplitLayout, VerticalDragResizesTheHeight) {
  auto win = extra_test::OpenWindow(
      L"<Window size=\"200,300\"><VerticalLayout>"
      L"<RZVerticalLayout name=\"split\" height=\"150\" minheight=\"60\" sepheight=\"4\" "
      L"sepimm=\"true\" bkcolor=\"#FF00FF00\"/><Control/></VerticalLayout></Window>",
      200, 300);
  ASSERT_NE(win, nullptr);
  HWND hwnd = win->GetHWND();
  auto* split = static_cast<CRZVerticalLayoutUI*>(win->Find(L"split"));
  ASSERT_NE(split, nullptr);
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, 148));
  ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 148));
  ::SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 198));
  ::SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 0));
  ::SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(100, 0));
  // Immediate mode resizes during the moves, so the height is read without a Snapshot first.
  EXPECT_EQ(split->GetHeight(), 60);
  // Hovering never sets the hot state on the vertical layout.
  EXPECT_EQ(split->GetButtonState() & UISTATE_HOT, 0u);
  extra_test::CloseWindow(win);
}

TEST(SplitLayout, LayoutDestroyedMidDragLeavesNoPreviewBehind) {
  auto win = extra_test::OpenWindow(SplitXml(4, false), 400, 100);
  ASSERT_NE(win, nullptr);
  HWND hwnd = win->GetHWND();
  auto* split = static_cast<CRZHorizontalLayoutUI*>(win->Find(L"split"));
  ASSERT_NE(split, nullptr);
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(198, 50));
  ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(198, 50));
  ::SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 50));
  // The preview must be registered at this point, or the count of 0 after the removal would prove
  // nothing.
  ASSERT_EQ(win->pm().GetPostPaintCount(), 1);
  auto* parent = static_cast<CContainerUI*>(split->GetParent());
  // With delayed destruction off, Remove frees the layout at once instead of after the message.
  // The split pointer is dangling from then on and is not used again.
  parent->SetDelayedDestroy(false);
  ASSERT_TRUE(parent->Remove(split));
  EXPECT_EQ(win->pm().GetPostPaintCount(), 0);
  // Painting and the rest of the drag reach nothing freed.
  Canvas canvas(400, 100);
  Snapshot(hwnd, canvas);
  ::SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 50));
  ::SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(120, 50));
  // Unregistering a control that never registered is harmless.
  CRZHorizontalLayoutUI loose;
  EXPECT_FALSE(win->pm().RemovePostPaint(&loose));
  extra_test::CloseWindow(win);
}

TEST(SplitLayout, StateImagesFallBackToNormalAndDropWhatFailsToDraw) {
  auto win = extra_test::OpenWindow(
      L"<Window size=\"100,100\"><HorizontalLayout>"
      L"<RZHorizontalLayout name=\"split\" normalimage=\"file='missing-normal.png'\" "
      L"hotimage=\"file='missing-hot.png'\"/></HorizontalLayout></Window>",
      100, 100);
  ASSERT_NE(win, nullptr);
  auto* split = static_cast<CRZHorizontalLayoutUI*>(win->Find(L"split"));
  ASSERT_NE(split, nullptr);
  ::SendMessage(win->GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
  // The hot state makes the next paint try the hot picture first and then fall back to the normal
  // one, so a single paint reaches both names.
  EXPECT_NE(split->GetButtonState() & UISTATE_HOT, 0u);
  Canvas canvas(100, 100);
  Snapshot(win->GetHWND(), canvas);
  // Neither picture exists: both are forgotten after one try.
  EXPECT_STREQ(split->GetHotImage(), L"");
  EXPECT_STREQ(split->GetNormalImage(), L"");
  extra_test::CloseWindow(win);
}

TEST(SplitLayout, CopyTakesSettingsButNoDrag) {
  CRZHorizontalLayoutUI source;
  // A negative width shows that the copy keeps the side of the band as well as its size.
  source.SetSepWidth(-6);
  source.SetSepImmMode(true);
  source.SetNormalImage(L"a.png");
  source.SetFixedWidth(120);
  // The child gives the source something to leave behind; without it a count of 0 in the copy
  // would say nothing.
  source.Add(new CControlUI);
  CRZHorizontalLayoutUI copy(source);
  EXPECT_EQ(copy.GetSepWidth(), -6);
  EXPECT_TRUE(copy.IsSepImmMode());
  EXPECT_STREQ(copy.GetNormalImage(), L"a.png");
  EXPECT_EQ(copy.GetFixedWidth(), 120);
  EXPECT_EQ(copy.GetCount(), 0);
  EXPECT_EQ(copy.GetButtonState(), 0u);
}

}  // namespace
