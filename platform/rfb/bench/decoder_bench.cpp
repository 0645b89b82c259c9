// Decoder benchmark for Raw (0), Hextile (5) and ZRLE (16): a synthetic 1920x1080 session of
// desktop-like frames is encoded into memory once, then decoded by the engine's decoders and,
// for the bare cost in the same process, by memcpy (Raw), a plain Hextile decoder written here
// (Hextile) and zlib inflate of the same streams (ZRLE). Every decoded frame is checked against
// the drawn picture before anything is timed. Prints min and median of several runs and their
// ratios. Raw is measured once more through a loopback socket: the engine's connection and
// stream beside recv straight into the picture. Not a test: CI builds it and nobody runs it
// automatically.
#include <windows.h>
#include <winsock2.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/rfb/bench/bench_picture.h"
#include "platform/rfb/decoders.h"
#include "platform/rfb/remote_viewer_core.h"

namespace {

using rfb_bench::kHeight;
using rfb_bench::kWidth;
// An odd number of runs gives the median a true middle element.
const int kFrames = 8, kRuns = 7;
const rfb::Rect kFull(0, 0, kWidth, kHeight);

using Picture = std::vector<uint32_t>;

// One frame's payload: the rectangle covers the whole picture.
struct Session {
  std::vector<unsigned char> wire;                // every frame's payload, in order
  std::vector<size_t> frameEnd;                   // wire offset after each frame
  // These are the same bytes as in wire but without the 4-byte length before each frame, so the
  // baseline can hand them straight to inflate.
  std::vector<std::vector<unsigned char>> zdata;  // ZRLE: each frame's zlib bytes
  std::vector<size_t> zraw;                       // ZRLE: what each inflates to
};

// 0x3a6ea5 goes out as a5 6e 3a 00.
void Put32(std::vector<unsigned char>* w, uint32_t c) {  // a wire pixel, little-endian
  for (int i = 0; i < 4; ++i) w->push_back(static_cast<unsigned char>(c >> (8 * i)));
}

// The top byte is left out: 0x3a6ea5 goes out as a5 6e 3a.
void Put24(std::vector<unsigned char>* w, uint32_t c) {  // a ZRLE compact pixel
  for (int i = 0; i < 3; ++i) w->push_back(static_cast<unsigned char>(c >> (8 * i)));
}

// --- Raw ---

void EncodeRaw(const Picture& pic, Session* s) {
  // A frame adds 1920 * 1080 * 4 = 8294400 bytes and no header, so the memcpy baseline can compute
  // where any row starts.
  for (uint32_t c : pic) Put32(&s->wire, c);
}

// --- Hextile: background, foreground and subrectangles as a server's encoder picks them ---

class HextileEncoder {
 public:
  void frame(const Picture& pic, Session* s) {
    haveBg_ = haveFg_ = false;  // colours carry only within a rectangle
    // Tiles go left to right, then down, and a decoder must follow the same order because colours
    // carry from tile to tile. 1080 is 67 * 16 + 8, so the last row of tiles is 8 pixels high.
    for (int ty = 0; ty < kHeight; ty += 16)
      for (int tx = 0; tx < kWidth; tx += 16)
        tile(pic, tx, ty, std::min(16, kWidth - tx), std::min(16, kHeight - ty), &s->wire);
  }

