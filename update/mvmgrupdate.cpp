// update.exe: checks for a newer version, repairs and updates the installed product, and sends
// the install reports (one mode per command-line option).
#include <windows.h>
#include <shellapi.h>

#include <clocale>
#include <ctime>

#include "extra_controls/UIExtraControls.h"
#include "foundation/core/file_util.h"
#include "foundation/core/string_util.h"
#include "foundation/core/system_dlls.h"
#include "foundation/ui/ui_resource_manager.h"
#include "foundation/ui/window_impl_wrap.h"
#include "update/MFrameWnd.h"
#include "update/app/update_app.h"
#include "update/modulecontroller/UIModuleController.h"
#include "update/update_log.h"

namespace {

// The relaunched copy runs from the temporary folder, where anyone may drop a DLL: load DLLs
// from the system folder only.
void LoadDllsFromSystemOnly() { quenta::LoadDllsFromSystemOnly(); }

std::wstring JoinedCommandLine() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return std::wstring();
  const std::wstring joined = update_app::JoinArguments(argc, argv);
  LocalFree(argv);
  return joined;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  LoadDllsFromSystemOnly();
  const std::wstring joined = JoinedCommandLine();

  std::string logDir = UnicodeToAnsi(GetModuleDir());
  if (logDir.empty()) fputs("convert error!\n", stdout);
  InitUpdateLog(logDir.c_str(), WideToUtf8(L"qvup.log").c_str());
  UPLOG(L"start up at %I64d!", static_cast<long long>(time(nullptr)));

  OleInitialize(nullptr);
  setlocale(LC_ALL, "Chinese-simplified");
  if (FAILED(CoInitialize(nullptr))) {
    DuiLib::CUIResourceManager::GetInstance()->Release();
    CoUninitialize();
    return update_app::kExitDone;
  }
  CUIModuleController* controller = CUIModuleController::Instance();
  controller->Init(GetModuleHandleW(nullptr));

  UpdateInfo info;
  update_app::UpdateCommandLine command;
  if (!update_app::ParseUpdateCommandLine(joined, &command)) return update_app::kExitDone;
  if (command.hasUserId) {
    info.m_strUserId = command.userId;
    controller->SetUserId(WideToUtf8(command.userId));
  }
  info.m_nMode = command.mode;
  if (command.mode == UPDATE_MODE_Auto)
    UPLOG(L"Update info.m_strFileCrc32: %s", info.m_strFileCrc32.c_str());
  if (command.mode == UPDATE_MODE_Update)
    UPLOG(L"TempDir info.m_strFileCrc32: %s", info.m_strFileCrc32.c_str());
  if (command.mode == UPDATE_MODE_Repair) info.m_bNeedUpdate = 1;
  controller->SetUpdateInfo(info);
  if (command.mode == UPDATE_MODE_Repair) controller->SetStatus("1");

  DuiLib::RegisterExtraControls();
  quenta::ui::UseControllerSubject<CUIModuleController>();
  DuiLib::CPaintManagerUI::SetInstance(instance);
  DuiLib::CPaintManagerUI::SetResourceDll(GetModuleHandleW(nullptr));
  quenta::ui::LoadProgramSkin(instance, L"[Update]::Load xml failed!");

  auto* frame = new CMFrameWnd();  // deletes itself with its window
  const HWND window = frame->Create(
      nullptr, L"Quenta更新程序",
      WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 900, 600);
  // A window that could not be made may already have deleted itself: leave it.
  if (window == nullptr) return update_app::kExitDone;
  // Modes that end at start-up (the silent check, the reports) never show the window.
  if (!frame->ending()) {
    frame->SetIcon(108);
    frame->CenterWindow();
    frame->ShowWindow(true);
  }
  DuiLib::CPaintManagerUI::MessageLoop();

  DuiLib::CUIResourceManager::GetInstance()->Release();
  CoUninitialize();
  OleUninitialize();
  mvutil_uninit_log();
  return update_app::ProgramExitCode();
}
