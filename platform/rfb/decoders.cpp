#include "platform/rfb/decoders.h"

#include <cstring>
#include <string>

#include "platform/rfb/rfb_exception.h"
#include "platform/rfb/remote_viewer_core.h"

namespace rfb {
namespace {

[[noreturn]] void fail(const std::wstring& what) { throw RfbException(what); }

UINT32 scale(UINT32 v, UINT16 max) { return max == 255 ? v : (v * 255 + max / 2) / max; }

// Raw (0): width x height pixels, row by row.
class RawDecoder : public Decoder {
 public:
  void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) override {
    std::vector<unsigned char> line(static_cast<size_t>(r.width()) * 4);
    for (int y = r.top; y < r.bottom; ++y) {
      in->readFully(line.data(), line.size());
      AutoLock l(fb->lock());
      UINT32* out = fb->row(y) + r.left;
      for (int x = 0; x < r.width(); ++x) out[x] = px->fromBytes(&line[static_cast<size_t>(x) * 4]);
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
      UINT32 colour = px->readPixel(in);
      int x = in->readU16(), y = in->readU16(), w = in->readU16(), h = in->readU16();
      if (x + w > r.width() || y + h > r.height()) fail(L"RRE subrectangle lies outside its rectangle.");
      AutoLock l(fb->lock());
      fb->fillRect(Rect::fromXYWH(r.left + x, r.top + y, w, h), colour);
    }
  }
};

// Hextile (5): 16x16 tiles with background/foreground carried from tile to tile.
class HextileDecoder : public Decoder {
 public:
  void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) override {
    UINT32 bg = 0, fg = 0;
    std::vector<unsigned char> raw(16 * 16 * 4);
    for (int ty = r.top; ty < r.bottom; ty += 16) {
      for (int tx = r.left; tx < r.right; tx += 16) {
        Rect t(tx, ty, tx + 16 < r.right ? tx + 16 : r.right, ty + 16 < r.bottom ? ty + 16 : r.bottom);
        UINT8 sub = in->readU8();
        if (sub & 1) {  // raw tile
          size_t n = static_cast<size_t>(t.width()) * t.height() * 4;
          in->readFully(raw.data(), n);
          AutoLock l(fb->lock());
          for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x)
              fb->row(t.top + y)[t.left + x] =
                  px->fromBytes(&raw[(static_cast<size_t>(y) * t.width() + x) * 4]);
          continue;
        }
        if (sub & 2) bg = px->readPixel(in);
        if (sub & 4) fg = px->readPixel(in);
        {
          AutoLock l(fb->lock());
          fb->fillRect(t, bg);
        }
        if (!(sub & 8)) continue;
        int n = in->readU8();
        for (int i = 0; i < n; ++i) {
          UINT32 colour = (sub & 16) ? px->readPixel(in) : fg;
          UINT8 xy = in->readU8(), wh = in->readU8();
          int x = xy >> 4, y = xy & 15, w = (wh >> 4) + 1, h = (wh & 15) + 1;
          if (x + w > t.width() || y + h > t.height())
            fail(L"Hextile subrectangle lies outside its tile.");
          AutoLock l(fb->lock());
          fb->fillRect(Rect::fromXYWH(t.left + x, t.top + y, w, h), colour);
        }
      }
    }
  }
};

// ZRLE (16): one zlib stream per session; 64x64 tiles of raw, solid, packed-palette or
// run-length data.
class ZrleDecoder : public Decoder {
 public:
  ZrleDecoder() { init(); }
  ~ZrleDecoder() override { inflateEnd(&z_); }
  void reset() override {
    inflateEnd(&z_);
    init();
  }

