/*
 * Drives the install from the first page shown to the end of the program. OnInitWindow looks for
 * an installed client and opens the version page or the welcome page; button clicks then lead
 * through OnBNClick to a quick or a custom install, and both end in StartJob. From there the job's
 * posted messages move the progress bar and finally bring up the finish page. The flag
 * job_running_ ties this together: it prevents a second start, decides whether those messages
 * count, and makes a requested close wait for the job.
 */
#include "setup/installer/wizard_window.h"

#include <windows.h>
#include <richedit.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/process_util.h"
#include "foundation/core/win32_error.h"
#include "setup/common/module_controller.h"
#include "setup/installer/folder_security.h"
#include "setup/installer/setup_app.h"
#include "setup/installer/setup_log.h"
#include "setup/installer/wizard_rules.h"

namespace setup {

using DuiLib::CDuiString;
using DuiLib::TNotifyUI;

namespace {

constexpr wchar_t kTab[] = L"ui.tab";
constexpr wchar_t kFolderEdit[] = L"ui_ctlr_edit_tabpage3_installdir";
constexpr wchar_t kBrowseButton[] = L"ui_ctlr_btn_tabpage3_browsedir";
constexpr wchar_t kAgreeCheck[] = L"ui_ctrl_check_tabpage1_agree";
constexpr wchar_t kUpdateRadio[] = L"ui.setcenter.radio.update.install";
constexpr wchar_t kVersionNext[] = L"ui.ctrl.tabpage6.btn.next";
constexpr wchar_t kCaptionInstall[] = L"安装提示:";
constexpr wchar_t kCaptionInstallWide[] = L"安装提示：";
// The release notes on the product's web site (a build setting).
constexpr wchar_t kReleaseNotesUrl[] = QUENTA_WEBSITE L"/logs";

bool BrowseWithDialog(HWND owner, const std::wstring& title, std::wstring* out) {
  return BrowseForFolder(owner, title, out);
}
// A wrapper because ExitProcess has the Windows calling convention, which need not match the plain
// function pointer type of g_exit.
void ExitWithProcess(UINT code) { ExitProcess(code); }

BrowseFunction g_browse = &BrowseWithDialog;
ExitFunction g_exit = &ExitWithProcess;

// The dialog's window does not exist until the shell creates it, so the centring has to wait for
// this first message.
int CALLBACK BrowseFolderCallback(HWND window, UINT message, LPARAM, LPARAM) {
  if (message == BFFM_INITIALIZED) CenterWindowInWorkArea(window);
  return 0;
}

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

// With a buffer size of 0, LoadStringW stores a pointer to the resource's own characters instead
// of copying them. That text need not end in a null, so the returned length has to bound the copy.
std::wstring ResourceString(HMODULE module, int id) {
  const wchar_t* text = nullptr;
  const int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
}

// The current launcher or the older client's is enough. InitInstallDir uses this to ignore an
// install path on record whose programs are gone.
bool HoldsClient(const std::wstring& folder) {
  return FindFileKind(folder + L"\\tenrik.exe") == kFileKindFile ||
         FindFileKind(folder + L"\\Pellmoor.exe") == kFileKindFile;
}

}  // namespace

void SetBrowseFunctionForTesting(BrowseFunction function) {
  g_browse = function != nullptr ? function : &BrowseWithDialog;
}
void SetExitFunctionForTesting(ExitFunction function) {
  g_exit = function != nullptr ? function : &ExitWithProcess;
}

// False both when the user cancels and when the chosen item has no file-system path; `out` is
// written only on success.
bool BrowseForFolder(HWND owner, const std::wstring& title, std::wstring* out) {
  wchar_t display[MAX_PATH] = {};
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.pszDisplayName = display;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = &BrowseFolderCallback;
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  if (item == nullptr) return false;
  wchar_t path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(item, path) != FALSE;
  CoTaskMemFree(item);  // the shell allocator
  if (ok) *out = path;
  return ok;
}

void CenterWindowInWorkArea(HWND window) {
  RECT rc = {};
  if (!GetWindowRect(window, &rc)) return;
  RECT area = {};
  HWND owner = GetWindow(window, GW_OWNER);
  // The owner's rectangle is the area to centre in; without a usable owner it is the primary
  // monitor's work area. An owner from 100 to 900 and a window 300 wide give a left edge of 500 -
  // 150 = 350.
  if (owner == nullptr || !GetWindowRect(owner, &area)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  int left = (area.left + area.right) / 2 - width / 2;
  int top = (area.top + area.bottom) / 2 - height / 2;
  const RECT placed = {left, top, left + width, top + height};
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  // The monitor is picked from where the window would land, not from where it is now, so a window
  // centred on an owner on a second screen stays there. With a work area ending at 1920, a left
  // edge of 1800 and a width of 300 move back to 1620. If the query fails, the centred position is
  // used as it is.
  if (GetMonitorInfoW(MonitorFromRect(&placed, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    const RECT& work = monitor.rcWork;
    if (left < work.left) {
      left = work.left;
    } else if (left + width > work.right) {
      left = work.right - width;
    }
    if (top < work.top) {
      top = work.top;
    } else if (top + height > work.bottom) {
      top = work.bottom - height;
    }
  }
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

DUI_BEGIN_MESSAGE_MAP(CMFrameWnd, DuiLib::CWindowImplWrap)
DUI_ON_MSGTYPE(_T("windowinit"), DuiLib::CWindowImplWrap::OnWindowFirstLayoutFinished)
DUI_ON_MSGTYPE(_T("click"), CMFrameWnd::OnBNClick)
DUI_ON_MSGTYPE_HANDLED(_T("optselectchanged"), CMFrameWnd::OnOptionSelect)
DUI_END_MESSAGE_MAP()

CMFrameWnd::CMFrameWnd() {
  thread_.SetPackHandle(this);
  timer_.SetTimerSink(this);
}

// PostQuitMessage only marks the quit for the message loop, so the members are still destroyed,
// and the wait for the job is over, before the loop can end.
CMFrameWnd::~CMFrameWnd() {
  if (thread_.IsRunning()) thread_.Stop();
  // The job's destruction (after this body) waits for a running job.
  PostQuitMessage(0);
}

LPCTSTR CMFrameWnd::GetWindowClassName() const { return L"MVINSTALL"; }
CDuiString CMFrameWnd::GetSkinFile() { return L"IDX_MAINFRAME"; }

void CMFrameWnd::OnTimer(UINT_PTR timerId, DWORD) {
  if (timerId == timer_.timer_id()) timer_.StopTimer();
}

// Claims the notification for one named option only; for other senders it clears the flag to
// report that it did not handle it.
void CMFrameWnd::OnOptionSelect(TNotifyUI& msg, bool& handled) {
  if (msg.pSender == nullptr || msg.pSender->GetName() != L"ui_ctrl_opt_mframe_spacemgr") {
    handled = false;
  }
}

void CMFrameWnd::OnInitWindow() {
  // Set before the base class's initialisation, so the window carries the marker from the start of
  // its setup; OnDestroy takes it off again.
  SetPropW(m_hWnd, kWizardMarkerProperty, reinterpret_cast<HANDLE>(kWizardMarkerValue));
  DuiLib::CWindowImplWrap::OnInitWindow();  // attaches to the controller's subject
  // The radios' own mark shows the choice; a focus frame across the page would only clutter it.
  SetCtrlDrawFocusRect(kUpdateRadio, false);
  SetCtrlDrawFocusRect(L"ui.setcenter.radio.new.install", false);
  if (!InitInstallDir()) {
    OutputDebugStringW(L"pc主程序不存在");
    SelectTabItem(kTab, kPageWelcome);
    return;
  }
  OutputDebugStringW(L"pc主程序存在");
  CUIModuleController& controller = *CUIModuleController::Instance();
  const std::wstring installed = controller.GetProductInfo().display_version;
  const std::wstring newVersion = ResourceString(controller.module(), kIdsNewestVersion);
  const bool installable = CanInstallVersion();
  // Next is the way from the version page to the custom page, so disabling it stops a downgrade
  // there while the hint explains why.
  if (!installable) SetCtrlEnabled(kVersionNext, false);
  SetCtrlVisible(L"ui_ctrl_VerticalLayout_tabpage6", true);
  SetCtrlText(L"ui_ctrl_Text_tabpage6_hint",
              VersionHintText(installed, newVersion, installable).c_str());
  SelectTabItem(kTab, kPageVersion);
}

// Runs at start and again from both return buttons, where it discards what was typed or browsed on
// the custom page. An install path on record without a launcher in it counts as no installed
// client.
bool CMFrameWnd::InitInstallDir() {
  CUIModuleController& controller = *CUIModuleController::Instance();
  default_folder_ = DefaultInstallFolderOf(controller);
  const std::wstring installed = controller.GetProductInfo().install_path;
  if (installed.empty() || !HoldsClient(installed)) {
    // An uninstall that kept the user's data (saved servers) left its folder on record.
    const std::wstring kept = KeptDataFolder(controller);
    SetCtrlText(kFolderEdit, kept.empty() ? default_folder_.c_str() : kept.c_str());
    return false;
  }
  // Only the current product's folder is offered again, never the older client's.
  SetCtrlText(kFolderEdit,
              controller.has_current_product() ? installed.c_str() : default_folder_.c_str());
  return true;
}

bool CMFrameWnd::CanInstallVersion() {
  CUIModuleController& controller = *CUIModuleController::Instance();
  // The namespace is spelled out because this member function hides the free function of the same
  // name.
  return setup::CanInstallVersion(controller.GetProductInfo().display_version,
                                  ResourceString(controller.module(), kIdsNewestVersion));
}

// The resource bytes belong to the loaded module and need no release. They carry no terminator to
// rely on, so SizeofResource supplies the length for the copy.
std::wstring CMFrameWnd::LoadLicenceText() {
  HMODULE module = CUIModuleController::Instance()->module();
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(kLicenceResourceId), L"TXT");
  HGLOBAL loaded = info != nullptr ? LoadResource(module, info) : nullptr;
  const char* bytes = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (bytes == nullptr) {
    SetupLog(L"the licence resource is missing: %s", Win32ErrorText(GetLastError()).c_str());
    return std::wstring();
  }
  return LicenceTextFromUtf8(std::string(bytes, SizeofResource(module, info)));
}

// Closing again after the window is gone does nothing, so callers need not know whether it still
// exists.
void CMFrameWnd::CloseFrame(UINT code) {
  if (!::IsWindow(m_hWnd)) return;
  DuiLib::CWindowImplWrap::CloseFrame(code);
}

LRESULT CMFrameWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Windows expects a program to remove the properties it added before the window is destroyed,
  // and the handle is still valid at this point.
  RemovePropW(m_hWnd, kWizardMarkerProperty);
  return DuiLib::CWindowImplWrap::OnDestroy(uMsg, wParam, lParam, bHandled);
}

LRESULT CMFrameWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The system uses the low four bits of the command itself: a click on the close box can arrive
  // as 0xF063 and only matches SC_CLOSE, 0xF060, once masked. Marking the message handled keeps
  // the default processing from closing the window before the user has answered.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    bHandled = TRUE;
    RequestClose();
    return 0;
  }
  return DuiLib::CWindowImplWrap::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

// Closes at once on the finish page, where nothing is left to interrupt. Elsewhere the user has to
// confirm, and while a job runs the confirmed close is only recorded for OnInstallFinish to carry
// out.
void CMFrameWnd::RequestClose() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (close_after_job_) return;  // asked already; the window closes when the job ends
  if (GetTabCurSel(kTab) == kPageFinish && !job_running_) {
    CloseFrame(IDCANCEL);
    return;
  }
  if (ShowPrompt(L"是否退出安装程序", L"提示", MB_YESNO, m_hWnd) != IDYES) return;
  // Read after the answer, not before the question: if the job ended while the prompt was open,
  // the window closes now instead of waiting for a finish that has already passed.
  if (job_running_) {
    // Files half extracted would be worse than waiting: the job ends its work first.
    close_after_job_ = true;
    SetupLog(L"closing once the install job has ended");
    return;
  }
  CloseFrame(IDCANCEL);
}

// Dispatches on the control's name, ignoring case, so a button renamed in the skin stops working
// without any error here.
void CMFrameWnd::OnBNClick(TNotifyUI& msg) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (msg.pSender == nullptr) return;
  const CDuiString name = msg.pSender->GetName();
  auto is = [&name](const wchar_t* candidate) { return name.CompareNoCase(candidate) == 0; };
  if (is(L"ui.sys.btn.min")) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (is(L"ui.sys.btn.close") || is(L"ui_ctlr_btn_tabpage5_close")) {
    RequestClose();
  } else if (is(L"ui.tabpage1.btn.custom")) {
    // The custom page has two return buttons, one leading to the welcome page and one to the
    // version page. Whoever opens the page shows the one that leads back; VersionPageConfirmed
    // makes the opposite choice.
    SetCtrlVisible(L"ui_ctlr_btn_tabpage3_return", true);
    SetCtrlVisible(L"ui_ctlr_btn_tabpage3_return_1", false);
    SelectTabItem(kTab, kPageCustom);
  } else if (is(kBrowseButton)) {
    std::wstring chosen;
    // A cancelled dialog leaves the edit's text unchanged.
    if (g_browse(m_hWnd, L"浏览文件夹", &chosen)) SetCtrlText(kFolderEdit, chosen.c_str());
  } else if (is(L"ui_ctlr_btn_tabpage1_installnow")) {
    QuickInstall();
  } else if (is(L"ui_ctlr_btn_tabpage3_install")) {
    CustomInstall();
  } else if (is(L"ui_ctlr_btn_tabpage3_return")) {
    InitInstallDir();
    SelectTabItem(kTab, kPageWelcome);
  } else if (is(L"ui_ctlr_btn_tabpage3_return_1")) {
    // For a fresh install VersionPageConfirmed overwrites the edit with the default folder. Going
    // back restores the installed one, which an update chosen next relies on.
    InitInstallDir();
    SelectTabItem(kTab, kPageVersion);
  } else if (is(L"ui_ctlr_btn_tabpage5_confirm")) {
    ConfirmFinish();
  } else if (is(L"ui_ctlr_btn_tabpage5_newinfo")) {
    OpenWebPageAsUser(kReleaseNotesUrl, m_hWnd);
  } else if (is(L"ui_ctlr_btn_protocol_show")) {
    ShowLicence();
  } else if (is(L"ui.tabpage2.btn.enter")) {
    SelectTabItem(kTab, kPageWelcome);
  } else if (is(kVersionNext)) {
    VersionPageConfirmed();
  }
}

