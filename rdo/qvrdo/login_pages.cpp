// The login window's pages: which kind and page show, filling them from an entry, the status
// line, and the notices that keep the pages consistent.
#include <windows.h>
#include <commdlg.h>

#include <string>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/login_controls.h"
#include "rdo/qvrdo/login_frame.h"

using namespace DuiLib;

namespace mvrdo {

namespace {

// Returns false both when the user cancels and when the dialog fails, and writes `path` only on
// success.
bool SystemKeyFileChooser(HWND owner, std::wstring* path) {
  wchar_t buffer[520] = {};
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  // The filter is a list of pairs, a label and its pattern, each ended by a null character, with
  // an extra null closing the list.
  ofn.lpstrFilter = L"所有文件\0*.*\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  // Counted in characters, including the closing null, and must match the size of `buffer`. A
  // longer path makes the dialog call fail, which reads as no choice.
  ofn.nMaxFile = 520;
  ofn.lpstrTitle = L"请选择一个密钥文件";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&ofn)) return false;
  *path = buffer;
  return true;
}

// Shared by every login window and never null: it starts with the system dialog, and
// SetKeyFileChooserForTesting turns a null into that dialog. BrowseKeyFile therefore calls it
// without a check.
KeyFileChooser g_keyFileChooser = SystemKeyFileChooser;

// Accepts both kinds of slash: `C:\keys\server.pem` gives `server.pem`. A path without a slash
// comes back whole, and one that ends in a slash gives an empty string.
std::wstring FileNamePart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring Decimal(int value) { return std::to_wstring(value); }

void ShowLoginPage(CPaintManagerUI& manager, int page) {
  CControlUI* control = manager.FindControl(_T("ui.tab.loginpage"));
  auto* tab = control != nullptr
                  ? static_cast<CTabLayoutUI*>(control->GetInterface(_T("TabLayout")))
                  : nullptr;
  if (tab != nullptr) tab->SelectItem(page);
}

}  // namespace

// Returns the chooser that was in force, so a test can put it back afterwards.
KeyFileChooser SetKeyFileChooserForTesting(KeyFileChooser chooser) {
  KeyFileChooser previous = g_keyFileChooser;
  g_keyFileChooser = chooser != nullptr ? chooser : SystemKeyFileChooser;
  return previous;
}

void CLoginFrame::ApplyComboDefaults() {
  // A tab layout built inside a hidden page starts with no page shown: show its first.
  for (LPCTSTR name : {_T("ui.tablayout.ssh.main"), _T("ui.tablayout.ssh.loginmode")}) {
    CControlUI* control = Find(name);
    auto* tab = control != nullptr
                    ? static_cast<CTabLayoutUI*>(control->GetInterface(_T("TabLayout")))
                    : nullptr;
    // A negative selection means that no page is shown. A tab that already shows a page keeps it.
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
    // A combo that already has a selection is left alone.
    if (combo == nullptr || combo->GetCurSel() >= 0) continue;
    // Without a marked item the first one is taken; with several marked, the last one wins. For an
    // empty combo the loop does not run, and SelectComboItem then refuses index 0.
    int chosen = 0;
    for (int i = 0; i < combo->GetCount(); ++i) {
      auto* item = static_cast<IListItemUI*>(combo->GetItemAt(i)->GetInterface(_T("ListItem")));
      if (item != nullptr && item->IsSelected()) chosen = i;
    }
    SelectComboItem(name, chosen);
  }
}

// Returns 1 for Windows, 2 for Linux and 3 for VNC. VNC is the remaining case and its option is
// not queried; 0 means the Windows or Linux option is missing from the skin.
int CLoginFrame::GetSelectedKind() {
  if (Find(_T("ui.radio.windows")) == nullptr || Find(_T("ui.radio.linux")) == nullptr) return 0;
  if (IsOptionSelected(_T("ui.radio.windows"))) return 1;
  if (IsOptionSelected(_T("ui.radio.linux"))) return 2;
  return 3;
}

// Turns the selected kind into the protocol number kept in an entry. Only the Linux kind needs a
// second question, which of the two SSH protocols is chosen.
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
  // Each login mode has its own protocol combo, and the one belonging to the selected mode counts.
  // Item 0 stands for kProtocolSsh, matching what SyncProtocolCombos selects.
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
    // All four labels are looked up before one is changed, so a missing label leaves the whole
    // status line as it was instead of updating part of it.
    if (labels[i] == nullptr) return;
  }
  for (CLabelUI* label : labels) {
    // kKeepColour is 0xFFFFFFFF, so that value cannot be used to ask for opaque white text.
    if (colour != kKeepColour) label->SetTextColor(colour);
    label->SetText(text.c_str());
  }
}

void CLoginFrame::EnableControl(LPCTSTR name, bool enabled) {
  if (CControlUI* control = Find(name)) control->SetEnabled(enabled);
}

