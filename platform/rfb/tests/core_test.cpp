// The engine under Wine against real peers: the libvncserver test server and the
// scripted server (see peers/). No window: events are recorded by a test adapter.
#include <windows.h>
#include <gtest/gtest.h>
// After windows.h
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "platform/rfb/remote_viewer_core.h"
#include "tests/support/test_support.h"

namespace {

using namespace rfb;
using quenta::test::BuildPath;
using quenta::test::GetEnv;
using quenta::test::ReadFileBytes;
using quenta::test::WriteFileBytes;

std::wstring PeerPath(const std::wstring& rel) {
  return BuildPath(GetEnv(L"RFB_PEERS_DIR") + L"/" + rel);
}

UINT16 PeerPort(const std::string& name) {
  std::string text = ReadFileBytes(PeerPath(L"ports.txt"));
  size_t at = text.find(name + "=");
  if (at == std::string::npos) return 0;
  return static_cast<UINT16>(std::stoi(text.substr(at + name.size() + 1)));
}

// Records events and keeps its own copy of the picture, as a viewer does.
class Recorder : public CoreEventsAdapter {
 public:
  // A slow receiver: each bell, cut text and update takes this long.
  void setDelay(int ms) { delayMs_ = ms; }
  void onBell() override {
    slow();
    add("bell");
  }
  void onCutText(const std::wstring& t) override {
    slow();
    std::lock_guard<std::mutex> l(m_);
    cutText_ = t;
    log_.push_back("cut");
    cv_.notify_all();
  }
  void onEstablished() override { add("established"); }
  void onConnected(RfbOutputStream*) override { add("connected"); }
  void onDisconnected(const std::wstring& m) override { end("disconnected", 0, m); }
  void onAuthError(int code, const std::wstring& m) override { end("autherror", code, m); }
  void onError(const std::wstring& m) override { end("error", 0, m); }
  // Makes its own copy as a viewer does, and fails as a viewer would when it cannot.
  bool onFrameBufferPropChange(const FrameBuffer* fb) override {
    std::lock_guard<std::mutex> l(m_);
    sizes_.push_back({fb->width(), fb->height()});
    const bool made = pic_.setProperties(fb->width(), fb->height(), fb->format());
    log_.push_back("replaced");
    cv_.notify_all();
    return made;
  }
  void onFrameBufferUpdate(const FrameBuffer* fb, const Rect& r) override {
    slow();
    std::lock_guard<std::mutex> l(m_);
    if (!fb->bounds().intersection(r).isEmpty() && r.right <= pic_.width() &&
        r.bottom <= pic_.height())
      pic_.copyFrom(r, *fb, r.left, r.top);
    ++updates_;
    cv_.notify_all();
  }

  bool waitFor(const std::function<bool()>& ok, int ms = 8000) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(ms), ok);
  }
  bool waitEvent(const std::string& name, int ms = 8000) {
    return waitFor([&] { return has(name); }, ms);
  }
  bool waitEnd(int ms = 8000) {
    return waitFor([&] { return !endKind_.empty(); }, ms);
  }
  // has/count read without the lock: use them inside waitFor predicates.
  bool has(const std::string& name) const { return count(name) > 0; }
  int count(const std::string& name) const {
    int n = 0;
    for (auto& e : log_) n += e == name;
    return n;
  }
  int countNow(const std::string& name) {
    std::lock_guard<std::mutex> l(m_);
    return count(name);
  }
  std::mutex& mutex() { return m_; }
  FrameBuffer& picture() { return pic_; }  // read under mutex()
  std::string endKind() {
    std::lock_guard<std::mutex> l(m_);
    return endKind_;
  }
  std::wstring endText() {
    std::lock_guard<std::mutex> l(m_);
    return endText_;
  }
  int endCode() {
    std::lock_guard<std::mutex> l(m_);
    return endCode_;
  }
  int endCount() {
    std::lock_guard<std::mutex> l(m_);
    return endCount_;
  }
  std::wstring cutText() {
    std::lock_guard<std::mutex> l(m_);
    return cutText_;
  }
  const std::wstring& cutTextUnlocked() const { return cutText_; }  // in waitFor predicates
  int updatesUnlocked() const { return updates_; }                  // in waitFor predicates
  std::vector<std::string> log() {
    std::lock_guard<std::mutex> l(m_);
    return log_;
  }
  // The sizes of the pictures the core announced, in order.
  std::vector<std::pair<int, int>> sizes() {
    std::lock_guard<std::mutex> l(m_);
    return sizes_;
  }
  DWORD endTick() {
    std::lock_guard<std::mutex> l(m_);
    return endTick_;
  }

 private:
  void slow() {
    if (delayMs_) Sleep(delayMs_);
  }
  void add(const char* e) {
    std::lock_guard<std::mutex> l(m_);
    log_.push_back(e);
    cv_.notify_all();
  }
  void end(const char* kind, int code, const std::wstring& text) {
    std::lock_guard<std::mutex> l(m_);
    endTick_ = GetTickCount();
    endKind_ = kind;
    endCode_ = code;
    endText_ = text;
    ++endCount_;
    log_.push_back(kind);
    cv_.notify_all();
  }
  std::atomic<int> delayMs_{0};
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> log_;
  std::vector<std::pair<int, int>> sizes_;
  DWORD endTick_ = 0;
  FrameBuffer pic_;
  int updates_ = 0;
  std::string endKind_;
  std::wstring endText_, cutText_;
  int endCode_ = 0, endCount_ = 0;
};

