// Owner-thread check for objects that must only be used on the thread that made them (windows,
// the paint manager, timers). On in test and debug builds, compiled out of the shipped release:
// a call from a wrong thread ends the process at once with a line naming both threads, so the
// fault shows where it happens instead of as a rare hang or a lost message.
#pragma once

#include <windows.h>

#include <atomic>

#if !defined(NDEBUG) || defined(QUENTA_THREAD_CHECKS)
#define QUENTA_THREAD_CHECKS_ON 1
#else
#define QUENTA_THREAD_CHECKS_ON 0
#endif

class ThreadOwnerCheck {
 public:
  // The constructing thread is the owner.
  ThreadOwnerCheck() : owner_(GetCurrentThreadId()) {}

  // Makes the calling thread the owner: for objects built on one thread and handed to another
  // before their first use.
  void Rebind() { owner_.store(GetCurrentThreadId(), std::memory_order_relaxed); }

  DWORD owner() const { return owner_.load(std::memory_order_relaxed); }
  bool OnOwnerThread() const { return GetCurrentThreadId() == owner(); }

  // Ends the process with a diagnostic when called off the owner thread.
  void Verify(const char* file, int line) const {
    if (!OnOwnerThread()) Fail(file, line, owner());
  }

 private:
  [[noreturn]] static void Fail(const char* file, int line, DWORD owner);

  std::atomic<DWORD> owner_;
};

#if QUENTA_THREAD_CHECKS_ON
#define QUENTA_CHECK_OWNER_THREAD(check) (check).Verify(__FILE__, __LINE__)
#else
#define QUENTA_CHECK_OWNER_THREAD(check) ((void)0)
#endif
