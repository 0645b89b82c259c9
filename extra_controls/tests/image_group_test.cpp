// The image list's index rules and the group box's caption on its border.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra_controls/UIGroupBox.h"
#include "extra_controls/UIImageList.h"
#include "extra_controls/tests/extra_test_util.h"

using namespace DuiLib;
using namespace kit_test;
using kit_test::Canvas;

namespace {

// The rows share one image, so each starts from the state the row before it left, and their order
// matters. An index outside 0 to 2 is ignored: 3 leaves the selection at -1 with no background,
// and 99 leaves 2 with c.png. Because -5 is ignored too, a negative index does not clear a
// selection once it is made.
TEST(ImageList, IndexTable) {
  const std::vector<CDuiString> list = {L"a.png", L"b.png", L"c.png"};
  struct Step {
    int index;
    int current;           // after the call
    const wchar_t* shown;  // background after the call
  } steps[] = {
      {-1, -1, L""},    {3, -1, L""},     {1, 1, L"b.png"},  {1, 1, L"b.png"},
      {0, 0, L"a.png"}, {2, 2, L"c.png"}, {99, 2, L"c.png"}, {-5, 2, L"c.png"},
  };
  CImageUI image;
  image.SetIL(list);
  EXPECT_EQ(image.GetILMaxCnt(), 3);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.index);
    image.SetILCurSel(s.index);
    EXPECT_EQ(image.GetILCurSel(), s.current);
    EXPECT_STREQ(image.GetBkImage(), s.shown);
  }
  // A new list keeps what is shown until another index is chosen.
  image.SetIL({L"x.png", L"y.png", L"z.png"});
  EXPECT_STREQ(image.GetBkImage(), L"c.png");
  image.SetILCurSel(2);  // the current index: nothing
  // Entry 2 of the new list is z.png, so still seeing c.png shows that choosing the current index
  // again does not reload the image.
  EXPECT_STREQ(image.GetBkImage(), L"c.png");
  image.SetILCurSel(0);
  EXPECT_STREQ(image.GetBkImage(), L"x.png");
  EXPECT_STREQ(image.GetClass(), L"ImageUI");
  EXPECT_EQ(image.GetInterface(L"Label"), nullptr);
  CImageUI copy(image);
  EXPECT_EQ(copy.GetILCurSel(), 0);
  EXPECT_EQ(copy.GetILMaxCnt(), 3);
}

// Only exact colours are counted. Blended pixels at glyph edges fall into none of the three, which
// is why the tests compare ink with lower bounds instead of exact totals.
struct Pixels {
  int red = 0;    // caption ink
  int blue = 0;   // border line
  int black = 0;  // an opaque black caption box
};

// The right and bottom edges are excluded, so a rectangle from top + 5 to top + 6 covers exactly
// one row. The rectangle is not clipped to the canvas here.
Pixels CountIn(const Canvas& canvas, const RECT& rc) {
  Pixels p;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      const uint32_t px = canvas.Rgb(x, y);
      p.red += px == 0xFF0000;
      p.blue += px == 0x0000FF;
      p.black += px == 0x000000;
    }
  }
  return p;
}

