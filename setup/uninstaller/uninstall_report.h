// The uninstall report: one signed GET of the statistics service's action "uninstall", put
// together when the wizard opens and sent when the removal has ended, with its result. Sending
// blocks for up to the request's time-outs, so the wizard sends it on a worker thread; another
// thread may cancel it.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>

#include "foundation/net/request_signer.h"

namespace quenta::net {
class WinHttpClient;
}

namespace setup {

// The eighteen report parameters for the installed version `version` (empty when the product
// key is missing) and the machine hash `cpuId`; "result" is "1" until SetReportResult changes it.
// The time stamp and request id are taken now.
quenta::net::RequestParams BuildUninstallParams(const std::wstring& version,
                                                const std::string& cpuId);

// "1" when the removal ran, "0" when it did not.
void SetReportResult(quenta::net::RequestParams* params, bool removed);

// Sends one report at a time; Cancel ends a running send from any thread.
class CUninstallReport {
 public:
  CUninstallReport() = default;
  CUninstallReport(const CUninstallReport&) = delete;
  CUninstallReport& operator=(const CUninstallReport&) = delete;

  // Signs `params` for the statistics service and sends the request. True when the reply's
  // status was 200 or a redirect ("30x", not followed); false when it could not be signed or
  // sent, was cancelled, or was answered otherwise. The body is not used.
  bool SendUninstallReport(const quenta::net::RequestParams& params);
  // Any thread: a running SendUninstallReport returns at once, later ones do not start.
  void Cancel();

  // GET with 10-second time-outs, redirects off. The body for status "200" or "30x", else
  // empty; `accepted` tells the two empty cases apart.
  std::string HttpGet(const std::wstring& url, bool* accepted);

 private:
  std::mutex lock_;
  bool cancelled_ = false;
  quenta::net::WinHttpClient* active_ = nullptr;  // borrowed while a request runs
};

}  // namespace setup
