#include "rdo/qvrdo/login_frame.h"

#include <commdlg.h>
#include <json/value.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "foundation/core/json_text.h"
#include "foundation/core/string_util.h"
#include "rdo/qvrdo/command_line.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/single_instance.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/session_store/db_interface.h"
#include "rdo/vnc/vnc_connector.h"

using namespace DuiLib;

namespace mvrdo {

const wchar_t kMsgUnreachable[] = L"服务器无法连接，请检查IP及端口！";
const wchar_t kMsgVncSilent[] = L"VNC服务未启动，请检查防火墙配置!";
const wchar_t kMsgNoVncPart[] = L"该服务器没有VNC配置，无法检测VNC服务！";
const wchar_t kMsgVncCheckBusy[] = L"VNC服务检测正在进行，请稍候再试！";

namespace {

const wchar_t kCheckingText[] = L"正在检测连接可用性";
const wchar_t kCheckingVnc[] = L"检测是否安装VNC...";

// Shared by all login windows: the dots of the progress text run 0..5 and go on where the
// previous check left them.
int g_progressDots = 0;

bool SystemKeyFileChooser(HWND owner, std::wstring* path) {
  wchar_t buffer[520] = {};
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = L"所有文件\0*.*\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = 520;
  ofn.lpstrTitle = L"请选择一个密钥文件";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&ofn)) return false;
  *path = buffer;
  return true;
}

KeyFileChooser g_keyFileChooser = SystemKeyFileChooser;

bool NameIs(CControlUI* control, LPCTSTR name) {
  return control != nullptr && control->GetName() == name;
}

std::wstring FileNamePart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring Decimal(int value) { return std::to_wstring(value); }

// Digits as typed in a number field that is not the page's own port; 0 without digits.
int NumberOf(const std::wstring& text) {
  const int value = ParsePortDigits(text);
  return value < 0 ? -1 : value;
}

const LPCTSTR kStatusLabels[] = {L"ui.label.rpo.errorinfo", L"ui.label.ssh.errorinfo",
                                 L"ui.label.vnc.errorinfo", L"ui.label.ssh.adv.errorinfo"};
const LPCTSTR kRememberBoxes[] = {L"ui.rdo.checkbox.rememberpsw", L"ui.ssh.checkbox.rememberpsw",
                                  L"ui.vnc.checkbox.rememberpsw"};
const LPCTSTR kLoginButtons[] = {L"ui.button.rdo.login", L"ui.button.ssh.login",
                                 L"ui.button.vnc.login"};
const LPCTSTR kKindOptions[] = {L"ui.radio.windows", L"ui.radio.linux", L"ui.radio.vnc"};
const LPCTSTR kSerialCombos[] = {L"ui.combo.ssh.combaudrate", L"ui.combo.ssh.comdatabit",
                                 L"ui.combo.ssh.comstopbit", L"ui.combo.ssh.comparity",
                                 L"ui.combo.ssh.comflowcontrol"};
const LPCTSTR kAdvancedControls[] = {
    L"ui.opt.ssh.adv.useagent",      L"ui.edt.ssh.adv.agent.ip",   L"ui.edt.ssh.adv.agent.pwd",
    L"ui.edt.ssh.adv.agent.account", L"ui.edt.ssh.adv.agent.port", L"ui.combo.agenttype",
    L"ui.edt.ssh.adv.comname",       L"ui.combo.ssh.combaudrate",  L"ui.combo.ssh.comdatabit",
    L"ui.combo.ssh.comstopbit",      L"ui.combo.ssh.comparity",    L"ui.combo.ssh.comflowcontrol",
    L"ui.edt.ssh.adv.localname",     L"ui.combo.ssh.telnetmode",   L"ui.edt.ssh.adv.nullpagetime",
    L"ui.opt.ssh.adv.keepalive",     L"ui.combo.netprotocol"};

}  // namespace

KeyFileChooser SetKeyFileChooserForTesting(KeyFileChooser chooser) {
  KeyFileChooser previous = g_keyFileChooser;
  g_keyFileChooser = chooser != nullptr ? chooser : SystemKeyFileChooser;
  return previous;
}

void ParseForwardedRequest(ServerHistoryEntry& target) {
  Json::Value root;
  std::string& text = ForwardedRequestText();
  if (!ParseJsonText(text, &root) || !root.isObject()) return;
  if (target.GetServerData() == nullptr) {
    target.ostype = 1;
    target.CreateRecord(kProtocolRdp, 1);
  }
  CBaseServerData* base = target.GetServerData();
  if (base == nullptr) return;
  const Json::Value& server = root["server"];
  if (server.isObject()) {
    if (server["ip"].isString()) base->SetIp(server["ip"].asString());
    if (server["port"].isInt()) base->port = server["port"].asInt();
    if (server["protocol"].isInt()) target.protocol = server["protocol"].asInt();
    if (server["type"].isInt()) target.ostype = server["type"].asInt();
  }
  ServerHistoryEntry found;
  if (base->outnet_ip.empty() || !GetDBInterface()->GetServerByIp(base->outnet_ip, found) ||
      found.GetServerData() == nullptr) {
    found = target;
  }
  CBaseServerData* stored = found.GetServerData();
  if (stored == nullptr) return;
  const bool keepSsh2 = (found.protocol == kProtocolSsh || found.protocol == kProtocolSsh2) &&
                        target.protocol == kProtocolSsh;
  if (!keepSsh2) found.protocol = target.protocol;
  found.ostype = target.ostype;
  if (stored->outnet_ip.empty()) stored->SetIp(base->outnet_ip);
  if (found.protocol == 0) found.protocol = found.ostype == 1 ? kProtocolRdp : kProtocolSsh;
  if (stored->acc.empty()) {
    if (found.protocol == kProtocolRdp) stored->SetAccount("administrator");
    if (found.protocol == kProtocolSsh || found.protocol == kProtocolSsh2)
      stored->SetAccount("root");
  }
  if (CVncServerData* vnc = found.GetVncData(); vnc != nullptr && vnc->vnc_port == 0) {
    vnc->vnc_port = found.protocol == kProtocolRdp ? 5900 : 5901;
  }
  text.clear();
  target = found;
}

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
  if (answer == 1 && request.centre != nullptr) *request.centre = {frame.centreX, frame.centreY};
  return static_cast<int>(answer);
}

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
  ApplyComboDefaults();
  LoadEntry(entry);
  CWindowImplWrap::OnInitWindow();
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (owner != nullptr) ::PostMessageW(owner, kMsgLoginOpened, reinterpret_cast<WPARAM>(m_hWnd), 0);
  // The first window of the program takes a second start's hand-over until the main window
  // opens.
  if (owner == nullptr && g_loginPhase) MarkInstanceWindow(m_hWnd);
}

void CLoginFrame::OnFinalMessage(HWND hWnd) {
  UnmarkInstanceWindow(hWnd);
  RECT rc = {};
  if (::GetWindowRect(hWnd, &rc)) {
    centreX = (rc.left + rc.right) / 2;
    centreY = (rc.top + rc.bottom) / 2;
  }
  HWND owner = ::GetWindow(hWnd, GW_OWNER);
  if (owner != nullptr) ::PostMessageW(owner, kMsgLoginClosed, reinterpret_cast<WPARAM>(hWnd), 0);
  ::KillTimer(hWnd, kTimerCheckProgress);
  ::KillTimer(hWnd, kTimerVncTimeout);
  CancelConnectionCheck();
  StopVncCheck();
  CWindowImplWrap::OnFinalMessage(hWnd);
}

