// CMFrameWnd: the installer's wizard, a borderless frame of six pages in the tab layout "ui.tab"
// (welcome, licence, custom options, progress, finish, installed version). It starts the install
// job on the job's work thread and follows it through the posted WM_INSTALL_PROGRESS and
// WM_INSTALL_FINISH (wParam 0 installed, 1 failed). Prompts go through setup's prompt function
// (setup_app.h); the folder dialog and the process exit of "立即体验" have their own seams here.
// UI thread only. The object deletes itself with its window; its destructor waits for a running
// job and then posts the quit message that ends the program's message loop.
#pragma once

#include <string>

#include "foundation/core/thread.h"
#include "foundation/core/timer.h"
#include "setup/installer/install_job.h"
#include "window_base/window_impl_wrap.h"

namespace setup {

// The marker property every installer window carries.
constexpr wchar_t kWizardMarkerProperty[] = L"{4373AF62-1373-49E7-BA9A-E13D4C2E32D0}";
constexpr UINT_PTR kWizardMarkerValue = 888888;

// Tab pages by index.
enum WizardPage {
  kPageWelcome = 0,
  kPageLicence = 1,
  kPageCustom = 2,
  kPageProgress = 3,
  kPageFinish = 4,
  kPageVersion = 5,
};

// The folder dialog: true with `out` set when the user chose a folder.
using BrowseFunction = bool (*)(HWND owner, const std::wstring& title, std::wstring* out);
void SetBrowseFunctionForTesting(BrowseFunction function);  // null restores BrowseForFolder
// How "立即体验" ends the program (ExitProcess in the program).
using ExitFunction = void (*)(UINT code);
void SetExitFunctionForTesting(ExitFunction function);  // null restores ExitProcess

// SHBrowseForFolderW (file-system folders only) centred in the work area.
bool BrowseForFolder(HWND owner, const std::wstring& title, std::wstring* out);
// Centres `window` on its owner (or the work area) and keeps it inside its monitor's work area.
void CenterWindowInWorkArea(HWND window);

class CMFrameWnd : public DuiLib::CWindowImplWrap, public CPackHandle, public ITimer {
 public:
  CMFrameWnd();
  ~CMFrameWnd() override;
  CMFrameWnd(const CMFrameWnd&) = delete;
  CMFrameWnd& operator=(const CMFrameWnd&) = delete;

  LPCTSTR GetWindowClassName() const override;  // "MVINSTALL"
  void OnBNClick(DuiLib::TNotifyUI& msg) override;
  DuiLib::CDuiString GetSkinFile() override;  // "IDX_MAINFRAME"
  void OnInitWindow() override;
  void CloseFrame(UINT code) override;
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
  void HandleUIMessage(WORD, WORD, LPARAM, BOOL&) override {}
  LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The window menu's close and Alt+F4 ask as the close button does.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnOptionSelect(DuiLib::TNotifyUI& msg, bool& handled);

  // CPackHandle: nothing is posted to the window's own queue.
  void HandlePack(WorkPack*) override {}
  // ITimer: the window's timer stops at its own tick (it is never started).
  void OnTimer(UINT_PTR timerId, DWORD time) override;
  using DuiLib::CWindowImplWrap::OnTimer;

  // Fills the folder edit (the installed client's folder, else the folder a kept uninstall left,
  // else the default); true when an installed client was found.
  bool InitInstallDir();
  // This setup's version against the installed product's.
  bool CanInstallVersion();
  // Resource "TXT" 131 as text, without its byte-order mark; empty when missing.
  std::wstring LoadLicenceText();

  bool job_running() const { return job_running_; }
  bool update_install() const { return update_install_ != 0; }
  const std::wstring& default_folder() const { return default_folder_; }
  ZInstallObj& job() { return job_; }

 private:
  void RequestClose();
  void QuickInstall();
  void CustomInstall();
  void VersionPageConfirmed();
  void ShowLicence();
  void ConfirmFinish();
  void StartJob(const std::wstring& folder);
  void OnInstallProgress(WPARAM done, LPARAM total);
  void OnInstallFinish(bool ok);
  std::wstring FolderOfEdit();

  CWorkThread thread_;
  CTimer timer_;
  ZInstallObj job_;
  int update_install_ = 0;
  bool job_running_ = false;
  bool close_after_job_ = false;  // the user chose to quit while the job ran
  std::wstring default_folder_;

  DUI_DECLARE_MESSAGE_MAP()
};

}  // namespace setup