  void decode(RfbInputStream* in, FrameBuffer* fb, const Rect& r, PixelReader* px) override {
    UINT32 length = in->readU32();
    if (length > CoreLimits::kMaxZlibData) fail(L"ZRLE data is too long.");
    // Read what the server sends, never more than it actually delivered.
    std::vector<unsigned char> packed;
    for (UINT32 got = 0; got < length;) {
      UINT32 chunk = length - got < 65536 ? length - got : 65536;
      packed.resize(got + chunk);
      in->readFully(packed.data() + got, chunk);
      got += chunk;
    }
    // The decoded tiles can never exceed this: 1 subencoding byte, a 127-entry palette and
    // 4 bytes per pixel (a one-pixel run with its length byte) per tile.
    UINT64 tiles = static_cast<UINT64>((r.width() + 63) / 64) * ((r.height() + 63) / 64);
    UINT64 bound = static_cast<UINT64>(r.width()) * r.height() * 5 + tiles * (1 + 127 * 4) + 16;
    data_.clear();
    z_.next_in = packed.data();
    z_.avail_in = static_cast<uInt>(packed.size());
    unsigned char out[65536];
    while (z_.avail_in > 0) {
      z_.next_out = out;
      z_.avail_out = sizeof(out);
      int rc = inflate(&z_, Z_SYNC_FLUSH);
      if (rc != Z_OK && rc != Z_BUF_ERROR) fail(L"ZRLE data is not a valid zlib stream.");
      size_t produced = sizeof(out) - z_.avail_out;
      if (data_.size() + produced > bound) fail(L"ZRLE data decodes to more than its rectangle holds.");
      data_.insert(data_.end(), out, out + produced);
      if (rc == Z_BUF_ERROR && produced == 0) break;
    }
    // Output still held back by zlib after the input ran out.
    for (;;) {
      z_.next_out = out;
      z_.avail_out = sizeof(out);
      int rc = inflate(&z_, Z_SYNC_FLUSH);
      size_t produced = sizeof(out) - z_.avail_out;
      if (data_.size() + produced > bound) fail(L"ZRLE data decodes to more than its rectangle holds.");
      data_.insert(data_.end(), out, out + produced);
      if (produced == 0 || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
    }
    pos_ = 0;
    const int cps = px->cpixelSize();
    std::vector<UINT32> tile(64 * 64);
    for (int ty = r.top; ty < r.bottom; ty += 64) {
      for (int tx = r.left; tx < r.right; tx += 64) {
        int tw = r.right - tx < 64 ? r.right - tx : 64, th = r.bottom - ty < 64 ? r.bottom - ty : 64;
        size_t area = static_cast<size_t>(tw) * th;
        UINT8 sub = byte();
        bool rle = (sub & 128) != 0;
        int paletteSize = sub & 127;
        UINT32 palette[128];
        if (rle && paletteSize == 1) fail(L"ZRLE tile uses an unknown subencoding.");
        if (!rle && paletteSize > 16) fail(L"ZRLE tile uses an unknown subencoding.");
        for (int i = 0; i < paletteSize; ++i) palette[i] = cpixel(px, cps);
        if (!rle && paletteSize == 0) {
          for (size_t i = 0; i < area; ++i) tile[i] = cpixel(px, cps);
        } else if (!rle && paletteSize == 1) {
          std::fill(tile.begin(), tile.begin() + area, palette[0]);
        } else if (!rle) {
          int bits = paletteSize == 2 ? 1 : paletteSize <= 4 ? 2 : 4;
          for (int y = 0; y < th; ++y) {
            int shift = 8;
            UINT8 b = 0;
            for (int x = 0; x < tw; ++x) {
              if (shift == 8 || shift <= 0) {
                b = byte();
                shift = 8;
              }
              shift -= bits;
              int index = (b >> shift) & ((1 << bits) - 1);
              if (index >= paletteSize) fail(L"ZRLE palette index out of range.");
              tile[static_cast<size_t>(y) * tw + x] = palette[index];
            }
          }
        } else {
          size_t i = 0;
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
            std::fill(tile.begin() + i, tile.begin() + i + run, colour);
            i += run;
          }
        }
        AutoLock l(fb->lock());
        for (int y = 0; y < th; ++y)
          std::memcpy(fb->row(ty + y) + tx, &tile[static_cast<size_t>(y) * tw], static_cast<size_t>(tw) * 4);
      }
    }
  }

 private:
  void init() {
    std::memset(&z_, 0, sizeof(z_));
    inflateInit(&z_);
  }
  UINT8 byte() {
    if (pos_ >= data_.size()) fail(L"ZRLE data ends inside a tile.");
    return data_[pos_++];
  }
  UINT32 cpixel(PixelReader* px, int size) {
    if (data_.size() - pos_ < static_cast<size_t>(size) || pos_ > data_.size())
      fail(L"ZRLE data ends inside a tile.");
    UINT32 v = size == 3 ? px->fromCPixel(&data_[pos_]) : px->fromBytes(&data_[pos_]);
    pos_ += static_cast<size_t>(size);
    return v;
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
  std::vector<unsigned char> data_;
  size_t pos_ = 0;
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
  tpixel_ = pf.bpp == 32 && pf.depth == 24 && pf.trueColour && pf.redMax == 255 &&
                    pf.greenMax == 255 && pf.blueMax == 255
                ? 3
                : 4;
  if (pf.bpp == 32 && pf.depth <= 24 && pf.trueColour) {
    if ((used & 0xFF000000u) == 0) cpixel_ = 3;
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

UINT32 PixelReader::fromBytes(const unsigned char* b) const {
  UINT32 v = pf_.bigEndian ? (static_cast<UINT32>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]
                           : (static_cast<UINT32>(b[3]) << 24) | (b[2] << 16) | (b[1] << 8) | b[0];
  return convert(v);
}

UINT32 PixelReader::fromCPixel(const unsigned char* b) const {
  UINT32 v = pf_.bigEndian ? (static_cast<UINT32>(b[0]) << 16) | (b[1] << 8) | b[2]
                           : (static_cast<UINT32>(b[2]) << 16) | (b[1] << 8) | b[0];
  if (cpixelHigh_) v <<= 8;
  return convert(v);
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