 private:
  void tile(const Picture& pic, int tx, int ty, int tw, int th, std::vector<unsigned char>* w) {
    auto at = [&](int x, int y) { return pic[static_cast<size_t>(ty + y) * kWidth + tx + x]; };
    std::map<uint32_t, int> counts;
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) ++counts[at(x, y)];
    // The map is sorted and the comparison strict, so when counts tie the numerically lowest
    // colour becomes the background.
    uint32_t bg = counts.begin()->first;
    for (auto& e : counts)
      if (e.second > counts[bg]) bg = e.first;
    // Horizontal runs of colours other than the background.
    struct Sub {
      uint32_t c;
      int x, y, w;
    };
    std::vector<Sub> subs;
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw;) {
        // A run stops at the tile's right edge and is one row high; equal runs on neighbouring
        // rows are not merged.
        uint32_t c = at(x, y);
        int e = x + 1;
        while (e < tw && at(e, y) == c) ++e;
        if (c != bg) subs.push_back({c, x, y, e - x});
        x = e;
      }
    // With exactly two colours all the runs share one foreground, so a subrectangle needs 2 bytes
    // instead of 6.
    const bool two = counts.size() == 2;
    const size_t rawSize = static_cast<size_t>(tw) * th * 4;
    const size_t subSize = 4 + 1 + subs.size() * (two ? 2 : 6);
    // The count must fit in one byte, and the tile must beat raw. A full tile is 1024 bytes raw;
    // with more than two colours, 169 runs take 5 + 169 * 6 = 1019 bytes and are kept, while 170
    // take 1025 and go raw.
    if (subs.size() > 255 || subSize >= rawSize) {
      w->push_back(1);
      for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) Put32(w, at(x, y));
      haveBg_ = haveFg_ = false;  // a raw tile leaves them undefined for an encoder
      return;
    }
    unsigned char sub = 0;
    // A background equal to the previous tile's is not sent again, so a flat tile in the same
    // colour costs a single zero byte.
    const bool newBg = !haveBg_ || bg != bg_;
    if (newBg) sub |= 2;
    bool newFg = false;
    if (!subs.empty()) {
      // Mask bits: 1 raw, 2 background follows, 4 foreground follows, 8 subrectangles follow, 16
      // each subrectangle has its own colour.
      sub |= 8;
      if (two) {
        newFg = !haveFg_ || subs[0].c != fg_;
        if (newFg) sub |= 4;
      } else {
        sub |= 16;
      }
    }
    // The order is fixed: mask, background, foreground, count, subrectangles. PlainHextile reads
    // the fields in this order.
    w->push_back(sub);
    if (newBg) Put32(w, bg);
    if (newFg) Put32(w, subs[0].c);
    bg_ = bg;
    haveBg_ = true;
    if (two && !subs.empty()) {
      fg_ = subs[0].c;
      haveFg_ = true;
    }
    if (!(sub & 8)) return;
    w->push_back(static_cast<unsigned char>(subs.size()));
    for (const Sub& s : subs) {
      if (sub & 16) Put32(w, s.c);
      // Position and size are packed in nibbles, sizes less one. A run of 4 pixels at x 3, y 5
      // becomes 0x35 0x30; the low nibble 0 means a height of 1.
      w->push_back(static_cast<unsigned char>((s.x << 4) | s.y));
      w->push_back(static_cast<unsigned char>((s.w - 1) << 4));
    }
    // After a tile with its own colours the foreground counts as unknown, so the next two-colour
    // tile sends it again.
    if (sub & 16) haveFg_ = false;
  }

  // The last colours sent; they mean something only while the matching flag below is true.
  uint32_t bg_ = 0, fg_ = 0;
  bool haveBg_ = false, haveFg_ = false;
};

// The bare cost: a plain decoder of the same data, straight from memory into a picture.
const unsigned char* PlainHextile(const unsigned char* p, Picture* pic) {
  // Kept across tiles, since a tile without bit 2 or 4 reuses the last colour. The encoder sends a
  // background before the first tile that needs one.
  uint32_t bg = 0, fg = 0;
  auto pixel = [](const unsigned char* b) {
    uint32_t v;
    // Pixels follow single bytes on the wire and may be unaligned, so the value is copied rather
    // than read through a cast pointer.
    std::memcpy(&v, b, 4);
    return v & 0xFFFFFF;
  };
  for (int ty = 0; ty < kHeight; ty += 16)
    for (int tx = 0; tx < kWidth; tx += 16) {
      const int tw = std::min(16, kWidth - tx), th = std::min(16, kHeight - ty);
      uint32_t* origin = pic->data() + static_cast<size_t>(ty) * kWidth + tx;
      unsigned char sub = *p++;
      if (sub & 1) {
        for (int y = 0; y < th; ++y, p += tw * 4)
          std::memcpy(origin + static_cast<size_t>(y) * kWidth, p, static_cast<size_t>(tw) * 4);
        continue;
      }
      if (sub & 2) bg = pixel(p), p += 4;
      if (sub & 4) fg = pixel(p), p += 4;
      // The background fills the whole tile first; subrectangles are then painted over it.
      for (int y = 0; y < th; ++y) std::fill_n(origin + static_cast<size_t>(y) * kWidth, tw, bg);
      if (!(sub & 8)) continue;
      int n = *p++;
      for (int i = 0; i < n; ++i) {
        uint32_t c = fg;
        if (sub & 16) c = pixel(p), p += 4;
        int x = p[0] >> 4, y = p[0] & 15, w = (p[1] >> 4) + 1, h = (p[1] & 15) + 1;
        p += 2;
        for (int k = 0; k < h; ++k)
          std::fill_n(origin + static_cast<size_t>(y + k) * kWidth + x, w, c);
      }
    }
  // Points just past this frame, which is where the next one begins.
  return p;
}

