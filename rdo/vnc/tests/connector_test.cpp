// The connector end to end on the test screen against real servers on 127.0.0.1: the
// libvncserver peers, the scripted server and the desktop server (see peers/).
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "platform/rfb/frame_buffer.h"
#include "rdo/vnc/viewer_instance.h"
#include "rdo/vnc/vnc_connector.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_support.h"
#include "tests/support/vnc_viewer_host.h"

namespace {

using quenta::test::Pump;
using quenta::test::PumpUntil;
using vnc::VncConnector;
using vnc_test::ParentWindow;
using vnc_test::PeerPort;

std::wstring Host(UINT16 port) { return L"127.0.0.1::" + std::to_wstring(port); }

// Every session's engine threads joined, every teardown finished, no viewer window left.
bool AllTornDown(DWORD timeoutMs) {
  return PumpUntil(
      [] {
        return VncConnector::PendingTeardownsForTesting() == 0 &&
               vnc::ViewerInstance::pendingTeardownsForTesting() == 0 &&
               vnc::ViewerInstance::engineThreadCountForTesting() == 0;
      },
      timeoutMs);
}

class ConnectorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    VncConnector::Init(GetModuleHandleW(nullptr));
    ASSERT_TRUE(VncConnector::IsInitialized());
  }
  void TearDown() override { EXPECT_TRUE(AllTornDown(10000)); }
};

TEST_F(ConnectorTest, SetUpRulesAndRefusals) {
  EXPECT_FALSE(VncConnector::Init(GetModuleHandleW(nullptr))) << "the set-up runs once";
  ParentWindow parent;
  VncConnector c;
  std::wstring text = L"x";
  EXPECT_FALSE(c.GetLastErrorText(&text));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(c.Disconnect());
  // A parent that is not a window: no session.
  EXPECT_FALSE(c.Connect(Host(PeerPort("plain")), L"", reinterpret_cast<HWND>(0x1234), "t"));
  EXPECT_FALSE(c.Connect(Host(PeerPort("plain")), L"", nullptr, "t"));
  EXPECT_EQ(vnc_test::CountViewerWindows(), 0);
  ASSERT_TRUE(c.Connect(Host(PeerPort("plain")), L"", parent.hwnd(), "t"));
  EXPECT_TRUE(c.GetLastErrorText(&text));
  EXPECT_TRUE(text.empty());
  // The module's transparent cursor is the class cursor, so no local pointer shows over the
  // remote one; the icon is the module's too.
  vnc::ResourceLoader* loader = vnc::ResourceLoader::getInstance();
  ASSERT_NE(loader, nullptr);
  HCURSOR transparent = loader->loadCursor(vnc::kTransparentCursorId);
  ASSERT_NE(transparent, nullptr);
  EXPECT_NE(loader->loadIcon(vnc::kViewerIconId), nullptr);
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(c.GetViewWindow(), GCLP_HCURSOR)),
            transparent);
  // A second Connect while the session runs is refused and keeps the first.
  HWND first = c.GetViewWindow();
  EXPECT_FALSE(c.Connect(Host(PeerPort("plain")), L"", parent.hwnd(), "t2"));
  EXPECT_EQ(c.GetViewWindow(), first);
  EXPECT_EQ(vnc_test::CountViewerWindows(), 2);
  ASSERT_TRUE(PumpUntil([&] { return !parent.notices.empty(); }, 10000));
  EXPECT_TRUE(c.Disconnect());
  EXPECT_FALSE(c.Disconnect());
  EXPECT_EQ(vnc_test::CountViewerWindows(), 0);
}

