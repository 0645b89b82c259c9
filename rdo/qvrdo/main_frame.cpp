/*
 * Runs the main window, which shows the server list as its home page and the open sessions as
 * further tabs. Clicks, kit notices and window messages lead to the same chain: a modal login
 * yields an entry, SaveServer stores it through m_serverList, and OpenSession hands it to m_tabs.
 * A request from outside waits in the shared ForwardedRequestText buffer until a posted message
 * makes this window, or a login window already open, consume it. Work that opens a login or closes
 * a tab is mostly posted, so it starts after the current notice has returned. Passwords without
 * the remember bit are wiped once the session has been opened.
 */
#include "rdo/qvrdo/main_frame.h"

#include <json/value.h>

#include "foundation/core/json_text.h"
#include "foundation/core/string_util.h"
#include "rdo/qvrdo/command_line.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/login_frame.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/session_tabs.h"
#include "rdo/qvrdo/single_instance.h"
#include "rdo/qvrdo/ssh_tabs.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/qvrdo/vnc_control.h"
#include "rdo/session_store/db_interface.h"
#include "window_base/control_name.h"

using namespace DuiLib;

namespace mvrdo {

namespace {

using quenta::ui::NameIs;

// The function behind every login this window opens. It is never null, because
// SetLoginRunnerForTesting turns null back into RunLoginFrame.
LoginRunner g_loginRunner = RunLoginFrame;

// Without the remember bit the entry keeps no password (the stored rows are not touched).
void ForgetUnrememberedPasswords(ServerHistoryEntry& entry) {
  CBaseServerData* base = entry.GetServerData();
  // An entry without a record has nothing to clear, and one with the remember bit keeps its
  // passwords.
  if (base == nullptr || (base->options & kOptionRememberPassword) != 0) return;
  base->pwd.clear();
  // The key password and the VNC password are held in the records for those protocols, so clearing
  // pwd alone would leave them behind.
  if (CSshServerData* ssh = entry.GetSshData()) ssh->SetEncryptedKeyPassword("");
  if (CVncServerData* vnc = entry.GetVncData()) vnc->vnc_pwd.clear();
}

}  // namespace

int RunLoginWindow(const LoginRequest& request, ServerHistoryEntry* result) {
  return g_loginRunner(request, result);
}

// Returns the runner it replaces, so a test can put that one back afterwards.
LoginRunner SetLoginRunnerForTesting(LoginRunner runner) {
  LoginRunner previous = g_loginRunner;
  g_loginRunner = runner != nullptr ? runner : RunLoginFrame;
  return previous;
}

// ---------------------------------------------------------------- forwarded requests

void ApplyForwardedRequest(ServerHistoryEntry& entry) {
  Json::Value root;
  std::string& text = ForwardedRequestText();
  // Text that does not parse leaves the entry as passed and the buffer uncleared.
  if (!ParseJsonText(text, &root)) return;
  // The fields below are written through the record, so an entry without one first gets an RDP
  // record. The request may still change the protocol number afterwards; PrepareLoginEntry then
  // works from that number.
  if (entry.GetServerData() == nullptr) {
    entry.CreateRecord(kProtocolRdp, entry.ostype);
    entry.protocol = kProtocolRdp;
  }
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr) return;
  // find takes the start and the end of the key, hence the + 6 for six characters; a changed key
  // needs a changed length. It returns null for a missing member and does not add one, unlike
  // operator[] on a non-const value.
  const Json::Value* server = root.isObject() ? root.find("server", "server" + 6) : nullptr;
  if (server != nullptr && server->isObject()) {
    const Json::Value* member = nullptr;
    // A member that is missing or of another type is skipped, and the entry keeps the value it
    // had. The same holds for the three members below.
    if ((member = server->find("protocol", "protocol" + 8)) && member->isInt()) {
      entry.protocol = member->asInt();
    }
    if ((member = server->find("ip", "ip" + 2)) && member->isString()) {
      base->SetIp(member->asString());
    }
    if ((member = server->find("port", "port" + 4)) && member->isInt())
      base->port = member->asInt();
    if ((member = server->find("type", "type" + 4)) && member->isInt())
      entry.ostype = member->asInt();
  }
  // A protocol of 0 means none was given, so the system type decides: ostype 1 gives RDP and other
  // values give SSH.
  if (entry.protocol == 0) entry.protocol = entry.ostype == 1 ? kProtocolRdp : kProtocolSsh;
  ServerHistoryEntry stored;
  // The stored server counts only if the request has an address, the lookup succeeds and the row
  // carries a record. Otherwise PrepareLoginEntry gets null and works from the request alone.
  const bool found = !base->GetIp().empty() &&
                     GetDBInterface()->GetServerByIp(base->GetIp(), stored) &&
                     stored.GetServerData() != nullptr;
  // A port the request gives stays, whatever it is.
  ServerHistoryEntry prepared =
      PrepareLoginEntry(entry, found ? &stored : nullptr, GivenPort::kKeep);
  // Only a VNC port still at 0 is filled in, so one taken from the request or the stored row
  // survives.
  if (CVncServerData* vnc = prepared.GetVncData(); vnc != nullptr && vnc->vnc_port == 0) {
    vnc->vnc_port = prepared.protocol == kProtocolRdp ? 5900 : 5901;
  }
  // text refers to the shared buffer. Emptying it marks the request as used, so a later
  // kMsgForwardedRequest does not apply it again.
  text.clear();
  entry = std::move(prepared);
}