// --- ZRLE: 64x64 tiles, solid, packed palette, plain or palette run-length, or raw ---

void ZrleTile(const Picture& pic, int tx, int ty, int tw, int th, std::vector<unsigned char>* o) {
  // Works out the size of each encoding the tile allows, then writes the smallest. The palette
  // lists colours in order of first appearance, and its indexes are what the packed and palette
  // run-length forms store.
  std::vector<uint32_t> px;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) px.push_back(pic[static_cast<size_t>(ty + y) * kWidth + tx + x]);
  std::vector<uint32_t> palette;
  for (uint32_t c : px) {
    if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
    // Stopping at 128 entries is enough to show that the palette is too large, as the palette
    // run-length form takes at most 127.
    if (palette.size() > 127) break;
  }
  struct Run {
    uint32_t c;
    size_t n;
  };
  // Runs follow the pixels in reading order and continue from one row into the next, unlike the
  // Hextile ones.
  std::vector<Run> runs;
  for (uint32_t c : px) {
    if (!runs.empty() && runs.back().c == c)
      ++runs.back().n;
    else
      runs.push_back({c, 1});
  }
  // A length is stored as n - 1: a 255 for each full 255, then the remainder. So 1 is the byte 0,
  // 255 is 254, and 256 is 255 followed by 0.
  auto runBytes = [](size_t n) { return (n - 1) / 255 + 1; };
  auto putRun = [&](size_t n) {
    for (n -= 1; n >= 255; n -= 255) o->push_back(255);
    o->push_back(static_cast<unsigned char>(n));
  };
  if (palette.size() == 1) {
    o->push_back(1);
    Put24(o, palette[0]);
    return;
  }
  const size_t rawSize = px.size() * 3;
  // SIZE_MAX marks a form that cannot be used. The loop leaves it alone, since adding to it would
  // wrap round to a small number and win.
  size_t plainRle = 0, paletteRle = palette.size() <= 127 ? palette.size() * 3 : SIZE_MAX;
  for (const Run& r : runs) {
    plainRle += 3 + runBytes(r.n);
    if (paletteRle != SIZE_MAX) paletteRle += r.n == 1 ? 1 : 1 + runBytes(r.n);
  }
  size_t packed = SIZE_MAX;
  int bits = 0;
  if (palette.size() <= 16) {
    // Two colours need 1 bit, three or four need 2, five to sixteen need 4. Rows are padded to
    // whole bytes: 64 pixels in 3 colours take 16 bytes a row, 9 + 16 * 64 = 1033 in all against
    // 12288 raw.
    bits = palette.size() == 2 ? 1 : palette.size() <= 4 ? 2 : 4;
    packed = palette.size() * 3 + static_cast<size_t>((tw * bits + 7) / 8) * th;
  }
  auto index = [&](uint32_t c) {
    return static_cast<int>(std::find(palette.begin(), palette.end(), c) - palette.begin());
  };
  const size_t best = std::min({rawSize, plainRle, paletteRle, packed});
  // The order of these tests settles ties: packed, palette run-length, plain run-length, raw.
  if (best == packed) {
    o->push_back(static_cast<unsigned char>(palette.size()));
    for (uint32_t c : palette) Put24(o, c);
    for (int y = 0; y < th; ++y) {
      unsigned char b = 0;
      int used = 0;
      for (int x = 0; x < tw; ++x) {
        // The leftmost pixel takes the highest bits: indexes 1, 2, 0, 3 at 2 bits give 01100011,
        // or 0x63.
        b = static_cast<unsigned char>(
            b | (index(px[static_cast<size_t>(y) * tw + x]) << (8 - used - bits)));
        used += bits;
        if (used == 8) o->push_back(b), b = 0, used = 0;
      }
      // Writes out a partly filled byte so that the next row starts on a byte boundary.
      if (used) o->push_back(b);
    }
  } else if (best == paletteRle) {
    // The tile type is 128 plus the palette size, here 130 to 255, because a single colour has
    // already returned above.
    o->push_back(static_cast<unsigned char>(128 | palette.size()));
    for (uint32_t c : palette) Put24(o, c);
    for (const Run& r : runs) {
      if (r.n == 1) {
        o->push_back(static_cast<unsigned char>(index(r.c)));
      } else {
        // The top bit says that a length follows; a bare index stands for one pixel. Indexes stay
        // below 127, so the bit is free.
        o->push_back(static_cast<unsigned char>(128 | index(r.c)));
        putRun(r.n);
      }
    }
  } else if (best == plainRle) {
    o->push_back(128);
    for (const Run& r : runs) {
      Put24(o, r.c);
      putRun(r.n);
    }
  } else {
    o->push_back(0);
    for (uint32_t c : px) Put24(o, c);
  }
}