LRESULT CLoginFrame::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  CancelConnectionCheck();
  StopVncCheck();
  return CWindowImplWrap::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void CLoginFrame::OnSysClose() { CloseFrame(IDCANCEL); }

void CLoginFrame::CancelConnectionCheck() {
  if (checkTicket_) checkTicket_->cancelled = true;
  checkTicket_.reset();
}

// ---------------------------------------------------------------- messages

void CLoginFrame::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (NameIs(sender, _T("ui.button.cancel")) || NameIs(sender, _T("ui.login.btn.close"))) {
    CloseFrame(IDCANCEL);
  } else if (NameIs(sender, _T("ui.button.rdo.login")) ||
             NameIs(sender, _T("ui.button.ssh.login")) ||
             NameIs(sender, _T("ui.button.vnc.login"))) {
    Submit();
  } else if (NameIs(sender, _T("ui.radio.windows")) || NameIs(sender, _T("ui.radio.linux")) ||
             NameIs(sender, _T("ui.radio.vnc"))) {
    auto* tab = static_cast<CTabLayoutUI*>(
        Find(_T("ui.tab.loginpage")) ? Find(_T("ui.tab.loginpage"))->GetInterface(_T("TabLayout"))
                                     : nullptr);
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
    case kMsgCheckUnreachable:
    case kMsgCheckReachable:
      bHandled = TRUE;
      OnCheckResult(uMsg == kMsgCheckReachable, wParam);
      return 0;
    case kMsgVncViewerNotice:
      bHandled = TRUE;
      OnVncNotice(wParam);
      return 0;
    case kMsgForwardedRequest:
      bHandled = TRUE;
      OnForwardedRequest();
      return 0;
    case WM_COPYDATA:
      if (wParam != 0) return CWindowImplWrap::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
      // A second start of the program: its raw command line, taken as a forwarded request when
      // it names a server; anything else only brings this window to the front.
      bHandled = TRUE;
      ::SetForegroundWindow(m_hWnd);
      if (const std::string text =
              WideToUtf8(CopyDataWideText(reinterpret_cast<const COPYDATASTRUCT*>(lParam),
                                          kMaxCopyDataBytes / sizeof(wchar_t)));
          RecordNamesServer(text)) {
        ForwardedRequestText() = text;
        PostMessage(kMsgForwardedRequest, 0, 0);
      }
      return 1;
    default:
      return CWindowImplWrap::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
}

LRESULT CLoginFrame::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (wParam == kTimerCheckProgress) {
    bHandled = TRUE;
    std::wstring text = kCheckingText;
    text.append(static_cast<size_t>(g_progressDots), L'.');
    g_progressDots = g_progressDots + 1 > 5 ? 0 : g_progressDots + 1;
    ShowStatusText(text, kKeepColour);
    return 0;
  }
  if (wParam == kTimerVncTimeout) {
    bHandled = TRUE;
    ::KillTimer(m_hWnd, kTimerVncTimeout);
    ShowStatusText(kMsgVncSilent, kErrorRed);
    LogFailedConnection(L"VNC check", checkIp, checkPort, kMsgVncSilent);
    StopVncCheck();
    checkIp.clear();
    EnableKindButtons();
    return 0;
  }
  return CWindowImplWrap::OnTimer(uMsg, wParam, lParam, bHandled);
}

void CLoginFrame::HandleUIMessage(WORD code, WORD, LPARAM lParam, BOOL& bHandled) {
  if (code != kNotifyLoadIntoLogin) return;
  // lParam names an entry this program queued; any other value finds nothing.
  ServerHistoryEntry request;
  if (!NoticeEntries().Take(lParam, &request)) return;
  bHandled = TRUE;
  vncAllowed = true;
  LoadEntry(request);
}

void CLoginFrame::OnForwardedRequest() {
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (owner != nullptr && ::IsWindow(owner)) {
    // The owner opens the request itself; this window leaves the subject as it closes.
    CloseFrame(IDCANCEL);
    ::PostMessageW(owner, kMsgForwardedRequest, 0, 0);
    return;
  }
  ::SetForegroundWindow(m_hWnd);
  entry.ReleaseRecord();
  vncAllowed = true;
  ParseForwardedRequest(entry);
  LoadEntry(entry);
}

// ---------------------------------------------------------------- small helpers

std::wstring CLoginFrame::TextOf(LPCTSTR name) {
  CControlUI* control = Find(name);
  return control != nullptr ? std::wstring(control->GetText().GetData()) : std::wstring();
}

bool CLoginFrame::IsChecked(LPCTSTR name) {
  CControlUI* control = Find(name);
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
  if (combo == nullptr || index < 0 || index >= combo->GetCount()) return;
  // The kit refuses an item that is not visible, and the items of a combo on a hidden page
  // count as such: show the item for the moment of the choice.
  CControlUI* item = combo->GetItemAt(index);
  const bool shown = item->IsVisible();
  if (!shown) item->SetInternVisible(true);
  combo->SelectItem(index);
  if (!shown) item->SetInternVisible(false);
}

void CLoginFrame::ApplyComboDefaults() {
  // A tab layout built inside a hidden page starts with no page shown: show its first.
  for (LPCTSTR name : {_T("ui.tablayout.ssh.main"), _T("ui.tablayout.ssh.loginmode")}) {
    CControlUI* control = Find(name);
    auto* tab = control != nullptr
                    ? static_cast<CTabLayoutUI*>(control->GetInterface(_T("TabLayout")))
                    : nullptr;
    if (tab != nullptr && tab->GetCurSel() < 0) tab->SelectItem(0);
  }
  // The skin marks each combo's first choice on the item; the combo takes it from there.
  const LPCTSTR names[] = {_T("ui.combo.codetypeprotocol"), _T("ui.combo.codetypeprotocol.1"),
                           _T("ui.combo.netprotocol"),      _T("ui.combo.agenttype"),
                           _T("ui.combo.ssh.telnetmode"),   _T("ui.combo.ssh.combaudrate"),
                           _T("ui.combo.ssh.comdatabit"),   _T("ui.combo.ssh.comstopbit"),
                           _T("ui.combo.ssh.comparity"),    _T("ui.combo.ssh.comflowcontrol")};
  for (LPCTSTR name : names) {
    CControlUI* control = Find(name);
    auto* combo =
        control != nullptr ? static_cast<CComboUI*>(control->GetInterface(_T("Combo"))) : nullptr;
    if (combo == nullptr || combo->GetCurSel() >= 0) continue;
    int chosen = 0;
    for (int i = 0; i < combo->GetCount(); ++i) {
      auto* item = static_cast<IListItemUI*>(combo->GetItemAt(i)->GetInterface(_T("ListItem")));
      if (item != nullptr && item->IsSelected()) chosen = i;
    }
    SelectComboItem(name, chosen);
  }
}