// Takes the folder from the edit as InitInstallDir filled it, since returning from the custom page
// fills it anew. Both shortcuts are switched on because the user is not asked about them on this
// route.
void CMFrameWnd::QuickInstall() {
  if (!GetCheckBoxCheck(kAgreeCheck)) {
    ShowPrompt(L"请勾选许可协议", kCaptionInstall, MB_ICONWARNING, m_hWnd);
    return;
  }
  job_.set_desktop_shortcut(true);
  job_.set_taskbar_shortcut(true);
  StartJob(std::wstring(GetCtrlText(kFolderEdit)));
}

// The agreement is tested here as well because the custom page opens without it. The order
// matters: folder and volume are checked first, running clients are closed next, and the job
// starts last, so a refused folder costs the user nothing.
void CMFrameWnd::CustomInstall() {
  if (!GetCheckBoxCheck(kAgreeCheck)) {
    ShowPrompt(L"请返回勾选许可协议", kCaptionInstall, MB_ICONWARNING, m_hWnd);
    return;
  }
  CUIModuleController& controller = *CUIModuleController::Instance();
  // Every input is checked before anything is ended or removed.
  std::wstring folder;
  const FolderCheck check =
      CheckCustomInstallFolder(std::wstring(GetCtrlText(kFolderEdit)),
                               controller.GetFixedDriveLetters(), update_install_ != 0, &folder);
  // Shows the completed path, for example "D:\qvpc" after "D:\" was typed, even when its drive is
  // then refused. A malformed text stays as typed so the user can correct it.
  if (check != FolderCheck::kMalformed) SetCtrlText(kFolderEdit, folder.c_str());
  if (check != FolderCheck::kOk) {
    SetupLog(L"install folder refused: %s", static_cast<const wchar_t*>(GetCtrlText(kFolderEdit)));
    ShowPrompt(L"安装路径错误，请重新选择。", kCaptionInstallWide, MB_OK, m_hWnd);
    return;
  }
  // Without access lists any user could replace the programs that later run elevated.
  if (!VolumeKeepsAccessLists(folder)) {
    SetupLog(L"install folder refused: the volume of %s keeps no access lists", folder.c_str());
    ShowPrompt(kNoAccessListsMessage, kCaptionInstallWide, MB_OK | MB_ICONWARNING, m_hWnd);
    return;
  }

  std::vector<PROCESSENTRY32W> running;
  FindProcessByName(L"tenrik.exe", &running);
  FindProcessByName(L"Pellmoor.exe", &running);
  if (!running.empty()) OutputDebugStringW(L"there is an instance then will kill it.");
  for (const PROCESSENTRY32W& process : running) {
    // Setup's own process is skipped: were its file named like one of the two programs, it would
    // otherwise end itself.
    if (process.th32ProcessID == GetCurrentProcessId()) continue;
    // Asked once for each process found. Any answer but yes leaves the wizard on this page with no
    // job started.
    if (ShowPrompt(L"Quenta正在运行，是否关闭云应用并继续安装？", kCaptionInstallWide,
                   MB_YESNO | MB_ICONWARNING, m_hWnd) != IDYES) {
      return;
    }
    KillProcessById(process.th32ProcessID);
  }

  // A fresh install over an installed client replaces its folder: the job removes it, with its
  // guards, just before it extracts.
  const std::wstring installed = controller.GetProductInfo().install_path;
  // Only a fresh install names a folder for removal; an update keeps what is there, including the
  // user's files.
  if (!GetRadioCheck(kUpdateRadio) && !installed.empty()) job_.set_replace_folder(installed);
  job_.set_desktop_shortcut(GetCheckBoxCheck(L"ui_ctrl_check_tabpage3_createshortcut"));
  job_.set_taskbar_shortcut(GetCheckBoxCheck(L"ui_ctrl_check_tabpage3_createtaskbars"));
  StartJob(folder);
}