class PasswordHandler : public VncAuthenticationHandler {
 public:
  explicit PasswordHandler(std::wstring pw) : pw_(std::move(pw)) {}
  void addAuthCapability(CapabilitiesManager* caps) override {
    caps->addAuthCapability(this, 2, "STDV", "VNCAUTH_", "");
  }
  int getSecurityType() override { return 2; }
  void getPassword(std::wstring* out) override {
    if (out) *out = pw_;
  }

 private:
  std::wstring pw_;
};

// One session of the engine against a peer.
struct Session {
  RemoteViewerCore core;
  TcpConnection conn;
  Recorder rec;
  std::unique_ptr<PasswordHandler> auth;

  explicit Session(const std::wstring* password = nullptr) {
    if (password) {
      auth = std::make_unique<PasswordHandler>(*password);
      auth->addAuthCapability(core.capabilities());
    }
  }
  void start(UINT16 port) {
    ASSERT_NE(port, 0) << "peer ports unknown";
    conn.bind(L"127.0.0.1", port);
    core.start(&conn, &rec, true);
  }
  ~Session() {
    core.stop();
    core.waitForThreads();
  }
};

struct Dump {
  UINT32 step = 0, width = 0, height = 0;
  std::vector<UINT32> pixels;
};

// rel: a dump file below the peers' folder.
bool ReadDump(const std::wstring& rel, Dump* d) {
  std::string bytes = ReadFileBytes(PeerPath(rel));
  if (bytes.size() < 12) return false;
  std::memcpy(&d->step, bytes.data(), 4);
  std::memcpy(&d->width, bytes.data() + 4, 4);
  std::memcpy(&d->height, bytes.data() + 8, 4);
  size_t n = static_cast<size_t>(d->width) * d->height;
  if (bytes.size() != 12 + n * 4) return false;
  d->pixels.resize(n);
  std::memcpy(d->pixels.data(), bytes.data() + 12, n * 4);
  return true;
}

std::wstring DumpOf(const std::string& peer) { return quenta::test::Widen(peer) + L"/fb.raw"; }

// Waits for the dump of the given step and for the engine's picture to equal it. On
// failure, says how many pixels differ.
::testing::AssertionResult PictureMatchesDump(Session& s, const std::wstring& rel, UINT32 step) {
  Dump d;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(ReadDump(rel, &d) && d.step == step)) {
    if (std::chrono::steady_clock::now() > deadline)
      return ::testing::AssertionFailure() << "no dump of step " << step;
    Sleep(20);
  }
  size_t differ = 0;
  auto same = [&]() {
    FrameBuffer& pic = s.rec.picture();
    if (pic.width() != static_cast<int>(d.width) || pic.height() != static_cast<int>(d.height)) {
      differ = ~size_t(0);
      return false;
    }
    differ = 0;
    for (UINT32 y = 0; y < d.height; ++y)
      for (UINT32 x = 0; x < d.width; ++x)
        if ((pic.row(y)[x] & 0xFFFFFF) != d.pixels[y * d.width + x]) ++differ;
    return differ == 0;
  };
  if (s.rec.waitFor(same, 10000)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "step " << step << ": " << differ << " pixels differ";
}

::testing::AssertionResult PictureMatches(Session& s, const std::string& peer, UINT32 step) {
  return PictureMatchesDump(s, DumpOf(peer), step);
}

// A lossy picture: waits until the mean difference per colour component is at most
// meanLimit and no component differs by more than maxLimit. exact: whether it came out
// identical (a JPEG of this picture does not).
::testing::AssertionResult PictureIsClose(Session& s, const std::string& peer, UINT32 step,
                                          double meanLimit, int maxLimit, bool* exact) {
  Dump d;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(ReadDump(DumpOf(peer), &d) && d.step == step)) {
    if (std::chrono::steady_clock::now() > deadline)
      return ::testing::AssertionFailure() << "no dump of step " << step;
    Sleep(20);
  }
  double mean = -1;
  int worst = -1;
  auto close = [&]() {
    FrameBuffer& pic = s.rec.picture();
    if (pic.width() != static_cast<int>(d.width) || pic.height() != static_cast<int>(d.height))
      return false;
    UINT64 sum = 0;
    worst = 0;
    for (UINT32 y = 0; y < d.height; ++y)
      for (UINT32 x = 0; x < d.width; ++x)
        for (int shift = 0; shift < 24; shift += 8) {
          int a = (pic.row(y)[x] >> shift) & 255, b = (d.pixels[y * d.width + x] >> shift) & 255;
          int diff = a > b ? a - b : b - a;
          sum += static_cast<UINT64>(diff);
          worst = std::max(worst, diff);
        }
    mean = static_cast<double>(sum) / (3.0 * d.width * d.height);
    *exact = sum == 0;
    return mean <= meanLimit && worst <= maxLimit;
  };
  if (s.rec.waitFor(close, 10000)) {
    std::printf("step %u: mean difference %.2f, largest %d\n", step, mean, worst);
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "step " << step << ": mean difference " << mean << ", largest " << worst;
}

