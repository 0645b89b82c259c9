// Connecting a TCP socket, and waiting for one, within a time limit that a stop request can cut
// short. Shared by the log poster, the RFB engine's connection and the login window's port probe.
#pragma once

#include <winsock2.h>

#include <functional>

namespace quenta::net {

// True when the caller wants the work to end (checked while waiting on the network).
using StopRequested = std::function<bool()>;

enum class ConnectStatus {
  kConnected,
  kFailed,    // refused, unreachable, or a socket call failed (see ConnectResult)
  kTimedOut,  // nothing came back within the time limit
  kStopped,   // stop() turned true while waiting
};

struct ConnectResult {
  ConnectStatus status = ConnectStatus::kFailed;
  // The Winsock error behind kFailed, when there is one.
  int error = 0;
  // The socket call that failed ("ioctlsocket", "select"); null when the connect itself failed
  // or when there was no failure.
  const wchar_t* failedCall = nullptr;

  bool connected() const { return status == ConnectStatus::kConnected; }
};

// Connects `socket` (the caller's, not yet connected, of the address's family) to `address`.
// Waits at most timeoutMs, in slices of at most 100 ms, and ends early once stop() is true
// (checked before every slice). The socket is in blocking mode again when this returns.
// Winsock must be started.
ConnectResult ConnectWithTimeout(SOCKET socket, const sockaddr* address, int addressLength,
                                 DWORD timeoutMs, const StopRequested& stop = nullptr);

enum class SocketWait {
  kReady,           // readable (or writable), as asked
  kErrorCondition,  // the socket reports an error (a failed connect, a reset)
  kTimedOut,
  kStopped,       // stop() turned true while waiting
  kSelectFailed,  // select itself failed: WSAGetLastError() tells why
};

// Waits at most timeoutMs for `socket` to become readable, or writable when `forWrite`, in slices
// of at most 100 ms, and ends early once stop() is true (checked before every slice).
SocketWait WaitForSocket(SOCKET socket, bool forWrite, DWORD timeoutMs,
                         const StopRequested& stop = nullptr);

}  // namespace quenta::net
