/*
 * An uninstall report is built as a parameter set, signed into a URL and sent with one blocking
 * GET, whose outcome is also logged. The result can be changed at any point before signing,
 * because the signature is made only when the report is sent. The mutex guards the cancel flag and
 * the pointer to the running client, but is not held during the request, so another thread can get
 * in to cancel it.
 */
#include "setup/uninstaller/uninstall_report.h"

#include <iterator>

#include "foundation/core/string_util.h"
#include "foundation/net/api_settings.h"
#include "foundation/net/winhttp_client.h"
#include "setup/uninstaller/uninstall_log.h"

namespace setup {

using quenta::net::RequestParam;
using quenta::net::RequestParams;

RequestParams BuildUninstallParams(const std::wstring& version, const std::string& cpuId) {
  RequestParams params;
  // format, version, accessKeyId, signMethod, signVersion, signNonce, timeStamp, reqId and
  // taskTimeOut; the time stamp is the local time now with a literal "Z", as the service wants.
  quenta::net::AddApiCommonParams(params);
  const std::string current = UnicodeToUtf8(version);
  const RequestParam report[] = {
      {"action", "uninstall"},  {"type", "1"},     {"current_version", current},
      {"user_id", "1"},         {"remark", ""},    {"result", "1"},
      {"new_version", current}, {"cpu_id", cpuId}, {"machine_id", "1"},
  };
  params.insert(std::begin(report), std::end(report));
  return params;
}

void SetReportResult(RequestParams* params, bool removed) {
  (*params)["result"] = removed ? "1" : "0";
}

bool CUninstallReport::SendUninstallReport(const RequestParams& params) {
  quenta::net::CRequestSigner signer;
  signer.Init(UnicodeToUtf8(quenta::net::GetServiceUrl(quenta::net::ApiService::kStatistics)),
              params);
  std::string url;
  if (!signer.BuildSignedUrl(url)) {
    UninstallLog(L"the uninstall report cannot be signed");
    return false;
  }
  bool accepted = false;
  HttpGet(Utf8ToUnicode(url), &accepted);
  UninstallLog(L"uninstall report %s", accepted ? L"accepted" : L"not accepted");
  return accepted;
}

// The flag is never cleared, so a cancelled object stays cancelled. Calling the client under the
// lock keeps HttpGet from destroying it meanwhile.
void CUninstallReport::Cancel() {
  std::lock_guard<std::mutex> hold(lock_);
  cancelled_ = true;
  if (active_) active_->Cancel();
}

std::string CUninstallReport::HttpGet(const std::wstring& url, bool* accepted) {
  *accepted = false;
  quenta::net::WinHttpClient client(url);
  client.SetTimeouts(10000, 10000, 10000, 10000);
  {
    // Checking the flag and publishing the client under one lock leaves no gap: Cancel either
    // comes first and stops the request here, or finds the client in active_.
    std::lock_guard<std::mutex> hold(lock_);
    if (cancelled_) return std::string();
    active_ = &client;
  }
  const bool answered = client.SendRequest(L"GET", true);
  {
    // The client lives on this stack frame, so the pointer is withdrawn before any return destroys
    // it.
    std::lock_guard<std::mutex> hold(lock_);
    active_ = nullptr;
  }
  if (!answered) return std::string();
  const std::wstring& status = client.GetStatusText();
  // Only the first two characters are compared, so "302" and "304" pass while "310" and an empty
  // status fail.
  if (status != L"200" && status.compare(0, 2, L"30") != 0) return std::string();
  *accepted = true;
  return std::string(reinterpret_cast<const char*>(client.GetRawResponse()),
                     static_cast<size_t>(client.GetResponseByteCount()));
}

}  // namespace setup
