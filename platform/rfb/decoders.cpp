#include "platform/rfb/decoders.h"

#include <algorithm>
#include <cstring>
#include <string>
#ifdef __SSE2__
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "platform/rfb/remote_viewer_core.h"
#include "platform/rfb/rfb_exception.h"

namespace rfb {
namespace {

[[noreturn]] void fail(const std::wstring& what) { throw RfbException(what); }

UINT32 scale(UINT32 v, UINT16 max) { return max == 255 ? v : (v * 255 + max / 2) / max; }

// Fills w x h pixels at (x, y) of fb; the caller has checked the area lies inside it.
void FillArea(FrameBuffer* fb, int x, int y, int w, int h, UINT32 colour) {
  for (int k = 0; k < h; ++k) std::fill_n(fb->row(y + k) + x, w, colour);
}

// Holds the picture's lock while decoding bytes that are already here, and lets it go
// before any wait for the server.
class LockHolder {
 public:
  explicit LockHolder(LocalMutex& m) : m_(m) {}
  ~LockHolder() { unlock(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  void lock() {
    if (!held_) m_.lock();
    held_ = true;
  }
  void unlock() {
    if (held_) m_.unlock();
    held_ = false;
  }

 private:
  LocalMutex& m_;  // borrowed
  bool held_ = false;
};

// Raw (0): width x height pixels, row by row. In the picture's own format they are read
// straight into the picture (rows that follow each other there in one read) and only the
// padding byte is cleared; other formats are converted from the stream's bytes.
class RawDecoder : public Decoder {
 public:
  void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) override {
    if (px->identity()) {
      readStraight(in, fb, r, px);
      return;
    }
    const size_t w = static_cast<size_t>(r.width());
    const size_t total = w * static_cast<size_t>(r.height());
    size_t done = 0;
    while (done < total) {
      size_t avail;
      const unsigned char* p = in->peek(&avail);
      const size_t n = std::min(avail / 4, total - done);
      if (n == 0) {  // a pixel split between two reads
        unsigned char b[4];
        in->readFully(b, 4);
        AutoLock l(fb->lock());
        fb->row(r.top + static_cast<int>(done / w))[r.left + done % w] = px->fromBytes(b);
        ++done;
        continue;
      }
      AutoLock l(fb->lock());
      for (size_t k = 0; k < n;) {
        const size_t y = (done + k) / w, x = (done + k) % w, run = std::min(w - x, n - k);
        px->convertRow(p + k * 4, fb->row(r.top + static_cast<int>(y)) + r.left + x, run);
        k += run;
      }
      in->advance(n * 4);
      done += n;
    }
  }

 private:
  // The socket writes the rows without the picture's lock (a wait for the server must not
  // hold it): a reader may see a row half written, which the update notice after the
  // rectangle repaints. Only this thread resizes the picture.
  static void readStraight(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) {
    const size_t w = static_cast<size_t>(r.width()), rowBytes = w * 4;
    const bool whole = r.left == 0 && r.width() == fb->width();
    const size_t perRead = whole ? std::max<size_t>(1, (256u << 10) / rowBytes) : 1;
    for (int y = r.top; y < r.bottom;) {
      in->checkStop();
      const int rows =
          static_cast<int>(std::min<size_t>(perRead, static_cast<size_t>(r.bottom - y)));
      UINT32* dst = fb->row(y) + r.left;
      in->readFully(dst, rowBytes * rows);
      AutoLock l(fb->lock());
      px->convertRow(reinterpret_cast<const unsigned char*>(dst), dst, w * rows);
      y += rows;
    }
  }
};

// CopyRect (1): the source's top-left corner; the source must lie inside the picture.
class CopyRectDecoder : public Decoder {
 public:
  void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader*) override {
    int sx = in->readU16(), sy = in->readU16();
    if (sx + r.width() > fb->width() || sy + r.height() > fb->height())
      fail(L"CopyRect source lies outside the framebuffer.");
    AutoLock l(fb->lock());
    fb->move(r, sx, sy);
  }
};

// RRE (2): background, then subrectangles of one colour each.
class RreDecoder : public Decoder {
 public:
  void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) override {
    UINT32 count = in->readU32();
    UINT32 bg = px->readPixel(in);
    {
      AutoLock l(fb->lock());
      fb->fillRect(r, bg);
    }
    for (UINT32 i = 0; i < count; ++i) {
      in->checkStop();
      UINT32 colour = px->readPixel(in);
      int x = in->readU16(), y = in->readU16(), w = in->readU16(), h = in->readU16();
      if (x + w > r.width() || y + h > r.height())
        fail(L"RRE subrectangle lies outside its rectangle.");
      AutoLock l(fb->lock());
      fb->fillRect(Rect::fromXYWH(r.left + x, r.top + y, w, h), colour);
    }
  }
};

// Hextile (5): 16x16 tiles with background/foreground carried from tile to tile. A tile
// whose bytes are all buffered is decoded where it lies; otherwise it is read whole first.
class HextileDecoder : public Decoder {
 public:
  void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) override {
    UINT32 bg = 0, fg = 0;
    LockHolder hold(fb->lock());
    for (int ty = r.top; ty < r.bottom; ty += 16) {
      in->checkStop();
      for (int tx = r.left; tx < r.right; tx += 16) {
        const Rect t(tx, ty, std::min(tx + 16, r.right), std::min(ty + 16, r.bottom));
        const size_t area = static_cast<size_t>(t.width()) * t.height();
        size_t avail;
        const unsigned char* p = in->buffered(&avail);
        bool known = false;
        size_t need = avail ? tileSize(p, avail, area, &known) : 0;
        if (known && need <= avail) {
          hold.lock();
          tile(p, fb, t, px, &bg, &fg);
          in->advance(need);
          continue;
        }
        hold.unlock();  // reading may wait for the server
        in->readFully(tile_, 1);
        size_t have = 1;
        for (;;) {
          need = tileSize(tile_, have, area, &known);
          if (need > have) in->readFully(tile_ + have, need - have);
          have = std::max(have, need);
          if (known) break;
        }
        hold.lock();
        tile(tile_, fb, t, px, &bg, &fg);
      }
    }
  }

