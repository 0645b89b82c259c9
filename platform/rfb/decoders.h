// Rectangle decoders of the core (internal).
#pragma once

#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/rfb/frame_buffer.h"
#include "platform/rfb/tcp_connection.h"

namespace rfb {

// Turns wire pixels of the session's format into the picture's 0x00RRGGBB.
class PixelReader {
 public:
  explicit PixelReader(const PixelFormat& pf);
  UINT32 readPixel(RfbInputStream* in);
  // 4 wire bytes. The format the viewer asks for is the picture's own (on a little-endian
  // machine), so it only needs the padding byte cleared.
  UINT32 fromBytes(const unsigned char* b) const {
    if (!identity_) return convert(rawFromBytes(b));
    UINT32 v;
    std::memcpy(&v, b, 4);
    return v & 0x00FFFFFFu;
  }
  // 3 bytes (ZRLE) when cpixelSize() == 3.
  UINT32 fromCPixel(const unsigned char* b) const {
    if (identity_) return (static_cast<UINT32>(b[2]) << 16) | (b[1] << 8) | b[0];
    return cpixelSlow(b);
  }
  int cpixelSize() const { return cpixel_; }
  // The wire format is the picture's own: 4 wire bytes are a pixel once the padding is cleared.
  bool identity() const { return identity_; }
  // n pixels of 4 wire bytes, or of cpixelSize() bytes, to out.
  void convertRow(const unsigned char* in, UINT32* out, size_t n) const;
  void convertCRow(const unsigned char* in, UINT32* out, size_t n) const;
  // Tight's TPIXEL: 3 bytes (red, green, blue) for depth 24 with 8-bit components, else 4.
  int tpixelSize() const { return tpixel_; }
  UINT32 fromTPixel(const unsigned char* b) const;
  // A wire value's components (each at most its maximum) and back to 0x00RRGGBB.
  void components(UINT32 value, UINT32 c[3]) const;
  UINT32 fromComponents(const UINT32 c[3]) const;
  UINT32 rawFromBytes(const unsigned char* b) const;  // 4 wire bytes as a wire value
  const PixelFormat& format() const { return pf_; }

 private:
  UINT32 convert(UINT32 v) const;
  UINT32 cpixelSlow(const unsigned char* b) const;
  PixelFormat pf_;
  bool identity_;
  int cpixel_;
  int tpixel_;
  bool cpixelHigh_;     // the 24 used bits are the top three bytes
  bool ssse3_ = false;  // the processor can shuffle bytes (3-byte pixels to 4)
};

// Decodes one rectangle's payload into fb (which the decoder locks while writing).
// r has been checked against fb. Throws RfbException on bad data.
class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) = 0;
  virtual void reset() {}  // a new session starts
};

// Tight (7): fill, JPEG and zlib-compressed rectangles with copy, palette and gradient
// filters over four zlib streams.
std::unique_ptr<Decoder> MakeTightDecoder();

// The table of rectangle decoders by encoding number; open for further encodings.
class DecoderTable {
 public:
  DecoderTable();
  Decoder* find(INT32 encoding);
  bool has(INT32 encoding) const { return table_.count(encoding) != 0; }
  void resetAll();

 private:
  std::map<INT32, std::unique_ptr<Decoder>> table_;
};

}  // namespace rfb