// ---------------------------------------------------------------- window

int CMainFrame::RunOwnedLogin(const LoginRequest& request, ServerHistoryEntry* result) {
  // One login window over the main window at a time: its modal loop would take the next request
  // and open another inside it.
  if (m_loginShowing) return 0;
  // Callers act only on an answer of 1, so the 0 returned to a nested call reads as a cancelled
  // login.
  m_loginShowing = true;
  const int answer = RunLoginWindow(request, result);
  m_loginShowing = false;
  return answer;
}

// The kit picks the handler by comparing these strings with the notice type, so they must stay
// spelled exactly as the controls send them, "histroy" included. A changed string compiles but its
// notice no longer arrives.
DUI_BEGIN_MESSAGE_MAP(CMainFrame, CWindowImplWrap)
DUI_ON_MSGTYPE(_T("click"), CMainFrame::OnBNClick)
DUI_ON_MSGTYPE(_T("search"), CMainFrame::OnSearch)
DUI_ON_MSGTYPE(_T("searchempty"), CMainFrame::OnSearchEmpty)
DUI_ON_MSGTYPE(_T("close"), CMainFrame::OnTabClose)
DUI_ON_MSGTYPE(_T("pagechange"), CMainFrame::OnPageChange)
DUI_ON_MSGTYPE(_T("addsearchhistroy"), CMainFrame::OnAddSearchHistory)
DUI_ON_MSGTYPE(_T("removesearchhistroy"), CMainFrame::OnRemoveSearchHistory)
DUI_ON_MSGTYPE(_T("newserver"), CMainFrame::OnNewServer)
DUI_ON_MSGTYPE(_T("pagenumchange"), CMainFrame::OnPageNumChange)
DUI_END_MESSAGE_MAP()

CMainFrame::CMainFrame() : m_tabs(std::make_unique<SessionTabs>(this)) {}

// Ends the message loop of the thread that runs the destructor, so the object must be destroyed on
// the window's own thread. An instance that never got a window posts the quit as well.
CMainFrame::~CMainFrame() { ::PostQuitMessage(0); }

