// qvrdo: the remote desktop manager's start-up road, in its fixed order: crash handler (before
// anything else), single instance, command-line record, process set-up, module controller,
// session database, skin, history, first window, message loop, teardown.
#include <windows.h>
#include <objbase.h>
#include <ole2.h>

#include <clocale>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "rdo/qvrdo/command_line.h"
#include "rdo/qvrdo/connection_check.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/crash_dump.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/session_database.h"
#include "rdo/qvrdo/single_instance.h"
#include "rdo/qvrdo/startup_road.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/session_store/db_interface.h"
#include "rdo/vnc/owned_threads.h"
#include "window_base/ui_resource_manager.h"

namespace {

// Installed while the program's statics are made, before wWinMain runs.
const bool g_crashHandler = mvrdo::InstallCrashDumpFilter(true);

std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  std::wstring folder(path, n < MAX_PATH * 2 ? n : 0);
  const size_t slash = folder.rfind(L'\\');
  return slash != std::wstring::npos ? folder.substr(0, slash + 1) : std::wstring();
}

// The RDP client's server-identity warnings are lowered for this user only where the user's
// client settings key exists already; it is never created, and the change is logged.
void LowerRdpAuthenticationLevel() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Terminal Server Client", 0,
                    KEY_SET_VALUE | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return;
  }
  quenta::ScopedRegKey owner(key);
  const DWORD zero = 0;
  const LSTATUS status = RegSetValueExW(key, L"AuthenticationLevelOverride", 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&zero), sizeof(zero));
  if (status == ERROR_SUCCESS) {
    QvrdoLogApp(
        L"AuthenticationLevelOverride set to 0 under the existing Terminal Server Client "
        L"key");
  } else {
    QvrdoLogError(L"AuthenticationLevelOverride not set: %s", Win32ErrorText(status).c_str());
  }
}

// The skin archive of this program's module goes into the kit, which also takes its resources
// from this module. A missing or broken archive is logged by the loader; start-up goes on.
void LoadSkinZipResource(HINSTANCE instance) {
  DuiLib::CPaintManagerUI::SetInstance(instance);
  DuiLib::CPaintManagerUI::SetResourceDll(instance);
  quenta::ui::LoadProgramSkin(instance, L"Load xml failed!");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  (void)g_crashHandler;
  // The raw text: a JSON record that a second instance hands over unchanged.
  const std::wstring raw = commandLine != nullptr ? commandLine : L"";
  if (mvrdo::CheckSingleInstance(raw) != mvrdo::InstanceCheck::kFirst) return 0;

  mvrdo::CommandLineRecord record;
  const bool showLogin = mvrdo::ParseCommandLineRecord(WideToUtf8(raw), &record);

  OleInitialize(nullptr);
  setlocale(LC_ALL, "Chinese-simplified");
  // The record may carry a password: only the redacted text leaves the process.
  OutputDebugStringW(mvrdo::RedactCommandLine(raw).c_str());

  const std::wstring folder = ModuleFolder();
  mvrdo::InitManagerLog(folder, L"qvrdo.log");
  LowerRdpAuthenticationLevel();

  mvrdo::g_loginPhase = true;
  const HRESULT com = CoInitialize(nullptr);
  mvrdo::CUIModule* module = SUCCEEDED(com) ? mvrdo::CUIModule::GetInstance() : nullptr;
  if (module != nullptr && module->CreateMessageWindow()) {
    module->InitModuleFolder();
    // Without a database the road goes on: the history is empty.
    mvrdo::OpenSessionDatabase(module->module_folder());
    LoadSkinZipResource(instance);
    mvrdo::RegisterQvrdoControls();
    // Requests of other programs are served from the first window on.
    module->StartRequestReader(&mvrdo::ServeSessionRequest);
    mvrdo::RunStartupWindows(record, showLogin);
    module->StopRequestReader();
  } else {
    QvrdoLogError(L"no module window (COM 0x%08x)", static_cast<unsigned>(com));
  }
  // Session teardowns and login checks still running call into the VNC engine and the log:
  // they end (bounded) before those go.
  if (!vnc::WaitForTeardowns(5000)) QvrdoLogError(L"VNC teardowns still running at exit");
  if (!mvrdo::WaitForConnectionChecks(5000)) QvrdoLogError(L"login checks still running at exit");

  DuiLib::CUIResourceManager::GetInstance()->Release();
  DuiLib::CPaintManagerUI::Term();
  if (SUCCEEDED(com)) CoUninitialize();
  OleUninitialize();
  mvutil_uninit_log();
  OutputDebugStringW(L"The Exe Is Finish\n");
  return 0;
}