void CLoginFrame::SetCheckBox(LPCTSTR name, bool checked, bool notify) {
  CControlUI* control = Find(name);
  auto* box = control != nullptr ? static_cast<CCheckBoxUI*>(control->GetInterface(_T("CheckBox")))
                                 : nullptr;
  if (box != nullptr) box->SetCheck(checked, notify);
}

bool CLoginFrame::Fail(const wchar_t* message) {
  ShowStatusText(message, kErrorRed);
  return false;
}

// ---------------------------------------------------------------- the pages

int CLoginFrame::GetSelectedKind() {
  if (Find(_T("ui.radio.windows")) == nullptr || Find(_T("ui.radio.linux")) == nullptr) return 0;
  if (IsOptionSelected(_T("ui.radio.windows"))) return 1;
  if (IsOptionSelected(_T("ui.radio.linux"))) return 2;
  return 3;
}

int CLoginFrame::GetSelectedProtocol() {
  switch (GetSelectedKind()) {
    case 1:
      return kProtocolRdp;
    case 2:
      return GetSshProtocol();
    case 3:
      return kProtocolVnc;
    default:
      return 0;
  }
}

int CLoginFrame::GetSshProtocol() {
  if (Find(_T("ui.option.pwdmode")) == nullptr ||
      Find(_T("ui.combo.codetypeprotocol")) == nullptr ||
      Find(_T("ui.combo.codetypeprotocol.1")) == nullptr) {
    return kProtocolSsh;
  }
  const int index =
      ComboIndex(IsOptionSelected(_T("ui.option.pwdmode")) ? _T("ui.combo.codetypeprotocol")
                                                           : _T("ui.combo.codetypeprotocol.1"));
  return index == 0 ? kProtocolSsh : kProtocolSsh2;
}

void CLoginFrame::ShowStatusText(const std::wstring& text, DWORD colour) {
  CLabelUI* labels[4] = {};
  for (int i = 0; i < 4; ++i) {
    CControlUI* control = Find(kStatusLabels[i]);
    labels[i] =
        control != nullptr ? static_cast<CLabelUI*>(control->GetInterface(_T("Label"))) : nullptr;
    if (labels[i] == nullptr) return;
  }
  for (CLabelUI* label : labels) {
    if (colour != kKeepColour) label->SetTextColor(colour);
    label->SetText(text.c_str());
  }
}

void CLoginFrame::EnableControl(LPCTSTR name, bool enabled) {
  if (CControlUI* control = Find(name)) control->SetEnabled(enabled);
}

void CLoginFrame::EnableKindButtons() {
  for (LPCTSTR name : kLoginButtons) EnableControl(name, true);
  for (int i = 0; i < 3; ++i) EnableControl(kKindOptions[i], (kindMask & (1 << i)) != 0);
}

void CLoginFrame::ShowConfirmButtons() {
  const LPCTSTR enter[] = {_T("ui.btn.rdo.enter"), _T("ui.btn.ssh.enter"), _T("ui.btn.vnc.enter")};
  for (int i = 0; i < 3; ++i) {
    if (Find(enter[i]) == nullptr || Find(kLoginButtons[i]) == nullptr) return;
  }
  for (int i = 0; i < 3; ++i) {
    SetCtrlVisible(enter[i], true);
    SetCtrlVisible(kLoginButtons[i], false);
  }
}

void CLoginFrame::SelectOption(LPCTSTR name) {
  CControlUI* control = Find(name);
  auto* option =
      control != nullptr ? static_cast<COptionUI*>(control->GetInterface(_T("Option"))) : nullptr;
  if (option != nullptr) option->Selected(true, true);
}

static void ShowLoginPage(CPaintManagerUI& manager, int page) {
  CControlUI* control = manager.FindControl(_T("ui.tab.loginpage"));
  auto* tab = control != nullptr
                  ? static_cast<CTabLayoutUI*>(control->GetInterface(_T("TabLayout")))
                  : nullptr;
  if (tab != nullptr) tab->SelectItem(page);
}

void CLoginFrame::LoadEntry(ServerHistoryEntry& source) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  CBaseServerData* base = source.GetServerData();
  if (Find(_T("ui.tab.loginpage")) == nullptr || base == nullptr) return;
  switch (source.protocol) {
    case kProtocolVnc:
      EnableControl(_T("ui.radio.windows"), false);
      EnableControl(_T("ui.radio.linux"), false);
      SelectOption(_T("ui.radio.vnc"));
      ShowLoginPage(m_PaintManager, 2);
      FillVncForm(source);
      if (source.GetRdpData() != nullptr) FillRdpForm(source);
      if (source.GetSshData() != nullptr) {
        FillSshForm(source);
        FillSshAdvanced();
      }
      kindMask = 4;
      return;
    case kProtocolRdp:
      if (base->port <= 0) base->port = 3389;
      ShowLoginPage(m_PaintManager, 0);
      SelectOption(_T("ui.radio.windows"));
      EnableControl(_T("ui.radio.linux"), false);
      EnableControl(_T("ui.radio.vnc"), vncAllowed);
      kindMask = vncAllowed ? 5 : 1;
      FillVncForm(source);
      FillRdpForm(source);
      break;
    case kProtocolSsh:
    case kProtocolSsh2:
      if (base->port <= 0) base->port = 22;
      ShowLoginPage(m_PaintManager, 1);
      EnableControl(_T("ui.radio.windows"), false);
      SelectOption(_T("ui.radio.linux"));
      EnableControl(_T("ui.radio.vnc"), vncAllowed);
      kindMask = vncAllowed ? 6 : 2;
      FillVncForm(source);
      FillSshForm(source);
      FillSshAdvanced();
      break;
    default:
      return;
  }
  if (vncAllowed) {
    kindMask |= 4;
    FillVncForm(source);
  }
}

void CLoginFrame::FillRdpForm(const ServerHistoryEntry& source) {
  CRdoServerData* rdp = source.GetRdpData();
  CControlUI* slider = Find(_T("ui.silider.resolution"));
  auto* bar =
      slider != nullptr ? static_cast<CSliderUI*>(slider->GetInterface(_T("Slider"))) : nullptr;
  const LPCTSTR names[] = {_T("ui.edit.rdp.servername"),   _T("ui.edit.rdp.serverip"),
                           _T("ui.edit.rdp.account"),      _T("ui.edit.rdp.password"),
                           _T("ui.edit.rdp.port"),         _T("ui.rdo.checkbox.rememberpsw"),
                           _T("ui.rdo.checkbox.sharedisk")};
  for (LPCTSTR name : names) {
    if (Find(name) == nullptr) return;
  }
  if (rdp == nullptr || bar == nullptr || rdp->outnet_ip.empty()) return;
  SetCtrlText(_T("ui.edit.rdp.servername"), Utf8ToWide(rdp->nick).c_str());
  SetCtrlText(_T("ui.edit.rdp.serverip"), Utf8ToWide(rdp->outnet_ip).c_str());
  SetCtrlText(_T("ui.edit.rdp.account"), Utf8ToWide(rdp->acc).c_str());
  SetCtrlText(_T("ui.edit.rdp.password"), Utf8ToWide(rdp->GetPassword()).c_str());
  const bool saved = source.HasSavedPassword();
  SetCheckBox(_T("ui.rdo.checkbox.rememberpsw"), saved, true);
  if (!saved) SetCtrlText(_T("ui.edit.rdp.password"), L"");
  if (rdp->port != 0) SetCtrlText(_T("ui.edit.rdp.port"), Decimal(rdp->port).c_str());
  if ((rdp->options & kOptionShareDisks) != 0) {
    SetCheckBox(_T("ui.rdo.checkbox.sharedisk"), true, true);
    SetCtrlVisible(_T("ui.rdo.checkbox.sharedisk"), true);
  }
  for (int i = 0; i <= 8 && i <= bar->GetMaxValue(); ++i) {
    if (rdp->resolution_width == kScalePercent[i] && rdp->resolution_height == kScalePercent[i]) {
      bar->SetValue(i);
      UpdateResolutionLabel(i);
      break;
    }
  }
}