 private:
  // The bytes of the tile that starts at p; when avail does not show them all yet, the bytes
  // needed to tell (*known false).
  static size_t tileSize(const unsigned char* p, size_t avail, size_t area, bool* known) {
    const UINT8 sub = p[0];
    *known = true;
    if (sub & 1) return 1 + area * 4;
    size_t n = 1 + ((sub & 2) ? 4 : 0) + ((sub & 4) ? 4 : 0);
    if (!(sub & 8)) return n;
    if (avail < n + 1) {
      *known = false;
      return n + 1;
    }
    return n + 1 + static_cast<size_t>(p[n]) * ((sub & 16) ? 6 : 2);
  }

  static void tile(const unsigned char* p, FrameBuffer* fb, const Rect& t, PixelReader* px,
                   UINT32* bg, UINT32* fg) {
    const int tw = t.width(), th = t.height();
    const UINT8 sub = *p++;
    if (sub & 1) {  // raw tile
      for (int y = 0; y < th; ++y, p += static_cast<size_t>(tw) * 4)
        px->convertRow(p, fb->row(t.top + y) + t.left, static_cast<size_t>(tw));
      return;
    }
    if (sub & 2) *bg = px->fromBytes(p), p += 4;
    if (sub & 4) *fg = px->fromBytes(p), p += 4;
    FillArea(fb, t.left, t.top, tw, th, *bg);
    if (!(sub & 8)) return;
    const int n = *p++;
    for (int i = 0; i < n; ++i) {
      UINT32 colour = *fg;
      if (sub & 16) colour = px->fromBytes(p), p += 4;
      const int x = p[0] >> 4, y = p[0] & 15, w = (p[1] >> 4) + 1, h = (p[1] & 15) + 1;
      p += 2;
      if (x + w > tw || y + h > th) fail(L"Hextile subrectangle lies outside its tile.");
      FillArea(fb, t.left + x, t.top + y, w, h, colour);
    }
  }

