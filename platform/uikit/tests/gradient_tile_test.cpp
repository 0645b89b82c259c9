// Gradient backgrounds and tiled images.
#include <gtest/gtest.h>

#include "tests/support/kit/window_fixture.h"

using kit_test::B;
using kit_test::Canvas;
using kit_test::G;
using kit_test::MakePng;
using kit_test::R;
using namespace DuiLib;

namespace {

// Paints gradients and tiled pictures onto Canvas objects and compares single pixels with colours
// worked out by hand. The gradient tests drive a control through SetPos, the colour setters and
// DoPaint. The tile tests skip controls and hand an attribute string to
// CRenderEngine::DrawImageString, which finds its pictures in a zip that the fixture builds and
// registers before the test and releases after it. Canvases start black, so a pixel that reads 0
// was not painted.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol = 2) {
  // Channels are compared one by one and alpha is ignored, so the expected value may be given with
  // or without its top byte.
  if (std::abs(R(actual) - R(expected)) <= tol && std::abs(G(actual) - G(expected)) <= tol &&
      std::abs(B(actual) - B(expected)) <= tol) {
    return ::testing::AssertionSuccess();
  }
  char text[64];
  // The mask drops the alpha byte of the expected colour so that both numbers print as six digits.
  snprintf(text, sizeof(text), "pixel %06X, expected %06X", actual, expected & 0xFFFFFF);
  return ::testing::AssertionFailure() << text;
}

TEST(GradientTest, TwoAndThreeColoursBothWays) {
  struct {
    const char* label;
    DWORD c1, c2, c3;
    bool vertical;
    // Probes along the gradient at 0, 50 and 100 of the 101 pixels.
    uint32_t start, middle, end;
  } rows[] = {
      {"two colours, vertical", kRed, kBlue, 0, true, 0xFF0000, 0x800080, 0x0000FF},
      {"two colours, horizontal", kRed, kBlue, 0, false, 0xFF0000, 0x800080, 0x0000FF},
      {"three colours, vertical", kRed, kGreen, kBlue, true, 0xFF0000, 0x00FF00, 0x0000FF},
      {"three colours, horizontal", kRed, kGreen, kBlue, false, 0xFF0000, 0x00FF00, 0x0000FF},
      {"half transparent over black", 0x80FFFFFF, 0x80FFFFFF, 0, true, 0x808080, 0x808080,
       0x808080},
  };
  for (const auto& r : rows) {
    // The black ground matters for the half transparent row: white at alpha 0x80 over black gives
    // 255 * 128 / 255 = 128, which is 0x80 in every channel.
    Canvas canvas(101, 101, RGB(0, 0, 0));
    CControlUI control;
    control.SetPos(RECT{0, 0, 101, 101});
    control.SetBkColor(r.c1);
    control.SetBkColor2(r.c2);
    // A third colour of 0 stands for a gradient of two colours; the probes below use the same
    // test.
    control.SetBkColor3(r.c3);
    control.SetGradientVertical(r.vertical);
    control.DoPaint(canvas.dc(), canvas.rect());
    auto at = [&](int along) { return r.vertical ? canvas.Rgb(60, along) : canvas.Rgb(along, 60); };
    EXPECT_TRUE(Near(at(0), r.start)) << r.label;
    // With three colours each half spans about 50 pixels, so a channel moves about 5 per pixel
    // (255 / 50); a tolerance of 8 accepts the peak one pixel off but not two. Two colours move
    // about 2.5 per pixel and meet at 127.5, near 0x80, so 2 is enough.
    EXPECT_TRUE(Near(at(r.c3 != 0 ? 51 : 50), r.middle, r.c3 != 0 ? 8 : 2)) << r.label;
    EXPECT_TRUE(Near(at(100), r.end)) << r.label;
    // Constant across the other direction.
    EXPECT_EQ(r.vertical ? canvas.Rgb(0, 30) : canvas.Rgb(30, 0),
              r.vertical ? canvas.Rgb(100, 30) : canvas.Rgb(30, 100))
        << r.label;
  }
}

