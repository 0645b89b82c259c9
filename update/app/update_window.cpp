/*
 * Drives an update from the first query to the result page, all on the window's thread. InitCtrl
 * asks the service and either hands over to another updater, ends, or shows a page from which the
 * download starts. Finished files come back through a mailbox, are checked, and the last one
 * queues a notice that leads to ApplyPackage and, for a full package, to PackageDone. The helpers'
 * threads touch no control: they leave their result and post a message. m_pending and m_applying
 * tell that work is going on, and m_closing makes late results fall away.
 */
#include "update/app/update_window.h"

#include <shellapi.h>

#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/hash.h"
#include "foundation/core/process_util.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "foundation/product/product_registry.h"
#include "update/modulecontroller/CheckForceUpdate.h"
#include "update/modulecontroller/UIModuleController.h"
#include "update/modulecontroller/ZServer.h"
#include "update/modulecontroller/product_registry.h"
#include "update/modulecontroller/safe_path.h"
#include "update/modulecontroller/update_settings.h"
#include "update/update_log.h"
#include "window_base/ui_prompt.h"

using namespace DuiLib;
using namespace update_app;

namespace update_app {
namespace {
// Kept outside the window object, so that the code can still be read once the window is gone.
int g_exitCode = kExitDone;
}  // namespace

int ProgramExitCode() { return g_exitCode; }
void SetProgramExitCode(int code) { g_exitCode = code; }

}  // namespace update_app

namespace {

// The notice codes given to NotifyObservers and recognised in HandleUIMessage: 6 asks for a new
// version query, 4 for applying a queued package.
constexpr WORD kNoticeCheck = 6;
constexpr WORD kNoticeApply = 4;

CUIModuleController* Controller() { return CUIModuleController::Instance(); }

int AskSystemBox(HWND owner, const wchar_t* text, UINT flags) {
  quenta::ui::PromptRequest request;
  request.kind = quenta::ui::PromptKind::kSystemBox;
  request.parent = owner;
  request.text = text;
  request.title = L"提示";
  request.flags = flags;
  return quenta::ui::ShowPrompt(request);
}

// An elevated copy starts the client only with the user's rights; without a desktop shell to
// give them it starts nothing, and says so.
void TellStartClientByHand(HWND owner) {
  AskSystemBox(owner, L"无法以当前用户的权限启动Quenta，请从桌面或开始菜单启动Quenta。",
               MB_OK | MB_ICONINFORMATION);
}

// An existing folder counts as no file, and so does a path whose attributes cannot be read.
bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

DUI_BEGIN_MESSAGE_MAP(CMFrameWnd, CWindowImplWrap)
DUI_ON_MSGTYPE(_T("click"), CMFrameWnd::OnBNClick)
DUI_END_MESSAGE_MAP()

CMFrameWnd::CMFrameWnd() : m_downloads(new ZDownLoadManager()) { m_downloads->AddNotify(this); }

CMFrameWnd::~CMFrameWnd() {
  // The same stops as in OnDestroy, for an object whose window never got that far. They come
  // before the members are destroyed, because the helpers report back to this object.
  m_descriptionFetcher.Stop();
  m_packageRunner.Stop();
  m_downloads.reset();
  // The program ends with its window.
  PostQuitMessage(0);
}

LPCTSTR CMFrameWnd::GetWindowClassName() const { return _T("VRKYYUPDATE"); }

CDuiString CMFrameWnd::GetSkinFile() { return _T("IDX_MAINFRAME"); }

void CMFrameWnd::OnInitWindow() {
  // Windows wants a window's properties removed before the window is gone; OnDestroy does that for
  // this one.
  SetPropW(m_hWnd, kWindowMarker, reinterpret_cast<HANDLE>(kWindowMarkerValue));
  CWindowImplWrap::OnInitWindow();  // attaches to the controller's subject
  // Must come before InitCtrl, which may start a download: without this handle PostDownloadMail
  // drops what the callbacks report.
  m_notifyWnd = m_hWnd;
  InitCtrl();
}

void CMFrameWnd::OnWindowFirstLayoutFinished(TNotifyUI& msg) {
  CWindowImplWrap::OnWindowFirstLayoutFinished(msg);
  if (!m_checkAfterFirstLayout) return;
  // Cleared first, so that a later layout pass does not ask again. The page is then painted at
  // once, because the query that follows blocks this thread.
  m_checkAfterFirstLayout = false;
  ::UpdateWindow(m_hWnd);
  PostCheckNotice();
}

// Sets the exit code and then closes. Calling CloseFrame alone leaves the code as it stands, which
// is kExitDone unless something has set it before.
void CMFrameWnd::EndProgram(int exitCode) {
  SetProgramExitCode(exitCode);
  m_ending = true;
  CloseFrame(2);
}

void CMFrameWnd::CloseFrame(UINT code) {
  // Raised before the queue is emptied, so that a notice still on its way is dropped by the
  // handlers that test it.
  m_closing = true;
  m_ending = true;
  if (m_hWnd != nullptr) KillTimer(m_hWnd, kManualOptionTimer);
  if (m_downloads) m_downloads->RemoveAll();
  CWindowImplWrap::CloseFrame(code);
}

LRESULT CMFrameWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Nothing may call back into the controls once they go: stop the queue and the package
  // thread while the window still exists.
  m_closing = true;
  // Cleared before the queue goes: a callback that arrives while the queue is being taken down
  // then posts nothing to a dying window.
  m_notifyWnd = nullptr;
  KillTimer(m_hWnd, kManualOptionTimer);
  m_descriptionFetcher.Stop();
  m_downloads.reset();
  m_packageRunner.Stop();
  RemovePropW(m_hWnd, kWindowMarker);
  return CWindowImplWrap::OnDestroy(uMsg, wParam, lParam, bHandled);
}

