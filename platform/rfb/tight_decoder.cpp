// Tight (7). Each rectangle starts with a control byte: its low four bits reset zlib streams
// 0..3, its high four bits say fill (8), JPEG (9) or basic compression (0..7: stream in bits
// 0-1, a filter byte follows when bit 2 is set). Basic data shorter than 12 bytes comes
// uncompressed; longer data comes as a compact length and a piece of the stream's output.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rfb/decoders.h"
#include "platform/rfb/jpeg_rect.h"
#include "platform/rfb/remote_viewer_core.h"

namespace rfb {
namespace {

[[noreturn]] void fail(const std::wstring& what) { throw RfbException(what); }

const UINT8 kFill = 8, kJpeg = 9;
const UINT8 kFilterCopy = 0, kFilterPalette = 1, kFilterGradient = 2;
const size_t kMinToCompress = 12;

class TightDecoder : public Decoder {
 public:
  TightDecoder() {
    for (z_stream& z : streams_) std::memset(&z, 0, sizeof(z));
  }
  ~TightDecoder() override {
    for (int i = 0; i < 4; ++i) endStream(i);
  }
  void reset() override {
    for (int i = 0; i < 4; ++i) endStream(i);
  }

  void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) override {
    const UINT8 control = in->readU8();
    for (int i = 0; i < 4; ++i)
      if (control & (1 << i)) endStream(i);  // opened afresh at its next use
    const UINT8 type = control >> 4;
    const size_t w = static_cast<size_t>(r.width()), h = static_cast<size_t>(r.height());
    const size_t tps = static_cast<size_t>(px->tpixelSize());
    if (type == kFill) {
      unsigned char b[4];
      in->readFully(b, tps);
      AutoLock l(fb->lock());
      fb->fillRect(r, px->fromTPixel(b));
      return;
    }
    if (type == kJpeg) {
      decodeJpeg(in, fb, r);
      return;
    }
    if (type > kJpeg) fail(L"Tight rectangle uses an unknown compression type.");
    const int stream = type & 3;
    const UINT8 filter = (type & 4) ? in->readU8() : kFilterCopy;
    pixels_.resize(w * h);
    if (filter == kFilterCopy) {
      readData(in, stream, w * h * tps);
      const unsigned char* b = data_.data();
      if (tps == 3) {
        for (size_t i = 0; i < w * h; ++i, b += 3)
          pixels_[i] = (static_cast<UINT32>(b[0]) << 16) | (b[1] << 8) | b[2];
      } else {
        for (size_t i = 0; i < w * h; ++i) pixels_[i] = px->fromTPixel(&data_[i * tps]);
      }
    } else if (filter == kFilterPalette) {
      const size_t colours = static_cast<size_t>(in->readU8()) + 1;  // 1..256
      std::vector<unsigned char> raw(colours * tps);
      in->readFully(raw.data(), raw.size());
      UINT32 palette[256];
      for (size_t i = 0; i < colours; ++i) palette[i] = px->fromTPixel(&raw[i * tps]);
      if (colours <= 2) {
        const size_t rowBytes = (w + 7) / 8;
        readData(in, stream, rowBytes * h);
        if (colours == 1) palette[1] = palette[0];  // index 1 is refused below
        bool bad = false;
        for (size_t y = 0; y < h; ++y) {
          const unsigned char* bits = &data_[y * rowBytes];
          UINT32* out = &pixels_[y * w];
          for (size_t x = 0; x < w; ++x) {
            unsigned index = (bits[x >> 3] >> (7 - (x & 7))) & 1;
            bad |= index >= colours;
            out[x] = palette[index];
          }
        }
        if (bad) fail(L"Tight palette index out of range.");
      } else {
        readData(in, stream, w * h);
        unsigned char highest = 0;
        for (size_t i = 0; i < w * h; ++i) highest = std::max(highest, data_[i]);
        if (highest >= colours) fail(L"Tight palette index out of range.");
        for (size_t i = 0; i < w * h; ++i) pixels_[i] = palette[data_[i]];
      }
    } else if (filter == kFilterGradient) {
      readData(in, stream, w * h * tps);
      gradient(px, w, h, tps);
    } else {
      fail(L"Tight rectangle uses unknown filter " + std::to_wstring(filter) + L".");
    }
    store(fb, r);
  }

