// Raw, Hextile and ZRLE from memory in formats other than the picture's own: the fast paths of
// the viewer's format must not be taken for them, and every tile kind must convert alike.
#include "platform/rfb/decoders.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/rfb/remote_viewer_core.h"

namespace {

using namespace rfb;

const int kW = 70, kH = 20;  // partial tiles on the right and at the bottom

struct Format {
  const char* label;
  PixelFormat pf;
};

std::vector<Format> Formats() {
  std::vector<Format> out;
  out.push_back({"own", PixelFormat()});
  PixelFormat be565;
  be565.depth = 16;
  be565.bigEndian = true;
  be565.redMax = 31, be565.greenMax = 63, be565.blueMax = 31;
  be565.redShift = 11, be565.greenShift = 5, be565.blueShift = 0;
  out.push_back({"big-endian 565", be565});
  PixelFormat bgr;
  bgr.redShift = 0, bgr.blueShift = 16;
  out.push_back({"blue high", bgr});
  PixelFormat high;  // the used bits in the top three bytes
  high.redShift = 24, high.greenShift = 16, high.blueShift = 8;
  out.push_back({"top bytes", high});
  return out;
}

UINT32 Scale(UINT32 v, UINT32 max) { return (v * 255 + max / 2) / max; }

// Five colours in runs of five pixels, shifted every three rows.
int ColourIndex(int x, int y) { return (x / 5 + y / 3) % 5; }

struct Picture {
  PixelFormat pf;
  UINT32 wire[5];      // the colours' wire values
  UINT32 expected[5];  // and what they decode to
  UINT32 used;         // the bits the components take; the others are sent set
  explicit Picture(const PixelFormat& f) : pf(f) {
    used = (UINT32{pf.redMax} << pf.redShift) | (UINT32{pf.greenMax} << pf.greenShift) |
           (UINT32{pf.blueMax} << pf.blueShift);
    for (int i = 0; i < 5; ++i) {
      UINT32 r = (37 * i + 3) % (pf.redMax + 1), g = (91 * i + 7) % (pf.greenMax + 1),
             b = (53 * i + 11) % (pf.blueMax + 1);
      wire[i] = (r << pf.redShift) | (g << pf.greenShift) | (b << pf.blueShift);
      expected[i] =
          (Scale(r, pf.redMax) << 16) | (Scale(g, pf.greenMax) << 8) | Scale(b, pf.blueMax);
    }
  }
  void put(std::vector<unsigned char>* o, UINT32 v, int size) const {
    v |= ~used;
    if (size == 3 && (used & 0xFF) == 0) v >>= 8;  // a compact pixel of the top three bytes
    for (int i = 0; i < size; ++i) {
      int shift = pf.bigEndian ? 8 * (size - 1 - i) : 8 * i;
      o->push_back(static_cast<unsigned char>(v >> shift));
    }
  }
  void pixel(std::vector<unsigned char>* o, int x, int y, int size = 4) const {
    put(o, wire[ColourIndex(x, y)], size);
  }
};

std::vector<unsigned char> Hextile(const Picture& p) {
  std::vector<unsigned char> o;
  int n = 0;
  for (int ty = 0; ty < kH; ty += 16)
    for (int tx = 0; tx < kW; tx += 16, ++n) {
      int tw = std::min(16, kW - tx), th = std::min(16, kH - ty);
      if (n % 2 == 0) {  // raw
        o.push_back(1);
        for (int y = 0; y < th; ++y)
          for (int x = 0; x < tw; ++x) p.pixel(&o, tx + x, ty + y);
        continue;
      }
      // Background of the first pixel, coloured subrectangles for the other runs.
      o.push_back(2 | 8 | 16);
      p.pixel(&o, tx, ty);
      size_t count = o.size();
      o.push_back(0);
      for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw;) {
          int e = x + 1;
          while (e < tw && ColourIndex(tx + e, ty + y) == ColourIndex(tx + x, ty + y)) ++e;
          if (ColourIndex(tx + x, ty + y) != ColourIndex(tx, ty)) {
            p.pixel(&o, tx + x, ty + y);
            o.push_back(static_cast<unsigned char>((x << 4) | y));
            o.push_back(static_cast<unsigned char>((e - x - 1) << 4));
            ++o[count];
          }
          x = e;
        }
    }
  return o;
}

