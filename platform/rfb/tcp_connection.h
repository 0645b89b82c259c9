// The session's TCP connection and the RFB byte streams over it.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "foundation/core/scoped_handle.h"
#include "platform/rfb/local_mutex.h"

namespace rfb {

// Owns one socket. bind() only records the address; connect() runs on the core's reader
// thread; close() may be called from any thread and wakes blocked reads and writes. Reads and
// writes wait in short slices, so a close is seen within one slice at the latest.
class TcpConnection {
 public:
  TcpConnection();
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  void bind(const std::wstring& host, UINT16 port);
  const std::wstring& host() const { return host_; }
  UINT16 port() const { return port_; }

  // Resolves and connects (IPv4 and IPv6). Throws RfbException on failure or when close()
  // was called meanwhile. Gives up after timeoutMs.
  void connect(DWORD timeoutMs = 30000);
  // Shuts the socket down and lets it go; any waiting read or write returns. The socket is
  // closed once no read, write or connect uses it any more. Safe to repeat.
  void close();
  // Names the current binding: changes with every bind() and close().
  unsigned generation() const { return generation_; }
  // Closes only while `generation` is still current: a finished session's threads must not
  // close the binding made for the next one.
  void closeIfCurrent(unsigned generation);
  bool isClosed() const { return closed_; }

  // Reads up to size bytes; throws IOException on end of stream or error, and when nothing
  // arrives within timeoutMs (INFINITE: no limit).
  size_t readSome(void* buffer, size_t size, DWORD timeoutMs = INFINITE);
  // Writes everything; throws IOException on error.
  void writeAll(const void* data, size_t size);

  // Runs in readSome between taking the socket and reading from it.
  void setReceiveHookForTesting(std::function<void(UINT_PTR socket)> hook) {
    receiveHook_ = std::move(hook);
  }

 private:
  // Shared by the connection and each call using it: the last one to let go closes it, so
  // its handle value is not handed to a new socket while a call may still pass it on.
  using SharedSocket = std::shared_ptr<const quenta::ScopedSocket>;

  SharedSocket acquire();  // the socket for an operation, or throws when closed
  void closeLocked();

  std::wstring host_;
  UINT16 port_ = 0;
  LocalMutex lock_;      // guards socket_ against close()
  SharedSocket socket_;  // null when closed or not yet connected
  std::atomic<bool> closed_{false};
  // Counts bind() and close() calls: a connect that began before a close() gives up even
  // when a later bind() reopened the object for the next session.
  std::atomic<unsigned> generation_{0};
  std::function<void(UINT_PTR)> receiveHook_;
};

// Buffered big-endian reader over the connection. Used by one thread (the reader).
class RfbInputStream {
 public:
  explicit RfbInputStream(TcpConnection* connection) : conn_(connection) {}
  // Reads size bytes of memory (borrowed) as a stream that ends after them (benchmarks).
  RfbInputStream(const void* data, size_t size)
      : conn_(nullptr), mem_(static_cast<const unsigned char*>(data)), memLeft_(size) {}
  UINT8 readU8();
  UINT16 readU16();
  UINT32 readU32();
  INT32 readS32() { return static_cast<INT32>(readU32()); }
  void readFully(void* buffer, size_t size);
  void skip(size_t size);
  // The bytes readable without waiting, borrowed until the next read; *size may be 0.
  const unsigned char* buffered(size_t* size) const {
    *size = conn_ ? end_ - pos_ : memLeft_;
    return conn_ ? buf_ + pos_ : mem_;
  }
  // Same, but waits (as readFully does) while none are there: *size is at least 1.
  const unsigned char* peek(size_t* size);
  // Consumes size bytes of those buffered() or peek() showed.
  void advance(size_t size) {
    if (conn_) {
      pos_ += size;
    } else {
      mem_ += size;
      memLeft_ -= size;
    }
  }
  // Reads after this give up with IOException once timeoutMs have passed from now;
  // INFINITE lifts the limit.
  void setDeadline(DWORD timeoutMs);
  // The session's stop request (borrowed; null: none). Long decodes look at it between rows.
  void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
  bool stopRequested() const { return stop_ && stop_->load(std::memory_order_relaxed); }
  // Throws RfbException once the stop request is set.
  void checkStop() const;

 private:
  DWORD timeout() const;  // what is left until the deadline; throws once it has passed
  void fill();            // waits for more bytes in buf_; called when it is empty
  TcpConnection* conn_;   // borrowed; null when reading memory
  const unsigned char* mem_ = nullptr;  // borrowed
  size_t memLeft_ = 0;
  ULONGLONG deadline_ = 0;                   // GetTickCount64 value; 0: none
  const std::atomic<bool>* stop_ = nullptr;  // borrowed
  unsigned char buf_[16384];
  size_t pos_ = 0, end_ = 0;
};

// Thread-safe writer: sendMessage writes one whole message under the lock, so messages
// written from different threads never interleave.
class RfbOutputStream {
 public:
  explicit RfbOutputStream(TcpConnection* connection) : conn_(connection) {}
  void sendMessage(const std::string& bytes);

 private:
  TcpConnection* conn_;  // borrowed
  LocalMutex lock_;
};

}  // namespace rfb
