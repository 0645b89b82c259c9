#include "update/app/description_fetcher.h"

#include "foundation/net/winhttp_client.h"
#include "update/modulecontroller/ZServer.h"
#include "update/update_log.h"

namespace update_app {

DescriptionFetcher::~DescriptionFetcher() { Stop(); }

void DescriptionFetcher::Start(HWND window, UINT doneMessage, const std::wstring& installDir) {
  Stop();
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = false;
    ready_ = false;
    outcome_ = DescriptionOutcome();
  }
  thread_ = std::thread(&DescriptionFetcher::Run, this, window, doneMessage, installDir);
}

void DescriptionFetcher::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    if (request_ != nullptr) request_->Cancel();
  }
  thread_.join();
}

bool DescriptionFetcher::TakeOutcome(DescriptionOutcome* out) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!ready_) return false;
    *out = std::move(outcome_);
    ready_ = false;
    outcome_ = DescriptionOutcome();
  }
  // The thread has left its outcome: all that remains of it is the post.
  if (thread_.joinable()) thread_.join();
  return true;
}

void DescriptionFetcher::Run(HWND window, UINT doneMessage, const std::wstring& installDir) {
  DescriptionOutcome outcome;
  try {
    // A stop that comes before the request is made cancels it as it starts.
    const RequestWatch watch = [this](quenta::net::WinHttpClient* request) {
      std::lock_guard<std::mutex> hold(lock_);
      request_ = request;
      if (request != nullptr && stopping_) request->Cancel();
    };
    outcome.ok = BuildDownloadList(installDir, outcome.files, outcome.totalBytes, watch);
  } catch (...) {
    UPLOG(L"the description thread failed");
    outcome = DescriptionOutcome();
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    request_ = nullptr;
    if (stopping_) return;  // nobody takes it: the window is going
    ready_ = true;
    outcome_ = std::move(outcome);
  }
  ::PostMessageW(window, doneMessage, 0, 0);
}

}  // namespace update_app
