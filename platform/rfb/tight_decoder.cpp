// Tight (7). Each rectangle starts with a control byte: its low four bits reset zlib streams
// 0..3, its high four bits say fill (8), JPEG (9) or basic compression (0..7: stream in bits
// 0-1, a filter byte follows when bit 2 is set). Basic data shorter than 12 bytes comes
// uncompressed; longer data comes as a compact length and a piece of the stream's output.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/rfb/decoders.h"
#include "platform/rfb/jpeg_rect.h"
#include "platform/rfb/remote_viewer_core.h"

namespace rfb {
namespace {

[[noreturn]] void fail(const std::wstring& what) { throw RfbException(what); }

const UINT8 kFill = 8, kJpeg = 9;
const UINT8 kFilterCopy = 0, kFilterPalette = 1, kFilterGradient = 2;
const size_t kMinToCompress = 12;

// The rows of one rectangle's basic data as they arrive: data under kMinToCompress bytes is
// read as it stands, longer data is inflated from the stream's bytes where they lie. Nothing
// is sized from the rectangle's header beyond one row.
class RowSource {
 public:
  RowSource(RfbInputStream* in, z_stream* z, size_t compressed)
      : in_(in), z_(z), left_(compressed) {}

  // Fills out with the next n bytes of the data.
  void next(unsigned char* out, size_t n) {
    if (!z_) {
      in_->readFully(out, n);
      return;
    }
    z_->next_out = out;
    z_->avail_out = static_cast<uInt>(n);
    while (z_->avail_out > 0) {
      if (z_->avail_in == 0) {
        if (left_ == 0) fail(L"Tight data ends before its rectangle is complete.");
        take();
      }
      const uInt given = z_->avail_in, room = z_->avail_out;
      const int rc = inflate(z_, Z_SYNC_FLUSH);
      consumed(given);
      if (rc != Z_OK && rc != Z_BUF_ERROR) fail(L"Tight data is not a valid zlib stream.");
      if (given == z_->avail_in && room == z_->avail_out)  // no way on with this input
        fail(L"Tight data is not a valid zlib stream.");
    }
  }

  // After the last row: the rest of the input (the end of a flush) must not produce more.
  void finish() {
    if (!z_) return;
    unsigned char extra[64];
    while (left_ > 0 || z_->avail_in > 0) {
      if (z_->avail_in == 0) take();
      z_->next_out = extra;
      z_->avail_out = sizeof(extra);
      const uInt given = z_->avail_in;
      const int rc = inflate(z_, Z_SYNC_FLUSH);
      const uInt used = given - z_->avail_in;
      consumed(given);
      if (z_->avail_out != sizeof(extra))
        fail(L"Tight data decodes to more than its rectangle holds.");
      if (rc != Z_OK && rc != Z_BUF_ERROR) fail(L"Tight data is not a valid zlib stream.");
      if (used == 0) {  // zlib takes no more of it: the rest is read unused
        in_->advance(z_->avail_in);
        z_->avail_in = 0;
        in_->skip(left_);
        left_ = 0;
      }
    }
  }

 private:
  // Gives zlib the buffered bytes of the rectangle, waiting for some when none are there.
  void take() {
    size_t avail;
    const unsigned char* p = in_->peek(&avail);
    z_->next_in = const_cast<unsigned char*>(p);
    z_->avail_in = static_cast<uInt>(std::min<size_t>(avail, left_));
    left_ -= z_->avail_in;
  }
  // The stream moves on by what zlib used; what it left stays where it lies.
  void consumed(uInt given) { in_->advance(given - z_->avail_in); }

  RfbInputStream* in_;  // borrowed
  z_stream* z_;         // borrowed; null: the data is not compressed
  size_t left_;         // compressed bytes not yet handed to zlib
};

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
    release();
  }