// Both install routes end here. When the job is already running or refuses to start, the wizard
// stays on its page and only the log tells.
void CMFrameWnd::StartJob(const std::wstring& folder) {
  if (job_running_ || !job_.StartInstall(folder, m_hWnd)) {
    SetupLog(L"the install job did not start for %s", folder.c_str());
    return;
  }
  // Setting this after the start loses no message: the job's messages are posted to this thread,
  // which cannot handle them before this click has returned.
  job_running_ = true;
  SetupLog(L"installing into %s", job_.install_folder().c_str());
  SelectTabItem(kTab, kPageProgress);
}

// An update has to go to the folder that InitInstallDir put in the edit, so the edit and the
// browse button are locked. A fresh install starts from the default folder and leaves both open.
void CMFrameWnd::VersionPageConfirmed() {
  if (GetRadioCheck(kUpdateRadio)) {
    update_install_ = 1;
    SetCtrlEnabled(kFolderEdit, false);
    SetCtrlEnabled(kBrowseButton, false);
  } else {
    SetCtrlText(kFolderEdit, default_folder_.c_str());
    SetCtrlEnabled(kFolderEdit, true);
    SetCtrlEnabled(kBrowseButton, true);
  }
  SetCtrlVisible(L"ui_ctlr_btn_tabpage3_return", false);
  SetCtrlVisible(L"ui_ctlr_btn_tabpage3_return_1", true);
  SelectTabItem(kTab, kPageCustom);
}

