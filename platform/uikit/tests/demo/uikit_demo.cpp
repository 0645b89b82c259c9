// A small settings dialog built with the kit, shown on the test screen for a screenshot.
// The skin's pictures are drawn here into PNGs and packed into an in-memory ZIP, the way the
// programs carry their skins. Usage: uikit_demo READY_FILE STOP_FILE [PAGE]
//   READY_FILE: written once the window is painted ("x y width height" in screen pixels)
//   STOP_FILE:  the demo ends when this file appears (or after 60 s)
//   PAGE:       the tab shown first (0 settings, 1 advanced options, 2 more controls,
//               3 server tiles, 4 extra controls, 6 tree views)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "extra_controls/UIChildWindow.h"
#include "extra_controls/UIDiagramView.h"
#include "extra_controls/UIExtraControls.h"
#include "extra_controls/UIHistogramView.h"
#include "extra_controls/UIImageList.h"
#include "extra_controls/UIListContainerHeaderItem.h"
#include "extra_controls/UIListTextExtElement.h"
#include "extra_controls/UIMVTreeView.h"
#include "extra_controls/UIRZEdit.h"
#include "extra_controls/UIRZTreeView.h"
#include "extra_controls/UIRZUList.h"
#include "extra_controls/UIRZVideoLayout.h"
#include "extra_controls/UITextRoll.h"
#include "extra_controls/UITreeLayout.h"
#include "extra_controls/UIXList.h"
#include "platform/uikit/UIlib.h"
#include "platform/uikit/tests/uikit_gif_util.h"
#include "tests/support/kit/fixtures.h"
#include "window_base/ui_resource_manager.h"

using namespace DuiLib;

namespace {

// ---- picture drawing: anti-aliased shapes into ARGB pixels ----

struct Pixels {
  int w, h;
  // Row-major, so the pixel at (x, y) is px[y * w + x]. The values are 0xAARRGGBB with straight
  // alpha: the colour channels are not multiplied by the alpha. A new picture is all zero, which
  // means fully transparent.
  std::vector<uint32_t> px;
  Pixels(int width, int height) : w(width), h(height), px(width * height, 0) {}
  // Source-over blend of a colour with coverage a (0..1).
  void Blend(int x, int y, uint32_t argb, double a) {
    // Clipping happens here and nowhere else. Line and Disc walk boxes that may reach past the
    // picture, and PillarPng draws a cell taller than its picture on purpose, so all of them
    // depend on outside pixels being dropped before the index is formed.
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
    // The effective source alpha is the colour's own alpha times the coverage. Coverage above 1 is
    // cut to 1, so callers may pass rough distances, but zero or less has already returned above.
    double sa = ((argb >> 24) & 0xFF) / 255.0 * std::min(1.0, a);
    uint32_t d = px[y * w + x];
    double da = ((d >> 24) & 0xFF) / 255.0;
    double oa = sa + da * (1 - sa);
    // Straight alpha needs the division by the resulting alpha. White at coverage 0.5 over an
    // empty pixel gives sa = 0.5 and oa = 0.5, so a channel is 255 * 0.5 / 0.5 = 255 and the alpha
    // byte becomes 128: the edge stays white and turns half transparent instead of grey. The test
    // for oa keeps a fully transparent colour on an empty pixel from dividing zero by zero.
    auto ch = [&](int shift) {
      double s = (argb >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
      return oa > 0 ? static_cast<uint32_t>((s * sa + dc * da * (1 - sa)) / oa + 0.5) : 0u;
    };
    px[y * w + x] =
        (static_cast<uint32_t>(oa * 255 + 0.5) << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
  }
};

// Blends the four channels separately, alpha included, with t = 0 giving a and t = 1 giving b.
// Callers must keep t within 0 to 1. A value outside could make a channel negative, and converting
// a negative double to an unsigned integer is undefined.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
  auto ch = [&](int s) {
    // Adding 0.5 rounds to the nearest step: black to white at t = 0.5 gives 127.5 + 0.5 = 128.
    // With t in range the largest result is 255.5, cut to 255, so a channel cannot spill into its
    // neighbour after the shift.
    return static_cast<uint32_t>(((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t + 0.5) << s;
  };
  return ch(24) | ch(16) | ch(8) | ch(0);
}

// Signed distance to a rounded rectangle (negative inside).
double RoundRectDistance(double x, double y, double l, double t, double r, double b, double rad) {
  // The point is moved to the nearest place in the rectangle shrunk by rad, and the distance to
  // that place minus rad is the result. Anywhere inside the shrunk rectangle the result is exactly
  // -rad, so the value is a true depth only near the outline. A 14 by 14 cell with radius 3 gives
  // -3 at its centre.
  double cx = std::max(l + rad, std::min(x, r - rad));
  double cy = std::max(t + rad, std::min(y, b - rad));
  return std::hypot(x - cx, y - cy) - rad;
}

// A rounded cell with a vertical gradient and a 1-pixel border.
void RoundCell(Pixels& p, int ox, int oy, int w, int h, double rad, uint32_t top, uint32_t bottom,
               uint32_t border) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Distances are taken at pixel centres, hence the added 0.5. The shape is measured in cell
      // coordinates starting at 0, and ox and oy are added only when a pixel is written.
      double d = RoundRectDistance(x + 0.5, y + 0.5, 0, 0, w, h, rad);
      // The coverage falls from 1 to 0 across one pixel centred on the outline. A pixel centre
      // lying exactly on the outline has d = 0 and gets half coverage, which is what smooths the
      // round corners.
      double cover = std::clamp(0.5 - d, 0.0, 1.0);
      if (cover <= 0) continue;
      // The first row gets exactly top and the last row exactly bottom. A cell one pixel high
      // would divide by zero here, so it takes top.
      uint32_t fill = Mix(top, bottom, h > 1 ? y / double(h - 1) : 0);
      p.Blend(ox + x, oy + y, fill, cover);
      // A border of 0 means no border. It is blended after the fill, so the edge pixels hold fill
      // and border colour together.
      if (border != 0) {
        // The border is strongest half a pixel inside the outline, where d = -0.5, and is gone at
        // d = 0.5 and d = -1.5. On a straight side the first pixel has d = -0.5 and gets full
        // strength, the second has d = -1.5 and gets none, so the line is one crisp pixel. Since
        // the depth stops at -rad, a bordered cell needs a radius of at least 1.5, or the border
        // colour would tint the whole inside.
        double edge = std::clamp(1.0 - std::fabs(d + 0.5), 0.0, 1.0);
        p.Blend(ox + x, oy + y, border, edge);
      }
    }
  }
}

// Draws a stroke with round ends by measuring how far each pixel centre lies from the segment. At
// width 1.3 a pixel centred on the stroke gets 0.65 + 0.5, cut to 1, and one a whole pixel away
// gets 0.15.
void Line(Pixels& p, double x0, double y0, double x1, double y1, double width, uint32_t c) {
  // The box around the stroke is widened by the width and one more pixel, so the soft edge is
  // inside it even after the cast has cut the fraction. It may reach outside the picture, where
  // Blend drops the pixels.
  int minx = static_cast<int>(std::min(x0, x1) - width - 1),
      maxx = static_cast<int>(std::max(x0, x1) + width + 1);
  int miny = static_cast<int>(std::min(y0, y1) - width - 1),
      maxy = static_cast<int>(std::max(y0, y1) + width + 1);
  double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int y = miny; y <= maxy; ++y) {
    for (int x = minx; x <= maxx; ++x) {
      double px = x + 0.5, py = y + 0.5;
      // t is the place of the nearest point along the segment, held between the two ends, and this
      // holding gives the round caps. A segment of zero length has no direction, so t stays 0 and
      // the stroke becomes a dot. The tip of the arrow in ArrowPng is such a case.
      double t = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0, 1.0) : 0;
      double d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
      p.Blend(x, y, c, std::clamp(width / 2 + 0.5 - d, 0.0, 1.0));
    }
  }
}

// A filled circle with the same one-pixel soft edge as RoundCell. The ink ends half a pixel beyond
// r: a disc of radius 7.3 at the centre of a 16-pixel cell reaches 7.8 pixels out, so it does not
// bleed into the next cell of a sprite.
void Disc(Pixels& p, double cx, double cy, double r, uint32_t c) {
  for (int y = static_cast<int>(cy - r - 1); y <= cy + r + 1; ++y) {
    for (int x = static_cast<int>(cx - r - 1); x <= cx + r + 1; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r;
      p.Blend(x, y, c, std::clamp(0.5 - d, 0.0, 1.0));
    }
  }
}

std::string Png(const Pixels& p) { return kit_test::MakePng(p.w, p.h, p.px); }

// Four states side by side: normal, hot, pushed, disabled.
std::string ButtonSprite(int w, int h, const uint32_t (&top)[4], const uint32_t (&bottom)[4],
                         const uint32_t (&border)[4]) {
  // State i starts at x = i * w, and the skin cuts the cells out by these positions. For the
  // 88-pixel buttons the pushed cell, i = 2, covers 176 to 264, just as the pushedimage source
  // says. A change of cell size or order has to be made in the skin too.
  Pixels p(w * 4, h);
  for (int i = 0; i < 4; ++i) RoundCell(p, i * w, 0, w, h, 4, top[i], bottom[i], border[i]);
  return Png(p);
}

// Caption buttons: a glyph over transparent, hot and pushed backgrounds.
std::string CaptionSprite(bool close) {
  const int s = 34;
  Pixels p(s * 3, s);
  // A zero entry leaves the cell transparent. The minimise button uses white at low alpha, 0x33 or
  // a fifth and 0x55 or a third, so the title bar's gradient shows through, while the close button
  // uses opaque reds.
  const uint32_t bg[3] = {0, close ? 0xFFE81123u : 0x33FFFFFFu, close ? 0xFFB0101Cu : 0x55FFFFFFu};
  for (int i = 0; i < 3; ++i) {
    for (int y = 0; y < s; ++y) {
      for (int x = 0; x < s; ++x) p.Blend(i * s + x, y, bg[i], bg[i] ? 1.0 : 0.0);
    }
    double ox = i * s;
    if (close) {
      // Both strokes of the cross run between 12 and 22 and meet at 17, the middle of the 34-pixel
      // cell.
      Line(p, ox + 12, 12, ox + 22, 22, 1.3, 0xFFFFFFFF);
      Line(p, ox + 22, 12, ox + 12, 22, 1.3, 0xFFFFFFFF);
    } else {
      // Row 17 has its pixel centres at y = 17.5, so the bar puts full coverage on one row and
      // only 0.15 on the rows above and below. A whole number here would smear it evenly over two
      // rows.
      Line(p, ox + 12, 17.5, ox + 22, 17.5, 1.3, 0xFFFFFFFF);
    }
  }
  return Png(p);
}

// Check box: unchecked, unchecked hot, checked, checked hot (16x16 cells).
std::string CheckSprite() {
  Pixels p(64, 16);
  for (int i = 0; i < 4; ++i) {
    // The cell number holds two flags: cells 2 and 3 are checked, and odd cells are hot. The skin
    // reads the cells in this order through normalimage, hotimage, selectedimage and
    // selectedhotimage. Hot changes only the border of an unchecked box, so the two checked cells
    // come out alike.
    bool checked = i >= 2, hot = i % 2 == 1;
    uint32_t border = hot ? 0xFF2B79D0 : 0xFF9AA5B1;
    if (checked) {
      RoundCell(p, i * 16 + 1, 1, 14, 14, 3, 0xFF3A8DE6, 0xFF2B79D0, 0xFF2368B5);
      // The tick is two strokes that share the point (7, 11), and the round caps of Line close the
      // joint.
      Line(p, i * 16 + 4.5, 8.5, i * 16 + 7, 11, 1.6, 0xFFFFFFFF);
      Line(p, i * 16 + 7, 11, i * 16 + 12, 5, 1.6, 0xFFFFFFFF);
    } else {
      RoundCell(p, i * 16 + 1, 1, 14, 14, 3, 0xFFFFFFFF, 0xFFF3F5F8, border);
    }
  }
  return Png(p);
}

