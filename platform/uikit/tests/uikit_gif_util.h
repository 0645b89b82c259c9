// An animated GIF writer for the kit's tests and demo: frames of ARGB pixels become a looping
// GIF89a with one global palette. Pixels with alpha below 128 are transparent; the others are
// laid over the matte colour first. Colours are coarsened until they fit 255 palette entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit_test {

struct GifFrame {
  std::vector<uint32_t> argb;  // width x height, rows top-down
  int delayCs;                 // display time in hundredths of a second
};

std::string MakeGif(int width, int height, const std::vector<GifFrame>& frames,
                    uint32_t matte = 0xFFFFFFFF);

}  // namespace kit_test