void CMFrameWnd::ShowLicence() {
  SelectTabItem(kTab, kPageLicence);
  DuiLib::CRichEditUI* edit = FindRichEdit(L"ui_ctlr_richedit_tabpage2_content");
  if (edit == nullptr) return;
  edit->SetText(LoadLicenceText().c_str());
  long from = 0, to = 0;
  // The text has to be in the control before this, because the control works out where its second
  // line starts. A licence of a single line gets no title formatting.
  if (TitleSelection(edit->LineIndex(1), &from, &to)) {
    edit->SetSel(from, to);
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    // Only the attributes named in the mask are applied; the rest of the title's format stays. The
    // height is in twentieths of a point, so 300 is 15 points.
    format.dwMask = CFM_BOLD | CFM_COLOR | CFM_SIZE;
    format.dwEffects = CFE_BOLD;
    format.yHeight = 300;
    format.crTextColor = RGB(0x33, 0x33, 0x33);
    edit->SetSelectionCharFormat(format);
  }
  // Removes the highlight left by the formatting and puts the caret at the start of the text.
  edit->SetSel(0, 0);
}

// A launcher that is missing or does not start does not keep the wizard open; a failed start is
// only logged.
void CMFrameWnd::ConfirmFinish() {
  const std::wstring launcher = WithBackslash(job_.install_folder()) + L"tenrik.exe";
  if (FindFileKind(launcher) == kFileKindFile && !StartProgramAsUser(launcher, m_hWnd)) {
    SetupLog(L"cannot start %s", launcher.c_str());
  }
  // The log is finished first because ExitProcess ends the program without running this object's
  // destructor.
  FinishSetupLog();
  g_exit(0);
}

