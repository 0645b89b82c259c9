// The synthetic desktop the decoder benchmarks encode and decode.
#pragma once

#include <cstdint>
#include <vector>

namespace rfb_bench {

const int kWidth = 1920, kHeight = 1080;

// Frame number `frame` of a desktop: flat background, a window of text in two colours, a
// toolbar of icons in a few hundred colours, a photo and a dithered panel, all moving a little
// from frame to frame. pic holds kWidth x kHeight pixels (0x00RRGGBB).
void DrawDesktop(int frame, std::vector<uint32_t>* pic);

}  // namespace rfb_bench