  // The largest tile: header, two colours, count and 255 coloured subrectangles.
  unsigned char tile_[1 + 4 + 4 + 1 + 255 * 6];
};

// A packed-palette row of width pixels, most significant bits first, through a 16-entry palette.
template <int kBits>
void Unpack(const unsigned char* p, int width, const UINT32* palette, UINT32* out) {
  const int perByte = 8 / kBits, mask = (1 << kBits) - 1;
  int x = 0;
  for (; x + perByte <= width; x += perByte) {
    const unsigned b = *p++;
    for (int k = 0; k < perByte; ++k) out[x + k] = palette[(b >> (8 - kBits * (k + 1))) & mask];
  }
  for (int k = 0; x < width; ++x, ++k) out[x] = palette[(*p >> (8 - kBits * (k + 1))) & mask];
}

const UINT32 kBadIndex = 0xFFFFFFFFu;

// ZRLE (16): one zlib stream per session; 64x64 tiles of raw, solid, packed-palette or
// run-length data. The stream's bytes are inflated where they lie into a small window that
// is decoded while it is still in the cache, tile by tile straight into the picture; memory
// stays at the window's size whatever the rectangle.
class ZrleDecoder : public Decoder {
 public:
  ZrleDecoder() : window_(new unsigned char[kWindow]) { init(); }
  ~ZrleDecoder() override { inflateEnd(&z_); }
  void reset() override {
    inflateEnd(&z_);
    init();
  }