TEST_F(ConnectorTest, OutcomeTable) {
  const struct {
    const char* name;
    std::string peer;  // empty: a closed port
    std::string scenario;
    const wchar_t* password;
    std::vector<WPARAM> expected;
    bool errorText;
  } rows[] = {
      {"right password", "auth", "", L"pass1234", {85}, false},
      {"a longer password authenticates with its first 8 characters",
       "auth",
       "",
       L"pass1234-and-more",
       {85},
       false},
      {"wrong password", "auth", "", L"wrong", {83}, true},
      {"nothing listening", "", "", L"", {84}, true},
      {"the server speaks an unknown protocol version", "script", "bad_version", L"", {84}, true},
      {"the server ends the session (it asks for no password: it is wiped all the same)",
       "closing",
       "",
       L"unused",
       {85, 82},
       false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (!r.scenario.empty()) {
      ASSERT_TRUE(vnc_test::SetScenario(r.scenario));
    }
    ParentWindow parent;
    VncConnector c;
    const UINT16 port = r.peer.empty() ? vnc_test::ClosedPort() : PeerPort(r.peer);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(c.Connect(Host(port), r.password, parent.hwnd(), "10.1.2.3"));
    ASSERT_TRUE(PumpUntil([&] { return parent.notices.size() >= r.expected.size(); }, 20000));
    Pump(300);  // nothing more arrives
    EXPECT_EQ(parent.codes(), r.expected);
    for (const auto& n : parent.notices) EXPECT_EQ(n.tag, "10.1.2.3");
    if (r.expected.front() != 84) {
      EXPECT_FALSE(c.SessionForTesting()->passwordHeldForTesting()) << "wiped after use";
    }
    std::wstring text;
    EXPECT_TRUE(c.GetLastErrorText(&text));
    EXPECT_EQ(!text.empty(), r.errorText) << quenta::test::Narrow(text);
    if (r.expected.front() == 85) {
      EXPECT_EQ(r.expected.size() == 1, IsWindowVisible(c.GetViewWindow()) != FALSE);
    }
    EXPECT_TRUE(c.Disconnect());
    EXPECT_TRUE(AllTornDown(10000));
  }
}

TEST_F(ConnectorTest, DisconnectReturnsAtOnceOnASilentServer) {
  ASSERT_TRUE(vnc_test::SetScenario("silent"));
  ParentWindow parent;
  VncConnector c;
  ASSERT_TRUE(c.Connect(Host(PeerPort("script")), L"", parent.hwnd(), "silent"));
  Pump(500);  // the engine is inside the handshake, waiting for the server
  EXPECT_GT(vnc::ViewerInstance::engineThreadCountForTesting(), 0);
  EXPECT_TRUE(parent.notices.empty());
  ULONGLONG t0 = GetTickCount64();
  EXPECT_TRUE(c.Disconnect());
  EXPECT_LT(GetTickCount64() - t0, 200u);
  EXPECT_EQ(vnc_test::CountViewerWindows(), 0);
  EXPECT_TRUE(AllTornDown(5000));
  Pump(200);
  EXPECT_TRUE(parent.notices.empty()) << "a torn-down session reports nothing";
}

TEST_F(ConnectorTest, ReconnectAfterAnError) {
  ASSERT_TRUE(vnc_test::SetScenario("bad_version"));
  ParentWindow parent;
  VncConnector c;
  ASSERT_TRUE(c.Connect(Host(PeerPort("script")), L"", parent.hwnd(), "again"));
  ASSERT_TRUE(PumpUntil([&] { return !parent.notices.empty(); }, 10000));
  EXPECT_EQ(parent.codes(), std::vector<WPARAM>{84});
  EXPECT_EQ(c.GetViewWindow(), nullptr) << "the viewer window ended itself";
  ASSERT_TRUE(vnc_test::SetScenario("none_37"));
  c.Reconnect();
  HWND fresh = c.GetViewWindow();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GetParent(fresh), parent.hwnd());
  ASSERT_TRUE(PumpUntil([&] { return parent.notices.size() >= 2; }, 10000));
  EXPECT_EQ(parent.codes(), (std::vector<WPARAM>{84, 85}));
  EXPECT_EQ(parent.notices.back().tag, "again");
  // A restart of a running session also tears the old engine down.
  c.Reconnect();
  ASSERT_TRUE(PumpUntil([&] { return parent.notices.size() >= 3; }, 10000));
  EXPECT_EQ(parent.notices.back().code, 85u);
  // The old engines are joined on teardown threads: once those finished, only the running
  // engine's threads are left.
  EXPECT_TRUE(
      PumpUntil([] { return vnc::ViewerInstance::pendingTeardownsForTesting() == 0; }, 10000));
  EXPECT_EQ(vnc::ViewerInstance::engineThreadCountForTesting(), 3);
  EXPECT_TRUE(c.Disconnect());
}