int CMFrameWnd::GetInstallPath(std::wstring& path) {
  return update_registry::GetProductInstallPath(&path) ? 1 : 0;
}

int CMFrameWnd::GetInstalledVersion(std::wstring& version) {
  return quenta::product::ReadUninstallKeyValue(quenta::product::ProductUninstallKey,
                                                L"DisplayVersion", &version)
             ? 1
             : 0;
}

// A value is dropped while the bar has not been looked up, or when the layout has none.
void CMFrameWnd::SetProgress(int value) {
  if (m_pProgress != nullptr) m_pProgress->SetValue(value);
}

// Called from OnInitWindow. Gathers the machine id and the installed version, asks the service,
// has the files checked where the decision depends on it, and then carries out the answer of
// DecideInitAction. Several branches close the window before this returns, so nothing that needs
// the window may be added after the switch.
void CMFrameWnd::InitCtrl() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  CUIModuleController* controller = Controller();
  m_strCpuId = controller->GetCpuIdHash();
  GetInstalledVersion(m_strCurVersion);
  // Both values must be set before the install branch below, which sends its reports at once.
  m_reporter.set_cpu_id(m_strCpuId);
  m_reporter.set_current_version(m_strCurVersion);
  UpdateInfo info = controller->GetUpdateInfo();
  const int mode = info.m_nMode;

  // Leaves before the install folder is looked up and before the query, so this mode needs
  // neither.
  if (mode == UPDATE_MODE_Install) {
    m_reporter.SendInstallReports(info);
    EndProgram(kExitDone);
    return;
  }
  m_pProgress = FindProgress(_T("ui_progress_tabpage3_updata"));
  // Every path below is built from the install folder: without one, nothing may start from
  // a drive root.
  if (!GetInstallPath(m_strInstallPath)) {
    UPLOG(L"no install path in the registry");
    AskSystemBox(m_hWnd, L"未找到Quenta的安装目录，请重新安装Quenta！", MB_OK | MB_ICONERROR);
    EndProgram(kExitDone);
    return;
  }

  const bool startOk = controller->Start() == 1;
  if (!startOk) UPLOG(L"Start faild!");
  // Read afresh, because the copy taken above is from before the query.
  info = controller->GetUpdateInfo();
  // Stays true when no check is made; DecideInitAction does not look at it in those cases.
  bool intact = true;
  if (InitNeedsFileCheck(mode, startOk)) {
    nsmvpc::CCheckForceUpdate check;
    intact = check.Check(m_strInstallPath, m_strInstallPath + L"\\secure") == 1;
  }
  switch (DecideInitAction(mode, startOk, info.m_bNeedUpdate, intact)) {
    case InitAction::kSendInstallReports:
    // The install mode has already returned above. What arrives here is a silent check with a flag
    // other than 0 or 1, or a mode that DecideInitAction has no case for.
    case InitAction::kNothing:
      EndProgram(kExitDone);
      break;
    case InitAction::kNetworkErrorClose:
      AskSystemBox(m_hWnd, L"网络异常，请检测网络！", MB_OK);
      CloseFrame(2);
      break;
    case InitAction::kExitNoUpgrade:
      EndProgram(UPDATE_EXIT_NoUpgrade);
      break;
    case InitAction::kAskRepair:
      AskRepair();
      break;
    case InitAction::kRelaunchUpdate:
      HandOver(L"-u");
      break;
    case InitAction::kShowSearchPage:
      // The second query blocks this thread: ask once the search page has been drawn.
      ShowPage(0);
      m_checkAfterFirstLayout = true;
      break;
    case InitAction::kShowNewVersionPage:
      // Remembers which road was taken, for page 6 to word its result: 2 reads as upgraded, 10 as
      // repaired.
      m_nUpdateState = 2;
      ShowPage(2);
      break;
    case InitAction::kRepair: {
      std::wstring name;
      std::wstring package;
      if (PackageFileName(info, &name)) package = m_strInstallPath + L"\\temp\\package\\" + name;
      // A package left by an earlier run saves the download when its CRC-32, written as unsigned
      // decimal, equals the service's text. A missing file is ruled out first, so no checksum is
      // taken of nothing.
      const bool reuse = !package.empty() && IsFile(package) &&
                         UIntToString(FileCrc32(package)) == info.m_strFileCrc32;
      // A repair downloads even when no newer version exists. With the flag left at 0,
      // StartPackageDownload would refuse and show a failure.
      info.m_bNeedUpdate = 1;
      controller->SetUpdateInfo(info);
      m_nUpdateState = 10;
      SetCtrlEnabled(_T("ui.sys.btn.close"), false);
      ShowPage(10);
      SetProgress(0);
      if (reuse) {
        PostApplyNotice(package);
      } else {
        StartPackageDownload();
        SetTimer(m_hWnd, kManualOptionTimer, 1000, nullptr);
      }
      break;
    }
  }
}

