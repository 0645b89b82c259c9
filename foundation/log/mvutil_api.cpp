// The library's C interface, its process-wide state and the worker.
#include <windows.h>
#include <process.h>
#include <winsock2.h>

#include <atomic>
#include <new>
#include <string_view>
#include <vector>

#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/thread.h"
#include "foundation/core/win32_error.h"
#include "foundation/log/log_state.h"
#include "foundation/log/mvutil_log.h"
#include "foundation/log/mvutil_remote.h"
#include "foundation/log/mvutil_testing.h"

// Constructed before ordinary static objects, so their constructors may already log.
CCritSec g_mvutil_lock __attribute__((init_priority(101)));

namespace ns_mvutil {

namespace internal {

namespace {

std::atomic<LocalTimeSourceForTesting> g_time_source{nullptr};
std::atomic<TickHookForTesting> g_tick_hook{nullptr};

// How long uninit waits for the worker before giving up on it. A tick that is posting to an
// unreachable sink is the only slow part; the poster is asked to notice the stop request.
constexpr DWORD kWorkerStopWaitMs = 5000;

// Keeps ticks from overlapping (the worker's and a caller's). Taken before g_mvutil_lock,
// never after it.
CCritSec& TickLock() {
  static CCritSec* lock = new CCritSec;
  return *lock;
}

// Reloads the options of every logger that names a configuration file.
void RunConfigPass(LibraryState& state) {
  for (auto& entry : state.loggers) {
    BaseLog& logger = *entry.second;
    if (logger.GetConfigFilePath().empty()) continue;
    LogConfig fresh;
    if (!logger.LoadConfig(&fresh) || fresh == logger.GetConfig()) continue;
    logger.ApplyConfigFileOptions(fresh);
  }
}

// Empties a queue into groups of consecutive entries of one logger, with the logger's facts
// read now, under the lock. Groups of loggers that no longer exist are dropped.
void TakeGroups(LibraryState& state, std::deque<QueueEntry>* queue,
                std::vector<RemoteLogGroup>* groups) {
  const std::string* previous = nullptr;
  bool dropping = false;
  for (QueueEntry& entry : *queue) {
    if (previous == nullptr || entry.logger_name != *previous) {
      auto found = state.loggers.find(entry.logger_name);
      dropping = found == state.loggers.end();
      if (!dropping) {
        RemoteLogGroup group;
        group.logger_name = entry.logger_name;
        group.is_text = found->second->IsTextLog();
        group.dest_url = found->second->GetConfig().DestUrl;
        groups->push_back(std::move(group));
      }
    }
    previous = &entry.logger_name;
    if (!dropping) groups->back().payloads.push_back(std::move(entry.payload));
  }
  queue->clear();
}

unsigned __stdcall WorkerMain(void*) {
  LibraryState& state = State();
  for (;;) {
    if (InterlockedCompareExchange(&state.stop, 0, 0) != 0) break;
    mvutil_log_tick();
    WaitForSingleObject(state.wake_event.get(), state.period_ms);
  }
  return 0;
}

}  // namespace

LibraryState& State() {
  static LibraryState* state = new LibraryState;
  return *state;
}

void Now(SYSTEMTIME* now) {
  LocalTimeSourceForTesting source = g_time_source.load();
  if (source != nullptr) {
    source(now);
  } else {
    GetLocalTime(now);
  }
}

void QueueRemote(std::deque<QueueEntry>* queue, const std::string& logger_name,
                 std::string payload) {
  if (queue->size() >= kRemoteQueueLimit) queue->pop_front();
  queue->push_back(QueueEntry{logger_name, std::move(payload)});
}

}  // namespace internal

void SetLocalTimeSourceForTesting(LocalTimeSourceForTesting source) {
  internal::g_time_source.store(source);
}

size_t OpenLogFileCountForTesting() {
  detail::LibraryLockHold hold;
  size_t count = 0;
  for (const auto& entry : internal::State().file_handles) {
    if (entry.second) ++count;
  }
  return count;
}

void SetTickHookForTesting(TickHookForTesting hook) { internal::g_tick_hook.store(hook); }

size_t OversizeLineCountForTesting() {
  detail::LibraryLockHold hold;
  return internal::State().oversize_lines;
}

}  // namespace ns_mvutil

