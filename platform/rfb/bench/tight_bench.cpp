// Decoder benchmark for Tight (7), with and without JPEG: a synthetic 1920x1080 session of
// desktop-like frames is encoded into memory once, then decoded by the engine's decoder and,
// for the bare cost, by zlib inflate of the same streams plus libjpeg-turbo decode of the same
// JPEG rectangles. The engine's picture is checked first against the drawn frame (and, for
// JPEG rectangles, against libjpeg-turbo's own decode of the same data); then min and median of
// several runs of both and their ratios are printed. Not a test: CI builds it, nobody runs it.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/rfb/bench/bench_jpeg.h"
#include "platform/rfb/bench/bench_picture.h"
#include "platform/rfb/decoders.h"
#include "platform/rfb/remote_viewer_core.h"

namespace {

using rfb_bench::kHeight;
using rfb_bench::kWidth;
const int kFrames = 12, kBlockW = 240, kBlockH = 120;
const int kJpegQuality = 80;

// One Tight rectangle as the server sent it, plus what the bare cost needs.
struct Piece {
  rfb::Rect rect;
  int stream = -1;                   // -1: no zlib data (fill, JPEG or data under 12 bytes)
  std::vector<unsigned char> zdata;  // the stream's output for this rectangle
  size_t rawSize = 0;                // what it inflates to
  bool jpeg = false;
  std::vector<unsigned char> jpegData;
};

struct Session {
  std::vector<unsigned char> wire;  // the Tight payloads of every rectangle, in order
  std::vector<Piece> pieces;
};

void DrawFrame(int frame, std::vector<UINT32>* pic) {
  std::vector<uint32_t> desktop;
  rfb_bench::DrawDesktop(frame, &desktop);
  pic->assign(desktop.begin(), desktop.end());
}

void PutCompact(std::vector<unsigned char>* w, size_t n) {
  w->push_back(static_cast<unsigned char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
  if (n > 0x7F) {
    w->push_back(static_cast<unsigned char>(((n >> 7) & 0x7F) | (n > 0x3FFF ? 0x80 : 0)));
    if (n > 0x3FFF) w->push_back(static_cast<unsigned char>(n >> 14));
  }
}

void PutPixel(std::vector<unsigned char>* w, UINT32 c) {
  w->push_back(static_cast<unsigned char>(c >> 16));
  w->push_back(static_cast<unsigned char>(c >> 8));
  w->push_back(static_cast<unsigned char>(c));
}

class Encoder {
 public:
  Encoder() {
    for (z_stream& z : z_) {
      std::memset(&z, 0, sizeof(z));
      deflateInit(&z, 6);
    }
  }
  ~Encoder() {
    for (z_stream& z : z_) deflateEnd(&z);
  }

  void block(const std::vector<UINT32>& pic, const rfb::Rect& r, bool useJpeg, Session* s) {
    const int w = r.width(), h = r.height();
    std::vector<UINT32> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      std::memcpy(&px[static_cast<size_t>(y) * w],
                  &pic[static_cast<size_t>(r.top + y) * kWidth + r.left],
                  static_cast<size_t>(w) * 4);
    std::set<UINT32> colours;
    for (UINT32 c : px) {
      colours.insert(c);
      if (colours.size() > 256) break;
    }
    Piece piece;
    piece.rect = r;
    std::vector<unsigned char>& wire = s->wire;
    if (colours.size() == 1) {
      wire.push_back(0x80);
      PutPixel(&wire, px[0]);
    } else if (colours.size() <= 256) {
      std::vector<UINT32> palette(colours.begin(), colours.end());
      const int stream = palette.size() == 2 ? 1 : 2;
      wire.push_back(static_cast<unsigned char>((0x4 | stream) << 4));
      wire.push_back(1);
      wire.push_back(static_cast<unsigned char>(palette.size() - 1));
      for (UINT32 c : palette) PutPixel(&wire, c);
      std::vector<unsigned char> data;
      if (palette.size() == 2) {
        const int rowBytes = (w + 7) / 8;
        data.assign(static_cast<size_t>(rowBytes) * h, 0);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (px[static_cast<size_t>(y) * w + x] == palette[1])
              data[static_cast<size_t>(y) * rowBytes + x / 8] |=
                  static_cast<unsigned char>(0x80 >> (x % 8));
      } else {
        for (UINT32 c : px)
          data.push_back(static_cast<unsigned char>(
              std::lower_bound(palette.begin(), palette.end(), c) - palette.begin()));
      }
      compressed(stream, data, &piece, &wire);
    } else if (useJpeg) {
      piece.jpeg = true;
      piece.jpegData = rfb_bench::EncodeJpeg(px.data(), w, h, kJpegQuality);
      wire.push_back(0x90);
      PutCompact(&wire, piece.jpegData.size());
      wire.insert(wire.end(), piece.jpegData.begin(), piece.jpegData.end());
    } else {
      wire.push_back(0x00);  // copy filter, stream 0
      std::vector<unsigned char> data;
      for (UINT32 c : px) PutPixel(&data, c);
      compressed(0, data, &piece, &wire);
    }
    s->pieces.push_back(std::move(piece));
  }

 private:
  void compressed(int stream, const std::vector<unsigned char>& data, Piece* piece,
                  std::vector<unsigned char>* wire) {
    if (data.size() < 12) {
      wire->insert(wire->end(), data.begin(), data.end());
      return;
    }
    z_stream& z = z_[stream];
    std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
    z.next_in = const_cast<unsigned char*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    PutCompact(wire, out.size());
    wire->insert(wire->end(), out.begin(), out.end());
    piece->stream = stream;
    piece->zdata = std::move(out);
    piece->rawSize = data.size();
  }
  z_stream z_[4];
};

Session Record(bool useJpeg) {
  Session s;
  Encoder enc;
  std::vector<UINT32> pic(static_cast<size_t>(kWidth) * kHeight);
  for (int f = 0; f < kFrames; ++f) {
    DrawFrame(f, &pic);
    for (int y = 0; y < kHeight; y += kBlockH)
      for (int x = 0; x < kWidth; x += kBlockW)
        enc.block(pic,
                  rfb::Rect(x, y, std::min(x + kBlockW, kWidth), std::min(y + kBlockH, kHeight)),
                  useJpeg, &s);
  }
  return s;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The engine's decoder over the recorded bytes.
double DecodeWithEngine(const Session& s, rfb::FrameBuffer* fb) {
  std::unique_ptr<rfb::Decoder> tight = rfb::MakeTightDecoder();
  rfb::PixelReader px{rfb::PixelFormat()};
  rfb::RfbInputStream in(s.wire.data(), s.wire.size());
  auto t0 = std::chrono::steady_clock::now();
  for (const Piece& p : s.pieces) tight->decode(&in, fb, p.rect, &px);
  return Seconds(t0);
}

// zlib inflate of the same streams and libjpeg-turbo decode of the same JPEG rectangles.
double DecodeBare(const Session& s) {
  z_stream z[4];
  for (z_stream& x : z) {
    std::memset(&x, 0, sizeof(x));
    inflateInit(&x);
  }
  std::vector<unsigned char> out(static_cast<size_t>(kBlockW) * kBlockH * 4);
  std::vector<uint32_t> pixels(static_cast<size_t>(kBlockW) * kBlockH);
  auto t0 = std::chrono::steady_clock::now();
  for (const Piece& p : s.pieces) {
    if (p.jpeg) {
      rfb_bench::DecodeJpeg(p.jpegData.data(), p.jpegData.size(), p.rect.width(), p.rect.height(),
                            pixels.data());
    } else if (p.stream >= 0) {
      z_stream& x = z[p.stream];
      x.next_in = const_cast<unsigned char*>(p.zdata.data());
      x.avail_in = static_cast<uInt>(p.zdata.size());
      x.next_out = out.data();
      x.avail_out = static_cast<uInt>(p.rawSize);
      inflate(&x, Z_SYNC_FLUSH);
    }
  }
  double t = Seconds(t0);
  for (z_stream& x : z) inflateEnd(&x);
  return t;
}

// What the engine must show after the whole session: the last frame as drawn, except that
// JPEG rectangles show libjpeg-turbo's own decode of their data.
std::vector<UINT32> Expected(const Session& s) {
  std::vector<UINT32> pic(static_cast<size_t>(kWidth) * kHeight);
  DrawFrame(kFrames - 1, &pic);
  std::vector<uint32_t> block(static_cast<size_t>(kBlockW) * kBlockH);
  // Every frame has the same blocks; only the last frame's are still shown.
  const size_t perFrame = s.pieces.size() / kFrames;
  for (size_t i = s.pieces.size() - perFrame; i < s.pieces.size(); ++i) {
    const Piece& p = s.pieces[i];
    if (!p.jpeg) continue;
    const int w = p.rect.width(), h = p.rect.height();
    if (!rfb_bench::DecodeJpeg(p.jpegData.data(), p.jpegData.size(), w, h, block.data())) return {};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pic[static_cast<size_t>(p.rect.top + y) * kWidth + p.rect.left + x] =
            block[static_cast<size_t>(y) * w + x] & 0x00FFFFFFu;
  }
  return pic;
}

bool SamePicture(const rfb::FrameBuffer& fb, const std::vector<UINT32>& expected) {
  if (expected.size() != static_cast<size_t>(kWidth) * kHeight) return false;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (fb.row(y)[x] != expected[static_cast<size_t>(y) * kWidth + x]) {
        std::printf("pixel (%d, %d) is %06x, expected %06x\n", x, y, fb.row(y)[x],
                    expected[static_cast<size_t>(y) * kWidth + x]);
        return false;
      }
  return true;
}

struct Stats {
  double min, median;
};

Stats Summarize(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2]};
}

}  // namespace

