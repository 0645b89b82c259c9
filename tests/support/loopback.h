// A TCP listener on 127.0.0.1 at a free port: the peer, the refused port or the black hole that
// network tests connect to.
#pragma once

#include <windows.h>

#include <vector>

namespace quenta::test {

class LoopbackListener {
 public:
  // backlog: connections the system queues before they are accepted.
  explicit LoopbackListener(int backlog = 8);
  // Closes every connection it accepted or made, then the listener.
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // The port it listens on (kept after Close()); 0 when it could not start.
  unsigned short port() const { return port_; }
  // Takes one queued connection, waiting at most ms; ~0 (INVALID_SOCKET) when none came. The
  // connection stays the listener's: it is closed with the listener.
  UINT_PTR Accept(DWORD ms);
  // Connects to itself, never accepting, until the system queues no more: a connect made
  // after that gets no answer and waits out its time limit. False when the queue did not fill.
  bool FillBacklog();
  // Stops listening: connects to port() are refused from now on.
  void Close();

 private:
  // Sockets as UINT_PTR (what SOCKET is), so this header needs no winsock2.h.
  UINT_PTR listener_ = ~static_cast<UINT_PTR>(0);
  unsigned short port_ = 0;
  bool started_ = false;         // Winsock, for the listener's lifetime
  std::vector<UINT_PTR> owned_;  // accepted connections and backlog fillers
};

}  // namespace quenta::test