LRESULT CMFrameWnd::OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Any program on the desktop can post these: they count only while this window's job runs,
  // and the end only once the job says it ended, with the job's own result.
  bool ok = false;
  if (uMsg == WM_INSTALL_PROGRESS) {
    // A progress message outside a job is dropped but still reported as handled, like a finish
    // message that fails its test.
    if (job_running_) OnInstallProgress(wParam, lParam);
  } else if (uMsg == WM_INSTALL_FINISH) {
    // The result comes from the job and not from wParam. OnInstallFinish clears job_running_, so a
    // second finish message has no effect.
    if (job_running_ && job_.Finished(&ok)) OnInstallFinish(ok);
  } else {
    bHandled = FALSE;
    return 0;
  }
  bHandled = TRUE;
  return 0;
}

void CMFrameWnd::OnInstallProgress(WPARAM done, LPARAM total) {
  InstallProgress progress;
  // The message parameters are read as signed numbers, so a negative count shows as 0% instead of
  // as a huge value that would be cut to 100%. A total below 1 leaves the page as it was.
  if (!ProgressFromSteps(static_cast<INT_PTR>(done), static_cast<INT_PTR>(total), &progress)) {
    return;
  }
  // The bar may be absent from the skin; the label is updated either way.
  if (DuiLib::CProgressUI* bar = FindProgress(L"ui_progress_tabpage4_install")) {
    bar->SetValue(progress.bar);
    bar->Invalidate();
  }
  SetCtrlText(L"ui_label_tabpage4_installprogress", progress.label.c_str());
}

