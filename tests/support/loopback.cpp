/*
 * Gives network tests a peer on the loopback interface. Construction starts Winsock, binds a
 * socket and learns its port; the destructor undoes this. Accepting and backlog filling both use
 * that socket and put their own sockets on one owned list, so tests close none of them.
 */
#include "tests/support/loopback.h"

#include <winsock2.h>

namespace quenta::test {
namespace {

// Whether a non-blocking connect on `socket` completes within ms.
bool Completes(SOCKET socket, DWORD ms) {
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(socket, &writable);
  // The timeout goes in as microseconds: 300 ms becomes 300000.
  timeval wait = {0, static_cast<long>(ms) * 1000};
  return select(0, nullptr, &writable, nullptr, &wait) > 0;
}

}  // namespace

LoopbackListener::LoopbackListener(int backlog) {
  WSADATA data;
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  if (!started_) return;
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener_ == INVALID_SOCKET) return;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  // The zeroed address asks for port 0, so the system picks a free one, which getsockname writes
  // back into address.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, backlog) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
  for (UINT_PTR socket : owned_) closesocket(socket);
  Close();
  // Last, because closesocket still needs Winsock.
  if (started_) WSACleanup();
}

UINT_PTR LoopbackListener::Accept(DWORD ms) {
  if (listener_ == INVALID_SOCKET) return INVALID_SOCKET;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(listener_, &readable);
  // 1500 ms becomes 1 s and 500000 us.
  timeval wait = {static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
  if (select(0, &readable, nullptr, nullptr, &wait) <= 0) return INVALID_SOCKET;
  const SOCKET client = accept(listener_, nullptr, nullptr);
  if (client != INVALID_SOCKET) owned_.push_back(client);
  return client;
}

bool LoopbackListener::FillBacklog() {
  if (listener_ == INVALID_SOCKET) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_);
  // A full queue drops further connection requests unanswered; a few hundred is far more than
  // any backlog a test asks for.
  for (int i = 0; i < 256; ++i) {
    const SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (filler == INVALID_SOCKET) return false;
    owned_.push_back(filler);
    // Non-blocking, connect returns at once and Completes sets the time limit.
    u_long nonBlocking = 1;
    ioctlsocket(filler, FIONBIO, &nonBlocking);
    connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (!Completes(filler, 300)) return true;
  }
  return false;
}

void LoopbackListener::Close() {
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
  // Lets the destructor call this again after a test did; Accept and FillBacklog then fail at
  // once.
  listener_ = INVALID_SOCKET;
}

}  // namespace quenta::test
