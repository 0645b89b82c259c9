// The login window itself: its life, the click dispatch, the routing of its messages and the
// access to its controls.
#include "rdo/qvrdo/login_frame.h"

#include "rdo/qvrdo/login_controls.h"
#include "rdo/qvrdo/single_instance.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/vnc/vnc_connector.h"

using namespace DuiLib;

namespace mvrdo {

// The owner, every window and the viewer know these messages by their own names.
static_assert(kLoginForwardedRequest == kMsgForwardedRequest);
static_assert(kLoginVncNotice == vnc::kVncViewerNotifyMessage);

// The window edits its own copy of the request's entry, and that copy goes back only on answer 1,
// so a cancelled dialog leaves `result` as the caller had it. `request.entry`, `result` and
// `request.centre` may each be null.
int RunLoginFrame(const LoginRequest& request, ServerHistoryEntry* result) {
  CLoginFrame frame;
  if (request.entry != nullptr) frame.entry = *request.entry;
  frame.title = request.title;
  frame.editMode = request.edit_mode ? 1 : 0;
  frame.vncAllowed = request.vnc_allowed;
  const UINT answer = request.parent != nullptr
                          ? frame.ShowModalFrame(request.parent)
                          : frame.ShowModalFrameAt(request.x, request.y, nullptr);
  if (answer == 1 && result != nullptr) *result = frame.entry;
  // The centre can still be read after the window has gone because OnFinalMessage stored it in the
  // frame object, which lives on this function's stack.
  if (answer == 1 && request.centre != nullptr) *request.centre = {frame.centreX, frame.centreY};
  return static_cast<int>(answer);
}

// Both slider notices lead to one handler, so the percentage label is refreshed while the value is
// changing and again once it has changed.
DUI_BEGIN_MESSAGE_MAP(CLoginFrame, CWindowImplWrap)
DUI_ON_MSGTYPE(_T("click"), CLoginFrame::OnClick)
DUI_ON_MSGTYPE(_T("slidervaluechanging"), CLoginFrame::OnSliderChanged)
DUI_ON_MSGTYPE(_T("valuechanged"), CLoginFrame::OnSliderChanged)
DUI_ON_MSGTYPE(_T("checkchanged"), CLoginFrame::OnCheckChanged)
DUI_ON_MSGTYPE(_T("textchanged"), CLoginFrame::OnTextChanged)
DUI_ON_MSGTYPE(_T("optselectchanged"), CLoginFrame::OnOptionSelected)
DUI_END_MESSAGE_MAP()

CLoginFrame::CLoginFrame() = default;

CLoginFrame::~CLoginFrame() {
  // OnFinalMessage has stopped the checks; a window never shown has none.
  if (checkTicket_) checkTicket_->cancelled = true;
}

LPCTSTR CLoginFrame::GetWindowClassName() const { return _T("MLOGINDLG"); }
CDuiString CLoginFrame::GetSkinFile() { return _T("IDX_LOGINFRAME"); }

// ---------------------------------------------------------------- life

void CLoginFrame::OnInitWindow() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (!title.empty()) SetCtrlText(_T("ui.text.appname"), title.c_str());
  ::SetWindowTextW(m_hWnd, L"远程桌面管理软件");
  ApplyBackgroundImage();
  if (editMode != 0) ShowConfirmButtons();
  // Must run before LoadEntry: it fills just the combos that have no selection, and the entry's
  // values then replace those defaults. A stored index that SelectComboItem rejects leaves the
  // default standing.
  ApplyComboDefaults();
  LoadEntry(entry);
  CWindowImplWrap::OnInitWindow();
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  // Posted rather than sent, so initialisation does not wait for the owner to handle it.
  if (owner != nullptr) ::PostMessageW(owner, kLoginOpened, reinterpret_cast<WPARAM>(m_hWnd), 0);
  // The first window of the program takes a second start's hand-over until the main window
  // opens.
  if (owner == nullptr && g_loginPhase) MarkInstanceWindow(m_hWnd);
}

