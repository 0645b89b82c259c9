// Sends one report (upload, then registration) on a worker thread, so the report window keeps
// answering while the service is slow or silent. The end is posted to a window; the sender
// never touches the window otherwise.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "bugreport/dump_uploader.h"
#include "foundation/core/scoped_handle.h"

namespace bugreport {

class CReportSender {
 public:
  CReportSender() = default;
  // Stops a running send and waits for it a bounded time (see Stop).
  ~CReportSender();
  CReportSender(const CReportSender&) = delete;
  CReportSender& operator=(const CReportSender&) = delete;

  // Starts the send of `report` (to `endpoint`; empty: the file service of the API settings).
  // When both requests have run, posts `message` to `notify` as a wake-up only (anyone can post
  // the same message): TakeOutcome tells whether the send really ended and how. Nothing is
  // allocated for the post, so a window that is gone loses nothing. False when a send was
  // started before or the thread cannot be made. Owner thread only.
  bool Start(DumpReport report, HWND notify, UINT message, const std::string& endpoint = "");
  // True from Start until the worker has ended.
  bool running() const;
  // Once the worker has ended, once: true with whether the upload and the registration
  // succeeded. False before the end, after a Stop, and when the outcome was taken already.
  // Owner thread only.
  bool TakeOutcome(bool* uploaded, bool* registered);
  // Cancels the request in flight and makes the worker end; waits up to `waitMs` for it. True
  // when it has ended. A worker that outlives the wait keeps what it uses alive by itself and
  // posts nothing more; the process may end under it.
  bool Stop(DWORD waitMs);

 private:
  struct Job;
  static DWORD WINAPI Run(void* param);

  std::shared_ptr<Job> job_;  // shared with the worker
  bool outcomeTaken_ = false;
  quenta::ScopedHandle thread_;
};

}  // namespace bugreport
