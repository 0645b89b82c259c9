// The connection's socket against loopback peers.
#include "platform/rfb/tcp_connection.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "platform/rfb/rfb_exception.h"
#include "tests/support/loopback.h"

namespace rfb {
namespace {

// A read that took the socket just before a close must not reach the socket opened next (for
// the next session): the close may not free the handle value while a read still holds it.
TEST(TcpConnection, AReadRacingACloseNeverReachesTheNextSocket) {
  quenta::test::LoopbackListener first;
  quenta::test::LoopbackListener next;
  ASSERT_NE(first.port(), 0);
  ASSERT_NE(next.port(), 0);
  TcpConnection conn;
  conn.bind(L"127.0.0.1", first.port());
  conn.connect(5000);
  ASSERT_NE(first.Accept(5000), INVALID_SOCKET);

  quenta::ScopedHandle taken(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  quenta::ScopedHandle resume(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<UINT_PTR> held{INVALID_SOCKET};
  conn.setReceiveHookForTesting([&](UINT_PTR socket) {
    if (held.exchange(socket) != INVALID_SOCKET) return;  // holds the first read only
    SetEvent(taken.get());
    WaitForSingleObject(resume.get(), 10000);
  });
  std::string outcome;
  std::thread reader([&] {
    char buffer[64];
    try {
      outcome.assign(buffer, conn.readSome(buffer, sizeof(buffer)));
    } catch (const IOException&) {
      outcome = "closed";
    }
  });
  EXPECT_EQ(WaitForSingleObject(taken.get(), 10000), WAIT_OBJECT_0);
  conn.close();
  // Sockets for the next session, until one gets the read's handle value: a value the close
  // freed is handed out again at once. That one is connected and has data waiting.
  bool reused = false;
  std::vector<quenta::ScopedSocket> opened;
  for (int i = 0; i < 16 && !reused; ++i) {
    quenta::ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    reused = s.get() == held.load();
    if (reused) {
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(next.port());
      EXPECT_EQ(::connect(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
      const UINT_PTR peer = next.Accept(5000);
      EXPECT_EQ(send(peer, "next session", 12, 0), 12);
      Sleep(200);
    }
    opened.push_back(std::move(s));
  }
  SetEvent(resume.get());
  reader.join();
  EXPECT_EQ(outcome, "closed") << (reused ? "read the next session's socket" : "");
}

}  // namespace
}  // namespace rfb
