#include "foundation/core/thread.h"

#include <process.h>

#include "foundation/core/internal_log.h"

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

int CThread::Create(unsigned flags) {
  state_ = 1;
  unsigned id = 0;
  uintptr_t h = _beginthreadex(nullptr, 0, &CThread::ThreadProc, this, flags, &id);
  if (h == 0) {
    state_ = 0;
    return 1;
  }
  thread_ = reinterpret_cast<HANDLE>(h);
  thread_id_ = id;
  exit_code_ = static_cast<DWORD>(-1);
  return 0;
}

void CThread::Resume() {
  if (thread_) ResumeThread(thread_);
}

DWORD CThread::Close(bool force) {
  if (!thread_) return exit_code_;
  state_ = 0;
  if (force && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT) {
    // Last resort: the owner did not stop its thread. Give it a bounded time to end on its
    // own before it is cut off.
    ResumeThread(thread_);
    if (WaitForSingleObject(thread_, kTerminateGraceMs) == WAIT_TIMEOUT) {
      CoreLog("thread %lu did not end within %lu ms; terminating it", thread_id_,
              kTerminateGraceMs);
      TerminateThread(thread_, static_cast<DWORD>(-1));
      WaitForSingleObject(thread_, kTerminateGraceMs);
    }
  }
  DWORD code = STILL_ACTIVE;
  if (GetExitCodeThread(thread_, &code)) exit_code_ = code;
  CloseHandle(thread_);
  thread_ = nullptr;
  thread_id_ = 0;
  return exit_code_;
}

bool CThread::Wait(DWORD ms) {
  if (!thread_) return true;
  if (WaitForSingleObject(thread_, ms) != WAIT_OBJECT_0) return false;
  Close(false);
  return true;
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

CWorkThread::CWorkThread() {
  stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  semaphore_ = CreateSemaphoreW(nullptr, 0, 10000, nullptr);
  InitializeCriticalSection(&queue_lock_);
}

CWorkThread::~CWorkThread() {
  Stop();
  ClearPacks();
  if (stop_event_) CloseHandle(stop_event_);
  if (semaphore_) CloseHandle(semaphore_);
  DeleteCriticalSection(&queue_lock_);
}

bool CWorkThread::Start() {
  if (IsCreated()) return true;
  if (!stop_event_ || !semaphore_) return false;
  {
    // Packs left by an earlier stop: make sure the new thread looks at the queue at once.
    CAutoCritSec guard(&queue_lock_);
    if (!queue_.empty()) ReleaseSemaphore(semaphore_, 1, nullptr);
  }
  return Create(0) == 0;
}

void CWorkThread::SetPackHandle(CPackHandle* handler) {
  if (!handler_) handler_ = handler;
}

int CWorkThread::PostPack(const WorkPack& pack) {
  if (!IsCreated()) return 0;
  CAutoCritSec guard(&queue_lock_);
  queue_.push_back(pack);
  // The count may be full (10,000): the pack is still handled, since the thread drains the
  // whole queue on every wake-up.
  ReleaseSemaphore(semaphore_, 1, nullptr);
  return 1;
}

void CWorkThread::Stop() {
  if (!IsCreated()) return;
  if (GetCurrentThreadId() == thread_id()) {
    // Called from a handler: joining ourselves would never return. The loop ends after the
    // current pack; the owner's later Stop (or the destructor) joins.
    stop_requested_ = true;
    SetEvent(stop_event_);
    return;
  }
  Resume();
  stop_requested_ = true;
  SetEvent(stop_event_);
  WaitForSingleObject(handle(), INFINITE);
  ResetEvent(stop_event_);
  stop_requested_ = false;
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

bool CWorkThread::TakePack(WorkPack* out) {
  CAutoCritSec guard(&queue_lock_);
  if (queue_.empty()) return false;
  *out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

DWORD CWorkThread::Run() {
  const HANDLE waits[2] = {stop_event_, semaphore_};
  for (;;) {
    // The stop event is first: when both are signalled, stopping wins.
    const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) break;
    if (r != WAIT_OBJECT_0 + 1) {
      CoreLog("work thread %lu: wait failed (error %lu); leaving", GetCurrentThreadId(),
              GetLastError());
      break;
    }
    for (;;) {
      if (stop_requested_) return 0;
      WorkPack pack;
      if (!TakePack(&pack)) break;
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
  section_ = nullptr;
}