std::string EventLog(const std::string& peer) {
  return ReadFileBytes(PeerPath(quenta::test::Widen(peer) + L"/events.log"));
}

bool WaitLog(const std::string& peer, const std::string& needle, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (EventLog(peer).find(needle) != std::string::npos) return true;
    Sleep(50);
  }
  return false;
}

void Press(RemoteViewerCore& core, UINT32 keysym) {
  core.sendKeyboardEvent(true, keysym);
  core.sendKeyboardEvent(false, keysym);
}

// ---- the real server ----

TEST(RealServer, VncAuthenticationWithRightLongerAndWrongPasswords) {
  struct Case {
    const char* label;
    std::wstring password;
    bool accepted;
  } cases[] = {
      {"right", L"pass1234", true},
      {"longer: first 8 characters used", L"pass1234-extra", true},
      {"wrong last character", L"pass1235", false},
      {"empty", L"", false},
  };
  for (const Case& c : cases) {
    Session s(&c.password);
    s.start(PeerPort("auth"));
    ASSERT_TRUE(s.rec.waitFor([&] { return s.rec.has("connected") || s.rec.has("autherror"); }))
        << c.label;
    if (c.accepted) {
      EXPECT_TRUE(s.rec.waitEvent("connected")) << c.label;
      EXPECT_TRUE(PictureMatches(s, "auth", 0)) << c.label;
    } else {
      EXPECT_EQ(s.rec.endKind(), "autherror") << c.label;
      EXPECT_EQ(s.rec.endCode(), 1) << c.label;
    }
  }
}

TEST(RealServer, NoPasswordHandlerIsAnAuthenticationError) {
  Session s;
  s.start(PeerPort("auth"));
  ASSERT_TRUE(s.rec.waitEnd());
  EXPECT_EQ(s.rec.endKind(), "autherror");
  EXPECT_EQ(s.rec.endText(), L"The server requires a password.");
}

TEST(RealServer, EveryEncodingIsPixelExact) {
  struct Case {
    const char* label;
    INT32 encoding;
  } cases[] = {{"Raw", kEncodingRaw},
               {"RRE", kEncodingRRE},
               {"Hextile", kEncodingHextile},
               {"ZRLE", kEncodingZRLE},
               {"Tight without JPEG", kEncodingTight}};
  for (const Case& c : cases) {
    Session s;
    s.core.setPreferredEncoding(c.encoding);
    s.core.ignoreCursorShapeUpdates(true);
    s.start(PeerPort("plain"));
    ASSERT_TRUE(s.rec.waitEvent("connected")) << c.label;
    EXPECT_TRUE(PictureMatches(s, "plain", 0)) << c.label << " first picture";
    Press(s.core, 0xffbe);  // new block and a CopyRect
    EXPECT_TRUE(PictureMatches(s, "plain", 1)) << c.label << " after CopyRect";
    Press(s.core, 0xffbf);  // desktop resized
    EXPECT_TRUE(PictureMatches(s, "plain", 2)) << c.label << " after resize";
    Press(s.core, 0xffc2);
    EXPECT_TRUE(WaitLog("plain", "encodings preferred=" + std::to_string(c.encoding) + " "))
        << c.label;
  }
  std::string log = EventLog("plain");
  EXPECT_NE(log.find("format bpp=32 depth=24 be=0 tc=1 max=255,255,255 shift=16,8,0"),
            std::string::npos);
  EXPECT_NE(log.find("cursor=1 pos=1 newfb=1 lastrect=1"), std::string::npos);
}

TEST(RealServer, TightWithJpegQuality6IsCloseButLossy) {
  Session s;
  s.core.setPreferredEncoding(kEncodingTight);
  s.core.setJpegQualityLevel(6);
  s.core.ignoreCursorShapeUpdates(true);
  s.start(PeerPort("plain"));
  ASSERT_TRUE(s.rec.waitEvent("connected"));
  bool exact = true;
  EXPECT_TRUE(PictureIsClose(s, "plain", 0, 8.0, 128, &exact)) << "first picture";
  EXPECT_FALSE(exact) << "JPEG was not used";
  Press(s.core, 0xffbe);
  EXPECT_TRUE(PictureIsClose(s, "plain", 1, 8.0, 128, &exact)) << "after CopyRect";
  Press(s.core, 0xffbf);
  EXPECT_TRUE(PictureIsClose(s, "plain", 2, 8.0, 128, &exact)) << "after resize";
  Press(s.core, 0xffc2);
  EXPECT_TRUE(
      WaitLog("plain", "encodings preferred=7 cursor=1 pos=1 newfb=1 lastrect=1 quality=6"));
}