HWND CMainFrame::CreateMainWindow() {
  HWND hwnd =
      Create(nullptr, L"远程桌面管理", 0x16CF0000, 0, 0, 0, kMainWindowWidth, kMainWindowHeight);
  // The kit sizes a window to its layout while creating it: the program's size wins.
  if (hwnd != nullptr) {
    ::SetWindowPos(hwnd, nullptr, 0, 0, kMainWindowWidth, kMainWindowHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return hwnd;
}

void CMainFrame::SetSessionTabs(std::unique_ptr<ISessionTabs> tabs) {
  // Null brings back the real tabs, so m_tabs always holds an object and the rest of the class
  // calls it unchecked. The former tabs are destroyed here.
  m_tabs = tabs ? std::move(tabs) : std::make_unique<SessionTabs>(this);
}

LPCTSTR CMainFrame::GetWindowClassName() const { return L"MAINFRAME"; }
CDuiString CMainFrame::GetSkinFile() { return L"IDX_MAINFRAME"; }

CControlUI* CMainFrame::CreateControl(LPCTSTR pstrClass) { return CreateSessionControl(pstrClass); }

void CMainFrame::OnInitWindow() {
  // The strip and the page layout are found and linked before PlaceHomePage, which uses both.
  // Either stays null when the skin lacks the control or it is of another class, so later uses
  // test for null.
  m_tabStrip =
      static_cast<CAutoHideTabUI*>(FindCtrl(L"ui.hlayout.tab") != nullptr
                                       ? FindCtrl(L"ui.hlayout.tab")->GetInterface(L"AutoHideTab")
                                       : nullptr);
  CControlUI* layout = FindCtrl(L"ui.tablayout.tab");
  m_tabLayout =
      layout != nullptr ? static_cast<CTabLayoutUI*>(layout->GetInterface(L"TabLayout")) : nullptr;
  if (m_tabStrip != nullptr) m_tabStrip->SetTabLayout(m_tabLayout);
  ::SetWindowTextW(m_hWnd, L"远程桌面管理软件");
  PlaceHomePage();
  ApplyBackgroundImage();
  m_serverList.LoadSearchHistory();
  // OnFinalMessage takes this mark back with the same handle.
  MarkInstanceWindow(m_hWnd);
  AttachToSubject();
}

void CMainFrame::OnFinalMessage(HWND hWnd) {
  UnmarkInstanceWindow(hWnd);
  CWindowImplWrap::OnFinalMessage(hWnd);
}

void CMainFrame::PlaceHomePage() {
  CVerticalLayoutUI* home = m_serverList.BuildHomePage();
  if (m_tabStrip != nullptr) {
    m_tabStrip->SetAttribute(
        L"newtabattribute",
        L"tooltip=\"新建连接\" width=\"32\" height=\"32\" "
        L"normalimage=\"file='images/control/option_add.png' source='0,0,32,32'\" "
        L"hotimage=\"file='images/control/option_add.png' source='32,0,64,32'\" "
        L"selectedimage=\"file='images/control/option_add.png' source='64,0,96,32'\"");
    m_tabStrip->SetAttribute(
        L"hidetabattribute",
        L"width=\"32\" height=\"32\" dropboxsize=\"150,264\" dropboxpos=\"-118,0\" "
        L"itemhotbkcolor=\"0xffe9e8e9\" "
        L"normalimage=\"file='IDB_TAB_HIDE_ITEM' source='0,0,32,32'\" "
        L"hotimage=\"file='IDB_TAB_HIDE_ITEM' source='32,0,64,32'\" "
        L"pushedimage=\"file='IDB_TAB_HIDE_ITEM' source='64,0,96,32'\"");
    if (COptionUI* newTab = m_tabStrip->GetNewTabOption()) {
      newTab->SetTag(reinterpret_cast<UINT_PTR>(home));
    }
  }
  // With no layout to take the page over, it is still owned here and must be deleted. The server
  // list then has to drop its pointers to the controls inside it.
  if (m_tabLayout == nullptr) {
    delete home;
    m_serverList.ForgetControls();
    QvrdoLogError(L"the main window's skin has no \"ui.tablayout.tab\"");
    return;
  }
  // The layout owns the page from here on. It goes in at index 0 and is selected, so the home page
  // comes before the session pages; the servers are loaded once it is in place.
  m_tabLayout->AddAt(home, 0);
  m_tabLayout->SelectItem(0);
  m_serverList.LoadServers();
}

LRESULT CMainFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_SIZE) {
    // The root is null until the skin's controls are attached, and a size message before that has
    // no buttons to switch.
    if (m_PaintManager.GetRoot() != nullptr) {
      const bool zoomed = ::IsZoomed(m_hWnd) != FALSE;
      SetCtrlVisible(L"ui.btn.maximize", !zoomed);
      SetCtrlVisible(L"ui.btn.restore", zoomed);
    }
    // A burst of size changes re-lays out the tabs once, after the last.
    ::SetTimer(m_hWnd, kRelayoutTimer, kRelayoutDelayMs, nullptr);
  } else if (uMsg == WM_TIMER && wParam == kRelayoutTimer) {
    ::KillTimer(m_hWnd, kRelayoutTimer);
    // The timer is already stopped here, since a window timer repeats until killed. No second pass
    // follows unless another size change starts it again.
    ++m_relayoutCount;
    m_tabs->ResizeRdpTabs();
  }
  return CWindowImplWrap::HandleMessage(uMsg, wParam, lParam);
}

