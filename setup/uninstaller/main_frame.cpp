/*
 * Runs the four-page wizard as a chain of clicks and posted messages. The clicks lead to
 * StartRemoval, which hands the work to job_; the finish message leads to OnFinished, which queues
 * the report on frame_thread_; HandlePack sends it there and posts back, and ShowLastPage ends the
 * chain. removal_started_ and report_queued_ are touched on the UI thread only and let each end be
 * taken once, while report_ended_ crosses between the threads. Tab indexes count from 0, so page 1
 * is index 0 and page 4 is index 3.
 */
#include "setup/uninstaller/main_frame.h"

#include <cstdio>

#include "foundation/core/machine_info.h"
#include "setup/common/module_controller.h"
#include "setup/uninstaller/uninstall_log.h"
#include "window_base/control_name.h"
#include "window_base/ui_prompt.h"

using namespace DuiLib;

namespace uninstall {

namespace {

constexpr wchar_t kTab[] = L"ui.tab";
constexpr wchar_t kCloseButton[] = L"ui.sys.btn.close";
constexpr wchar_t kReasonEdit[] = L"ui_ctlr_Richedit_tabpage2_reason";
constexpr wchar_t kReasonCombo[] = L"ui_ctrl_combo_tabpage2_reason";
constexpr wchar_t kKeepCheck[] = L"ui_ctrl_check_tabpage1_reserve";
constexpr wchar_t kProgress[] = L"ui_progress_tabpage3_uninstall";
constexpr wchar_t kProgressLabel[] = L"ui_label_tabpage3_installprogress";

using quenta::ui::NameIs;

}  // namespace

// Looks the button up page by page, since the shared name cannot tell one page's button from
// another's. Pages without it are skipped, and nothing happens when the skin has no tab control.
void CMFrameWnd::SetCloseButtonsEnabled(bool enabled) {
  // Every page has its own close button under the same name.
  CTabLayoutUI* tab = static_cast<CTabLayoutUI*>(
      FindCtrl(kTab) ? FindCtrl(kTab)->GetInterface(L"TabLayout") : nullptr);
  if (tab == nullptr) return;
  for (int i = 0; i < tab->GetCount(); ++i) {
    if (CControlUI* button = FindSubControlByName(tab->GetItemAt(i), kCloseButton)) {
      button->SetEnabled(enabled);
    }
  }
}

DUI_BEGIN_MESSAGE_MAP(CMFrameWnd, CWindowImplWrap)
DUI_ON_MSGTYPE(_T("click"), CMFrameWnd::OnBNClick)
DUI_ON_MSGTYPE_HANDLED(_T("optselectchanged"), CMFrameWnd::OnOptionSelect)
DUI_ON_MSGTYPE(_T("comboitemselect"), CMFrameWnd::OnReasonSelect)
DUI_END_MESSAGE_MAP()

CMFrameWnd::CMFrameWnd(setup::UninstallTargets targets) : job_(std::move(targets)) {
  frame_thread_.SetPackHandle(this);
}

CMFrameWnd::~CMFrameWnd() {
  // A report waiting on a silent service must not hold up the end of the program.
  report_.Cancel();
  // Members are destroyed in reverse order of declaration, so params_ and report_ go before
  // frame_thread_. The thread has to end here, while what HandlePack uses still exists. It may
  // never have run: OnFinished starts it on demand.
  if (frame_thread_.IsRunning()) frame_thread_.Stop();
  PostQuitMessage(0);
}

LPCTSTR CMFrameWnd::GetWindowClassName() const { return L"MVINSTALL"; }

CDuiString CMFrameWnd::GetSkinFile() { return L"IDX_MAINFRAME"; }

void CMFrameWnd::OnInitWindow() {
  // The value is not zero, so a null from GetPropW can only mean that the window has no marker
  // yet.
  SetPropW(m_hWnd, kWindowMarkerName, reinterpret_cast<HANDLE>(kWindowMarkerValue));
  CWindowImplWrap::OnInitWindow();  // attaches to the controller's subject
  // The choices of page 1 are marked by their pictures; a dotted focus box would only clutter.
  for (LPCTSTR name : {L"ui_tabpage1_radio_update", L"ui_tabpage1_radio_restore",
                       L"ui_tabpage1_radio_unstall", kKeepCheck}) {
    SetCtrlDrawFocusRect(name, false);
  }
  InitStatistics();
}

void CMFrameWnd::InitStatistics() {
  BuildUninstallParams();
  if (CRichEditUI* reason = FindRichEdit(kReasonEdit)) {
    // The limit and the hint text below name the same number, 120; change them together.
    reason->SetLimitText(120);
    reason->SetText(L"请输入120字以内");
  }
  SelectTabItem(kTab, 0);
}

void CMFrameWnd::BuildUninstallParams() {
  const quenta::product::ProductInfo product =
      setup::CUIModuleController::Instance()->GetProductInfo();
  MachineFacts facts;
  // The outcome is still unknown here; OnFinished adds it with SetReportResult before it queues
  // the report.
  params_ = setup::BuildUninstallParams(
      product.display_version, CpuIdHashOf(MachineFacts::GetMachineId(), facts.GetFirstMac()));
}

void CMFrameWnd::OnBNClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (NameIs(sender, L"ui.sys.btn.min")) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return;
  }
  if (NameIs(sender, L"ui_ctlr_btn_tabpage1_cancel") ||
      NameIs(sender, L"ui_ctlr_btn_tabpage4_uninstall_succ")) {
    CloseFrame(IDCANCEL);
  } else if (NameIs(sender, L"ui_ctlr_btn_tabpage1_next")) {
    SelectTabItem(kTab, 1);
  } else if (NameIs(sender, L"ui_ctlr_btn_tabpage2_uninstall")) {
    const std::wstring folder =
        setup::CUIModuleController::Instance()->GetProductInfo().install_path;
    // Tested at the click, before the page changes: the user stays on page 2 and can press the
    // button again once the programs are closed.
    if (!setup::FindRunningSuitePrograms(folder).empty()) {
      quenta::ui::PromptRequest request;
      request.kind = quenta::ui::PromptKind::kSystemBox;
      request.parent = m_hWnd;
      request.text = std::wstring(setup::kUninstallProductName) + L"正在运行！";
      request.title = L"提示：";
      request.flags = MB_OK;
      quenta::ui::ShowPrompt(request);
      return;
    }
    StartRemoval();
  } else if (NameIs(sender, kCloseButton) && job_.busy()) {
    return;  // the removal runs to its end first
  }
  CWindowImplWrap::OnClick(msg);
}

