// Reading and checking the login window's pages: the login road (Submit), the edit road
// (OnConfirm and its collectors), the port rules and the SSH advanced page's buttons.
#include <algorithm>
#include <string>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/login_controls.h"
#include "rdo/qvrdo/login_frame.h"

using namespace DuiLib;

namespace mvrdo {

namespace {

// A folder does not count as a file. The invalid value is tested first because it is not a set of
// attribute bits.
bool FileExists(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Digits as typed in a number field that is not the page's own port; 0 without digits.
int NumberOf(const std::wstring& text) {
  // Every negative result becomes -1, which SetPorts treats as a refused number.
  const int value = ParsePortDigits(text);
  return value < 0 ? -1 : value;
}

}  // namespace

// Shows the message in red and returns false, so that a check can end with `return Fail(...)`.
bool CLoginFrame::Fail(const wchar_t* message) {
  ShowStatusText(message, ErrorRed);
  return false;
}

// Reads one field of the page selected now: the kind (1 Windows, 2 Linux, 3 VNC) picks the row and
// the field's value the column. Kind 2 reads row 1, the "ssh" names. The columns must keep the
// order of Field's values. Without a valid kind the text is empty, which a caller cannot tell from
// an empty field.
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
  // kRememberBoxes has one box per kind from index 0, so the kind must lie in 1..3 before it is
  // used as an index.
  if (kind < 1 || kind > 3) return false;
  return IsChecked(kRememberBoxes[kind - 1]);
}

// Stores the server's own port and the VNC port together. Both numbers are parsed before either is
// written, so a refusal leaves both old ports in place. When a port field or one of the two
// records is missing, nothing is stored and the answer is still true: false means only that a
// number was refused.
bool CLoginFrame::SetPorts(ServerHistoryEntry& target) {
  CVncServerData* vnc = target.GetVncData();
  CBaseServerData* base = target.GetServerData();
  if (Find(_T("ui.edit.rdp.port")) == nullptr || Find(_T("ui.edit.ssh.port")) == nullptr ||
      Find(_T("ui.edit.vnc.port")) == nullptr || vnc == nullptr || base == nullptr) {
    return true;
  }
  const std::string kind = base->GetKind();
  // Starts from the stored port, so a record that is neither "RDOData" nor "SSHData" gets its own
  // value back unchanged.
  int own = base->port;
  if (kind == "RDOData") own = NumberOf(TextOf(_T("ui.edit.rdp.port")));
  if (kind == "SSHData") own = NumberOf(TextOf(_T("ui.edit.ssh.port")));
  const int vncNumber = NumberOf(TextOf(_T("ui.edit.vnc.port")));
  // A number past 65535 is never stored, cut or handed on.
  if (own < 0 || vncNumber < 0) {
    // OnConfirm does not look at what the collectors return; this flag is how it learns of the
    // refusal.
    portRejected_ = true;
    return Fail(kMsgPortInvalid);
  }
  base->port = own;
  vnc->vnc_port = VncPortFromNumber(vncNumber);
  return true;
}

// Writes two passwords into the VNC part: the owner's, taken from the Windows or Linux page, and
// the VNC page's own. Without a VNC part nothing happens.
void CLoginFrame::SetVncPasswords(ServerHistoryEntry& target) {
  CVncServerData* vnc = target.GetVncData();
  if (vnc == nullptr) return;
  const int kind = GetSelectedKind();
  LPCTSTR from = nullptr;
  // kindMask has 1 for Windows, 2 for Linux and 4 for VNC. With all three (7) the selected page
  // decides, and on the VNC page the owner password stays as it was. Otherwise the mask decides,
  // Windows before Linux: 5 reads the Windows page whichever page is selected, 6 reads the Linux
  // page, and 4 leaves the owner password alone.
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

// Builds the login in a local copy and stops at the first check that fails, with the buttons
// enabled again. Only when everything has passed does the copy replace `entry` and the connection
// check start; OnCheckWake then closes the window or goes on to the VNC test.
void CLoginFrame::Submit() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  CControlUI* shareDisk = Find(_T("ui.rdo.checkbox.sharedisk"));
  CControlUI* keyMode = Find(_T("ui.option.keymode"));
  CControlUI* slider = Find(_T("ui.silider.resolution"));
  CControlUI* secretKey = Find(_T("ui.edit.ssh.secretkey"));
  CControlUI* keyPassword = Find(_T("ui.edit.ssh.keypassword"));
  // Tested before any button is disabled, so this silent return leaves the window usable.
  if (shareDisk == nullptr || keyMode == nullptr || slider == nullptr || secretKey == nullptr ||
      keyPassword == nullptr) {
    return;
  }
  const int kind = GetSelectedKind();
  const int protocol = GetSelectedProtocol();
  ServerHistoryEntry work;
  // The VNC page says nothing about the system behind it, so the entry's ostype is kept.
  work.ostype = kind == 1 ? 1 : kind == 2 ? 2 : entry.ostype;
  // scratchEntry holds what OnSshAdvancedOk collected. Starting from it keeps values that this
  // method does not read from the pages, but only when it was made for the same protocol;
  // otherwise a new record is created. The ostype worked out above wins in both cases.
  if (protocol == scratchEntry.protocol && scratchEntry.GetServerData() != nullptr) {
    const int ostype = work.ostype;
    work = scratchEntry;
    work.ostype = ostype;
  } else {
    work.CreateRecord(protocol, work.ostype);
  }
  CBaseServerData* base = work.GetServerData();
  if (base == nullptr) return;

  // StartConnectionCheck refuses to run while checkIp is set, so a leftover address would block
  // this login. Dropping the ticket makes OnCheckWake ignore an older check's late result.
  checkIp.clear();
  CancelConnectionCheck();
  ::KillTimer(m_hWnd, kTimerCheckProgress);
  ::KillTimer(m_hWnd, kTimerVncTimeout);
  // The buttons stay off while the check runs, so that no second login starts; each failing way
  // out calls EnableKindButtons.
  for (LPCTSTR name : kLoginButtons) EnableControl(name, false);
  for (LPCTSTR name : kKindOptions) EnableControl(name, false);
  auto fail = [this](const wchar_t* message) {
    // A null message leaves the status line alone, as after SetPorts, which has already shown its
    // own text.
    if (message != nullptr) ShowStatusText(message, ErrorRed);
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

  // The key option belongs to the SSH page, so it may relax the password check only when that page
  // is selected.
  const bool keyLogin = kind == 2 && IsOptionSelected(_T("ui.option.keymode"));
  const std::wstring password = GetCurrentText(Field::kPassword);
  if (FieldCheck c = CheckPassword(password, !keyLogin); !c.ok) return fail(c.message);
  // For VNC the page's password is written by SetVncPasswords, into the VNC part.
  if (kind != 3) base->SetPassword(WideToUtf8(password));
  SetVncPasswords(work);

  // The path comes from the control's user data, not from the text it displays.
  const std::wstring keyPath = secretKey->GetUserData().GetData();
  if (keyLogin && !FileExists(keyPath)) return fail(kMsgKeyFileMissing);
  if (CSshServerData* ssh = work.GetSshData()) {
    ssh->SetKeyPath(WideToUtf8(keyPath));
    ssh->SetKeyPassword(WideToUtf8(keyPassword->GetText().GetData()));
  }
  work.SetKeyLogin(IsOptionSelected(_T("ui.option.keymode")));

  int port = 0;
  // Only judges the text of the selected page; SetPorts reads the port fields again and stores the
  // numbers.
  if (FieldCheck c = CheckPortText(GetCurrentText(Field::kPort), kind == 3, &port); !c.ok) {
    return fail(c.message);
  }
  if (!SetPorts(work)) return fail(nullptr);

  // Sets or clears this one bit and keeps the other options.
  base->options = IsChecked(_T("ui.rdo.checkbox.sharedisk")) ? (base->options | kOptionShareDisks)
                                                             : (base->options & ~kOptionShareDisks);
  const bool remember = IsRememberChecked();
  work.SetRememberPassword(remember);
  work.SetVncPasswordKept(remember);

  if (CRdoServerData* rdp = work.GetRdpData(); kind == 1 && rdp != nullptr) {
    auto* bar = static_cast<CSliderUI*>(slider->GetInterface(_T("Slider")));
    // Without a slider the last row, 8, is used. A position outside 0..8 would miss the percent
    // tables, so the resolution then stays as it was.
    const int row = bar != nullptr ? bar->GetValue() : 8;
    if (row >= 0 && row <= 8) {
      rdp->resolution_width = WidthPercent[row];
      rdp->resolution_height = HeightPercent[row];
    }
  }

  std::wstring nick;
  if (FieldCheck c = CheckServerName(GetCurrentText(Field::kServerName), &nick); !c.ok) {
    return fail(c.message);
  }
  base->SetNick(WideToUtf8(nick));

  // The advanced page is checked as a whole; nothing goes on with half of it.
  if (kind == 2 && !CollectSshAdvanced(work)) return fail(nullptr);

  // Must come before the check starts: OnCheckWake reads the protocol and the VNC part from
  // `entry`.
  entry = work;
  int checkPortValue = base->port;
  // A VNC login tests the VNC port; the other kinds test the server's own port.
  if (kind == 3) {
    if (CVncServerData* vnc = entry.GetVncData()) checkPortValue = VncPortFromNumber(vnc->vnc_port);
  }
  // StartConnectionCheck shows its own text when no check thread starts, so only the buttons are
  // left to restore.
  if (!StartConnectionCheck(checkPortValue, WideToUtf8(ip))) EnableKindButtons();
}

// Copies the Windows page into `entry` for the edit road. Apart from the ports nothing is judged
// here; ValidateEntry does that afterwards on the stored values. A refused port ends the copy
// early, so the name, options and resolution keep their old values.
bool CLoginFrame::CollectRdpFields() {
  const LPCTSTR names[] = {_T("ui.edit.rdp.serverip"),      _T("ui.edit.rdp.account"),
                           _T("ui.edit.rdp.password"),      _T("ui.edit.rdp.port"),
                           _T("ui.edit.rdp.servername"),    _T("ui.rdo.checkbox.rememberpsw"),
                           _T("ui.rdo.checkbox.sharedisk"), _T("ui.silider.resolution")};
  // All controls are looked up before the first write, so a missing one changes nothing and the
  // slider can be used below without a null test.
  for (LPCTSTR name : names) {
    if (Find(name) == nullptr) return false;
  }
  if (entry.GetRdpData() == nullptr) {
    entry.ostype = 1;
    entry.CreateRecord(kProtocolRdp, 1);
    if (entry.GetRdpData() == nullptr) return false;
  }
  // Fetched again, because the record may just have been created.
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
    rdp->resolution_width = WidthPercent[row];
    rdp->resolution_height = HeightPercent[row];
  }
  return true;
}

// Copies the Linux page into `entry`, creating the SSH record when there is none. OnConfirm
// ignores the result; ValidateEntry checks the address and the key file again and has the last
// word.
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
  // Plain SSH stands in while the fields are read; the protocol chosen on the page replaces it at
  // the end, once all checks have passed.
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
  // The file must exist only for a key login; otherwise the path is stored unchecked.
  if (keyLogin && !FileExists(keyPath)) return Fail(kMsgKeyFileMissing);
  ssh->SetKeyPath(WideToUtf8(keyPath));
  ssh->SetKeyPassword(WideToUtf8(TextOf(_T("ui.edit.ssh.keypassword"))));
  entry.protocol = GetSshProtocol();
  return true;
}

