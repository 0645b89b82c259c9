// JPEG rectangles through libjpeg-turbo (internal). Kept apart from the Windows headers,
// whose types clash with libjpeg's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rfb {

// Decodes a baseline JPEG of exactly width x height into out (width * height pixels,
// 0x00RRGGBB, row by row). false with a reason when the data is not such a JPEG, is damaged
// (libjpeg's warnings count as damage) or has other dimensions.
bool DecodeJpegRect(const unsigned char* data, size_t size, int width, int height, uint32_t* out,
                    std::wstring* reason);

}  // namespace rfb