void CMFrameWnd::StartRemoval() {
  // The choice must reach the job before it starts: a ticked keep box gives 0, an unticked one 1.
  job_.set_remove_all(GetCheckBoxCheck(kKeepCheck) ? 0 : 1);
  SetCloseButtonsEnabled(false);
  SelectTabItem(kTab, 2);
  // On a failed start OnFinished is called directly, which enables the close buttons again and
  // still reports the failure.
  if (!job_.Start(setup::kUninstallProductName, m_hWnd)) {
    setup::UninstallLog(L"the uninstall job cannot start");
    OnFinished(setup::UninstallResult::kFailed);
    return;
  }
  // Setting this after Start loses no finish: a message posted by the job's thread waits in the
  // queue until this method has returned to the message loop.
  removal_started_ = true;
}

void CMFrameWnd::OnReasonSelect(TNotifyUI&) {
  CComboUI* combo = FindCombo(kReasonCombo);
  if (combo == nullptr) return;
  const bool placeholder = combo->GetText().CompareNoCase(L"--请选择--") == 0;
  combo->SetItemSelectedTextColor(placeholder ? 0xFF999999 : 0xFF000000);
  combo->Invalidate();
}

void CMFrameWnd::OnOptionSelect(TNotifyUI& msg, bool& handled) {
  handled = NameIs(msg.pSender, L"ui_ctrl_opt_mframe_spacemgr");
}

LRESULT CMFrameWnd::OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = FALSE;
  // Any program on the desktop can post these: each counts only while this window's own work
  // runs, with the figures and the result that work itself holds, never the message's.
  if (uMsg == setup::WM_UNINSTALL_PROGRESS) {
    if (removal_started_) {
      int done = 0, total = 0;
      job_.LastProgress(&done, &total);
      OnProgress(static_cast<WPARAM>(done), static_cast<LPARAM>(total));
    }
  } else if (uMsg == setup::WM_UNINSTALL_FINISH) {
    setup::UninstallResult result = setup::UninstallResult::kFailed;
    // The flag is cleared before OnFinished runs, so a repeated finish message cannot queue a
    // second report.
    if (removal_started_ && job_.Finished(&result)) {
      removal_started_ = false;
      OnFinished(result);
    }
  } else if (uMsg == WM_UNINSTALL_REPORTED) {
    // Both flags are needed: one says that a report is awaited, the other that HandlePack is
    // through with it. A message that comes too early is dropped, and the one HandlePack posts
    // still finds both set.
    if (report_queued_ && report_ended_) {
      report_queued_ = false;
      ShowLastPage();
    }
  }
  return 0;
}

