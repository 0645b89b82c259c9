// The core's exception types. They never leave the core's threads: every thread entry
// catches them and turns them into events. The input calls of RemoteViewerCore throw
// RfbException to their caller when the session cannot take the input.
#pragma once

#include <string>

namespace rfb {

struct RfbException {
  explicit RfbException(std::wstring text) : message(std::move(text)) {}
  virtual ~RfbException() = default;
  std::wstring message;
};

// The server refused the credentials (or no usable authentication was offered).
// code: the server's SecurityResult value, or 0 when the client gave up by itself.
struct AuthException : RfbException {
  AuthException(int c, std::wstring text) : RfbException(std::move(text)), code(c) {}
  int code;
};

// The connection ended or failed (closed socket, end of stream).
struct IOException : RfbException {
  IOException(std::wstring text, bool eof) : RfbException(std::move(text)), endOfStream(eof) {}
  bool endOfStream;  // the peer closed the stream (as opposed to a socket error)
};

}  // namespace rfb
