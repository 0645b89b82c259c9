/*
 * Turns each report or query into a parameter map, has the signer make a URL of it and sends it
 * with a blocking GET. The Build methods refill the shared params_ and SignAndGet signs whatever
 * the map then holds, so the matching build has to come directly before the send. A report's reply
 * matters only as empty or not; the machine-details query also reads "code" from it.
 */
#include "update/modulecontroller/StatisticsReporter.h"

#include <json/json.h>

#include "foundation/core/json_text.h"
#include "foundation/core/string_util.h"
#include "foundation/net/api_settings.h"
#include "update/modulecontroller/ZServer.h"

std::string CStatisticsReporter::ActionForMode(int mode, bool sysDetails) {
  switch (mode) {
    case UPDATE_MODE_Update:
      return "update";
    case UPDATE_MODE_Repair:
      return "abnormal";
    case UPDATE_MODE_Install:
      return sysDetails ? "sysdetails" : "install";
    default:
      return std::string();
  }
}

void CStatisticsReporter::BuildStatisticsParams(const UpdateInfo& info, bool sysDetails,
                                                bool result) {
  params_.clear();
  quenta::net::AddApiCommonParams(params_);
  params_["action"] = ActionForMode(info.m_nMode, sysDetails);
  params_["type"] = "1";
  params_["cpu_id"] = cpuId_;
  const std::string current = UnicodeToUtf8(curVersion_);
  if (!sysDetails) {
    params_["current_version"] = current;
    params_["user_id"] = info.m_strUserId.empty() ? "1" : UnicodeToUtf8(info.m_strUserId);
    params_["remark"] = "";
    params_["result"] = result ? "1" : "0";
    if (params_["action"] == "install" || info.m_strVersion.empty())
      params_["new_version"] = current;
    else
      params_["new_version"] = UnicodeToUtf8(info.m_strVersion);
    params_["machine_id"] = "1";
  } else {
    params_["soft_version"] = current;
    params_["arch_type"] = "0";
    params_["sys_version"] = std::to_string(MachineFacts::GetOsName());
    params_["bits"] = MachineFacts::GetSystemBits() == 64 ? "1" : "0";
    params_["cpu"] = MachineFacts::GetCpuBrandString();
    params_["mem"] = std::to_string(MachineFacts::GetTotalMemory()) + "G";
    params_["disk"] = MachineFacts::GetDiskInfo();
  }
}

void CStatisticsReporter::BuildCheckSysDetailsParams() {
  params_.clear();
  quenta::net::AddApiCommonParams(params_);
  params_["action"] = "checksysdetails";
  params_["type"] = "1";
  params_["cpu_id"] = cpuId_;
}

std::string CStatisticsReporter::HttpGet(const std::wstring& url) {
  return ZServer::HttpGet(url, 10000);
}

void CStatisticsReporter::Reset() {
  params_.clear();
  signer_.Init(std::string(), params_);
}

// False without a request when signing fails, and false for an empty body, because HttpGet returns
// the same empty text for a failed request and for a 200 reply without content.
bool CStatisticsReporter::SignAndGet(std::string* body) {
  signer_.Init(UnicodeToUtf8(quenta::net::GetServiceUrl(quenta::net::ApiService::kStatistics)),
               params_);
  std::string url;
  if (!signer_.BuildSignedUrl(url)) return false;
  *body = HttpGet(Utf8ToUnicode(url));
  return !body->empty();
}

bool CStatisticsReporter::SendReport(const UpdateInfo& info, bool sysDetails, bool result) {
  BuildStatisticsParams(info, sysDetails, result);
  std::string reply;
  return SignAndGet(&reply);
}

int CStatisticsReporter::CheckSysDetails() {
  BuildCheckSysDetailsParams();
  std::string body;
  if (!SignAndGet(&body)) return 0;
  Json::Value root;
  if (!ParseJsonText(body, &root) || !root.isObject()) return 0;
  const Json::Value& code = root["code"];
  if (code.isBool()) return code.asBool() ? 1 : 0;
  // A whole number too large for int fails isInt but passes isDouble, so 3000000000 still counts
  // as yes. A missing "code" reads as null and falls through to 0.
  if (code.isInt()) return code.asInt() != 0 ? 1 : 0;
  if (code.isDouble()) return code.asDouble() != 0.0 ? 1 : 0;
  return 0;  // any other type counts as "no"
}

void CStatisticsReporter::SendInstallReports(const UpdateInfo& info) {
  Reset();
  SendReport(info, false);
  Reset();
  SendReport(info, true);
}

void CStatisticsReporter::SendAfterPackageReports(
    UpdateInfo& info, bool result, const std::function<std::wstring()>& readCurrentVersion) {
  SendReport(info, false, result);
  if (!CheckSysDetails()) return;
  // ActionForMode gives "install" and "sysdetails" only for the install mode; with the update mode
  // left in place both reports would go out as "update". The caller's record keeps the new mode.
  info.m_nMode = UPDATE_MODE_Install;
  // The package run may have changed the installed version, so it is read again before the install
  // reports send it.
  if (readCurrentVersion) curVersion_ = readCurrentVersion();
  SendInstallReports(info);
}
