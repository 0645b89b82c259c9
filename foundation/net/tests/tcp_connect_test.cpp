// Connecting and waiting with a time limit against loopback listeners: one that answers, a port
// that refuses, and a listener whose full backlog leaves connects unanswered.
#include "foundation/net/tcp_connect.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/scoped_handle.h"
#include "tests/support/loopback.h"

namespace quenta::net {
namespace {

sockaddr_in Loopback(unsigned short port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// Each case pins a status and a time window. The window shows what ended the call: a refusal has
// to arrive within 1500 ms although the limit is 5000, and a stop at 300 ms has to end a wait that
// could last 10000.
TEST(ConnectWithTimeout, EndsAsThePeerAnswersOrAtItsLimit) {
  enum Peer { kListening, kRefusing, kBlackHole };
  const struct {
    const char* label;
    Peer peer;
    DWORD limitMs;
    DWORD stopAfterMs;  // 0: no stop request
    ConnectStatus expected;
    DWORD atLeastMs;
    DWORD atMostMs;
  } cases[] = {
      {"listening", kListening, 5000, 0, ConnectStatus::kConnected, 0, 2000},
      {"refusing fails fast", kRefusing, 5000, 0, ConnectStatus::kFailed, 0, 1500},
      {"unanswered ends at the limit", kBlackHole, 600, 0, ConnectStatus::kTimedOut, 550, 2500},
      {"a stop ends the wait", kBlackHole, 10000, 300, ConnectStatus::kStopped, 250, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs its own listener, because closing one or filling its backlog would spoil it
    // for the next case.
    test::LoopbackListener listener(1);
    ASSERT_NE(listener.port(), 0);
    if (c.peer == kRefusing) {
      // The port is read from the listener again below, so port() has to keep its value after
      // Close.
      listener.Close();
    } else if (c.peer == kBlackHole) {
      ASSERT_TRUE(listener.FillBacklog());
    }
    ScopedSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_TRUE(socket);
    const sockaddr_in address = Loopback(listener.port());
    const ULONGLONG start = GetTickCount64();
    StopRequested stop;
    // Stays empty when the case asks for no stop. The lambda refers to start and c, which both
    // outlive the call that uses it.
    if (c.stopAfterMs) stop = [&] { return GetTickCount64() - start >= c.stopAfterMs; };
    const ConnectResult result =
        ConnectWithTimeout(socket.get(), reinterpret_cast<const sockaddr*>(&address),
                           sizeof(address), c.limitMs, stop);
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_EQ(result.status, c.expected);
    EXPECT_EQ(result.connected(), c.expected == ConnectStatus::kConnected);
    // Null even for the refused port: the refusal is the peer's answer, and its code is in
    // result.error.
    EXPECT_EQ(result.failedCall, nullptr);
    if (c.peer == kRefusing) {
      EXPECT_EQ(result.error, WSAECONNREFUSED);
    }
    // The lower bounds lie 50 ms under the limit or stop, since GetTickCount64 advances in steps
    // of about 10 to 16 ms.
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LE(took, c.atMostMs);
  }
}

TEST(ConnectWithTimeout, AConnectedSocketBlocksAgain) {
  // Nothing here calls Accept: the system completes the handshake from the listen backlog, so the
  // connect succeeds and no byte ever comes back.
  test::LoopbackListener listener;
  ASSERT_NE(listener.port(), 0);
  ScopedSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  const sockaddr_in address = Loopback(listener.port());
  ASSERT_TRUE(ConnectWithTimeout(socket.get(), reinterpret_cast<const sockaddr*>(&address),
                                 sizeof(address), 5000)
                  .connected());
  // A read with nothing to read waits for the receive time-out, as on a blocking socket,
  // instead of failing at once with WSAEWOULDBLOCK.
  DWORD limit = 300;
  setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
             sizeof(limit));
  char byte = 0;
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(recv(socket.get(), &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  EXPECT_GE(GetTickCount64() - start, 250u);
}

// A new connection has an empty send buffer, so waiting to write ends at once; waiting to read
// depends on whether the accepted peer sent its byte.
TEST(WaitForSocket, EndsAsTheSocketIsReadyOrAtItsLimit) {
  const struct {
    const char* label;
    bool forWrite;
    bool peerSends;
    DWORD stopAfterMs;  // 0: no stop request
    SocketWait expected;
    DWORD atLeastMs;
    DWORD atMostMs;
  } cases[] = {
      {"a byte to read", false, true, 0, SocketWait::kReady, 0, 1500},
      {"nothing to read ends at the limit", false, false, 0, SocketWait::kTimedOut, 550, 2500},
      {"a stop ends the wait", false, false, 300, SocketWait::kStopped, 250, 2000},
      {"room to write", true, false, 0, SocketWait::kReady, 0, 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::LoopbackListener listener;
    ASSERT_NE(listener.port(), 0);
    ScopedSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    const sockaddr_in address = Loopback(listener.port());
    ASSERT_TRUE(ConnectWithTimeout(socket.get(), reinterpret_cast<const sockaddr*>(&address),
                                   sizeof(address), 5000)
                    .connected());
    const SOCKET peer = listener.Accept(5000);
    ASSERT_NE(peer, INVALID_SOCKET);
    if (c.peerSends) {
      ASSERT_EQ(send(peer, "x", 1, 0), 1);
    }
    const ULONGLONG start = GetTickCount64();
    StopRequested stop;
    if (c.stopAfterMs) stop = [&] { return GetTickCount64() - start >= c.stopAfterMs; };
    // With a stop at 300 ms the limit is 10000, so the limit cannot end the wait inside the 2000
    // ms window. The 600 used otherwise is what the time-out case has to reach.
    const DWORD limitMs = c.stopAfterMs ? 10000 : 600;
    EXPECT_EQ(WaitForSocket(socket.get(), c.forWrite, limitMs, stop), c.expected);
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LE(took, c.atMostMs);
  }
}

}  // namespace
}  // namespace quenta::net
