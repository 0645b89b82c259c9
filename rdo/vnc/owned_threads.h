// Threads the program waits for: each is started by an owner that keeps its handle until it
// has been waited for, so that nothing the threads call is unloaded under them.
//
// Thread: any. Failure: Start returns false (logged) and runs nothing.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/core/scoped_handle.h"

namespace vnc {

class OwnedThreads {
 public:
  OwnedThreads() = default;
  OwnedThreads(const OwnedThreads&) = delete;
  OwnedThreads& operator=(const OwnedThreads&) = delete;
  // Leaves threads still running alone: an owner that must outlive its threads is never
  // destroyed (see TeardownThreads).
  ~OwnedThreads() = default;

  // Runs work on a new thread; an exception that leaves work is swallowed. false when no
  // thread could be started (work has not run).
  bool Start(std::function<void()> work);
  // Waits up to timeoutMs for every thread started before the call; true when all have ended.
  bool WaitAll(DWORD timeoutMs);
  // Threads whose work has not returned yet.
  int Running() const { return running_.load(); }
  // Handles still kept (threads not yet seen to have ended).
  size_t HandlesForTesting();

 private:
  struct Job;
  static DWORD WINAPI Entry(void* job);
  void ForgetEnded();  // with lock_ held

  std::mutex lock_;                            // guards threads_
  std::vector<quenta::ScopedHandle> threads_;  // owned
  std::atomic<int> running_{0};
};

// The VNC teardown threads of the process: a connector's Disconnect and a viewer's restart
// end their sessions on them. Never destroyed: the threads may outlive the program's wait.
OwnedThreads& TeardownThreads();

// Waits up to timeoutMs for every teardown thread; the program calls it before it ends (and
// the process's exit does so again with a bound of its own). true when none is left.
bool WaitForTeardowns(DWORD timeoutMs);

}  // namespace vnc