// Copies the VNC page into `entry`. A missing VNC part is created with the entry's present ostype,
// since this page does not choose one.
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
  // The one box sets both marks, for the entry's password and for the VNC password.
  entry.SetRememberPassword(remember);
  entry.SetVncPasswordKept(remember);
  if (FieldCheck c = CheckServerIp(ip); !c.ok) return Fail(c.message);
  if (TextOf(_T("ui.edit.vnc.port")).empty()) return Fail(kMsgPortEmpty);
  return true;
}

// Reads the advanced page into the given entry: the working copy for Submit, `entry` for
// OnConfirm, scratchEntry for the page's OK button. A missing control gives false without a
// message; a bad proxy shows its text.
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
  // With the proxy switched off its old address, port and account stay in the record; only the
  // mark below says whether they are used.
  if (proxy.in_use) {
    ssh->SetAgentIp(WideToUtf8(proxy.ip));
    ssh->SetAgentPassword(WideToUtf8(proxy.password));
    ssh->SetAgentAccount(WideToUtf8(proxy.account));
    ssh->agent_port = ParsePortDigits(proxy.port);
    ssh->agent_type = ComboIndex(_T("ui.combo.agenttype"));
  }
  // In fun_mark 2 stands for the proxy and 1 for keep-alive, each changed without touching the
  // other: from 1, proxy on gives 3, and keep-alive off then gives 2.
  ssh->fun_mark = proxy.in_use ? (ssh->fun_mark | 2) : (ssh->fun_mark & ~2);
  ssh->SetComName(WideToUtf8(TextOf(_T("ui.edt.ssh.adv.comname"))));
  // The indexes follow the order of kSerialCombos, so changing that table's order would put values
  // into the wrong fields.
  ssh->com_baud_rate = ComboIndex(kSerialCombos[0]);
  ssh->com_data_bit = ComboIndex(kSerialCombos[1]);
  ssh->com_stop_bit = ComboIndex(kSerialCombos[2]);
  ssh->com_parity = ComboIndex(kSerialCombos[3]);
  ssh->com_flow_control = ComboIndex(kSerialCombos[4]);
  ssh->SetRloginAccount(WideToUtf8(TextOf(_T("ui.edt.ssh.adv.localname"))));
  ssh->telnet_mode = ComboIndex(_T("ui.combo.ssh.telnetmode"));
  // A number that cannot be read comes back negative and is stored as 0; it does not fail the
  // page.
  ssh->null_page_time = std::max(0, ParsePortDigits(TextOf(_T("ui.edt.ssh.adv.nullpagetime"))));
  ssh->fun_mark =
      IsChecked(_T("ui.opt.ssh.adv.keepalive")) ? (ssh->fun_mark | 1) : (ssh->fun_mark & ~1);
  ssh->net_type = ComboIndex(_T("ui.combo.netprotocol"));
  return true;
}

