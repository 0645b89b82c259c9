// Posting log entries to a remote log sink: one HTTP form POST per entry over a plain TCP
// connection per group (no HTTP library, no TLS). Used by the logging library's worker.
#pragma once

#include <winsock2.h>

#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "foundation/net/tcp_connect.h"

namespace quenta::net {

// Splits a sink address "[scheme://]host[:port][/path]". Port 80 and path "/" by default.
// False (outputs untouched) for a URL shorter than 4 characters, nothing after "://", a
// leading "/", or a port that is not a number from 1 to 65535.
bool ParseDestUrl(const std::string& url, std::string& host, std::string& path, int& port);

// Standard Base64 with "=" padding and no line breaks; empty for an input too long to encode.
std::string LogBase64Encode(const std::string& bytes);
// Form encoding: letters, digits and "-_.~" stay, a blank is "+", any other byte "%XX".
std::string FormUrlEncode(const std::string& text);

// "XX:XX:XX:XX:XX:XX" from the node of a new sequential UUID (a network adapter's MAC);
// empty when the computer has no network address.
std::string GetMacMachineId();

// GetMacMachineId computed once per process and kept; computed again while it is empty.
std::string GetRemoteLogMachineId();

// One connection to the sink. Every socket operation is bounded by the time-out; connecting
// and receiving also end early when stop() turns true.
class CTcpClient {
 public:
  CTcpClient(const std::string& host, int port, int timeoutMs = 5000, StopRequested stop = nullptr);
  ~CTcpClient();
  CTcpClient(const CTcpClient&) = delete;
  CTcpClient& operator=(const CTcpClient&) = delete;

  bool Connect();
  void Close();
  // Connects first when there is no socket. False when connecting or any send fails; the
  // socket is closed then, so a later Send tries a new connection.
  bool Send(const char* bytes, int length);
  // Reads once, up to 2048 bytes (waiting at most the time-out); returns what was read.
  std::string Receive();
  // A dotted IPv4 address as it is, otherwise the first address of the name lookup.
  static bool ResolveHost(const std::string& name, in_addr& address);

  void BeginRequest(const std::string& method, const std::string& path);
  void AddHeader(const std::string& name, const std::string& value);
  void AddHeaderInt(const std::string& name, int value);
  // Sends the head lines followed by an empty line, and empties the list.
  bool SendHead();

  bool connected() const { return socket_.valid(); }

 private:
  std::string host_;
  int port_;
  int timeoutMs_;
  ScopedSocket socket_;
  std::vector<std::string> headLines_;
  bool winsockReady_ = false;
  StopRequested stop_;

  // Waits until the socket is readable; false on time-out or stop.
  bool WaitReadable();
};

// Posts every payload of one group as "logID=..&isText=..&machineID=..&logData=.." to the sink
// named by destUrl, over one connection. Stops at the first failed send (the rest of the group
// is dropped), and before the next entry once stop() is true. Returns the number of entries sent.
int PostRemoteLogGroup(const std::string& destUrl, const std::string& loggerName, bool isText,
                       const std::vector<std::string>& payloads, const std::string& machineId,
                       int timeoutMs = 5000, const StopRequested& stop = nullptr);

}  // namespace quenta::net
