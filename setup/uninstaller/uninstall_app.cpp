/*
 * Runs as two processes in turn. Started without arguments, the program copies itself into a new
 * run folder, starts that copy with "-u" and ends, because Windows does not let the image of a
 * running program be deleted. Started with arguments, it takes the named mutex, then sets up OLE,
 * the module controller and the skin in that order, and stays in the message loop until the wizard
 * ends it. Both starts put the same question about their own path: the answer tells the first
 * whether to copy at all and the second whether it has a run folder to remove.
 */
#include "setup/uninstaller/uninstall_app.h"

#include <windows.h>
#include <ole2.h>

#include <clocale>

#include "extra_controls/UIExtraControls.h"
#include "foundation/core/file_util.h"
#include "foundation/core/run_folder.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "setup/common/command_line.h"
#include "setup/common/module_controller.h"
#include "setup/uninstaller/main_frame.h"
#include "setup/uninstaller/uninstall_log.h"
#include "window_base/ui_prompt.h"
#include "window_base/ui_resource_manager.h"
#include "window_base/window_impl_wrap.h"

namespace uninstall {

namespace {

// Asks for a system box, as these messages appear before UninstallMain has loaded the skin: the
// relocation and the mutex test both come earlier.
void SystemBox(const wchar_t* text, const wchar_t* title) {
  quenta::ui::PromptRequest request;
  request.kind = quenta::ui::PromptKind::kSystemBox;
  request.text = text;
  request.title = title;
  request.flags = MB_OK;
  quenta::ui::ShowPrompt(request);
}

// Loads the icon resource once for each of the two system sizes, so that neither is scaled from
// the other. A size that cannot be loaded is skipped, and the window keeps what it had.
void SetIcons(HWND window) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  // Shared icons from LoadImage live as long as the module; nothing to free.
  HANDLE big = LoadImageW(module, MAKEINTRESOURCEW(kIconResourceId), IMAGE_ICON,
                          GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED);
  if (big) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  HANDLE small =
      LoadImageW(module, MAKEINTRESOURCEW(kIconResourceId), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED);
  if (small) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

}  // namespace

Relaunch RelaunchFromTemp() {
  const std::wstring own = GetModulePath();
  const std::wstring name = GetLastPathPart(own);
  const std::wstring base = quenta::SystemTempFolder();
  // A folder of that name that a user made is no run folder: start over from a fresh one.
  if (quenta::RunsFromTrustedRunFolder(own, base, uninstall::kRunFolderPrefix))
    return Relaunch::kAlreadyInTemp;
  const std::wstring runName = quenta::NewRunFolderName(uninstall::kRunFolderPrefix);
  // Either part missing leaves the path empty, which the next test refuses. Joining them
  // regardless could give a path such as "\QuentaUninstall-..." at the root of the current drive.
  const std::wstring folder = base.empty() || runName.empty() ? L"" : base + L"\\" + runName;
  if (folder.empty() || name.empty() || !quenta::CreateRunFolder(folder)) {
    setup::UninstallLog(L"cannot make the run folder %s: %s", folder.c_str(),
                        Win32ErrorText(GetLastError()).c_str());
    OutputDebugStringW(L"Uninstall copy file is failed!");
    SystemBox(L"Quenta卸载程序无法复制到系统临时文件夹，请稍后重试。", L"注意");
    return Relaunch::kCopyFailed;
  }
  // Set only once the folder exists; each failure below must close the log again before the folder
  // is removed, since an open log file would hold it.
  setup::SetUninstallLogFolder(folder);
  const std::wstring copy = folder + L"\\" + name;
  // TRUE makes the copy fail if the name is already taken, so a file that somehow got into the new
  // folder is never overwritten or started.
  if (!CopyFileW(own.c_str(), copy.c_str(), TRUE)) {
    OutputDebugStringW(L"Uninstall copy file is failed!");
    setup::UninstallLog(L"cannot copy %s to %s: %s", own.c_str(), copy.c_str(),
                        Win32ErrorText(GetLastError()).c_str());
    setup::CloseUninstallLog();
    quenta::RemoveRunFolder(folder, quenta::RunFolderRemoval::kNowWherePossible);
    SystemBox(L"Quenta卸载程序无法复制到系统临时文件夹，请稍后重试。", L"注意");
    return Relaunch::kCopyFailed;
  }
  // The copy inherits the folder's proof that this uninstaller made it.
  const DWORD error = quenta::StartFromRunFolder(copy, L"-u", folder);
  if (error != ERROR_SUCCESS) {
    setup::UninstallLog(L"cannot start %s: %s", copy.c_str(), Win32ErrorText(error).c_str());
    setup::CloseUninstallLog();
    quenta::RemoveRunFolder(folder, quenta::RunFolderRemoval::kNowWherePossible);
    SystemBox(L"Quenta卸载程序启动失败，请稍后重试。", L"注意");
    return Relaunch::kStartFailed;
  }
  // The copy owns the folder and its log from here on.
  setup::CloseUninstallLog();
  PostQuitMessage(0);
  return Relaunch::kStarted;
}

CMFrameWnd* CreateWizardWindow() {
  auto* frame = new CMFrameWnd();
  if (frame->Create(nullptr, L"Quenta卸载程序",
                    WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, 0, 0, 0,
                    900, 600) == nullptr) {
    setup::UninstallLog(L"the wizard window cannot be created: %s",
                        Win32ErrorText(GetLastError()).c_str());
    // No window exists that could delete the object, so it is deleted here, after the error has
    // been logged. Once Create has succeeded the caller must not delete it.
    delete frame;
    return nullptr;
  }
  SetIcons(frame->GetHWND());
  frame->CenterWindow();
  return frame;
}

int UninstallMain(HINSTANCE instance) {
  // Only the presence of arguments is tested, so anything on the command line, not just "-u",
  // leads past the relocation.
  const std::wstring command = setup::JoinArguments(GetCommandLineW());
  if (command.empty()) {
    const Relaunch relaunch = RelaunchFromTemp();
    return relaunch == Relaunch::kCopyFailed || relaunch == Relaunch::kStartFailed ? 1 : 0;
  }
  // The relocated copy logs beside itself and removes its run folder however it ends.
  const std::wstring own = GetModulePath();
  const bool relocated = quenta::RunsFromTrustedRunFolder(own, quenta::SystemTempFolder(),
                                                          uninstall::kRunFolderPrefix);
  // Declared before the mutex, so it is destroyed after it: at each return below the mutex handle
  // closes first, then the log, then the folder goes. For a program that was not relocated the
  // folder stays empty and nothing is removed.
  struct RunFolderCleanup {
    std::wstring folder;
    ~RunFolderCleanup() {
      if (folder.empty()) return;
      setup::CloseUninstallLog();
      quenta::RemoveRunFolder(folder, quenta::RunFolderRemoval::kNowWherePossible);
    }
  } cleanup;
  if (relocated) {
    cleanup.folder = own.substr(0, own.find_last_of(L'\\'));
    setup::SetUninstallLogFolder(cleanup.folder);
  }
  // The mutex is never owned or waited for; its name existing is the whole guard. The handle must
  // therefore stay open until the program ends.
  quenta::ScopedHandle mutex(CreateMutexW(nullptr, FALSE, kUninstallMutexName));
  if (!mutex) {
    OutputDebugStringW(L"Create Mutex is failed!");
    return 0;
  }
  // Creation succeeds for a second instance too, and only the last error tells the two apart, so
  // no other system call may come between.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    SystemBox(L"Quenta卸载正在运行...", L"注意");
    return 0;
  }

