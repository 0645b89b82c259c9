// Runs a downloaded full package off the UI thread: checks it (CheckFullPackage), starts it
// with "-ss" and waits for its end, then leaves the outcome here and posts a wake-up message
// to the window that started it. The window's thread calls every method; the package thread
// only fills the outcome and posts.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>

#include "foundation/core/scoped_handle.h"
#include "update/app/package_apply.h"

namespace update_app {

// How a package run ended. exitCode stays STILL_ACTIVE when the package was refused, could not
// be started, was stopped or outlived the wait.
struct PackageOutcome {
  PackageVerdict verdict = PackageVerdict::kMissing;
  DWORD exitCode = STILL_ACTIVE;
};

class PackageRunner {
 public:
  // A package that has not ended after this long is left running; the run then ends without
  // an exit code instead of waiting for ever.
  static constexpr DWORD kPackageWaitMs = 60 * 60 * 1000;

  PackageRunner();
  // Stops a run still going (see Stop).
  ~PackageRunner();
  PackageRunner(const PackageRunner&) = delete;
  PackageRunner& operator=(const PackageRunner&) = delete;

  // Starts a run of `package`, after stopping one still going and forgetting an outcome not
  // taken. The run accepts the package only when its CRC-32 text is `expectedCrc` and it is
  // signed by the publisher of `trustedSigner`. When the run ends, its outcome waits for
  // TakeOutcome and `doneMessage` (no parameters) is posted to `window`.
  void Start(HWND window, UINT doneMessage, const std::wstring& package,
             const std::wstring& expectedCrc, const std::wstring& trustedSigner);

  // Sets the stop event and joins the package thread: the wait for the package ends at once,
  // a package check in progress is finished first. The package process itself keeps running.
  // No message is posted after this returns. Nothing happens without a run.
  void Stop();

  // The outcome of the ended run, once (the ended thread is joined). False (out untouched)
  // when no run has ended since the last Start or take: a wake-up that carries no outcome
  // does nothing.
  bool TakeOutcome(PackageOutcome* out);

 private:
  void Run(HWND window, UINT doneMessage, const std::wstring& package,
           const std::wstring& expectedCrc, const std::wstring& trustedSigner);

  quenta::ScopedHandle stop_;  // manual-reset event, owned
  std::thread thread_;
  std::mutex lock_;  // guards ready_ and outcome_
  bool ready_ = false;
  PackageOutcome outcome_;
};

}  // namespace update_app