TEST(RealServer, InputAndServerMessages) {
  Session s;
  s.start(PeerPort("plain"));
  ASSERT_TRUE(s.rec.waitEvent("connected"));
  s.core.sendPointerEvent(1, 10, 20);
  s.core.sendPointerEvent(0, 11, 21);
  Press(s.core, 'a');
  s.core.sendCutTextEvent(L"Gr\u00fc\u00dfe\n\u20acx");
  EXPECT_TRUE(WaitLog("plain", "pointer 1 10 20\npointer 0 11 21\n"));
  EXPECT_TRUE(WaitLog("plain", "key 1 0x61\nkey 0 0x61\n"));
  // Latin-1, the euro sign (not in Latin-1) dropped.
  EXPECT_TRUE(WaitLog("plain", "cut 7 47 72 fc df 65 0a 78\n"));
  Press(s.core, 0xffc0);
  EXPECT_TRUE(s.rec.waitEvent("bell"));
  Press(s.core, 0xffc1);
  EXPECT_TRUE(s.rec.waitEvent("cut"));
  EXPECT_EQ(s.rec.cutText(), L"Hello\nfrom server \u00e9");
}

// Counts the engine's own threads: Wine starts threads of its own in the process.
TEST(RealServer, StopClosesAndJoinsEveryThread) {
  const int before = RemoteViewerCore::runningThreadsForTesting();
  {
    Session s;
    s.start(PeerPort("plain"));
    ASSERT_TRUE(s.rec.waitEvent("connected"));
    EXPECT_EQ(s.core.threadCountForTesting(), 3);
    EXPECT_EQ(RemoteViewerCore::runningThreadsForTesting(), before + 3);
    s.core.stop();
    s.core.waitForThreads();
    EXPECT_EQ(s.core.threadCountForTesting(), 0);
    EXPECT_EQ(s.rec.endKind(), "disconnected");
    EXPECT_EQ(s.rec.endCount(), 1);
    EXPECT_THROW(s.core.sendKeyboardEvent(true, 'a'), RfbException);
    // A second session on the same core (what a restart does).
    s.start(PeerPort("plain"));
    ASSERT_TRUE(s.rec.waitFor([&] { return s.rec.count("connected") == 2; }));
  }
  EXPECT_EQ(RemoteViewerCore::runningThreadsForTesting(), before);
}

TEST(RealServer, NothingListeningEndsWithError) {
  Session s;
  s.start(1);  // nothing listens on port 1
  ASSERT_TRUE(s.rec.waitEnd(40000));
  EXPECT_EQ(s.rec.endKind(), "error");
  EXPECT_EQ(s.rec.countNow("established"), 0);
}

// ---- the scripted server ----

std::string Joined(const std::vector<std::string>& events) {
  std::string text;
  for (const std::string& e : events) text += e + " ";
  return text;
}

void UseScenario(const char* name) {
  ASSERT_TRUE(WriteFileBytes(PeerPath(L"script/scenario"), name));
}

std::string ScriptVerdict(const std::string& name) {
  for (int i = 0; i < 100; ++i) {
    std::string log = ReadFileBytes(PeerPath(L"script/script.log"));
    size_t at = log.rfind(name + " ");
    if (at != std::string::npos)
      return log.substr(at + name.size() + 1, log.find('\n', at) - at - name.size() - 1);
    Sleep(50);
  }
  return "no verdict";
}

struct EndCase {
  const char* scenario;
  const char* kind;
  const wchar_t* text;  // part of the message, or null
};

// Each scenario ends its session with one final event of the given kind.
void ExpectEnds(const std::vector<EndCase>& cases) {
  for (const EndCase& c : cases) {
    UseScenario(c.scenario);
    std::wstring password = L"pass1234";
    Session s(&password);
    s.start(PeerPort("script"));
    ASSERT_TRUE(s.rec.waitEnd(15000)) << c.scenario;
    EXPECT_EQ(s.rec.endKind(), c.kind)
        << c.scenario << ": " << quenta::test::Narrow(s.rec.endText());
    if (c.text) {
      EXPECT_NE(s.rec.endText().find(c.text), std::wstring::npos)
          << c.scenario << ": " << quenta::test::Narrow(s.rec.endText());
    }
    s.core.waitForThreads();
    EXPECT_EQ(s.rec.endCount(), 1) << c.scenario;
    EXPECT_EQ(s.core.threadCountForTesting(), 0) << c.scenario;
  }
}

TEST(ScriptedServer, HostileAndFailingServersEndWithOneFinalEvent) {
  ExpectEnds({
      {"bad_version", "error", L"version"},
      {"garbage_version", "error", L"RFB protocol"},
      {"refused_38", "error", L"Too many security failures"},
      {"refused_33", "error", L"Too many security failures"},
      {"auth_fail_38", "autherror", L"Authentication refused by script"},
      {"huge_desktop", "error", L"65535x65535"},
      {"rect_outside", "error", L"outside the framebuffer"},
      {"copyrect_outside", "error", L"CopyRect source"},
      {"huge_cut_text", "error", L"too long"},
      {"huge_zrle", "error", L"too long"},
      {"zrle_bomb", "error", L"more than its rectangle"},
      {"zrle_garbage", "error", L"zlib"},
      {"hextile_subrect", "error", L"Hextile"},
      {"rre_subrect", "error", L"RRE"},
      {"big_cursor", "error", L"cursor"},
      {"unknown_encoding", "error", L"encoding 99"},
      {"unknown_message", "error", L"message type 200"},
      {"truncated_handshake", "error", nullptr},
      {"truncated_update", "error", nullptr},
      {"orderly_close", "disconnected", nullptr},
      {"resize_twice", "error", L"twice in one update"},
  });
}

