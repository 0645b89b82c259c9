#include "foundation/core/timer.h"

#include <map>
#include <utility>

#include "foundation/core/internal_log.h"
#include "foundation/core/win32_error.h"

namespace {

// Thread timer ids are only unique per thread, so the registry is keyed by both. It is shared
// by every thread that runs timers, hence the lock.
using TimerKey = std::pair<DWORD, UINT_PTR>;

struct TimerRegistry {
  TimerRegistry() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::map<TimerKey, CTimer*> timers;
};

TimerRegistry& Registry() {
  static TimerRegistry* registry = new TimerRegistry();  // lives until the process ends
  return *registry;
}

void CALLBACK TimerProc(HWND, UINT message, UINT_PTR id, DWORD time) {
  if (message != WM_TIMER) return;
  CTimer* timer = nullptr;
  TimerRegistry& r = Registry();
  EnterCriticalSection(&r.lock);
  auto it = r.timers.find(TimerKey(GetCurrentThreadId(), id));
  if (it != r.timers.end()) timer = it->second;
  LeaveCriticalSection(&r.lock);
  // Outside the lock: the sink may stop or start timers. Timers belong to this thread, so
  // nobody else can destroy this one meanwhile.
  if (timer) timer->Fire(id, time);
}

}  // namespace

CTimer::~CTimer() {
  // A timer that never ran may go on any thread; a running one is stopped by its owner.
  if (id_ != 0) StopTimer();
  sink_ = nullptr;
}

void CTimer::SetTimerSink(ITimer* sink) {
  if (!sink_) sink_ = sink;
}

UINT_PTR CTimer::StartTimer(UINT elapseMs) {
  QUENTA_CHECK_OWNER_THREAD(owner_);
  if (id_ != 0) return id_;
  const UINT_PTR id = SetTimer(nullptr, 0, elapseMs, &TimerProc);
  if (id == 0) {
    CoreLog("timer: SetTimer failed: %s", Win32ErrorTextUtf8(GetLastError()).c_str());
    return 0;
  }
  id_ = id;
  thread_id_ = GetCurrentThreadId();
  TimerRegistry& r = Registry();
  EnterCriticalSection(&r.lock);
  r.timers[TimerKey(thread_id_, id_)] = this;
  LeaveCriticalSection(&r.lock);
  return id_;
}

void CTimer::StopTimer() {
  QUENTA_CHECK_OWNER_THREAD(owner_);
  if (id_ == 0) return;
  if (!KillTimer(nullptr, id_)) {
    CoreLog("timer %llu: KillTimer failed: %s", static_cast<unsigned long long>(id_),
            Win32ErrorTextUtf8(GetLastError()).c_str());
  }
  TimerRegistry& r = Registry();
  EnterCriticalSection(&r.lock);
  r.timers.erase(TimerKey(thread_id_, id_));
  LeaveCriticalSection(&r.lock);
  id_ = 0;
  thread_id_ = 0;
}

void CTimer::Fire(UINT_PTR id, DWORD time) {
  if (sink_) sink_->OnTimer(id, time);
}
