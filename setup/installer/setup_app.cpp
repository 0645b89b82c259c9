/*
 * Takes one run of setup from its command line to its exit code. SetupMain claims the
 * single-instance mutex, starts OLE and COM and loads the installed product; "-s" or "-ss" then
 * leads to SilentInstall, and an empty command line to the Windows version test and the wizard.
 * The controller must be initialised and have loaded the product before a folder is chosen,
 * because that choice starts from the recorded install path. Message boxes go through one
 * replaceable function pointer, so a test can answer them.
 */
#include "setup/installer/setup_app.h"

#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <clocale>
#include <utility>

#include "extra_controls/UIExtraControls.h"
#include "foundation/core/file_util.h"
#include "foundation/core/process_util.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/win32_error.h"
#include "foundation/product/product_registry.h"
#include "platform/uikit/UIResource.h"
#include "setup/common/command_line.h"
#include "setup/common/module_controller.h"
#include "setup/common/setup_paths.h"
#include "setup/installer/folder_security.h"
#include "setup/installer/install_job.h"
#include "setup/installer/setup_log.h"
#include "setup/installer/wizard_window.h"
#include "window_base/ui_resource_manager.h"
#include "window_base/window_impl_wrap.h"

namespace setup {

namespace {

int RealPrompt(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  return MessageBoxW(owner, text, caption, type);
}

// Never null, since SetPromptFunctionForTesting puts RealPrompt back when given null; ShowPrompt
// therefore calls it unchecked. It has no lock, so it should be set while no other thread prompts.
PromptFunction g_prompt = &RealPrompt;

// Accepts a full drive-letter path below the root: "D:\Apps" passes, while "D:\", "Apps" and
// "\\server\share" fail. The length test comes first and keeps the index reads in range. With
// MAX_PATH at 260, paths of up to 239 characters pass, leaving room for file names.
bool IsUsableFolder(const std::wstring& path) {
  return path.size() > 3 && path[1] == L':' && path[2] == L'\\' && !IsDriveRoot(path) &&
         path.size() < MAX_PATH - 20;
}

// Gathers what DefaultInstallFolder decides on. When the registry key cannot be opened or the
// shell names no folder, that text stays empty and the decision passes over it.
InstallFolderFacts ReadInstallFolderFacts(const CUIModuleController& controller) {
  InstallFolderFacts facts;
  facts.windows64 = controller.is_64bit_windows();
  facts.fixed_drive_d = controller.GetFixedDriveLetters().find(L'D') != std::wstring::npos;
  // Asked just for a fixed drive D, so a removable or missing one is not probed.
  if (facts.fixed_drive_d) facts.d_keeps_access_lists = VolumeKeepsAccessLists(L"D:\\");
  if (facts.windows64) {
    // A 32-bit program is shown "Program Files (x86)" by the shell; the native folder is
    // named in the 64-bit view of the registry.
    quenta::ScopedRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_READ | KEY_WOW64_64KEY, key.receive()) == ERROR_SUCCESS) {
      ReadRegString(key.get(), L"ProgramW6432Dir", &facts.program_w6432_dir);
    }
  }
  wchar_t buffer[MAX_PATH] = {};
  if (SUCCEEDED(
          SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    facts.program_files_dir = buffer;
  }
  return facts;
}

// The wizard's road after the version test: the skin, the wizard window and its message loop.
// The window object deletes itself with its window and then ends the loop.
void RunWizard(CUIModuleController& controller) {
  HINSTANCE module = controller.module();
  // The instance and the resource module are set before the skin is loaded and the window made, as
  // both draw on them.
  DuiLib::CPaintManagerUI::SetInstance(module);
  DuiLib::CResourceUI::SetResourceDll(module);
  quenta::ui::UseControllerSubject<CUIModuleController>();
  DuiLib::RegisterExtraControls();
  // A skin that cannot be loaded is logged, and the window is still attempted.
  if (quenta::ui::LoadProgramSkin(module, L"Quenta安装程序::Load xml failed!") !=
      quenta::ui::SkinLoad::kLoaded) {
    SetupLog(L"the skin archive cannot be read");
  }
  auto* frame = new CMFrameWnd();
  if (frame->Create(nullptr, L"Quenta安装程序", 0x96C80000, 0, 0, 0, 558, 410) == nullptr) {
    SetupLog(L"the wizard window cannot be made: %s", Win32ErrorText(GetLastError()).c_str());
    // No window was made, so the object will not delete itself and has to be freed here.
    delete frame;
  } else {
    // Shared icons belong to the module: nothing to free.
    for (const auto& size :
         {std::make_pair(ICON_BIG, SM_CXICON), std::make_pair(ICON_SMALL, SM_CXSMICON)}) {
      // Asks the system for both icon sizes, so each image is loaded at the size in which it is
      // shown.
      const int pixels = GetSystemMetrics(size.second);
      HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(kIconResourceId), IMAGE_ICON, pixels,
                               pixels, LR_SHARED);
      if (icon != nullptr)
        frame->SendMessage(WM_SETICON, size.first, reinterpret_cast<LPARAM>(icon));
    }
    frame->CenterWindow();
    DuiLib::CPaintManagerUI::MessageLoop();
  }
  DuiLib::CUIResourceManager::GetInstance()->Release();
}

}  // namespace

