// A timer without a window: callbacks arrive on the thread that started it, while that
// thread dispatches its messages.
#pragma once

#include <windows.h>

#include "foundation/core/thread_check.h"

class ITimer {
 public:
  virtual void OnTimer(UINT_PTR timerId, DWORD time) = 0;

 protected:
  ~ITimer() = default;
};

// Start, stop and destroy a timer on one thread: the one that made it and runs the message
// loop. The test build ends the process when a timer is started or stopped elsewhere.
class CTimer {
 public:
  CTimer() = default;
  ~CTimer();  // stops a running timer
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  // Sets the sink once (borrowed); later calls are ignored.
  void SetTimerSink(ITimer* sink);
  // Starts a repeating timer unless it already runs; returns its id (0 when the system
  // refuses, logged; the timer then stays stopped).
  UINT_PTR StartTimer(UINT elapseMs);
  void StopTimer();
  bool IsRunning() const { return id_ != 0; }
  UINT_PTR timer_id() const { return id_; }
  // Calls the sink's OnTimer when a sink is set.
  void Fire(UINT_PTR id, DWORD time);

 private:
  UINT_PTR id_ = 0;
  DWORD thread_id_ = 0;     // the thread that started it
  ITimer* sink_ = nullptr;  // borrowed
  ThreadOwnerCheck owner_;
};
