// Whether a TCP connection to an IPv4 address and port opens within two seconds.
#pragma once

#include <winsock2.h>

#include <string>

namespace mvrdo {

// Starts the Windows socket library for its lifetime.
class WinsockSession {
 public:
  WinsockSession();
  ~WinsockSession();
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// `socket` (TCP over IPv4) belongs to the caller. False at once for a text that is no dotted
// IPv4 address and for a port outside 1-65535; else true when the connection completed within
// two seconds (a refusal ends the wait early).
bool IsTcpPortReachable(SOCKET socket, const char* address, int port);

// The whole probe: a socket session, a socket of its own (closed again) and the test.
bool ProbeTcpPort(const std::string& address, int port);

}  // namespace mvrdo