// Judges the stored record, not the controls, so the collectors must have run before. The first
// failure shows its message and returns false. On success it may also change the entry, by
// emptying passwords that are not to be kept.
bool CLoginFrame::ValidateEntry(ServerHistoryEntry& target) {
  CBaseServerData* base = target.GetServerData();
  if (base == nullptr) return false;
  if (FieldCheck c = CheckServerIp(Utf8ToWide(base->outnet_ip)); !c.ok) return Fail(c.message);
  const bool ssh = target.protocol == kProtocolSsh || target.protocol == kProtocolSsh2;
  if (target.protocol != kProtocolVnc) {
    // CheckAccount wants a page kind: both SSH protocols map to 2, and everything else that gets
    // here maps to 1.
    const int kind = target.protocol == kProtocolRdp ? 1 : ssh ? 2 : 1;
    std::wstring account;
    if (FieldCheck c = CheckAccount(kind, Utf8ToWide(base->acc), &account); !c.ok) {
      return Fail(c.message);
    }
  }
  // A key login mark counts only with an SSH protocol; on another protocol the password is still
  // required.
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
  // Comes after all checks: emptied earlier, the password would fail the test for an empty one,
  // and a refused entry would already have lost its secrets.
  if ((base->options & kOptionRememberPassword) == 0) {
    // Nothing secret stays with an entry whose credentials are not to be remembered.
    base->SetEncryptedPassword("");
    // The VNC and SSH parts carry secrets of their own, which emptying the base password does not
    // reach.
    if (CVncServerData* vnc = target.GetVncData()) vnc->SetEncryptedPassword("");
    if (CSshServerData* part = target.GetSshData()) {
      part->SetEncryptedKeyPassword("");
      part->SetEncryptedAgentPassword("");
    }
  }
  return true;
}