void CMFrameWnd::AskRepair() {
  m_nUpdateState = 10;
  const int answer = AskSystemBox(m_hWnd, L"检测到程序有部分文件已经损坏，请立即修复程序！",
                                  MB_YESNO | MB_ICONEXCLAMATION);
  // Any answer but Yes closes the window and leaves the files as they are.
  if (answer == IDYES) {
    HandOver(L"-f");
  } else {
    CloseFrame(2);
  }
}

// Ends this program whatever happens: with kExitDone once the other updater has started, with
// kExitFailed after telling the user why it has not. A caller should therefore return straight
// after it.
void CMFrameWnd::HandOver(const std::wstring& option) {
  switch (RelaunchFromTemp(option, m_strInstallPath)) {
    case RelaunchResult::kStarted:
      EndProgram(kExitDone);
      return;
    case RelaunchResult::kDeclined:
      AskSystemBox(m_hWnd, L"更新Quenta需要管理员权限。您已取消授权，本次未做任何更改。",
                   MB_OK | MB_ICONWARNING);
      break;
    case RelaunchResult::kFailed:
      AskSystemBox(m_hWnd, L"无法启动更新程序，请稍后重试或前往官网下载最新版本。",
                   MB_OK | MB_ICONERROR);
      break;
  }
  EndProgram(kExitFailed);
}

