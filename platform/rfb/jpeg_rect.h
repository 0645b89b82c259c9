// JPEG rectangles through libjpeg-turbo (internal). Kept apart from the Windows headers,
// whose types clash with libjpeg's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rfb {

// Takes the decoded rows one at a time (0x00RRGGBB, width pixels, borrowed for the call);
// false stops the decode.
class JpegRowSink {
 public:
  virtual ~JpegRowSink() = default;
  virtual bool row(int y, const uint32_t* pixels) = 0;
};

// Decodes a baseline JPEG of exactly width x height, handing each row to sink. false with a
// reason when the data is not such a JPEG, is damaged (libjpeg's warnings count as damage),
// has other dimensions or the sink stopped it (*stopped set then).
bool DecodeJpegRect(const unsigned char* data, size_t size, int width, int height,
                    JpegRowSink* sink, std::wstring* reason, bool* stopped);

}  // namespace rfb