// A palette cannot name more than 256 colours (its size is one byte); an index past the
// palette is the way to overrun it.
TEST(ScriptedServer, HostileTightDataEndsTheSessionWithAnError) {
  ExpectEnds({
      {"tight_bad_filter", "error", L"unknown filter 3"},
      {"tight_palette_index", "error", L"palette index out of range"},
      {"tight_zlib_garbage", "error", L"not a valid zlib stream"},
      {"tight_zlib_overflow", "error", L"more than its rectangle holds"},
      {"tight_zlib_short", "error", L"ends before its rectangle is complete"},
      {"tight_jpeg_garbage", "error", L"JPEG rectangle cannot be decoded"},
      {"tight_jpeg_wrong_size", "error", L"other dimensions than its rectangle"},
      {"tight_length_cap", "error", L"Tight data is too long"},
      {"tight_jpeg_length_cap", "error", L"JPEG data is too long"},
      {"tight_bad_compression", "error", L"unknown compression type"},
      {"tight_rect_outside", "error", L"outside the framebuffer"},
  });
}

// Fill, copy (with and without a filter byte), two- and many-colour palettes, gradient,
// data too short to compress, all four zlib streams and a stream reset.
TEST(ScriptedServer, EveryTightFormIsPixelExact) {
  UseScenario("tight_forms");
  Session s;
  s.core.setPreferredEncoding(kEncodingTight);
  s.core.enableCursorShapeUpdates(false);
  s.start(PeerPort("script"));
  ASSERT_TRUE(s.rec.waitEvent("connected"));
  EXPECT_TRUE(PictureMatchesDump(s, L"script/tight.raw", 0));
  s.core.stop();
  s.core.waitForThreads();
  EXPECT_EQ(s.rec.endKind(), "disconnected") << quenta::test::Narrow(s.rec.endText());
  EXPECT_EQ(ScriptVerdict("tight_forms"), "ok");
}

// Raw, Hextile and ZRLE arriving in odd-sized pieces: pixels, tiles and zlib input break
// across reads and must come out the same.
TEST(ScriptedServer, UpdatesInPiecesArePixelExact) {
  UseScenario("split_pieces");
  Session s;
  s.core.setPreferredEncoding(kEncodingZRLE);
  s.core.enableCursorShapeUpdates(false);
  s.start(PeerPort("script"));
  ASSERT_TRUE(s.rec.waitEvent("connected"));
  EXPECT_TRUE(PictureMatchesDump(s, L"script/split.raw", 0));
  s.core.stop();
  s.core.waitForThreads();
  EXPECT_EQ(ScriptVerdict("split_pieces"), "ok");
}

// The process's memory in use, sampled until the watch ends: its growth over the start.
class MemoryWatch {
 public:
  MemoryWatch() : base_(PrivateBytes()), peak_(base_) {
    thread_ = std::thread([this] {
      while (!done_) {
        SIZE_T now = PrivateBytes();
        if (now > peak_) peak_ = now;
        Sleep(10);
      }
    });
  }
  ~MemoryWatch() { end(); }
  double baseMb() const { return static_cast<double>(base_) / (1 << 20); }
  // The largest growth seen, in MB.
  double peakGrowthMb() {
    end();
    return peak_ > base_ ? static_cast<double>(peak_ - base_) / (1 << 20) : 0.0;
  }

 private:
  static SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                         sizeof(pmc));
    // Wine leaves the private and page-file figures at 0; the working set is filled in.
    return pmc.WorkingSetSize;
  }
  void end() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  SIZE_T base_;
  std::atomic<SIZE_T> peak_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// stop() and the join, in milliseconds.
DWORD TimeToStop(Session& s) {
  DWORD t0 = GetTickCount();
  s.core.stop();
  s.core.waitForThreads();
  return GetTickCount() - t0;
}

// A fast server and a slow receiver: update requests and events are merged, so memory
// stays flat and stop() is not held up by queued work.
TEST(ScriptedServer, FloodsStayBoundedAndStopStaysQuick) {
  struct Case {
    const char* scenario;
    int delayMs;                          // the receiver's time per event
    double ceilingMb;                     // the most the process may grow
    std::function<bool(Recorder&)> done;  // all has arrived (a waitFor predicate)
  } cases[] = {
      {"update_flood", 2, 16, [](Recorder& r) { return r.has("bell"); }},
      {"event_flood", 5, 16,
       [](Recorder& r) { return r.cutTextUnlocked() == std::wstring(60000, L'N'); }},
      // Three pictures of 2048x2048 (the core's two and the recorder's copy) are 48 MB.
      {"resize_flood", 0, 48 + 24, [](Recorder& r) { return r.has("bell"); }},
  };
  for (const Case& c : cases) {
    UseScenario(c.scenario);
    MemoryWatch memory;
    Session s;
    s.rec.setDelay(c.delayMs);
    s.start(PeerPort("script"));
    ASSERT_TRUE(s.rec.waitEvent("connected")) << c.scenario;
    EXPECT_TRUE(s.rec.waitFor([&] { return c.done(s.rec); }, 30000))
        << c.scenario << ": " << quenta::test::Narrow(s.rec.endText());
    EXPECT_LE(s.core.queuedWorkForTesting(), 20u) << c.scenario;
    EXPECT_LT(TimeToStop(s), 1000u) << c.scenario;
    EXPECT_EQ(s.rec.endKind(), "disconnected") << c.scenario;
    double growth = memory.peakGrowthMb();
    std::printf("%s: memory grew %.1f MB at most (%.1f MB at start)\n", c.scenario, growth,
                memory.baseMb());
    EXPECT_LT(growth, c.ceilingMb) << c.scenario;
  }
}