// Radio: unselected, unselected hot, selected, selected hot (16x16 cells).
std::string RadioSprite() {
  Pixels p(64, 16);
  for (int i = 0; i < 4; ++i) {
    bool selected = i >= 2, hot = i % 2 == 1;
    double cx = i * 16 + 8, cy = 8;
    // The ring is what remains of a large disc after a white one is laid over it: 7.3 - 6.1 leaves
    // 1.2 pixels of colour. The order of the discs therefore matters, and the dot of a selected
    // button must come last.
    Disc(p, cx, cy, 7.3, hot || selected ? 0xFF2B79D0 : 0xFF9AA5B1);
    Disc(p, cx, cy, 6.1, 0xFFFFFFFF);
    if (selected) Disc(p, cx, cy, 3.5, 0xFF2B79D0);
  }
  return Png(p);
}

std::string BarPng(uint32_t top, uint32_t bottom, uint32_t border) {
  Pixels p(20, 10);
  // At a height of 10 the radius of 5 turns both ends into half circles. The skin declares corners
  // of 5 pixels for these pictures to match, so a new radius or size needs new corner values
  // there.
  RoundCell(p, 0, 0, 20, 10, 5, top, bottom, border);
  return Png(p);
}

// Tab header: normal (transparent), hot (light), selected (white with a blue underline).
std::string TabSprite() {
  const int w = 90, h = 32;
  // Cell 0 is left undrawn and so stays transparent, which shows the tab strip behind an idle tab.
  // The skin takes hot from 90 to 180 and selected from 180 to 270.
  Pixels p(w * 3, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      p.Blend(w + x, y, 0xFFE6EEF8, 1.0);
      p.Blend(2 * w + x, y, 0xFFFFFFFF, 1.0);
      // The underline fills the bottom three rows, 29 to 31. It is opaque and drawn after the
      // white, so it replaces the white there.
      if (y >= h - 3) p.Blend(2 * w + x, y, 0xFF2B79D0, 1.0);
    }
  }
  return Png(p);
}

// The layout shadow: a soft dark edge falling off over `reach` pixels around a rounded frame.
std::string ShadowPng(int reach) {
  // The frame is the middle third of the picture, with room for the full reach on each side. With
  // reach 12 the picture is 36 pixels wide and the skin's 16-pixel shadow corners leave 4 pixels
  // between them.
  const int size = 3 * reach;
  Pixels p(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double d = RoundRectDistance(x + 0.5, y + 0.5, reach, reach, 2 * reach, 2 * reach, 6);
      // t is 1 at the frame and inside it, and falls to 0 at reach pixels away. Squaring it makes
      // the shadow fade quickly at first and softly at the end: 6 pixels out with reach 12, t is
      // 0.5 and the alpha is 0.35 * 0.25, about 0.09. Past the reach the max keeps t at 0, because
      // squaring a negative value would make the shadow grow again.
      double t = std::max(0.0, 1.0 - std::max(d, 0.0) / reach);
      p.Blend(x, y, 0xFF000000, 0.35 * t * t);
    }
  }
  return Png(p);
}

// A rounded bar of any size (slider tracks).
std::string TrackPng(int w, int h, uint32_t top, uint32_t bottom, uint32_t border) {
  Pixels p(w, h);
  // Half the height as radius gives fully round ends. Dividing by 2.0 keeps the half pixel of an
  // odd height.
  RoundCell(p, 0, 0, w, h, h / 2.0, top, bottom, border);
  return Png(p);
}

// Slider thumb: normal, hot, pushed (16x16 cells).
std::string ThumbSprite() {
  Pixels p(48, 16);
  const uint32_t ring[3] = {0xFF2B79D0, 0xFF3A8DE6, 0xFF1E5EA6};
  const uint32_t fill[3] = {0xFFFFFFFF, 0xFFEAF3FD, 0xFFD5E6FA};
  for (int i = 0; i < 3; ++i) {
    // Three discs are stacked from large to small, so each covers the middle of the one before and
    // leaves a ring, a face and a centre dot.
    Disc(p, i * 16 + 8, 8, 7.2, ring[i]);
    Disc(p, i * 16 + 8, 8, 5.6, fill[i]);
    Disc(p, i * 16 + 8, 8, 2.2, ring[i]);
  }
  return Png(p);
}

// A busy spinner: eight dots on a circle, the dark one going round and the others fading
// after it (eight frames). The shades are mixed with the matte, as GIF has no partial alpha.
std::string SpinnerGif(uint32_t matte) {
  const int s = 24;
  std::vector<kit_test::GifFrame> frames;
  for (int f = 0; f < 8; ++f) {
    Pixels p(s, s);
    for (int i = 0; i < 8; ++i) {
      // Starting at -90 degrees puts dot 0 at the top, and since y grows downwards, rising i goes
      // round clockwise in steps of 45 degrees.
      const double angle = (i * 45 - 90) * 3.14159265358979 / 180;
      // Adding 8 keeps the left side of the remainder from going negative. In frame 0, dot 0 has
      // age 0, dot 7 has age 1 and dot 1 has age 7, so the tail lies behind the dark dot in its
      // direction of travel.
      const int age = (f - i + 8) % 8;  // 0: the newest dot
      // Dividing by 9 rather than 8 leaves even the oldest dot, at 7 / 9, some way short of the
      // matte, so all eight remain visible. The matte is forced opaque because Mix blends the
      // alpha too, and a matte given without alpha would make the old dots see-through.
      const uint32_t colour = Mix(0xFF2B79D0, matte | 0xFF000000, age / 9.0);
      Disc(p, s / 2.0 + 8 * std::cos(angle), s / 2.0 + 8 * std::sin(angle), age == 0 ? 2.9 : 2.5,
           colour);
    }
    frames.push_back({p.px, 8});
  }
  return kit_test::MakeGif(s, s, frames, matte);
}

// A small arrow pointing down, for the styled combo's face.
std::string ArrowPng() {
  Pixels p(10, 6);
  // Five strokes, each a pixel shorter at both ends, build the triangle, and the last one is a
  // single point at (5, 5). They lie on pixel boundaries, so each gives half coverage to the row
  // above and the row below, and the overlap of neighbouring strokes fills the body.
  for (int i = 0; i < 5; ++i) Line(p, 1 + i, 1 + i, 9 - i, 1 + i, 1.0, 0xFF606A78);
  return Png(p);
}

// The tree folder button: expanded (a down arrow) and collapsed (a right arrow), 12x12 each.
std::string TreeArrowSprite() {
  Pixels p(24, 12);
  // The first cell is built from horizontal strokes that shrink downwards, the second from
  // vertical strokes that shrink to the right. In kFolderAttr the first cell is the normal image
  // and the second the selected one, so a selected folder button is a collapsed branch.
  for (int i = 0; i < 4; ++i) Line(p, 2.5 + i, 4.5 + i, 9.5 - i, 4.5 + i, 1.0, 0xFF6A7687);
  for (int i = 0; i < 4; ++i) Line(p, 16.5 + i, 2.5 + i, 16.5 + i, 9.5 - i, 1.0, 0xFF6A7687);
  return Png(p);
}

// A folder for the tree's group rows, 16x16.
std::string FolderPng() {
  Pixels p(16, 16);
  // The tab comes first because the body, which starts at y = 4, has to cover its lower two rows
  // and hide its rounded bottom.
  RoundCell(p, 1, 2, 7, 4, 1.5, 0xFFF2C14E, 0xFFE8B33A, 0);
  RoundCell(p, 1, 4, 14, 10, 2, 0xFFF6CF66, 0xFFE9B23B, 0xFFD49A22);
  return Png(p);
}

// A person's badge: a coloured disc with a head and shoulders (the image list's pictures).
std::string AvatarPng(uint32_t colour) {
  const int s = 44;
  Pixels p(s, s);
  Disc(p, s / 2.0, s / 2.0, s / 2.0 - 1, colour);
  Disc(p, s / 2.0, 17, 7.5, 0xFFFFFFFF);
  // The shoulders are the top of an ellipse centred at (22, 40) with half axes of 13 and 12. It
  // begins at y = 28, so starting the rows at 27 loses nothing.
  for (int y = 27; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      double dx = (x + 0.5 - s / 2.0) / 13.0, dy = (y + 0.5 - 40.0) / 12.0;
      // The ellipse is wider than the badge near the bottom. This test cuts it at radius 20.5,
      // half a pixel within the disc's radius of 21, so a rim of the badge colour remains and no
      // white gets outside.
      double inside = std::hypot(x + 0.5 - s / 2.0, y + 0.5 - s / 2.0) < s / 2.0 - 1.5;
      if (dx * dx + dy * dy < 1.0 && inside) p.Blend(x, y, 0xFFFFFFFF, 1.0);
    }
  }
  return Png(p);
}

// A ring of the ring progress (its full turn, for one quarter's colour), the control's size.
std::string RingPng(int size, uint32_t inner, uint32_t outer) {
  Pixels p(size, size);
  // For a size of 90 the outer radius is 44 and the inner one 33, a band 11 pixels wide. The pixel
  // left free at the rim gives the soft edge room.
  const double c = size / 2.0, r1 = size / 2.0 - 1, r0 = r1 - 11;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
      // The smaller of the two distances decides, so the same half-pixel softening works on the
      // inner and the outer edge.
      const double cover = std::clamp(std::min(r1 - d, d - r0) + 0.5, 0.0, 1.0);
      // Mix runs for pixels off the band as well, before Blend throws them away. At the centre of
      // a 90-pixel ring the raw value would be about -33 / 11 = -3, which Mix must not get, so the
      // clamp is needed for more than the colour.
      p.Blend(x, y, Mix(inner, outer, std::clamp((d - r0) / (r1 - r0), 0.0, 1.0)), cover);
    }
  }
  return Png(p);
}

// A bar of the histogram: a vertical gradient with a rounded top.
std::string PillarPng(int w, int h) {
  Pixels p(w, h);
  // The cell is 4 pixels taller than the picture, so the rounded lower corners fall below it and
  // are clipped. The bar keeps a round top and stands on a square foot.
  RoundCell(p, 0, 0, w, h + 4, 4, 0xFF5AA8F2, 0xFF2368B5, 0);
  return Png(p);
}

// One pixel of a grid line.
std::string GridPng() {
  Pixels p(2, 1);
  p.Blend(0, 0, 0xFFE3E8EE, 1.0);
  p.Blend(1, 0, 0xFFE3E8EE, 1.0);
  return Png(p);
}

// The diagram's tooltip background: a dark rounded box.
std::string TipPng() {
  Pixels p(130, 55);
  // The alpha of 0xE6 is 230 of 255, so about a tenth of the chart still shows through the box.
  RoundCell(p, 0, 0, 130, 55, 5, 0xE62C3E55, 0xE618222E, 0);
  return Png(p);
}

// The ring progress' pictures in the skin's resource index.
const wchar_t kRingIndex[] =
    L"<Resources><Images>"
    L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE1' description='images/ring1.png'/>"
    L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE2' description='images/ring2.png'/>"
    L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE3' description='images/ring3.png'/>"
    L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE4' description='images/ring4.png'/>"
    L"</Images></Resources>";

// One tile of the video wall, as the skin's item layout.
const char kVideoItem[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window>
  <RZVideoItemLayout bkcolor="#FF2C3E55" bkcolor2="#FF18222E" bordersize="2" bordercolor="#FFF7F9FC" inset="8,4,8,6">
    <Control/>
    <Label name="video.caption" height="18" textcolor="#FFE6EEF8" font="0"/>
  </RZVideoItemLayout>
</Window>)";