int ShowPrompt(const wchar_t* text, const wchar_t* caption, UINT type, HWND owner) {
  return g_prompt(owner, text, caption, type);
}

std::wstring DefaultInstallFolderOf(const CUIModuleController& controller) {
  return DefaultInstallFolder(ReadInstallFolderFacts(controller));
}

// Gives the recorded folder when the product's record has a path but no display name, and an empty
// text in every other case. The path must also be usable and name an existing folder.
std::wstring KeptDataFolder(const CUIModuleController& controller) {
  const quenta::product::ProductInfo product = controller.GetProductInfo();
  if (!controller.has_current_product() || !product.display_name.empty() ||
      !IsUsableFolder(product.install_path)) {
    return std::wstring();
  }
  const DWORD attributes = GetFileAttributesW(product.install_path.c_str());
  // A reparse point such as a junction is refused, because its content may lie somewhere else.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return std::wstring();
  }
  return product.install_path;
}

void SetPromptFunctionForTesting(PromptFunction function) {
  g_prompt = function ? function : &RealPrompt;
}

// Looks for the names anywhere in the text, ignoring case: "Windows 8.1 Pro" passes through
// "Windows 8", while "Windows Server 2019 Standard" matches none.
bool IsSupportedProductName(const std::wstring& productName) {
  for (const wchar_t* name : {L"Windows 7", L"Windows 8", L"Windows 10"}) {
    if (StrStrIW(productName.c_str(), name)) return true;
  }
  return false;
}

// A key or value that cannot be read counts as not supported.
bool IsSupportedWindows() {
  quenta::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_READ | KEY_WOW64_64KEY, key.receive()) != ERROR_SUCCESS) {
    return false;
  }
  std::wstring name;
  if (!ReadRegString(key.get(), L"ProductName", &name)) return false;
  return IsSupportedProductName(name);
}

// Reusing the recorded folder makes a repeated install land on the existing one instead of beside
// it. An unusable record is logged and the default taken. The result is never empty, which
// SilentInstall relies on.
std::wstring ChooseInstallFolder(const CUIModuleController& controller) {
  const quenta::product::ProductInfo product = controller.GetProductInfo();
  // Only the current product's own folder is reused, never the older client's.
  if (controller.has_current_product() && !product.install_path.empty()) {
    if (IsUsableFolder(product.install_path)) return product.install_path;
    SetupLog(L"the recorded install folder %s is not usable", product.install_path.c_str());
  }
  return DefaultInstallFolderOf(controller);
}