using ns_mvutil::BaseLog;
using ns_mvutil::LogConfig;
using ns_mvutil::detail::LibraryLockHold;
using ns_mvutil::internal::LibraryState;
using ns_mvutil::internal::State;

namespace {

// Changes some of a logger's options under the library lock; the rest stay as they are.
template <typename Change>
void ChangeLogOptions(const char* name, Change change) {
  try {
    LibraryLockHold hold;
    BaseLog* logger = mvutil_find_logger(name);
    if (logger == nullptr) return;
    LogConfig options = logger->GetConfig();
    change(&options);
    logger->ApplyOptions(options);
  } catch (...) {
  }
}

}  // namespace

extern "C" {

void mvutil_init_log() {
  try {
    LibraryLockHold hold;
    LibraryState& state = State();
    if (state.initialised) return;
    WSADATA data;
    if (const int error = WSAStartup(MAKEWORD(1, 1), &data)) {
      CoreLog("log: WSAStartup failed: %s", Win32ErrorTextUtf8(error).c_str());
      return;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[ns_mvutil::internal::kLineBufferSize]());
    quenta::ScopedHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!event) CoreLog("log: CreateEventW failed: %s", Win32ErrorTextUtf8(GetLastError()).c_str());
    if (!buffer || !event) {
      WSACleanup();
      return;
    }
    InterlockedExchange(&state.stop, 0);
    state.wake_event = std::move(event);
    state.period_ms = 2000;
    unsigned id = 0;
    // The worker's first tick waits for this lock, so it sees the library fully started.
    uintptr_t thread = _beginthreadex(nullptr, 0, ns_mvutil::internal::WorkerMain, nullptr, 0, &id);
    if (thread == 0) {
      CoreLog("log: the worker could not start: %s", Win32ErrorTextUtf8(GetLastError()).c_str());
      state.wake_event.reset();
      WSACleanup();
      return;
    }
    state.worker.reset(reinterpret_cast<HANDLE>(thread));
    state.worker_id = id;
    state.line_buffer = std::move(buffer);
    state.initialised = true;
  } catch (...) {
  }
}

bool mvutil_create_logger(const char* name, bool enabled, int kind) {
  if (name == nullptr || *name == '\0') return false;
  try {
    LibraryLockHold hold;
    LibraryState& state = State();
    if (!state.initialised || state.loggers.find(std::string_view(name)) != state.loggers.end()) {
      return false;
    }
    std::unique_ptr<BaseLog> logger;
    if (kind == ns_mvutil::kLogText) {
      logger.reset(new ns_mvutil::CMVLog(name, enabled));
    } else if (kind == ns_mvutil::kLogBinary) {
      logger.reset(new ns_mvutil::MVBinLog(name, enabled));
    } else {
      logger.reset(new ns_mvutil::MVFormattedBinLog(name, enabled));
    }
    state.loggers.emplace(name, std::move(logger));
    return true;
  } catch (...) {
    return false;
  }
}

BaseLog* mvutil_find_logger(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  // The caller holds the lock to use the result; taking it here too keeps the lookup itself
  // safe for callers that only ask whether a logger exists.
  LibraryLockHold hold;
  auto& loggers = State().loggers;
  auto found = loggers.find(std::string_view(name));
  return found == loggers.end() ? nullptr : found->second.get();
}

bool mvutil_logger_exists(const char* name) { return mvutil_find_logger(name) != nullptr; }

void mvutil_set_log_options(const char* name, bool enable, int out_flag, bool with_time,
                            bool with_millisecond, bool with_src_file, bool with_function,
                            const char* dest_url) {
  ChangeLogOptions(name, [&](LogConfig* options) {
    options->Enable = enable;
    options->OutFlag = out_flag;
    options->WithTime = with_time;
    options->WithMillisecond = with_millisecond;
    options->WithSrcFile = with_src_file;
    options->WithFunction = with_function;
    options->DestUrl = dest_url != nullptr ? dest_url : "";
  });
}