void CLoginFrame::FillSshForm(const ServerHistoryEntry& source) {
  CSshServerData* ssh = source.GetSshData();
  const LPCTSTR names[] = {
      _T("ui.edit.ssh.servername"), _T("ui.edit.ssh.serverip"),   _T("ui.edit.ssh.account"),
      _T("ui.edit.ssh.password"),   _T("ui.edit.ssh.port"),       _T("ui.ssh.checkbox.rememberpsw"),
      _T("ui.option.keymode"),      _T("ui.option.pwdmode"),      _T("ui.tablayout.ssh.loginmode"),
      _T("ui.edit.ssh.secretkey"),  _T("ui.edit.ssh.keypassword")};
  for (LPCTSTR name : names) {
    if (Find(name) == nullptr) return;
  }
  if (ssh == nullptr || ssh->outnet_ip.empty()) return;
  SetCtrlText(_T("ui.edit.ssh.servername"), Utf8ToWide(ssh->nick).c_str());
  SetCtrlText(_T("ui.edit.ssh.serverip"), Utf8ToWide(ssh->outnet_ip).c_str());
  SetCtrlText(_T("ui.edit.ssh.account"), Utf8ToWide(ssh->acc).c_str());
  SetCtrlText(_T("ui.edit.ssh.password"), Utf8ToWide(ssh->GetPassword()).c_str());
  const bool saved = source.HasSavedPassword();
  SetCheckBox(_T("ui.ssh.checkbox.rememberpsw"), saved, true);
  if (!saved) SetCtrlText(_T("ui.edit.ssh.password"), L"");
  if (ssh->port != 0) SetCtrlText(_T("ui.edit.ssh.port"), Decimal(ssh->port).c_str());
  const bool keyLogin = entry.IsKeyLogin();
  SelectOption(keyLogin ? _T("ui.option.keymode") : _T("ui.option.pwdmode"));
  auto* mode = static_cast<CTabLayoutUI*>(
      Find(_T("ui.tablayout.ssh.loginmode"))->GetInterface(_T("TabLayout")));
  if (mode != nullptr) mode->SelectItem(keyLogin ? 1 : 0);
  const std::wstring keyPath = Utf8ToWide(ssh->key_path);
  CControlUI* key = Find(_T("ui.edit.ssh.secretkey"));
  key->SetText(FileNamePart(keyPath).c_str());
  key->SetUserData(keyPath.c_str());
  key->SetToolTip(keyPath.c_str());
  if (entry.HasSavedPassword()) {
    SetCtrlText(_T("ui.edit.ssh.keypassword"), Utf8ToWide(ssh->GetKeyPassword()).c_str());
  }
  SyncProtocolCombos(source.protocol);
}

void CLoginFrame::FillVncForm(const ServerHistoryEntry& source) {
  CVncServerData* vnc = source.GetVncData();
  const LPCTSTR names[] = {_T("ui.edit.vnc.servername"), _T("ui.edit.vnc.serverip"),
                           _T("ui.edit.vnc.account"),    _T("ui.edit.vnc.password"),
                           _T("ui.edit.vnc.port"),       _T("ui.vnc.checkbox.rememberpsw")};
  for (LPCTSTR name : names) {
    if (Find(name) == nullptr) return;
  }
  if (vnc == nullptr || vnc->GetIp().empty()) return;
  SetCtrlText(_T("ui.edit.vnc.servername"), Utf8ToWide(vnc->GetNick()).c_str());
  SetCtrlText(_T("ui.edit.vnc.serverip"), Utf8ToWide(vnc->GetIp()).c_str());
  SetCtrlText(_T("ui.edit.vnc.account"), Utf8ToWide(vnc->GetAccount()).c_str());
  SetCtrlText(_T("ui.edit.vnc.password"), Utf8ToWide(vnc->GetPassword()).c_str());
  const bool saved = source.HasSavedVncPassword();
  SetCheckBox(_T("ui.vnc.checkbox.rememberpsw"), saved, true);
  if (!saved) SetCtrlText(_T("ui.edit.vnc.password"), L"");
  // The field follows the VNC port itself: a record without one keeps the skin's 5900.
  if (vnc->vnc_port > 0) SetCtrlText(_T("ui.edit.vnc.port"), Decimal(vnc->vnc_port).c_str());
}

void CLoginFrame::FillSshAdvanced() {
  CSshServerData* ssh = entry.GetSshData();
  if (ssh == nullptr) return;
  for (LPCTSTR name : kAdvancedControls) {
    if (Find(name) == nullptr) return;
  }
  SetCheckBox(_T("ui.opt.ssh.adv.useagent"), (ssh->fun_mark & 2) != 0, true);
  SetCtrlText(_T("ui.edt.ssh.adv.agent.ip"), Utf8ToWide(ssh->agent_ip).c_str());
  SetCtrlText(_T("ui.edt.ssh.adv.agent.pwd"), Utf8ToWide(ssh->GetAgentPassword()).c_str());
  SetCtrlText(_T("ui.edt.ssh.adv.agent.account"), Utf8ToWide(ssh->agent_acc).c_str());
  SetCtrlText(_T("ui.edt.ssh.adv.agent.port"), Decimal(ssh->agent_port).c_str());
  SelectComboItem(_T("ui.combo.agenttype"), ssh->agent_type);
  SetCtrlText(_T("ui.edt.ssh.adv.comname"), Utf8ToWide(ssh->com_name).c_str());
  const int serial[] = {ssh->com_baud_rate, ssh->com_data_bit, ssh->com_stop_bit, ssh->com_parity,
                        ssh->com_flow_control};
  for (int i = 0; i < 5; ++i) SelectComboItem(kSerialCombos[i], serial[i]);
  SetCtrlText(_T("ui.edt.ssh.adv.localname"), Utf8ToWide(ssh->rlogin_acc).c_str());
  SelectComboItem(_T("ui.combo.ssh.telnetmode"), ssh->telnet_mode);
  SetCtrlText(_T("ui.edt.ssh.adv.nullpagetime"), Decimal(ssh->null_page_time).c_str());
  SetCheckBox(_T("ui.opt.ssh.adv.keepalive"), (ssh->fun_mark & 1) != 0, true);
  SelectComboItem(_T("ui.combo.netprotocol"), ssh->net_type);
}

void CLoginFrame::SyncProtocolCombos(int protocol) {
  if (Find(_T("ui.option.pwdmode")) == nullptr ||
      Find(_T("ui.combo.codetypeprotocol")) == nullptr ||
      Find(_T("ui.combo.codetypeprotocol.1")) == nullptr) {
    return;
  }
  const int item = protocol == kProtocolSsh2 ? 1 : 0;
  SelectComboItem(_T("ui.combo.codetypeprotocol"), item);
  SelectComboItem(_T("ui.combo.codetypeprotocol.1"), item);
}

