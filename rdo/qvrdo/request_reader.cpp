#include "rdo/qvrdo/request_reader.h"

#include <cstdint>
#include <cstring>

#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "rdo/qvrdo/qvrdo_log.h"

namespace mvrdo {

const wchar_t SessionRequestEventName[] = L"Global\\{721A91C4-16B7-435B-8D9A-C4253AB5462C}";
const wchar_t SessionRequestMappingName[] = L"Global\\{6AEFA24F-B180-4E14-AA60-5D42F784A47F}";

namespace {

// Requests the UI thread has not taken yet: a writer that signals faster than the UI takes them
// loses the oldest, never memory.
constexpr size_t kMaxWaitingRequests = 16;
constexpr DWORD kWaitStepMs = 5000;
constexpr DWORD kRetryMs = 500;
// The same refusal again within this time is counted, not logged: a writer that repeats a bad
// request cannot fill the log.
constexpr DWORD kRefusalLogIntervalMs = 60000;

int32_t ReadInt32(const unsigned char* bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[offset + static_cast<size_t>(i)];
  return static_cast<int32_t>(value);
}

// Unmaps a view on every path.
struct ScopedView {
  explicit ScopedView(const void* view) : view_(view) {}
  ~ScopedView() {
    if (view_ != nullptr) ::UnmapViewOfFile(view_);
  }
  ScopedView(const ScopedView&) = delete;
  ScopedView& operator=(const ScopedView&) = delete;
  const void* view_;
};

}  // namespace

bool SessionRequestRecord::Read(const unsigned char* bytes, size_t size, std::wstring* why) {
  if (bytes == nullptr || size < kSize) {
    *why = L"short record";
    return false;
  }
  const unsigned char* ipBytes = bytes + kIpOffset;
  const void* end = memchr(ipBytes, 0, kIpBytes);
  if (end == nullptr) {
    *why = L"IP without its zero byte";
    return false;
  }
  ip.assign(reinterpret_cast<const char*>(ipBytes),
            static_cast<size_t>(static_cast<const unsigned char*>(end) - ipBytes));
  port = ReadInt32(bytes, kPortOffset);
  ostype = ReadInt32(bytes, kOstypeOffset);
  protocol = ReadInt32(bytes, kProtocolOffset);
  if (ip.empty()) {
    *why = L"empty IP";
    return false;
  }
  if (protocol != 1 && protocol != 2 && protocol != 4 && protocol != 8) {
    *why = L"protocol " + std::to_wstring(protocol);
    return false;
  }
  if (port < 1 || port > 65535) {
    *why = L"port " + std::to_wstring(port);
    return false;
  }
  return true;
}

HandOffTable<SessionRequestRecord>& SessionRequests() {
  static HandOffTable<SessionRequestRecord> table(kMaxWaitingRequests);
  return table;
}

RequestReader::RequestReader(HWND receiver, UINT message)
    : receiver_(receiver), message_(message) {}

RequestReader::~RequestReader() = default;

bool RequestReader::Start() {
  if (thread_) return true;
  if (!stopEvent_) {
    stopEvent_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent_) {
      QvrdoLogError(L"request reader: no stop event: %s", Win32ErrorText(GetLastError()).c_str());
      return false;
    }
  }
  ::ResetEvent(stopEvent_.get());
  stop_ = false;
  // The thread holds the reader until it ends.
  auto* self = new std::shared_ptr<RequestReader>(shared_from_this());
  thread_.reset(::CreateThread(nullptr, 0, &RequestReader::ThreadStart, self, 0, nullptr));
  if (!thread_) {
    QvrdoLogError(L"request reader: no thread: %s", Win32ErrorText(GetLastError()).c_str());
    delete self;
    stop_ = true;
    return false;
  }
  return true;
}

bool RequestReader::Stop(DWORD wait_ms) {
  stop_ = true;
  if (stopEvent_) ::SetEvent(stopEvent_.get());
  if (!thread_) return true;
  const bool ended = ::WaitForSingleObject(thread_.get(), wait_ms) == WAIT_OBJECT_0;
  // A thread that did not end in time finishes on its own: it keeps its own reference to
  // everything it reads, and it posts nothing after the flag.
  if (!ended) QvrdoLogError(L"request reader: did not end within %u ms", wait_ms);
  thread_.reset();
  return ended;
}

