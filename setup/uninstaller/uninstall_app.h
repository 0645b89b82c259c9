// The uninstaller's entry: relocation to the temporary folder, the single-instance guard, the
// start-up order and the wizard window's message loop.
#pragma once

#include <windows.h>

#include <string>

namespace uninstall {

// Names of the uninstaller's run folders (foundation/core/run_folder.h) begin with this.
constexpr wchar_t kRunFolderPrefix[] = L"QuentaUninstall-";

class CMFrameWnd;

constexpr wchar_t kUninstallMutexName[] = L"CB409444-80A1-429B-A2C0-386A89E290AA";
constexpr int kIconResourceId = 108;

enum class Relaunch {
  kStarted,        // the copy in a new run folder runs with "-u"
  kAlreadyInTemp,  // this program is such a copy: nothing to do
  kCopyFailed,     // no run folder, or the copy could not be written
  kStartFailed,    // the copy could not be started
};

// Copies this program into a new run folder under the system's temporary folder and starts the copy
// with "-u", so that the install folder can be deleted. Tells the user when the copy cannot be made
// or started, and then removes the run folder.
Relaunch RelaunchFromTemp();

// Creates the wizard window (class "MVINSTALL"), sets its icons and centres it. Null (logged)
// when it cannot be created. The window object deletes itself with its window.
CMFrameWnd* CreateWizardWindow();

// The whole program; returns the exit code (1 when the relocation failed, else 0). A copy that
// runs from a run folder logs there and removes the folder when it ends.
int UninstallMain(HINSTANCE instance);

}  // namespace uninstall