void CLoginFrame::UpdateResolutionLabel(int index) {
  if (Find(_T("ui.label.resolution")) == nullptr || index < 0 || index > 8) return;
  SetCtrlText(_T("ui.label.resolution"), (Decimal(kScalePercent[index]) + L"%").c_str());
}

void CLoginFrame::EnableAgentFields(bool enabled) {
  const LPCTSTR names[] = {_T("ui.edt.ssh.adv.agent.ip"), _T("ui.edt.ssh.adv.agent.port"),
                           _T("ui.edt.ssh.adv.agent.account"), _T("ui.edt.ssh.adv.agent.pwd"),
                           _T("ui.combo.agenttype")};
  for (LPCTSTR name : names) EnableControl(name, enabled);
}

void CLoginFrame::BrowseKeyFile() {
  CControlUI* key = Find(_T("ui.edit.ssh.secretkey"));
  if (key == nullptr) return;
  std::wstring path;
  if (!g_keyFileChooser(m_hWnd, &path) || path.empty()) return;
  keyFilePath = path;
  key->SetText(FileNamePart(path).c_str());
  key->SetUserData(path.c_str());
  key->SetToolTip(path.c_str());
}

// ---------------------------------------------------------------- notices

void CLoginFrame::OnSliderChanged(TNotifyUI& msg) {
  if (!NameIs(msg.pSender, _T("ui.silider.resolution"))) return;
  auto* bar = static_cast<CSliderUI*>(msg.pSender->GetInterface(_T("Slider")));
  if (bar != nullptr) UpdateResolutionLabel(bar->GetValue());
}

void CLoginFrame::OnCheckChanged(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  auto* box = static_cast<CCheckBoxUI*>(sender->GetInterface(_T("CheckBox")));
  if (box == nullptr) return;
  for (LPCTSTR name : kRememberBoxes) {
    if (!NameIs(sender, name)) continue;
    // The three boxes agree; they are set without notices, so nothing echoes back.
    for (LPCTSTR other : kRememberBoxes) {
      if (other != name) SetCheckBox(other, box->GetCheck(), false);
    }
    return;
  }
  if (NameIs(sender, _T("ui.opt.ssh.adv.item"))) {
    const CDuiString section = sender->GetUserData();
    if (!section.IsEmpty()) SetCtrlVisible(section, !box->GetCheck());
  } else if (NameIs(sender, _T("ui.opt.ssh.adv.useagent"))) {
    EnableAgentFields(box->GetCheck());
  }
}

void CLoginFrame::OnTextChanged(TNotifyUI& msg) {
  const LPCTSTR pairs[3][2] = {{_T("ui.edit.rdp.serverip"), _T("ui.edit.rdp.servername")},
                               {_T("ui.edit.ssh.serverip"), _T("ui.edit.ssh.servername")},
                               {_T("ui.edit.vnc.serverip"), _T("ui.edit.vnc.servername")}};
  for (const auto& pair : pairs) {
    if (!NameIs(msg.pSender, pair[0])) continue;
    CControlUI* name = Find(pair[1]);
    if (name == nullptr) return;
    const std::wstring ip = msg.pSender->GetText().GetData();
    std::wstring nick = name->GetText().GetData();
    auto allButLast = [](const std::wstring& s) {
      return s.empty() ? s : s.substr(0, s.size() - 1);
    };
    if (nick.empty() || nick == allButLast(ip)) name->SetText(ip.c_str());
    nick = name->GetText().GetData();
    if (!nick.empty() && allButLast(nick) == ip) name->SetText(ip.c_str());
    return;
  }
}

void CLoginFrame::OnOptionSelected(TNotifyUI& msg) {
  LPCTSTR left = nullptr;
  if (NameIs(msg.pSender, _T("ui.option.pwdmode"))) {
    left = _T("ui.combo.codetypeprotocol.1");
  } else if (NameIs(msg.pSender, _T("ui.option.keymode"))) {
    left = _T("ui.combo.codetypeprotocol");
  } else {
    return;
  }
  if (Find(left) == nullptr) return;
  SyncProtocolCombos(ComboIndex(left) > 0 ? kProtocolSsh2 : kProtocolSsh);
}

// ---------------------------------------------------------------- reading the pages

std::wstring CLoginFrame::GetCurrentText(Field field) {
  static const LPCTSTR kNames[3][5] = {
      {_T("ui.edit.rdp.servername"), _T("ui.edit.rdp.serverip"), _T("ui.edit.rdp.port"),
       _T("ui.edit.rdp.account"), _T("ui.edit.rdp.password")},
      {_T("ui.edit.ssh.servername"), _T("ui.edit.ssh.serverip"), _T("ui.edit.ssh.port"),
       _T("ui.edit.ssh.account"), _T("ui.edit.ssh.password")},
      {_T("ui.edit.vnc.servername"), _T("ui.edit.vnc.serverip"), _T("ui.edit.vnc.port"),
       _T("ui.edit.vnc.account"), _T("ui.edit.vnc.password")}};
  const int kind = GetSelectedKind();
  if (kind < 1 || kind > 3) return std::wstring();
  return TextOf(kNames[kind - 1][static_cast<int>(field)]);
}

bool CLoginFrame::IsRememberChecked() {
  const int kind = GetSelectedKind();
  if (kind < 1 || kind > 3) return false;
  return IsChecked(kRememberBoxes[kind - 1]);
}

bool CLoginFrame::SetPorts(ServerHistoryEntry& target) {
  CVncServerData* vnc = target.GetVncData();
  CBaseServerData* base = target.GetServerData();
  if (Find(_T("ui.edit.rdp.port")) == nullptr || Find(_T("ui.edit.ssh.port")) == nullptr ||
      Find(_T("ui.edit.vnc.port")) == nullptr || vnc == nullptr || base == nullptr) {
    return true;
  }
  const std::string kind = base->GetKind();
  int own = base->port;
  if (kind == "RDOData") own = NumberOf(TextOf(_T("ui.edit.rdp.port")));
  if (kind == "SSHData") own = NumberOf(TextOf(_T("ui.edit.ssh.port")));
  const int vncNumber = NumberOf(TextOf(_T("ui.edit.vnc.port")));
  // A number past 65535 is never stored, cut or handed on.
  if (own < 0 || vncNumber < 0) {
    portRejected_ = true;
    return Fail(kMsgPortInvalid);
  }
  base->port = own;
  vnc->vnc_port = VncPortFromNumber(vncNumber);
  return true;
}

void CLoginFrame::SetVncPasswords(ServerHistoryEntry& target) {
  CVncServerData* vnc = target.GetVncData();
  if (vnc == nullptr) return;
  const int kind = GetSelectedKind();
  LPCTSTR from = nullptr;
  if (kindMask == 7) {
    if (kind == 1) from = _T("ui.edit.rdp.password");
    if (kind == 2) from = _T("ui.edit.ssh.password");
  } else if ((kindMask & 1) != 0) {
    from = _T("ui.edit.rdp.password");
  } else if ((kindMask & 2) != 0) {
    from = _T("ui.edit.ssh.password");
  }
  if (from != nullptr) vnc->SetOwnerPassword(WideToUtf8(TextOf(from)));
  vnc->SetPassword(WideToUtf8(TextOf(_T("ui.edit.vnc.password"))));
}

