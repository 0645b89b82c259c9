// The ports of the trickling HTTP peers (trickle_peer.py, ctest fixture "trickle_peer"): each
// takes a request and then answers one byte every 2 s.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace quenta::test {

enum class Trickle {
  kHead,     // the reply head never ends
  kBody,     // a whole head promising 100000 bytes, then the body a byte at a time
  kFirst,    // the reply from its first byte a byte at a time (a head that never ends)
  kChunked,  // a chunked head, then one-byte chunks a byte at a time
};

// The peer's port; 0 when the fixture did not start it.
inline unsigned short TricklePeerPort(Trickle which) {
  const std::string text = ReadFileBytes(BuildPath(L"tests/peers/http/ports.txt"));
  const char* const keys[] = {"head=", "body=", "first=", "chunked="};
  const std::string key = keys[static_cast<int>(which)];
  const size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  return static_cast<unsigned short>(atoi(text.c_str() + at + key.size()));
}

// How many requests the peer has read so far.
inline int TricklePeerRequests(Trickle which) {
  const char* const names[] = {"head\n", "body\n", "first\n", "chunked\n"};
  const std::string text = ReadFileBytes(BuildPath(L"tests/peers/http/requests.log"));
  const std::string name = names[static_cast<int>(which)];
  int count = 0;
  for (size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += name.size()) {
    if (at == 0 || text[at - 1] == '\n') ++count;
  }
  return count;
}

// "http://127.0.0.1:PORT" + path.
inline std::wstring TricklePeerUrl(Trickle which, const std::wstring& path = L"") {
  return L"http://127.0.0.1:" + std::to_wstring(TricklePeerPort(which)) + path;
}

}  // namespace quenta::test
