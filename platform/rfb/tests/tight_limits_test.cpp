// Tight (7) against a hostile server, decoded from memory: what a rectangle's header promises
// allocates nothing until the data arrives, the data's own cost stays bounded, and a stop
// request ends a long rectangle between rows.
#include <windows.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/rfb/decoders.h"
#include "platform/rfb/remote_viewer_core.h"

// The heap this executable uses through operator new, counted: the decoders' buffers are
// vectors. The picture is a DIB section and is not counted.
namespace {
std::atomic<size_t> g_heapNow{0}, g_heapPeak{0};
const size_t kHeader = 16;  // keeps the allocation aligned as malloc's is

void* Counted(size_t n) {
  auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
  if (!p) return nullptr;
  *reinterpret_cast<size_t*>(p) = n;
  const size_t now = g_heapNow += n;
  size_t peak = g_heapPeak.load();
  while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p + kHeader;
}

void Uncounted(void* q) {
  if (!q) return;
  auto* p = static_cast<unsigned char*>(q) - kHeader;
  g_heapNow -= *reinterpret_cast<size_t*>(p);
  std::free(p);
}
}  // namespace

void* operator new(size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Uncounted(p); }

namespace {

using namespace rfb;

const int kSide = 8192;  // the largest picture the core accepts
const size_t kBound = 64u << 20;

std::vector<unsigned char> Compact(size_t n) {
  std::vector<unsigned char> out{static_cast<unsigned char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0))};
  if (n > 0x7F) {
    out.push_back(static_cast<unsigned char>(((n >> 7) & 0x7F) | (n > 0x3FFF ? 0x80 : 0)));
    if (n > 0x3FFF) out.push_back(static_cast<unsigned char>(n >> 14));
  }
  return out;
}

std::vector<unsigned char> Join(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Zero residues of a gradient picture (all black), one zlib piece as a server sends it.
std::vector<unsigned char> ZeroGradient(size_t bytes) {
  std::vector<unsigned char> out(bytes / 500 + 4096);
  std::vector<unsigned char> zeros(1 << 20, 0);
  z_stream z = {};
  deflateInit(&z, 9);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  for (size_t done = 0; done < bytes;) {
    const size_t n = std::min(zeros.size(), bytes - done);
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(n);
    deflate(&z, done + n == bytes ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    done += n;
  }
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

class TightLimits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    picture_ = new FrameBuffer();
    ASSERT_TRUE(picture_->setProperties(kSide, kSide, PixelFormat()));
  }
  static void TearDownTestSuite() {
    delete picture_;
    picture_ = nullptr;
  }
  static FrameBuffer* picture_;
};
FrameBuffer* TightLimits::picture_ = nullptr;

// Each message promises a whole 8192x8192 rectangle and stops after a few bytes.
TEST_F(TightLimits, AHeaderAllocatesNothingBeforeItsDataArrives) {
  const std::vector<unsigned char> some(35, 0x55);
  struct Case {
    const char* label;
    std::vector<unsigned char> message;
  } cases[] = {
      {"copy filter", Join(Join({0x00}, Compact(4194303)), some)},
      {"gradient filter", Join(Join({0x40, 0x02}, Compact(4194303)), some)},
      {"many-colour palette",
       Join(
           Join(Join({0x40, 0x01, 0xFF}, std::vector<unsigned char>(256 * 3, 7)), Compact(4194303)),
           some)},
      {"two-colour palette",
       Join(Join({0x40, 0x01, 0x01, 1, 2, 3, 4, 5, 6}, Compact(4194303)), some)},
      {"JPEG", Join(Join({0x90}, Compact(4194303)), some)},
  };
  for (const Case& c : cases) {
    DecoderTable table;
    PixelReader px{PixelFormat()};
    const size_t before = g_heapNow.load();
    g_heapPeak = before;
    RfbInputStream in(c.message.data(), c.message.size());
    try {
      table.find(kEncodingTight)->decode(&in, picture_, Rect(0, 0, kSide, kSide), &px);
      ADD_FAILURE() << c.label << ": decoded";
    } catch (const RfbException&) {
    }
    EXPECT_LT(g_heapPeak.load() - before, kBound) << c.label;
    EXPECT_LT(g_heapNow.load() - before, 1u << 20) << c.label << ": kept after the failure";
  }
}

// The costliest rectangle a message can carry: a whole-picture gradient from 200 KB of zlib
// data. It costs under a second of the reader's time on an idle machine (the bound leaves
// room for a busy one) and leaves nothing behind.
TEST_F(TightLimits, AWholePictureGradientIsCheapAndReleased) {
  const size_t residues = static_cast<size_t>(kSide) * kSide * 3;
  std::vector<unsigned char> data = ZeroGradient(residues);
  ASSERT_LT(data.size(), 1u << 20);
  const std::vector<unsigned char> message = Join(Join({0x40, 0x02}, Compact(data.size())), data);
  DecoderTable table;
  PixelReader px{PixelFormat()};
  {
    AutoLock l(picture_->lock());
    picture_->fillRect(picture_->bounds(), 0x123456);
  }
  const size_t before = g_heapNow.load();
  g_heapPeak = before;
  FILETIME created, exited, kernel0, user0, kernel1, user1;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel0, &user0);
  RfbInputStream in(message.data(), message.size());
  table.find(kEncodingTight)->decode(&in, picture_, Rect(0, 0, kSide, kSide), &px);
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel1, &user1);
  auto ticks = [](const FILETIME& f) {
    return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  const double seconds =
      static_cast<double>(ticks(user1) - ticks(user0) + ticks(kernel1) - ticks(kernel0)) / 1e7;
  std::printf("a %dx%d gradient from %zu bytes: %.3f s\n", kSide, kSide, data.size(), seconds);
  EXPECT_LT(seconds, 1.5);
  EXPECT_LT(g_heapPeak.load() - before, kBound);
  EXPECT_LT(g_heapNow.load() - before, 1u << 20) << "kept after the rectangle";
  for (int y : {0, kSide / 2, kSide - 1})
    for (int x : {0, kSide / 3, kSide - 1}) ASSERT_EQ(0u, picture_->row(y)[x]) << x << "," << y;
}

// A stop request ends the same rectangle between rows, whatever is left of it.
TEST_F(TightLimits, AStopRequestEndsARectangleBetweenRows) {
  const size_t residues = static_cast<size_t>(kSide) * kSide * 3;
  std::vector<unsigned char> data = ZeroGradient(residues);
  const std::vector<unsigned char> message = Join(Join({0x40, 0x02}, Compact(data.size())), data);
  DecoderTable table;
  PixelReader px{PixelFormat()};
  std::atomic<bool> stop{true};
  RfbInputStream in(message.data(), message.size());
  in.setStopFlag(&stop);
  const ULONGLONG t0 = GetTickCount64();
  try {
    table.find(kEncodingTight)->decode(&in, picture_, Rect(0, 0, kSide, kSide), &px);
    ADD_FAILURE() << "decoded";
  } catch (const RfbException& e) {
    EXPECT_EQ(e.message, L"The connection was closed.");
  }
  EXPECT_LT(GetTickCount64() - t0, 50u);
}

}  // namespace