LRESULT CMFrameWnd::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Disabled buttons stop clicks only; WM_CLOSE also comes from Alt+F4 or the taskbar, so it is
  // swallowed here.
  if (job_.busy()) {
    bHandled = TRUE;
    return 0;
  }
  return CWindowImplWrap::OnClose(uMsg, wParam, lParam, bHandled);
}

void CMFrameWnd::OnProgress(WPARAM done, LPARAM total) {
  // Guards the division below. With 7 of 8 done the ratio is 0.875: the bar's cast cuts 87.5 to
  // 87, while the label's format rounds it to 88.
  if (total <= 0) return;
  float ratio = static_cast<float>(static_cast<UINT>(done)) / static_cast<float>(total);
  if (ratio > 1.0f) ratio = 1.0f;
  if (CProgressUI* bar = FindProgress(kProgress)) {
    bar->SetValue(static_cast<int>(ratio * 100));
    bar->Invalidate();
  }
  wchar_t text[260] = {};
  // _snwprintf writes no terminator when it fills its count, so the last of the 260 zeroed
  // characters is kept out of its reach.
  _snwprintf(text, 259, L"卸载进度：%.f%%", ratio * 100);
  SetCtrlText(kProgressLabel, text);
}

void CMFrameWnd::OnFinished(setup::UninstallResult result) {
  result_ = result;
  SetCloseButtonsEnabled(true);
  setup::SetReportResult(&params_, result == setup::UninstallResult::kRemoved);
  SetCtrlText(kProgressLabel, L"正在完成卸载……");
  // The report may wait up to its time-outs: the window stays responsive meanwhile.
  if (frame_thread_.IsRunning() || frame_thread_.Start()) {
    // Both flags are set before the pack is posted, because the work thread may finish at once and
    // a later reset would wipe out its report_ended_.
    report_ended_ = false;
    report_queued_ = true;
    if (frame_thread_.PostPack(WorkPack(kReportCommand, reinterpret_cast<INT_PTR>(m_hWnd)))) {
      return;
    }
    report_queued_ = false;
  }
  setup::UninstallLog(L"the uninstall report cannot be queued");
  ShowLastPage();
}

void CMFrameWnd::HandlePack(WorkPack* pack) {
  if (pack == nullptr || pack->command != kReportCommand) return;
  bool accepted = false;
  // An exception must not skip the lines below: without the flag and the message the wizard would
  // never reach its last page.
  try {
    accepted = report_.SendUninstallReport(params_);
  } catch (...) {
    setup::UninstallLog(L"the uninstall report stopped on an exception");
  }
  report_ended_ = true;
  ::PostMessageW(reinterpret_cast<HWND>(pack->param1), WM_UNINSTALL_REPORTED, accepted ? 1 : 0, 0);
}

void CMFrameWnd::ShowLastPage() {
  // After a successful removal the skin's own texts stay; the other results replace title, lines
  // and button caption.
  if (result_ != setup::UninstallResult::kRemoved) {
    SetCtrlText(L"ui_label_tabpage4_title", L"卸载失败");
    SetCtrlAttribute(L"ui_label_tabpage4_title", L"textcolor", L"#FFE5484D");
    if (result_ == setup::UninstallResult::kNotInstalled) {
      SetCtrlText(L"ui_label_tabpage4_line1", L"没有找到已安装的Quenta，");
      SetCtrlText(L"ui_label_tabpage4_line2", L"没有删除任何文件。");
    } else if (result_ == setup::UninstallResult::kUnsafeFolder) {
      SetCtrlText(L"ui_label_tabpage4_line1", L"登记的安装目录不是Quenta的程序目录，");
      SetCtrlText(L"ui_label_tabpage4_line2", L"为保护您的文件，没有删除任何文件。");
    } else {
      SetCtrlText(L"ui_label_tabpage4_line1", L"卸载过程中出现错误，");
      SetCtrlText(L"ui_label_tabpage4_line2", L"请稍后重新运行卸载程序。");
    }
    SetCtrlText(L"ui_ctlr_btn_tabpage4_uninstall_succ", L"关闭");
  }
  SelectTabItem(kTab, 3);
}

}  // namespace uninstall