// The state is a step, not a tab number: 1, 2 and both failure pages share tab 1, 4 and 10 share
// tab 2, and 3 and 6 share tab 3. Some steps also act: 4 starts the download, 7 opens the browser
// and 8 asks the service again. Because tabs are shared, a step has to set the controls that an
// earlier step on the same tab may have changed.
int CMFrameWnd::ShowPage(int state) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  const UpdateInfo& info = Controller()->GetUpdateInfo();
  switch (state) {
    case 0:
      SelectTabItem(_T("ui.tab"), 0);
      SetCtrlEnabled(_T("ui_ctlr_btn_tabpage1_enter"), false);
      SetCtrlText(_T("ui_ctlr_label_tabpage1_version_tip"), _T("获取新版本中......"));
      SetCtrlText(_T("ui_ctlr_label_tabpage1_version_info_tip"),
                  _T("您还可前往官网获取最新版本进行覆盖安装"));
      break;
    case 1:
      SelectTabItem(_T("ui.tab"), 1);
      SetCtrlVisible(_T("ui_ctlr_tabpage2_bkimge_download"), false);
      SetCtrlVisible(_T("ui_ctlr_tabpage2_bkimge_nodownload"), true);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage2_enter"), false);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage2_again"), true);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage2_matter"), false);
      SetCtrlText(_T("ui_ctlr_label_tabpage2_version_tip"), _T("获取新版本失败！"));
      SetCtrlText(_T("ui_ctlr_label_tabpage2_version_info_tip"),
                  _T("请检查本地网络，关闭VPN等重新尝试更新。"));
      SetCtrlText(_T("ui_ctlr_label_tabpage2_version_info_tip1"),
                  _T("您还可以前往官网获取最新版本进行覆盖安装。"));
      break;
    case 2:
      // Shown by InitCtrl before any other page, so the tab's buttons still stand as the layout
      // defines them.
      SelectTabItem(_T("ui.tab"), 1);
      SetCtrlVisible(_T("ui_ctlr_label_tabpage2_version_info_tip1"), false);
      SetCtrlText(_T("ui_ctlr_label_tabpage2_version_tip"), _T("您有新版本待更新"));
      SetCtrlText(_T("ui_ctlr_label_tabpage2_version_info_tip"),
                  _T("您还可以前往官网获取最新版进行覆盖安装"));
      break;
    case 3: {
      SelectTabItem(_T("ui.tab"), 3);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage4_enter"), false);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage4_noupdate"), true);
      SetCtrlText(_T("ui_ctlr_label_tabpage4_version_tip"), _T("Quenta已为最新版本"));
      std::wstring version;
      GetInstalledVersion(version);
      SetCtrlText(_T("ui_ctlr_label_tabpage4_version_info_tip"), (L"版本号：" + version).c_str());
      break;
    }
    case 4:
      SelectTabItem(_T("ui.tab"), 2);
      // Switched off before the download starts: a start that fails at once shows a failure page,
      // which switches it on again.
      SetCtrlEnabled(_T("ui.sys.btn.close"), false);
      SetProgress(0);
      StartPackageDownload();
      SetTimer(m_hWnd, kManualOptionTimer, 1000, nullptr);
      break;
    case 5:
      SetCtrlText(_T("ui_label_tabpage3_updataprogress"), _T("正在安装..."));
      // The download's share of the bar ends at 80; PackageDone moves it on to 90 and 100.
      SetProgress(80);
      break;
    case 6:
      SelectTabItem(_T("ui.tab"), 3);
      SetCtrlEnabled(_T("ui.sys.btn.close"), true);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage4_enter"), true);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage4_noupdate"), false);
      if (m_nUpdateState == 2)
        SetCtrlText(_T("ui_ctlr_label_tabpage4_version_tip"), _T("Quenta已升级为最新版本"));
      else if (m_nUpdateState == 10)
        SetCtrlText(_T("ui_ctlr_label_tabpage4_version_tip"), _T("Quenta修复成功"));
      SetCtrlText(_T("ui_ctlr_label_tabpage4_version_info_tip"),
                  (L"版本号：" + info.m_strVersion).c_str());
      break;
    case 7: {
      // Redirection is switched for this thread only, and a 32-bit program then sees the real
      // system folder. It is put back right after the start, before a message box can let other
      // code run on this thread.
      PVOID redirection = nullptr;
      const BOOL off = Wow64DisableWow64FsRedirection(&redirection);
      // This copy may run elevated: the browser gets the user's rights, or is not opened.
      const std::wstring page = update_settings::GetDownloadPageUrl();
      UserStartRoad road = UserStartRoad::kDirect;
      const bool opened = OpenUrlAsUser(page, &road);
      if (off) Wow64RevertWow64FsRedirection(redirection);
      if (!opened) UPLOG(L"cannot open %s", page.c_str());
      if (road == UserStartRoad::kRefusedElevated)
        AskSystemBox(m_hWnd, (L"无法以当前用户的权限打开网页，请在浏览器中访问：" + page).c_str(),
                     MB_OK | MB_ICONINFORMATION);
      break;
    }
    case 8:
      // The search tab has been drawn before, so unlike in InitCtrl the query need not wait for
      // the first layout.
      SelectTabItem(_T("ui.tab"), 0);
      PostCheckNotice();
      break;
    case 9: {
      SelectTabItem(_T("ui.tab"), 4);
      // Only the first remark is shown; without one the empty text clears the box.
      SetCtrlText(_T("ui_ctlr_richedit_tabpage5_content"),
                  info.m_vecRemark.empty() ? _T("") : info.m_vecRemark.front().c_str());
      std::wstring version;
      GetInstalledVersion(version);
      SetCtrlText(_T("ui_ctlr_label_tabpage5_current_version"), (L"当前版本：" + version).c_str());
      break;
    }
    case 10:
      // Only dresses the progress tab. The download, or the reuse of a package, is started by
      // InitCtrl after this.
      SelectTabItem(_T("ui.tab"), 2);
      SetCtrlText(_T("ui_ctlr_label_tabpage3_version_tip"), _T("文件损坏，修复中..."));
      break;
    case kPageDownloadFailed:
    case kPageUpdateFailed:
      // Both failures share one layout and differ in two texts. The retry button shown here
      // relaunches the updater, while the one on page 1 only repeats the query.
      SelectTabItem(_T("ui.tab"), 1);
      KillTimer(m_hWnd, kManualOptionTimer);
      SetCtrlEnabled(_T("ui.sys.btn.close"), true);
      SetCtrlVisible(_T("ui_ctlr_tabpage2_bkimge_download"), false);
      SetCtrlVisible(_T("ui_ctlr_tabpage2_bkimge_nodownload"), true);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage2_enter"), false);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage2_again"), false);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage2_matter"), false);
      SetCtrlVisible(_T("ui_ctlr_label_tabpage2_version_info_tip1"), false);
      SetCtrlVisible(_T("ui_ctlr_layout_download"), true);
      SetCtrlVisible(_T("ui_ctlr_btn_tabpage2_again_download"), true);
      SetCtrlText(_T("ui_ctlr_label_tabpage2_version_tip"),
                  state == kPageDownloadFailed ? _T("软件下载失败！") : _T("软件更新失败！"));
      SetCtrlText(_T("ui_ctlr_label_tabpage2_version_info_tip"),
                  state == kPageDownloadFailed ? _T("请检查本地网络，关闭VPN等重新尝试更新。")
                                               : _T("请关闭正在运行的Quenta后重新尝试更新。"));
      break;
    default:
      break;
  }
  return 1;
}

void CMFrameWnd::ShowFailure(int page) {
  // Both are cleared before the page appears, because OnBNClick refuses to close the window while
  // either is set. The queue is not touched here: a caller that still has tasks in it calls
  // RemoveAll first.
  m_applying = false;
  m_pending.clear();
  ShowPage(page);
}