// One participant row of the list page (XML text: the list reads it on its first insert).
const wchar_t kParticipantRow[] =
    LR"(<Window>
  <RZUListElement height="36">
    <HorizontalLayout inset="10,6,10,6" childpadding="6">
      <Label name="userlist_avatar" width="24" height="24" borderround="12,12" align="center" textcolor="#FFFFFFFF"/>
      <Label name="userlist_name" textcolor="#FF333333" textpadding="4,0,0,0"/>
      <Button name="userlist_button_datactrl" width="44" text="控制" textcolor="#FF2B79D0" disabledtextcolor="#FFB8C0CA"
              bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" borderround="4,4"/>
      <Button name="userlist_button_datactrl_request" width="64" text="申请控制" visible="false" textcolor="#FFFFFFFF"
              bkcolor="#FFF0A030" borderround="4,4"/>
      <Button name="userlist_button_audio" width="44" text="音频" textcolor="#FF2B79D0" disabledtextcolor="#FFB8C0CA"
              bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" borderround="4,4"/>
      <Button name="userlist_button_audio_request" width="64" text="申请发言" visible="false" textcolor="#FFFFFFFF"
              bkcolor="#FFF0A030" borderround="4,4"/>
      <Button name="userlist_button_video" width="44" text="视频" textcolor="#FF2B79D0" disabledtextcolor="#FFB8C0CA"
              bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" borderround="4,4"/>
    </HorizontalLayout>
  </RZUListElement>
</Window>)";

