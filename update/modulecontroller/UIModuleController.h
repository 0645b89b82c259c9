// The updater's controller: the process-wide singleton that holds the start mode, the user id
// and the update-info record, carries the observer subject the updater window attaches to,
// and runs the version check against the update service ("/updatemgr?", "checkUpdate").
// Runs on the UI thread; Instance may be called from any thread.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/core/locks_subject.h"
#include "foundation/core/machine_info.h"
#include "foundation/net/request_signer.h"
#include "update/modulecontroller/UpdateInfo.h"

class CSingleton {
 public:
  virtual ~CSingleton() = default;
};

class CUIModuleController : public CSingleton {
 public:
  // The controller; made on the first call, deleted at program exit.
  static CUIModuleController* Instance();

  int Init(HINSTANCE module);  // 1
  HINSTANCE module() const { return module_; }
  CMVSubject* subject() { return &subject_; }

  void SetUpdateInfo(UpdateInfo info) { info_ = std::move(info); }
  UpdateInfo& GetUpdateInfo() { return info_; }
  void SetUserId(const std::string& userId) { userId_ = userId; }
  void SetStatus(const std::string& status) { status_ = status; }
  const std::string& user_id() const { return userId_; }
  const std::string& status() const { return status_; }

  // Asks the service and fills the record; 1 when the service answered with a usable reply
  // (then the need-update flag reflects the version comparison), 0 otherwise (record kept).
  int Start();

  // The signed checkUpdate URL (UTF-8); the parameters stay in query_params().
  std::string GetCheckUpdateUrl();
  const quenta::net::RequestParams& query_params() const { return params_; }

  // The installed version: "DisplayVersion" of the uninstall key; "1.0.0.0" when the key has
  // no such value; when the key is missing, "version" in section "config" of version.ini in
  // the program's folder, or "1.0.0.1" when that file is missing.
  std::wstring GetCurVer();
  // 1 when the uninstall key opens (version set only when the value exists), else 0.
  int GetRegVersion(std::wstring& version);

  // Sets m_bNeedUpdate (and the full-package type) when newest > installed, part by part.
  static void CompareVersion(const std::wstring& installed, const std::wstring& newest,
                             UpdateInfo& info);

  // MD5 (lower-case hex) of the upper-cased machine id followed by the first MAC text.
  std::string GetCpuIdHash();

  // Seams for tests: the folder that holds version.ini (default: the program's folder) and
  // the uninstall key's name below "...\CurrentVersion\Uninstall" (default: "qvpc").
  void SetProgramDirForTesting(const std::wstring& dir) { programDirForTesting_ = dir; }
  void SetUninstallKeyForTesting(const std::wstring& key) { uninstallKeyForTesting_ = key; }

 private:
  CUIModuleController();
  ~CUIModuleController() override = default;
  friend struct ControllerDeleter;

  HINSTANCE module_ = nullptr;
  CMVSubject subject_;
  UpdateInfo info_;
  quenta::net::CRequestSigner signer_;
  quenta::net::RequestParams params_;
  MachineFacts facts_;
  std::string userId_ = "10000";
  std::string status_ = "0";
  std::wstring programDirForTesting_;
  std::wstring uninstallKeyForTesting_;
};
