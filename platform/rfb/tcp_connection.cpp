/*
 * Connects the session's TCP socket and moves bytes over it in both directions. An address is
 * bound first, connect() then tries the resolved addresses in turn, and each read or write borrows
 * the socket through acquire(), so lock_ is not held while it waits. RfbInputStream draws on
 * readSome() and turns the bytes into integers and blocks, while RfbOutputStream hands whole
 * messages to writeAll().
 */
#include "platform/rfb/tcp_connection.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <utility>

#include "foundation/net/tcp_connect.h"
#include "platform/rfb/rfb_exception.h"
#include "platform/rfb/windows_socket.h"

namespace rfb {
namespace {

// Reads of at least this size skip the stream's buffer when it is empty.
const size_t kStraightRead = 4096;

struct AddrInfoTraits {
  using Handle = ADDRINFOW*;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { FreeAddrInfoW(h); }
};

// Short waits, so that close() is seen promptly by a read or write waiting for the socket.
const long kSliceUs = 100 * 1000;

// Waits at most one slice for the socket to become readable (or writable); the select result.
// Out-of-band data is not asked about: it would wake every slice and never be read.
int WaitOneSlice(SOCKET s, bool forWrite) {
  // select() overwrites the set, so it is rebuilt for each wait. Callers read the result as
  // positive for ready, 0 for a slice that ran out and negative for a failure.
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(s, &ready);
  timeval tv = {0, kSliceUs};
  return forWrite ? select(0, nullptr, &ready, nullptr, &tv)
                  : select(0, &ready, nullptr, nullptr, &tv);
}

}  // namespace

TcpConnection::TcpConnection() = default;

TcpConnection::~TcpConnection() { close(); }

void TcpConnection::bind(const std::wstring& host, UINT16 port) {
  AutoLock l(lock_);
  host_ = host;
  port_ = port;
  closed_ = false;
  ++generation_;
}

// The caller gets its own reference: a close() after this returns shuts the socket down but cannot
// free the handle under the caller.
TcpConnection::SharedSocket TcpConnection::acquire() {
  AutoLock l(lock_);
  if (closed_ || !socket_) throw IOException(L"Connection closed.", false);
  return socket_;
}

void TcpConnection::connect(DWORD timeoutMs) {
  if (!WindowsSocket::ensureStarted()) throw RfbException(L"Failed to initialize WindowsSocket.");
  const unsigned generation = generation_;
  // closed_ alone is not enough, because a later bind() clears it. If connect() starts at
  // generation 1, close() makes it 2 and bind() 3: closed_ is false again, but 3 differs from 1
  // and this attempt still gives up.
  auto cancelled = [&]() { return closed_ || generation_ != generation; };
  if (cancelled()) throw IOException(L"Connection closed.", false);
  ADDRINFOW hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  quenta::ScopedResource<AddrInfoTraits> list;
  std::wstring service = std::to_wstring(port_);
  if (host_.empty() || GetAddrInfoW(host_.c_str(), service.c_str(), &hints, list.receive()) != 0 ||
      !list)
    throw RfbException(L"Cannot resolve host " + host_ + L".");
  std::wstring failure = L"Cannot connect to " + host_ + L":" + service + L".";
  bool connected = false;
  for (ADDRINFOW* a = list.get(); a && !connected && !cancelled(); a = a->ai_next) {
    quenta::ScopedSocket candidate(socket(a->ai_family, a->ai_socktype, a->ai_protocol));
    if (!candidate) continue;
    // Stored before connecting, so that close() can shut it down and end the wait.
    const SharedSocket s = std::make_shared<const quenta::ScopedSocket>(std::move(candidate));
    {
      AutoLock l(lock_);
      // Checked under the same lock that stores the socket: either close() finds the socket and
      // shuts it down, or this check sees the close and stores nothing.
      if (cancelled()) break;
      socket_ = s;
    }
    connected = quenta::net::ConnectWithTimeout(
                    s->get(), a->ai_addr, static_cast<int>(a->ai_addrlen), timeoutMs, cancelled)
                    .connected();
    if (connected) {
      BOOL nodelay = TRUE;
      setsockopt(s->get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&nodelay),
                 sizeof(nodelay));
      // Reads and writes never block: they wait in slices and look at closed_ in between.
      u_long nonBlocking = 1;
      connected = ioctlsocket(s->get(), FIONBIO, &nonBlocking) == 0;
    }
    if (!connected) {
      AutoLock l(lock_);
      if (socket_ == s) socket_.reset();
    }
  }
  // Nothing to close here: close() let go of any socket stored above, and none is stored after it.
  if (cancelled()) throw IOException(L"Connection closed.", false);
  if (!connected) throw RfbException(failure);
}