// Each case gets its own window, and the colours keep the parts apart: red is caption text, blue
// is border, white is the layout behind. The white layout also backs the cases without a bkcolor,
// so a black pixel in the caption area cannot come from the backdrop.
TEST(GroupBox, CaptionSitsOnTheTopBorder) {
  struct Case {
    const char* label;
    const wchar_t* attributes;
    bool border;
  } cases[] = {
      {"border and background", L"bordersize=\"1\" bordercolor=\"#FF0000FF\" bkcolor=\"#FFFFFFFF\"",
       true},
      {"no background: the line stops at the caption, nothing black",
       L"bordersize=\"1\" bordercolor=\"#FF0000FF\"", true},
      {"rounded, no background", L"bordersize=\"1\" bordercolor=\"#FF0000FF\" borderround=\"6,6\"",
       true},
      {"no border", L"bkcolor=\"#FFFFFFFF\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto win = extra_test::OpenWindow(
        std::wstring(L"<Window size=\"240,120\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
                     L"<GroupBox name=\"box\" text=\"\u25A0\u25A0\u5206\u7EC4\" "
                     L"textcolor=\"#FFFF0000\" ") +
            c.attributes + L"/></VerticalLayout></Window>",
        240, 120);
    ASSERT_NE(win, nullptr);
    auto* box = static_cast<CXGroupBoxUI*>(win->Find(L"box"));
    ASSERT_NE(box, nullptr);
    Canvas canvas(240, 120);
    // The canvas has the window's size, so control positions can be used directly as pixel
    // coordinates.
    Snapshot(win->GetHWND(), canvas);
    const RECT caption = box->GetCaptionRect();
    const RECT item = box->GetPos();
    EXPECT_EQ(caption.left, item.left + 20);
    EXPECT_EQ(caption.top, item.top);
    EXPECT_GT(caption.right - caption.left, 20);
    const Pixels inCaption = CountIn(canvas, caption);
    // The two filled squares in the text give solid red areas, so this bound does not hang on thin
    // strokes that may blend with the background.
    EXPECT_GT(inCaption.red, 10);
    EXPECT_EQ(inCaption.black, 0);
    // The frame's top line runs 5 pixels down through the caption.
    const RECT frameTop = {item.left + 5, item.top + 5, item.right - 5, item.top + 6};
    const Pixels onLine = CountIn(canvas, frameTop);
    if (c.border) {
      // The row is interrupted by the caption, so this is a lower bound for the pieces on both
      // sides, not the full width.
      EXPECT_GT(onLine.blue, 40);
    } else {
      EXPECT_EQ(onLine.blue, 0);
    }
    // No line behind the caption, whatever the background; beside it the line runs on.
    const RECT lineUnderCaption = {caption.left, item.top + 5, caption.right, item.top + 6};
    EXPECT_EQ(CountIn(canvas, lineUnderCaption).blue, 0);
    if (c.border) {
      const RECT lineAfterCaption = {caption.right, item.top + 5, caption.right + 20, item.top + 6};
      // Of the 20 pixels right of the caption more than 10 must be blue, which leaves room for a
      // small gap beside the text.
      EXPECT_GT(CountIn(canvas, lineAfterCaption).blue, 10);
    }
    extra_test::CloseWindow(win);
  }
}

// A group box that counts how often its caption is painted.
class CaptionCounter : public CXGroupBoxUI {
 public:
  void DoPaint(HDC hDC, const RECT& rcPaint) override {
    ++frames;
    CXGroupBoxUI::DoPaint(hDC, rcPaint);
  }
  // Counts only captions that the base class paints through this virtual call.
  void PaintText(HDC hDC) override {
    ++captions;
    CXGroupBoxUI::PaintText(hDC);
  }
  int frames = 0;
  int captions = 0;
};

TEST(GroupBox, TheCaptionIsPaintedOncePerPaint) {
  for (const wchar_t* attributes : {L"", L"bordersize=\"1\" bordercolor=\"#FF0000FF\"",
                                    L"bordersize=\"2\" borderround=\"4,4\""}) {
    SCOPED_TRACE(attributes);
    auto win = extra_test::OpenWindow(
        L"<Window size=\"240,120\"><VerticalLayout name=\"host\" bkcolor=\"#FFFFFFFF\"/></Window>",
        240, 120);
    ASSERT_NE(win, nullptr);
    auto* box = new CaptionCounter();
    box->ApplyAttributeList(attributes);
    box->SetText(L"\u5206\u7EC4");
    // The box joins after OpenWindow has done its layout, so the first snapshot below is what
    // positions it. The host's tree holds it from here on, and the test never deletes it.
    static_cast<CContainerUI*>(win->Find(L"host"))->Add(box);
    Canvas canvas(240, 120);
    Snapshot(win->GetHWND(), canvas);
    // Restarting the counters leaves out the first snapshot, so only a repaint of the settled
    // layout is measured.
    box->frames = 0;
    box->captions = 0;
    Snapshot(win->GetHWND(), canvas);
    // One snapshot may paint more than once, so the captions are compared with the frames, not
    // with 1. This check keeps 0 == 0 from passing.
    EXPECT_GE(box->frames, 1);
    EXPECT_EQ(box->captions, box->frames);
    extra_test::CloseWindow(win);
  }
}

TEST(GroupBox, InsetAndInterfaces) {
  CXGroupBoxUI box;
  const RECT inset = box.GetInset();
  EXPECT_EQ(inset.left, 20);
  EXPECT_EQ(inset.top, 25);
  EXPECT_EQ(inset.right, 20);
  EXPECT_EQ(inset.bottom, 20);
  EXPECT_EQ(box.GetInterface(L"GroupBox"), &box);
  EXPECT_NE(box.GetInterface(L"VerticalLayout"), nullptr);
  EXPECT_NE(box.GetInterface(L"Container"), nullptr);
  EXPECT_STREQ(box.GetClass(), L"GroupBoxUI");
  // A "#" with no digits after it must give colour 0.
  box.SetAttribute(L"textcolor", L"#");
  EXPECT_EQ(box.GetTextColor(), 0u);
}

}  // namespace
