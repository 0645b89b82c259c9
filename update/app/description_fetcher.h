// Fetches the update description and picks the files to download (BuildDownloadList) off the UI
// thread: the service may send its headers and then nothing, and hashing installed files takes
// its time. The outcome stays here until the window takes it; the window is only woken with a
// message that carries nothing. The window's thread calls every method; the fetch thread only
// fills the outcome and posts.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "update/modulecontroller/UpdateInfo.h"

namespace quenta::net {
class WinHttpClient;
}

namespace update_app {

struct DescriptionOutcome {
  bool ok = false;                    // the description was fetched, read and accepted
  std::vector<UpdateFileItem> files;  // the files to download
  long long totalBytes = 0;           // their listed sizes
};

class DescriptionFetcher {
 public:
  DescriptionFetcher() = default;
  // Stops a fetch still going (see Stop).
  ~DescriptionFetcher();
  DescriptionFetcher(const DescriptionFetcher&) = delete;
  DescriptionFetcher& operator=(const DescriptionFetcher&) = delete;

  // Starts fetching the list for `installDir`, after stopping a fetch still going and
  // forgetting an outcome not taken. When it ends, its outcome waits for TakeOutcome and
  // `doneMessage` (no parameters) is posted to `window`.
  void Start(HWND window, UINT doneMessage, const std::wstring& installDir);

  // Cancels the request (it ends at once, however silent the service) and joins the thread.
  // No message is posted after this returns. Nothing happens without a fetch.
  void Stop();

  // True from Start until the outcome is taken or Stop returns.
  bool busy() const { return thread_.joinable(); }

  // The outcome of the ended fetch, once (the ended thread is joined). False (out untouched)
  // when no fetch has ended since the last Start or take.
  bool TakeOutcome(DescriptionOutcome* out);

 private:
  void Run(HWND window, UINT doneMessage, const std::wstring& installDir);

  std::thread thread_;
  std::mutex lock_;                                // guards everything below
  quenta::net::WinHttpClient* request_ = nullptr;  // borrowed from the fetch thread while it runs
  bool stopping_ = false;
  bool ready_ = false;
  DescriptionOutcome outcome_;
};

}  // namespace update_app