void TcpConnection::close() {
  AutoLock l(lock_);
  closeLocked();
}

void TcpConnection::closeIfCurrent(unsigned generation) {
  AutoLock l(lock_);
  // Compared under the lock, so no bind() can slip in between the check and the close.
  if (generation_ == generation) closeLocked();
}

// The caller holds lock_. closed_ is set before the shutdown, so a call woken by it finds the flag
// set and reports a local close.
void TcpConnection::closeLocked() {
  closed_ = true;
  ++generation_;
  if (socket_) {
    shutdown(socket_->get(), SD_BOTH);
    socket_.reset();
  }
}

size_t TcpConnection::readSome(void* buffer, size_t size, DWORD timeoutMs) {
  const ULONGLONG end = timeoutMs == INFINITE ? 0 : GetTickCount64() + timeoutMs;
  const int want = size > 65536 ? 65536 : static_cast<int>(size);
  for (;;) {
    const SharedSocket s = acquire();
    if (receiveHook_) receiveHook_(s->get());
    const int n = recv(s->get(), static_cast<char*>(buffer), want, 0);
    if (n > 0) return static_cast<size_t>(n);
    // Tested before n == 0, since the shutdown in close() can also make recv return 0, which would
    // pass for the server ending the stream.
    if (closed_) throw IOException(L"Connection closed.", false);
    if (n == 0) throw IOException(L"The server closed the connection.", true);
    int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      const int ready = WaitOneSlice(s->get(), false);
      if (ready > 0) continue;
      if (ready == 0) {
        // The limit is looked at only after an idle slice, so it can be overrun by about one
        // slice: with 250 ms and no data, the slices end near 100, 200 and 300 ms, and the third
        // one throws.
        if (end && GetTickCount64() >= end)
          throw IOException(L"The server did not answer in time.", false);
        continue;
      }
      if (closed_) throw IOException(L"Connection closed.", false);
      error = WSAGetLastError();
    }
    throw IOException(L"Connection lost (socket error " + std::to_wstring(error) + L").", false);
  }
}

void TcpConnection::writeAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const SharedSocket s = acquire();
    int chunk = size > 65536 ? 65536 : static_cast<int>(size);
    int n = send(s->get(), p, chunk, 0);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    int error = WSAGetLastError();
    if (n < 0 && error == WSAEWOULDBLOCK) {
      // The send buffer is full: the server is not reading yet.
      const int ready = WaitOneSlice(s->get(), true);
      // A slice that ran out is no error here: the loop goes round, and acquire() throws if the
      // connection was closed meanwhile.
      if (ready >= 0) continue;
      error = WSAGetLastError();
    }
    if (closed_) throw IOException(L"Connection closed.", false);
    throw IOException(L"Cannot send (socket error " + std::to_wstring(error) + L").", false);
  }
}

UINT8 RfbInputStream::readU8() {
  size_t n;
  const unsigned char* b = buffered(&n);
  if (n >= 1) {
    advance(1);
    // Still valid after advance(), which moves the position and leaves the bytes in place.
    return b[0];
  }
  UINT8 v;
  readFully(&v, 1);
  return v;
}