// Collects the pages into `entry`, validates it and closes the window with IDOK. The selected page
// is collected after the others, so where pages write the same thing, such as the remember mark,
// the visible one wins.
void CLoginFrame::OnConfirm() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // Cleared first, so that a refusal from an earlier attempt does not block this one.
  portRejected_ = false;
  switch (GetSelectedKind()) {
    case 1:
      CollectVncFields();
      CollectRdpFields();
      break;
    case 2:
      CollectVncFields();
      CollectSshFields();
      // A failed advanced page keeps the window open.
      if (!CollectSshAdvanced(entry)) return;
      break;
    case 3:
      // Only parts the entry already has are collected here, because the collectors would create a
      // missing record and add a server kind nobody asked for.
      if (entry.record != nullptr) {
        if (entry.GetRdpData() != nullptr) CollectRdpFields();
        if (entry.GetSshData() != nullptr) {
          CollectSshFields();
          if (!CollectSshAdvanced(entry)) return;
        }
      }
      CollectVncFields();
      // Set last, because CollectSshFields puts an SSH protocol into the entry.
      entry.protocol = kProtocolVnc;
      break;
    default:
      return;
  }
  // A port that was refused is not confirmed with the old one still in the entry.
  if (portRejected_) return;
  if (ValidateEntry(entry)) CloseFrame(IDOK);
}

// Turns to tab 1, the advanced page, and fills it. The Windows and VNC choices are locked
// meanwhile, so the page can be left only by its own buttons or by finishing the login window;
// OnSshAdvancedCancel unlocks them.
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
  // The values go to scratchEntry, where Submit picks them up if the protocol matches. On failure
  // the page stays open with the message still showing.
  if (!CollectSshAdvanced(scratchEntry)) return;
  // Used here for the way back alone: it switches the tab and the choices and writes to no entry.
  OnSshAdvancedCancel();
  ShowStatusText(L"", kKeepColour);
}

void CLoginFrame::OnSshAdvancedCancel() {
  CControlUI* main = Find(_T("ui.tablayout.ssh.main"));
  auto* tab =
      main != nullptr ? static_cast<CTabLayoutUI*>(main->GetInterface(_T("TabLayout"))) : nullptr;
  if (tab != nullptr) tab->SelectItem(0);
  // Only kinds this window offers are unlocked: with kindMask 3, Windows comes back and VNC stays
  // disabled.
  EnableControl(_T("ui.radio.windows"), (kindMask & 1) != 0);
  EnableControl(_T("ui.radio.vnc"), (kindMask & 4) != 0);
}

}  // namespace mvrdo