// One update of 65535 full-screen fills keeps the reader busy for minutes: stop() must
// not wait for the rest.
TEST(ScriptedServer, StopEndsALongUpdateAtTheNextRectangle) {
  UseScenario("costly_rects");
  Session s;
  s.start(PeerPort("script"));
  ASSERT_TRUE(s.rec.waitEvent("connected"));
  ASSERT_TRUE(s.rec.waitFor([&] { return s.rec.picture().width() == 4096; }));
  Sleep(300);
  EXPECT_LT(TimeToStop(s), 1000u);
  EXPECT_EQ(s.rec.endKind(), "disconnected");
}

// Whole-picture gradients of 8192x8192 cost the reader a while each: stop() during one ends
// the session without waiting for the rest of that rectangle.
TEST(ScriptedServer, StopEndsALongRectangleBetweenItsRows) {
  UseScenario("costly_gradients");
  Session s;
  s.core.setPreferredEncoding(kEncodingTight);
  s.core.enableCursorShapeUpdates(false);
  s.start(PeerPort("script"));
  // Two pictures of 256 MB and 2.4 MB of data: generous waits for a busy machine.
  ASSERT_TRUE(s.rec.waitEvent("connected", 60000));
  // The first rectangle is in: the reader has begun the next one.
  ASSERT_TRUE(s.rec.waitFor([&] { return s.rec.updatesUnlocked() > 0; }, 60000))
      << quenta::test::Narrow(s.rec.endText());
  const DWORD t0 = GetTickCount();
  s.core.stop();
  ASSERT_TRUE(s.rec.waitEnd(5000));
  const DWORD toFinal = GetTickCount() - t0;
  std::printf("the final event came %lu ms after stop()\n", static_cast<unsigned long>(toFinal));
  EXPECT_LT(toFinal, 200u);
  EXPECT_EQ(s.rec.endKind(), "disconnected");
  s.core.waitForThreads();
  EXPECT_EQ(s.rec.endCount(), 1);
}

// Sets the picture creation hook for one test and clears it again.
class PictureHook {
 public:
  explicit PictureHook(std::function<bool(int, int)> hook) {
    FrameBuffer::setCreationHookForTesting(std::move(hook));
  }
  ~PictureHook() { FrameBuffer::setCreationHookForTesting(nullptr); }
  PictureHook(const PictureHook&) = delete;
  PictureHook& operator=(const PictureHook&) = delete;
};

// The pictures of one size are made in this order: the core's decoded one (reader thread),
// the shown one (notifier thread), the receiver's copy (notifier thread, in the event).
const struct PictureCase {
  const char* label;
  int width, height, nth;  // the nth picture made at this size
} kPictureCases[] = {
    {"the core's picture at a resize", 8192, 8192, 1},
    {"the shown picture at a resize", 8192, 8192, 2},
    {"the receiver's copy at a resize", 8192, 8192, 3},
};

bool HasEmptySize(const std::vector<std::pair<int, int>>& sizes) {
  for (const auto& s : sizes)
    if (s.first <= 0 || s.second <= 0) return true;
  return false;
}

// One resize makes two pictures of 256 MB and the receiver a third: a stop while any of them
// is being made ends the session at once, without making or filling the rest.
TEST(ScriptedServer, StopAroundAHugeResizeEndsTheSessionQuickly) {
  for (const PictureCase& c : kPictureCases) {
    UseScenario("huge_resize");
    std::atomic<int> seen{0};
    std::atomic<DWORD> stoppedAt{0};
    Session s;
    PictureHook hook([&](int w, int h) {
      if (w == c.width && h == c.height && ++seen == c.nth) {
        stoppedAt = GetTickCount();
        s.core.stop();
      }
      return false;
    });
    s.start(PeerPort("script"));
    ASSERT_TRUE(s.rec.waitEnd(30000)) << c.label;
    s.core.waitForThreads();
    const DWORD joined = GetTickCount();
    ASSERT_NE(stoppedAt.load(), 0u) << c.label;
    const DWORD toFinal = s.rec.endTick() - stoppedAt, toJoined = joined - stoppedAt;
    std::printf("%s: final event %lu ms, threads joined %lu ms after stop()\n", c.label,
                static_cast<unsigned long>(toFinal), static_cast<unsigned long>(toJoined));
    EXPECT_LT(toJoined, 500u) << c.label;
    EXPECT_EQ(s.rec.endKind(), "disconnected") << c.label;
    EXPECT_EQ(s.rec.endCount(), 1) << c.label;
    EXPECT_FALSE(HasEmptySize(s.rec.sizes())) << c.label;
  }
}