  void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) override {
    UINT32 length = in->readU32();
    if (length > CoreLimits::kMaxZlibData) fail(L"ZRLE data is too long.");
    // The decoded tiles can never exceed this: 1 subencoding byte, a 127-entry palette and
    // 5 bytes per pixel (a one-pixel run of 4-byte pixels with its length byte) per tile.
    UINT64 tiles = static_cast<UINT64>((r.width() + 63) / 64) * ((r.height() + 63) / 64);
    bound_ = static_cast<UINT64>(r.width()) * r.height() * 5 + tiles * (1 + 127 * 4) + 16;
    in_ = in;
    left_ = length;
    total_ = 0;
    pos_ = size_ = 0;
    done_ = false;
    z_.avail_in = 0;
    const int cps = px->cpixelSize();
    LockHolder hold(fb->lock());
    hold_ = &hold;
    for (int ty = r.top; ty < r.bottom; ty += 64) {
      in->checkStop();
      for (int tx = r.left; tx < r.right; tx += 64) {
        const int tw = std::min(r.right - tx, 64), th = std::min(r.bottom - ty, 64);
        const size_t area = static_cast<size_t>(tw) * th;
        ensure(1 + 127 * 4 + area * 5);  // the most a tile can take
        hold.lock();
        UINT8 sub = byte();
        bool rle = (sub & 128) != 0;
        int paletteSize = sub & 127;
        UINT32 palette[128];
        if (rle && paletteSize == 1) fail(L"ZRLE tile uses an unknown subencoding.");
        if (!rle && paletteSize > 16) fail(L"ZRLE tile uses an unknown subencoding.");
        for (int i = 0; i < paletteSize; ++i) palette[i] = cpixel(px, cps);
        if (!rle && paletteSize == 0) {
          const unsigned char* p = bytes(area * static_cast<size_t>(cps));
          for (int y = 0; y < th; ++y, p += static_cast<size_t>(tw) * cps)
            px->convertCRow(p, fb->row(ty + y) + tx, static_cast<size_t>(tw));
        } else if (!rle && paletteSize == 1) {
          FillArea(fb, tx, ty, tw, th, palette[0]);
        } else if (!rle) {
          const int bits = paletteSize == 2 ? 1 : paletteSize <= 4 ? 2 : 4;
          const size_t rowBytes = (static_cast<size_t>(tw) * bits + 7) / 8;
          const unsigned char* p = bytes(rowBytes * th);
          // Indices past the palette find a value no pixel has (decoded pixels use 24 bits).
          for (int i = paletteSize; i < 16; ++i) palette[i] = kBadIndex;
          const bool full = paletteSize == 1 << bits;
          UINT32 line[64];
          for (int y = 0; y < th; ++y, p += rowBytes) {
            UINT32* out = full ? fb->row(ty + y) + tx : line;
            if (bits == 1)
              Unpack<1>(p, tw, palette, out);
            else if (bits == 2)
              Unpack<2>(p, tw, palette, out);
            else
              Unpack<4>(p, tw, palette, out);
            if (full) continue;
            UINT32 any = 0;
            for (int x = 0; x < tw; ++x) any |= line[x];
            if (any >> 24) fail(L"ZRLE palette index out of range.");
            std::memcpy(fb->row(ty + y) + tx, line, static_cast<size_t>(tw) * 4);
          }
        } else {
          size_t i = 0;
          int x = 0, y = 0;  // where pixel i goes
          while (i < area) {
            UINT32 colour;
            size_t run = 1;
            if (paletteSize == 0) {
              colour = cpixel(px, cps);
              run = runLength();
            } else {
              UINT8 index = byte();
              if ((index & 127) >= paletteSize) fail(L"ZRLE palette index out of range.");
              colour = palette[index & 127];
              if (index & 128) run = runLength();
            }
            if (run > area - i) fail(L"ZRLE run goes past the end of its tile.");
            i += run;
            // The run may cross rows of the tile.
            while (run > 0) {
              const size_t n = std::min(run, static_cast<size_t>(tw - x));
              std::fill_n(fb->row(ty + y) + tx + x, n, colour);
              run -= n;
              x += static_cast<int>(n);
              if (x == tw) x = 0, ++y;
            }
          }
        }
      }
    }
    hold.unlock();
    // The rest of the rectangle's data still belongs to the zlib stream.
    while (!done_) {
      pos_ = size_ = 0;
      step();
    }
    hold_ = nullptr;
  }

 private:
  // More than the largest tile (20.5 KiB), small enough to stay in the cache.
  static const size_t kWindow = 128u << 10;

  void init() {
    std::memset(&z_, 0, sizeof(z_));
    inflateInit(&z_);
  }
  // Makes n bytes readable at pos_ unless the rectangle's data ends first.
  void ensure(size_t n) {
    if (size_ - pos_ >= n || done_) return;
    std::memmove(window_.get(), window_.get() + pos_, size_ - pos_);
    size_ -= pos_;
    pos_ = 0;
    while (size_ < n && !done_) step();
  }
  // One inflate call into the free part of the window, fetching input when zlib has none.
  void step() {
    if (z_.avail_in == 0 && left_ > 0) {
      size_t avail;
      in_->buffered(&avail);
      if (avail == 0) hold_->unlock();  // the server's bytes may take a while
      const unsigned char* p = in_->peek(&avail);
      z_.next_in = const_cast<unsigned char*>(p);
      z_.avail_in = static_cast<uInt>(std::min<size_t>(avail, left_));
    }
    const bool flushing = z_.avail_in == 0;  // output zlib still holds back
    const uInt given = z_.avail_in;
    const size_t room = kWindow - size_;
    z_.next_out = window_.get() + size_;
    z_.avail_out = static_cast<uInt>(room);
    int rc = inflate(&z_, Z_SYNC_FLUSH);
    const uInt used = given - z_.avail_in;
    in_->advance(used);
    left_ -= used;
    const size_t produced = room - z_.avail_out;
    size_ += produced;
    total_ += produced;
    if (total_ > bound_) fail(L"ZRLE data decodes to more than its rectangle holds.");
    if (flushing) {
      if (produced == 0 || (rc != Z_OK && rc != Z_BUF_ERROR)) done_ = true;
      return;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) fail(L"ZRLE data is not a valid zlib stream.");
    if (used == 0 && produced == 0) {  // zlib takes no more of it: the rest is read unused
      in_->advance(z_.avail_in);
      left_ -= z_.avail_in;
      z_.avail_in = 0;
      hold_->unlock();
      in_->skip(left_);
      left_ = 0;
    }
  }
  UINT8 byte() {
    if (pos_ >= size_) fail(L"ZRLE data ends inside a tile.");
    return window_[pos_++];
  }
  const unsigned char* bytes(size_t n) {
    if (size_ - pos_ < n) fail(L"ZRLE data ends inside a tile.");
    const unsigned char* p = window_.get() + pos_;
    pos_ += n;
    return p;
  }
  UINT32 cpixel(PixelReader* px, int size) {
    const unsigned char* b = bytes(static_cast<size_t>(size));
    return size == 3 ? px->fromCPixel(b) : px->fromBytes(b);
  }
  size_t runLength() {
    size_t run = 1;
    UINT8 b;
    do {
      b = byte();
      run += b;
      if (run > 64 * 64 + 255) fail(L"ZRLE run goes past the end of its tile.");
    } while (b == 255);
    return run;
  }

  z_stream z_;
  std::unique_ptr<unsigned char[]> window_;  // kWindow bytes; [pos_, size_) not decoded yet
  size_t pos_ = 0, size_ = 0;
  RfbInputStream* in_ = nullptr;  // borrowed, during decode()
  LockHolder* hold_ = nullptr;    // borrowed, during decode()
  UINT32 left_ = 0;               // compressed bytes of the rectangle not given to zlib yet
  UINT64 total_ = 0, bound_ = 0;  // inflated so far, and the most the rectangle can hold
  bool done_ = false;             // all input inflated and all output taken
};

}  // namespace

