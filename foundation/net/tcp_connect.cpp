/*
 * Runs a connect in non-blocking mode, so that a time limit or a stop request can end the wait,
 * and then makes the socket blocking again. ConnectWithTimeout switches the mode around
 * ConnectAndWait, which starts the connect and leaves the waiting to WaitForSocket, a loop of
 * short select calls. Winsock's last error is read directly after the call that failed, because a
 * later socket call can replace it.
 */
#include "foundation/net/tcp_connect.h"

#include <algorithm>

namespace quenta::net {
namespace {

const DWORD kSliceMs = 100;

ConnectResult Status(ConnectStatus status) {
  ConnectResult result;
  result.status = status;
  return result;
}

// Leaves the status alone: a new ConnectResult already starts as kFailed.
ConnectResult Failure(int error, const wchar_t* failedCall = nullptr) {
  ConnectResult result;
  result.error = error;
  result.failedCall = failedCall;
  return result;
}

bool SetNonBlocking(SOCKET socket, bool on) {
  u_long mode = on ? 1 : 0;
  return ioctlsocket(socket, FIONBIO, &mode) == 0;
}

// Starts the connect on a non-blocking socket and waits for its outcome.
ConnectResult ConnectAndWait(SOCKET socket, const sockaddr* address, int addressLength,
                             DWORD timeoutMs, const StopRequested& stop) {
  if (connect(socket, address, addressLength) == 0) return Status(ConnectStatus::kConnected);
  const int error = WSAGetLastError();
  // WSAEWOULDBLOCK means that the connect is under way; any other error is final.
  if (error != WSAEWOULDBLOCK) return Failure(error);
  const SocketWait wait = WaitForSocket(socket, true, timeoutMs, stop);
  switch (wait) {
    case SocketWait::kStopped:
      return Status(ConnectStatus::kStopped);
    case SocketWait::kTimedOut:
      return Status(ConnectStatus::kTimedOut);
    case SocketWait::kSelectFailed:
      return Failure(WSAGetLastError(), L"select");
    case SocketWait::kReady:
    case SocketWait::kErrorCondition:
      break;
  }
  // The wait only tells that the connect has ended. SO_ERROR holds the reason for a failure, and 0
  // after a successful connect.
  int socketError = 0;
  int length = sizeof(socketError);
  getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socketError), &length);
  if (wait == SocketWait::kReady && socketError == 0) return Status(ConnectStatus::kConnected);
  return Failure(socketError);
}

}  // namespace

ConnectResult ConnectWithTimeout(SOCKET socket, const sockaddr* address, int addressLength,
                                 DWORD timeoutMs, const StopRequested& stop) {
  if (!SetNonBlocking(socket, true)) return Failure(WSAGetLastError(), L"ioctlsocket");
  ConnectResult result = ConnectAndWait(socket, address, addressLength, timeoutMs, stop);
  // A socket that failed to connect is closed by the caller: only a connected one must work.
  if (!SetNonBlocking(socket, false) && result.connected())
    result = Failure(WSAGetLastError(), L"ioctlsocket");
  return result;
}

SocketWait WaitForSocket(SOCKET socket, bool forWrite, DWORD timeoutMs, const StopRequested& stop) {
  // Short slices, so that a stop request is noticed while a dead peer keeps us waiting.
  const ULONGLONG start = GetTickCount64();
  // With timeoutMs 250 the slices are at most 100, 100 and 50 ms; with 0 the loop ends before the
  // first select.
  for (;;) {
    if (stop && stop()) return SocketWait::kStopped;
    const ULONGLONG elapsed = GetTickCount64() - start;
    if (elapsed >= timeoutMs) return SocketWait::kTimedOut;
    const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(kSliceMs, timeoutMs - elapsed));
    // select overwrites the sets it is given, so they are built anew for each slice.
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    // A slice is at most 100 ms, or 100000 microseconds, so the seconds field can stay 0.
    timeval wait = {0, static_cast<long>(slice) * 1000};
    const int count = forWrite ? select(0, nullptr, &ready, &failed, &wait)
                               : select(0, &ready, nullptr, &failed, &wait);
    if (count < 0) return SocketWait::kSelectFailed;
    if (count == 0) continue;
    // The error set is looked at first: a socket in both sets counts as failed.
    return FD_ISSET(socket, &failed) ? SocketWait::kErrorCondition : SocketWait::kReady;
  }
}

}  // namespace quenta::net