 private:
  // Compact length: 7 bits per byte, low bits first, up to three bytes (22 bits).
  static size_t compactLength(RfbInputStream* in) {
    size_t n = 0;
    for (int shift = 0; shift < 21; shift += 7) {
      UINT8 b = in->readU8();
      if (shift == 14) return n | (static_cast<size_t>(b) << 14);
      n |= static_cast<size_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    return n;
  }

  // Reads length bytes as they arrive: a length the server does not back with data
  // allocates no more than it delivered.
  static void readBytes(RfbInputStream* in, size_t length, std::vector<unsigned char>* out) {
    out->clear();
    for (size_t got = 0; got < length;) {
      size_t chunk = std::min<size_t>(length - got, 65536);
      out->resize(got + chunk);
      in->readFully(out->data() + got, chunk);
      got += chunk;
    }
  }

  void decodeJpeg(RfbInputStream* in, FrameBuffer* fb, const Rect& r) {
    const size_t length = compactLength(in);
    // Even a high-quality JPEG of noise stays well under eight bytes a pixel.
    const UINT64 bound = static_cast<UINT64>(r.width()) * r.height() * 8 + 65536;
    if (length > bound) fail(L"Tight JPEG data is too long for its rectangle.");
    readBytes(in, length, &packed_);
    pixels_.resize(static_cast<size_t>(r.width()) * r.height());
    std::wstring reason;
    if (!DecodeJpegRect(packed_.data(), packed_.size(), r.width(), r.height(), pixels_.data(),
                        &reason))
      fail(reason);
    store(fb, r);
  }

  void readData(RfbInputStream* in, int stream, size_t size) {
    data_.resize(size);
    if (size < kMinToCompress) {
      if (size) in->readFully(data_.data(), size);
      return;
    }
    const size_t length = compactLength(in);
    // Deflate never grows data by more than its block headers.
    if (length > size + size / 100 + 1024) fail(L"Tight data is too long for its rectangle.");
    readBytes(in, length, &packed_);
    z_stream& z = openStream(stream);
    z.next_in = packed_.data();
    z.avail_in = static_cast<uInt>(packed_.size());
    z.next_out = data_.data();
    z.avail_out = static_cast<uInt>(size);
    while (z.avail_out > 0) {
      int rc = inflate(&z, Z_SYNC_FLUSH);
      if (rc == Z_BUF_ERROR) break;  // input used up
      if (rc != Z_OK) fail(L"Tight data is not a valid zlib stream.");
    }
    if (z.avail_out > 0) fail(L"Tight data ends before its rectangle is complete.");
    // The rest of the input (the end of a flush) must not produce more pixels.
    unsigned char extra[64];
    while (z.avail_in > 0) {
      z.next_out = extra;
      z.avail_out = sizeof(extra);
      int rc = inflate(&z, Z_SYNC_FLUSH);
      if (z.avail_out != sizeof(extra))
        fail(L"Tight data decodes to more than its rectangle holds.");
      if (rc != Z_OK) {
        if (rc == Z_BUF_ERROR) break;
        fail(L"Tight data is not a valid zlib stream.");
      }
    }
  }

  // Each component is predicted from the left, upper and upper-left neighbours and the data
  // holds the difference, modulo the component's range.
  void gradient(PixelReader* px, size_t w, size_t h, size_t tps) {
    UINT32 max[3];
    if (tps == 3) {
      max[0] = max[1] = max[2] = 255;
    } else {
      const PixelFormat& f = px->format();
      max[0] = f.redMax;
      max[1] = f.greenMax;
      max[2] = f.blueMax;
    }
    std::vector<UINT32> above(w * 3, 0), here(w * 3, 0);
    for (size_t y = 0; y < h; ++y) {
      for (size_t x = 0; x < w; ++x) {
        const unsigned char* b = &data_[(y * w + x) * tps];
        UINT32 diff[3];
        if (tps == 3) {
          diff[0] = b[0];
          diff[1] = b[1];
          diff[2] = b[2];
        } else {
          px->components(px->rawFromBytes(b), diff);
        }
        UINT32 c[3];
        for (int k = 0; k < 3; ++k) {
          int left = x ? static_cast<int>(here[(x - 1) * 3 + k]) : 0;
          int up = static_cast<int>(above[x * 3 + k]);
          int upLeft = x ? static_cast<int>(above[(x - 1) * 3 + k]) : 0;
          int predicted = std::min(std::max(left + up - upLeft, 0), static_cast<int>(max[k]));
          c[k] = (static_cast<UINT32>(predicted) + diff[k]) & max[k];
          here[x * 3 + k] = c[k];
        }
        pixels_[y * w + x] = tps == 3 ? (c[0] << 16) | (c[1] << 8) | c[2] : px->fromComponents(c);
      }
      above.swap(here);
    }
  }

  void store(FrameBuffer* fb, const Rect& r) {
    const size_t w = static_cast<size_t>(r.width());
    AutoLock l(fb->lock());
    for (int y = 0; y < r.height(); ++y)
      std::memcpy(fb->row(r.top + y) + r.left, &pixels_[static_cast<size_t>(y) * w], w * 4);
  }

  z_stream& openStream(int i) {
    if (!open_[i]) {
      std::memset(&streams_[i], 0, sizeof(z_stream));
      if (inflateInit(&streams_[i]) != Z_OK) fail(L"Cannot start a zlib stream.");
      open_[i] = true;
    }
    return streams_[i];
  }
  void endStream(int i) {
    if (open_[i]) inflateEnd(&streams_[i]);
    open_[i] = false;
  }

  z_stream streams_[4];
  bool open_[4] = {false, false, false, false};
  std::vector<unsigned char> packed_, data_;
  std::vector<UINT32> pixels_;
};

}  // namespace

std::unique_ptr<Decoder> MakeTightDecoder() { return std::make_unique<TightDecoder>(); }

}  // namespace rfb