  // This already initialises COM on the thread, so CoInitialize below returns S_FALSE, which
  // passes SUCCEEDED and still needs its own CoUninitialize.
  OleInitialize(nullptr);
  _wsetlocale(LC_ALL, L"Chinese-simplified");
  if (SUCCEEDED(CoInitialize(nullptr))) {
    // The uninstall job later reads the product record from this same controller, so it has to be
    // filled before the window can start a job.
    setup::CUIModuleController& controller = *setup::CUIModuleController::Instance();
    controller.set_module(GetModuleHandleW(nullptr));
    controller.InitPaths();
    // A missing key leaves the record empty; the job then removes nothing.
    controller.LoadProductInfo(quenta::product::ProductUninstallKey, controller.mutable_product());
    DuiLib::CPaintManagerUI::SetInstance(instance ? instance : GetModuleHandleW(nullptr));
    DuiLib::CPaintManagerUI::SetResourceDll(GetModuleHandleW(nullptr));
    DuiLib::RegisterExtraControls();
    quenta::ui::UseControllerSubject<setup::CUIModuleController>();
    quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), L"[Uninstall]::Load xml failed!");
    // Without a window nothing would end the message loop.
    if (CreateWizardWindow() != nullptr) DuiLib::CPaintManagerUI::MessageLoop();
    DuiLib::CUIResourceManager::GetInstance()->Release();
    CoUninitialize();
  }
  OleUninitialize();
  return 0;
}

}  // namespace uninstall