// Whichever picture cannot be made (memory runs out, as a 32-bit process meets at this size),
// the session ends with an error the user can read; no empty picture reaches the receiver
// and nothing more is delivered.
TEST(ScriptedServer, APictureThatCannotBeMadeEndsTheSessionWithAnError) {
  std::vector<PictureCase> cases(std::begin(kPictureCases), std::end(kPictureCases));
  cases.push_back({"the core's picture at the first size", 64, 48, 1});
  cases.push_back({"the shown picture at the first size", 64, 48, 2});
  for (const PictureCase& c : cases) {
    UseScenario("huge_resize");
    std::atomic<int> seen{0};
    Session s;
    PictureHook hook(
        [&](int w, int h) { return w == c.width && h == c.height && ++seen == c.nth; });
    s.start(PeerPort("script"));
    ASSERT_TRUE(s.rec.waitEnd(15000)) << c.label;
    s.core.waitForThreads();
    EXPECT_EQ(s.rec.endKind(), "error") << c.label;
    EXPECT_EQ(s.rec.endText(), L"There is not enough memory to show the server's desktop of " +
                                   std::to_wstring(c.width) + L"x" + std::to_wstring(c.height) +
                                   L" pixels.")
        << c.label << ": " << quenta::test::Narrow(s.rec.endText());
    EXPECT_EQ(s.rec.endCount(), 1) << c.label;
    EXPECT_FALSE(HasEmptySize(s.rec.sizes())) << c.label;
    EXPECT_EQ(s.rec.countNow("bell"), 0) << c.label << ": delivered after the failure";
    EXPECT_EQ(s.core.threadCountForTesting(), 0) << c.label;
  }
}

// The process's processor time (all threads), in milliseconds.
double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<UINT64>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           10000.0;
  };
  return ms(kernel) + ms(user);
}

// Ten resizes between 8192x8192 and 8192x8190 with nothing drawn: pictures are made, never
// cleared or copied whole, so the processor hardly works.
TEST(ScriptedServer, HugeResizesCostLittleProcessorTime) {
  UseScenario("huge_resizes");
  Session s;
  s.start(PeerPort("script"));
  ASSERT_TRUE(s.rec.waitEvent("connected"));
  const double cpu0 = ProcessCpuMs();
  const DWORD t0 = GetTickCount();
  ASSERT_TRUE(s.rec.waitEvent("bell", 120000)) << quenta::test::Narrow(s.rec.endText());
  const double cpu = ProcessCpuMs() - cpu0;
  std::printf("ten resizes: %.0f ms of processor time, %lu ms of wall time\n", cpu,
              static_cast<unsigned long>(GetTickCount() - t0));
  ASSERT_GE(cpu0, 0);
  EXPECT_LT(cpu, 2000);
  const auto sizes = s.rec.sizes();
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), std::make_pair(8192, 8190));
  EXPECT_FALSE(HasEmptySize(sizes));
  EXPECT_LT(TimeToStop(s), 1000u);
  EXPECT_EQ(s.rec.endKind(), "disconnected");
}

TEST(ScriptedServer, EveryHandshakeStepHasATimeLimit) {
  for (const char* scenario : {"stall_after_version", "stall_in_server_init", "drip_version"}) {
    UseScenario(scenario);
    Session s;
    s.core.setHandshakeStepTimeoutForTesting(500);
    DWORD t0 = GetTickCount();
    s.start(PeerPort("script"));
    ASSERT_TRUE(s.rec.waitEnd(5000)) << scenario;
    EXPECT_LT(GetTickCount() - t0, 3000u) << scenario;
    EXPECT_EQ(s.rec.endKind(), "error") << scenario;
    EXPECT_EQ(s.rec.endText(), L"The server did not answer in time.") << scenario;
    EXPECT_EQ(s.rec.countNow("connected"), 0) << scenario;
  }
}

// The viewer destroys the connection before the core: once the session has ended, the core
// must not reach it, not even from its destructor's stop().
TEST(ScriptedServer, AnEndedSessionLeavesItsConnectionAlone) {
  UseScenario("orderly_close");
  alignas(TcpConnection) unsigned char storage[sizeof(TcpConnection)];
  TcpConnection* conn = new (storage) TcpConnection;
  TcpConnection* other = nullptr;
  Recorder rec;
  {
    RemoteViewerCore core;
    conn->bind(L"127.0.0.1", PeerPort("script"));
    core.start(conn, &rec, true);
    ASSERT_TRUE(rec.waitEnd(15000));
    EXPECT_EQ(rec.endKind(), "disconnected");
    core.waitForThreads();
    // The connection's memory now holds another connection, bound and open.
    conn->~TcpConnection();
    other = new (storage) TcpConnection;
    other->bind(L"127.0.0.1", 1);
  }
  EXPECT_FALSE(other->isClosed());
  other->~TcpConnection();
}

// A server that never answers: stop must wake the blocked read and end the session.
TEST(ScriptedServer, StopWakesABlockedRead) {
  UseScenario("silent");
  Session s;
  s.start(PeerPort("script"));
  ASSERT_TRUE(s.rec.waitEvent("established"));
  Sleep(200);
  DWORD t0 = GetTickCount();
  s.core.stop();
  s.core.waitForThreads();
  EXPECT_LT(GetTickCount() - t0, 3000u);
  EXPECT_EQ(s.rec.endKind(), "disconnected");
  EXPECT_EQ(s.rec.endCount(), 1);
  EXPECT_EQ(ScriptVerdict("silent"), "ok") << "the socket was closed towards the server";
}