// Branches that end the window return at once, so the base class's handler does not run on a
// closing frame. Branches that only change the page go on to it. A click without a sender has an
// empty name and matches no branch.
void CMFrameWnd::OnBNClick(TNotifyUI& msg) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  const CDuiString name = msg.pSender != nullptr ? msg.pSender->GetName() : CDuiString();
  if (name == _T("ui_ctlr_btn_tabpage2_again")) {
    ShowPage(8);
  } else if (name == _T("ui_option_tabpage3_manual")) {
    ShowPage(7);
  } else if (name == _T("ui_ctlr_btn_tabpage2_matter")) {
    ShowPage(9);
  } else if (name == _T("ui_ctlr_btn_tabpage2_enter") || name == _T("ui_ctlr_btn_tabpage5_enter")) {
    ShowPage(4);
  } else if (name == _T("ui_ctlr_btn_tabpage4_noupdate")) {
    CloseFrame(2);
    return;
  } else if (name == _T("ui_ctlr_btn_tabpage2_again_download")) {
    // The failed run is not resumed in this process. A fresh updater is started in the same mode,
    // so its file and byte counts begin anew.
    const int mode = Controller()->GetUpdateInfo().m_nMode;
    if (mode == UPDATE_MODE_Update) {
      HandOver(L"-u");
    } else if (mode == UPDATE_MODE_Repair) {
      HandOver(L"-f");
    } else {
      CloseFrame(2);
    }
    return;
  } else if (name == _T("ui_ctlr_btn_tabpage4_enter")) {
    const std::wstring launcher = m_strInstallPath + L"\\tenrik.exe";
    if (IsFile(launcher)) {
      // This copy runs elevated; the client must not.
      UserStartRoad road = UserStartRoad::kDirect;
      if (!StartProgramAsUser(launcher, std::wstring(), &road)) {
        UPLOG(L"cannot start %s", launcher.c_str());
        if (road == UserStartRoad::kRefusedElevated) TellStartClientByHand(m_hWnd);
      }
    } else {
      UPLOG(L"The main program was not found.");
    }
    // The update is in place whether or not the client could be started, so this is still a normal
    // end.
    EndProgram(kExitDone);
    return;
  } else if (name == _T("ui.sys.btn.close") && (m_applying || !m_pending.empty())) {
    // Disabled while a download runs or a package is applied; Alt+F4 comes this way too.
    return;
  }
  CWindowImplWrap::OnClick(msg);
}

LRESULT CMFrameWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = FALSE;
  if (wParam != kManualOptionTimer) return 0;
  bHandled = TRUE;
  // The count is tested before it is raised. From 0, with a tick each 1000 ms, the fourth tick
  // finds 3, so the manual option appears after about four seconds.
  if (m_nTimerTicks == 3) {
    // The result page has an option of the same name, first in the layout: show the progress
    // page's own.
    CControlUI* option = nullptr;
    auto* tab = FindAs<CTabLayoutUI>(_T("ui.tab"), _T("TabLayout"));
    if (tab != nullptr && tab->GetItemAt(2) != nullptr)
      option = FindSubCtrl(tab->GetItemAt(2), _T("ui_option_tabpage3_manual"));
    if (option != nullptr) option->SetVisible(true);
    m_nTimerTicks = 0;
    KillTimer(m_hWnd, kManualOptionTimer);
  }
  ++m_nTimerTicks;
  return 0;
}

void CMFrameWnd::HandleUIMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  if (code == kNoticeCheck) {
    // Only the checks this window asked for: the notice may come from any program.
    if (m_pendingChecks == 0) return;
    // Used up whatever follows, even when the window is closing or the query fails, so one request
    // lets exactly one notice through.
    --m_pendingChecks;
    if (m_closing) return;
    CUIModuleController* controller = Controller();
    if (controller->Start() != 1) {
      UPLOG(L"Start faild!");
      ShowPage(1);
      return;
    }
    const UpdateInfo info = controller->GetUpdateInfo();
    if (info.m_bNeedUpdate == 1) {
      // The user id follows a comma, where ParseUpdateCommandLine splits: id 42 gives "-u,42". An
      // empty id gives "-u,", which the parser takes as well.
      HandOver(L"-u," + info.m_strUserId);
    } else if (info.m_bNeedUpdate == 0) {
      m_nUpdateState = 3;
      ShowPage(3);
    }
    return;
  }
  if (code == kNoticeApply) {
    // lParam names an entry this window queued; anything else (a pointer, a stale or made-up
    // id from another program) is ignored.
    auto queued = m_applyQueue.find(lParam);
    if (queued == m_applyQueue.end()) return;
    // The path is copied before erase destroys it. Removing the entry before applying means that
    // the same id, arriving twice, starts nothing the second time.
    const std::wstring path = queued->second;
    m_applyQueue.erase(queued);
    if (!m_closing && !m_applying) ApplyPackage(path);
    return;
  }
  bHandled = FALSE;
}

void CMFrameWnd::HandleUIMessageEx(WORD, WORD, LPARAM, BOOL& bHandled) { bHandled = TRUE; }

LRESULT CMFrameWnd::OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  // The messages handled here carry no data. The handler looks for the result where the helper
  // left it, so a late or repeated post finds nothing and does nothing.
  switch (uMsg) {
    case kMsgDownloadProgress:
    case kMsgDownloadFinish:
    case kMsgDownloadStop:
      // A wake-up only: what happened is in the mailbox the queue's callbacks filled.
      DrainDownloadMail();
      return 0;
    case kMsgDescriptionDone: {
      DescriptionOutcome list;
      if (!m_descriptionFetcher.TakeOutcome(&list)) return 0;  // no fetch has ended
      if (!m_closing) StartSingleFileDownloads(std::move(list));
      return 0;
    }
    case kMsgPackageDone: {
      PackageOutcome outcome;
      if (!m_packageRunner.TakeOutcome(&outcome)) return 0;  // no package run has ended
      PackageDone(outcome.verdict, outcome.exitCode);
      return 0;
    }
    default:
      bHandled = FALSE;
      return 0;
  }
}

