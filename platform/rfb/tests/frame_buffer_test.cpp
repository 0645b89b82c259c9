/*
 * Checks which sizes and pixel formats a picture refuses, how it moves pixels within itself and
 * how it copies from another picture. Number gives the pixels values that tell their position, so
 * a wrong result also shows where the pixel came from.
 */
#include "platform/rfb/frame_buffer.h"

#include <gtest/gtest.h>

namespace {

using rfb::FrameBuffer;
using rfb::PixelFormat;
using rfb::Rect;

// Values stay distinct only up to 100 columns: row 6, column 6 holds 606.
void Number(FrameBuffer* fb) {
  for (int y = 0; y < fb->height(); ++y)
    for (int x = 0; x < fb->width(); ++x) fb->row(y)[x] = static_cast<UINT32>(y * 100 + x);
}

TEST(FrameBuffer, RefusesBadProperties) {
  FrameBuffer fb;
  EXPECT_FALSE(fb.setProperties(0, 10, PixelFormat()));
  EXPECT_FALSE(fb.setProperties(10, -1, PixelFormat()));
  PixelFormat eight;
  eight.bpp = 8;
  EXPECT_FALSE(fb.setProperties(10, 10, eight));
  ASSERT_TRUE(fb.setProperties(7, 5, PixelFormat()));
  EXPECT_EQ(fb.stride(), 28);
  EXPECT_NE(fb.dib(), nullptr);
  EXPECT_EQ(fb.row(4)[6], 0u);
}

// Copies inside one picture in every direction (overlapping), and clipping at the edges.
TEST(FrameBuffer, MoveOverlapsAndClips) {
  struct Case {
    const char* label;
    Rect dst;
    int sx, sy;
  } cases[] = {
      {"down-right overlap", Rect(2, 2, 8, 8), 1, 1},
      {"up-left overlap", Rect(1, 1, 7, 7), 2, 2},
      {"down", Rect(0, 3, 10, 9), 0, 1},
      {"up", Rect(0, 0, 10, 6), 0, 3},
      {"clipped destination", Rect(7, 7, 14, 14), 0, 0},
      {"clipped source", Rect(0, 0, 5, 5), 8, 8},
  };
  for (const Case& c : cases) {
    FrameBuffer fb, ref;
    ASSERT_TRUE(fb.setProperties(10, 10, PixelFormat()));
    ASSERT_TRUE(ref.setProperties(10, 10, PixelFormat()));
    Number(&fb);
    // ref is never moved, so a copy that reads pixels it has already overwritten differs from it.
    Number(&ref);
    ASSERT_TRUE(fb.move(c.dst, c.sx, c.sy)) << c.label;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        // In "clipped source", pixel (1,1) takes (9,9), but (2,2) would need (10,10) and so keeps
        // its own value.
        int sx = x - c.dst.left + c.sx, sy = y - c.dst.top + c.sy;
        bool copied = x >= c.dst.left && x < c.dst.right && y >= c.dst.top && y < c.dst.bottom &&
                      sx >= 0 && sx < 10 && sy >= 0 && sy < 10;
        UINT32 want = copied ? ref.row(sy)[sx] : ref.row(y)[x];
        ASSERT_EQ(fb.row(y)[x], want) << c.label << " at " << x << "," << y;
      }
  }
}

TEST(FrameBuffer, CopyBetweenPicturesOfDifferentSize) {
  FrameBuffer small, big;
  ASSERT_TRUE(small.setProperties(4, 4, PixelFormat()));
  ASSERT_TRUE(big.setProperties(10, 10, PixelFormat()));
  Number(&big);
  // Clipped on both sides: small holds 4x4, and big has just 4x4 left from (6,6), so the last
  // pixel is 909.
  EXPECT_TRUE(small.copyFrom(Rect(0, 0, 10, 10), big, 6, 6));
  EXPECT_EQ(small.row(0)[0], 606u);
  EXPECT_EQ(small.row(3)[3], 909u);
  EXPECT_FALSE(small.copyFrom(Rect(0, 0, 4, 4), big, 10, 10)) << "source entirely outside";
}

}  // namespace