void CLoginFrame::Submit() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  CControlUI* shareDisk = Find(_T("ui.rdo.checkbox.sharedisk"));
  CControlUI* keyMode = Find(_T("ui.option.keymode"));
  CControlUI* slider = Find(_T("ui.silider.resolution"));
  CControlUI* secretKey = Find(_T("ui.edit.ssh.secretkey"));
  CControlUI* keyPassword = Find(_T("ui.edit.ssh.keypassword"));
  if (shareDisk == nullptr || keyMode == nullptr || slider == nullptr || secretKey == nullptr ||
      keyPassword == nullptr) {
    return;
  }
  const int kind = GetSelectedKind();
  const int protocol = GetSelectedProtocol();
  ServerHistoryEntry work;
  work.ostype = kind == 1 ? 1 : kind == 2 ? 2 : entry.ostype;
  if (protocol == scratchEntry.protocol && scratchEntry.GetServerData() != nullptr) {
    const int ostype = work.ostype;
    work = scratchEntry;
    work.ostype = ostype;
  } else {
    work.CreateRecord(protocol, work.ostype);
  }
  CBaseServerData* base = work.GetServerData();
  if (base == nullptr) return;

  checkIp.clear();
  CancelConnectionCheck();
  ::KillTimer(m_hWnd, kTimerCheckProgress);
  ::KillTimer(m_hWnd, kTimerVncTimeout);
  for (LPCTSTR name : kLoginButtons) EnableControl(name, false);
  for (LPCTSTR name : kKindOptions) EnableControl(name, false);
  auto fail = [this](const wchar_t* message) {
    if (message != nullptr) ShowStatusText(message, kErrorRed);
    EnableKindButtons();
  };

  const std::wstring ip = GetCurrentText(Field::kIp);
  if (FieldCheck c = CheckServerIp(ip); !c.ok) return fail(c.message);
  base->SetIp(WideToUtf8(ip));

  std::wstring account;
  if (FieldCheck c = CheckAccount(kind, GetCurrentText(Field::kAccount), &account); !c.ok) {
    return fail(c.message);
  }
  base->SetAccount(WideToUtf8(account));

  const bool keyLogin = kind == 2 && IsOptionSelected(_T("ui.option.keymode"));
  const std::wstring password = GetCurrentText(Field::kPassword);
  if (FieldCheck c = CheckPassword(password, !keyLogin); !c.ok) return fail(c.message);
  if (kind != 3) base->SetPassword(WideToUtf8(password));
  SetVncPasswords(work);

  const std::wstring keyPath = secretKey->GetUserData().GetData();
  if (keyLogin && !FileExists(keyPath)) return fail(kMsgKeyFileMissing);
  if (CSshServerData* ssh = work.GetSshData()) {
    ssh->SetKeyPath(WideToUtf8(keyPath));
    ssh->SetKeyPassword(WideToUtf8(keyPassword->GetText().GetData()));
  }
  work.SetKeyLogin(IsOptionSelected(_T("ui.option.keymode")));

  int port = 0;
  if (FieldCheck c = CheckPortText(GetCurrentText(Field::kPort), kind == 3, &port); !c.ok) {
    return fail(c.message);
  }
  if (!SetPorts(work)) return fail(nullptr);

  base->options = IsChecked(_T("ui.rdo.checkbox.sharedisk")) ? (base->options | kOptionShareDisks)
                                                             : (base->options & ~kOptionShareDisks);
  const bool remember = IsRememberChecked();
  work.SetRememberPassword(remember);
  work.SetVncPasswordKept(remember);

  if (CRdoServerData* rdp = work.GetRdpData(); kind == 1 && rdp != nullptr) {
    auto* bar = static_cast<CSliderUI*>(slider->GetInterface(_T("Slider")));
    const int row = bar != nullptr ? bar->GetValue() : 8;
    if (row >= 0 && row <= 8) {
      rdp->resolution_width = kScalePercent[row];
      rdp->resolution_height = kScalePercent[row];
    }
  }

  std::wstring nick;
  if (FieldCheck c = CheckServerName(GetCurrentText(Field::kServerName), &nick); !c.ok) {
    return fail(c.message);
  }
  base->SetNick(WideToUtf8(nick));

  // The advanced page is checked as a whole; nothing goes on with half of it.
  if (kind == 2 && !CollectSshAdvanced(work)) return fail(nullptr);

  entry = work;
  int checkPortValue = base->port;
  if (kind == 3) {
    if (CVncServerData* vnc = entry.GetVncData()) checkPortValue = VncPortFromNumber(vnc->vnc_port);
  }
  if (!StartConnectionCheck(checkPortValue, WideToUtf8(ip))) EnableKindButtons();
}

bool CLoginFrame::CollectRdpFields() {
  const LPCTSTR names[] = {_T("ui.edit.rdp.serverip"),      _T("ui.edit.rdp.account"),
                           _T("ui.edit.rdp.password"),      _T("ui.edit.rdp.port"),
                           _T("ui.edit.rdp.servername"),    _T("ui.rdo.checkbox.rememberpsw"),
                           _T("ui.rdo.checkbox.sharedisk"), _T("ui.silider.resolution")};
  for (LPCTSTR name : names) {
    if (Find(name) == nullptr) return false;
  }
  if (entry.GetRdpData() == nullptr) {
    entry.ostype = 1;
    entry.CreateRecord(kProtocolRdp, 1);
    if (entry.GetRdpData() == nullptr) return false;
  }
  CRdoServerData* rdp = entry.GetRdpData();
  rdp->SetIp(WideToUtf8(TextOf(_T("ui.edit.rdp.serverip"))));
  rdp->SetAccount(WideToUtf8(TextOf(_T("ui.edit.rdp.account"))));
  rdp->SetPassword(WideToUtf8(TextOf(_T("ui.edit.rdp.password"))));
  if (!SetPorts(entry)) return false;
  rdp->SetNick(WideToUtf8(TextOf(_T("ui.edit.rdp.servername"))));
  rdp->options = IsChecked(_T("ui.rdo.checkbox.sharedisk")) ? (rdp->options | kOptionShareDisks)
                                                            : (rdp->options & ~kOptionShareDisks);
  entry.SetRememberPassword(IsChecked(_T("ui.rdo.checkbox.rememberpsw")));
  auto* bar =
      static_cast<CSliderUI*>(Find(_T("ui.silider.resolution"))->GetInterface(_T("Slider")));
  const int row = bar != nullptr ? bar->GetValue() : 8;
  if (row >= 0 && row <= 8) {
    rdp->resolution_width = kScalePercent[row];
    rdp->resolution_height = kScalePercent[row];
  }
  return true;
}