// First half of a handover in two messages: WM_COPYDATA brings the text under a code, and a later
// MSG_TERMINAL_TEXT with the same code makes OnTerminalText consume it. A sender must keep that
// order, or the notice finds no text.
void CMainFrame::StoreTerminalText(WPARAM code, const COPYDATASTRUCT* data) {
  const int key = static_cast<int>(code);
  if (m_terminalTexts.count(key) != 0) return;  // the first stays until it is consumed
  // Any process may send these: keep the map small.
  if (m_terminalTexts.size() >= kMaxTerminalTexts) {
    QvrdoLogError(L"text for code %d dropped: %d texts are waiting", key,
                  static_cast<int>(m_terminalTexts.size()));
    return;
  }
  // The memory behind data is valid only while WM_COPYDATA is being handled, so the text is copied
  // out now.
  m_terminalTexts.emplace(key, CopyDataNarrowText(data, kMaxCopyDataBytes));
}

void CMainFrame::OnTerminalText(int code, HWND window) {
  // The stored text is consumed whatever its code; only error reports count.
  const auto it = m_terminalTexts.find(code);
  if (it == m_terminalTexts.end()) return;
  // Moved out before the erase, which destroys the map's string. Erasing before the call below
  // also frees the code for the next text.
  const std::string text = std::move(it->second);
  m_terminalTexts.erase(it);
  if (code == TERMINAL_TEXT_ERROR) m_tabs->OnTerminalErrorText(window, text);
}

void CMainFrame::ApplyForwardedCommandLine(const std::wstring& text) {
  // SetForegroundWindow does not restore a minimized window, so that is done first.
  if (::IsIconic(m_hWnd)) SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  ::SetForegroundWindow(m_hWnd);
  // A second start names a server to open only through "server"."ip"; anything else just
  // brings this window to the front.
  Json::Value root;
  if (!ParseJsonText(WideToUtf8(text), &root) || !root.isObject()) return;
  const Json::Value* server = root.find("server", "server" + 6);
  if (server == nullptr || !server->isObject()) return;
  const Json::Value* ip = server->find("ip", "ip" + 2);
  if (ip == nullptr || !ip->isString() || ip->asString().empty()) return;
  // A request still waiting in the buffer is replaced: the newest one wins.
  ForwardedRequestText() = WideToUtf8(text);
  // Posted, not run here: the second start waits inside its SendMessage until this handler
  // returns, and a modal login would hold it for as long as the dialog is open.
  PostMessage(kMsgForwardedRequest, 0, 0);
}