void EncodeZrle(const Picture& pic, z_stream* z, Session* s) {
  // All the tiles of a frame are compressed as one block. The caller passes the same z_stream for
  // all frames, so later frames may refer back to earlier data and must be inflated in order on
  // one stream.
  std::vector<unsigned char> tiles;
  for (int ty = 0; ty < kHeight; ty += 64)
    for (int tx = 0; tx < kWidth; tx += 64)
      ZrleTile(pic, tx, ty, std::min(64, kWidth - tx), std::min(64, kHeight - ty), &tiles);
  std::vector<unsigned char> out(deflateBound(z, static_cast<uLong>(tiles.size())) + 64);
  z->next_in = tiles.data();
  z->avail_in = static_cast<uInt>(tiles.size());
  z->next_out = out.data();
  z->avail_out = static_cast<uInt>(out.size());
  // A sync flush pushes out all pending data up to a byte boundary and keeps the dictionary, so
  // the frame can be decoded before the next one arrives.
  deflate(z, Z_SYNC_FLUSH);
  out.resize(out.size() - z->avail_out);
  const uint32_t n = static_cast<uint32_t>(out.size());
  // The length prefix is big-endian, unlike the pixels: 0x00012345 goes out as 00 01 23 45.
  for (int i = 3; i >= 0; --i) s->wire.push_back(static_cast<unsigned char>(n >> (8 * i)));
  s->wire.insert(s->wire.end(), out.begin(), out.end());
  // Moving out leaves it unusable, so this comes after the copy into wire.
  s->zdata.push_back(std::move(out));
  s->zraw.push_back(tiles.size());
}

// --- Running and timing ---

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Compares whole 32-bit words, so the engine must leave the unused top byte zero as well. Indexing
// assumes rows of kWidth pixels with no gap, and the first mismatch ends the search.
bool SamePicture(const rfb::FrameBuffer& fb, const Picture& pic) {
  const uint32_t* bits = static_cast<const uint32_t*>(fb.bits());
  for (size_t i = 0; i < pic.size(); ++i)
    if (bits[i] != pic[i]) {
      std::printf("pixel (%d, %d) is %06x, drawn %06x\n", static_cast<int>(i % kWidth),
                  static_cast<int>(i / kWidth), bits[i], pic[i]);
      return false;
    }
  return true;
}

// One encoding to measure: labels for the report, the encoded frames and the baseline to set
// beside the engine.
struct Job {
  const char* name;
  const char* bare;
  INT32 encoding;
  Session session;
  // The bare cost of one whole session; fills `pic` with what it decoded when it decodes.
  std::function<void(const Session&, Picture* pic)> bareRun;
  bool bareDecodes;  // bareRun's picture can be compared with the drawn one
};

