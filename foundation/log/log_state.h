// Process-wide state of the logging library, shared by its source files. Every field is
// guarded by g_mvutil_lock unless its comment says otherwise.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "foundation/log/mvutil_log.h"
#include "foundation/log/mvutil_remote.h"
#include "foundation/log/remote_output.h"

namespace ns_mvutil::internal {

constexpr size_t kLineBufferSize = 4096;

struct QueueEntry {
  std::string logger_name;
  std::string payload;
};

struct LibraryState {
  bool initialised = false;
  // Owns the loggers; std::less<> lets lookups by a plain char* go without a copy.
  std::map<std::string, std::unique_ptr<BaseLog>, std::less<>> loggers;
  // Log-file path -> open handle (empty until it opens); equal paths share it.
  std::map<std::string, quenta::ScopedHandle> file_handles;
  std::unique_ptr<char[]> line_buffer;  // kLineBufferSize bytes, zeroed between lines
  size_t oversize_lines = 0;            // lines that needed a buffer of their own
  std::deque<QueueEntry> remote_text;
  std::deque<QueueEntry> remote_binary;
  // The library's own remote output posts the queues; tests may put another poster in place.
  RemoteLogPoster poster = &::mvutil_post_remote_logs;
  // Worker: written by init/uninit only while no worker runs; the worker reads them.
  quenta::ScopedHandle worker;
  unsigned worker_id = 0;
  quenta::ScopedHandle wake_event;
  DWORD period_ms = 2000;
  volatile LONG stop = 0;  // interlocked
};

// The one state object; never destroyed, so a worker still running at process exit finds it.
LibraryState& State();

// The current local time (the clock can be replaced in tests).
void Now(SYSTEMTIME* now);

// A narrow text in the ANSI code page as UTF-8 (the library holds paths in UTF-8).
std::string AnsiToUtf8(const std::string& text);

// Appends to a remote queue, dropping the oldest entry when it is full.
void QueueRemote(std::deque<QueueEntry>* queue, const std::string& logger_name,
                 std::string payload);

}  // namespace ns_mvutil::internal
