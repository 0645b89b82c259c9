/*
 * Carries a full package from its check to its exit code on a separate thread and leaves the
 * result in a single slot. Start launches Run, which fills outcome_ under lock_ and then posts;
 * the window's thread collects it with TakeOutcome. The event stop_ lets Stop cut short the wait
 * in Run, and Start resets it only once the old thread has been joined.
 */
#include "update/app/package_runner.h"

#include <shellapi.h>

#include "foundation/core/win32_error.h"
#include "update/update_log.h"

namespace update_app {

PackageRunner::PackageRunner() : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

PackageRunner::~PackageRunner() { Stop(); }

void PackageRunner::Start(HWND window, UINT doneMessage, const std::wstring& package,
                          const std::wstring& expectedCrc, const std::wstring& trustedSigner) {
  Stop();
  ResetEvent(stop_.get());
  {
    std::lock_guard<std::mutex> hold(lock_);
    ready_ = false;
    outcome_ = PackageOutcome();
  }
  thread_ = std::thread(&PackageRunner::Run, this, window, doneMessage, package, expectedCrc,
                        trustedSigner);
}

void PackageRunner::Stop() {
  if (!thread_.joinable()) return;
  // Set before the join, which could otherwise last as long as the package runs, up to
  // kPackageWaitMs.
  SetEvent(stop_.get());
  thread_.join();
}

bool PackageRunner::TakeOutcome(PackageOutcome* out) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!ready_) return false;
    *out = outcome_;
    ready_ = false;
    outcome_ = PackageOutcome();
  }
  // The thread has left its outcome: all that remains of it is the post.
  if (thread_.joinable()) thread_.join();
  return true;
}

void PackageRunner::Run(HWND window, UINT doneMessage, const std::wstring& package,
                        const std::wstring& expectedCrc, const std::wstring& trustedSigner) {
  PackageOutcome outcome;
  try {
    outcome.verdict = CheckFullPackage(package, expectedCrc, trustedSigner);
    if (outcome.verdict == PackageVerdict::kOk) {
      SHELLEXECUTEINFOW run = {};
      run.cbSize = sizeof(run);
      run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
      run.lpFile = package.c_str();
      run.lpParameters = L"-ss";
      run.nShow = SW_SHOW;
      if (ShellExecuteExW(&run) && run.hProcess != nullptr) {
        quenta::ScopedHandle process(run.hProcess);
        const HANDLE waits[2] = {process.get(), stop_.get()};
        // When both handles are signalled the lower index wins, so a package that has already
        // ended still yields its exit code.
        if (WaitForMultipleObjects(2, waits, FALSE, kPackageWaitMs) == WAIT_OBJECT_0)
          GetExitCodeProcess(process.get(), &outcome.exitCode);
      } else {
        UPLOG(L"cannot run the package: %s", Win32ErrorText(GetLastError()).c_str());
      }
    }
  } catch (...) {
    UPLOG(L"the package thread failed");
  }
  {
    // Stored before the post, so that the woken window finds it ready.
    std::lock_guard<std::mutex> hold(lock_);
    ready_ = true;
    outcome_ = outcome;
  }
  ::PostMessageW(window, doneMessage, 0, 0);
}

}  // namespace update_app
