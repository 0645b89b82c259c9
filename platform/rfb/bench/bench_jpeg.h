// libjpeg-turbo calls of the Tight benchmark, apart from the Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rfb_bench {

// Compresses width x height pixels (0x00RRGGBB) at quality 0..100.
std::vector<unsigned char> EncodeJpeg(const uint32_t* pixels, int width, int height, int quality);
// Decodes into out (width x height, 4 bytes a pixel): the bare library cost.
bool DecodeJpeg(const unsigned char* data, size_t size, int width, int height, uint32_t* out);

}  // namespace rfb_bench