// The code reaches into this text by name and by position. The children of "pages" must stand in
// the same order as DemoWindow::tabs, because the index of a tab is used as the index of its page.
// The font numbers count the Font elements from 0, and the source rectangles follow the cell sizes
// of the sprite functions. A new tab needs an Option, a page at the same place, an entry in tabs
// and a higher kPageCount.
const char kSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="840,520" caption="0,0,0,34" roundcorner="6,6" showshadow="true" shadowimage="images/shadow.png" shadowsize="12" shadowcorner="16,16,16,16">
  <Font name="微软雅黑" size="12" default="true"/>
  <Font name="微软雅黑" size="14" bold="true"/>
  <Font name="微软雅黑" size="13"/>
  <Style name="style.caption.btn" value="width=&quot;34&quot; height=&quot;34&quot;"/>
  <Default name="CheckBox" value="textpadding=&quot;22,0,0,0&quot; align=&quot;left&quot; textcolor=&quot;#FF333333&quot; normalimage=&quot;file='images/check.png' source='0,0,16,16' dest='0,6,16,22'&quot; hotimage=&quot;file='images/check.png' source='16,0,32,16' dest='0,6,16,22'&quot; selectedimage=&quot;file='images/check.png' source='32,0,48,16' dest='0,6,16,22'&quot; selectedhotimage=&quot;file='images/check.png' source='48,0,64,16' dest='0,6,16,22'&quot;"/>
  <VerticalLayout bkcolor="#FFF7F9FC" bordersize="1" bordercolor="#FF2368B5">
    <HorizontalLayout height="34" bkcolor="#FF3A8DE6" bkcolor2="#FF2368B5">
      <Label text="远程桌面助手 - 连接设置" height="34" font="1" textcolor="#FFFFFFFF" textpadding="14,0,0,0"/>
      <Button name="minbtn" style="style.caption.btn" tooltip="最小化"
              normalimage="file='images/min.png' source='0,0,34,34'"
              hotimage="file='images/min.png' source='34,0,68,34'"
              pushedimage="file='images/min.png' source='68,0,102,34'"/>
      <Button name="ui.sys.btn.close" style="style.caption.btn" tooltip="关闭"
              normalimage="file='images/close.png' source='0,0,34,34'"
              hotimage="file='images/close.png' source='34,0,68,34'"
              pushedimage="file='images/close.png' source='68,0,102,34'"/>
    </HorizontalLayout>
    <HorizontalLayout height="32" bkcolor="#FFEDF2F8" inset="12,0,12,0">
      <Option name="tab.basic" group="tabs" selected="true" width="90" height="32" text="基本设置" font="2" textcolor="#FF555555" selectedtextcolor="#FF2B79D0"
              hotimage="file='images/tab.png' source='90,0,180,32'" selectedimage="file='images/tab.png' source='180,0,270,32'" align="center"/>
      <Option name="tab.advanced" group="tabs" width="90" height="32" text="高级选项" font="2" textcolor="#FF555555" selectedtextcolor="#FF2B79D0"
              hotimage="file='images/tab.png' source='90,0,180,32'" selectedimage="file='images/tab.png' source='180,0,270,32'" align="center"/>
      <Option name="tab.more" group="tabs" width="90" height="32" text="更多控件" font="2" textcolor="#FF555555" selectedtextcolor="#FF2B79D0"
              hotimage="file='images/tab.png' source='90,0,180,32'" selectedimage="file='images/tab.png' source='180,0,270,32'" align="center"/>
      <Option name="tab.tiles" group="tabs" width="90" height="32" text="服务器" font="2" textcolor="#FF555555" selectedtextcolor="#FF2B79D0"
              hotimage="file='images/tab.png' source='90,0,180,32'" selectedimage="file='images/tab.png' source='180,0,270,32'" align="center"/>
      <Option name="tab.extra" group="tabs" width="90" height="32" text="扩展控件" font="2" textcolor="#FF555555" selectedtextcolor="#FF2B79D0"
              hotimage="file='images/tab.png' source='90,0,180,32'" selectedimage="file='images/tab.png' source='180,0,270,32'" align="center"/>
      <Option name="tab.extra2" group="tabs" width="90" height="32" text="树布局" font="2" textcolor="#FF555555" selectedtextcolor="#FF2B79D0"
              hotimage="file='images/tab.png' source='90,0,180,32'" selectedimage="file='images/tab.png' source='180,0,270,32'" align="center"/>
      <Option name="tab.extra3" group="tabs" width="90" height="32" text="树视图" font="2" textcolor="#FF555555" selectedtextcolor="#FF2B79D0"
              hotimage="file='images/tab.png' source='90,0,180,32'" selectedimage="file='images/tab.png' source='180,0,270,32'" align="center"/>
      <Option name="tab.extra4" group="tabs" width="90" height="32" text="图表" font="2" textcolor="#FF555555" selectedtextcolor="#FF2B79D0"
              hotimage="file='images/tab.png' source='90,0,180,32'" selectedimage="file='images/tab.png' source='180,0,270,32'" align="center"/>
      <Option name="tab.extra5" group="tabs" width="90" height="32" text="扩展列表" font="2" textcolor="#FF555555" selectedtextcolor="#FF2B79D0"
              hotimage="file='images/tab.png' source='90,0,180,32'" selectedimage="file='images/tab.png' source='180,0,270,32'" align="center"/>
      <Control/>
    </HorizontalLayout>
    <Control height="1" bkcolor="#FFD5DDE8"/>
    <TabLayout name="pages" inset="24,16,24,8">
      <VerticalLayout childpadding="10">
        <HorizontalLayout height="28" childpadding="8">
          <Label text="连接方式：" width="80" height="28" textcolor="#FF333333"/>
          <Option name="proto.rdp" height="28" group="proto" selected="true" width="90" text="远程桌面" align="left" textpadding="22,0,0,0" textcolor="#FF333333"
                  normalimage="file='images/radio.png' source='0,0,16,16' dest='0,6,16,22'" hotimage="file='images/radio.png' source='16,0,32,16' dest='0,6,16,22'"
                  selectedimage="file='images/radio.png' source='32,0,48,16' dest='0,6,16,22'" selectedhotimage="file='images/radio.png' source='48,0,64,16' dest='0,6,16,22'"/>
          <Option name="proto.ssh" height="28" group="proto" width="70" text="SSH" align="left" textpadding="22,0,0,0" textcolor="#FF333333"
                  normalimage="file='images/radio.png' source='0,0,16,16' dest='0,6,16,22'" hotimage="file='images/radio.png' source='16,0,32,16' dest='0,6,16,22'"
                  selectedimage="file='images/radio.png' source='32,0,48,16' dest='0,6,16,22'" selectedhotimage="file='images/radio.png' source='48,0,64,16' dest='0,6,16,22'"/>
          <Option name="proto.vnc" height="28" group="proto" width="70" text="VNC" align="left" textpadding="22,0,0,0" textcolor="#FF333333"
                  normalimage="file='images/radio.png' source='0,0,16,16' dest='0,6,16,22'" hotimage="file='images/radio.png' source='16,0,32,16' dest='0,6,16,22'"
                  selectedimage="file='images/radio.png' source='32,0,48,16' dest='0,6,16,22'" selectedhotimage="file='images/radio.png' source='48,0,64,16' dest='0,6,16,22'"/>
        </HorizontalLayout>
        <HorizontalLayout height="28">
          <Label text="服务器：" width="80" height="28" textcolor="#FF333333"/>
          <Label text="192.168.10.24:3389" textcolor="#FF1F1F1F" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" borderround="4,4" textpadding="8,0,8,0" height="28"/>
        </HorizontalLayout>
        <CheckBox name="remember" height="28" text="记住密码，下次自动登录" selected="true"/>
        <CheckBox name="fullscreen" height="28" text="连接后全屏显示"/>
        <HorizontalLayout height="22">
          <Label text="正在下载更新：" width="100" height="22" textcolor="#FF666666"/>
          <Progress name="progress" width="200" padding="0,7,0,7" min="0" max="100" value="65"
                    bkimage="file='images/barback.png' corner='5,5,5,5'" foreimage="file='images/barfore.png' corner='5,5,5,5'"/>
          <Label text="65%" width="48" height="22" textpadding="8,0,0,0" textcolor="#FF666666"/>
        </HorizontalLayout>
      </VerticalLayout>
      <VerticalLayout>
        <Text text="高级选项会影响连接速度与画面质量。若网络较慢，请降低颜色深度并关闭桌面背景。" textcolor="#FF555555" height="48"/>
        <CheckBox name="sound" height="28" text="播放远程计算机的声音"/>
      </VerticalLayout>
      <VerticalLayout childpadding="8">
        <HorizontalLayout height="40" bkcolor="#FFE3EEFB" bkcolor2="#FFFFFFFF" bkcolor3="#FFE3EEFB" gradient="horizontal"
                          bordersize="1" bordercolor="#FFC9D8EC" borderround="6,6" inset="10,8,10,8" childpadding="10">
          <GifAnim name="demo.gif" bkimage="images/spinner.gif" autosize="true"/>
          <Label text="正在检查更新，请稍候……" height="24" textcolor="#FF2B5D99"/>
        </HorizontalLayout>
        <HorizontalLayout height="96" childpadding="10">
          <RichEdit name="demo.richedit" vscrollbar="true" readonly="true" font="0" textcolor="#FF555555"
                    bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" textpadding="4,3,0,2"/>
          <VerticalLayout width="150" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" inset="1,1,1,1">
            <Label text="最近连接" height="22" textpadding="8,0,0,0" textcolor="#FF888888" bkcolor="#FFF2F5F9"/>
            <VerticalLayout name="demo.list" vscrollbar="true">
              <Label text="办公室电脑" height="24" textpadding="8,0,0,0" textcolor="#FF333333"/>
              <Label text="机房服务器" height="24" textpadding="8,0,0,0" textcolor="#FF333333" bkcolor="#FFF7F9FC"/>
              <Label text="家里的电脑" height="24" textpadding="8,0,0,0" textcolor="#FF333333"/>
              <Label text="上海机房 01" height="24" textpadding="8,0,0,0" textcolor="#FF333333" bkcolor="#FFF7F9FC"/>
              <Label text="广州机房 02" height="24" textpadding="8,0,0,0" textcolor="#FF333333"/>
              <Label text="深圳机房 03" height="24" textpadding="8,0,0,0" textcolor="#FF333333" bkcolor="#FFF7F9FC"/>
              <Label text="杭州机房 04" height="24" textpadding="8,0,0,0" textcolor="#FF333333"/>
              <Label text="成都机房 05" height="24" textpadding="8,0,0,0" textcolor="#FF333333" bkcolor="#FFF7F9FC"/>
            </VerticalLayout>
          </VerticalLayout>
        </HorizontalLayout>
        <HorizontalLayout height="24" childpadding="8">
          <Label text="显示比例：" width="72" height="24" textcolor="#FF333333"/>
          <Slider name="demo.slider" width="200" height="24" min="0" max="8" value="6" step="1" thumbsize="16,16"
                  bkimage="file='images/track.png' corner='3,3,3,3' dest='0,9,200,15'"
                  foreimage="file='images/trackfore.png' corner='3,3,3,3' dest='0,9,200,15'"
                  thumbimage="file='images/thumb.png' source='0,0,16,16'"
                  thumbhotimage="file='images/thumb.png' source='16,0,32,16'"
                  thumbpushedimage="file='images/thumb.png' source='32,0,48,16'"/>
          <Label name="demo.slider.value" text="90%" width="48" height="24" textcolor="#FF666666"/>
        </HorizontalLayout>
        <HorizontalLayout height="28" childpadding="8">
          <Label text="服务器地址：" width="72" height="28" textcolor="#FF333333"/>
          <Edit name="demo.edit" tiptext="请输入服务器地址" tiptextcolor="#FFAAAAAA" height="28" textcolor="#FF333333"
                bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" textpadding="8,0,8,0" maxchar="255"/>
        </HorizontalLayout>
      </VerticalLayout>
      <VerticalLayout childpadding="8">
        <Text name="demo.html" height="24" showhtml="true" singleline="true" textcolor="#FF555555"
              text="{b}我的服务器{/b}：{c #FF2B9E4A}9 台在线{/c}，{c #FFD9534F}3 台离线{/c}　{a groups}管理分组{/a}"/>
        <TileLayout name="demo.tiles" itemsize="100,46" childpadding="10" ychildpadding="8" vscrollbar="true"/>
      </VerticalLayout>
      <VerticalLayout childpadding="8">
        <HorizontalLayout height="28" childpadding="6">
          <Label text="时间：" width="40" height="28" textcolor="#FF333333"/>
          <XEdit name="demo.time" width="76" height="28" text="09:30:00" textcolor="#FF333333" bkcolor="#FFFFFFFF"
                 bordersize="1" bordercolor="#FFC9D2DE" textpadding="10,0,6,0"/>
          <Label text="账号：" width="40" height="28" textcolor="#FF333333" padding="8,0,0,0"/>
          <RZEdit name="demo.account" width="116" height="28" textcolor="#FF333333" bkcolor="#FFFFFFFF"
                  bordersize="1" bordercolor="#FFC9D2DE" textpadding="8,0,8,0"/>
          <RZCombo name="demo.combo" width="104" height="28" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE"
                   textpadding="8,0,22,0" align="left" textcolor="#FF333333" hottextcolor="#FF2B79D0"
                   normalimage="file='images/arrow.png' dest='86,11,96,17'">
            <ListLabelElement text="高清画质" selected="true"/>
            <ListLabelElement text="流畅画质"/>
          </RZCombo>
        </HorizontalLayout>
        <HorizontalLayout height="26" bkcolor="#FFFFF8E6" bordersize="1" bordercolor="#FFF0D9A8" borderround="4,4" inset="8,0,8,0">
          <Label text="公告" width="36" height="26" textcolor="#FFB7791F" font="2"/>
          <TextRoll name="demo.roll" height="26" textcolor="#FF8A5A12"
                    text="系统将于今晚 22:00 维护升级，远程连接可能短暂中断，请提前保存工作。"/>
        </HorizontalLayout>
        <HorizontalLayout height="165">
          <RZHorizontalLayout name="demo.split" width="236" minwidth="160" maxwidth="300" sepwidth="6">
            <GroupBox name="demo.group" text="视频会议（4 人）" textcolor="#FF2B5D99" font="2" bkcolor="#FFF7F9FC"
                      bordersize="1" bordercolor="#FFC9D2DE" borderround="6,6" inset="14,24,14,12">
              <RZVideoSiteLayout name="demo.videos" columns="2" itemxml="video_item.xml"/>
            </GroupBox>
            <Control width="2" padding="2,12,2,12" bkcolor="#FFC9D2DE"/>
          </RZHorizontalLayout>
          <RZVerticalLayout name="demo.side" sepheight="4" padding="6,0,0,0">
            <HorizontalLayout height="64" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" borderround="6,6" inset="10,10,10,10" childpadding="10">
              <ImageCtrl name="demo.avatar" width="44" height="44"/>
              <VerticalLayout>
                <Label text="王晓明" height="22" font="2" textcolor="#FF333333"/>
                <Label name="demo.avatar.state" text="在线 · 正在共享屏幕" height="20" textcolor="#FF2B9E4A"/>
              </VerticalLayout>
            </HorizontalLayout>
            <Control height="8"/>
            <ChildWindow name="demo.native" userspecifywindow="true"/>
          </RZVerticalLayout>
        </HorizontalLayout>
      </VerticalLayout>
      <VerticalLayout name="demo.extra2.page" childpadding="10">
        <HorizontalLayout childpadding="14">
          <VerticalLayout width="436" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" borderround="6,6" inset="1,1,1,1">
            <Label text="参会人员（5 人）" height="30" textpadding="12,0,0,0" font="2" textcolor="#FF2B5D99" bkcolor="#FFF2F5F9"/>
            <Control height="1" bkcolor="#FFE3E8EF"/>
            <RZUList name="demo.people" header="hidden" itembkcolor="#FFFFFFFF" itemhotbkcolor="#FFF3F8FE"
                     itemselectedbkcolor="#FFDDEBFB" itemlinecolor="#FFEDF1F6"/>
          </VerticalLayout>
          <VerticalLayout bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" borderround="6,6" inset="1,1,1,1">
            <Label text="部门通讯录" height="30" textpadding="12,0,0,0" font="2" textcolor="#FF2B5D99" bkcolor="#FFF2F5F9"/>
            <Control height="1" bkcolor="#FFE3E8EF"/>
            <VerticalLayout name="demo.tree.host" inset="6,6,6,6"/>
          </VerticalLayout>
        </HorizontalLayout>
        <Label text="双击成员可查看详情；橙色按钮表示待处理的申请，灰色按钮表示暂不可用。" height="20" textcolor="#FF888888"/>
      </VerticalLayout>
      <VerticalLayout name="demo.extra3.page" childpadding="8" inset="16,10,16,4">
        <Label text="拖动节点可调整归属，再次单击已选中的节点可重命名。" height="20" textcolor="#FF666666"/>
        <HorizontalLayout childpadding="16">
          <VerticalLayout bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" borderround="6,6" inset="1,1,1,1">
            <Label text="部门与成员" height="30" textpadding="12,0,0,0" font="2" textcolor="#FF2B5D99" bkcolor="#FFEDF2F8"/>
            <RZTreeView name="demo.rztree" visiblecheckbtn="TRUE" itemiconvisible="TRUE" autoedit="TRUE" inset="4,4,4,4"
                        itemhotbkcolor="#FFF0F6FD" itemselectedbkcolor="#FFDCEBFB" vscrollbar="true"/>
          </VerticalLayout>
          <VerticalLayout bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFC9D2DE" borderround="6,6" inset="1,1,1,1">
            <Label text="机房与服务器" height="30" textpadding="12,0,0,0" font="2" textcolor="#FF2B5D99" bkcolor="#FFEDF2F8"/>
            <MVTreeView name="demo.mvtree" visiblecheckbtn="TRUE" itemiconvisible="TRUE" inset="4,4,4,4"
                        itemhotbkcolor="#FFF0F6FD" itemselectedbkcolor="#FFDCEBFB" vscrollbar="true"/>
          </VerticalLayout>
        </HorizontalLayout>
      </VerticalLayout>
      <VerticalLayout name="demo.extra4.page" childpadding="10">
        <HorizontalLayout height="222" childpadding="12">
          <DiagramView name="demo.diagram" width="510" font="0" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFD5DDE8"
                       foreimage="images/tip.png" horlineimage="images/grid.png" verlineimage="images/grid.png"/>
          <HistogramView name="demo.histogram" font="0" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFD5DDE8"
                         pillarimage="images/pillar.png" pillarimagewidth="16" showhtml="true"/>
        </HorizontalLayout>
        <HorizontalLayout height="128" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFD5DDE8" inset="40,8,40,6">
          <VerticalLayout width="90"><CirqueProgress name="demo.ring.0" width="90" height="90" font="1" value="20" text="20%" bkimage="images/ringtrack.png"/><Label text="处理器" height="24" align="center" textcolor="#FF555555"/></VerticalLayout>
          <Control/>
          <VerticalLayout width="90"><CirqueProgress name="demo.ring.1" width="90" height="90" font="1" value="45" text="45%" bkimage="images/ringtrack.png"/><Label text="内存" height="24" align="center" textcolor="#FF555555"/></VerticalLayout>
          <Control/>
          <VerticalLayout width="90"><CirqueProgress name="demo.ring.2" width="90" height="90" font="1" value="70" text="70%" bkimage="images/ringtrack.png"/><Label text="磁盘" height="24" align="center" textcolor="#FF555555"/></VerticalLayout>
          <Control/>
          <VerticalLayout width="90"><CirqueProgress name="demo.ring.3" width="90" height="90" font="1" value="95" text="95%" bkimage="images/ringtrack.png"/><Label text="网络带宽" height="24" align="center" textcolor="#FF555555"/></VerticalLayout>
        </HorizontalLayout>
      </VerticalLayout>
      <VerticalLayout name="demo.extra5.page" childpadding="10"/>
    </TabLayout>
    <HorizontalLayout height="52" inset="0,10,16,12" childpadding="10">
      <Control/>
      <Button name="ok" text="确定" width="88" height="30" textcolor="#FFFFFFFF" font="2"
              normalimage="file='images/primary.png' source='0,0,88,30'" hotimage="file='images/primary.png' source='88,0,176,30'"
              pushedimage="file='images/primary.png' source='176,0,264,30'" disabledimage="file='images/primary.png' source='264,0,352,30'"/>
      <Button name="cancel" text="取消" width="88" height="30" textcolor="#FF333333" font="2"
              normalimage="file='images/plain.png' source='0,0,88,30'" hotimage="file='images/plain.png' source='88,0,176,30'"
              pushedimage="file='images/plain.png' source='176,0,264,30'" disabledimage="file='images/plain.png' source='264,0,352,30'"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// The skin gives the frame of the dialog, and OnInitWindow fills in what has to be built by code.