LRESULT CMainFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Cases that return end the message here. Cases that break count as handled but still go to the
  // base class, and an unknown message goes there with bHandled cleared.
  bHandled = TRUE;
  switch (uMsg) {
    case MSG_CLOSE_TAB:
      m_tabs->CloseTab(reinterpret_cast<CControlUI*>(wParam));
      return 0;
    case MSG_TERMINAL_TEXT:
      OnTerminalText(static_cast<int>(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case MSG_TERMINAL_READY:
      return m_tabs->OnTerminalReady(reinterpret_cast<HWND>(wParam));
    case kLoginOpened:
      // Remembered so that a forwarded request can be passed to the login window already open;
      // kLoginClosed clears it.
      m_loginWindow = reinterpret_cast<HWND>(wParam);
      break;
    case kLoginClosed:
      m_loginWindow = nullptr;
      break;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (wParam == 0) {
        // A second start of the program: its raw command line.
        ApplyForwardedCommandLine(CopyDataWideText(data, kMaxCopyDataBytes / sizeof(wchar_t)));
        return 1;
      }
      // These two codes do not name terminal texts, so they are kept out of the map and only go on
      // to the base.
      if (wParam != kMsgBackgroundImage && wParam != kMsgForwardedRequest) {
        StoreTerminalText(wParam, data);
      }
      break;
    }
    case kMsgVncNotice:
      m_tabs->OnVncNotice(wParam, lParam);
      break;
    case MSG_TERMINAL_CONNECTED:
      m_tabs->OnTerminalConnected(reinterpret_cast<HWND>(wParam));
      break;
    case MSG_TERMINAL_CLOSED:
      m_tabs->OnTerminalClosed(reinterpret_cast<HWND>(wParam));
      break;
    case MSG_NEW_SERVER:
      // Any program can post this: while a login window shows, no second one opens.
      if (!m_loginShowing) ConnectWithDialog(nullptr, false);
      break;
    case kMsgForwardedRequest:
      if (::IsIconic(m_hWnd)) SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
      ::SetForegroundWindow(m_hWnd);
      // An open login window takes the request itself, and the text stays in the shared buffer for
      // it. IsWindow guards against a handle whose window has gone without kLoginClosed arriving.
      if (m_loginWindow != nullptr && ::IsWindow(m_loginWindow)) {
        ::PostMessageW(m_loginWindow, kMsgForwardedRequest, wParam, lParam);
      } else {
        // The member is reused for every request, so the previous record is released first;
        // otherwise its address or port could show up in this one.
        m_forwardedEntry.ReleaseRecord();
        ApplyForwardedRequest(m_forwardedEntry);
        ConnectWithDialog(&m_forwardedEntry, true);
      }
      // The base must not take the request a second time.
      return 0;
    default:
      bHandled = FALSE;
      break;
  }
  // The base answers into its own flag, so it cannot turn a message handled above back into an
  // unhandled one.
  BOOL baseHandled = FALSE;
  const LRESULT result = CWindowImplWrap::HandleCustomMessage(uMsg, wParam, lParam, baseHandled);
  bHandled = bHandled || baseHandled;
  return result;
}

LRESULT CMainFrame::OnWMCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // A native child's notice (the search edit's EN_CHANGE) goes on to the kit, which hands it
  // back to the control that owns the child; only the tab menu's own commands end here.
  const HWND sender = reinterpret_cast<HWND>(lParam);
  if (sender != nullptr && ::IsChild(m_hWnd, sender)) {
    bHandled = FALSE;
    return 0;
  }
  bHandled = m_tabs->OnTabMenuCommand(LOWORD(wParam), static_cast<ULONG>(lParam)) ? TRUE : FALSE;
  return 0;
}