// Tries drive D, then the native Program Files folder on 64-bit Windows, then the one the shell
// names, and last a fixed path. A drive D without access lists is passed over, because the install
// job refuses a folder that it cannot protect.
std::wstring DefaultInstallFolder(const InstallFolderFacts& facts) {
  std::wstring root;
  if (facts.fixed_drive_d && facts.d_keeps_access_lists) {
    // Without a backslash, as the return line adds it; a root such as "E:\Programs\" first loses
    // its own in the loop.
    root = L"D:";
  } else if (facts.windows64 && IsUsableFolder(facts.program_w6432_dir)) {
    root = facts.program_w6432_dir;
  } else if (IsUsableFolder(facts.program_files_dir)) {
    root = facts.program_files_dir;
  } else {
    root = L"C:\\Program Files";
  }
  while (!root.empty() && root.back() == L'\\') root.pop_back();
  return root + L"\\" + quenta::product::ProductUninstallKey;
}

// The road reports how the start was made or why it was refused. Without an owner window, as in a
// silent install, a refusal goes to the log and no message box appears.
bool StartProgramAsUser(const std::wstring& path, HWND owner) {
  UserStartRoad road = UserStartRoad::kDirect;
  const bool started = ::StartProgramAsUser(path, std::wstring(), &road);
  if (road == UserStartRoad::kDesktopShell) {
    SetupLog(L"started %s through the desktop shell", path.c_str());
  } else if (road == UserStartRoad::kDirect) {
    SetupLog(L"started %s directly (not elevated)", path.c_str());
  } else if (road == UserStartRoad::kRefusedElevated) {
    SetupLog(L"not starting %s: no desktop shell to start it with the user's rights", path.c_str());
    if (owner != nullptr) {
      ShowPrompt(L"无法以当前用户的权限启动Quenta，请从桌面或开始菜单启动Quenta。", L"提示",
                 MB_OK | MB_ICONINFORMATION, owner);
    }
  }
  return started;
}

void OpenWebPageAsUser(const std::wstring& url, HWND owner) {
  UserStartRoad road = UserStartRoad::kDirect;
  if (OpenUrlAsUser(url, &road)) return;
  SetupLog(L"cannot open %s", url.c_str());
  if (road == UserStartRoad::kRefusedElevated) {
    // The address is shown so that the user can open it by hand. The joined text is a temporary
    // that lives until the call returns, so its pointer stays valid while the box is open.
    ShowPrompt((L"无法以当前用户的权限打开网页，请在浏览器中访问：" + url).c_str(), L"提示",
               MB_OK | MB_ICONINFORMATION, owner);
  }
}

// Runs the whole job on the calling thread and reports through the log and the return value,
// without a progress window.
bool SilentInstall(bool startLauncher) {
  CUIModuleController& controller = *CUIModuleController::Instance();
  const std::wstring folder = ChooseInstallFolder(controller);
  SetupLog(L"silent install into %s", folder.c_str());
  // Programs running from the folder hold their files open; the extraction would fail.
  if (!EndSuiteProcesses(folder))
    SetupLog(L"a running program in %s could not be ended", folder.c_str());
  bool ok = false;
  // Install does not catch exceptions as HandlePack does, so they are turned into a failed install
  // here.
  try {
    ZInstallObj job(controller.module());
    ok = job.Install(folder);
    // No window to tell: the refusal the wizard would show goes to the log.
    if (!ok && !job.folder_refusal().empty()) {
      SetupLog(L"refused: %s", job.folder_refusal().c_str());
    }
  } catch (...) {
    SetupLog(L"the install stopped on an exception");
  }
  SetupLog(L"silent install %s", ok ? L"succeeded" : L"failed");
  // The log goes where the launcher's logs are; a failed install may have no such folder.
  std::wstring logFile = folder;
  if (logFile.back() != L'\\') logFile += L'\\';
  OpenSetupLogFile(logFile + L"log\\" + kSetupLogName);
  if (startLauncher) {
    std::wstring launcher = folder;
    if (launcher.back() != L'\\') launcher += L'\\';
    launcher += std::wstring(kLauncherName) + L".exe";
    // Depends on the launcher file being there and not on ok: after a failed upgrade, an earlier
    // launcher may still be in the folder.
    if (FindFileKind(launcher) == kFileKindFile && !StartProgramAsUser(launcher)) {
      SetupLog(L"cannot start %s (%lu)", launcher.c_str(), GetLastError());
    }
  }
  return ok;
}

