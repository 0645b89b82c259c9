// The shadow's geometry and its pure pixel kernel, and the shadow object's setting rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "window_base/shadow_window.h"
#include "window_base/ui_resource_manager.h"

namespace {

using GKestrelLib::MakeShadow;
using GKestrelLib::RowSpan;
using GKestrelLib::ShadowParams;
using GKestrelLib::ShadowRect;
using GKestrelLib::WindowSpans;

// A shadow bitmap for a plain rectangular window, computed into a buffer with guard pixels
// around it that must stay untouched.
struct Computed {
  // The size of the shadow bitmap, not of the window. It gains the reach on each side: a 100x50
  // window with size 10 gives 120x70.
  int width = 0, height = 0;
  std::vector<uint32_t> buffer;  // guard + pixels + guard
  // In pixels, on either side. A stray write is noticed as long as it lands within this distance
  // of the bitmap.
  static constexpr size_t kGuard = 4096;
  static constexpr uint32_t kGuardValue = 0xDEADBEEF;

  // The window is placed at the origin, so its rectangle is also its size. Leaving out the spans
  // means a plain rectangle: they are then made from a null region. A test that passes spans gives
  // one for each window row.
  Computed(int windowWidth, int windowHeight, const ShadowParams& params,
           std::vector<RowSpan> spans = {}) {
    const RECT place = ShadowRect(RECT{0, 0, windowWidth, windowHeight}, params);
    width = place.right - place.left;
    height = place.bottom - place.top;
    buffer.assign(kGuard * 2 + static_cast<size_t>(width) * height, kGuardValue);
    // Clears only the pixels between the guards. Zero is fully transparent, so a pixel the kernel
    // leaves alone counts as clear in AllClear.
    std::fill(buffer.begin() + kGuard, buffer.end() - kGuard, 0u);
    if (spans.empty()) spans = WindowSpans(nullptr, windowWidth, windowHeight);
    MakeShadow(buffer.data() + kGuard, width, height, spans, params);
  }
  // Rows follow each other from the top without padding. The coordinates are not checked, so they
  // must lie inside the bitmap.
  uint32_t At(int x, int y) const { return buffer[kGuard + static_cast<size_t>(y) * width + x]; }
  int Alpha(int x, int y) const { return At(x, y) >> 24; }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      // Walks both guards in one loop: i counts up from the front while the second index counts
      // down from the last element.
      if (buffer[i] != kGuardValue || buffer[buffer.size() - 1 - i] != kGuardValue) return false;
    }
    return true;
  }
  bool AllClear() const {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) != 0) return false;
    return true;
  }
};

// Sets the geometry only. Colour and darkness keep the defaults of ShadowParams, which the checks
// for 150 and for black depend on.
ShadowParams Params(int size, int x, int y, int sharpness = 5) {
  ShadowParams p;
  p.size = size;
  p.xOffset = x;
  p.yOffset = y;
  p.sharpness = static_cast<BYTE>(sharpness);
  return p;
}

TEST(ShadowGeometry, ReachAndOffsetsPlaceTheShadow) {
  const RECT place = ShadowRect(RECT{200, 100, 300, 150}, Params(10, 5, 5));
  // 100 wide plus a reach of 10 on both sides gives 120; 50 high gives 70 in the same way. The
  // offsets move the rectangle and do not change its size.
  EXPECT_EQ(place.right - place.left, 120);
  EXPECT_EQ(place.bottom - place.top, 70);
  EXPECT_EQ(place.left, 200 + 5 - 10);
  EXPECT_EQ(place.top, 100 + 5 - 10);
  // A negative reach shrinks the shadow from both sides: 20 - 2 * 10 leaves 0.
  const RECT gone = ShadowRect(RECT{0, 0, 20, 20}, Params(-10, 0, 0));
  EXPECT_EQ(gone.right - gone.left, 0) << "a shadow shrunk below nothing has no size";
}

TEST(ShadowKernel, SizeZeroWithoutOffsetsLiesWhollyUnderTheWindow) {
  Computed c(100, 50, Params(0, 0, 0));
  EXPECT_TRUE(c.AllClear());
}

TEST(ShadowKernel, SizeZeroWithOffsetsFiveShowsAFivePixelBand) {
  // With no reach the bitmap is as large as the window but sits 5 pixels right and down. Seen from
  // the bitmap, the window covers columns up to 94 and rows up to 44, which leaves bands of 5
  // pixels.
  Computed c(100, 50, Params(0, 5, 5));
  ASSERT_EQ(c.width, 100);
  ASSERT_EQ(c.height, 50);
  const int midRow = 25, midCol = 50;
  // Right band: columns 95-99 carry shadow, column 94 and everything left of it is cut.
  for (int x = 95; x < 100; ++x) EXPECT_GT(c.Alpha(x, midRow), 0) << "column " << x;
  EXPECT_EQ(c.At(94, midRow), 0u);
  EXPECT_EQ(c.At(10, midRow), 0u);
  // Bottom band likewise; the fade runs outwards.
  for (int y = 45; y < 50; ++y) EXPECT_GT(c.Alpha(midCol, y), 0) << "row " << y;
  EXPECT_EQ(c.At(midCol, 44), 0u);
  EXPECT_GT(c.Alpha(95, midRow), c.Alpha(99, midRow));
  // 150 is the default darkness and so the upper limit; the fade begins at or below it.
  EXPECT_LE(c.Alpha(95, midRow), 150);
  EXPECT_TRUE(c.GuardsIntact());
}