// After that, Notify switches pages and follows the slider, while HandleCustomMessage serves the
// one timer. main drives the rest from outside: it calls HoverDiagram, asks for the shadow window
// and deletes the object after its window is gone.
class DemoWindow : public WindowImplBase {
 public:
  explicit DemoWindow(int startPage) : startPage_(startPage) {}
  // The page options in page order.
  static constexpr int kPageCount = 9;
  // The position in this array is at once the PAGE argument, the index of the page in the skin's
  // TabLayout and the value Notify passes to SelectItem.
  static constexpr LPCTSTR tabs[kPageCount] = {L"tab.basic",  L"tab.advanced", L"tab.more",
                                               L"tab.tiles",  L"tab.extra",    L"tab.extra2",
                                               L"tab.extra3", L"tab.extra4",   L"tab.extra5"};
  LPCTSTR GetWindowClassName() const override { return L"QuentaUIKitDemo"; }
  // This is the name of an entry in the ZIP that main builds. Together with the resource type
  // below it makes the window read its skin from memory, so main has to hand over the ZIP before
  // it calls Create.
  CDuiString GetSkinFile() override { return L"demo.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  // The order matters: the tiles may go in at any time, but the start page is switched before
  // AddExtraControls because that step selects a row in a combo. The lookups here and in the Add
  // functions are tested for null, so a control taken out of the skin costs its own content and
  // not the window.
  void OnInitWindow() override {
    auto* rich = static_cast<CRichEditUI*>(m_PaintManager.FindControl(L"demo.richedit"));
    if (rich != NULL) {
      rich->SetText(
          L"《Quenta用户许可协议》\n"
          L"欢迎使用Quenta远程桌面助手。安装或使用本软件即表示您已阅读并同意本协议的全部条款；"
          L"如果您不同意，请不要安装或使用本软件。");
      // The title as the installer sets its licence title: bold, coloured, 15 points.
      const int second = rich->LineIndex(1);
      // The index of the second line is where its first character stands. One less leaves the
      // paragraph break out of the selection, so the format covers the title's characters alone.
      rich->SetSel(0, second - 1);
      CHARFORMAT2W cf = {};
      cf.cbSize = sizeof(cf);
      // Only the properties named in the mask are applied; the face name and the rest keep their
      // values although the structure holds zeros for them.
      cf.dwMask = CFM_BOLD | CFM_COLOR | CFM_SIZE;
      cf.dwEffects = CFE_BOLD;
      // The height is in twips, twentieths of a point: 220 is 11 points, which is about 15 pixels
      // at 96 DPI.
      cf.yHeight = 220;
      cf.crTextColor = RGB(0x2B, 0x79, 0xD0);
      rich->SetSelectionCharFormat(cf);
      // Takes the selection away again, or the title would be shown highlighted in the screenshot.
      rich->SetSel(0, 0);
    }
    AddTiles();
    // Page 0 is already selected in the skin and needs nothing. A negative or too large page
    // number is ignored here, which leaves the first page showing and keeps the array access in
    // range.
    if (startPage_ > 0 && startPage_ < kPageCount) {
      auto* option = static_cast<COptionUI*>(m_PaintManager.FindControl(tabs[startPage_]));
      // The switch goes through the option rather than the page container, so the tab header and
      // the page change together by way of Notify.
      if (option != NULL) option->Selected(true);
    }
    // After the page switch: the kit's combo selects no row while its page is hidden.
    AddExtraControls();
    AddExtendedList();
    AddListAndTree();
    AddTreeViews();
    AddCharts();
  }
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == L"optselectchanged") {
      auto* pages = static_cast<CTabLayoutUI*>(m_PaintManager.FindControl(L"pages"));
      for (int i = 0; i < kPageCount; ++i) {
        // Other option groups send the same message. The connection type buttons on the first
        // page, for example, have names that match no tab, so they change nothing here.
        if (msg.pSender->GetName() == tabs[i]) pages->SelectItem(i);
      }
    }
    // Both messages are handled the same way, so the label is right during a change and after it.
    // The name test keeps other controls that report a value out of this branch.
    if ((msg.sType == L"slidervaluechanging" || msg.sType == L"valuechanged") &&
        msg.pSender->GetName() == L"demo.slider") {
      // 60% to 100% in steps of 5, as the connection form shows its scale.
      auto* slider = static_cast<CSliderUI*>(msg.pSender);
      CControlUI* label = m_PaintManager.FindControl(L"demo.slider.value");
      CDuiString text;
      // The slider runs from 0 to 8, so the label goes from 60% to 100%. The skin starts it at 6,
      // which is 60 + 30 = 90%, and writes that text itself because no message has come yet. A new
      // start value must be changed in both places.
      text.Format(L"%d%%", 60 + 5 * slider->GetValue());
      if (label != NULL) label->SetText(text);
    }
    // The extended list's combo opens on its cell once the cells have their places.
    if (msg.sType == L"windowinit" && startPage_ == 8) OpenStatusCombo();
    // The base class gets the message in any case, including those handled above, so its own
    // treatment of the system buttons is kept.
    WindowImplBase::Notify(msg);
  }
  // main measures this window for the screenshot. It tests the handle for null and then falls back
  // to the dialog's own rectangle.
  HWND GetShadowWindow() { return m_PaintManager.GetShadow()->GetHWND(); }
  // Twelve server tiles: a status dot, a name and an address each.
  void AddTiles() {
    auto* tiles = static_cast<CTileLayoutUI*>(m_PaintManager.FindControl(L"demo.tiles"));
    if (tiles == NULL) return;
    const wchar_t* names[] = {L"办公室电脑", L"机房服务器", L"家里的电脑", L"测试机 A",
                              L"测试机 B",   L"数据库",     L"文件服务器", L"财务部",
                              L"设计部",     L"备份服务器", L"跳板机",     L"会议室"};
    for (int i = 0; i < 12; ++i) {
      // Every fourth tile is offline: 3, 7 and 11. That makes 9 online and 3 offline, the numbers
      // written as fixed text in the skin's "demo.html" line, so a change here needs one there.
      const bool online = i % 4 != 3;
      // The controls made here are handed over by Add. A container of the kit deletes its children
      // with itself, so there is no delete for them in this class.
      auto* tile = new CVerticalLayoutUI;
      tile->ApplyAttributeList(
          L"bkcolor=\"#FFFFFFFF\" bordersize=\"1\" bordercolor=\"#FFC9D2DE\" "
          L"borderround=\"6,6\" inset=\"8,5,8,5\"");
      auto* top = new CHorizontalLayoutUI;
      top->ApplyAttributeList(L"height=\"20\"");
      auto* dot = new CControlUI;
      // The dot's height comes from its padding: the row is 20 high, 6 above and 6 below leave 8,
      // the same as its width.
      dot->ApplyAttributeList(online ? L"width=\"8\" padding=\"0,6,6,6\" bkcolor=\"#FF2B9E4A\" "
                                       L"borderround=\"4,4\""
                                     : L"width=\"8\" padding=\"0,6,6,6\" bkcolor=\"#FFD9534F\" "
                                       L"borderround=\"4,4\"");
      auto* name = new CLabelUI;
      name->ApplyAttributeList(online ? L"font=\"2\" textcolor=\"#FF333333\""
                                      : L"font=\"2\" textcolor=\"#FF999999\"");
      name->SetText(names[i]);
      auto* address = new CLabelUI;
      address->ApplyAttributeList(L"height=\"16\" textcolor=\"#FF888888\"");
      CDuiString text;
      // The addresses run from 21 for the first tile to 32 for the twelfth.
      text.Format(L"192.168.10.%d", 21 + i);
      address->SetText(text);
      top->Add(dot);
      top->Add(name);
      tile->Add(top);
      tile->Add(address);
      tiles->Add(tile);
    }
  }
  // The extra controls' page: the video wall's tiles, the placeholder, the picture list, the
  // rolling notice and a native window in the child window's place.
  void AddExtraControls() {
    auto* videos = static_cast<CRZVideoSiteLayoutUI*>(m_PaintManager.FindControl(L"demo.videos"));
    if (videos != NULL) {
      const wchar_t* people[] = {L"王晓明", L"李娜", L"张伟", L"陈静"};
      for (int i = 0; i < 4; ++i) {
        CDuiString name;
        name.Format(L"video.%d", i);
        auto* tile = static_cast<CContainerUI*>(videos->InsertVideo(name));
        // The tile is built from kVideoItem, where child 0 is the empty picture area and child 1
        // the caption label. The count is checked first, so a layout with fewer children is left
        // without a name instead of being indexed past its end.
        if (tile != NULL && tile->GetCount() > 1) tile->GetItemAt(1)->SetText(people[i]);
      }
    }
    if (auto* combo = static_cast<CComboUI*>(m_PaintManager.FindControl(L"demo.combo")))
      combo->SelectItem(0);
    if (auto* account = static_cast<CRZEditUI*>(m_PaintManager.FindControl(L"demo.account"))) {
      account->setTip(L"请输入账号");
      // As it stands after losing the focus empty: the tip in grey.
      TEventUI event;
      event.Type = UIEVENT_KILLFOCUS;
      event.pSender = account;
      account->DoEvent(event);
    }
    if (auto* avatar = static_cast<CImageUI*>(m_PaintManager.FindControl(L"demo.avatar"))) {
      // The position in the list is the number SetILCurSel takes, so index 1 below shows the
      // online badge. The names are entries of the ZIP that main builds.
      avatar->SetIL(
          {L"images/avatar_away.png", L"images/avatar_online.png", L"images/avatar_busy.png"});
      avatar->SetILCurSel(1);
    }
    if (auto* roll = static_cast<CTextRollUI*>(m_PaintManager.FindControl(L"demo.roll")))
      roll->BeginTextRoll(60);
    if (auto* child = static_cast<CChildWindowUI*>(m_PaintManager.FindControl(L"demo.native"))) {
      // The panel is created as a child of the dialog, so Windows destroys it along with the
      // dialog. If the creation fails, the control simply stays without a window.
      native_ = MakeNativePanel(m_hWnd);
      if (native_ != NULL) child->SetWindowHandle(native_);
    }
  }
  // The extended list's page: a header check box over five servers, an editable address
  // column and a status column chosen with the in-place combo.
  void AddExtendedList() {
    auto* page = static_cast<CContainerUI*>(m_PaintManager.FindControl(L"demo.extra5.page"));
    if (page == NULL) return;
    auto* title = new CLabelUI;
    title->ApplyAttributeList(L"height=\"22\" font=\"2\" textcolor=\"#FF333333\"");
    title->SetText(L"勾选要批量连接的服务器；单击地址可修改，单击状态可从列表中选择。");
    page->Add(title);
    // The pointer is kept because OpenStatusCombo, the timer and StatusFiller work on the list
    // later. They test it or are reached through the list itself, since it remains null when the
    // page is not found.
    xlist_ = new CXListUI;
    xlist_->ApplyAttributeList(
        L"height=\"174\" bkcolor=\"#FFFFFFFF\" bordersize=\"1\" bordercolor=\"#FFC9D2DE\" "
        L"inset=\"1,1,1,1\" itemtextcolor=\"#FF333333\" itemtextpadding=\"8,0,4,0\" "
        L"itemhotbkcolor=\"#FFF0F5FB\" itemselectedbkcolor=\"#FFDCE9F8\" "
        L"itemselectedtextcolor=\"#FF1E5EA6\" itemlinecolor=\"#FFE4E8EE\"");
    xlist_->GetHeader()->ApplyAttributeList(L"height=\"30\" bkcolor=\"#FFE9EEF5\"");
    page->Add(xlist_);
    const wchar_t* box = L"file='images/check.png' source='%d,0,%d,16' dest='0,%d,16,%d'";
    // Builds the image text for one cell of the check sprite, centred in the given height. Cell 2
    // in a row of 28 has top = (28 - 16) / 2 = 6 and becomes source 32,0,48,16 and dest 0,6,16,22;
    // in the header of 30 the box sits at 7 to 23.
    auto boxImage = [&](int cell, int height) {
      CDuiString image;
      const int top = (height - 16) / 2;
      image.Format(box, cell * 16, cell * 16 + 16, top, top + 16);
      return image;
    };
    const wchar_t* titles[] = {L"服务器", L"地址（可编辑）", L"状态", L"说明"};
    // A width of 0 means that no fixed width is set, so the last column is left to take the space
    // that remains.
    const int widths[] = {190, 190, 130, 0};
    for (int c = 0; c < 4; ++c) {
      auto* item = new CListContainerHeaderItemUI;
      if (widths[c] > 0) item->SetFixedWidth(widths[c]);
      item->ApplyAttributeList(
          L"align=\"left\" textpadding=\"8,0,4,0\" font=\"2\" textcolor=\"#FF2B3A4A\" "
          L"sepwidth=\"1\" bordercolor=\"#FFD5DCE5\"");
      item->SetText(titles[c]);
      // The flags go by column number: the first can be ticked, the second edited and the third
      // chosen from the combo. The third is the column that OpenStatusCombo and the cell colours
      // below address as 2.
      item->SetColumeCheckable(c == 0);
      item->SetColumeEditable(c == 1);
      item->SetColumeComboable(c == 2);
      if (c == 0) {
        item->SetCheckBoxWidth(24);
        item->SetCheckBoxHeight(30);
        item->SetCheckBoxNormalImage(boxImage(0, 30));
        item->SetCheckBoxHotImage(boxImage(1, 30));
        item->SetCheckBoxSelectedImage(boxImage(2, 30));
      }
      xlist_->GetHeader()->Add(item);
    }
    const wchar_t* rows[][4] = {
        {L"北京办公室", L"10.0.1.21:3389", L"在线", L"财务部共用"},
        {L"上海机房", L"10.0.2.35:3389", L"离线", L"夜间维护"},
        {L"广州测试机", L"192.168.8.12:5900", L"在线", L"VNC 调试"},
        {L"深圳数据库", L"10.0.4.8:3389", L"忙碌", L"备份进行中"},
        {L"成都跳板机", L"172.16.0.3:22", L"在线", L"运维专用"},
    };
    // One colour per row, in the order of rows: green for online, grey for offline and amber for
    // busy. The colours are matched by position and not by the status text, so a reordered row
    // needs its colour moved too.
    const DWORD statusColors[] = {0xFFE7F5EC, 0xFFF1F2F4, 0xFFE7F5EC, 0xFFFDF1DC, 0xFFE7F5EC};
    for (int r = 0; r < 5; ++r) {
      auto* row = new CListTextExtElementUI;
      row->SetFixedHeight(28);
      row->SetCheckBoxWidth(24);
      row->SetCheckBoxHeight(28);
      row->SetCheckBoxNormalImage(boxImage(0, 28));
      row->SetCheckBoxHotImage(boxImage(1, 28));
      row->SetCheckBoxSelectedImage(boxImage(2, 28));
      xlist_->Add(row);
      for (int c = 0; c < 4; ++c) row->SetText(c, rows[r][c]);
      // Rows 0, 2 and 4 are ticked. The hint under the list says three as fixed text and does not
      // follow later ticks.
      row->SetCheck(r != 1 && r != 3);
      // The cell is addressed by the row's index in the list, so the row has to be added before
      // this call.
      xlist_->SetColumItemColor(r, 2, statusColors[r]);
    }
    // The list gets the address of a member of this window, which exists for as long as the window
    // object does. It is set before InitListCtrl, and the combo is styled after it.
    xlist_->SetTextArrayCallback(&statusFiller_);
    xlist_->InitListCtrl();
    // The combo as the list makes it, in the page's look.
    xlist_->GetComboBoxUI()->ApplyAttributeList(
        L"bkcolor=\"#FFFFFFFF\" bordersize=\"1\" bordercolor=\"#FF2B79D0\" "
        L"textpadding=\"8,0,4,0\" textcolor=\"#FF333333\" itemtextpadding=\"8,0,0,0\" "
        L"itemtextcolor=\"#FF333333\" itemhotbkcolor=\"#FFE9EEF5\" "
        L"itemselectedbkcolor=\"#FF2B79D0\" itemselectedtextcolor=\"#FFFFFFFF\" "
        L"arrowimage=\"file='images/arrow.png' dest='7,11,17,17'\" arrowwidth=\"24\" "
        L"dropbox=\"bordercolor=&quot;#FF2B79D0&quot; bordersize=&quot;1&quot;\"");
    auto* hint = new CLabelUI;
    hint->ApplyAttributeList(L"height=\"22\" textcolor=\"#FF888888\"");
    hint->SetText(L"已选择 3 台服务器 · 表头的勾选框可全选或全不选");
    page->Add(hint);
  }
  // Opens the status combo of the second server with its drop list.
  void OpenStatusCombo() {
    if (xlist_ == NULL) return;
    // Row 1 is the server marked offline, so the list opens with a choice other than the first one
    // selected.
    auto* row = static_cast<CListTextExtElementUI*>(xlist_->GetItemAt(1));
    if (row == NULL) return;
    RECT cell;
    row->GetColumRect(2, cell);
    // Calls the list's click handler by hand with the cell's row, column, place and text, as if
    // the user had clicked the status cell. The rectangle must be known by then, which is why
    // Notify waits for "windowinit".
    xlist_->OnListItemClicked(1, 2, &cell, row->GetText(2));
    // The drop list a moment later, once the window is active: activation would close it.
    ::SetTimer(m_hWnd, kDropTimer, 700, NULL);
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    // FALSE tells the base class to go on with its normal handling. Only the timer below sets it
    // to TRUE, so messages that merely pass through here are not swallowed.
    bHandled = FALSE;
    // The id is compared as well, so the timers of the kit and its controls go on to their own
    // handlers. A Windows timer repeats until it is killed, and killing it first makes this a
    // single shot.
    if (uMsg == WM_TIMER && wParam == kDropTimer) {
      ::KillTimer(m_hWnd, kDropTimer);
      if (xlist_ != NULL) xlist_->GetComboBoxUI()->Activate();
      bHandled = TRUE;
    }
    return 0;
  }
  // The status choices of the extended list's combo, with the cell's own one selected.
  struct StatusFiller : IXListCallbackUI {
    // The back pointer is only stored here, which is why the member below can be built with this
    // while the window is still being constructed. As a nested type it may read the window's
    // private list pointer.
    explicit StatusFiller(DemoWindow* window) : owner(window) {}
    DemoWindow* owner;
    void FillComboItems(CComboBoxUI* pCombo, int iRow, int iColumn) override {
      auto* row = static_cast<CListTextExtElementUI*>(owner->xlist_->GetItemAt(iRow));
      LPCTSTR current = row != NULL ? row->GetText(iColumn) : NULL;
      // Stays -1 when the cell's text is none of the four choices, and then the combo opens with
      // nothing selected. For the second server the text matches choices[1], so row 1 is picked.
      int selected = -1;
      const wchar_t* choices[] = {L"在线", L"离线", L"忙碌", L"维护中"};
      for (int i = 0; i < 4; ++i) {
        auto* item = new CListLabelElementUI;
        item->SetFixedHeight(26);
        item->SetText(choices[i]);
        pCombo->Add(item);
        if (current != NULL && wcscmp(current, choices[i]) == 0) selected = i;
      }
      // The selection waits until all items are in, because an index can be selected only once its
      // item exists.
      if (selected >= 0) pCombo->SelectItem(selected);
    }
  };
  // The list and tree page: five participants with their buttons in different states, and a
  // department tree of three levels with one branch collapsed and one leaf selected.
  void AddListAndTree() {
    if (auto* people = static_cast<CRZUListUI*>(m_PaintManager.FindControl(L"demo.people"))) {
      // The row layout has to be set before the first InsertItem, as that is when the list reads
      // it.
      people->SetItemXML(kParticipantRow);
      struct Person {
        const wchar_t* name;
        BYTE data, audio, video;
        DWORD avatar;
      } const persons[] = {
          {L"王晓明（主持人）", 3, 3, 1, 0xFF3A8DE6},
          {L"李娜", 2, 3, 1, 0xFFE0823A},
          {L"张伟", 0, 2, 0, 0xFF2B9E4A},
          {L"陈静", 3, 0, 1, 0xFFB05BC8},
          {L"刘洋", 3, 3, 0, 0xFF8A9BB0},
      };
      for (UINT32 i = 0; i < 5; ++i) {
        // The record is a local that is filled afresh for each person, with ids from 1000 to 1004.
        // The three state values are passed through as they are, and the list turns them into the
        // look of the row's buttons.
        tagRZUListInsertStruct record;
        record.uflag = 1000 + i;
        record.strName = persons[i].name;
        record.dataCtrlState = persons[i].data;
        record.audioState = persons[i].audio;
        record.videoState = persons[i].video;
        CRZUListElementUI* row = people->InsertItem(&record);
        if (row == NULL) continue;
        // Each row holds a control of this name, so the search is limited to the row just
        // inserted. A search over the whole window could not tell the rows apart.
        if (CControlUI* avatar = m_PaintManager.FindSubControlByName(row, L"userlist_avatar")) {
          avatar->SetBkColor(persons[i].avatar);
          // The first character of the name serves as the picture on the coloured badge.
          avatar->SetText(CDuiString(persons[i].name).Left(1));
        }
      }
      people->SelectItem(1);
    }
    auto* host = static_cast<CContainerUI*>(m_PaintManager.FindControl(L"demo.tree.host"));
    if (host == NULL) return;
    // DemoTree is a type of this demo that the skin cannot name, so the skin holds an empty layout
    // and the tree is put into it from here.
    auto* tree = new DemoTree();
    tree->SetItemSelectedColor(0xFFDDEBFB);
    tree->SetItemHotColor(0xFFF3F8FE);
    tree->SetIndent(20);
    host->Add(tree);
    CTreeElementUI* head = DemoTree::Node(L"总部", true);
    CTreeElementUI* tech = DemoTree::Node(L"技术部", true);
    CTreeElementUI* market = DemoTree::Node(L"市场部", true);
    CTreeElementUI* shanghai = DemoTree::Node(L"上海分公司", true);
    CTreeElementUI* second = DemoTree::Node(L"研发二组", false);
    // A null parent makes a top-level node. Every parent is added before its children, because a
    // child is attached to a node that must already be in the tree.
    tree->Add(nullptr, head);
    tree->Add(head, tech);
    tree->Add(tech, DemoTree::Node(L"研发一组", false));
    tree->Add(tech, second);
    tree->Add(tech, DemoTree::Node(L"测试组", false));
    tree->Add(head, market);
    tree->Add(market, DemoTree::Node(L"华东区", false));
    tree->Add(market, DemoTree::Node(L"华南区", false));
    tree->Add(head, DemoTree::Node(L"财务部", false));
    tree->Add(nullptr, shanghai);
    tree->Add(shanghai, DemoTree::Node(L"运维中心", false));
    tree->Add(shanghai, DemoTree::Node(L"客服中心", false));
    tree->Expand(market, 1);
    // The arrow is a plain label in the demo's own row and does not follow the branch, so it is
    // changed by hand right after the branch state.
    DemoTree::SetArrow(market, false);
    tree->Select(second);
  }
  // The demo's tree: nodes with an arrow for branches, and a selection set from code.
  class DemoTree : public CTreeLayoutUI {
   public:
    // Writes the base class's selection member and repaints. Nothing is sent out from here, so no
    // handler runs as it would after a click.
    void Select(CTreeElementUI* node) {
      m_pSelectedItem = node;
      Invalidate();
    }
    // Builds a node with a row of two labels, the arrow at index 0 and the text at index 1.
    // SetArrow relies on that order. A leaf keeps its empty arrow label, so its text starts at the
    // same distance as that of a branch.
    static CTreeElementUI* Node(const wchar_t* text, bool branch) {
      auto* node = new CTreeElementUI();
      auto* row = new CTreeDataUI();
      row->SetFixedHeight(26);
      auto* arrow = new CLabelUI();
      arrow->ApplyAttributeList(L"width=\"18\" textcolor=\"#FF7A8899\" align=\"center\"");
      arrow->SetName(L"arrow");
      if (branch) arrow->SetText(L"▼");
      auto* label = new CLabelUI();
      label->ApplyAttributeList(branch ? L"font=\"2\" textcolor=\"#FF333333\""
                                       : L"textcolor=\"#FF555555\"");
      label->SetText(text);
      row->Add(arrow);
      row->Add(label);
      node->Add(row);
      node->SetFixedHeight(26);
      return node;
    }
    static void SetArrow(CTreeElementUI* node, bool expanded) {
      CTreeDataUI* row = node->GetDataElement();
      if (row != NULL && row->GetCount() > 0) row->GetItemAt(0)->SetText(expanded ? L"▼" : L"▶");
    }
  };
  // The tree page: departments in an RZ tree, machine rooms in an MV tree, a few levels each,
  // some rows expanded and ticked.
  static constexpr LPCTSTR kFolderAttr =
      L"normalimage=\"file='images/tree_arrow.png' source='0,0,12,12' dest='5,5,17,17'\" "
      L"selectedimage=\"file='images/tree_arrow.png' source='12,0,24,12' dest='5,5,17,17'\"";
  // Places the 16-pixel box in a row of 22: (22 - 16) / 2 = 3 gives 3 to 19. DressRow searches for
  // this exact dest text, so both have to be changed together.
  static constexpr LPCTSTR kCheckAttr =
      L"normalimage=\"file='images/check.png' source='0,0,16,16' dest='3,3,19,19'\" "
      L"selectedimage=\"file='images/check.png' source='32,0,48,16' dest='3,3,19,19'\"";
  // A template because it is used with the node classes of both tree controls. It needs only
  // SetAttribute and SetItemText from them.
  template <class Node>
  static void DressRow(Node* node, const wchar_t* text, bool group, int rowHeight) {
    // Centres the 16-pixel icon: 3 pixels above it in a row of 22, and 7 in a row of 30.
    const int pad = (rowHeight - 16) / 2;
    CDuiString icon;
    icon.Format(
        L"width=\"20\" height=\"%d\" normalimage=\"file='%s' dest='2,%d,18,%d'\" "
        L"selectedimage=\"file='%s' dest='2,%d,18,%d'\"",
        rowHeight, group ? L"images/folder.png" : L"images/avatar_online.png", pad, pad + 16,
        group ? L"images/folder.png" : L"images/avatar_online.png", pad, pad + 16);
    CDuiString folder = kFolderAttr, check = kCheckAttr;
    if (rowHeight != 22) {  // centre the 22-pixel pictures in a taller row
      // The replaced positions are worked out for a row of 30: (30 - 12) / 2 = 9 for the arrow and
      // (30 - 16) / 2 = 7 for the box. Another height needs its own numbers. Replace works on the
      // copies made above, and it changes nothing if the searched text is no longer in the
      // constants.
      folder.Replace(L"dest='5,5,17,17'", L"dest='9,9,21,21'");
      check.Replace(L"dest='3,3,19,19'", L"dest='7,7,23,23'");
    }
    node->SetAttribute(L"folderattr", folder);
    node->SetAttribute(L"checkboxattr", check);
    node->SetAttribute(L"iconattr", icon);
    CDuiString item;
    item.Format(L"height=\"%d\" %s", rowHeight,
                group ? L"font=\"2\" textcolor=\"#FF2F3A48\"" : L"textcolor=\"#FF404A57\"");
    node->SetAttribute(L"itemattr", item);
    node->SetItemText(text);
  }
  CRZTreeNodeUI* RZNode(CRZTreeViewUI* view, CRZTreeNodeUI* parent, const wchar_t* text,
                        bool group) {
    // Passing the parent to the constructor does not put the node into the tree; the branch below
    // does that, under the parent or, for a null parent, in the view itself.
    auto* node = new CRZTreeNodeUI(parent);
    DressRow(node, text, group, 22);
    if (group) node->SetGroup(true);
    if (parent != NULL)
      parent->AddChildNode(node);
    else
      view->Add(node);
    return node;
  }
  void AddTreeViews() {
    if (auto* rz = static_cast<CRZTreeViewUI*>(m_PaintManager.FindControl(L"demo.rztree"))) {
      CRZTreeNodeUI* dev = RZNode(rz, NULL, L"研发中心", true);
      CRZTreeNodeUI* client = RZNode(rz, dev, L"客户端组", true);
      for (const wchar_t* name : {L"张伟", L"李娜", L"王晓明"}) RZNode(rz, client, name, false);
      CRZTreeNodeUI* server = RZNode(rz, dev, L"服务端组", true);
      for (const wchar_t* name : {L"陈静", L"刘洋"}) RZNode(rz, server, name, false);
      CRZTreeNodeUI* test = RZNode(rz, dev, L"测试组", true);
      RZNode(rz, test, L"赵敏", false);
      CRZTreeNodeUI* market = RZNode(rz, NULL, L"市场部", true);
      RZNode(rz, market, L"周杰", false);
      RZNode(rz, NULL, L"行政部", true);
      // Nodes are expanded after their children have been added. The server group and the market
      // department are left as they are, so the page shows open and closed branches side by side.
      rz->SetItemExpand(true, dev);
      rz->SetItemExpand(true, client);
      rz->SetItemExpand(true, test);
      test->CheckBoxSelected(true);  // ticks 赵敏 as well
      // Ticks one of the three members of the client group, so the tree also shows a group that is
      // ticked only in part.
      client->GetChildNode(0)->CheckBoxSelected(true);
      // SelectItem wants the row's index in the tree as a whole, not its place among its siblings,
      // so the child is asked for its own tree index.
      rz->SelectItem(client->GetChildNode(1)->GetTreeIndex());
    }
    if (auto* mv = static_cast<CMVTreeViewUI*>(m_PaintManager.FindControl(L"demo.mvtree"))) {
      auto group = [&](CMVTreeNodeUI* parent, const wchar_t* text) {
        auto* node = new CMVTreeGroupNodeUI(parent);
        DressRow(node, text, true, 30);
        if (parent != NULL)
          parent->AddChildNode(node);
        else
          mv->Add(node);
        return node;
      };
      // A server row is put together by hand instead of through DressRow: a dot, a name and an
      // address in a horizontal layout. As that layout is the node's own content, the indent has
      // to be given by the caller: 50 under a top group and 68 one level deeper, 18 more.
      auto server = [&](CMVTreeNodeUI* parent, const wchar_t* name, const wchar_t* address,
                        bool online, int indent) {
        auto* node = new CMVTreeItemNodeUI(parent);
        node->SetFixedHeight(28);
        auto* row = new CHorizontalLayoutUI;
        CDuiString inset;
        inset.Format(L"inset=\"%d,0,8,0\" childpadding=\"6\"", indent);
        row->ApplyAttributeList(inset);
        auto* dot = new CControlUI;
        // The row is 28 high, so 10 pixels above the 8-pixel dot put it in the middle. The online
        // and offline variants differ only in colour.
        dot->ApplyAttributeList(online ? L"width=\"8\" height=\"8\" padding=\"0,10,0,0\" "
                                         L"bkcolor=\"#FF2B9E4A\" borderround=\"4,4\""
                                       : L"width=\"8\" height=\"8\" padding=\"0,10,0,0\" "
                                         L"bkcolor=\"#FFB0B8C4\" borderround=\"4,4\"");
        auto* label = new CLabelUI;
        label->ApplyAttributeList(online ? L"height=\"28\" textcolor=\"#FF333333\""
                                         : L"height=\"28\" textcolor=\"#FF999999\"");
        label->SetText(name);
        auto* addr = new CLabelUI;
        addr->ApplyAttributeList(L"width=\"110\" height=\"28\" textcolor=\"#FF888888\"");
        addr->SetText(address);
        row->Add(dot);
        row->Add(label);
        row->Add(addr);
        node->Add(row);
        parent->AddChildNode(node);
      };
      CMVTreeGroupNodeUI* east = group(NULL, L"华东机房");
      server(east, L"办公室电脑", L"192.168.10.21", true, 50);
      server(east, L"文件服务器", L"192.168.10.27", true, 50);
      server(east, L"备份服务器", L"192.168.10.30", false, 50);
      CMVTreeGroupNodeUI* north = group(NULL, L"华北机房");
      // This group goes under another group, which is why its servers use the larger indent. All
      // three groups on the path are expanded below except the spare line, which stays closed.
      CMVTreeGroupNodeUI* lab = group(north, L"测试环境");
      server(lab, L"测试机 A", L"10.0.3.11", true, 68);
      server(lab, L"测试机 B", L"10.0.3.12", false, 68);
      server(north, L"数据库", L"10.0.1.5", true, 50);
      CMVTreeGroupNodeUI* spare = group(NULL, L"备用线路");
      server(spare, L"跳板机", L"172.16.0.2", true, 50);
      mv->SetItemExpand(true, east);
      mv->SetItemExpand(true, north);
      mv->SetItemExpand(true, lab);
      east->CheckBoxSelected(true);
    }
  }
  // The charts' page: an hour of network traffic in two series, disk use as bars.
  void AddCharts() {
    if (auto* diagram = static_cast<CDiagramViewUI*>(m_PaintManager.FindControl(L"demo.diagram"))) {
      // A fixed hour, so that every screenshot shows the same labels.
      const UINT end = 1765962000, span = 3600;
      std::vector<CDUIPoint> up, down;
      // 121 places at 30 seconds each cover the hour with both ends: place 0 is end - 3600 and
      // place 120 is end itself.
      for (int i = 0; i <= 120; ++i) {
        const UINT t = end - span + i * 30;
        // Four minutes without samples: the curves drop to the time axis there.
        if (i > 70 && i < 79) continue;
        // Runs once through a full circle over the hour. The waves use uneven multiples of it, so
        // the curves do not look regular, and as no chance is involved they are the same in each
        // run.
        const double a = i / 120.0 * 6.2832;
        // The upper curve stays within 480 plus or minus 310, so below 790 KB/s and under the
        // scale of 800. The lower one stays within 50 and 370. Multiplied by 1024 both fit easily
        // in an int, as does the time.
        up.emplace_back(
            static_cast<int>(t),
            static_cast<int>((480 + 230 * std::sin(a * 1.7) + 80 * std::sin(a * 7)) * 1024));
        down.emplace_back(
            static_cast<int>(t),
            static_cast<int>((210 + 120 * std::cos(a * 1.3) + 40 * std::sin(a * 9)) * 1024));
      }
      diagram->SetYDesc(L"  网络流量（最近一小时）", L"上行：", L"下行：");
      diagram->SetNetUnit(L"KB/s");
      // A scale to 800 KB/s: the value labels ("800.0") fit the 35 pixels left of the plot.
      diagram->SetTwoLineVtSpotValue(up, down, end, 800 * 1024 - 5, span);
    }
    if (auto* chart =
            static_cast<CHistogramViewUI*>(m_PaintManager.FindControl(L"demo.histogram"))) {
      chart->SetViewDesc(L"  磁盘使用率");
      chart->Add(L"系统盘", 62.5);
      chart->Add(L"数据盘", 38.0);
      // The label carries its own colour markup, which works because the skin sets showhtml for
      // this chart.
      chart->Add(L"<c #D9534F>备份盘</c>", 85.3);
    }
  }
  // The mouse over the diagram: its cursor line and tooltip (for the screenshot).
  void HoverDiagram() {
    auto* diagram = static_cast<CDiagramViewUI*>(m_PaintManager.FindControl(L"demo.diagram"));
    // On other start pages the diagram is hidden and there is nothing to point at. main calls this
    // a second after the start, when the layout has given the control its place.
    if (diagram == NULL || !diagram->IsVisible()) return;
    const RECT rc = diagram->GetPos();
    // Takes 40 pixels on the left and 20 on the right off the control's width to get the plot. At
    // the skin's width of 510 the plot is 450 wide, and the sample below lies 450 * 1200 / 3600 =
    // 150 pixels into it. Multiplying first matters, as 1200 / 3600 alone is 0 in whole numbers.
    const int plotLeft = rc.left + 40, plotWidth = rc.right - rc.left - 60;
    TEventUI event = {};
    event.Type = UIEVENT_MOUSEMOVE;
    event.pSender = diagram;
    // The sample 20 minutes into the hour.
    event.ptMouse = POINT{plotLeft + plotWidth * 1200 / 3600, rc.top + 70};
    // The event goes straight to the control, so the picture does not depend on where the real
    // mouse pointer stands.
    diagram->DoEvent(event);
  }
  // A plain Win32 window with its own painting, handed to the child window control.
  static HWND MakeNativePanel(HWND parent) {
    // The class has no background brush, so NativePanelProc has to cover the whole client area
    // itself.
    WNDCLASS wc = {};
    wc.lpfnWndProc = &NativePanelProc;
    wc.hInstance = ::GetModuleHandle(NULL);
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = L"QuentaDemoNativePanel";
    ::RegisterClass(&wc);
    // The 10 by 10 size is a start value until the child window control places the panel. The
    // window title doubles as the text that the paint code reads back and draws in the middle.
    return ::CreateWindowEx(0, wc.lpszClassName, L"原生窗口：远程画面", WS_CHILD | WS_VISIBLE, 0, 0,
                            10, 10, parent, NULL, wc.hInstance, NULL);
  }
  static LRESULT CALLBACK NativePanelProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
      PAINTSTRUCT ps;
      // BeginPaint also marks the window as painted. Without it and the matching EndPaint, Windows
      // would send WM_PAINT again and again.
      HDC dc = ::BeginPaint(hWnd, &ps);
      RECT rc;
      ::GetClientRect(hWnd, &rc);
      for (int y = rc.top; y < rc.bottom; ++y) {
        // A dark blue screen, lighter towards the top.
        const double t = rc.bottom > 1 ? double(y) / (rc.bottom - 1) : 0;
        // The gradient runs from RGB(52, 86, 130) in the top row to RGB(32, 54, 90) in the bottom
        // row. Each row has its own brush, deleted right after use, so repeated painting does not
        // use up the process's GDI handles.
        HBRUSH line =
            ::CreateSolidBrush(RGB(int(52 - 20 * t), int(86 - 32 * t), int(130 - 40 * t)));
        RECT row = {rc.left, y, rc.right, y + 1};
        ::FillRect(dc, &row, line);
        ::DeleteObject(line);
      }
      HFONT font = ::CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                 CLEARTYPE_QUALITY, 0, L"微软雅黑");
      // The old font is kept so that it can be selected back before the new one is deleted, as GDI
      // does not free a font that is still selected in a device context.
      HGDIOBJ old = ::SelectObject(dc, font);
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, RGB(0xE6, 0xEE, 0xF8));
      wchar_t text[64] = {};
      ::GetWindowTextW(hWnd, text, 64);
      ::DrawTextW(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      ::SelectObject(dc, old);
      ::DeleteObject(font);
      ::EndPaint(hWnd, &ps);
      return 0;
    }
    return ::DefWindowProc(hWnd, msg, wParam, lParam);
  }
  void OnFinalMessage(HWND hWnd) override {
    // The base class finishes first. The quit message then ends the loop in main, which covers the
    // case that the user closes the dialog before the stop file appears.
    WindowImplBase::OnFinalMessage(hWnd);
    ::PostQuitMessage(0);
  }

 private:
  static constexpr UINT_PTR kDropTimer = 0x5851;  // clear of the kit's and programs' ids
  // An index into tabs as given on the command line. OnInitWindow checks its range before using
  // it.
  int startPage_;
  HWND native_ = NULL;         // a child of the window: goes with it
  CXListUI* xlist_ = nullptr;  // owned by its page
  StatusFiller statusFiller_{this};
};

