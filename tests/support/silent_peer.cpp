/*
 * Runs a loopback server on a thread of its own, one connection after another. The constructor
 * creates both events before the thread that uses them. Serve reads up to the blank line that ends
 * a request head, sends the reply and sets the served event, while the destructor sets the stop
 * event and waits for the thread before closing the handles.
 */
#include "tests/support/silent_peer.h"

#include <winsock2.h>

namespace quenta::test {

SilentPeer::SilentPeer(std::string reply) : reply_(std::move(reply)) {
  if (listener_.port() == 0) return;
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  served_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, &SilentPeer::Run, this, 0, nullptr);
  // The port is published only when both events and the thread exist, so a non-zero port also
  // means a working peer.
  if (stop_ && served_ && thread_) port_ = listener_.port();
}

SilentPeer::~SilentPeer() {
  if (stop_) SetEvent(stop_);
  if (thread_) {
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
  }
  if (served_) CloseHandle(served_);
  if (stop_) CloseHandle(stop_);
}

std::wstring SilentPeer::Url(const std::wstring& path) const {
  return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
}

bool SilentPeer::WaitForRequest(DWORD ms) {
  return served_ && WaitForSingleObject(served_, ms) == WAIT_OBJECT_0;
}

DWORD WINAPI SilentPeer::Run(void* self) {
  static_cast<SilentPeer*>(self)->Serve();
  return 0;
}

void SilentPeer::Serve() {
  // Polls in short steps so that the stop event is seen soon.
  while (WaitForSingleObject(stop_, 0) == WAIT_TIMEOUT) {
    const SOCKET client = listener_.Accept(50);
    if (client == INVALID_SOCKET) continue;
    ++connections_;
    // The request head, read within a bounded time.
    std::string head;
    const DWORD start = GetTickCount();
    // The search covers all bytes so far, so a blank line split between two reads is still found.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 &&
           GetTickCount() - start < 5000 && WaitForSingleObject(stop_, 0) == WAIT_TIMEOUT) {
      fd_set one;
      FD_ZERO(&one);
      FD_SET(client, &one);
      timeval wait = {0, 50000};
      if (select(0, &one, nullptr, nullptr, &wait) <= 0) continue;
      char buffer[4096];
      const int got = recv(client, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<size_t>(got));
    }
    if (!reply_.empty()) send(client, reply_.data(), static_cast<int>(reply_.size()), 0);
    SetEvent(served_);
  }
}

}  // namespace quenta::test
