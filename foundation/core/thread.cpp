/*
 * Runs a thread per CThread object and builds a pack queue on top of it. PostPack appends under
 * the queue lock and releases the semaphore; Run wakes, takes packs one by one and calls the
 * handler outside the lock. Stop sets a flag and an event, joins, then clears both so that Start
 * can be used again. The handle in thread_ decides whether a thread counts as created, even after
 * its body has returned.
 */
#include "foundation/core/thread.h"

#include <process.h>

#include "foundation/core/internal_log.h"
#include "foundation/core/win32_error.h"

// Members of a derived class are already destroyed here, so a class whose Run uses them must end
// the thread in its own destructor, as CWorkThread does with Stop.
CThread::~CThread() {
  if (thread_) Close(true);
}

unsigned __stdcall CThread::ThreadProc(void* self) {
  // Exceptions end here, not in the C run-time's thread start.
  try {
    return static_cast<CThread*>(self)->Run();
  } catch (...) {
    CoreLog("thread %lu: Run ended with an exception", GetCurrentThreadId());
    return static_cast<unsigned>(-1);
  }
}

bool CThread::Create(unsigned flags) {
  state_ = 1;
  unsigned id = 0;
  // _beginthreadex returns 0 on failure and, unlike _beginthread, leaves the handle open for the
  // caller, so it can be waited on and must be closed.
  uintptr_t h = _beginthreadex(nullptr, 0, &CThread::ThreadProc, this, flags, &id);
  if (h == 0) {
    CoreLog("thread: _beginthreadex failed: %s", Win32ErrorTextUtf8(GetLastError()).c_str());
    state_ = 0;
    return false;
  }
  thread_.reset(reinterpret_cast<HANDLE>(h));
  thread_id_ = id;
  exit_code_ = static_cast<DWORD>(-1);
  return true;
}

void CThread::Resume() {
  if (thread_ && ResumeThread(thread_.get()) == static_cast<DWORD>(-1)) {
    CoreLog("thread %lu: ResumeThread failed: %s", thread_id_,
            Win32ErrorTextUtf8(GetLastError()).c_str());
  }
}

DWORD CThread::Close(bool force) {
  if (!thread_) return exit_code_;
  state_ = 0;
  // The zero timeout only asks whether the thread still runs; a finished one skips the grace time.
  // Resume comes before the long wait because a thread left suspended could not end by itself.
  if (force && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT) {
    // Last resort: the owner did not stop its thread. Give it a bounded time to end on its
    // own before it is cut off.
    Resume();
    if (WaitForSingleObject(thread_.get(), kTerminateGraceMs) == WAIT_TIMEOUT) {
      CoreLog("thread %lu did not end within %lu ms; terminating it", thread_id_,
              kTerminateGraceMs);
      if (!TerminateThread(thread_.get(), static_cast<DWORD>(-1))) {
        CoreLog("thread %lu: TerminateThread failed: %s", thread_id_,
                Win32ErrorTextUtf8(GetLastError()).c_str());
      }
      // TerminateThread only starts the termination, so wait again before the exit code is read.
      WaitForSingleObject(thread_.get(), kTerminateGraceMs);
    }
  }
  // If the query fails, exit_code_ keeps its earlier value and this local is dropped.
  DWORD code = STILL_ACTIVE;
  if (GetExitCodeThread(thread_.get(), &code)) {
    exit_code_ = code;
  } else {
    CoreLog("thread %lu: GetExitCodeThread failed: %s", thread_id_,
            Win32ErrorTextUtf8(GetLastError()).c_str());
  }
  thread_.reset();
  thread_id_ = 0;
  return exit_code_;
}

bool CThread::Wait(DWORD ms) {
  if (!thread_) return true;
  const DWORD r = WaitForSingleObject(thread_.get(), ms);
  if (r == WAIT_FAILED) {
    CoreLog("thread %lu: wait failed: %s", thread_id_, Win32ErrorTextUtf8(GetLastError()).c_str());
  }
  // A timeout and a failed wait both keep the handle, so the caller can wait again.
  if (r != WAIT_OBJECT_0) return false;
  Close(false);
  return true;
}

WorkQueueSignals::WorkQueueSignals()
    : stop_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      semaphore_(CreateSemaphoreW(nullptr, 0, 10000, nullptr)) {
  if (!stop_event_ || !semaphore_) {
    CoreLog("work queue: no stop event or semaphore: %s",
            Win32ErrorTextUtf8(GetLastError()).c_str());
  }
}

void WorkQueueSignals::Post() {
  // At the limit of 10,000 the release fails and leaves the count as it was; that case is expected
  // and not logged.
  if (!ReleaseSemaphore(semaphore_.get(), 1, nullptr) && GetLastError() != ERROR_TOO_MANY_POSTS) {
    CoreLog("work queue: ReleaseSemaphore failed: %s", Win32ErrorTextUtf8(GetLastError()).c_str());
  }
}