UINT16 RfbInputStream::readU16() {
  size_t n;
  const unsigned char* b = buffered(&n);
  unsigned char copy[2];
  if (n >= 2) {
    advance(2);
  } else {
    readFully(copy, 2);
    b = copy;
  }
  return static_cast<UINT16>((b[0] << 8) | b[1]);
}

UINT32 RfbInputStream::readU32() {
  size_t n;
  const unsigned char* b = buffered(&n);
  unsigned char copy[4];
  if (n >= 4) {
    advance(4);
  } else {
    readFully(copy, 4);
    b = copy;
  }
  // Widened before shifting: a first byte of 0x80 or more, shifted left by 24 as an int, would run
  // into the sign bit.
  return (static_cast<UINT32>(b[0]) << 24) | (static_cast<UINT32>(b[1]) << 16) |
         (static_cast<UINT32>(b[2]) << 8) | b[3];
}

void RfbInputStream::checkStop() const {
  if (stopRequested()) throw RfbException(L"The connection was closed.");
}

// Stores a point in time, not a span for each read, so a server sending single bytes cannot
// stretch the limit.
void RfbInputStream::setDeadline(DWORD timeoutMs) {
  deadline_ = timeoutMs == INFINITE ? 0 : GetTickCount64() + timeoutMs;
}

void RfbInputStream::readFully(void* buffer, size_t size) {
  unsigned char* out = static_cast<unsigned char*>(buffer);
  if (!conn_) {
    // Memory reads are all or nothing: a request beyond the end throws before anything is copied
    // or consumed.
    if (size > memLeft_) throw IOException(L"The data ends.", true);
    std::memcpy(out, mem_, size);
    mem_ += size;
    memLeft_ -= size;
    return;
  }
  while (size > 0) {
    if (pos_ == end_) {
      // Taken only with an empty buffer, which keeps the bytes in order. A 5000-byte read with 100
      // buffered copies those first, then reads straight while at least 4096 of the other 4900 are
      // missing; a smaller rest goes through fill().
      if (size >= kStraightRead) {  // large reads go straight to the caller's buffer
        size_t n = conn_->readSome(out, size, timeout());
        out += n;
        size -= n;
        continue;
      }
      fill();
    }
    size_t n = end_ - pos_ < size ? end_ - pos_ : size;
    std::memcpy(out, buf_ + pos_, n);
    pos_ += n;
    out += n;
    size -= n;
  }
}

DWORD RfbInputStream::timeout() const {
  if (!deadline_) return INFINITE;
  ULONGLONG now = GetTickCount64();
  if (now >= deadline_) throw IOException(L"The server did not answer in time.", false);
  return static_cast<DWORD>(deadline_ - now);
}

void RfbInputStream::fill() {
  // Overwrites buf_ from its start, so nothing unread may be left. If readSome() throws, pos_ and
  // end_ stay equal and the buffer still counts as empty.
  end_ = conn_->readSome(buf_, sizeof(buf_), timeout());
  pos_ = 0;
}

const unsigned char* RfbInputStream::peek(size_t* size) {
  if (!conn_) {
    if (memLeft_ == 0) throw IOException(L"The data ends.", true);
  } else if (pos_ == end_) {
    fill();
  }
  return buffered(size);
}

void RfbInputStream::skip(size_t size) {
  unsigned char scratch[4096];
  while (size > 0) {
    size_t n = size < sizeof(scratch) ? size : sizeof(scratch);
    readFully(scratch, n);
    size -= n;
  }
}

void RfbOutputStream::sendMessage(const std::string& bytes) {
  // Held until the last byte is handed over, so other senders wait behind a slow one.
  // TcpConnection::close() does not take this lock and can still end the wait.
  AutoLock l(lock_);
  conn_->writeAll(bytes.data(), bytes.size());
}

}  // namespace rfb