TEST(GradientTest, PaintingPartOfTheControlKeepsTheWholeGradient) {
  Canvas full(10, 101, RGB(0, 0, 0)), part(10, 101, RGB(0, 0, 0));
  CControlUI control;
  control.SetPos(RECT{0, 0, 10, 101});
  control.SetBkColor(kRed);
  control.SetBkColor2(kBlue);
  control.DoPaint(full.dc(), full.rect());
  // The paint rectangle covers rows 40 to 59 while the control still spans 0 to 101, so row 50 is
  // drawn and row 30 is not.
  control.DoPaint(part.dc(), RECT{0, 40, 10, 60});
  EXPECT_EQ(part.Rgb(5, 50), full.Rgb(5, 50));
  EXPECT_EQ(part.Rgb(5, 30), 0u);  // outside the painted part: untouched
}

class TileTest : public testing::Test {
 protected:
  void SetUp() override {
    zip_ = kit_test::MakeZip({
        {"h.png", MakePng(2, 1, {kRed, kBlue}), true},
        {"v.png", MakePng(1, 2, {kRed, kBlue}), true},
        {"edges.png", MakePng(5, 1, {kRed, kGreen, kBlue, kGreen, kRed}), true},
    });
    ASSERT_TRUE(CResourceUI::SetResourceZip(zip_.data(), static_cast<unsigned>(zip_.size())));
  }
  void TearDown() override { CResourceUI::Term(); }
  // Held as a member so that the bytes handed over in SetUp are still there when TearDown calls
  // Term.
  std::string zip_;
};

TEST_F(TileTest, RepeatsInsteadOfStretching) {
  const uint32_t r = 0xFF0000, b = 0x0000FF, g = 0x00FF00;
  {
    Canvas c(8, 4, RGB(0, 0, 0));
    ASSERT_TRUE(CRenderEngine::DrawImageString(c.dc(), nullptr, c.rect(), c.rect(),
                                               L"file='h.png' xtiled='true'"));
    // Row 3 is probed although the picture is one pixel high: tiling along x leaves the height to
    // be stretched over all 4 rows.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(c.Rgb(x, 3), x % 2 == 0 ? r : b) << "x=" << x;
  }
  {
    Canvas c(4, 8, RGB(0, 0, 0));
    ASSERT_TRUE(CRenderEngine::DrawImageString(c.dc(), nullptr, c.rect(), c.rect(),
                                               L"file='v.png' ytiled='true'"));
    for (int y = 0; y < 8; ++y) EXPECT_EQ(c.Rgb(3, y), y % 2 == 0 ? r : b) << "y=" << y;
  }
  {
    // Corners stay, the middle column repeats: R | G B G G B G G B G | R.
    Canvas c(11, 2, RGB(0, 0, 0));
    ASSERT_TRUE(CRenderEngine::DrawImageString(c.dc(), nullptr, c.rect(), c.rect(),
                                               L"file='edges.png' corner='1,0,1,0' xtiled='true'"));
    // The corner setting keeps one column on each side, which leaves 11 - 2 = 9 pixels for the
    // three middle columns G B G, so exactly three copies.
    const uint32_t want[11] = {r, g, b, g, g, b, g, g, b, g, r};
    for (int x = 0; x < 11; ++x) EXPECT_EQ(c.Rgb(x, 1), want[x]) << "x=" << x;
  }
  {
    // Painting from x = 3 only keeps the pattern where the item starts.
    Canvas c(8, 4, RGB(0, 0, 0));
    ASSERT_TRUE(CRenderEngine::DrawImageString(c.dc(), nullptr, c.rect(), RECT{3, 0, 8, 4},
                                               L"file='h.png' xtiled='true'"));
    EXPECT_EQ(c.Rgb(2, 0), 0u);
    // The pattern counts from the item's left edge at 0, so x = 3 is odd and blue; counted from
    // the paint rectangle it would be red.
    for (int x = 3; x < 8; ++x) EXPECT_EQ(c.Rgb(x, 0), x % 2 == 0 ? r : b) << "x=" << x;
  }
  {
    // Without tiling the same picture stretches.
    Canvas c(8, 4, RGB(0, 0, 0));
    ASSERT_TRUE(CRenderEngine::DrawImageString(c.dc(), nullptr, c.rect(), c.rect(), L"h.png"));
    // Stretched, each source pixel covers 4 columns, so x = 1 is red and x = 6 is blue. Tiled, the
    // two would be the other way round. Both probes stay clear of the seam at x = 4.
    EXPECT_EQ(c.Rgb(1, 0), r);
    EXPECT_EQ(c.Rgb(6, 0), b);
  }
}

}  // namespace
