/*
 * Finds out whether a newer version exists: Start sends a signed query, lets ZServer fill info_
 * from the reply and then decides the need-update flag by its own version comparison. GetCurVer
 * supplies the installed version to both the query and the comparison, from the registry first and
 * version.ini second. The one instance is made on demand under a lock and deleted by an exit
 * handler.
 */
#include "update/modulecontroller/UIModuleController.h"

#include <atomic>
#include <cstdlib>
#include <cwchar>

#include "foundation/core/file_util.h"
#include "foundation/core/string_util.h"
#include "foundation/core/thread.h"
#include "foundation/net/api_settings.h"
#include "foundation/product/product_registry.h"
#include "update/modulecontroller/ZServer.h"
#include "update/update_log.h"

namespace {

// Guards the first creation; set up before any thread can ask for the controller.
CRITICAL_SECTION* InstanceLock() {
  static CRITICAL_SECTION* lock = [] {
    auto* section = new CRITICAL_SECTION;
    InitCriticalSectionRecord(section);
    return section;
  }();
  return lock;
}

std::atomic<CUIModuleController*> g_instance{nullptr};

}  // namespace

struct ControllerDeleter {
  static void Delete() {
    // The pointer is taken out before the delete, so a repeated call deletes null, which does
    // nothing.
    CUIModuleController* instance = g_instance.exchange(nullptr);
    delete static_cast<CSingleton*>(instance);
  }
};

CUIModuleController* CUIModuleController::Instance() {
  if (CUIModuleController* existing = g_instance.load()) return existing;
  CAutoCritSec hold(InstanceLock());
  // Another thread may have made the controller between the unlocked test above and getting the
  // lock; without this second test two could be made.
  if (!g_instance.load()) {
    g_instance.store(new CUIModuleController());
    atexit(&ControllerDeleter::Delete);
  }
  return g_instance.load();
}

CUIModuleController::CUIModuleController() = default;

int CUIModuleController::Init(HINSTANCE module) {
  module_ = module;
  return 1;
}

int CUIModuleController::Start() {
  ZServer server(GetCheckUpdateUrl());
  if (!server.GetNewVersionInfo(info_)) {
    UPLOG(L"GetNewVersionInfo faild!");
    return 0;
  }
  // This must follow the reply, because it overwrites the flag the reply set: "isupdate" 1 with a
  // version equal to the installed one ends as 0.
  CompareVersion(GetCurVer(), info_.m_strVersion, info_);
  return 1;
}

std::string CUIModuleController::GetCheckUpdateUrl() {
  params_.clear();
  quenta::net::AddApiCommonParams(params_);
  params_["action"] = "checkUpdate";
  params_["userid"] = userId_;
  params_["machineid"] = "10000";
  params_["cpuid"] = GetCpuIdHash();
  params_["classifyid"] = "1";
  params_["ver"] = UnicodeToUtf8(GetCurVer());
  params_["status"] = status_;
  signer_.Init(UnicodeToUtf8(quenta::net::GetServiceUrl(quenta::net::ApiService::kUpdateMgr)),
               params_);
  return signer_.GetSignedUrl();
}

int CUIModuleController::GetRegVersion(std::wstring& version) {
  const std::wstring keyName = uninstallKeyForTesting_.empty()
                                   ? quenta::product::ProductUninstallKey
                                   : uninstallKeyForTesting_;
  return quenta::product::ReadUninstallKeyValue(keyName, L"DisplayVersion", &version) ? 1 : 0;
}

std::wstring CUIModuleController::GetCurVer() {
  // Set beforehand because GetRegVersion can succeed without writing a version.
  std::wstring version = L"1.0.0.0";
  if (GetRegVersion(version)) return version;

  std::wstring dir = programDirForTesting_.empty() ? GetModuleDir() : programDirForTesting_;
  if (!dir.empty() && dir.back() == L'\\') dir.pop_back();
  const std::wstring path = dir + L"\\version.ini";
  if (FindFileKind(path) == kFileKindFile) {
    wchar_t text[256] = {};
    GetPrivateProfileStringW(L"config", L"version", version.c_str(), text, 256, path.c_str());
    return text;
  }
  UPLOG(L"Update file %s not exist!", path.c_str());
  return L"1.0.0.1";
}

void CUIModuleController::CompareVersion(const std::wstring& installed, const std::wstring& newest,
                                         UpdateInfo& info) {
  int have[4] = {0, 0, 0, 0};
  int next[4] = {0, 0, 0, 0};
  swscanf(installed.c_str(), L"%d.%d.%d.%d", &have[0], &have[1], &have[2], &have[3]);
  swscanf(newest.c_str(), L"%d.%d.%d.%d", &next[0], &next[1], &next[2], &next[3]);
  info.m_bNeedUpdate = 0;
  for (int i = 0; i < 4; ++i) {
    if (next[i] > have[i]) {
      info.m_bNeedUpdate = 1;
      info.m_nUpdateType = kUpdateTypeFull;
      return;
    }
    if (next[i] < have[i]) return;
  }
}

std::string CUIModuleController::GetCpuIdHash() {
  return CpuIdHashOf(MachineFacts::GetMachineId(), facts_.GetFirstMac());
}