void WorkQueueSignals::RequestStop() {
  // The flag is set before the event, so a thread woken by the event already finds it set, and a
  // thread busy draining its queue sees it without waiting.
  stop_requested_ = true;
  if (!SetEvent(stop_event_.get())) {
    CoreLog("work queue: SetEvent failed: %s", Win32ErrorTextUtf8(GetLastError()).c_str());
  }
}

void WorkQueueSignals::ClearStop() {
  ResetEvent(stop_event_.get());
  stop_requested_ = false;
}

WorkQueueSignals::Wake WorkQueueSignals::Wait() {
  // The stop event is first: when both are signalled, stopping wins.
  const HANDLE waits[2] = {stop_event_.get(), semaphore_.get()};
  // With both signalled, the lowest index is returned. A return for the semaphore also takes one
  // from its count.
  const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  if (r == WAIT_OBJECT_0) return Wake::kStop;
  if (r == WAIT_OBJECT_0 + 1) return Wake::kWork;
  CoreLog("work queue: wait failed on thread %lu: %s", GetCurrentThreadId(),
          Win32ErrorTextUtf8(GetLastError()).c_str());
  return Wake::kFailed;
}

WorkPack::WorkPack(int command, INT_PTR param1, INT_PTR param2, INT_PTR param3, INT_PTR param4,
                   INT_PTR param5, INT_PTR param6, const std::wstring& text)
    : command(command),
      param1(param1),
      param2(param2),
      param3(param3),
      param4(param4),
      param5(param5),
      param6(param6),
      text(text) {}

CWorkThread::CWorkThread() { InitializeCriticalSection(&queue_lock_); }

CWorkThread::~CWorkThread() {
  // The thread uses the queue and its lock, so it has to be joined before either goes.
  Stop();
  ClearPacks();
  DeleteCriticalSection(&queue_lock_);
}

bool CWorkThread::Start() {
  if (IsCreated()) return true;
  if (!signals_.valid()) return false;
  {
    // Packs left by an earlier stop: make sure the new thread looks at the queue at once.
    CAutoCritSec guard(&queue_lock_);
    // The old thread may have used up the count and then met the stop flag before taking its pack:
    // one pack queued, count 0. Without this post the new thread would sleep until the next
    // PostPack.
    if (!queue_.empty()) signals_.Post();
  }
  return Create(0);
}

void CWorkThread::SetPackHandle(CPackHandle* handler) {
  if (!handler_) handler_ = handler;
}

bool CWorkThread::PostPack(const WorkPack& pack) {
  if (!IsCreated()) return false;
  CAutoCritSec guard(&queue_lock_);
  queue_.push_back(pack);
  // The count may be full (10,000): the pack is still handled, since the thread drains the
  // whole queue on every wake-up.
  signals_.Post();
  return true;
}

void CWorkThread::Stop() {
  if (!IsCreated()) return;
  if (GetCurrentThreadId() == thread_id()) {
    // Called from a handler: joining ourselves would never return. The loop ends after the
    // current pack; the owner's later Stop (or the destructor) joins.
    signals_.RequestStop();
    return;
  }
  // A worker made with Create(CREATE_SUSPENDED) would never see the stop, and the endless wait
  // below would not return.
  Resume();
  signals_.RequestStop();
  Wait(INFINITE);
  signals_.ClearStop();
  Close(true);
}

void CWorkThread::ClearPacks() {
  CAutoCritSec guard(&queue_lock_);
  queue_.clear();
}

size_t CWorkThread::QueuedPacks() {
  CAutoCritSec guard(&queue_lock_);
  return queue_.size();
}

// Holds the lock just long enough to move one pack out, so posters are not blocked while the
// handler works.
bool CWorkThread::TakePack(WorkPack* out) {
  CAutoCritSec guard(&queue_lock_);
  if (queue_.empty()) return false;
  *out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

DWORD CWorkThread::Run() {
  while (signals_.Wait() == WorkQueueSignals::Wake::kWork) {
    for (;;) {
      // Checked before each pack, so a stop leaves the rest queued. One wake-up drains everything:
      // after three quick posts it may handle all three, and the two counts left over then wake
      // the thread to an empty queue, which is harmless.
      if (signals_.stop_requested()) return 0;
      WorkPack pack;
      if (!TakePack(&pack)) break;
      // With no handler set, the pack has already left the queue and is dropped.
      if (!handler_) continue;
      try {
        handler_->HandlePack(&pack);
      } catch (...) {
        CoreLog("work thread %lu: pack %d ended with an exception", GetCurrentThreadId(),
                pack.command);
      }
    }
  }
  return 0;
}

void InitCriticalSectionRecord(CRITICAL_SECTION* section) {
  if (!section) return;
  ZeroMemory(section, sizeof(*section));
  InitializeCriticalSection(section);
}

CAutoCritSec::CAutoCritSec(CRITICAL_SECTION* section) : section_(section) {
  if (section_) EnterCriticalSection(section_);
}

CAutoCritSec::~CAutoCritSec() { Unlock(); }

void CAutoCritSec::Unlock() {
  if (!section_) return;
  LeaveCriticalSection(section_);
  // Forgetting the section turns the destructor's Unlock into a no-op after an early one.
  section_ = nullptr;
}