void CMainFrame::HandleUIMessage(WORD code, WORD, LPARAM lParam, BOOL&) {
  if (code != kNotifyOpenSession) return;
  // lParam names an entry this program queued; any other value finds nothing.
  ServerHistoryEntry entry;
  if (!NoticeEntries().Take(lParam, &entry)) return;
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr || base->outnet_ip.empty()) return;
  // Stamped before the save, so that the new times are stored with the entry.
  base->StampTimes();
  SaveServer(entry);
  bool opened = false;
  for (auto& [id, record] : m_serverList.records()) {
    CBaseServerData* recordBase = record->entry.GetServerData();
    // Protocol and address must both match: a server saved under RDP and again under SSH has two
    // records, and only the one for this protocol is opened.
    if (recordBase == nullptr || record->entry.protocol != entry.protocol ||
        recordBase->outnet_ip != base->outnet_ip) {
      continue;
    }
    // The session uses what the user typed, for this run only: the saved record holds no
    // password the user did not ask to keep.
    ServerHistoryEntry typed = entry;
    // The copy takes the record's id, which ties the session to the saved server while keeping the
    // typed passwords.
    typed.id = id;
    OpenSession(typed);
    ForgetUnrememberedPasswords(record->entry);
    opened = true;
  }
  // SaveServer returns nothing, so a list without a matching record is how a failed save shows
  // here. The login then opens again with the same entry.
  if (opened) return;
  ShowMessageBox(m_hWnd, L"数据库错误：写入失败.", L"温馨提示", 0x21);
  ConnectWithDialog(&entry, true);
}

void CMainFrame::OnSysClose() {
  // Closing is turned into a click on the close button, so it passes through the question in
  // OnBNClick. While the button is hidden or disabled nothing happens; the base closes the window
  // only if the skin has no such button.
  CControlUI* closeButton = FindCtrl(L"ui.btn.close");
  if (closeButton != nullptr && closeButton->IsVisible() && closeButton->IsEnabled()) {
    m_PaintManager.SendNotify(closeButton, L"click");
  } else if (closeButton == nullptr) {
    CWindowImplWrap::OnSysClose();
  }
}

// ---------------------------------------------------------------- clicks and notices