TEST(ShadowKernel, AWiderReachFillsTheMiddleAtFullDarknessInBlack) {
  // The bitmap is 120x70 and the window starts at 10 - 5 = 5 in it, so it covers columns 5 to 104
  // and rows 5 to 54. The pixel at 112, 62 lies outside the window by 8 in both directions.
  Computed c(100, 50, Params(10, 5, 5));
  // Below the window's bottom-right corner, well inside the reach: the full pixel.
  EXPECT_EQ(c.At(112, 62), 0x96000000u) << "darkness 150, black premultiplied";
  EXPECT_EQ(c.At(0, 0) >> 24, 0u) << "the far corner stays clear";
  EXPECT_EQ(c.At(50, 30), 0u) << "under the window";
  EXPECT_TRUE(c.GuardsIntact());
}

TEST(ShadowKernel, NeverWritesOutsideTheBitmap) {
  struct Case {
    const char* label;
    int w, h;
    ShadowParams p;
  };
  // Sharpness 40 gives a rim far wider than the 2 rows of the window it is used with.
  ShadowParams sharp = Params(0, 5, 5, 40);
  const Case cases[] = {
      {"3x3 window, rim wider than the window", 3, 3, Params(0, 5, 5)},
      {"3x3 window, largest reach", 3, 3, Params(40, -20, 20)},
      {"3x3 window, negative reach", 3, 3, Params(-1, 20, -20)},
      {"1x1 window", 1, 1, Params(2, 20, 20)},
      {"thin window, rim of 40", 200, 2, sharp},
      {"negative reach larger than the rim", 60, 30, Params(-12, -20, -20, 2)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    // The bitmaps run from 1x1 (3x3 with reach -1) to 83x83 (3x3 with reach 40). The constructor
    // does the drawing, so only the guards are left to check.
    Computed c(k.w, k.h, k.p);
    EXPECT_TRUE(c.GuardsIntact());
  }
  // Spans that lie partly outside the window (a region larger than the window).
  std::vector<RowSpan> wild = {{-50, 500}, {10, 2}, {7, 7}, {-3, -1}};
  // The four spans serve the four window rows: one passes both edges, one has its ends reversed,
  // one is the last column alone and one lies wholly to the left. Only the guards are checked, not
  // the picture.
  Computed c(8, 4, Params(3, 0, 0), wild);
  EXPECT_TRUE(c.GuardsIntact());
}

TEST(ShadowKernel, ARoundedRegionRoundsTheOutline) {
  // The region stops short of the given right and bottom edges, so 61 and 41 are passed for a
  // 60x40 window. The middle row then runs from 0 to 59.
  HRGN region = CreateRoundRectRgn(0, 0, 61, 41, 20, 20);
  const std::vector<RowSpan> spans = WindowSpans(region, 60, 40);
  // The spans are plain numbers, so the region is no longer needed; it still belongs to the
  // caller.
  DeleteObject(region);
  ASSERT_EQ(spans.size(), 40u);
  EXPECT_GT(spans[0].first, spans[20].first) << "the top row starts further in";
  EXPECT_LT(spans[0].last, spans[20].last);
  EXPECT_EQ(spans[20].first, 0);
  EXPECT_EQ(spans[20].last, 59);
}

TEST(ShadowKernel, PreMultipliesEachChannel) {
  // RGB keeps red in the lowest byte, while the result has red above green above blue, as in the
  // bitmap. 255 at alpha 128 gives 128, and 128 gives 128 * 128 / 255, rounded down to 64. The
  // alpha byte itself is not filled in.
  EXPECT_EQ(GKestrelLib::PreMultiply(RGB(255, 128, 0), 128), (128u << 16) | (64u << 8) | 0u);
  EXPECT_EQ(GKestrelLib::PreMultiply(RGB(10, 20, 30), 255), (10u << 16) | (20u << 8) | 30u);
  EXPECT_EQ(GKestrelLib::PreMultiply(RGB(200, 200, 200), 0), 0u);
}

TEST(ShadowSettings, OutOfRangeValuesAreIgnored) {
  // SetImage looks its picture up by id, so the skin has to be loaded before it is used.
  DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  ASSERT_EQ(quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), nullptr),
            quenta::ui::SkinLoad::kLoaded);
  GKestrelLib::CShadowWindow shadow;
  EXPECT_EQ(shadow.SetPosition(21, 0), 0);
  // 5 is the default, so the refused call left the offset as it was.
  EXPECT_EQ(shadow.params().xOffset, 5);
  EXPECT_EQ(shadow.SetPosition(0, -21), 0);
  // Both limits, -20 and 20, belong to the allowed range.
  EXPECT_EQ(shadow.SetPosition(-20, 20), 1);
  EXPECT_EQ(shadow.params().xOffset, -20);
  EXPECT_EQ(shadow.params().yOffset, 20);

  // The reach of 10 would be allowed, but it is taken only together with a picture that can be
  // found.
  shadow.SetImage(L"IDB_SHADOWWND_MESSAGEBOX", 10);
  EXPECT_FALSE(shadow.has_picture()) << "a picture nobody lists is ignored, size too";
  EXPECT_EQ(shadow.params().size, 0);
  // Here the picture is accepted and only the reach is refused, so a caller cannot tell from
  // has_picture that the size was taken.
  shadow.SetImage(L"IDB_MESSAGEBOX_TIP", 41);
  EXPECT_TRUE(shadow.has_picture());
  EXPECT_EQ(shadow.params().size, 0) << "a reach beyond 40 is not taken";
  shadow.SetImage(L"IDB_MESSAGEBOX_TIP", -40);
  EXPECT_EQ(shadow.params().size, -40);
  EXPECT_FALSE(shadow.Create(nullptr)) << "no window, no shadow";
}

}  // namespace
