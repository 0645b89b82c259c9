// A Win32 critical section with explicit start and end of life.
#pragma once

#include <windows.h>

// Recursive lock (a thread that holds it may take it again).
// The constructor initialises the section. The destructor deliberately does not delete it:
// process-wide locks such as the logging lock are still taken by worker threads while
// static destructors run at exit. Call Delete() only when no thread can use it any more.
class CCritSec {
 public:
  CCritSec() { Init(); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;

  // Initialises the section when it is not already initialised.
  void Init() {
    if (!initialised_) {
      InitializeCriticalSection(&section_);
      initialised_ = true;
    }
  }
  // Deletes the section when it is initialised; Lock/Unlock must not be called afterwards
  // until Init() runs again.
  void Delete() {
    if (initialised_) {
      DeleteCriticalSection(&section_);
      initialised_ = false;
    }
  }
  void Lock() { EnterCriticalSection(&section_); }
  void Unlock() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
  bool initialised_ = false;
};