void CMainFrame::OnBNClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  if (NameIs(sender, L"ui.btn.close")) {
    if (ShowMessageBox(m_hWnd, L"是否确认退出Quenta远程桌面管理程序？", L"提示", 7) != 1) return;
    // Hidden before ExitApplication, so the tabs close out of sight.
    if (::IsWindow(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
    ExitApplication();
  } else if (NameIs(sender, L"ui.btn.minimize")) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (NameIs(sender, L"ui.btn.maximize")) {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ShowMaximizeButton(false);
  } else if (NameIs(sender, L"ui.btn.restore")) {
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowMaximizeButton(true);
  } else if (NameIs(sender, L"ui.panelbtn.new")) {
    // Posted so that the modal login does not run inside the kit's click notice.
    PostMessage(MSG_NEW_SERVER, 0, 0);
  } else if (NameIs(sender, L"ui.error.tab.connect.again")) {
    m_tabs->OnReconnectClick(sender);
  } else if (_tcscmp(sender->GetClass(), L"PanelButtonUI") == 0) {
    // Tiles are recognised by their class, not by a name. The names tested above come first, so a
    // panel button bearing one of them is not taken for a tile.
    OnServerTileClick(msg);
  } else if (NameIs(sender, L"ui.btn.deleteserver")) {
    DeleteServerTile(sender);
  } else if (NameIs(sender, L"ui.btn.editserver")) {
    // The times are renewed only after a confirmed edit; a cancelled one leaves the server as it
    // was.
    if (EditServer(sender)) TouchServer(sender);
  }
}

void CMainFrame::OnNewServer(TNotifyUI&) { PostMessage(MSG_NEW_SERVER, 0, 0); }

void CMainFrame::OnTabClose(TNotifyUI& msg) {
  if (!NameIs(msg.pSender, L"ui.hlayout.tab")) return;
  // Posted, so the tab is not destroyed while the strip is still sending its notice. wParam
  // carries the tab's control to CloseTab.
  PostMessage(MSG_CLOSE_TAB, msg.wParam, msg.lParam);
}

void CMainFrame::OnServerTileClick(TNotifyUI& msg) {
  ServerTileRecord* record = m_serverList.FindByTag(msg.pSender);
  if (record == nullptr) return;
  ServerHistoryEntry& entry = record->entry;
  CBaseServerData* base = entry.GetServerData();
  // A session already open for this address is brought forward, whatever the tile's protocol.
  if (FocusTabByIp(base->outnet_ip)) return;
  // Decides whether the session can start without asking. A key login needs just a key path, even
  // with the remember bit clear. A password login needs the remember bit, a stored text and a
  // non-empty result from GetPassword; if one is missing, the login window opens.
  bool complete = false;
  const bool remembered = (base->options & kOptionRememberPassword) != 0;
  if (entry.protocol == kProtocolVnc) {
    CVncServerData* vnc = entry.GetVncData();
    complete = vnc == nullptr || (remembered && !vnc->GetPassword().empty());
  } else if ((entry.protocol == kProtocolSsh || entry.protocol == kProtocolSsh2) &&
             entry.IsKeyLogin()) {
    CSshServerData* ssh = entry.GetSshData();
    complete = ssh != nullptr && !ssh->GetKeyPath().empty();
  } else {
    complete = remembered && !base->pwd.empty() && !base->GetPassword().empty();
  }
  if (complete) {
    OpenSession(entry);
  } else {
    ConnectTileWithDialog(msg.pSender);
  }
}

void CMainFrame::OnSearch(TNotifyUI& msg) { m_serverList.OnSearch(msg); }
void CMainFrame::OnSearchEmpty(TNotifyUI& msg) { m_serverList.OnSearchEmpty(msg); }
void CMainFrame::OnPageChange(TNotifyUI& msg) { m_serverList.OnPageChange(msg); }
void CMainFrame::OnPageNumChange(TNotifyUI& msg) { m_serverList.OnPageNumChange(msg); }
void CMainFrame::OnAddSearchHistory(TNotifyUI& msg) { m_serverList.OnAddSearchHistory(msg); }
void CMainFrame::OnRemoveSearchHistory(TNotifyUI& msg) { m_serverList.OnRemoveSearchHistory(msg); }

// ---------------------------------------------------------------- servers and sessions

void CMainFrame::SaveServer(ServerHistoryEntry& entry) {
  if (entry.GetServerData() == nullptr) return;
  // Set by Save and read only in the two success cases; after a failure it must not be used.
  const ServerTileRecord* saved = nullptr;
  switch (m_serverList.Save(entry, &saved)) {
    case SaveOutcome::kUpdated:
    case SaveOutcome::kInserted:
      m_tabs->RefreshOpenTab(saved->entry);
      break;
    case SaveOutcome::kUpdateFailed:
      ShowMessageBox(m_hWnd, L"更新服务器信息失败！", L"警告", 0x29);
      break;
    case SaveOutcome::kInsertFailed:
      // Also when the row was stored yet not found again: the list cannot show it.
      ShowMessageBox(m_hWnd, L"插入服务器信息失败！", L"警告", 0x29);
      break;
  }
}

bool CMainFrame::FocusTabByIp(const std::string& ip) {
  // Asked of m_tabs and not of the strip, so the answer also holds when the skin has no strip.
  const bool open = m_tabs->HasTabForIp(ip);
  if (m_tabStrip != nullptr) m_tabStrip->SelectTabItem(Utf8ToWide(ip).c_str());
  return open;
}

void CMainFrame::OpenSession(ServerHistoryEntry& entry) {
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr) return;
  // One address has at most one tab: an open one is selected and no second session starts.
  if (!base->outnet_ip.empty() && !FocusTabByIp(base->outnet_ip)) m_tabs->OpenSessionTab(entry);
  // Must follow OpenSessionTab, which needs the passwords. It changes the caller's entry, so a
  // list record passed in loses them too, even if its tab was merely selected.
  ForgetUnrememberedPasswords(entry);
}