// A light full-screen backdrop under the dialog: the test screen is black, where no shadow shows.
HWND MakeBackdrop() {
  WNDCLASS wc = {};
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hInstance = ::GetModuleHandle(NULL);
  // The class brush does all the drawing here, since DefWindowProc fills the background with it. A
  // stock brush belongs to the system and must not be deleted.
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"QuentaUIKitDemoBackdrop";
  ::RegisterClass(&wc);
  // The two extended styles keep the backdrop off the taskbar and stop it from becoming the active
  // window, so it does not take the focus from the dialog.
  return ::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, NULL,
                          WS_POPUP | WS_VISIBLE, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
                          ::GetSystemMetrics(SM_CYSCREEN), NULL, NULL, wc.hInstance, NULL);
}

bool FileExists(const wchar_t* path) {
  // Any failure to read the attributes counts as not there, and a folder of that name counts as
  // there.
  return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// Prepares the kit and its in-memory skin, shows the window and then polls messages, time and the
// stop file. The exit code is 0 once the ready step has been reached, 2 for missing arguments, 3
// when the window could not be created and 4 when the run ended before the ready step.
int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: uikit_demo READY_FILE STOP_FILE [PAGE]\n");
    return 2;
  }
  // Text that is not a number becomes 0, the first page.
  const int startPage = argc > 3 ? _wtoi(argv[3]) : 0;
  // The palettes hold four colours each in the order normal, hot, pushed, disabled, as
  // ButtonSprite lays out its cells.
  const uint32_t primaryTop[4] = {0xFF3A8DE6, 0xFF4E9DF0, 0xFF2368B5, 0xFFA9C4E4};
  const uint32_t primaryBottom[4] = {0xFF2B79D0, 0xFF3A8DE6, 0xFF1E5EA6, 0xFFA9C4E4};
  const uint32_t primaryBorder[4] = {0xFF2368B5, 0xFF2B79D0, 0xFF1A528F, 0xFF9DB8D8};
  const uint32_t plainTop[4] = {0xFFFFFFFF, 0xFFF3F8FE, 0xFFE3EAF3, 0xFFF2F2F2};
  const uint32_t plainBottom[4] = {0xFFF0F2F5, 0xFFE6F0FB, 0xFFD8E0EA, 0xFFF2F2F2};
  const uint32_t plainBorder[4] = {0xFFB9C3CF, 0xFF2B79D0, 0xFF8E9BAA, 0xFFD6D6D6};
  // The entry names are the link between the pictures and everything that shows them: the skin,
  // the ring index and the image names used in DemoWindow have to spell them the same way. It is
  // static so that the bytes stay in place for the whole run after SetResourceZip is given their
  // address.
  static std::string zip = kit_test::MakeZip({
      {"demo.xml", kSkin, true},
      {"images/primary.png", ButtonSprite(88, 30, primaryTop, primaryBottom, primaryBorder), true},
      {"images/plain.png", ButtonSprite(88, 30, plainTop, plainBottom, plainBorder), true},
      {"images/close.png", CaptionSprite(true), false},
      {"images/min.png", CaptionSprite(false), false},
      {"images/check.png", CheckSprite(), true},
      {"images/radio.png", RadioSprite(), true},
      {"images/tab.png", TabSprite(), true},
      {"images/barback.png", BarPng(0xFFE1E6ED, 0xFFE9EDF2, 0xFFD0D7E1), true},
      {"images/barfore.png", BarPng(0xFF4E9DF0, 0xFF2B79D0, 0xFF2368B5), true},
      {"images/shadow.png", ShadowPng(12), true},
      {"images/track.png", TrackPng(20, 6, 0xFFDCE3EC, 0xFFE6EBF1, 0xFFCCD5E0), true},
      {"images/trackfore.png", TrackPng(20, 6, 0xFF4E9DF0, 0xFF2B79D0, 0xFF2368B5), true},
      {"images/thumb.png", ThumbSprite(), true},
      {"images/spinner.gif", SpinnerGif(0xFFE6F0FB), false},
      {"images/arrow.png", ArrowPng(), true},
      {"images/avatar_away.png", AvatarPng(0xFFB0B8C4), true},
      {"images/avatar_online.png", AvatarPng(0xFF3A8DE6), true},
      {"images/avatar_busy.png", AvatarPng(0xFFD9534F), true},
      {"images/tree_arrow.png", TreeArrowSprite(), true},
      {"images/folder.png", FolderPng(), true},
      {"video_item.xml", kVideoItem, true},
      {"images/ring1.png", RingPng(90, 0xFF7FD98F, 0xFF07B836), true},
      {"images/ring2.png", RingPng(90, 0xFF7FD0F2, 0xFF00A8E5), true},
      {"images/ring3.png", RingPng(90, 0xFFFFC27A, 0xFFFF8800), true},
      {"images/ring4.png", RingPng(90, 0xFFFF9A7A, 0xFFFF3600), true},
      {"images/ringtrack.png", RingPng(90, 0xFFEDF1F6, 0xFFE3E8EE), true},
      {"images/pillar.png", PillarPng(16, 120), true},
      {"images/grid.png", GridPng(), true},
      {"images/tip.png", TipPng(), true},
  });
  // Has to come before the window is created, because the skin names these controls as elements
  // and they must be known when it is read.
  RegisterExtraControls();
  CPaintManagerUI::SetInstance(::GetModuleHandle(NULL));
  CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size()));
  // Before the window: the rings load their pictures when the layout makes them.
  CUIResourceManager::GetInstance()->SetUIResource(kRingIndex, nullptr);

  // Created before the dialog, so that the dialog comes up on top of it.
  HWND backdrop = MakeBackdrop();
  DemoWindow* win = new DemoWindow(startPage);  // deletes nothing itself; freed below
  HWND hwnd = win->Create(NULL, L"远程桌面助手",
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 480, 384);
  if (hwnd == NULL) return 3;
  win->CenterWindow();
  ::ShowWindow(hwnd, SW_SHOW);
  ::UpdateWindow(hwnd);

  // Let it paint, then tell the host where the window is.
  bool ready = false;
  bool hovered = false;
  // The times below count from here, after the window has been shown. The unsigned subtraction in
  // the loop remains right even if the tick counter wraps round in between.
  DWORD start = ::GetTickCount();
  MSG msg;
  while (::GetTickCount() - start < 60000) {
    // All waiting messages are taken before the timed steps are looked at, so the window keeps
    // painting. The short sleep at the end of each round keeps the loop from using a whole
    // processor.
    while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
      // Leaves both loops at once and also skips DestroyWindow, since the quit message is posted
      // when the window has already gone.
      if (msg.message == WM_QUIT) goto done;
      // The kit sees each message first, and one it reports as handled is not dispatched a second
      // time.
      if (!CPaintManagerUI::TranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
      }
    }
    // Runs once, half a second before the ready step, which gives the cursor line and tooltip time
    // to be painted. The drop list's 700 ms timer has normally fired by then as well.
    if (!hovered && ::GetTickCount() - start > 1000) {
      win->HoverDiagram();
      hovered = true;
    }
    if (!ready && ::GetTickCount() - start > 1500) {
      // The picture takes in the shadow around the window.
      RECT rc;
      ::GetWindowRect(hwnd, &rc);
      // Where there is a shadow window, its larger rectangle replaces that of the dialog.
      if (HWND shadow = win->GetShadowWindow()) ::GetWindowRect(shadow, &rc);
      FILE* f = _wfopen(argv[1], L"w");
      if (f != NULL) {
        // The third and fourth numbers are a width and a height, not the right and bottom edges.
        fprintf(f, "%ld %ld %ld %ld\n", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        fclose(f);
      }
      ready = true;
    }
    // The stop file counts only after the ready step, so one that already exists cannot end the
    // demo before the position has been written.
    if (ready && FileExists(argv[2])) break;
    ::Sleep(20);
  }
  ::DestroyWindow(hwnd);
done:
  // Reached with the dialog's window already destroyed on both ways here, so the object can go.
  // The window class does not delete itself in OnFinalMessage, which makes this the one place that
  // frees it.
  delete win;
  if (backdrop != NULL) ::DestroyWindow(backdrop);
  // The resource manager is released while the kit is still up, and the kit's own shutdown comes
  // last.
  CUIResourceManager::GetInstance()->Release();
  CPaintManagerUI::Term();
  return ready ? 0 : 4;
}
