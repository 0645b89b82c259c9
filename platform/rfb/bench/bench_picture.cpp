/*
 * Draws a repeatable test picture from the pixel position and frame number, with a small
 * pseudo-random generator adding noise to the photo's blue channel and filling the dithered panel.
 */
#include "platform/rfb/bench/bench_picture.h"

namespace rfb_bench {
namespace {

uint32_t Next(uint32_t* state) {
  *state = *state * 1103515245u + 12345u;
  // The lowest bits of such a generator repeat after short periods, so they are dropped.
  return *state >> 8;
}

}  // namespace

void DrawDesktop(int frame, std::vector<uint32_t>* pic) {
  pic->resize(static_cast<size_t>(kWidth) * kHeight);
  // Restarting the seed gives the same noise in each frame.
  uint32_t seed = 99;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint32_t c = 0x3a6ea5;                              // background
      if (y >= 120 && y < 600 && x >= 240 && x < 1200) {  // a text window
        c = ((x / 3 + y / 5 + frame) % 9 == 0) ? 0x000000 : 0xffffff;
      } else if (y < 120) {  // toolbar: icons
        c = ((x / 16) * 37 + (y / 16) * 11 + frame) % 150 * 0x010203;
      } else if (y >= 600 && x >= 960) {  // a photo
        c = (((x + frame * 4) * 255 / kWidth) << 16) | ((y * 255 / kHeight) << 8) |
            ((Next(&seed) & 31) + 100);
      } else if (y >= 600 && x < 960 && x >= 480) {  // a dithered panel
        c = Next(&seed) & 0xffffff;
      }
      (*pic)[static_cast<size_t>(y) * kWidth + x] = c & 0xffffff;
    }
}

}  // namespace rfb_bench
