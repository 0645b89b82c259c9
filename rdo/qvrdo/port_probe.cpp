/*
 * Tests with a real TCP connect, limited to 2000 ms, whether an IPv4 address answers on a port.
 * ProbeTcpPort starts Winsock, makes a socket and hands it to IsTcpPortReachable, which checks the
 * arguments and builds the target address. A Winsock or socket failure is logged and gives false.
 */
#include "rdo/qvrdo/port_probe.h"

#include <ws2tcpip.h>

#include "foundation/core/scoped_handle.h"
#include "foundation/core/win32_error.h"
#include "foundation/net/tcp_connect.h"
#include "rdo/qvrdo/qvrdo_log.h"

namespace mvrdo {

namespace {

const DWORD kProbeLimitMs = 2000;

}  // namespace

WinsockSession::WinsockSession() {
  WSADATA data = {};
  const int status = WSAStartup(MAKEWORD(1, 1), &data);
  ok_ = status == 0;
  if (!ok_) QvrdoLogError(L"WSAStartup failed: %s", Win32ErrorText(status).c_str());
}

WinsockSession::~WinsockSession() {
  // WSACleanup may balance only a WSAStartup that succeeded.
  if (ok_) WSACleanup();
}

bool IsTcpPortReachable(SOCKET socket, const char* address, int port) {
  if (socket == INVALID_SOCKET || address == nullptr || port < 1 || port > 65535) return false;
  const unsigned long ip = inet_addr(address);
  if (ip == INADDR_NONE) return false;
  sockaddr_in target = {};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port));
  target.sin_addr.s_addr = ip;
  const quenta::net::ConnectResult result = quenta::net::ConnectWithTimeout(
      socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target), kProbeLimitMs);
  if (result.failedCall) {
    QvrdoLogError(L"%s failed: %s", result.failedCall, Win32ErrorText(result.error).c_str());
  }
  return result.connected();
}

bool ProbeTcpPort(const std::string& address, int port) {
  WinsockSession session;
  if (!session.ok()) return false;
  // Declared after the session, so the socket closes before WSACleanup runs.
  quenta::ScopedSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!socket) {
    QvrdoLogError(L"socket failed: %s", Win32ErrorText(WSAGetLastError()).c_str());
    return false;
  }
  return IsTcpPortReachable(socket.get(), address.c_str(), port);
}

}  // namespace mvrdo