// ---- downloads ----

void CMFrameWnd::PostDownloadMail(const DownloadMail& mail, UINT wakeUp) {
  // Read once into a local, so that the test and the post use the same handle even if OnDestroy
  // clears the member in between.
  const HWND target = m_notifyWnd;
  if (target == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(m_mailLock);
    // Progress notices of one task follow each other closely: the newest one is enough.
    if (mail.kind == DownloadMail::kProgress && !m_mail.empty() &&
        m_mail.back().kind == DownloadMail::kProgress) {
      // Merging with the last entry alone keeps the order: progress, progress, finish becomes
      // progress, finish, and no progress is moved past a finish.
      m_mail.back() = mail;
    } else {
      m_mail.push_back(mail);
    }
  }
  ::PostMessageW(target, wakeUp, 0, 0);
}

void CMFrameWnd::OnDownLoadProgress(DWORD idLow, DWORD idHigh, DWORD done, DWORD total) {
  // The 64-bit task id arrives as two halves. It is put together here, so that it can be looked up
  // in m_pending under the id AddTask gave.
  PostDownloadMail({DownloadMail::kProgress, MakeTaskId(idLow, idHigh), done, total},
                   kMsgDownloadProgress);
}

void CMFrameWnd::OnDownLoadFinish(DWORD idLow, DWORD idHigh) {
  PostDownloadMail({DownloadMail::kFinish, MakeTaskId(idLow, idHigh), 0, 0}, kMsgDownloadFinish);
}

void CMFrameWnd::OnDownLoadStop(DWORD idLow, DWORD idHigh) {
  PostDownloadMail({DownloadMail::kStop, MakeTaskId(idLow, idHigh), 0, 0}, kMsgDownloadStop);
}

void CMFrameWnd::DrainDownloadMail() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  std::deque<DownloadMail> mail;
  {
    std::lock_guard<std::mutex> hold(m_mailLock);
    // Taking everything in one swap holds the lock only for a moment, not while files are checked
    // and renamed. One drain may serve several posts; the later ones then find the mailbox empty.
    mail.swap(m_mail);
  }
  for (const DownloadMail& entry : mail) {
    // Tested again for each entry, in case handling the one before has led to the window closing.
    if (m_closing) return;
    switch (entry.kind) {
      case DownloadMail::kProgress: {
        // Only tasks of the running download move the bar.
        if (m_pending.find(entry.taskId) == m_pending.end()) break;
        const int percent =
            DownloadPercent(entry.done, entry.total, static_cast<ULONGLONG>(m_nFinishedBytes),
                            static_cast<ULONGLONG>(m_nTotalBytes));
        // Keeps the running file's size, which DownloadFinished adds to m_nFinishedBytes. With 300
        // bytes in all and a first file of 100 done, 50 bytes of the second give (50 + 100) / 300
        // * 80 = 40.
        if (entry.done != 0 && entry.total != 0)
          m_nCurrentFileBytes = static_cast<long long>(entry.total);
        if (percent >= 0) SetProgress(percent);
        break;
      }
      case DownloadMail::kFinish:
        DownloadFinished(entry.taskId);
        break;
      case DownloadMail::kStop:
        DownloadStopped(entry.taskId);
        break;
    }
  }
}

void CMFrameWnd::PostCheckNotice() {
  // Counted before the call, so that a notice handled at once already finds its count. It is taken
  // back when the call returns 0; otherwise the next notice from elsewhere would pass as one this
  // window asked for.
  ++m_pendingChecks;
  if (NotifyObservers(Controller()->subject(), kNoticeCheck, 0, 0) == 0) --m_pendingChecks;
}

void CMFrameWnd::PostApplyNotice(const std::wstring& path) {
  // Ids count upward, so a notice left over from an earlier entry cannot name a later one.
  const LPARAM id = ++m_lastApplyId;
  m_applyQueue[id] = path;
  // A return of 0 removes the entry, so no path stays queued that no notice will ask for.
  if (NotifyObservers(Controller()->subject(), kNoticeApply, 0, id) == 0) m_applyQueue.erase(id);
}