  void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) override {
    try {
      decodeRect(in, fb, r, px);
    } catch (...) {
      release();
      throw;
    }
    // A large rectangle's rows and data are not kept for the rest of the session.
    if (row_.capacity() > kKeep || packed_.capacity() > kKeep) release();
  }

 private:
  static const size_t kKeep = 256u << 10;

  void release() {
    std::vector<unsigned char>().swap(row_);
    std::vector<unsigned char>().swap(packed_);
    std::vector<UINT32>().swap(line_);
    std::vector<int>().swap(above_);
    std::vector<UINT32>().swap(abovePixels_);
  }

  void decodeRect(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) {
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
    UINT32 palette[256] = {};
    size_t colours = 0, rowBytes = w * tps;
    if (filter == kFilterPalette) {
      colours = static_cast<size_t>(in->readU8()) + 1;  // 1..256
      unsigned char raw[256 * 4];
      in->readFully(raw, colours * tps);
      for (size_t i = 0; i < colours; ++i) palette[i] = px->fromTPixel(&raw[i * tps]);
      rowBytes = colours <= 2 ? (w + 7) / 8 : w;
    } else if (filter != kFilterCopy && filter != kFilterGradient) {
      fail(L"Tight rectangle uses unknown filter " + std::to_wstring(filter) + L".");
    }
    const size_t size = rowBytes * h;
    RowSource rows = openData(in, stream, size);
    row_.resize(rowBytes);
    line_.resize(w);
    if (filter == kFilterGradient) {
      if (tps == 3)
        abovePixels_.assign(w, 0);
      else
        above_.assign(w * 3, 0);
    }
    for (size_t y = 0; y < h; ++y) {
      in->checkStop();
      rows.next(row_.data(), rowBytes);
      const unsigned char* b = row_.data();
      UINT32* out = line_.data();
      if (filter == kFilterCopy) {
        if (tps == 3) {
          for (size_t x = 0; x < w; ++x, b += 3)
            out[x] = (static_cast<UINT32>(b[0]) << 16) | (b[1] << 8) | b[2];
        } else {
          for (size_t x = 0; x < w; ++x) out[x] = px->fromTPixel(b + x * tps);
        }
      } else if (filter == kFilterPalette) {
        bool bad = false;
        if (colours <= 2) {
          for (size_t x = 0; x < w; ++x) {
            const unsigned index = (b[x >> 3] >> (7 - (x & 7))) & 1;
            bad |= index >= colours;
            out[x] = palette[index & (colours - 1)];
          }
        } else {
          for (size_t x = 0; x < w; ++x) {
            bad |= b[x] >= colours;
            out[x] = palette[b[x]];
          }
        }
        if (bad) fail(L"Tight palette index out of range.");
      } else {
        gradientRow(px, b, out, w, tps);
      }
      AutoLock l(fb->lock());
      std::memcpy(fb->row(r.top + static_cast<int>(y)) + r.left, out, w * 4);
    }
    rows.finish();
  }

  // The data of a basic rectangle: the stream when it is compressed, after its length.
  RowSource openData(RfbInputStream* in, int stream, size_t size) {
    if (size < kMinToCompress) return RowSource(in, nullptr, 0);
    const size_t length = compactLength(in);
    // Deflate never grows data by more than its block headers.
    if (length > size + size / 100 + 1024) fail(L"Tight data is too long for its rectangle.");
    z_stream& z = openStream(stream);
    z.avail_in = 0;
    return RowSource(in, &z, length);
  }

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
      in->checkStop();
      size_t chunk = std::min<size_t>(length - got, 65536);
      out->resize(got + chunk);
      in->readFully(out->data() + got, chunk);
      got += chunk;
    }
  }

  // Rows go to the picture as libjpeg gives them; a stop ends the decode between rows.
  class JpegRows : public JpegRowSink {
   public:
    JpegRows(RfbInputStream* in, FrameBuffer* fb, const Rect& r) : in_(in), fb_(fb), r_(r) {}
    bool row(int y, const uint32_t* pixels) override {
      if (in_->stopRequested()) return false;
      AutoLock l(fb_->lock());
      std::memcpy(fb_->row(r_.top + y) + r_.left, pixels, static_cast<size_t>(r_.width()) * 4);
      return true;
    }

   private:
    RfbInputStream* in_;
    FrameBuffer* fb_;
    Rect r_;
  };

  void decodeJpeg(RfbInputStream* in, FrameBuffer* fb, const Rect& r) {
    const size_t length = compactLength(in);
    // Even a high-quality JPEG of noise stays well under eight bytes a pixel.
    const UINT64 bound = static_cast<UINT64>(r.width()) * r.height() * 8 + 65536;
    if (length > bound) fail(L"Tight JPEG data is too long for its rectangle.");
    readBytes(in, length, &packed_);
    JpegRows rows(in, fb, r);
    std::wstring reason;
    bool stopped = false;
    if (!DecodeJpegRect(packed_.data(), packed_.size(), r.width(), r.height(), &rows, &reason,
                        &stopped))
      fail(reason);
  }

  // Each component is predicted from the left, upper and upper-left neighbours and the data
  // holds the difference, modulo the component's range. above_ keeps the previous row's
  // components.
  void gradientRow(PixelReader* px, const unsigned char* b, UINT32* out, size_t w, size_t tps) {
    if (tps == 3) {
      gradientRow3(b, out, w);
      return;
    }
    int* above = above_.data();
    const PixelFormat& f = px->format();
    const int max[3] = {f.redMax, f.greenMax, f.blueMax};
    int left[3] = {0, 0, 0}, upLeft[3] = {0, 0, 0};
    for (size_t x = 0; x < w; ++x, b += tps, above += 3) {
      UINT32 diff[3];
      px->components(px->rawFromBytes(b), diff);
      UINT32 c[3];
      for (int k = 0; k < 3; ++k) {
        const int up = above[k];
        const int predicted = std::min(std::max(left[k] + up - upLeft[k], 0), max[k]);
        c[k] = (static_cast<UINT32>(predicted) + diff[k]) & static_cast<UINT32>(max[k]);
        upLeft[k] = up;
        left[k] = static_cast<int>(c[k]);
        above[k] = static_cast<int>(c[k]);
      }
      out[x] = px->fromComponents(c);
    }
  }

  // 3-byte residues (red, green, blue) over 8-bit components; abovePixels_ keeps the previous
  // row as pixels. The three components go side by side, one pixel after the other.
  void gradientRow3(const unsigned char* b, UINT32* out, size_t w) {
    UINT32* above = abovePixels_.data();
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    __m128i left = zero, upLeft = zero;  // 16-bit lanes: blue, green, red, 0
    for (size_t x = 0; x < w; ++x, b += 3) {
      const __m128i up = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(above[x])), zero);
      const UINT32 d = (static_cast<UINT32>(b[0]) << 16) | (b[1] << 8) | b[2];
      const __m128i diff = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero);
      __m128i p = _mm_sub_epi16(_mm_add_epi16(left, up), upLeft);
      p = _mm_min_epi16(_mm_max_epi16(p, zero), top);
      const __m128i c = _mm_and_si128(_mm_add_epi16(p, diff), top);
      const UINT32 pixel = static_cast<UINT32>(_mm_cvtsi128_si32(_mm_packus_epi16(c, c)));
      above[x] = out[x] = pixel;
      upLeft = up;
      left = c;
    }
