// The request channel: a program outside the suite asks the running qvrdo to open a server by
// writing a 652-byte SessionRequestRecord into a named file mapping and signalling a named event.
// RequestReader waits for the event on a thread of its own, checks the record and hands it to the
// UI thread (a posted message that carries an id of SessionRequests(), never an address). The
// reader builds no window and never reaches the database; the UI thread does both.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "rdo/qvrdo/hand_off.h"

namespace mvrdo {

// Both objects are made by the writer; this program only opens them.
extern const wchar_t SessionRequestEventName[];
extern const wchar_t SessionRequestMappingName[];

// The record as the writer lays it out (little-endian); the bytes between are not read.
struct SessionRequestRecord {
  static constexpr size_t kSize = 652;
  static constexpr size_t kIpOffset = 228;
  static constexpr size_t kIpBytes = 200;
  static constexpr size_t kPortOffset = 428;
  static constexpr size_t kOstypeOffset = 632;
  static constexpr size_t kProtocolOffset = 640;

  std::string ip;  // up to its zero byte
  int port = 0;
  int ostype = 0;
  int protocol = 0;

  // Reads a record from `bytes` (at least kSize of them). False, with the reason in `why`, for
  // an IP without its zero byte within its 200 bytes, an empty IP, a protocol other than 1, 2, 4
  // and 8, or a port outside 1..65535.
  bool Read(const unsigned char* bytes, size_t size, std::wstring* why);
};

// The requests the reader has handed over and the UI thread has not yet taken.
HandOffTable<SessionRequestRecord>& SessionRequests();

// The reader's thread and what it shares with it. The thread keeps its own reference, so an
// owner that stops waiting leaves nothing behind that the thread still reads.
class RequestReader : public std::enable_shared_from_this<RequestReader> {
 public:
  // Each request goes to `receiver` as `message` with lParam = its id in SessionRequests().
  RequestReader(HWND receiver, UINT message);
  ~RequestReader();
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  // Clears the stop flag and starts the thread; false (logged) when it cannot start.
  bool Start();
  // Sets the stop flag, wakes the wait and waits at most `wait_ms` for the thread; true when it
  // has ended (or never ran).
  bool Stop(DWORD wait_ms);
  bool running() const { return thread_.get() != nullptr; }

  // The thread's body: wait for the event (5000 ms steps), reset it (one wake is one request,
  // also when the writer's event is manual-reset and held set), copy the record out of the view,
  // release the view, check it, hand it on; until the stop flag is set. A refusal that repeats
  // the previous one within a minute is counted, and the count logged with the next line.
  void Run();

 private:
  static DWORD WINAPI ThreadStart(void* param);
  // Waits `ms` unless stopped first; true when the stop event came.
  bool Rest(DWORD ms);
  void ServeOne(HANDLE mapping);
  // Logs `line` unless it repeats the previous one within the interval (reader thread only);
  // an empty line only writes out the count held back.
  void LogRefusal(const std::wstring& line);

  const HWND receiver_;
  const UINT message_;
  std::atomic<bool> stop_{true};
  quenta::ScopedHandle stopEvent_;  // ours: wakes the wait at once
  quenta::ScopedHandle thread_;     // owner side only
  // The reader thread's own: the last refusal logged, when, and how many repeats were not.
  std::wstring lastRefusal_;
  DWORD lastRefusalLogged_ = 0;
  unsigned refusalsHeldBack_ = 0;
};

}  // namespace mvrdo
