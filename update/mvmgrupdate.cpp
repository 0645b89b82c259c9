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
#include "update/app/package_apply.h"
#include "update/app/update_app.h"
#include "update/app/update_window.h"
#include "update/modulecontroller/UIModuleController.h"
#include "update/modulecontroller/product_registry.h"
#include "update/update_log.h"
#include "window_base/ui_resource_manager.h"
#include "window_base/window_impl_wrap.h"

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

  // Beside the program, by its wide path: no code page can lose the folder's name.
  InitUpdateLog(GetModuleDir().c_str(), L"qvup.log");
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
  // The updater that applies starts elevated from the install folder: it runs, downloads and
  // applies from a fresh folder only administrators can write, never from the install folder
  // (a full package replaces that file) nor from a folder the user can write.
  if ((command.mode == UPDATE_MODE_Update || command.mode == UPDATE_MODE_Repair) &&
      !update_app::RunsFromRunFolder()) {
    std::wstring installDir;
    update_registry::GetProductInstallPath(&installDir);
    const bool moved = update_app::RelocateToRunFolder(joined, installDir);
    if (!moved) UPLOG(L"cannot move to a run folder");
    mvutil_uninit_log();
    return moved ? update_app::kExitDone : update_app::kExitFailed;
  }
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
  // A window that could not be made leaves the object to us.
  if (window == nullptr) {
    delete frame;
    return update_app::kExitDone;
  }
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
  update_app::ScheduleRunFolderRemoval();
  return update_app::ProgramExitCode();
}