int main() {
  const int kRuns = 7;
  rfb::FrameBuffer fb;
  if (!fb.setProperties(kWidth, kHeight, rfb::PixelFormat())) {
    std::printf("cannot create the picture\n");
    return 1;
  }
  for (bool useJpeg : {false, true}) {
    Session s = Record(useJpeg);
    std::vector<double> engine, bare;
    try {
      DecodeWithEngine(s, &fb);
      if (!SamePicture(fb, Expected(s))) {
        std::printf("MISMATCH: the engine's picture differs (%s)\n",
                    useJpeg ? "with JPEG" : "without JPEG");
        return 1;
      }
      for (int round = 0; round < kRuns; ++round) {
        engine.push_back(DecodeWithEngine(s, &fb));
        bare.push_back(DecodeBare(s));
      }
    } catch (const rfb::RfbException& e) {
      std::printf("decoding failed: %ls\n", e.message.c_str());
      return 1;
    }
    const Stats e = Summarize(engine), b = Summarize(bare);
    std::printf(
        "Tight %s: %d frames of %dx%d, %zu rectangles, %.1f MB on the wire, %d runs\n"
        "  engine        min %7.1f ms  median %7.1f ms  (%.1f frames/s)\n"
        "  zlib%-9s min %7.1f ms  median %7.1f ms\n"
        "  ratio         min %.2fx  median %.2fx\n",
        useJpeg ? "with JPEG" : "without JPEG", kFrames, kWidth, kHeight, s.pieces.size(),
        s.wire.size() / 1048576.0, kRuns, e.min * 1000, e.median * 1000, kFrames / e.median,
        useJpeg ? "+libjpeg" : "", b.min * 1000, b.median * 1000, e.min / b.min,
        e.median / b.median);
  }
  return 0;
}