// Decodes the session with the engine; `check` sees each frame's picture when set.
void EngineRun(const Job& job, rfb::FrameBuffer* fb, const std::function<bool(int)>& check) {
  rfb::DecoderTable table;
  // One decoder takes all the frames of a run, as the ZRLE frames form a single continuous zlib
  // stream.
  rfb::Decoder* d = table.find(job.encoding);
  // Braces are needed: with parentheses this line would declare a function.
  rfb::PixelReader px{rfb::PixelFormat()};
  rfb::RfbInputStream in(job.session.wire.data(), job.session.wire.size());
  for (int f = 0; f < kFrames; ++f) {
    d->decode(&in, fb, kFull, &px);
    if (check && !check(f)) throw rfb::RfbException(L"the decoded picture differs");
  }
}

struct Stats {
  double min, median;
};

Stats Summarize(std::vector<double> t) {
  // Sorts its own copy. For 7 runs the median is t[3]; the list must not be empty.
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2]};
}

// Sends `bytes` to the one client of a loopback listener, then closes.
class LoopbackSender {
 public:
  // The thread reads bytes by reference, so the vector must outlive this object. If setup fails,
  // port() stays 0 and no thread starts.
  explicit LoopbackSender(const std::vector<unsigned char>& bytes) {
    listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(a);
    // The port was left at 0, so the system picks a free one and getsockname tells which.
    // Listening starts before the thread does, so a client may connect before accept is reached.
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(listen_, 1) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, &bytes] {
      SOCKET c = accept(listen_, nullptr, nullptr);
      if (c == INVALID_SOCKET) return;
      for (size_t done = 0; done < bytes.size();) {
        // send may take less than it was offered, so the loop advances by what it reports; a call
        // offers at most 1 MiB.
        const int n = send(c, reinterpret_cast<const char*>(bytes.data() + done),
                           static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 20)), 0);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      // Ends the sending side, then reads until the client closes. Closing at once could reset the
      // connection while data is still on its way.
      shutdown(c, SD_SEND);
      char scratch[16];
      while (recv(c, scratch, sizeof(scratch), 0) > 0) {
      }
      closesocket(c);
    });
  }
  ~LoopbackSender() {
    // The thread uses listen_, so it is joined before that socket is closed.
    if (thread_.joinable()) thread_.join();
    closesocket(listen_);
  }
  UINT16 port() const { return port_; }

 private:
  SOCKET listen_ = INVALID_SOCKET;
  UINT16 port_ = 0;
  std::thread thread_;
};

// The engine's Raw decoder reading the session from a loopback connection.
bool EngineOverSocket(const Session& s, rfb::FrameBuffer* fb) {
  LoopbackSender sender(s.wire);
  if (!sender.port()) return false;
  rfb::TcpConnection connection;
  connection.bind(L"127.0.0.1", sender.port());
  connection.connect();
  rfb::RfbInputStream in(&connection);
  rfb::DecoderTable table;
  rfb::PixelReader px{rfb::PixelFormat()};
  for (int f = 0; f < kFrames; ++f) table.find(rfb::kEncodingRaw)->decode(&in, fb, kFull, &px);
  // The sender's thread waits for this side to close and its destructor joins that thread, so the
  // connection is closed before sender goes out of scope.
  connection.close();
  return true;
}

