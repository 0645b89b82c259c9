// The updater's statistics reports to the web API's "/statistics?" service ("install",
// "update", "abnormal", "sysdetails") and the machine-details query ("checksysdetails").
// The updater window owns one reporter and calls it on the UI thread; every request blocks
// for at most its 10-second time-outs. Replies are not examined except the query's.
#pragma once

#include <functional>
#include <string>

#include "foundation/core/machine_info.h"
#include "foundation/net/request_signer.h"
#include "update/modulecontroller/UpdateInfo.h"

class CStatisticsReporter {
 public:
  CStatisticsReporter() = default;

  // The values the reports send as "cpu_id" and "current_version".
  void set_cpu_id(const std::string& cpuId) { cpuId_ = cpuId; }
  void set_current_version(const std::wstring& version) { curVersion_ = version; }
  const std::string& cpu_id() const { return cpuId_; }
  const std::wstring& current_version() const { return curVersion_; }

  // The report's "action" for a start mode: "update", "abnormal", "install" or "sysdetails"
  // (install mode with the machine-details flag), empty for the other modes.
  static std::string ActionForMode(int mode, bool sysDetails);

  // Empties the map and fills it with the report's StatisticsParams (ApiCommonParams and the
  // report's own); "result" is "1" for success, "0" for failure.
  void BuildStatisticsParams(const UpdateInfo& info, bool sysDetails, bool result = true);
  void BuildCheckSysDetailsParams();
  const quenta::net::RequestParams& params() const { return params_; }

  // GET with 10-second time-outs, redirects off; the body for status 200, else empty.
  static std::string HttpGet(const std::wstring& url);

  // Empties the map and the signer's stored address.
  void Reset();

  // Builds, signs and sends one report. True when the service answered with 200.
  bool SendReport(const UpdateInfo& info, bool sysDetails, bool result = true);

  // 1 when the service asks for the machine details ("code" true or a non-zero number).
  int CheckSysDetails();

  // The install mode: "install", then "sysdetails".
  void SendInstallReports(const UpdateInfo& info);

  // After a full package was run in the update or repair mode: the mode's report with the
  // result, then the machine-details query; when the service asks, the record's mode becomes
  // the install mode, the current version is read again through readCurrentVersion, and the
  // install reports follow.
  void SendAfterPackageReports(UpdateInfo& info, bool result,
                               const std::function<std::wstring()>& readCurrentVersion);

 private:
  bool SignAndGet(std::string* body);

  quenta::net::RequestParams params_;
  quenta::net::CRequestSigner signer_;
  std::string cpuId_;
  std::wstring curVersion_;
};