// Every exit closes the log with FinishSetupLog, and the exit code is all that a silent caller
// gets back.
int SetupMain(HINSTANCE instance) {
  const std::wstring command = JoinArguments(GetCommandLineW());

  const bool silent =
      _wcsicmp(command.c_str(), L"-ss") == 0 || _wcsicmp(command.c_str(), L"-s") == 0;
  // The mutex is not owned; its mere existence marks a running setup. The handle stays open until
  // this function returns.
  quenta::ScopedHandle mutex(CreateMutexW(nullptr, FALSE, kSetupMutexName));
  if (!mutex) {
    OutputDebugStringW(L"Create Mutex is failed!");
    SetupLog(L"cannot create the single-instance mutex: %s",
             Win32ErrorText(GetLastError()).c_str());
    FinishSetupLog();
    return kExitStartupFailed;
  }
  // An existing mutex still gives a valid handle, so this case needs its own test. The error must
  // be read before another call can overwrite it.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    SetupLog(L"another setup is running: exit %d", static_cast<int>(kExitAlreadyRunning));
    // A silent install never shows a window: its caller reads the exit code.
    if (!silent) ShowPrompt(L"Quenta安装正在运行...", L"注意", MB_OK);
    FinishSetupLog();
    return kExitAlreadyRunning;
  }

  OleInitialize(nullptr);
  _wsetlocale(LC_ALL, L"Chinese-simplified");
  // OLE has already initialised COM on this thread, so this normally returns S_FALSE. That is a
  // success code and still needs its own CoUninitialize.
  const HRESULT com = CoInitialize(nullptr);
  int exitCode = kExitOk;
  if (FAILED(com)) {
    exitCode = kExitStartupFailed;
  } else {
    CUIModuleController& controller = *CUIModuleController::Instance();
    if (!controller.Init(instance ? instance : GetModuleHandleW(nullptr))) {
      exitCode = kExitStartupFailed;
    } else {
      // Must come before either way of installing, since ChooseInstallFolder reads the product
      // found here.
      controller.LoadInstalledProduct();
      // Any other argument neither installs nor opens the wizard, and the exit code stays kExitOk.
      if (!command.empty()) {
        OutputDebugStringW(command.c_str());
        if (_wcsicmp(command.c_str(), L"-ss") == 0) {
          exitCode = SilentInstall(false) ? kExitOk : kExitInstallFailed;
        } else if (_wcsicmp(command.c_str(), L"-s") == 0) {
          exitCode = SilentInstall(true) ? kExitOk : kExitInstallFailed;
        }
      } else if (!IsSupportedWindows()) {
        ShowPrompt(
            L"系统版本不符合安装要求，请将软件安装到Windows7、Windows8."
            L"x、Windows10等个人电脑操作系统！",
            L"安装提示", MB_OK);
      } else {
        // RunWizard returns no result, so the exit code stays kExitOk however the wizard ends.
        RunWizard(controller);
      }
    }
    CoUninitialize();
  }
  // Undone in reverse order of the start; this call is made even when CoInitialize failed, because
  // it belongs to OleInitialize.
  OleUninitialize();
  SetupLog(L"setup ends with exit code %d", exitCode);
  FinishSetupLog();
  return exitCode;
}

}  // namespace setup
