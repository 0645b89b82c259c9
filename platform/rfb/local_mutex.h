// Critical-section lock and its scope guard.
#pragma once

#include <windows.h>

namespace rfb {

// Not copyable because a CRITICAL_SECTION must stay where it was initialised. The owning thread
// may enter again, but each lock() needs its own unlock().
class LocalMutex {
 public:
  LocalMutex() { InitializeCriticalSection(&cs_); }
  ~LocalMutex() { DeleteCriticalSection(&cs_); }
  LocalMutex(const LocalMutex&) = delete;
  LocalMutex& operator=(const LocalMutex&) = delete;

  void lock() { EnterCriticalSection(&cs_); }
  void unlock() { LeaveCriticalSection(&cs_); }
  // For SleepConditionVariableCS, which leaves the section while waiting and holds it again on
  // return.
  CRITICAL_SECTION* native() { return &cs_; }

 private:
  CRITICAL_SECTION cs_;
};

class AutoLock {
 public:
  explicit AutoLock(LocalMutex& m) : m_(m) { m_.lock(); }
  ~AutoLock() { m_.unlock(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  LocalMutex& m_;  // borrowed
};

}  // namespace rfb