void CMFrameWnd::OnInstallFinish(bool ok) {
  // Cleared before anything else, since a prompt further down can let other messages in: a
  // repeated finish is then ignored, and a close request no longer waits for this job.
  job_running_ = false;
  const std::wstring folder = WithBackslash(job_.install_folder());
  // The log goes beside the launcher's logs once the folder exists (the lines wait till then).
  OpenSetupLogFile(folder + L"log\\" + kSetupLogName);
  if (ok) {
    SetupLog(L"the install job finished");
    const std::wstring updater = folder + L"update.exe";
    // The updater sends the install report.
    if (FindFileKind(updater) == kFileKindFile &&
        !ShellExecuteNoWait(updater, L"-install", SW_SHOW)) {
      SetupLog(L"cannot start %s", updater.c_str());
    }
    // Installing into the older client's folder leaves its launcher beside the new one. It is
    // removed only on success, so this step never takes the old program away after a failed
    // install.
    if (FindFileKind(folder + L"Pellmoor.exe") == kFileKindFile) {
      DeleteFileQuiet(folder + L"Pellmoor.exe");
    }
  } else {
    SetupLog(L"the install job failed");
    // A refused folder is the user's to change: say why before the failure page.
    if (!job_.folder_refusal().empty()) {
      ShowPrompt(job_.folder_refusal().c_str(), kCaptionInstallWide, MB_OK | MB_ICONWARNING,
                 m_hWnd);
    }
    // The finish page is switched to its failure form here; success changes none of these controls
    // and so relies on the skin's own state.
    SetCtrlText(L"ui_label_tabpage5_result", L"安装未能完成");
    SetCtrlText(L"ui_label_tabpage5_hint",
                job_.folder_refusal().empty()
                    ? L"部分文件未能写入安装目录，请关闭正在运行的Quenta后重新运行安装程序。"
                    : L"安装目录未能通过安全检查，请重新运行安装程序并选择其他文件夹。");
    // This button starts the installed launcher, which makes no sense after a failure. The close
    // button shown instead goes through RequestClose, which asks nothing on this page.
    SetCtrlVisible(L"ui_ctlr_btn_tabpage5_confirm", false);
    SetCtrlVisible(L"ui_ctlr_btn_tabpage5_newinfo", false);
    SetCtrlVisible(L"ui_ctlr_btn_tabpage5_close", true);
    SetCtrlVisible(L"ui_image_tabpage5_success", false);
    SetCtrlVisible(L"ui_image_tabpage5_failure", true);
  }
  SelectTabItem(kTab, kPageFinish);
  // Carries out the close the user confirmed during the job, whether it succeeded or failed. It
  // has to stay last: the object deletes itself with its window, so no member may be used
  // afterwards.
  if (close_after_job_) CloseFrame(IDCANCEL);
}

}  // namespace setup
