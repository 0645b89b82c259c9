/*
 * Draws pictures, colours, lines and text into in-memory canvases and reads pixels back to check
 * the toolkit's rendering. The fixture makes small PNG pictures in code, packs them into a zip
 * archive and registers it as the resource source, so the image names in the tests lead to known
 * pixels. That registration is shared static state, so it is undone after each test. The tests
 * outside the fixture need no pictures and call CRenderEngine directly. Colours that come from
 * blending are compared with a small tolerance, others exactly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/uikit/UICore.h"
#include "tests/support/kit/fixtures.h"
#include "tests/support/test_support.h"

using namespace DuiLib;
using kit_test::B;
using kit_test::Canvas;
using kit_test::G;
using kit_test::MakePng;
using kit_test::MakeZip;
using kit_test::R;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Expect a pixel within +-tol of r,g,b on every channel.
::testing::AssertionResult Near(uint32_t actual, int r, int g, int b, int tol = 0) {
  // Alpha is not compared, and the default tolerance of 0 asks for an exact match.
  if (std::abs(R(actual) - r) <= tol && std::abs(G(actual) - g) <= tol &&
      std::abs(B(actual) - b) <= tol) {
    return ::testing::AssertionSuccess();
  }
  char text[96];
  snprintf(text, sizeof(text), "pixel %06X, expected %02X%02X%02X +-%d", actual, r, g, b, tol);
  return ::testing::AssertionFailure() << text;
}

// A 9x9 picture: 3-pixel red corners, green edges, blue middle.
std::string NineSlicePng() {
  std::vector<uint32_t> px(81);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      // One flag set means an edge, both the middle, none a corner: x=4, y=1 is green, x=4, y=4 is
      // blue.
      const bool midX = x >= 3 && x < 6, midY = y >= 3 && y < 6;
      px[y * 9 + x] = midX && midY ? kBlue : (midX || midY ? kGreen : kRed);
    }
  }
  return MakePng(9, 9, px);
}

// Sprite 8x4: left cell red, right cell blue.
std::string SpritePng() {
  std::vector<uint32_t> px(32);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) px[y * 8 + x] = x < 4 ? kRed : kBlue;
  }
  return MakePng(8, 4, px);
}

// Translates one resource id into a path in the archive. Null means that the id is unknown here;
// plain paths also get null and are still found under their own name. The results are literals, so
// they stay valid after the return.
LPCTSTR TestImageResolver(LPCTSTR id) {
  if (wcscmp(id, L"IDB_SPRITE") == 0) return L"images/sprite.png";
  return nullptr;
}

// Gives each test a fresh archive and resolver. The archive bytes are a member, so they outlast
// SetUp and are still there when TearDown calls Term.
class RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    zip_ = MakeZip({
        {"images/nine.png", NineSlicePng(), true},
        {"images/sprite.png", SpritePng(), false},
        {"images/blue.png", MakePng(2, 2, {kBlue, kBlue, kBlue, kBlue}), true},
        {"images/halfred.png", MakePng(1, 1, {0x80FF0000}), true},
        {"images/magenta.png", MakePng(2, 1, {0xFFFF00FF, 0xFF00FF00}), true},
        {"images/broken.png", "not a picture", false},
    });
    ASSERT_TRUE(CResourceUI::SetResourceZip(zip_.data(), static_cast<unsigned>(zip_.size())));
    CResourceUI::SetImagePathResolver(TestImageResolver);
  }
  void TearDown() override {
    CResourceUI::Term();
    CResourceUI::SetImagePathResolver(nullptr);
  }
  // Passes the whole canvas as the paint rectangle, so tests of clipping or of an item outside it
  // call DrawImageString themselves.
  bool Draw(Canvas& c, LPCTSTR image, RECT item, LPCTSTR modify = nullptr) {
    return CRenderEngine::DrawImageString(c.dc(), nullptr, item, c.rect(), image, modify);
  }
  std::string zip_;
};

TEST_F(RenderTest, DecodesIntoPremultipliedPixels) {
  const std::string zip = quenta::test::ReadFileBytes(
      quenta::test::BuildPath(L"platform/uikit/fixtures/uikit_fixture.zip"));
  // Replaces the archive registered by SetUp, so for the rest of this test names are looked up in
  // the fixture file.
  ASSERT_TRUE(CResourceUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())));
  // Written by Python's own PNG encoder: (200,100,50,128) (0,255,0,255) / (10,20,30,0)
  // (255,255,255,64).
  TImageInfo* image = CRenderEngine::LoadImage(L"images/alpha.png");
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(2, image->nX);
  EXPECT_EQ(2, image->nY);
  EXPECT_TRUE(image->bAlpha);
  struct Row {
    const char* label;
    int index;
    int b, g, r, a;
  };
  // B,G,R,A in memory; colour channels scaled by alpha/255.
  const Row rows[] = {
      {"half transparent", 0, 25, 50, 100, 128},
      {"opaque", 1, 0, 255, 0, 255},
      {"fully transparent", 2, 0, 0, 0, 0},
      {"quarter white", 3, 64, 64, 64, 64},
  };
  for (const Row& row : rows) {
    const BYTE* p = image->pBits + row.index * 4;
    // A tolerance of 1 allows for either way of rounding the scaled colour. Alpha is stored
    // unscaled, so it must match exactly.
    EXPECT_NEAR(row.b, p[0], 1) << row.label;
    EXPECT_NEAR(row.g, p[1], 1) << row.label;
    EXPECT_NEAR(row.r, p[2], 1) << row.label;
    EXPECT_EQ(row.a, p[3]) << row.label;
  }
  // A picture from LoadImage belongs to the caller and must be freed, unlike the one GetImage
  // hands out from the cache.
  CRenderEngine::FreeImage(image);
}

TEST_F(RenderTest, MaskColourBecomesTransparent) {
  // The first of the two pixels is exactly the mask colour. Its alpha and its colour must both
  // become 0, because premultiplied pixels cannot keep colour without alpha. Byte 7 is the alpha
  // of the second pixel, which stays opaque.
  TImageInfo* image = CRenderEngine::LoadImage(L"images/magenta.png", nullptr, 0xFFFF00FF);
  ASSERT_NE(nullptr, image);
  EXPECT_TRUE(image->bAlpha);
  EXPECT_EQ(0, image->pBits[3]);
  EXPECT_EQ(0, image->pBits[2]);
  EXPECT_EQ(255, image->pBits[7]);
  CRenderEngine::FreeImage(image);
  TImageInfo* plain = CRenderEngine::LoadImage(L"images/magenta.png");
  ASSERT_NE(nullptr, plain);
  // The same picture without a mask has no transparent pixel, so the flag above comes from the
  // mask alone.
  EXPECT_FALSE(plain->bAlpha);
  CRenderEngine::FreeImage(plain);
}

TEST_F(RenderTest, LookupAndFailures) {
  std::vector<BYTE> bytes;
  ASSERT_TRUE(CRenderEngine::LoadImageToStream(L"IDB_SPRITE", bytes));  // through the resolver
  // The stream holds the file as it was packed, still encoded, not the decoded pixels.
  EXPECT_EQ(SpritePng(), std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(
      CRenderEngine::LoadImageToStream(L"images\\sprite.png", bytes));  // a path in the archive
  EXPECT_FALSE(
      CRenderEngine::LoadImageToStream(L"IDB_SHADOWWND_MESSAGEBOX", bytes));  // known nowhere
  // The vector still held the sprite from the call before; a failed lookup must empty it.
  EXPECT_TRUE(bytes.empty());

  Canvas c(10, 10);
  EXPECT_TRUE(Draw(c, L"IDB_SPRITE", c.rect()));
  EXPECT_FALSE(Draw(c, L"IDB_SHADOWWND_MESSAGEBOX", c.rect()));
  // This entry exists in the archive but cannot be decoded, and that fails just like a missing
  // name.
  EXPECT_FALSE(Draw(c, L"file='images/broken.png'", c.rect()));
  EXPECT_FALSE(Draw(c, L"", c.rect()));
  // Outside the paint rectangle nothing is drawn, and that is no failure.
  EXPECT_TRUE(CRenderEngine::DrawImageString(c.dc(), nullptr, {20, 20, 30, 30}, c.rect(),
                                             L"images/blue.png"));
  // The cache hands out one decoded picture per name and mask.
  EXPECT_EQ(CResourceUI::GetImage(L"images/blue.png"), CResourceUI::GetImage(L"images/blue.png"));
  // The mask is part of the cache key, since it changes the decoded pixels.
  EXPECT_NE(CResourceUI::GetImage(L"images/blue.png"),
            CResourceUI::GetImage(L"images/blue.png", nullptr, 0xFF0000FF));
}

TEST_F(RenderTest, SourcePicksTheSpriteCell) {
  Canvas c(20, 20);
  // The source is given as left, top, right, bottom, so 4,0,8,4 is the right 4x4 cell, stretched
  // here to 20x20. The samples at 0 and 19 would show red if scaling mixed in the neighbouring
  // cell.
  ASSERT_TRUE(Draw(c, L"file='IDB_SPRITE' source='4,0,8,4'", c.rect()));
  for (int p : {0, 10, 19}) EXPECT_TRUE(Near(c.Rgb(p, p), 0, 0, 255)) << p;
  ASSERT_TRUE(Draw(c, L"file='IDB_SPRITE' source='0,0,4,4'", c.rect()));
  EXPECT_TRUE(Near(c.Rgb(10, 10), 255, 0, 0));
}

TEST_F(RenderTest, CornersStayUnscaledAndHoleSkipsTheMiddle) {
  Canvas c(30, 30);
  // The corners keep their 3 pixels while the 3-pixel middle is stretched to 24, so blue runs from
  // 3 to 26 and the far corners start at 27. The rows sample both sides of these borders.
  ASSERT_TRUE(Draw(c, L"file='images/nine.png' corner='3,3,3,3'", c.rect()));
  struct Row {
    const char* label;
    int x, y;
    uint32_t rgb;
  };
  const Row rows[] = {
      {"top left corner", 2, 2, 0xFF0000},
      {"top right corner", 27, 0, 0xFF0000},
      {"bottom right corner", 29, 29, 0xFF0000},
      {"top edge", 15, 1, 0x00FF00},
      {"left edge", 0, 15, 0x00FF00},
      {"right edge", 28, 20, 0x00FF00},
      {"middle start", 3, 3, 0x0000FF},
      {"middle", 15, 15, 0x0000FF},
      {"middle end", 26, 26, 0x0000FF},
  };
  for (const Row& r : rows)
    EXPECT_TRUE(Near(c.Rgb(r.x, r.y), R(r.rgb), G(r.rgb), B(r.rgb))) << r.label;

  Canvas holed(30, 30);
  ASSERT_TRUE(Draw(holed, L"file='images/nine.png' corner='3,3,3,3' hole='true'", holed.rect()));
  EXPECT_TRUE(Near(holed.Rgb(15, 15), 255, 255, 255)) << "middle left as it was";
  EXPECT_TRUE(Near(holed.Rgb(1, 1), 255, 0, 0));
  EXPECT_TRUE(Near(holed.Rgb(15, 1), 0, 255, 0));
}

TEST_F(RenderTest, DestFadeAlphaAndPaintClip) {
  Canvas dest(20, 20);
  // Right and bottom are exclusive: pixels 5 to 14 are painted, 4 and 15 are not.
  ASSERT_TRUE(Draw(dest, L"file='images/blue.png' dest='5,5,15,15'", dest.rect()));
  EXPECT_TRUE(Near(dest.Rgb(5, 5), 0, 0, 255));
  EXPECT_TRUE(Near(dest.Rgb(14, 14), 0, 0, 255));
  EXPECT_TRUE(Near(dest.Rgb(4, 4), 255, 255, 255));
  EXPECT_TRUE(Near(dest.Rgb(15, 15), 255, 255, 255));

  // dest is relative to the item; the modify string overrides the description.
  Canvas moved(20, 20);
  // The item starts at 10,10, so the overriding dest of 0,0,2,2 covers pixels 10 and 11, and 12
  // stays white.
  ASSERT_TRUE(CRenderEngine::DrawImageString(moved.dc(), nullptr, {10, 10, 20, 20}, moved.rect(),
                                             L"file='images/blue.png' dest='0,0,20,20'",
                                             L"dest='0,0,2,2'"));
  EXPECT_TRUE(Near(moved.Rgb(11, 11), 0, 0, 255));
  EXPECT_TRUE(Near(moved.Rgb(12, 12), 255, 255, 255));

  Canvas fade(4, 4);
  ASSERT_TRUE(Draw(fade, L"file='images/blue.png' fade='128'", fade.rect()));
  // Blue at 128/255 over white leaves 127/255 of the white in red and green, which is 127, while
  // blue stays at 255.
  EXPECT_TRUE(Near(fade.Rgb(1, 1), 127, 127, 255, 2));

  Canvas alpha(4, 4);
  ASSERT_TRUE(Draw(alpha, L"images/halfred.png", alpha.rect()));
  // The same share of white remains as with the fade, but here it comes from the alpha stored in
  // the picture.
  EXPECT_TRUE(Near(alpha.Rgb(2, 2), 255, 127, 127, 2));

  Canvas clip(20, 20);
  // The item spans the full 20 pixels but the paint rectangle ends at x=10, so column 9 is the
  // last one painted.
  ASSERT_TRUE(CRenderEngine::DrawImageString(clip.dc(), nullptr, clip.rect(), {0, 0, 10, 20},
                                             L"images/blue.png"));
  EXPECT_TRUE(Near(clip.Rgb(9, 10), 0, 0, 255));
  EXPECT_TRUE(Near(clip.Rgb(10, 10), 255, 255, 255));
}

TEST(RenderEngineTest, DrawColorBlends) {
  struct Row {
    const char* label;
    COLORREF background;
    DWORD color;
    int r, g, b;
  };
  // In the dark row alpha 0xAA is 170, so 85/255, a third, of the background remains: 200, 100 and
  // 50 become about 67, 33 and 17.
  const Row rows[] = {
      {"opaque", RGB(255, 255, 255), 0xFFFF0000, 255, 0, 0},
      {"half red over white", RGB(255, 255, 255), 0x80FF0000, 255, 127, 127},
      {"dark preview over colour", RGB(200, 100, 50), 0xAA000000, 67, 33, 17},
      {"fully transparent", RGB(10, 20, 30), 0x00FF0000, 10, 20, 30},
  };
  for (const Row& r : rows) {
    Canvas c(8, 8, r.background);
    CRenderEngine::DrawColor(c.dc(), {2, 2, 6, 6}, r.color);
    EXPECT_TRUE(Near(c.Rgb(3, 3), r.r, r.g, r.b, 1)) << r.label;
    // Pixel 6,6 is the first one outside the exclusive right and bottom edges, so it must keep the
    // background exactly.
    EXPECT_TRUE(Near(c.Rgb(6, 6), GetRValue(r.background), GetGValue(r.background),
                     GetBValue(r.background)))
        << r.label << " outside";
  }
}

TEST(RenderEngineTest, LinesAndBorders) {
  Canvas rect(10, 10);
  // The border lies inside the rectangle: with an exclusive edge of 10 the last column and row are
  // 9, and a width of 1 leaves 1,1 untouched.
  CRenderEngine::DrawRect(rect.dc(), {0, 0, 10, 10}, 1, 0xFFCCCCCC);
  EXPECT_TRUE(Near(rect.Rgb(0, 0), 0xCC, 0xCC, 0xCC));
  EXPECT_TRUE(Near(rect.Rgb(9, 5), 0xCC, 0xCC, 0xCC));
  EXPECT_TRUE(Near(rect.Rgb(5, 9), 0xCC, 0xCC, 0xCC));
  EXPECT_TRUE(Near(rect.Rgb(1, 1), 255, 255, 255)) << "inside untouched";

  Canvas round(20, 20);
  CRenderEngine::DrawRoundRect(round.dc(), {0, 0, 20, 20}, 10, 10, 1, 0xFF000000);
  EXPECT_TRUE(Near(round.Rgb(0, 0), 255, 255, 255)) << "the corner is cut";
  EXPECT_TRUE(Near(round.Rgb(10, 0), 0, 0, 0));
  EXPECT_TRUE(Near(round.Rgb(10, 10), 255, 255, 255));

  Canvas line(10, 10);
  CRenderEngine::DrawLine(line.dc(), {0, 4, 10, 4}, 2, 0xFF00FF00);
  EXPECT_TRUE(Near(line.Rgb(5, 4), 0, 255, 0));
  EXPECT_TRUE(Near(line.Rgb(5, 1), 255, 255, 255));
  EXPECT_TRUE(Near(line.Rgb(5, 7), 255, 255, 255));

  Canvas focus(10, 10);
  CRenderEngine::DrawFocusRect(focus.dc(), {0, 0, 10, 10});
  // A focus rectangle is dotted, so the test counts changed pixels in the top row and does not fix
  // the pattern.
  int changed = 0;
  for (int x = 0; x < 10; ++x) changed += focus.Rgb(x, 0) != 0xFFFFFF;
  EXPECT_GT(changed, 2);
  EXPECT_TRUE(Near(focus.Rgb(5, 5), 255, 255, 255));
}

TEST(RenderEngineTest, AdjustColor) {
  struct Row {
    const char* label;
    DWORD color;
    short h, s, l;
    DWORD expected;
  };
  // Hue is a turn in degrees with 180 as neutral, so 300 means +120 and 60 means -120. Saturation
  // and lightness are percentages with 100 as neutral. Alpha passes through, as the 0x80 of the
  // second row shows.
  const Row rows[] = {
      {"neutral", 0xFF123456, 180, 100, 100, 0xFF123456},
      {"hue +120 turns red green", 0x80FF0000, 300, 100, 100, 0x8000FF00},
      {"hue -120 turns red blue", 0xFFFF0000, 60, 100, 100, 0xFF0000FF},
      {"no saturation is grey", 0xFFFF0000, 180, 0, 100, 0xFF808080},
      {"no lightness is black", 0xFF336699, 180, 100, 0, 0xFF000000},
  };
  for (const Row& r : rows)
    EXPECT_EQ(r.expected, CRenderEngine::AdjustColor(r.color, r.h, r.s, r.l)) << r.label;
}

// The provider is a plain function with no state of its own, so the font is handed over through
// this global, whatever id is asked for.
HFONT g_font = nullptr;
HFONT TestFont(CPaintManagerUI*, int) { return g_font; }

TEST(RenderEngineTest, TextMeasuresAndDrawsChinese) {
  // A negative height sets the em size, here 16 pixels, which is where the expected widths of 64
  // for four glyphs and 32 for two come from.
  g_font =
      CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"\u5FAE\u8F6F\u96C5\u9ED1");
  ASSERT_NE(nullptr, g_font);
  CResourceUI::SetFontProvider(TestFont);
  Canvas c(200, 100);

  // With DT_CALCRECT the rectangle is both input and output: it brings in the room available and
  // comes back shrunk to the measured text.
  RECT one = {0, 0, 200, 100};
  CRenderEngine::DrawText(c.dc(), nullptr, one, L"\u4E2D\u6587\u6D4B\u8BD5", 0xFF000000, 0,
                          DT_CALCRECT | DT_SINGLELINE);
  // CJK glyphs are square: four of them are about four em wide. A face without them would
  // show narrow boxes.
  EXPECT_NEAR(64, one.right - one.left, 6);
  EXPECT_GE(one.bottom - one.top, 16);
  EXPECT_LE(one.bottom - one.top, 26);

  RECT two = {0, 0, 200, 100};
  CRenderEngine::DrawText(c.dc(), nullptr, two, L"\u4E2D\u6587\n\u6D4B\u8BD5", 0xFF000000, 0,
                          DT_CALCRECT);
  // The line break gives exactly two lines of the height measured above, with no extra gap.
  EXPECT_EQ(2 * (one.bottom - one.top), two.bottom - two.top);
  EXPECT_NEAR(32, two.right - two.left, 4);

  bool untouched = true;  // measuring draws nothing
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 80; ++x) untouched = untouched && c.Rgb(x, y) == 0xFFFFFF;
  }
  EXPECT_TRUE(untouched);

  RECT box = {0, 0, 200, 30};
  CRenderEngine::DrawText(c.dc(), nullptr, box, L"\u4E2D\u6587", 0xFFFF0000, 0,
                          DT_SINGLELINE | DT_VCENTER);
  int red = 0;
  for (int y = 0; y < 30; ++y) {
    // Smoothed glyph edges blend with the white ground, so only pixels close to full red count.
    // Two glyphs of 16 pixels fit within the 40 columns scanned.
    for (int x = 0; x < 40; ++x) red += R(c.Rgb(x, y)) > 200 && G(c.Rgb(x, y)) < 80;
  }
  EXPECT_GT(red, 20) << "glyphs drawn in the text colour";

  // The provider is removed before the font is deleted, so a deleted handle cannot be handed out.
  CResourceUI::SetFontProvider(nullptr);
  DeleteObject(g_font);
  g_font = nullptr;
}

}  // namespace
