// The installer's entry: command line, single-instance guard, start-up order, the Windows
// version test and the silent install.
#pragma once

#include <windows.h>

#include <string>

namespace setup {

class CUIModuleController;

constexpr wchar_t kSetupMutexName[] = L"227220DA-6EF5-4592-85C0-26A270810DAC";

// Exit codes of setup.exe.
enum SetupExitCode {
  kExitOk = 0,
  kExitInstallFailed = 1,   // a silent install could not extract or register the product
  kExitAlreadyRunning = 2,  // another installer holds the mutex
  kExitStartupFailed = 3,   // no mutex, COM or controller
};

// Every message box of the installer goes through here. The function is replaceable so tests
// can answer prompts; the real one is MessageBoxW (owned by `owner` when given).
using PromptFunction = int (*)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
int ShowPrompt(const wchar_t* text, const wchar_t* caption, UINT type, HWND owner = nullptr);
void SetPromptFunctionForTesting(PromptFunction function);  // null restores the real one

// True when the product name names Windows 7, 8 or 10 (without regard to case).
bool IsSupportedProductName(const std::wstring& productName);
// The test above on the registry's ProductName (64-bit view); false when it cannot be read.
bool IsSupportedWindows();

// Where a silent install goes: the current product's install path when the product key
// "qvpc" holds a usable one (absolute, not a drive root), else DefaultInstallFolder of this
// system's facts.
std::wstring ChooseInstallFolder(const CUIModuleController& controller);

// The facts the default install folder is chosen from.
struct InstallFolderFacts {
  bool windows64 = false;          // the system is 64-bit Windows
  bool fixed_drive_d = false;      // D: is a fixed drive
  std::wstring program_w6432_dir;  // "ProgramW6432Dir" of the registry's 64-bit view, or empty
  std::wstring program_files_dir;  // the Program Files folder this process is shown, or empty
  bool d_keeps_access_lists = true;  // D:'s volume keeps access lists (not FAT32 or exFAT)
};

// "D:\qvpc" when D: is a fixed drive whose volume keeps access lists (a FAT32 or exFAT D:
// could not protect the programs); else "<folder>\qvpc" with the native Program Files
// folder: on 64-bit Windows "ProgramW6432Dir" when usable (absolute, not a drive root), else
// the process's Program Files folder when usable, else "C:\Program Files". A 32-bit installer
// is shown "Program Files (x86)" as its Program Files folder; the product goes to the native
// one.
std::wstring DefaultInstallFolder(const InstallFolderFacts& facts);

// The wizard's default folder: DefaultInstallFolder of this system's facts.
std::wstring DefaultInstallFolderOf(const CUIModuleController& controller);

// The folder an uninstall that kept the user's data left behind, for the wizard to offer again:
// the product key "qvpc" holds its "InstallPath" but no "DisplayName" (no product is
// installed), and the path is usable and still a real folder (not a link). Else empty.
std::wstring KeptDataFolder(const CUIModuleController& controller);

// Starts a program without waiting. When this process runs elevated, the start goes through
// the desktop shell so the program runs with the user's normal rights; when that is not
// possible (Explorer not running) nothing is started, and with an `owner` window the
// user is told to start the client himself. False when nothing started.
bool StartProgramAsUser(const std::wstring& path, HWND owner = nullptr);

// Opens a web address with the user's normal rights (never in a browser that inherits this
// process's elevation); when that is not possible the user is told so in `owner`'s prompt.
void OpenWebPageAsUser(const std::wstring& url, HWND owner);

// Ends running suite programs in the folder, installs the payload and, with `startLauncher`,
// starts "tenrik.exe" from the install folder when it is there. True when the install
// succeeded.
bool SilentInstall(bool startLauncher);

// The whole program; returns the exit code.
int SetupMain(HINSTANCE instance);

}  // namespace setup