DWORD WINAPI RequestReader::ThreadStart(void* param) {
  std::unique_ptr<std::shared_ptr<RequestReader>> self(
      static_cast<std::shared_ptr<RequestReader>*>(param));
  try {
    (*self)->Run();
  } catch (...) {
    QvrdoLogError(L"request reader: ended by an exception");
  }
  return 0;
}

bool RequestReader::Rest(DWORD ms) {
  return ::WaitForSingleObject(stopEvent_.get(), ms) == WAIT_OBJECT_0;
}

void RequestReader::Run() {
  quenta::ScopedHandle event;
  quenta::ScopedHandle mapping;
  while (!stop_) {
    if (!event) {
      event.reset(::OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, SessionRequestEventName));
      if (!event) {
        Rest(kRetryMs);
        continue;
      }
    }
    HANDLE both[2] = {stopEvent_.get(), event.get()};
    const DWORD woke = ::WaitForMultipleObjects(2, both, FALSE, kWaitStepMs);
    if (stop_) break;
    if (woke != WAIT_OBJECT_0 + 1) continue;
    // One wake is one request. The writer's auto-reset event is already reset; a manual-reset
    // one that it holds set would wake this wait at once for ever, serving the same record again
    // and again. Reset before the record is read: a request written after this wakes us anew.
    const bool reset = ::ResetEvent(event.get()) != FALSE;
    if (!reset) {
      LogRefusal(L"request reader: cannot reset the event: " + Win32ErrorText(GetLastError()));
    }
    if (!mapping) {
      mapping.reset(::OpenFileMappingW(FILE_MAP_READ, FALSE, SessionRequestMappingName));
      if (!mapping) {
        LogRefusal(L"request reader: no mapping: " + Win32ErrorText(GetLastError()));
        Rest(kRetryMs);
        continue;
      }
    }
    ServeOne(mapping.get());
    // An event that cannot be reset is served at most once per retry step.
    if (!reset) Rest(kRetryMs);
  }
  LogRefusal(std::wstring());  // the count of lines held back, if any
}

void RequestReader::LogRefusal(const std::wstring& line) {
  const DWORD now = ::GetTickCount();
  if (!line.empty() && line == lastRefusal_ && now - lastRefusalLogged_ < kRefusalLogIntervalMs) {
    ++refusalsHeldBack_;
    return;
  }
  if (refusalsHeldBack_ != 0) {
    QvrdoLogError(L"%s (%u more times)", lastRefusal_.c_str(), refusalsHeldBack_);
    refusalsHeldBack_ = 0;
  }
  lastRefusal_ = line;
  lastRefusalLogged_ = now;
  if (!line.empty()) QvrdoLogError(L"%s", line.c_str());
}

void RequestReader::ServeOne(HANDLE mapping) {
  unsigned char copy[SessionRequestRecord::kSize + 1] = {};
  {
    ScopedView view(::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    if (view.view_ == nullptr) {
      LogRefusal(L"request reader: no view: " + Win32ErrorText(GetLastError()));
      return;
    }
    // A view covers at least one page, so the record's bytes are there even when the writer
    // made a smaller mapping.
    MEMORY_BASIC_INFORMATION region = {};
    if (::VirtualQuery(view.view_, &region, sizeof(region)) == 0 ||
        region.RegionSize < SessionRequestRecord::kSize) {
      LogRefusal(L"request reader: the mapping is smaller than a request");
      return;
    }
    memcpy(copy, view.view_, SessionRequestRecord::kSize);
  }
  SessionRequestRecord request;
  std::wstring why;
  if (!request.Read(copy, SessionRequestRecord::kSize, &why)) {
    LogRefusal(L"request skipped: " + why);
    return;
  }
  if (stop_) return;
  const LPARAM id = SessionRequests().Put(request);
  if (!::PostMessageW(receiver_, message_, 0, id)) {
    QvrdoLogError(L"request for %s not handed on: %s", Utf8ToWide(request.ip).c_str(),
                  Win32ErrorText(GetLastError()).c_str());
    SessionRequests().Take(id, nullptr);
  }
}

}  // namespace mvrdo
