// A TCP peer on 127.0.0.1 that takes connections, reads the request head, sends a fixed text
// once (or nothing) and then stays silent, holding the connection open until it is destroyed.
// For tests that bound how long a cancel or a time-out takes against a peer that never answers.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "tests/support/loopback.h"

namespace quenta::test {

class SilentPeer {
 public:
  // reply: sent once to each connection after its request head ("" sends nothing).
  explicit SilentPeer(std::string reply = std::string());
  ~SilentPeer();
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;

  // The port it listens on; 0 when it could not start.
  unsigned short port() const { return port_; }
  // "http://127.0.0.1:PORT" + path.
  std::wstring Url(const std::wstring& path) const;
  // Waits until a request head arrived and the reply (if any) was sent; false on time-out.
  bool WaitForRequest(DWORD ms);
  // Connections taken so far.
  int connections() const { return connections_.load(); }

 private:
  static DWORD WINAPI Run(void* self);
  void Serve();

  std::string reply_;
  LoopbackListener listener_;  // keeps the connections it accepted open while the peer lives
  unsigned short port_ = 0;
  HANDLE stop_ = nullptr;    // owned event
  HANDLE served_ = nullptr;  // owned event, set once a request was answered
  HANDLE thread_ = nullptr;  // owned
  std::atomic<int> connections_{0};
};

}  // namespace quenta::test