bool CLoginFrame::CollectSshFields() {
  const LPCTSTR names[] = {_T("ui.edit.ssh.serverip"),    _T("ui.edit.ssh.account"),
                           _T("ui.edit.ssh.password"),    _T("ui.edit.ssh.port"),
                           _T("ui.edit.ssh.servername"),  _T("ui.edit.ssh.secretkey"),
                           _T("ui.edit.ssh.keypassword"), _T("ui.ssh.checkbox.rememberpsw"),
                           _T("ui.option.keymode"),       _T("ui.combo.codetypeprotocol")};
  for (LPCTSTR name : names) {
    if (Find(name) == nullptr) return false;
  }
  if (entry.GetSshData() == nullptr) {
    entry.ostype = 2;
    entry.CreateRecord(kProtocolSsh, 2);
    if (entry.GetSshData() == nullptr) return false;
  }
  entry.protocol = kProtocolSsh;
  CSshServerData* ssh = entry.GetSshData();
  const std::wstring ip = TextOf(_T("ui.edit.ssh.serverip"));
  ssh->SetIp(WideToUtf8(ip));
  ssh->SetAccount(WideToUtf8(TextOf(_T("ui.edit.ssh.account"))));
  ssh->SetPassword(WideToUtf8(TextOf(_T("ui.edit.ssh.password"))));
  if (!SetPorts(entry)) return false;
  ssh->SetNick(WideToUtf8(TextOf(_T("ui.edit.ssh.servername"))));
  entry.SetRememberPassword(IsChecked(_T("ui.ssh.checkbox.rememberpsw")));
  if (FieldCheck c = CheckServerIp(ip); !c.ok) return Fail(c.message);
  if (TextOf(_T("ui.edit.ssh.port")).empty()) return Fail(kMsgPortEmpty);
  const bool keyLogin = IsOptionSelected(_T("ui.option.keymode"));
  entry.SetKeyLogin(keyLogin);
  const std::wstring keyPath = Find(_T("ui.edit.ssh.secretkey"))->GetUserData().GetData();
  if (keyLogin && !FileExists(keyPath)) return Fail(kMsgKeyFileMissing);
  ssh->SetKeyPath(WideToUtf8(keyPath));
  ssh->SetKeyPassword(WideToUtf8(TextOf(_T("ui.edit.ssh.keypassword"))));
  entry.protocol = GetSshProtocol();
  return true;
}

bool CLoginFrame::CollectVncFields() {
  const LPCTSTR names[] = {_T("ui.edit.vnc.serverip"),   _T("ui.edit.vnc.account"),
                           _T("ui.edit.vnc.password"),   _T("ui.edit.vnc.port"),
                           _T("ui.edit.vnc.servername"), _T("ui.vnc.checkbox.rememberpsw")};
  for (LPCTSTR name : names) {
    if (Find(name) == nullptr) return false;
  }
  if (entry.GetVncData() == nullptr) {
    entry.CreateRecord(kProtocolVnc, entry.ostype);
    if (entry.GetVncData() == nullptr) return false;
  }
  CVncServerData* vnc = entry.GetVncData();
  const std::wstring ip = TextOf(_T("ui.edit.vnc.serverip"));
  vnc->SetIp(WideToUtf8(ip));
  vnc->SetAccount(WideToUtf8(TextOf(_T("ui.edit.vnc.account"))));
  vnc->SetPassword(WideToUtf8(TextOf(_T("ui.edit.vnc.password"))));
  if (!SetPorts(entry)) return false;
  vnc->SetNick(WideToUtf8(TextOf(_T("ui.edit.vnc.servername"))));
  const bool remember = IsChecked(_T("ui.vnc.checkbox.rememberpsw"));
  entry.SetRememberPassword(remember);
  entry.SetVncPasswordKept(remember);
  if (FieldCheck c = CheckServerIp(ip); !c.ok) return Fail(c.message);
  if (TextOf(_T("ui.edit.vnc.port")).empty()) return Fail(kMsgPortEmpty);
  return true;
}

bool CLoginFrame::CollectSshAdvanced(ServerHistoryEntry& target) {
  for (LPCTSTR name : kAdvancedControls) {
    if (Find(name) == nullptr) return false;
  }
  ProxyFields proxy;
  proxy.in_use = IsChecked(_T("ui.opt.ssh.adv.useagent"));
  proxy.ip = TextOf(_T("ui.edt.ssh.adv.agent.ip"));
  proxy.port = TextOf(_T("ui.edt.ssh.adv.agent.port"));
  proxy.account = TextOf(_T("ui.edt.ssh.adv.agent.account"));
  proxy.password = TextOf(_T("ui.edt.ssh.adv.agent.pwd"));
  // Every check before the first write: a failure leaves the entry as it was.
  if (FieldCheck c = CheckProxy(proxy); !c.ok) return Fail(c.message);
  if (target.GetSshData() == nullptr) {
    target.ostype = 2;
    target.CreateRecord(kProtocolSsh, 2);
    if (target.GetSshData() == nullptr) return false;
  }
  CSshServerData* ssh = target.GetSshData();
  if (proxy.in_use) {
    ssh->SetAgentIp(WideToUtf8(proxy.ip));
    ssh->SetAgentPassword(WideToUtf8(proxy.password));
    ssh->SetAgentAccount(WideToUtf8(proxy.account));
    ssh->agent_port = ParsePortDigits(proxy.port);
    ssh->agent_type = ComboIndex(_T("ui.combo.agenttype"));
  }
  ssh->fun_mark = proxy.in_use ? (ssh->fun_mark | 2) : (ssh->fun_mark & ~2);
  ssh->SetComName(WideToUtf8(TextOf(_T("ui.edt.ssh.adv.comname"))));
  ssh->com_baud_rate = ComboIndex(kSerialCombos[0]);
  ssh->com_data_bit = ComboIndex(kSerialCombos[1]);
  ssh->com_stop_bit = ComboIndex(kSerialCombos[2]);
  ssh->com_parity = ComboIndex(kSerialCombos[3]);
  ssh->com_flow_control = ComboIndex(kSerialCombos[4]);
  ssh->SetRloginAccount(WideToUtf8(TextOf(_T("ui.edt.ssh.adv.localname"))));
  ssh->telnet_mode = ComboIndex(_T("ui.combo.ssh.telnetmode"));
  ssh->null_page_time = std::max(0, ParsePortDigits(TextOf(_T("ui.edt.ssh.adv.nullpagetime"))));
  ssh->fun_mark =
      IsChecked(_T("ui.opt.ssh.adv.keepalive")) ? (ssh->fun_mark | 1) : (ssh->fun_mark & ~1);
  ssh->net_type = ComboIndex(_T("ui.combo.netprotocol"));
  return true;
}