PixelReader::PixelReader(const PixelFormat& pf) : pf_(pf) {
  identity_ = !pf.bigEndian && pf.redMax == 255 && pf.greenMax == 255 && pf.blueMax == 255 &&
              pf.redShift == 16 && pf.greenShift == 8 && pf.blueShift == 0;
  UINT32 used = (static_cast<UINT32>(pf.redMax) << pf.redShift) |
                (static_cast<UINT32>(pf.greenMax) << pf.greenShift) |
                (static_cast<UINT32>(pf.blueMax) << pf.blueShift);
  cpixel_ = 4;
  cpixelHigh_ = false;
#if defined(__SSE2__)
  ssse3_ = __builtin_cpu_supports("ssse3");
#endif
  tpixel_ = pf.bpp == 32 && pf.depth == 24 && pf.trueColour && pf.redMax == 255 &&
                    pf.greenMax == 255 && pf.blueMax == 255
                ? 3
                : 4;
  if (pf.bpp == 32 && pf.depth <= 24 && pf.trueColour) {
    if ((used & 0xFF000000u) == 0)
      cpixel_ = 3;
    else if ((used & 0x000000FFu) == 0) {
      cpixel_ = 3;
      cpixelHigh_ = true;
    }
  }
}

UINT32 PixelReader::convert(UINT32 v) const {
  if (identity_) return v & 0x00FFFFFFu;
  UINT32 r = scale((v >> pf_.redShift) & pf_.redMax, pf_.redMax);
  UINT32 g = scale((v >> pf_.greenShift) & pf_.greenMax, pf_.greenMax);
  UINT32 b = scale((v >> pf_.blueShift) & pf_.blueMax, pf_.blueMax);
  return (r << 16) | (g << 8) | b;
}

#if defined(__SSE2__)
namespace {

// 3-byte pixels to 4 bytes, 16 at a time; returns how many it did (never reading past n).
__attribute__((target("ssse3"))) size_t ExpandCPixels(const unsigned char* in, UINT32* out,
                                                      size_t n) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  size_t i = 0;
  // Each load takes 16 bytes of which 12 are used: stop while 4 spare bytes remain.
  for (; i + 16 + 2 <= n; i += 16, in += 48, out += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 24));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 36));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(a, spread));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_shuffle_epi8(b, spread));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_shuffle_epi8(c, spread));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_shuffle_epi8(d, spread));
  }
  return i;
}

}  // namespace
#endif