// The update type chooses the road. An incremental update first fetches a list and goes on in
// StartSingleFileDownloads; a full one queues its single file here. Both meet again in
// DownloadFinished. Refusals after the busy test go through ShowFailure, which gives the user a
// retry and the close button back.
void CMFrameWnd::StartPackageDownload() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  const UpdateInfo info = Controller()->GetUpdateInfo();
  // One run at a time: a second click while files come in starts nothing.
  if (!m_pending.empty() || m_applying || m_descriptionFetcher.busy()) return;
  if (info.m_bNeedUpdate == 0) {
    // The service's latest answer holds no update: nothing will come, so the page must not
    // wait with the close button off.
    UPLOG(L"no update to download");
    ShowFailure(kPageDownloadFailed);
    return;
  }
  if (info.m_nUpdateType == kUpdateTypeIncremental) {
    OutputDebugStringA("UPDATE_MODEL_Incremental\n");
    // The service may keep the window waiting: the list comes back as kMsgDescriptionDone.
    m_descriptionFetcher.Start(m_hWnd, kMsgDescriptionDone, m_strInstallPath);
    return;
  }
  OutputDebugStringA("UPDATE_MODEL_full\n");
  m_nTotalFiles = 1;
  m_nTotalBytes = info.m_nFileSize;
  std::wstring name;
  if (!PackageFileName(info, &name)) {
    UPLOG(L"no usable package name in %s", info.m_strUrl.c_str());
    ShowFailure(kPageDownloadFailed);
    return;
  }
  const std::wstring package = BuildTempDir(m_strInstallPath, kTempPackage, true) + L"\\" + name;
  // Both the finished and the partial file of an earlier run are removed, so nothing old is taken
  // for this download's result.
  if (IsFile(package)) DeleteFileW(package.c_str());
  if (IsFile(package + L".temp")) DeleteFileW((package + L".temp").c_str());
  // The empty digest goes with singleFile false: a full package is not compared by MD5 but checked
  // by CheckFullPackage before it runs.
  if (!AddDownload(info.m_strUrl, package, std::string(), false)) {
    UPLOG(L"download refused: %s", info.m_strUrl.c_str());
    ShowFailure(kPageDownloadFailed);
  }
}

void CMFrameWnd::StartSingleFileDownloads(DescriptionOutcome list) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (!list.ok || list.files.empty()) {
    UPLOG(L"nothing to download");
    ShowFailure(kPageDownloadFailed);
    return;
  }
  m_nTotalBytes += list.totalBytes;
  std::wstring folder = BuildTempDir(m_strInstallPath, kTempUpdate, true);
  // Leftovers must go first. FinishUpdate copies whatever tree it finds here, and refuses it whole
  // when a ".temp" file remains.
  DeleteFiles(folder, true);
  folder += L"\\" + GetLastPathPart(m_strInstallPath);
  m_nTotalFiles = static_cast<int>(list.files.size());
  // All or nothing: a single path that cannot be joined, or a download that is refused, drops the
  // tasks queued so far, so no partial set is applied.
  for (const UpdateFileItem& file : list.files) {
    std::wstring local;
    if (!update_path::JoinInsideFolder(folder, file.m_strFullPathName, &local) ||
        !AddDownload(file.m_strDownUrl, local, file.m_strMd5, true)) {
      UPLOG(L"download refused: %s", file.m_strFullPathName.c_str());
      m_downloads->RemoveAll();
      ShowFailure(kPageDownloadFailed);
      return;
    }
  }
}

bool CMFrameWnd::AddDownload(const std::wstring& url, const std::wstring& finalPath,
                             const std::string& md5, bool singleFile) {
  if (!m_downloads->IsRunning()) m_downloads->Start(1);
  // The data goes to a ".temp" name, so an unfinished file does not carry the final one.
  const LONGLONG id = m_downloads->AddTask(url, finalPath + L".temp");
  if (id == 0) return false;
  // The finish notice cannot overtake this entry: the callbacks only fill the mailbox, and this
  // same thread empties it later.
  m_pending[id] = PendingFile{md5, finalPath, singleFile};
  return true;
}

void CMFrameWnd::DownloadFinished(LONGLONG taskId) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (m_closing || !m_downloads) return;
  ZDownLoadTaskInfo task;
  // Asked before RemoveTask, because the local path is still needed once the task is gone.
  if (!m_downloads->GetTaskInfo(taskId, &task)) return;
  // Removed here, on the window's thread, never inside a queue notice.
  m_downloads->RemoveTask(taskId);
  auto found = m_pending.find(taskId);
  // A task missing here belongs to a run that ShowFailure has already given up, so its file is not
  // used.
  if (found == m_pending.end()) return;
  const PendingFile file = found->second;
  m_pending.erase(found);
  if (file.singleFile) {
    // Every single file matches its listed digest, and code is signed by our publisher.
    const PackageVerdict verdict =
        CheckSingleFile(task.localPath, file.finalPath, file.md5, GetModulePath());
    if (verdict != PackageVerdict::kOk) {
      UPLOG(L"downloaded file refused (%s): %s", PackageVerdictText(verdict),
            task.localPath.c_str());
      // The refused file is deleted and the remaining downloads are dropped, since an update
      // lacking one file must not be applied.
      DeleteFileW(task.localPath.c_str());
      m_downloads->RemoveAll();
      ShowFailure(kPageDownloadFailed);
      return;
    }
    // A single file of an incremental update lands under its own name.
    if (!MoveFileExW(task.localPath.c_str(), file.finalPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      UPLOG(L"cannot rename %s: %s", task.localPath.c_str(),
            Win32ErrorText(GetLastError()).c_str());
      m_downloads->RemoveAll();
      ShowFailure(kPageDownloadFailed);
      return;
    }
  } else if (!CopyFileW(task.localPath.c_str(), file.finalPath.c_str(), FALSE)) {
    UPLOG(L"cannot copy %s: %s", task.localPath.c_str(), Win32ErrorText(GetLastError()).c_str());
    // No RemoveAll is needed: the full package was the only task of its run and has been removed
    // above.
    ShowFailure(kPageDownloadFailed);
    return;
  }
  ++m_nFinishedFiles;
  m_nFinishedBytes += m_nCurrentFileBytes;
  // With three files listed, the notice goes out after the third. For an incremental update the
  // path only names the last file; ApplyPackage ignores it and works on the whole tree.
  if (m_nFinishedFiles == m_nTotalFiles) PostApplyNotice(file.finalPath);
}

