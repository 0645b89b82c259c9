// The port probe against loopback listeners and the check thread's rules: it posts its result
// to a live window only, and a cancelled check posts nothing.
#include "rdo/qvrdo/connection_check.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "rdo/qvrdo/port_probe.h"
#include "tests/support/loopback.h"

namespace mvrdo {
namespace {

class ProbeTest : public ::testing::Test {
 protected:
  WinsockSession session_;
};

TEST_F(ProbeTest, ReachableRefusedAndRefusedInput) {
  ASSERT_TRUE(session_.ok());
  quenta::test::LoopbackListener open(4);
  quenta::test::LoopbackListener closed;
  closed.Close();
  EXPECT_TRUE(ProbeTcpPort("127.0.0.1", open.port()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ProbeTcpPort("127.0.0.1", closed.port()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  // No address, a broadcast address, a host name, ports outside the range: false at once.
  for (const char* address : {"", "localhost", "255.255.255.255", "127.0.0", "1.2.3.4.5"}) {
    SCOPED_TRACE(address);
    const auto t = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProbeTcpPort(address, open.port()));
    EXPECT_LT(std::chrono::steady_clock::now() - t, std::chrono::milliseconds(500));
  }
  // A port past 65535 must not be cut to a port that happens to listen.
  EXPECT_FALSE(ProbeTcpPort("127.0.0.1", open.port() + 65536));
  EXPECT_FALSE(ProbeTcpPort("127.0.0.1", 0));
  EXPECT_FALSE(IsTcpPortReachable(INVALID_SOCKET, "127.0.0.1", open.port()));
}

TEST_F(ProbeTest, TheProbeClosesItsSocket) {
  // The server side of each probe sees the client hang up: the probe leaves no socket open.
  quenta::test::LoopbackListener listener;
  ASSERT_NE(listener.port(), 0);
  constexpr int kProbes = 5;
  std::atomic<int> hungUp{0};
  std::thread server([&] {
    for (int i = 0; i < kProbes; ++i) {
      const SOCKET peer = listener.Accept(10000);
      if (peer == INVALID_SOCKET) return;
      DWORD limit = 3000;
      setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                 sizeof(limit));
      char byte = 0;
      if (recv(peer, &byte, 1, 0) == 0) ++hungUp;
    }
  });
  for (int i = 0; i < kProbes; ++i) EXPECT_TRUE(ProbeTcpPort("127.0.0.1", listener.port())) << i;
  server.join();
  EXPECT_EQ(hungUp.load(), kProbes);
}

// A plain window that records the results it gets.
struct ResultWindow {
  ResultWindow() {
    static bool registered = [] {
      WNDCLASSW wc = {};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"QvrdoCheckResultWindow";
      return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    hwnd = CreateWindowW(L"QvrdoCheckResultWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
  }
  ~ResultWindow() {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  // Waits for one result message; 0 when none came.
  UINT Wait(DWORD ms, WPARAM* serial) {
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
      while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) {
        if (msg.message == kLoginCheckReachable || msg.message == kLoginCheckUnreachable) {
          *serial = msg.wParam;
          return msg.message;
        }
        DispatchMessageW(&msg);
      }
      Sleep(10);
    }
    return 0;
  }
  HWND hwnd = nullptr;
};

bool WaitForThreads(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  while (RunningChecksForTesting() != 0) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    Sleep(10);
  }
  return true;
}

TEST(CheckThread, PostsTheResultWithItsSerial) {
  WinsockSession session;
  quenta::test::LoopbackListener open(4);
  quenta::test::LoopbackListener closed;
  closed.Close();
  ResultWindow window;
  WPARAM serial = 0;
  auto ticket = StartCheckThread(window.hwnd, "127.0.0.1", open.port(), 41);
  ASSERT_TRUE(ticket);
  EXPECT_EQ(window.Wait(5000, &serial), kLoginCheckReachable);
  EXPECT_EQ(serial, 41u);
  // The window takes the outcome from the ticket; the post only wakes it.
  EXPECT_EQ(ticket->outcome.load(), CheckOutcome::kReachable);
  ticket = StartCheckThread(window.hwnd, "127.0.0.1", closed.port(), 42);
  EXPECT_EQ(window.Wait(5000, &serial), kLoginCheckUnreachable);
  EXPECT_EQ(serial, 42u);
  EXPECT_EQ(ticket->outcome.load(), CheckOutcome::kUnreachable);
  EXPECT_TRUE(WaitForThreads(3000));
}

TEST(CheckThread, ACancelledCheckOrAGoneWindowGetsNothing) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> calls{0};
  SetPortProbeForTesting([&](const std::string& address, int port) {
    ++calls;
    EXPECT_EQ(address, "10.9.8.7");  // the thread's own copy
    EXPECT_EQ(port, 3389);
    WaitForSingleObject(release, 10000);
    return true;
  });
  const int dropped = DroppedResultsForTesting();
  const int posted = PostedResultsForTesting();
  {
    ResultWindow cancelled;
    std::string address = "10.9.8.7";
    auto ticket = StartCheckThread(cancelled.hwnd, address, 3389, 1);
    address = "overwritten";
    ResultWindow gone;
    auto second = StartCheckThread(gone.hwnd, "10.9.8.7", 3389, 2);
    ASSERT_TRUE(ticket && second);
    ticket->cancelled = true;
    DestroyWindow(gone.hwnd);
    SetEvent(release);
    EXPECT_TRUE(WaitForThreads(5000));
    WPARAM serial = 0;
    EXPECT_EQ(cancelled.Wait(200, &serial), 0u);
  }
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(DroppedResultsForTesting(), dropped + 2);
  EXPECT_EQ(PostedResultsForTesting(), posted);
  SetPortProbeForTesting(nullptr);
  CloseHandle(release);
}

}  // namespace
// The program's wait for a check that hangs is bounded; once the check ends it is seen to.
TEST(CheckThread, TheProgramsWaitForChecksIsBounded) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetPortProbeForTesting([&](const std::string&, int) {
    WaitForSingleObject(release, 10000);
    return false;
  });
  ResultWindow window;
  auto ticket = StartCheckThread(window.hwnd, "10.9.8.7", 3389, 7);
  ASSERT_TRUE(ticket);
  const DWORD t0 = GetTickCount();
  EXPECT_FALSE(WaitForConnectionChecks(200));
  const DWORD waited = GetTickCount() - t0;
  EXPECT_GE(waited, 150u);
  EXPECT_LT(waited, 2000u);
  EXPECT_EQ(1, RunningChecksForTesting());
  SetEvent(release);
  EXPECT_TRUE(WaitForConnectionChecks(5000));
  EXPECT_EQ(0, RunningChecksForTesting());
  SetPortProbeForTesting(nullptr);
  CloseHandle(release);
}

}  // namespace mvrdo