void CLoginFrame::EnableKindButtons() {
  for (LPCTSTR name : kLoginButtons) EnableControl(name, true);
  // Bit i of kindMask belongs to option i. A mask of 5 (binary 101) enables options 0 and 2 and
  // disables option 1, so kinds that LoadEntry ruled out stay disabled when the buttons are
  // enabled again.
  for (int i = 0; i < 3; ++i) EnableControl(kKindOptions[i], (kindMask & (1 << i)) != 0);
}

void CLoginFrame::ShowConfirmButtons() {
  const LPCTSTR enter[] = {_T("ui.btn.rdo.enter"), _T("ui.btn.ssh.enter"), _T("ui.btn.vnc.enter")};
  for (int i = 0; i < 3; ++i) {
    // Checks all six buttons before touching one; otherwise a page could end up with its login
    // button hidden and nothing in its place.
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

// Chooses the page from the entry's protocol, fills the forms and records in kindMask which kinds
// may be enabled later. An entry without server data or with an unknown protocol leaves the pages
// and the mask unchanged.
void CLoginFrame::LoadEntry(ServerHistoryEntry& source) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  CBaseServerData* base = source.GetServerData();
  if (Find(_T("ui.tab.loginpage")) == nullptr || base == nullptr) return;
  switch (source.protocol) {
    case kProtocolVnc:
      // A VNC entry cannot be switched to another kind, yet its RDP and SSH parts, where present,
      // are still filled into their pages.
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
      // The default port is written into the entry's own record, not just into the edit field, and
      // before the forms are filled from it. A negative port is replaced as well.
      if (base->port <= 0) base->port = 3389;
      ShowLoginPage(m_PaintManager, 0);
      SelectOption(_T("ui.radio.windows"));
      EnableControl(_T("ui.radio.linux"), false);
      EnableControl(_T("ui.radio.vnc"), vncAllowed);
      // 5 is Windows (1) plus VNC (4); without VNC only the Windows bit remains.
      kindMask = vncAllowed ? 5 : 1;
      FillVncForm(source);
      FillRdpForm(source);
      break;
    case kProtocolSsh:
    case kProtocolSsh2:
      // As with RDP, the default goes into the record first, here 22.
      if (base->port <= 0) base->port = 22;
      ShowLoginPage(m_PaintManager, 1);
      EnableControl(_T("ui.radio.windows"), false);
      SelectOption(_T("ui.radio.linux"));
      EnableControl(_T("ui.radio.vnc"), vncAllowed);
      // 6 is Linux (2) plus VNC (4).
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
  // All controls must exist before the first is written, so a skin that lacks one leaves the page
  // untouched instead of half filled. The SSH and VNC forms and the advanced page do the same.
  for (LPCTSTR name : names) {
    if (Find(name) == nullptr) return;
  }
  // A record without an address counts as nothing to show, and the skin's own texts stay.
  if (rdp == nullptr || bar == nullptr || rdp->outnet_ip.empty()) return;
  SetCtrlText(_T("ui.edit.rdp.servername"), Utf8ToWide(rdp->nick).c_str());
  SetCtrlText(_T("ui.edit.rdp.serverip"), Utf8ToWide(rdp->outnet_ip).c_str());
  SetCtrlText(_T("ui.edit.rdp.account"), Utf8ToWide(rdp->acc).c_str());
  SetCtrlText(_T("ui.edit.rdp.password"), Utf8ToWide(rdp->GetPassword()).c_str());
  const bool saved = source.HasSavedPassword();
  // Set with a notice, so that OnCheckChanged can carry the state over to the remember boxes of
  // the other two pages.
  SetCheckBox(_T("ui.rdo.checkbox.rememberpsw"), saved, true);
  // The password was written above regardless of this flag, so it has to be cleared again when the
  // entry does not keep it.
  if (!saved) SetCtrlText(_T("ui.edit.rdp.password"), L"");
  if (rdp->port != 0) SetCtrlText(_T("ui.edit.rdp.port"), Decimal(rdp->port).c_str());
  // The option can only tick and show the box here. When it is not set, the box stays as the skin
  // has it.
  if ((rdp->options & kOptionShareDisks) != 0) {
    SetCheckBox(_T("ui.rdo.checkbox.sharedisk"), true, true);
    SetCtrlVisible(_T("ui.rdo.checkbox.sharedisk"), true);
  }
  // The slider's position is the row number in the percent tables, limited by the slider's own
  // maximum too. Width and height must match in the same row: 75 and 75 select row 3, while 75 and
  // 80 match none and leave the slider where it is.
  for (int i = 0; i <= 8 && i <= bar->GetMaxValue(); ++i) {
    if (rdp->resolution_width == WidthPercent[i] && rdp->resolution_height == HeightPercent[i]) {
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
  // Find is used without a null check because the loop above has already returned if this control
  // is missing; the same holds for the key field below.
  auto* mode = static_cast<CTabLayoutUI*>(
      Find(_T("ui.tablayout.ssh.loginmode"))->GetInterface(_T("TabLayout")));
  // The page is switched explicitly, since OnOptionSelected only aligns the protocol combos and
  // the switch in OnClick needs a click.
  if (mode != nullptr) mode->SelectItem(keyLogin ? 1 : 0);
  const std::wstring keyPath = Utf8ToWide(ssh->key_path);
  CControlUI* key = Find(_T("ui.edit.ssh.secretkey"));
  key->SetText(FileNamePart(keyPath).c_str());
  // The field shows just the file name, so the full path is kept in its user data and repeated as
  // the tooltip. BrowseKeyFile stores a new choice the same way, and the three must change
  // together.
  key->SetUserData(keyPath.c_str());
  key->SetToolTip(keyPath.c_str());
  if (entry.HasSavedPassword()) {
    SetCtrlText(_T("ui.edit.ssh.keypassword"), Utf8ToWide(ssh->GetKeyPassword()).c_str());
  }
  // Comes after the login mode is selected, so the record's protocol has the last word over
  // anything OnOptionSelected may have copied from one combo to the other.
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
  // The VNC password has its own saved flag, separate from the one the RDP and SSH forms ask for.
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
  // fun_mark is a set of bits: 2 turns the agent on and 1, read further down, the keep-alive. A
  // value of 3 ticks both boxes, 2 only the agent's. The notice lets OnCheckChanged enable or
  // disable the agent fields.
  SetCheckBox(_T("ui.opt.ssh.adv.useagent"), (ssh->fun_mark & 2) != 0, true);
  SetCtrlText(_T("ui.edt.ssh.adv.agent.ip"), Utf8ToWide(ssh->agent_ip).c_str());
  SetCtrlText(_T("ui.edt.ssh.adv.agent.pwd"), Utf8ToWide(ssh->GetAgentPassword()).c_str());
  SetCtrlText(_T("ui.edt.ssh.adv.agent.account"), Utf8ToWide(ssh->agent_acc).c_str());
  SetCtrlText(_T("ui.edt.ssh.adv.agent.port"), Decimal(ssh->agent_port).c_str());
  // The stored number is used directly as the item index, so the order of the combo's items is
  // part of the stored format. The serial, telnet and net type combos work alike.
  SelectComboItem(_T("ui.combo.agenttype"), ssh->agent_type);
  SetCtrlText(_T("ui.edt.ssh.adv.comname"), Utf8ToWide(ssh->com_name).c_str());
  // Paired with kSerialCombos by position: a change of order in one needs the same change in the
  // other.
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
  // Any protocol other than kProtocolSsh2 selects item 0. Both combos get the same item, so
  // switching the login mode keeps the protocol.
  const int item = protocol == kProtocolSsh2 ? 1 : 0;
  SelectComboItem(_T("ui.combo.codetypeprotocol"), item);
  SelectComboItem(_T("ui.combo.codetypeprotocol.1"), item);
}

void CLoginFrame::UpdateResolutionLabel(int index) {
  // The range check protects the table access below, which has nine rows, 0 to 8. Row 3 shows
  // "75%"; the width table alone supplies the text, as both tables hold the same values.
  if (Find(_T("ui.label.resolution")) == nullptr || index < 0 || index > 8) return;
  SetCtrlText(_T("ui.label.resolution"), (Decimal(WidthPercent[index]) + L"%").c_str());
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
  // A cancelled dialog or an empty path keeps the key chosen before.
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
      // Compares pointers, not text. That is enough because both loops walk the same array, and it
      // skips the box that raised the notice.
      if (other != name) SetCheckBox(other, box->GetCheck(), false);
    }
    return;
  }
  if (NameIs(sender, _T("ui.opt.ssh.adv.item"))) {
    // The header's user data names the control that holds its section. Ticking the box hides that
    // section and clearing it shows it again.
    const CDuiString section = sender->GetUserData();
    if (!section.IsEmpty()) SetCtrlVisible(section, !box->GetCheck());
  } else if (NameIs(sender, _T("ui.opt.ssh.adv.useagent"))) {
    EnableAgentFields(box->GetCheck());
  }
}

// Keeps the server name equal to the address while the user types, until the name is given a text
// of its own. It works by comparing the two texts with one character of difference, so no extra
// state is needed.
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
    // One character was added at the end: the address goes from "10." to "10.0" while the name is
    // still "10.", so the name follows. An empty name takes the address too, whereas a name such
    // as "web" does not match and stays.
    if (nick.empty() || nick == allButLast(ip)) name->SetText(ip.c_str());
    nick = name->GetText().GetData();
    // The opposite case, one character removed: the address is now "10." and the name still
    // "10.0", so the name is shortened as well. If the name was just updated above, it equals the
    // address and this does not apply.
    if (!nick.empty() && allButLast(nick) == ip) name->SetText(ip.c_str());
    return;
  }
}

void CLoginFrame::OnOptionSelected(TNotifyUI& msg) {
  // `left` is the protocol combo of the mode being left: choosing password mode reads the key
  // mode's combo, and the other way round. Its choice is then copied to both, so the protocol
  // survives the switch.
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

}  // namespace mvrdo