// The bare cost: recv straight into the picture, frame after frame.
bool BareOverSocket(const Session& s, Picture* pic) {
  LoopbackSender sender(s.wire);
  if (!sender.port()) return false;
  SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(sender.port());
  BOOL nodelay = TRUE;  // as the engine's connection
  setsockopt(c, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&nodelay), sizeof(nodelay));
  if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    closesocket(c);
    return false;
  }
  // The picture must already have its full size, since the bytes to receive per frame are derived
  // from it.
  const size_t frame = pic->size() * 4;
  bool ok = true;
  for (int f = 0; f < kFrames && ok; ++f) {
    char* out = reinterpret_cast<char*>(pic->data());
    for (size_t done = 0; done < frame;) {
      // TCP keeps no frame boundaries: a call may return any part of what was asked for. Limiting
      // the request to what is left keeps the next frame's bytes out of this one.
      const int n = recv(c, out + done, static_cast<int>(std::min<size_t>(frame - done, 65536)), 0);
      if (n <= 0) {
        ok = false;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  closesocket(c);
  return ok;
}

}  // namespace

// Draws and encodes the frames, then checks and times each job in memory, and last repeats Raw
// over a socket. A job that fails its check is reported and skipped while the others still run.
int main() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  rfb::FrameBuffer fb;
  if (!fb.setProperties(kWidth, kHeight, rfb::PixelFormat())) {
    std::printf("cannot create the picture\n");
    return 1;
  }
  std::vector<Picture> frames(kFrames);
  for (int f = 0; f < kFrames; ++f) rfb_bench::DrawDesktop(f, &frames[f]);

  std::vector<Job> jobs(3);
  // The empty baselines are filled in below, once the sessions are encoded.
  jobs[0] = {"Raw", "memcpy", rfb::kEncodingRaw, {}, nullptr, true};
  jobs[1] = {"Hextile", "plain decoder", rfb::kEncodingHextile, {}, nullptr, true};
  jobs[2] = {"ZRLE", "zlib inflate", rfb::kEncodingZRLE, {}, nullptr, false};
  {
    HextileEncoder hextile;
    z_stream z;
    // Zeroed allocator fields make zlib use its own default allocation.
    std::memset(&z, 0, sizeof(z));
    deflateInit(&z, 6);
    for (int f = 0; f < kFrames; ++f) {
      EncodeRaw(frames[f], &jobs[0].session);
      hextile.frame(frames[f], &jobs[1].session);
      EncodeZrle(frames[f], &z, &jobs[2].session);
    }
    deflateEnd(&z);
  }
  jobs[0].bareRun = [](const Session& s, Picture* pic) {
    // Row y of frame f starts at f * frame + y * row: frame 1, row 2 is at 8294400 + 2 * 7680 =
    // 8309760.
    const size_t frame = static_cast<size_t>(kWidth) * kHeight * 4, row = kWidth * 4;
    for (int f = 0; f < kFrames; ++f)
      for (int y = 0; y < kHeight; ++y)
        std::memcpy(pic->data() + static_cast<size_t>(y) * kWidth, &s.wire[f * frame + y * row],
                    row);
  };
  jobs[1].bareRun = [](const Session& s, Picture* pic) {
    const unsigned char* p = s.wire.data();
    for (int f = 0; f < kFrames; ++f) p = PlainHextile(p, pic);
  };
  jobs[2].bareRun = [](const Session& s, Picture*) {
    // Static, so the buffer grows during the untimed check and the timed runs reuse it.
    static std::vector<unsigned char> out;
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    // Each run needs a new inflater, because the first frame opens the zlib stream and the rest
    // continue it.
    inflateInit(&z);
    for (size_t f = 0; f < s.zdata.size(); ++f) {
      if (out.size() < s.zraw[f]) out.resize(s.zraw[f]);
      z.next_in = const_cast<unsigned char*>(s.zdata[f].data());
      z.avail_in = static_cast<uInt>(s.zdata[f].size());
      z.next_out = out.data();
      // Offering exactly the expected size means that zero left over shows the whole frame came
      // out.
      z.avail_out = static_cast<uInt>(s.zraw[f]);
      inflate(&z, Z_SYNC_FLUSH);
      if (z.avail_out != 0) std::printf("inflate fell short\n");
    }
    inflateEnd(&z);
  };

  Picture bare(static_cast<size_t>(kWidth) * kHeight);
  bool allOk = true;
  for (const Job& job : jobs) {
    // Bit-exact first: every engine frame equals the drawn one, and so does the baseline's.
    try {
      EngineRun(job, &fb, [&](int f) { return SamePicture(fb, frames[f]); });
    } catch (const rfb::RfbException& e) {
      std::printf("%s: engine decoding failed: %ls\n", job.name, e.message.c_str());
      allOk = false;
      continue;
    }
    job.bareRun(job.session, &bare);
    // Each frame overwrites the one before, so only the last can be compared.
    if (job.bareDecodes && bare != frames[kFrames - 1]) {
      std::printf("%s: the baseline's picture differs\n", job.name);
      allOk = false;
      continue;
    }
    std::vector<double> engine, base;
    for (int run = 0; run < kRuns; ++run) {
      auto t0 = std::chrono::steady_clock::now();
      // Without a check function the comparison stays out of the timing. Engine and baseline
      // alternate, so a slow spell of the machine tends to touch both.
      EngineRun(job, &fb, nullptr);
      engine.push_back(Seconds(t0));
      t0 = std::chrono::steady_clock::now();
      job.bareRun(job.session, &bare);
      base.push_back(Seconds(t0));
    }
    Stats e = Summarize(engine), b = Summarize(base);
    // Megabytes of decoded picture, not of wire data: 8 * 8294400 / 1e6 = 66.36. A median of 10 ms
    // is thus 6.64 GB/s, and a ratio above 1 means the engine took longer.
    const double mb = static_cast<double>(kFrames) * kWidth * kHeight * 4 / 1e6;
    std::printf(
        "%-8s %d frames of %dx%d, %.1f MB on the wire, %d runs\n"
        "  engine   min %7.2f ms  median %7.2f ms  (%.2f GB/s of picture)\n"
        "  %-14s min %7.2f ms  median %7.2f ms  (%.2f GB/s)\n"
        "  ratio    min %.2fx  median %.2fx\n",
        job.name, kFrames, kWidth, kHeight, job.session.wire.size() / 1e6, kRuns, e.min * 1e3,
        e.median * 1e3, mb / e.median / 1e3, job.bare, b.min * 1e3, b.median * 1e3,
        mb / b.median / 1e3, e.min / b.min, e.median / b.median);
  }

  // Raw through a loopback socket: the receive copy counts on both sides.
  {
    const Job& raw = jobs[0];
    Picture received(static_cast<size_t>(kWidth) * kHeight);
    try {
      // The tests run left to right, so fb is compared only after the engine has filled it.
      if (!EngineOverSocket(raw.session, &fb) || !SamePicture(fb, frames[kFrames - 1]) ||
          !BareOverSocket(raw.session, &received)) {
        std::printf("Raw over a socket: the pictures differ or the socket failed\n");
        return 1;
      }
    } catch (const rfb::RfbException& e) {
      std::printf("Raw over a socket: engine decoding failed: %ls\n", e.message.c_str());
      return 1;
    }
    // recv stores the wire's fourth byte as it came, so it is cleared before comparing with the
    // drawn pixels.
    for (uint32_t& c : received) c &= 0x00FFFFFFu;
    if (received != frames[kFrames - 1]) {
      std::printf("Raw over a socket: the baseline's picture differs\n");
      return 1;
    }
    std::vector<double> engine, base;
    for (int run = 0; run < kRuns; ++run) {
      // Both timings cover a complete session: starting the listener and its thread, connecting,
      // receiving and closing.
      auto t0 = std::chrono::steady_clock::now();
      EngineOverSocket(raw.session, &fb);
      engine.push_back(Seconds(t0));
      t0 = std::chrono::steady_clock::now();
      BareOverSocket(raw.session, &received);
      base.push_back(Seconds(t0));
    }
    Stats e = Summarize(engine), b = Summarize(base);
    const double mb = static_cast<double>(kFrames) * kWidth * kHeight * 4 / 1e6;
    std::printf(
        "Raw over a loopback socket, %d frames of %dx%d, %d runs\n"
        "  engine   min %7.2f ms  median %7.2f ms  (%.2f GB/s of picture)\n"
        "  %-14s min %7.2f ms  median %7.2f ms  (%.2f GB/s)\n"
        "  ratio    min %.2fx  median %.2fx\n",
        kFrames, kWidth, kHeight, kRuns, e.min * 1e3, e.median * 1e3, mb / e.median / 1e3,
        "recv into it", b.min * 1e3, b.median * 1e3, mb / b.median / 1e3, e.min / b.min,
        e.median / b.median);
  }
  // Reflects the in-memory checks; a failed socket check has already returned 1.
  return allOk ? 0 : 1;
}