void CLoginFrame::OnFinalMessage(HWND hWnd) {
  UnmarkInstanceWindow(hWnd);
  RECT rc = {};
  if (::GetWindowRect(hWnd, &rc)) {
    // Midpoint in screen coordinates: left 100 and right 500 give 300. When the rectangle cannot
    // be read, the members keep their earlier values, 0 by default.
    centreX = (rc.left + rc.right) / 2;
    centreY = (rc.top + rc.bottom) / 2;
  }
  HWND owner = ::GetWindow(hWnd, GW_OWNER);
  if (owner != nullptr) ::PostMessageW(owner, kLoginClosed, reinterpret_cast<WPARAM>(hWnd), 0);
  ::KillTimer(hWnd, kTimerCheckProgress);
  ::KillTimer(hWnd, kTimerVncTimeout);
  // OnDestroy has already made these two calls, so both must cope with finding nothing left to
  // stop.
  CancelConnectionCheck();
  StopVncCheck();
  CWindowImplWrap::OnFinalMessage(hWnd);
}

LRESULT CLoginFrame::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  CancelConnectionCheck();
  StopVncCheck();
  return CWindowImplWrap::OnDestroy(uMsg, wParam, lParam, bHandled);
}

// IDCANCEL is 2, not 1, so RunLoginFrame hands neither the entry nor the centre back.
void CLoginFrame::OnSysClose() { CloseFrame(IDCANCEL); }

// ---------------------------------------------------------------- messages

void CLoginFrame::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (NameIs(sender, _T("ui.button.cancel")) || NameIs(sender, _T("ui.login.btn.close"))) {
    CloseFrame(IDCANCEL);
  } else if (NameIs(sender, _T("ui.button.rdo.login")) ||
             NameIs(sender, _T("ui.button.ssh.login")) ||
             NameIs(sender, _T("ui.button.vnc.login"))) {
    // The login buttons submit. In edit mode ShowConfirmButtons hides them and shows the "enter"
    // buttons instead, whose clicks go to OnConfirm below.
    Submit();
  } else if (NameIs(sender, _T("ui.radio.windows")) || NameIs(sender, _T("ui.radio.linux")) ||
             NameIs(sender, _T("ui.radio.vnc"))) {
    auto* tab = static_cast<CTabLayoutUI*>(
        Find(_T("ui.tab.loginpage")) ? Find(_T("ui.tab.loginpage"))->GetInterface(_T("TabLayout"))
                                     : nullptr);
    // Page numbers follow the order Windows 0, Linux 1, VNC 2. LoadEntry passes the same numbers
    // to ShowLoginPage, so a reordered tab in the skin needs both places changed.
    const int page = NameIs(sender, _T("ui.radio.windows")) ? 0
                     : NameIs(sender, _T("ui.radio.linux")) ? 1
                                                            : 2;
    if (tab != nullptr) tab->SelectItem(page);
  } else if (NameIs(sender, _T("ui.btn.rdo.enter")) || NameIs(sender, _T("ui.btn.ssh.enter")) ||
             NameIs(sender, _T("ui.btn.vnc.enter"))) {
    OnConfirm();
  } else if (NameIs(sender, _T("ui.btn.ssh.loadsecretkey"))) {
    BrowseKeyFile();
  } else if (NameIs(sender, _T("ui.option.pwdmode")) || NameIs(sender, _T("ui.option.keymode"))) {
    CControlUI* mode = Find(_T("ui.tablayout.ssh.loginmode"));
    auto* tab =
        mode != nullptr ? static_cast<CTabLayoutUI*>(mode->GetInterface(_T("TabLayout"))) : nullptr;
    // Page 0 asks for a password and page 1 for a key file; FillSshForm relies on the same
    // numbering.
    if (tab != nullptr) tab->SelectItem(NameIs(sender, _T("ui.option.pwdmode")) ? 0 : 1);
  } else if (NameIs(sender, _T("ui.button.ssh.advsetting"))) {
    ShowSshAdvanced();
  } else if (NameIs(sender, _T("ui.btn.ssh.adv.ok"))) {
    OnSshAdvancedOk();
  } else if (NameIs(sender, _T("ui.btn.ssh.adv.cancel"))) {
    OnSshAdvancedCancel();
  }
}