void CMainFrame::ConnectTileWithDialog(CControlUI* clicked) {
  ServerTileRecord* record = m_serverList.FindByTag(clicked);
  if (record == nullptr) return;
  if (FocusTabByIp(record->entry.GetServerData()->outnet_ip)) return;
  LoginRequest request;
  request.parent = m_hWnd;
  // The login is filled from the list's record, while its answer arrives in a separate result that
  // is saved only when confirmed.
  request.entry = &record->entry;
  ServerHistoryEntry result;
  if (RunOwnedLogin(request, &result) != 1 || result.GetServerData() == nullptr) return;
  result.GetServerData()->StampTimes();
  SaveServer(result);
  OpenSession(result);
}

// A null entry opens the login for a new server, as MSG_NEW_SERVER does with VNC off. Forwarded
// requests and entries whose save failed come filled in, with VNC allowed.
void CMainFrame::ConnectWithDialog(ServerHistoryEntry* entry, bool allowVnc) {
  LoginRequest request;
  request.parent = m_hWnd;
  request.entry = entry;
  request.vnc_allowed = allowVnc;
  ServerHistoryEntry result;
  if (RunOwnedLogin(request, &result) != 1 || result.GetServerData() == nullptr) return;
  result.GetServerData()->StampTimes();
  SaveServer(result);
  m_serverList.RepeatSearch();
  OpenSession(result);
}

bool CMainFrame::EditServer(CControlUI* clicked) {
  ServerTileRecord* record = m_serverList.FindByTag(clicked);
  if (record == nullptr) return false;
  LoginRequest request;
  request.parent = m_hWnd;
  request.entry = &record->entry;
  request.title = L"编辑";
  request.edit_mode = true;
  ServerHistoryEntry result;
  if (RunOwnedLogin(request, &result) != 1 || result.GetServerData() == nullptr) return false;
  // An edit opens no session and stamps no times; OnBNClick calls TouchServer for that. The true
  // below means the login was confirmed, not that the save succeeded, which SaveServer reports to
  // the user itself.
  SaveServer(result);
  return true;
}

void CMainFrame::TouchServer(CControlUI* clicked) {
  ServerTileRecord* record = m_serverList.FindByTag(clicked);
  // If Touch fails, the open tab is not refreshed.
  if (record == nullptr || !m_serverList.Touch(record)) return;
  m_tabs->RefreshOpenTab(record->entry);
}

bool CMainFrame::DeleteServerTile(CControlUI* clicked) {
  ServerTileRecord* record = m_serverList.FindByTag(clicked);
  if (record == nullptr) return false;
  if (ShowMessageBox(m_hWnd, L"是否确认删除服务器信息？", L"提示", 7) != 1) return false;
  // This removes the server from the list and leaves m_tabs alone, so a session open to it is not
  // closed here.
  if (!m_serverList.Delete(record)) {
    ShowMessageBox(m_hWnd, L"删除服务器信息失败！", L"警告", 0x29);
    return false;
  }
  return true;
}

void CMainFrame::ExitApplication() {
  GetDBInterface()->Close();
  // The tabs are closed while their parent window still exists, so CloseFrame has to come last.
  m_tabs->CloseAllTabs();
  CloseFrame(1);
}

void CMainFrame::ShowMaximizeButton(bool shown) {
  if (m_PaintManager.GetRoot() == nullptr) return;
  // The two buttons are always opposites. WM_SIZE sets the same pair from the window's actual
  // state, which corrects this one if the size command had no effect.
  SetCtrlVisible(L"ui.btn.maximize", shown);
  SetCtrlVisible(L"ui.btn.restore", !shown);
}

}  // namespace mvrdo