UINT32 PixelReader::cpixelSlow(const unsigned char* b) const {
  UINT32 v = pf_.bigEndian ? (static_cast<UINT32>(b[0]) << 16) | (b[1] << 8) | b[2]
                           : (static_cast<UINT32>(b[2]) << 16) | (b[1] << 8) | b[0];
  if (cpixelHigh_) v <<= 8;
  return convert(v);
}

void PixelReader::convertRow(const unsigned char* in, UINT32* out, size_t n) const {
  size_t i = 0;
  if (identity_) {
#ifdef __SSE2__
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 8 <= n; i += 8) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 4));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 4 + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(a, mask));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_and_si128(b, mask));
    }
#endif
    for (; i < n; ++i) out[i] = fromBytes(in + i * 4);
    return;
  }
  for (; i < n; ++i) out[i] = convert(rawFromBytes(in + i * 4));
}

void PixelReader::convertCRow(const unsigned char* in, UINT32* out, size_t n) const {
  if (cpixel_ == 4) return convertRow(in, out, n);
  if (identity_) {
    size_t i = 0;
#if defined(__SSE2__)
    if (ssse3_) i = ExpandCPixels(in, out, n);
    in += i * 3;
#endif
    // Four bytes at a time, the fourth belonging to the next pixel; never past the last one.
    for (; i + 1 < n; ++i, in += 3) {
      UINT32 v;
      std::memcpy(&v, in, 4);
      out[i] = v & 0x00FFFFFFu;
    }
    if (i < n) out[i] = fromCPixel(in);
    return;
  }
  for (size_t i = 0; i < n; ++i, in += 3) out[i] = cpixelSlow(in);
}

UINT32 PixelReader::rawFromBytes(const unsigned char* b) const {
  return pf_.bigEndian ? (static_cast<UINT32>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]
                       : (static_cast<UINT32>(b[3]) << 24) | (b[2] << 16) | (b[1] << 8) | b[0];
}

UINT32 PixelReader::fromTPixel(const unsigned char* b) const {
  if (tpixel_ == 3) return (static_cast<UINT32>(b[0]) << 16) | (b[1] << 8) | b[2];
  return fromBytes(b);
}

void PixelReader::components(UINT32 v, UINT32 c[3]) const {
  c[0] = (v >> pf_.redShift) & pf_.redMax;
  c[1] = (v >> pf_.greenShift) & pf_.greenMax;
  c[2] = (v >> pf_.blueShift) & pf_.blueMax;
}

UINT32 PixelReader::fromComponents(const UINT32 c[3]) const {
  return (scale(c[0], pf_.redMax) << 16) | (scale(c[1], pf_.greenMax) << 8) |
         scale(c[2], pf_.blueMax);
}

UINT32 PixelReader::readPixel(RfbInputStream* in) {
  unsigned char b[4];
  in->readFully(b, 4);
  return fromBytes(b);
}

DecoderTable::DecoderTable() {
  table_[kEncodingRaw] = std::make_unique<RawDecoder>();
  table_[kEncodingCopyRect] = std::make_unique<CopyRectDecoder>();
  table_[kEncodingRRE] = std::make_unique<RreDecoder>();
  table_[kEncodingHextile] = std::make_unique<HextileDecoder>();
  table_[kEncodingZRLE] = std::make_unique<ZrleDecoder>();
  table_[kEncodingTight] = MakeTightDecoder();
}

Decoder* DecoderTable::find(INT32 encoding) {
  auto it = table_.find(encoding);
  return it == table_.end() ? nullptr : it->second.get();
}

void DecoderTable::resetAll() {
  for (auto& entry : table_) entry.second->reset();
}

}  // namespace rfb
