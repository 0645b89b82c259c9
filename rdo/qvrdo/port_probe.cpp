#include "rdo/qvrdo/port_probe.h"

#include <ws2tcpip.h>

#include "foundation/core/scoped_handle.h"
#include "foundation/core/win32_error.h"
#include "rdo/qvrdo/qvrdo_log.h"

namespace mvrdo {

namespace {

struct SocketTraits {
  using Handle = SOCKET;
  static Handle Invalid() { return INVALID_SOCKET; }
  static bool IsValid(Handle s) { return s != INVALID_SOCKET; }
  static void Close(Handle s) { closesocket(s); }
};
using ScopedSocket = quenta::ScopedResource<SocketTraits>;

bool SetNonBlocking(SOCKET socket, bool on) {
  u_long mode = on ? 1 : 0;
  if (ioctlsocket(socket, FIONBIO, &mode) == 0) return true;
  QvrdoLogError(L"ioctlsocket failed: %s", Win32ErrorText(WSAGetLastError()).c_str());
  return false;
}

}  // namespace

WinsockSession::WinsockSession() {
  WSADATA data = {};
  const int status = WSAStartup(MAKEWORD(1, 1), &data);
  ok_ = status == 0;
  if (!ok_) QvrdoLogError(L"WSAStartup failed: %s", Win32ErrorText(status).c_str());
}

WinsockSession::~WinsockSession() {
  if (ok_) WSACleanup();
}

bool IsTcpPortReachable(SOCKET socket, const char* address, int port) {
  if (socket == INVALID_SOCKET || address == nullptr || port < 1 || port > 65535) return false;
  const unsigned long ip = inet_addr(address);
  if (ip == INADDR_NONE) return false;
  SetNonBlocking(socket, true);
  sockaddr_in target = {};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port));
  target.sin_addr.s_addr = ip;
  connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  timeval limit = {2, 0};
  const int ready = select(0, nullptr, &writable, &failed, &limit);
  SetNonBlocking(socket, false);
  return ready > 0 && FD_ISSET(socket, &writable) && !FD_ISSET(socket, &failed);
}

bool ProbeTcpPort(const std::string& address, int port) {
  WinsockSession session;
  if (!session.ok()) return false;
  ScopedSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!socket) {
    QvrdoLogError(L"socket failed: %s", Win32ErrorText(WSAGetLastError()).c_str());
    return false;
  }
  return IsTcpPortReachable(socket.get(), address.c_str(), port);
}

}  // namespace mvrdo