LRESULT CLoginFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  switch (uMsg) {
    case kLoginCheckUnreachable:
    case kLoginCheckReachable:
      bHandled = TRUE;
      // Both messages take the same path, because the outcome is read from the check's ticket and
      // not from which of the two arrived.
      OnCheckWake();
      return 0;
    case kLoginVncNotice:
      bHandled = TRUE;
      OnVncNotice(wParam);
      return 0;
    case kLoginForwardedRequest:
      bHandled = TRUE;
      OnForwardedRequest();
      return 0;
    case WM_COPYDATA:
      // By convention wParam of WM_COPYDATA holds the sender's window. Here 0 marks a second
      // start's command line, and a message with another value goes to the base class.
      if (wParam != 0) return CWindowImplWrap::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
      bHandled = TRUE;
      // The system keeps the data behind lParam valid only while this message is being handled, so
      // whatever is needed later has to be copied before returning. The 1 tells the sender that
      // the data was taken.
      OnSecondStart(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return 1;
    default:
      return CWindowImplWrap::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
}

// ---------------------------------------------------------------- control access

std::wstring CLoginFrame::TextOf(LPCTSTR name) {
  CControlUI* control = Find(name);
  // The text is copied into a string of its own, so the result does not depend on the control's
  // later changes.
  return control != nullptr ? std::wstring(control->GetText().GetData()) : std::wstring();
}

bool CLoginFrame::IsChecked(LPCTSTR name) {
  CControlUI* control = Find(name);
  // GetInterface answers null when the control is of another class, so the cast never yields a
  // wrongly typed pointer. The other accessors here use the same pattern.
  auto* box = control != nullptr ? static_cast<CCheckBoxUI*>(control->GetInterface(_T("CheckBox")))
                                 : nullptr;
  return box != nullptr && box->GetCheck();
}

bool CLoginFrame::IsOptionSelected(LPCTSTR name) {
  CControlUI* control = Find(name);
  auto* option =
      control != nullptr ? static_cast<COptionUI*>(control->GetInterface(_T("Option"))) : nullptr;
  return option != nullptr && option->IsSelected();
}

int CLoginFrame::ComboIndex(LPCTSTR name) {
  CControlUI* control = Find(name);
  auto* combo =
      control != nullptr ? static_cast<CComboUI*>(control->GetInterface(_T("Combo"))) : nullptr;
  return combo != nullptr ? combo->GetCurSel() : -1;
}

void CLoginFrame::SelectComboItem(LPCTSTR name, int index) {
  CControlUI* control = Find(name);
  auto* combo =
      control != nullptr ? static_cast<CComboUI*>(control->GetInterface(_T("Combo"))) : nullptr;
  // An index outside the list is ignored and the current selection stays. With 3 items, 0 to 2 are
  // accepted, while -1 and 3 are not.
  if (combo == nullptr || index < 0 || index >= combo->GetCount()) return;
  // The kit refuses an item that is not visible, and the items of a combo on a hidden page
  // count as such: show the item for the moment of the choice.
  CControlUI* item = combo->GetItemAt(index);
  const bool shown = item->IsVisible();
  if (!shown) item->SetInternVisible(true);
  combo->SelectItem(index);
  // Hides the item again only if it was hidden before, so an item that was visible stays so.
  if (!shown) item->SetInternVisible(false);
}

// `notify` decides whether the change raises a notice that can reach OnCheckChanged. The Fill
// functions pass true to let dependent controls follow; OnCheckChanged passes false for the boxes
// it sets itself.
void CLoginFrame::SetCheckBox(LPCTSTR name, bool checked, bool notify) {
  CControlUI* control = Find(name);
  auto* box = control != nullptr ? static_cast<CCheckBoxUI*>(control->GetInterface(_T("CheckBox")))
                                 : nullptr;
  if (box != nullptr) box->SetCheck(checked, notify);
}

}  // namespace mvrdo