// The ZRLE tiles of the whole picture, every tile in subencoding `kind`.
std::vector<unsigned char> ZrleTiles(const Picture& p, int cps, int kind, bool badIndex) {
  std::vector<unsigned char> o;
  for (int tx = 0; tx < kW; tx += 64) {
    int tw = std::min(64, kW - tx);
    if (kind == 0) {  // raw
      o.push_back(0);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < tw; ++x) p.pixel(&o, tx + x, y, cps);
    } else if (kind == 1) {  // packed, 5 colours at 4 bits
      o.push_back(5);
      for (UINT32 w : p.wire) p.put(&o, w, cps);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < tw; x += 2) {
          int a = ColourIndex(tx + x, y), b = x + 1 < tw ? ColourIndex(tx + x + 1, y) : 0;
          if (badIndex && y == kH - 1) a = 7;
          o.push_back(static_cast<unsigned char>((a << 4) | b));
        }
    } else {  // run-length, plain (2) or through the palette (3); runs cross rows
      o.push_back(kind == 2 ? 128 : 128 | 5);
      if (kind == 3)
        for (UINT32 w : p.wire) p.put(&o, w, cps);
      int total = tw * kH;
      for (int i = 0; i < total;) {
        int c = ColourIndex(tx + i % tw, i / tw), e = i + 1;
        while (e < total && ColourIndex(tx + e % tw, e / tw) == c) ++e;
        int run = e - i;
        if (kind == 2) p.put(&o, p.wire[c], cps);
        if (kind == 3) o.push_back(static_cast<unsigned char>(run == 1 ? c : 128 | c));
        if (kind == 2 || run > 1) {
          for (run -= 1; run >= 255; run -= 255) o.push_back(255);
          o.push_back(static_cast<unsigned char>(run));
        }
        i = e;
      }
    }
  }
  return o;
}

// A ZRLE payload: the length, then the tiles through the session's zlib stream.
std::vector<unsigned char> Compress(z_stream* z, std::vector<unsigned char> tiles) {
  std::vector<unsigned char> out(4 + 16384);
  z->next_in = tiles.data();
  z->avail_in = static_cast<uInt>(tiles.size());
  z->next_out = out.data() + 4;
  z->avail_out = 16384;
  deflate(z, Z_SYNC_FLUSH);
  UINT32 n = 16384 - z->avail_out;
  out.resize(4 + n);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(n >> (24 - 8 * i));
  return out;
}

bool Matches(const FrameBuffer& fb, const Picture& p, std::string* where) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (fb.row(y)[x] != p.expected[ColourIndex(x, y)]) {
        *where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return false;
      }
  return true;
}

TEST(Decoders, EveryTileKindConvertsEachFormat) {
  for (const Format& f : Formats()) {
    Picture p(f.pf);
    PixelReader px(f.pf);
    DecoderTable table;
    FrameBuffer fb;
    ASSERT_TRUE(fb.setProperties(kW, kH, f.pf)) << f.label;
    const Rect all(0, 0, kW, kH);
    auto decode = [&](INT32 encoding, const std::vector<unsigned char>& data, const char* what) {
      fb.fillRect(all, 0);
      RfbInputStream in(data.data(), data.size());
      table.find(encoding)->decode(&in, &fb, all, &px);
      std::string where;
      EXPECT_TRUE(Matches(fb, p, &where)) << f.label << ", " << what << " at " << where;
    };
    std::vector<unsigned char> raw;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) p.pixel(&raw, x, y);
    decode(kEncodingRaw, raw, "Raw");
    decode(kEncodingHextile, Hextile(p), "Hextile");

    z_stream z;
    std::memset(&z, 0, sizeof(z));
    deflateInit(&z, 6);
    for (int kind = 0; kind < 4; ++kind) {
      const char* names[] = {"ZRLE raw", "ZRLE packed", "ZRLE plain runs", "ZRLE palette runs"};
      decode(kEncodingZRLE, Compress(&z, ZrleTiles(p, px.cpixelSize(), kind, false)), names[kind]);
    }
    deflateEnd(&z);
  }
}

// An index past a palette of five in a 4-bit packed tile, on the last row of the first tile.
TEST(Decoders, PackedIndexPastThePaletteIsRefused) {
  for (const Format& f : Formats()) {
    Picture p(f.pf);
    PixelReader px(f.pf);
    DecoderTable table;
    FrameBuffer fb;
    ASSERT_TRUE(fb.setProperties(kW, kH, f.pf));
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    deflateInit(&z, 6);
    std::vector<unsigned char> out = Compress(&z, ZrleTiles(p, px.cpixelSize(), 1, true));
    deflateEnd(&z);
    RfbInputStream in(out.data(), out.size());
    try {
      table.find(kEncodingZRLE)->decode(&in, &fb, Rect(0, 0, kW, kH), &px);
      ADD_FAILURE() << f.label << ": accepted";
    } catch (const RfbException& e) {
      EXPECT_NE(e.message.find(L"palette index out of range"), std::wstring::npos)
          << f.label << ": " << std::string(e.message.begin(), e.message.end());
    }
  }
}

}  // namespace
