/*
 * Runs one upload and registration on a worker thread and hands the result back to the owner. Both
 * sides hold a shared reference to the Job, so whichever lets go last frees it. The worker stores
 * its results, sets done and then posts the message, after which the owner collects them with
 * TakeOutcome. A sender serves one send only, since job_ is never cleared.
 */
#include "bugreport/report_sender.h"

#include <atomic>
#include <exception>

#include "foundation/core/win32_error.h"

namespace bugreport {
namespace {

void SenderLog(const char* what, DWORD error) {
  const std::string line =
      std::string("qvbugreport: ") + what + ": " + Win32ErrorTextUtf8(error) + "\n";
  OutputDebugStringA(line.c_str());
}

}  // namespace

struct CReportSender::Job {
  Job(DumpReport report, const std::string& endpoint)
      : uploader(endpoint.empty() ? CDumpUploader(std::move(report))
                                  : CDumpUploader(std::move(report), endpoint)) {}
  CDumpUploader uploader;
  HWND notify = nullptr;
  UINT message = 0;
  std::atomic<bool> stopped{false};  // no post after Stop
  // Written by the worker before it sets `done`.
  bool uploaded = false;
  bool registered = false;
  std::atomic<bool> done{false};
};

CReportSender::~CReportSender() { Stop(3000); }

bool CReportSender::Start(DumpReport report, HWND notify, UINT message,
                          const std::string& endpoint) {
  if (job_) return false;
  job_ = std::make_shared<Job>(std::move(report), endpoint);
  job_->notify = notify;
  job_->message = message;
  // The worker holds its own reference: the job outlives an owner that stopped waiting.
  auto* ref = new std::shared_ptr<Job>(job_);
  thread_.reset(CreateThread(nullptr, 0, &CReportSender::Run, ref, 0, nullptr));
  if (!thread_) {
    SenderLog("cannot start the send", GetLastError());
    // No worker exists to take this reference, so it is freed here; done makes running() false,
    // while job_ stays set and a later Start is refused.
    delete ref;
    job_->done = true;
    return false;
  }
  return true;
}

bool CReportSender::running() const { return job_ && !job_->done; }

bool CReportSender::TakeOutcome(bool* uploaded, bool* registered) {
  if (!job_ || !job_->done || job_->stopped || outcomeTaken_ || !thread_) return false;
  outcomeTaken_ = true;
  *uploaded = job_->uploaded;
  *registered = job_->registered;
  return true;
}

bool CReportSender::Stop(DWORD waitMs) {
  if (!job_) return true;
  // The flag goes up before the cancel: a cancelled request can let the worker finish at once, and
  // it must then find the flag and not post.
  job_->stopped = true;
  job_->uploader.Stop();
  if (!thread_) return true;
  return WaitForSingleObject(thread_.get(), waitMs) == WAIT_OBJECT_0;
}

DWORD WINAPI CReportSender::Run(void* param) {
  std::unique_ptr<std::shared_ptr<Job>> ref(static_cast<std::shared_ptr<Job>*>(param));
  Job& job = **ref;
  // If the registration throws, uploaded still holds the upload's result and registered stays
  // false.
  bool uploaded = false;
  bool registered = false;
  try {
    // The registration goes out whatever became of the upload.
    uploaded = job.uploader.UploadDump();
    registered = job.uploader.SendDumpInfo();
  } catch (const std::exception&) {
    OutputDebugStringA("qvbugreport: the send ended with an exception\n");
  }
  job.uploaded = uploaded;
  job.registered = registered;
  // Set after both results and before the post, so the handler of the message finds the outcome
  // ready.
  job.done = true;
  if (!job.stopped && !PostMessageW(job.notify, job.message, 0, 0)) {
    SenderLog("cannot post the end of the send", GetLastError());
  }
  return 0;
}

}  // namespace bugreport