bool CLoginFrame::ValidateEntry(ServerHistoryEntry& target) {
  CBaseServerData* base = target.GetServerData();
  if (base == nullptr) return false;
  if (FieldCheck c = CheckServerIp(Utf8ToWide(base->outnet_ip)); !c.ok) return Fail(c.message);
  const bool ssh = target.protocol == kProtocolSsh || target.protocol == kProtocolSsh2;
  if (target.protocol != kProtocolVnc) {
    const int kind = target.protocol == kProtocolRdp ? 1 : ssh ? 2 : 1;
    std::wstring account;
    if (FieldCheck c = CheckAccount(kind, Utf8ToWide(base->acc), &account); !c.ok) {
      return Fail(c.message);
    }
  }
  const bool keyLogin = ssh && target.IsKeyLogin();
  if (target.protocol != kProtocolVnc && !keyLogin && base->GetPassword().empty()) {
    return Fail(kMsgPasswordEmpty);
  }
  if (keyLogin) {
    CSshServerData* part = target.GetSshData();
    if (part == nullptr) return false;
    if (!FileExists(Utf8ToWide(part->key_path))) return Fail(kMsgKeyFileMissing);
  }
  if (FieldCheck c = CheckStoredPort(base->port); !c.ok) return Fail(c.message);
  std::wstring nick;
  if (FieldCheck c = CheckServerName(Utf8ToWide(base->nick), &nick); !c.ok) return Fail(c.message);
  if ((base->options & kOptionRememberPassword) == 0) {
    // Nothing secret stays with an entry whose credentials are not to be remembered.
    base->SetEncryptedPassword("");
    if (CVncServerData* vnc = target.GetVncData()) vnc->SetEncryptedPassword("");
    if (CSshServerData* part = target.GetSshData()) {
      part->SetEncryptedKeyPassword("");
      part->SetEncryptedAgentPassword("");
    }
  }
  return true;
}

void CLoginFrame::OnConfirm() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  portRejected_ = false;
  switch (GetSelectedKind()) {
    case 1:
      CollectVncFields();
      CollectRdpFields();
      break;
    case 2:
      CollectVncFields();
      CollectSshFields();
      if (!CollectSshAdvanced(entry)) return;
      break;
    case 3:
      if (entry.record != nullptr) {
        if (entry.GetRdpData() != nullptr) CollectRdpFields();
        if (entry.GetSshData() != nullptr) {
          CollectSshFields();
          if (!CollectSshAdvanced(entry)) return;
        }
      }
      CollectVncFields();
      entry.protocol = kProtocolVnc;
      break;
    default:
      return;
  }
  // A port that was refused is not confirmed with the old one still in the entry.
  if (portRejected_) return;
  if (ValidateEntry(entry)) CloseFrame(IDOK);
}

void CLoginFrame::ShowSshAdvanced() {
  CControlUI* main = Find(_T("ui.tablayout.ssh.main"));
  auto* tab =
      main != nullptr ? static_cast<CTabLayoutUI*>(main->GetInterface(_T("TabLayout"))) : nullptr;
  if (tab != nullptr) tab->SelectItem(1);
  EnableControl(_T("ui.radio.windows"), false);
  EnableControl(_T("ui.radio.vnc"), false);
  FillSshAdvanced();
}

void CLoginFrame::OnSshAdvancedOk() {
  if (!CollectSshAdvanced(scratchEntry)) return;
  OnSshAdvancedCancel();
  ShowStatusText(L"", kKeepColour);
}

void CLoginFrame::OnSshAdvancedCancel() {
  CControlUI* main = Find(_T("ui.tablayout.ssh.main"));
  auto* tab =
      main != nullptr ? static_cast<CTabLayoutUI*>(main->GetInterface(_T("TabLayout"))) : nullptr;
  if (tab != nullptr) tab->SelectItem(0);
  EnableControl(_T("ui.radio.windows"), (kindMask & 1) != 0);
  EnableControl(_T("ui.radio.vnc"), (kindMask & 4) != 0);
}

// ---------------------------------------------------------------- the connection check

bool CLoginFrame::StartConnectionCheck(int port, std::string ip) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (!checkIp.empty()) return false;
  ::SetTimer(m_hWnd, kTimerCheckProgress, kCheckProgressMs, nullptr);
  ShowStatusText(std::wstring(kCheckingText) + L"...", kCheckGreen);
  checkIp = ip;
  checkPort = port;
  checkTicket_ = StartCheckThread(m_hWnd, ip, port, ++checkSerial_);
  if (!checkTicket_) {
    ::KillTimer(m_hWnd, kTimerCheckProgress);
    checkIp.clear();
    ShowStatusText(kMsgUnreachable, kErrorRed);
    return false;
  }
  return true;
}

void CLoginFrame::OnCheckResult(bool reachable, WPARAM serial) {
  // A result of a check that was replaced or cancelled is nobody's.
  if (!checkTicket_ || serial != checkTicket_->serial) return;
  checkTicket_.reset();
  ::KillTimer(m_hWnd, kTimerCheckProgress);
  if (!reachable) {
    LogFailedConnection(L"check", checkIp, checkPort, kMsgUnreachable);
    checkIp.clear();
    EnableKindButtons();
    ShowStatusText(kMsgUnreachable, kErrorRed);
    return;
  }
  if (entry.protocol != kProtocolVnc) {
    CloseFrame(IDOK);
    return;
  }
  ShowStatusText(kCheckingVnc, kKeepColour);
  CVncServerData* vnc = entry.GetVncData();
  if (vnc == nullptr) {
    checkIp.clear();
    ShowStatusText(kMsgNoVncPart, kErrorRed);
    EnableKindButtons();
    return;
  }
  if (vnc_check_running()) {
    checkIp.clear();
    ShowStatusText(kMsgVncCheckBusy, kErrorRed);
    EnableKindButtons();
    return;
  }
  if (!StartVncCheck(GetCurrentText(Field::kIp), vnc->vnc_port, GetCurrentText(Field::kPassword))) {
    ::KillTimer(m_hWnd, kTimerVncTimeout);
    StopVncCheck();
    checkIp.clear();
    ShowStatusText(kMsgVncSilent, kErrorRed);
    EnableKindButtons();
  }
}

bool CLoginFrame::StartVncCheck(const std::wstring& ip, int port, const std::wstring& password) {
  wchar_t host[128] = {};
  _snwprintf(host, 127, L"%ls:%d", ip.c_str(), port);
  if (vncCheck_) return false;
  vncCheck_ = std::make_unique<vnc::VncConnector>();
  vnc::VncConnector::Init(::GetModuleHandleW(nullptr));
  ::SetTimer(m_hWnd, kTimerVncTimeout, kVncTimeoutMs, nullptr);
  return vncCheck_->Connect(host, password, m_hWnd, std::string());
}

void CLoginFrame::StopVncCheck() {
  std::unique_ptr<vnc::VncConnector> check = std::move(vncCheck_);
  if (check) check->Disconnect();
}

void CLoginFrame::OnVncNotice(WPARAM code) {
  switch (code) {
    case 81:
      ::OutputDebugStringW(L"The Vnc Is Closed\n");
      break;
    case 82:
      ::OutputDebugStringW(L"The Vnc is Disconnect\n");
      break;
    case 83:
    case 84:
      if (vncCheck_) {
        EnableKindButtons();
        std::wstring text;
        vncCheck_->GetLastErrorText(&text);
        ShowStatusText(text, kErrorRed);
        LogFailedConnection(L"VNC check", checkIp, checkPort, text);
        ::KillTimer(m_hWnd, kTimerVncTimeout);
        StopVncCheck();
        checkIp.clear();
      }
      break;
    case 85:
      if (vncCheck_) {
        EnableKindButtons();
        ShowStatusText(L"", kKeepColour);
        ::KillTimer(m_hWnd, kTimerVncTimeout);
        StopVncCheck();
        CloseFrame(IDOK);
      }
      break;
    default:
      break;
  }
  ::OutputDebugStringW(L"Recv The Vnc Notify\n");
}

}  // namespace mvrdo