#else
    int left[3] = {0, 0, 0}, upLeft[3] = {0, 0, 0};
    for (size_t x = 0; x < w; ++x, b += 3) {
      const UINT32 u = above[x];
      const int up[3] = {static_cast<int>(u >> 16) & 255, static_cast<int>(u >> 8) & 255,
                         static_cast<int>(u) & 255};
      for (int k = 0; k < 3; ++k) {
        int predicted = left[k] + up[k] - upLeft[k];
        predicted = predicted < 0 ? 0 : predicted > 255 ? 255 : predicted;
        upLeft[k] = up[k];
        left[k] = (predicted + b[k]) & 255;
      }
      above[x] = out[x] =
          (static_cast<UINT32>(left[0]) << 16) | (static_cast<UINT32>(left[1]) << 8) | left[2];
    }
#endif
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
  std::vector<unsigned char> packed_, row_;  // a JPEG's data; one row of basic data
  std::vector<UINT32> line_;                 // one decoded row
  std::vector<int> above_;                   // the gradient's previous row, 3 per pixel
  std::vector<UINT32> abovePixels_;          // the same as pixels, for 3-byte residues
};

}  // namespace

std::unique_ptr<Decoder> MakeTightDecoder() { return std::make_unique<TightDecoder>(); }

}  // namespace rfb