// Restart as the viewer does it: stop, bind again, start, without joining in between. The
// old reader is held at its end until the new binding exists, which its close must miss.
TEST(ScriptedServer, RestartWhileTheServerIsSilent) {
  UseScenario("silent");
  quenta::ScopedHandle reached(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  quenta::ScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> first{true};
  Session s;
  s.core.setReaderEndHookForTesting([&] {
    if (!first.exchange(false)) return;
    SetEvent(reached.get());
    WaitForSingleObject(release.get(), 10000);
  });
  s.start(PeerPort("script"));
  ASSERT_TRUE(s.rec.waitEvent("established"));
  s.core.stop();
  ASSERT_EQ(WaitForSingleObject(reached.get(), 10000), WAIT_OBJECT_0);
  UseScenario("none_37");
  s.conn.bind(L"127.0.0.1", PeerPort("script"));
  SetEvent(release.get());
  s.core.start(&s.conn, &s.rec, true);
  ASSERT_TRUE(s.rec.waitFor([&] { return s.rec.has("connected") && s.rec.has("disconnected"); }))
      << Joined(s.rec.log()) << quenta::test::Narrow(s.rec.endText());
  EXPECT_EQ(s.rec.countNow("connected"), 1);
  EXPECT_EQ(s.rec.endCount(), 1) << "only the first session ended";
  EXPECT_EQ(s.core.threadCountForTesting(), 3);
}

// The old session's threads may end only after the next bind: their close must miss it.
TEST(TcpConnection, CloseOfAnEarlierBindingLeavesTheNewOneOpen) {
  TcpConnection conn;
  conn.bind(L"127.0.0.1", 1);
  const unsigned first = conn.generation();
  conn.close();
  conn.bind(L"127.0.0.1", 2);
  conn.closeIfCurrent(first);
  EXPECT_FALSE(conn.isClosed());
  conn.closeIfCurrent(conn.generation());
  EXPECT_TRUE(conn.isClosed());
}

TEST(ScriptedServer, SecurityPathsAndVersions) {
  struct Case {
    const char* scenario;
    bool tight;
  } cases[] = {
      {"vncauth_33", false}, {"none_37", false}, {"tight_noauth", true}, {"tight_vncauth", true}};
  for (const Case& c : cases) {
    UseScenario(c.scenario);
    std::wstring password = L"pass1234";
    Session s(&password);
    s.start(PeerPort("script"));
    ASSERT_TRUE(s.rec.waitFor([&] { return s.rec.has("connected") && s.rec.has("replaced"); }))
        << c.scenario << ": " << quenta::test::Narrow(s.rec.endText());
    EXPECT_TRUE(s.rec.waitFor([&] {
      return s.rec.picture().width() == 32 && s.rec.picture().row(15)[31] == 0x336699;
    })) << c.scenario;
    std::vector<std::string> log = s.rec.log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "established") << c.scenario;
    EXPECT_EQ(log[1], "connected") << c.scenario;
    EXPECT_EQ(log[2], "replaced") << c.scenario;
    if (c.tight) {
      const auto& caps = s.core.capabilities()->serverMessageCaps();
      ASSERT_EQ(caps.size(), 2u) << c.scenario;
      EXPECT_EQ(caps[0].code, 252u);
      EXPECT_EQ(std::string(caps[1].name, 8), "FTS_DNDT");
    }
    s.core.stop();
    s.core.waitForThreads();
    EXPECT_EQ(ScriptVerdict(c.scenario), "ok") << c.scenario;
  }
}

TEST(ScriptedServer, RemoteCursorIsDrawnIntoThePicture) {
  UseScenario("cursor");
  Session s;
  s.start(PeerPort("script"));
  ASSERT_TRUE(s.rec.waitEvent("connected"));
  const UINT32 bg = 0x101010;
  // Hot spot (1,1) at (5,4): the 3x2 shape covers (4..6, 3..4); mask rows 101 and 011.
  std::map<std::pair<int, int>, UINT32> want = {
      {{4, 3}, 0xff0000}, {{5, 3}, bg},       {{6, 3}, 0x0000ff}, {{4, 4}, bg},
      {{5, 4}, 0x00ffff}, {{6, 4}, 0xff00ff}, {{7, 4}, bg}};
  auto drawnAt = [&](int dx, int dy) {
    for (auto& w : want)
      if ((s.rec.picture().row(w.first.second + dy)[w.first.first + dx] & 0xFFFFFF) != w.second)
        return false;
    return true;
  };
  EXPECT_TRUE(s.rec.waitFor([&] { return s.rec.picture().width() == 16 && drawnAt(0, 0); }));
  EXPECT_TRUE(s.rec.waitEvent("bell"));
  EXPECT_TRUE(s.rec.waitEvent("cut"));
  EXPECT_EQ(s.rec.cutText(), L"caf\u00e9\nx");
  // The drawn cursor follows the local pointer; the old place shows the picture again.
  s.core.sendPointerEvent(0, 9, 5);
  EXPECT_TRUE(s.rec.waitFor([&] {
    return drawnAt(4, 1) && (s.rec.picture().row(3)[4] & 0xFFFFFF) == bg &&
           (s.rec.picture().row(4)[5] & 0xFFFFFF) == bg;
  }));
}

}  // namespace