void mvutil_set_log_file_options(const char* name, bool overwrite, bool flush_immediately,
                                 bool new_file_daily, const char* log_file_dir,
                                 const char* log_file_name) {
  ChangeLogOptions(name, [&](LogConfig* options) {
    options->Overwrite = overwrite;
    options->FlushBufferImmediately = flush_immediately;
    options->GenNewLogFileDaily = new_file_daily;
    options->LogFileDir =
        ns_mvutil::internal::AnsiToUtf8(log_file_dir != nullptr ? log_file_dir : "");
    options->LogFileName =
        ns_mvutil::internal::AnsiToUtf8(log_file_name != nullptr ? log_file_name : "");
  });
}

void mvutil_set_log_file_options_w(const char* name, bool overwrite, bool flush_immediately,
                                   bool new_file_daily, const wchar_t* log_file_dir,
                                   const wchar_t* log_file_name) {
  ChangeLogOptions(name, [&](LogConfig* options) {
    options->Overwrite = overwrite;
    options->FlushBufferImmediately = flush_immediately;
    options->GenNewLogFileDaily = new_file_daily;
    options->LogFileDir = WideToNarrow(CP_UTF8, log_file_dir != nullptr ? log_file_dir : L"");
    options->LogFileName = WideToNarrow(CP_UTF8, log_file_name != nullptr ? log_file_name : L"");
  });
}

void mvutil_set_log_config_file(const char* name, const char* path) {
  try {
    LibraryLockHold hold;
    BaseLog* logger = mvutil_find_logger(name);
    if (logger != nullptr) logger->SetConfigFilePath(path != nullptr ? path : "");
  } catch (...) {
  }
}

void mvutil_uninit_log() {
  LibraryState& state = State();
  HANDLE worker = nullptr;
  HANDLE event = nullptr;
  {
    LibraryLockHold hold;
    if (!state.initialised || InterlockedCompareExchange(&state.stop, 0, 0) != 0) return;
    InterlockedExchange(&state.stop, 1);
    worker = state.worker.get();
    event = state.wake_event.get();
  }
  // The worker is stopped and joined before anything it uses goes away. Its tick takes the
  // library lock, so the lock must not be held while waiting for it.
  SetEvent(event);
  if (WaitForSingleObject(worker, ns_mvutil::internal::kWorkerStopWaitMs) != WAIT_OBJECT_0) {
    CoreLog("log: the worker did not stop within %lu ms; terminating it",
            ns_mvutil::internal::kWorkerStopWaitMs);
    // Last resort: a poster that never returned.
    if (!TerminateThread(worker, 1)) {
      CoreLog("log: TerminateThread failed: %s", Win32ErrorTextUtf8(GetLastError()).c_str());
    }
  }
  {
    LibraryLockHold hold;
    state.worker.reset();
    state.line_buffer.reset();
    state.loggers.clear();
    state.file_handles.clear();  // closes every log file
    state.remote_text.clear();
    state.remote_binary.clear();
    state.wake_event.reset();
    state.worker_id = 0;
    state.initialised = false;
  }
  WSACleanup();
}

void mvutil_set_remote_log_poster(ns_mvutil::RemoteLogPoster poster) {
  LibraryLockHold hold;
  State().poster = poster;
}

void mvutil_log_tick() {
  using ns_mvutil::internal::TickLock;
  try {
    CAutoCritSecOf<CCritSec> tick(TickLock());
    std::vector<ns_mvutil::RemoteLogGroup> groups;
    ns_mvutil::RemoteLogPoster poster = nullptr;
    {
      LibraryLockHold hold;
      LibraryState& state = State();
      if (!state.initialised) return;
      ns_mvutil::internal::RunConfigPass(state);
      poster = state.poster;
      if (poster != nullptr) {
        ns_mvutil::internal::TakeGroups(state, &state.remote_text, &groups);
        ns_mvutil::internal::TakeGroups(state, &state.remote_binary, &groups);
      } else {
        state.remote_text.clear();  // nobody to post them
        state.remote_binary.clear();
      }
    }
    if (auto hook = ns_mvutil::internal::g_tick_hook.load()) hook();
    // Posting happens without the lock: logging threads never wait for the network.
    if (poster != nullptr && !groups.empty()) poster(groups);
  } catch (...) {
    // A tick that fails drops what it took; the next one starts afresh.
  }
}

bool mvutil_log_stop_requested() { return InterlockedCompareExchange(&State().stop, 0, 0) != 0; }

}  // extern "C"
