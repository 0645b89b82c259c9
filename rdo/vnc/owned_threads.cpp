#include "rdo/vnc/owned_threads.h"

#include <utility>

#include "foundation/core/internal_log.h"
#include "foundation/core/win32_error.h"

namespace vnc {

struct OwnedThreads::Job {
  OwnedThreads* owner;  // borrowed: outlives the thread, or the thread ends first
  std::function<void()> work;
};

DWORD WINAPI OwnedThreads::Entry(void* arg) {
  Job* job = static_cast<Job*>(arg);
  try {
    job->work();
  } catch (...) {
    CoreLog("owned thread: the work ended with an exception\n");
  }
  OwnedThreads* owner = job->owner;
  delete job;
  --owner->running_;
  return 0;
}

bool OwnedThreads::Start(std::function<void()> work) {
  auto* job = new Job{this, std::move(work)};
  std::lock_guard<std::mutex> hold(lock_);
  ForgetEnded();
  ++running_;
  quenta::ScopedHandle thread(CreateThread(nullptr, 0, &OwnedThreads::Entry, job, 0, nullptr));
  if (!thread) {
    CoreLog("owned thread not started: %s\n", Win32ErrorTextUtf8(GetLastError()).c_str());
    --running_;
    delete job;
    return false;
  }
  threads_.push_back(std::move(thread));
  return true;
}

void OwnedThreads::ForgetEnded() {
  for (size_t i = 0; i < threads_.size();) {
    if (WaitForSingleObject(threads_[i].get(), 0) == WAIT_OBJECT_0) {
      threads_.erase(threads_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

bool OwnedThreads::WaitAll(DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    // The wait holds a handle of its own: Start may forget the kept one meanwhile.
    quenta::ScopedHandle waitFor;
    {
      std::lock_guard<std::mutex> hold(lock_);
      ForgetEnded();
      if (threads_.empty()) return true;
      HANDLE copy = nullptr;
      if (!DuplicateHandle(GetCurrentProcess(), threads_.front().get(), GetCurrentProcess(), &copy,
                           SYNCHRONIZE, FALSE, 0)) {
        CoreLog("owned thread: no handle to wait on: %s\n",
                Win32ErrorTextUtf8(GetLastError()).c_str());
        return false;
      }
      waitFor.reset(copy);
    }
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= end ? 0 : static_cast<DWORD>(end - now);
    if (WaitForSingleObject(waitFor.get(), left) != WAIT_OBJECT_0) return false;
  }
}

size_t OwnedThreads::HandlesForTesting() {
  std::lock_guard<std::mutex> hold(lock_);
  ForgetEnded();
  return threads_.size();
}

namespace {

// How long the process's exit waits for teardowns the program did not wait for itself.
const DWORD kExitWaitMs = 5000;

// Runs at the process's exit, after the program's own code: a session still being torn
// down then finishes before the rest of the process goes away.
struct ExitWait {
  ~ExitWait() {
    if (!WaitForTeardowns(kExitWaitMs)) CoreLog("vnc: teardowns still running at exit\n");
  }
} g_exitWait;

}  // namespace

OwnedThreads& TeardownThreads() {
  static OwnedThreads* const threads = new OwnedThreads();  // lives for the process
  return *threads;
}

bool WaitForTeardowns(DWORD timeoutMs) { return TeardownThreads().WaitAll(timeoutMs); }

}  // namespace vnc