void CMFrameWnd::DownloadStopped(LONGLONG taskId) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // One stopped file fails the whole run. Stop notices of the other tasks that arrive afterwards
  // end at this test, because ShowFailure has emptied m_pending.
  if (m_closing || m_pending.find(taskId) == m_pending.end()) return;
  UPLOG(L"download failed");
  if (m_downloads) m_downloads->RemoveAll();
  ShowFailure(kPageDownloadFailed);
}

// ---- applying ----

void CMFrameWnd::ApplyPackage(const std::wstring& packagePath) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // While this is set the window cannot be closed by its button, a further apply notice is ignored
  // and no download starts. Failures clear it through ShowFailure; the two successful ends clear
  // it themselves.
  m_applying = true;
  KillTimer(m_hWnd, kManualOptionTimer);
  SetCtrlEnabled(_T("ui.sys.btn.close"), false);
  // Comes before either road, because files held open by a running client could not be replaced.
  if (!EndProcessesNamed(ProductProcessNames())) {
    UPLOG(L"a client process could not be ended");
    ShowFailure(kPageUpdateFailed);
    return;
  }
  const UpdateInfo info = Controller()->GetUpdateInfo();
  if (info.m_nUpdateType == kUpdateTypeIncremental) {
    std::wstring source = BuildTempDir(m_strInstallPath, kTempUpdate, true) + L"\\" +
                          GetLastPathPart(m_strInstallPath);
    for (wchar_t& c : source)
      if (c == L'/') c = L'\\';
    if (!FinishUpdate(source, m_strInstallPath, info.m_strVersion)) {
      ShowFailure(kPageUpdateFailed);
      return;
    }
    const std::wstring manager = m_strInstallPath + L"\\mvcloudmgr.exe";
    // The manager lies outside this suite; a missing one is not started (and not reported).
    // This copy runs elevated; the manager gets the user's normal rights.
    UserStartRoad road = UserStartRoad::kDirect;
    if (manager.size() < MAX_PATH && IsFile(manager) &&
        !StartProgramAsUser(manager, std::wstring(), &road)) {
      UPLOG(L"cannot start %s", manager.c_str());
      if (road == UserStartRoad::kRefusedElevated) TellStartClientByHand(m_hWnd);
    }
    // Cleared before page 6 switches the close button on, or OnBNClick would still turn the click
    // away.
    m_applying = false;
    SetProgress(100);
    ShowPage(6);
    return;
  }
  ShowPage(5);
  // Kept because the done message names no file, and PackageDone has to log the path or delete it.
  m_packagePath = packagePath;
  // This returns while the package is still being checked and run; PackageDone continues when the
  // message arrives. The running program's own path is passed as the signer the package's
  // publisher must match.
  m_packageRunner.Start(m_hWnd, kMsgPackageDone, packagePath, info.m_strFileCrc32, GetModulePath());
}

void CMFrameWnd::PackageDone(PackageVerdict verdict, DWORD exitCode) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (m_closing) return;
  if (verdict != PackageVerdict::kOk) {
    UPLOG(L"package refused (%s): %s", PackageVerdictText(verdict), m_packagePath.c_str());
    // Deleted so that a later repair does not find it and use it again. To the user this counts as
    // a failed download, not a failed installation.
    DeleteFileW(m_packagePath.c_str());
    ShowFailure(kPageDownloadFailed);
    return;
  }
  // STILL_ACTIVE is 259, so a package that could not be started or outlived the wait ends up here
  // too, along with one that reported an error.
  if (exitCode != 0) {
    // The package stays for a retry; nothing is reported as done.
    UPLOG(L"the package ended with %lu", static_cast<unsigned long>(exitCode));
    ShowFailure(kPageUpdateFailed);
    return;
  }
  SetProgress(90);
  SetCtrlText(_T("ui_label_tabpage3_updataprogress"), _T("最后处理..."));
  UpdateInfo info = Controller()->GetUpdateInfo();
  // The version is read again through the callback, because the package may have written a new one
  // to the registry since InitCtrl read it. The lambda uses this window, so it must not be kept
  // beyond the window's life.
  m_reporter.SendAfterPackageReports(info, true, [this]() {
    GetInstalledVersion(m_strCurVersion);
    return m_strCurVersion;
  });
  // Stored before page 6, which takes the version it shows from the controller.
  Controller()->SetUpdateInfo(info);
  m_applying = false;
  SetProgress(100);
  ShowPage(6);
}