// A server resizes its desktop to 8192x8192: the engine makes two pictures of 256 MB and the
// viewer a third. When any of them cannot be made (memory runs out), the owner hears of an
// error whose text says so, the viewer window ends, and it is never handed an empty picture.
TEST_F(ConnectorTest, APictureThatCannotBeMadeEndsTheSessionWithAnError) {
  const struct {
    const char* name;
    int nth;  // the picture of that size that fails: the engine's two, then the viewer's
    SIZE shown;
  } rows[] = {
      {"the engine's decoded picture", 1, {64, 48}},
      {"the engine's shown picture", 2, {64, 48}},
      {"the viewer's picture", 3, {8192, 8192}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(vnc_test::SetScenario("huge_resize"));
    std::atomic<int> seen{0};
    rfb::FrameBuffer::setCreationHookForTesting(
        [&](int w, int h) { return w == 8192 && h == 8192 && ++seen == r.nth; });
    struct Unhook {
      ~Unhook() { rfb::FrameBuffer::setCreationHookForTesting(nullptr); }
    } unhook;
    ParentWindow parent;
    VncConnector c;
    ASSERT_TRUE(c.Connect(Host(PeerPort("script")), L"", parent.hwnd(), "10.9.8.7"));
    ASSERT_TRUE(PumpUntil([&] { return parent.notices.size() >= 2; }, 20000));
    Pump(300);  // nothing more arrives
    EXPECT_EQ(parent.codes(), (std::vector<WPARAM>{85, 84}));
    std::wstring text;
    EXPECT_TRUE(c.GetLastErrorText(&text));
    EXPECT_EQ(text, L"There is not enough memory to show the server's desktop of 8192x8192 pixels.")
        << quenta::test::Narrow(text);
    EXPECT_EQ(c.GetViewWindow(), nullptr) << "the viewer window ended itself";
    const SIZE size = c.SessionForTesting()->window()->desktop()->getFrameBufferSize();
    EXPECT_EQ(size.cx, r.shown.cx);
    EXPECT_EQ(size.cy, r.shown.cy);
    EXPECT_TRUE(c.Disconnect());
    EXPECT_TRUE(AllTornDown(10000));
  }
}

TEST_F(ConnectorTest, ManyConnectDropDisconnectLoopsReadAValidTagFromEveryNotice) {
  const int kLoops = quenta::test::GetEnv(L"VNC_LOOPS").empty()
                         ? 200
                         : std::stoi(quenta::test::Narrow(quenta::test::GetEnv(L"VNC_LOOPS")));
  ParentWindow parent;
  std::set<std::string> tags;
  VncConnector c;
  for (int i = 0; i < kLoops; ++i) {
    std::string tag = "loop-" + std::to_string(i);
    tags.insert(tag);
    // Alternate servers that connect, refuse a password and close on their own.
    const char* peer = i % 3 == 0 ? "plain" : i % 3 == 1 ? "auth" : "closing";
    ASSERT_TRUE(c.Connect(Host(PeerPort(peer)), L"wrong", parent.hwnd(), tag));
    if (i % 10 == 0)
      PumpUntil([&] { return !parent.notices.empty() && parent.notices.back().tag == tag; }, 5000);
    ASSERT_TRUE(c.Disconnect());
    Pump(i % 4);
  }
  EXPECT_TRUE(AllTornDown(30000));
  Pump(200);
  EXPECT_GT(parent.notices.size(), 0u);
  for (const auto& n : parent.notices) {
    EXPECT_TRUE(tags.count(n.tag)) << n.tag;
    EXPECT_GE(n.code, 81u);
    EXPECT_LE(n.code, 85u);
  }
  EXPECT_EQ(vnc_test::CountViewerWindows(), 0);
}

}  // namespace
