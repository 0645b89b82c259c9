// A thread wrapper, the work-queue thread with its work items, and scoped critical sections.
#pragma once

#include <windows.h>

#include <atomic>
#include <list>
#include <string>

#include "foundation/core/scoped_handle.h"

// One operating-system thread whose body is Run. Owners stop their thread (by whatever the
// derived class waits on) and join before the object goes; the destructor only cleans up
// after a forgotten stop.
class CThread {
 public:
  // How long Close(true) and the destructor wait for a running thread before they terminate
  // it as a last resort.
  static constexpr DWORD kTerminateGraceMs = 5000;

  CThread() = default;
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // flags: 0 or CREATE_SUSPENDED. True when the thread was started; false (logged) when none
  // could be.
  bool Create(unsigned flags = 0);
  bool IsCreated() const { return thread_.valid(); }
  void Resume();
  // Forgets the thread and returns its exit code (259 while it still runs, -1 before any
  // thread ended). force: when the thread still runs, wait up to kTerminateGraceMs for it,
  // then terminate it; without force the thread keeps running detached from this object.
  DWORD Close(bool force);
  // Waits up to ms for the thread to end. True when it has ended (or there is none): the
  // handle is then closed and the exit code kept; false when it still runs (handle kept).
  bool Wait(DWORD ms);

  DWORD thread_id() const { return thread_id_; }
  DWORD exit_code() const { return exit_code_; }
  HANDLE handle() const { return thread_.get(); }  // borrowed

 protected:
  // The thread's body; its result is the thread's exit code. Runs on the new thread.
  virtual DWORD Run() = 0;

 private:
  static unsigned __stdcall ThreadProc(void* self);

  quenta::ScopedHandle thread_;
  DWORD thread_id_ = 0;
  DWORD exit_code_ = static_cast<DWORD>(-1);
  int state_ = 0;  // 1 from Create until the next Close
};

// The wake-up pair of a work queue, shared by the work thread and the task pool: a manual-reset
// stop event, mirrored by a flag that costs no system call to read, and a counting semaphore
// released once per post (a wake-up hint, not the queue size: the queue itself says whether
// there is work). A failed set-up is logged; valid() then says false.
class WorkQueueSignals {
 public:
  enum class Wake { kStop, kWork, kFailed };

  WorkQueueSignals();
  WorkQueueSignals(const WorkQueueSignals&) = delete;
  WorkQueueSignals& operator=(const WorkQueueSignals&) = delete;

  bool valid() const { return stop_event_.valid() && semaphore_.valid(); }
  // Wakes one waiter. A full count is harmless: waiters look at their queue before they wait.
  void Post();
  // Sets the flag and the event; every waiter wakes and sees kStop until ClearStop.
  void RequestStop();
  void ClearStop();
  bool stop_requested() const { return stop_requested_; }
  // Waits without time limit for a stop or a post; the stop wins when both are signalled.
  // kFailed (logged) when the wait itself fails.
  Wake Wait();
  HANDLE stop_event() const { return stop_event_.get(); }  // borrowed

 private:
  quenta::ScopedHandle stop_event_;
  std::atomic<bool> stop_requested_{false};
  quenta::ScopedHandle semaphore_;
};

// An item of a work queue; copied by value into the queue. The parameters are pointer-sized
// so a command may carry a handle or a pointer.
struct WorkPack {
  WorkPack(int command = 0, INT_PTR param1 = 0, INT_PTR param2 = 0, INT_PTR param3 = 0,
           INT_PTR param4 = 0, INT_PTR param5 = 0, INT_PTR param6 = 0,
           const std::wstring& text = std::wstring());

  int command;
  INT_PTR param1, param2, param3, param4, param5, param6;
  std::wstring text;
  std::wstring text2;  // empty at construction
  int flag = 0;
};

// Handles the packs of a CWorkThread, one at a time, on the work thread.
class CPackHandle {
 public:
  virtual ~CPackHandle() = default;
  virtual void HandlePack(WorkPack* pack) = 0;
};

// A thread serving a first-in first-out queue of packs. Any thread may post; every posted
// pack is handled in order unless the thread is stopped first (packs still queued then wait
// for the next Start or go with ClearPacks).
class CWorkThread : public CThread {
 public:
  CWorkThread();
  ~CWorkThread() override;

  // True when the thread runs afterwards.
  bool Start();
  bool IsRunning() const { return IsCreated(); }
  // Sets the handler once (borrowed); later calls are ignored.
  void SetPackHandle(CPackHandle* handler);
  // True when a copy was queued; false (nothing queued) when the thread does not run.
  bool PostPack(const WorkPack& pack);
  // Lets the pack being handled finish, then ends the thread and waits for it without time
  // limit. Never call it from the work thread (or from a pack handler).
  void Stop();
  // Drops every queued pack.
  void ClearPacks();
  size_t QueuedPacks();
  // The stop event, signalled from a Stop request until the thread has ended (borrowed).
  HANDLE StopEventForTesting() const { return signals_.stop_event(); }

 protected:
  DWORD Run() override;

 private:
  bool TakePack(WorkPack* out);

  WorkQueueSignals signals_;
  std::list<WorkPack> queue_;  // oldest first
  CRITICAL_SECTION queue_lock_;
  CPackHandle* handler_ = nullptr;  // borrowed
};

// Zeroes a critical-section record and initialises it (for locks that live from start-up).
void InitCriticalSectionRecord(CRITICAL_SECTION* section);

// Scoped holder of a critical section; a null section is ignored.
class CAutoCritSec {
 public:
  explicit CAutoCritSec(CRITICAL_SECTION* section);
  ~CAutoCritSec();
  CAutoCritSec(const CAutoCritSec&) = delete;
  CAutoCritSec& operator=(const CAutoCritSec&) = delete;
  // Leaves the section once and forgets it.
  void Unlock();

 private:
  CRITICAL_SECTION* section_;  // borrowed
};

// The same holder over a lock object with Lock()/Unlock(), such as the logging library's
// CCritSec (CAutoCritSecOf<CCritSec>): always entered, left once by Unlock or the destructor.
template <typename Lockable>
class CAutoCritSecOf {
 public:
  explicit CAutoCritSecOf(Lockable& lock) : lock_(&lock) { lock_->Lock(); }
  ~CAutoCritSecOf() { Unlock(); }
  CAutoCritSecOf(const CAutoCritSecOf&) = delete;
  CAutoCritSecOf& operator=(const CAutoCritSecOf&) = delete;
  void Unlock() {
    if (!lock_) return;
    lock_->Unlock();
    lock_ = nullptr;
  }

 private:
  Lockable* lock_;  // borrowed
};
