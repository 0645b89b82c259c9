#include "rdo/qvrdo/main_frame.h"

#include <json/value.h>

#include <ctime>

#include "foundation/core/json_text.h"
#include "foundation/core/string_util.h"
#include "rdo/qvrdo/command_line.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/controls/paging.h"
#include "rdo/qvrdo/controls/search_box.h"
#include "rdo/qvrdo/controls/search_match.h"
#include "rdo/qvrdo/controls/server_view.h"
#include "rdo/qvrdo/controls/small_controls.h"
#include "rdo/qvrdo/login_frame.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/server_texts.h"
#include "rdo/qvrdo/session_tabs.h"
#include "rdo/qvrdo/single_instance.h"
#include "rdo/qvrdo/ssh_tabs.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/qvrdo/vnc_control.h"
#include "rdo/session_store/db_interface.h"

using namespace DuiLib;

namespace mvrdo {

namespace {

bool NameIs(CControlUI* control, LPCTSTR name) {
  return control != nullptr && control->GetName().CompareNoCase(name) == 0;
}

LoginRunner g_loginRunner = RunLoginFrame;

const wchar_t kTileLook[] =
    L"width=\"218\" height=\"166\" inset=\"9,5,9,11\" mouse=\"true\" "
    L"normalimage=\"file='IDB_PANEL_BKGND' source='0,0,66,64' corner='20,20,20,20'\" "
    L"hotimage=\"file='IDB_PANEL_BKGND' source='66,0,132,64' corner='20,20,20,20'\"";
const wchar_t kIconLook[] = L"float=\"true\" pos=\"89,36,0,0\" width=\"40\" height=\"40\"";

void ConfigureServerView(CServerViewUI* view, const wchar_t* padding) {
  view->SetAttribute(L"name", L"ui.tilelayout.serverlist");
  view->SetAttribute(L"itemsize", L"218, 166");
  view->SetAttribute(L"padding", padding);
  view->SetAttribute(L"childpadding", L"60");
  view->SetAttribute(L"ychildpadding", L"10");
  view->SetAttribute(L"vscrollbar", L"true");
  view->SetAttribute(L"mousechild", L"true");
  view->SetAttribute(L"itemattributes", kTileLook);
  view->SetAttribute(L"iconattributes", kIconLook);
  view->SetAttribute(L"childxml", L"ui_serveritem.xml");
}

CHorizontalLayoutUI* MakeNoResultRow() {
  auto* row = new CHorizontalLayoutUI();
  row->SetFixedHeight(32);
  row->SetAttribute(L"padding", L"0,158,0,0");
  row->Add(new CControlUI());
  auto* icon = new CLabelUI();
  icon->SetFixedWidth(16);
  icon->SetFixedHeight(16);
  icon->SetBkImage(L"file='IDB_WARNING_ICON'");
  icon->SetAttribute(L"padding", L"0,12,0,0");
  row->Add(icon);
  auto* text = new CLabelUI();
  text->SetText(L"暂无搜索结果.");
  text->SetFixedHeight(16);
  text->SetAttribute(L"padding", L"6,12,0,0");
  text->SetAttribute(L"textcolor", L"0xff666666");
  text->SetAttribute(L"align", L"left");
  text->SetAttribute(L"autocalcwidth", L"true");
  text->SetFixedWidth(90);
  row->Add(text);
  row->Add(new CControlUI());
  return row;
}

int64_t NowSeconds() { return static_cast<int64_t>(time(nullptr)); }

// Without the remember bit the entry keeps no password (the stored rows are not touched).
void ForgetUnrememberedPasswords(ServerHistoryEntry& entry) {
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr || (base->options & kOptionRememberPassword) != 0) return;
  base->pwd.clear();
  if (CSshServerData* ssh = entry.GetSshData()) ssh->SetEncryptedKeyPassword("");
  if (CVncServerData* vnc = entry.GetVncData()) vnc->vnc_pwd.clear();
}

}  // namespace

int RunLoginWindow(const LoginRequest& request, ServerHistoryEntry* result) {
  return g_loginRunner(request, result);
}

LoginRunner SetLoginRunnerForTesting(LoginRunner runner) {
  LoginRunner previous = g_loginRunner;
  g_loginRunner = runner != nullptr ? runner : RunLoginFrame;
  return previous;
}

// ---------------------------------------------------------------- forwarded requests

void ApplyForwardedRequest(ServerHistoryEntry& entry) {
  Json::Value root;
  std::string& text = ForwardedRequestText();
  if (!ParseJsonText(text, &root)) return;
  if (entry.GetServerData() == nullptr) {
    entry.CreateRecord(kProtocolRdp, entry.ostype);
    entry.protocol = kProtocolRdp;
  }
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr) return;
  const Json::Value* server = root.isObject() ? root.find("server", "server" + 6) : nullptr;
  if (server != nullptr && server->isObject()) {
    const Json::Value* member = nullptr;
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
  if (entry.protocol == 0) entry.protocol = entry.ostype == 1 ? kProtocolRdp : kProtocolSsh;
  ServerHistoryEntry stored;
  const bool found = !base->GetIp().empty() &&
                     GetDBInterface()->GetServerByIp(base->GetIp(), stored) &&
                     stored.GetServerData() != nullptr;
  // A port the request gives stays, whatever it is.
  ServerHistoryEntry prepared =
      PrepareLoginEntry(entry, found ? &stored : nullptr, GivenPort::kKeep);
  if (CVncServerData* vnc = prepared.GetVncData(); vnc != nullptr && vnc->vnc_port == 0) {
    vnc->vnc_port = prepared.protocol == kProtocolRdp ? 5900 : 5901;
  }
  text.clear();
  entry = std::move(prepared);
}

// ---------------------------------------------------------------- window

int CMainFrame::RunOwnedLogin(const LoginRequest& request, ServerHistoryEntry* result) {
  // One login window over the main window at a time: its modal loop would take the next request
  // and open another inside it.
  if (m_loginShowing) return 0;
  m_loginShowing = true;
  const int answer = RunLoginWindow(request, result);
  m_loginShowing = false;
  return answer;
}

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
  m_tabs = tabs ? std::move(tabs) : std::make_unique<SessionTabs>(this);
}

LPCTSTR CMainFrame::GetWindowClassName() const { return L"MAINFRAME"; }
CDuiString CMainFrame::GetSkinFile() { return L"IDX_MAINFRAME"; }

CControlUI* CMainFrame::CreateControl(LPCTSTR pstrClass) { return CreateSessionControl(pstrClass); }

void CMainFrame::OnInitWindow() {
  m_tabStrip =
      static_cast<CAutoHideTabUI*>(FindCtrl(L"ui.hlayout.tab") != nullptr
                                       ? FindCtrl(L"ui.hlayout.tab")->GetInterface(L"AutoHideTab")
                                       : nullptr);
  CControlUI* layout = FindCtrl(L"ui.tablayout.tab");
  m_tabLayout =
      layout != nullptr ? static_cast<CTabLayoutUI*>(layout->GetInterface(L"TabLayout")) : nullptr;
  if (m_tabStrip != nullptr) m_tabStrip->SetTabLayout(m_tabLayout);
  ::SetWindowTextW(m_hWnd, L"远程桌面管理软件");
  BuildHomePage();
  ApplyBackgroundImage();
  std::vector<SearchHistoryEntry> history;
  GetDBInterface()->LoadSearchHistory(history);
  if (m_searchBox != nullptr) {
    for (const SearchHistoryEntry& entry : history) m_searchBox->AddHistory(false, entry);
  }
  MarkInstanceWindow(m_hWnd);
  AttachToSubject();
}

void CMainFrame::OnFinalMessage(HWND hWnd) {
  UnmarkInstanceWindow(hWnd);
  CWindowImplWrap::OnFinalMessage(hWnd);
}

void CMainFrame::BuildHomePage() {
  auto* home = new CVerticalLayoutUI();
  home->SetBkColor(0xFFFFFFFF);

  auto* searchRow = new CHorizontalLayoutUI();
  searchRow->SetFixedHeight(32);
  searchRow->SetAttribute(L"padding", L"0,24,0,0");
  searchRow->Add(new CControlUI());
  m_searchBox = new CSearchUI();
  searchRow->Add(m_searchBox);
  m_searchBox->SetAttribute(L"name", L"ui.mframe.search");
  m_searchBox->SetFixedWidth(544);
  m_searchBox->SetFixedHeight(32);
  m_searchBox->SetAttribute(L"bordercolor", L"0xffCCCCCC");
  m_searchBox->SetAttribute(L"bordersize", L"1");
  m_searchBox->SetAttribute(L"borderround", L"2,2");
  m_searchBox->SetAttribute(L"editattributelist",
                            L"padding=\"1,1,0,1\" tiptext=\"请输入服务器名称，IP地址等信息.\" "
                            L"tiptextcolor=\"0xff999999\" textpadding=\"8,0,0,0\"");
  m_searchBox->SetAttribute(
      L"searchbtnattributelist",
      L"width=\"14\" height=\"14\" tooltip=\"搜索\" padding=\"8,9,0,0\" "
      L"normalimage=\"file='IDB_PANEL_SEARCH_SERVER_BTN' source='0,0,14,14'\" "
      L"hotimage=\"file='IDB_PANEL_SEARCH_SERVER_BTN' source='14,0,28,14'\" "
      L"pushedimage=\"file='IDB_PANEL_SEARCH_SERVER_BTN' source='28,0,42,14'\" "
      L"disabledimage=\"file='IDB_PANEL_SEARCH_SERVER_BTN' source='42,0,56,14'\"");
  m_searchBox->SetAttribute(
      L"clearbtnattributelist",
      L"width=\"16\" height=\"16\" tooltip=\"清空\" padding=\"0,8,0,0\" "
      L"normalimage=\"file='IDB_PANEL_SEARCH_CLEAR_BTN' source='0,0,16,16'\" "
      L"hotimage=\"file='IDB_PANEL_SEARCH_CLEAR_BTN' source='16,0,32,16'\" "
      L"pushedimage=\"file='IDB_PANEL_SEARCH_CLEAR_BTN' source='32,0,48,16'\" "
      L"disabledimage=\"file='IDB_PANEL_SEARCH_CLEAR_BTN' source='48,0,64,16'\"");
  searchRow->Add(new CControlUI());
  home->Add(searchRow);

  m_searchResultView = new CServerViewUI();
  ConfigureServerView(m_searchResultView, L"36,12,36,16");
  m_searchResultView->SetAttribute(L"addbutton", L"hide");
  m_searchResultView->SetBkColor(0xFFFFFFFF);
  m_searchResultView->SetVisible(false);
  home->Add(m_searchResultView);

  m_searchResultPage = new CVerticalLayoutUI();
  m_searchResultPage->Add(MakeNoResultRow());
  m_searchResultPage->Add(new CControlUI());
  m_searchResultPage->SetVisible(false);
  home->Add(m_searchResultPage);

  m_serverListView = new CServerViewUI();
  ConfigureServerView(m_serverListView, L"36,12,36,12");
  m_serverListView->SetAttribute(L"newlayutattributes", kTileLook);
  m_serverListView->SetAttribute(
      L"newbtnattributes",
      L"width=\"200\" height=\"150\" mouse=\"true\" "
      L"normalimage=\"file='images/control/tile_add.png' source='0,0,40,40' dest='78,49,118,89'\" "
      L"hotimage=\"file='images/control/tile_add.png' source='40,0,80,40' dest='78,49,118,89'\" "
      L"pushedimage=\"file='images/control/tile_add.png' source='80,0,120,40' "
      L"dest='78,49,118,89'\" "
      L"disabledimage=\"file='images/control/tile_add.png' source='120,0,160,40' "
      L"dest='78,49,118,89'\"");
  home->Add(m_serverListView);

  auto* pagingRow = new CHorizontalLayoutUI();
  pagingRow->SetFixedHeight(30);
  pagingRow->Add(new CControlUI());
  m_paging = new CPagingUI();
  pagingRow->Add(m_paging);
  const wchar_t* settings[][2] = {
      {L"name", L"ui.sys.paging"},
      {L"childwidth", L"28"},
      {L"childheight", L"28"},
      {L"padding", L"10,0,0,0"},
      {L"height", L"30"},
      {L"width", L"310"},
      {L"backbtnwidth", L"28"},
      {L"backbtnheight", L"28"},
      {L"nextbtnwidth", L"28"},
      {L"nextbtnheight", L"28"},
      {L"align", L"center"},
      {L"selectedtextcolor", L"0xfffdfdfd"},
      {L"textcolor", L"0xff333333"},
      {L"childpadding", L"10"},
  };
  for (const auto& setting : settings) m_paging->SetAttribute(setting[0], setting[1]);
  m_paging->ApplyAttributeList(
      L"pagenum=\"1\" childwidth=\"28\" childheight=\"28\" backbtnwidth=\"28\" "
      L"backbtnheight=\"28\" nextbtnwidth=\"28\" nextbtnheight=\"28\" "
      L"selectedtextcolor=\"0xfffdfdfd\" textcolor=\"0xff666666\" childpadding=\"8\" "
      L"pageselectimage=\"file='IDB_MFRAME_PAGE_BUTTON' source='0,0,30,26' corner='4,4,4,4'\" "
      L"pagehotimage=\"file='IDB_MFRAME_PAGE_BUTTON' source='30,0,60,26' corner='4,4,4,4'\" "
      L"pagenormalimage=\"file='IDB_MFRAME_PAGING_ARROW' source='0,0,28,28' corner='4,4,4,4' "
      L"hole='true'\" "
      L"backnormalimage=\"file='IDB_MFRAME_PAGING_ARROW' source='0,0,28,28'\" "
      L"backhotimage=\"file='IDB_MFRAME_PAGING_ARROW' source='28,0,56,28'\" "
      L"backpushimage=\"file='IDB_MFRAME_PAGING_ARROW' source='56,0,84,28'\" "
      L"backenableimage=\"file='IDB_MFRAME_PAGING_ARROW' source='84,0,112,28'\" "
      L"nextnormalimage=\"file='IDB_MFRAME_PAGING_ARROW' source='0,28,28,56'\" "
      L"nexthotimage=\"file='IDB_MFRAME_PAGING_ARROW' source='28,28,56,56'\" "
      L"nextpushimage=\"file='IDB_MFRAME_PAGING_ARROW' source='56,28,84,56'\" "
      L"nextenableimage=\"file='IDB_MFRAME_PAGING_ARROW' source='84,28,112,56'\"");
  pagingRow->Add(new CControlUI());
  home->Add(pagingRow);

  auto* filler = new CControlUI();
  filler->SetFixedHeight(14);
  home->Add(filler);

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
  if (m_tabLayout != nullptr) {
    m_tabLayout->AddAt(home, 0);
    m_tabLayout->SelectItem(0);
  } else {
    delete home;
    m_searchBox = nullptr;
    m_searchResultView = m_serverListView = nullptr;
    m_searchResultPage = nullptr;
    m_paging = nullptr;
    QvrdoLogError(L"the main window's skin has no \"ui.tablayout.tab\"");
    return;
  }
  LoadServerList();
}

LRESULT CMainFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_SIZE) {
    if (m_PaintManager.GetRoot() != nullptr) {
      const bool zoomed = ::IsZoomed(m_hWnd) != FALSE;
      SetCtrlVisible(L"ui.btn.maximize", !zoomed);
      SetCtrlVisible(L"ui.btn.restore", zoomed);
    }
    // A burst of size changes re-lays out the tabs once, after the last.
    ::SetTimer(m_hWnd, kRelayoutTimer, kRelayoutDelayMs, nullptr);
  } else if (uMsg == WM_TIMER && wParam == kRelayoutTimer) {
    ::KillTimer(m_hWnd, kRelayoutTimer);
    ++m_relayoutCount;
    m_tabs->ResizeRdpTabs();
  }
  return CWindowImplWrap::HandleMessage(uMsg, wParam, lParam);
}

void CMainFrame::StoreTerminalText(WPARAM code, const COPYDATASTRUCT* data) {
  const int key = static_cast<int>(code);
  if (m_terminalTexts.count(key) != 0) return;  // the first stays until it is consumed
  // Any process may send these: keep the map small.
  if (m_terminalTexts.size() >= kMaxTerminalTexts) {
    QvrdoLogError(L"text for code %d dropped: %d texts are waiting", key,
                  static_cast<int>(m_terminalTexts.size()));
    return;
  }
  m_terminalTexts.emplace(key, CopyDataNarrowText(data, kMaxCopyDataBytes));
}

void CMainFrame::ApplyForwardedCommandLine(const std::wstring& text) {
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
  ForwardedRequestText() = WideToUtf8(text);
  PostMessage(kMsgForwardedRequest, 0, 0);
}

LRESULT CMainFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  switch (uMsg) {
    case kMsgCloseTab:
      m_tabs->CloseTab(reinterpret_cast<CControlUI*>(wParam));
      return 0;
    case kMsgTerminalText: {
      // The stored text is consumed whatever its code; only error reports count.
      const auto it = m_terminalTexts.find(static_cast<int>(wParam));
      if (it == m_terminalTexts.end()) return 0;
      const std::string text = std::move(it->second);
      m_terminalTexts.erase(it);
      if (static_cast<int>(wParam) == kTerminalTextError) {
        m_tabs->OnTerminalErrorText(reinterpret_cast<HWND>(lParam), text);
      }
      return 0;
    }
    case kMsgTerminalReady:
      return m_tabs->OnTerminalReady(reinterpret_cast<HWND>(wParam));
    case kMsgLoginOpened:
      m_loginWindow = reinterpret_cast<HWND>(wParam);
      break;
    case kMsgLoginClosed:
      m_loginWindow = nullptr;
      break;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (wParam == 0) {
        // A second start of the program: its raw command line.
        ApplyForwardedCommandLine(CopyDataWideText(data, kMaxCopyDataBytes / sizeof(wchar_t)));
        return 1;
      }
      if (wParam != kMsgBackgroundImage && wParam != kMsgForwardedRequest) {
        StoreTerminalText(wParam, data);
      }
      break;
    }
    case kMsgVncNotice:
      m_tabs->OnVncNotice(wParam, lParam);
      break;
    case kMsgTerminalConnected:
      m_tabs->OnTerminalConnected(reinterpret_cast<HWND>(wParam));
      break;
    case kMsgTerminalClosed:
      m_tabs->OnTerminalClosed(reinterpret_cast<HWND>(wParam));
      break;
    case kMsgNewServer:
      // Any program can post this: while a login window shows, no second one opens.
      if (!m_loginShowing) ConnectWithDialog(nullptr, false);
      break;
    case kMsgForwardedRequest:
      if (::IsIconic(m_hWnd)) SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
      ::SetForegroundWindow(m_hWnd);
      if (m_loginWindow != nullptr && ::IsWindow(m_loginWindow)) {
        ::PostMessageW(m_loginWindow, kMsgForwardedRequest, wParam, lParam);
      } else {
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
  BOOL baseHandled = FALSE;
  const LRESULT result = CWindowImplWrap::HandleCustomMessage(uMsg, wParam, lParam, baseHandled);
  bHandled = bHandled || baseHandled;
  return result;
}

LRESULT CMainFrame::OnWMCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  m_tabs->OnTabMenuCommand(LOWORD(wParam), static_cast<ULONG>(lParam));
  return 0;
}

void CMainFrame::HandleUIMessage(WORD code, WORD, LPARAM lParam, BOOL&) {
  if (code != kNotifyOpenSession) return;
  // lParam names an entry this program queued; any other value finds nothing.
  ServerHistoryEntry entry;
  if (!NoticeEntries().Take(lParam, &entry)) return;
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr || base->outnet_ip.empty()) return;
  base->StampTimes();
  SaveServer(entry);
  bool opened = false;
  for (auto& [id, record] : m_serverMap) {
    CBaseServerData* recordBase = record->entry.GetServerData();
    if (recordBase == nullptr || record->entry.protocol != entry.protocol ||
        recordBase->outnet_ip != base->outnet_ip) {
      continue;
    }
    // The session uses what the user typed, for this run only: the saved record holds no
    // password the user did not ask to keep.
    ServerHistoryEntry typed = entry;
    typed.id = id;
    OpenSession(typed);
    ForgetUnrememberedPasswords(record->entry);
    opened = true;
  }
  if (opened) return;
  ShowMessageBox(m_hWnd, L"数据库错误：写入失败.", L"温馨提示", 0x21);
  ConnectWithDialog(&entry, true);
}

void CMainFrame::OnSysClose() {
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
    PostMessage(kMsgNewServer, 0, 0);
  } else if (NameIs(sender, L"ui.error.tab.connect.again")) {
    m_tabs->OnReconnectClick(sender);
  } else if (_tcscmp(sender->GetClass(), L"PanelButtonUI") == 0) {
    OnServerTileClick(msg);
  } else if (NameIs(sender, L"ui.btn.deleteserver")) {
    DeleteServerTile(sender);
  } else if (NameIs(sender, L"ui.btn.editserver")) {
    if (EditServer(sender)) TouchServer(sender);
  }
}

void CMainFrame::OnNewServer(TNotifyUI&) { PostMessage(kMsgNewServer, 0, 0); }

void CMainFrame::OnTabClose(TNotifyUI& msg) {
  if (!NameIs(msg.pSender, L"ui.hlayout.tab")) return;
  PostMessage(kMsgCloseTab, msg.wParam, msg.lParam);
}

ServerTileRecord* CMainFrame::FindRecordByTag(CControlUI* control) {
  if (control == nullptr) return nullptr;
  const auto it = m_serverMap.find(static_cast<int>(control->GetTag()));
  if (it == m_serverMap.end() || it->second->entry.GetServerData() == nullptr) return nullptr;
  return it->second.get();
}

void CMainFrame::OnServerTileClick(TNotifyUI& msg) {
  ServerTileRecord* record = FindRecordByTag(msg.pSender);
  if (record == nullptr) return;
  ServerHistoryEntry& entry = record->entry;
  CBaseServerData* base = entry.GetServerData();
  if (FocusTabByIp(base->outnet_ip)) return;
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

void CMainFrame::OnSearch(TNotifyUI& msg) {
  if (!NameIs(msg.pSender, L"ui.mframe.search") || m_searchBox == nullptr) return;
  const CDuiString text = m_searchBox->GetSearchText();
  if (text.IsEmpty()) {
    OnSearchEmpty(msg);
  } else {
    SearchServers(text.GetData());
  }
}

void CMainFrame::OnSearchEmpty(TNotifyUI& msg) {
  if (!NameIs(msg.pSender, L"ui.mframe.search") || m_searchResultPage == nullptr ||
      m_serverListView == nullptr || m_searchResultView == nullptr) {
    return;
  }
  m_searchResultView->SetVisible(false);
  m_searchResultPage->SetVisible(false);
  m_serverListView->SetVisible(true);
  SyncPaging(m_serverListView, true);
}

void CMainFrame::SyncPaging(CServerViewUI* view, bool selectCurrent) {
  if (m_paging == nullptr || view == nullptr) return;
  if (m_paging->GetParent() != nullptr) m_paging->GetParent()->SetVisible(true);
  const int pages = view->GetPageCount();
  m_paging->SetPageCount(pages);
  if (selectCurrent) {
    m_paging->SelectPage(view->GetCurrentPage() - 1);
  } else {
    view->SetCurrentPage(1);
  }
  m_paging->SetVisible(pages != 1);
}

bool CMainFrame::SearchShown() const {
  return (m_searchResultPage != nullptr && m_searchResultPage->IsVisible()) ||
         (m_searchResultView != nullptr && m_searchResultView->IsVisible());
}

void CMainFrame::OnPageChange(TNotifyUI& msg) {
  if (m_paging == nullptr || msg.pSender != m_paging) return;
  CServerViewUI* view = m_serverListView != nullptr && m_serverListView->IsVisible()
                            ? m_serverListView
                            : m_searchResultView;
  if (view == nullptr) return;
  const int page = m_paging->GetCurrentIndex() + 1;
  if (page != view->GetCurrentPage() && page <= view->GetPageCount()) {
    view->SetCurrentPage(page);
  }
}

void CMainFrame::OnPageNumChange(TNotifyUI& msg) {
  if (m_paging == nullptr) return;
  CServerViewUI* view = nullptr;
  if (msg.pSender == m_serverListView && !SearchShown()) view = m_serverListView;
  if (msg.pSender == m_searchResultView && m_searchResultView->IsVisible()) {
    view = m_searchResultView;
  }
  if (view == nullptr) return;
  m_paging->SetVisible(view->GetPageCount() != 1);
  m_paging->SetPageCount(view->GetPageCount());
}

void CMainFrame::OnAddSearchHistory(TNotifyUI& msg) {
  if (msg.pSender != m_searchBox || msg.wParam == 0) return;
  auto* entry = reinterpret_cast<SearchHistoryEntry*>(msg.wParam);
  const std::string key = WideToUtf8(entry->search_text.GetData());
  SearchHistoryEntry found;
  DBInterface_Imple* db = GetDBInterface();
  if (db->GetSearchEntry(key, found)) {
    entry->id = found.id;
    db->UpdateSearchEntry(*entry);
  } else if (db->SaveSearchEntry(*entry)) {
    db->GetSearchEntry(key, *entry);
  }
}

void CMainFrame::OnRemoveSearchHistory(TNotifyUI& msg) {
  if (msg.pSender != m_searchBox || msg.wParam == 0) return;
  GetDBInterface()->DeleteSearchEntry(reinterpret_cast<SearchHistoryEntry*>(msg.wParam)->id);
}

// ---------------------------------------------------------------- server list

void CMainFrame::LoadServerList() {
  std::vector<ServerHistoryEntry> list;
  GetDBInterface()->LoadServerHistory(list);
  for (const ServerHistoryEntry& entry : list) {
    if (entry.GetServerData() == nullptr || entry.id <= 0 || m_serverMap.count(entry.id) != 0) {
      continue;
    }
    auto record = std::make_unique<ServerTileRecord>();
    record->entry = entry;
    AddServerTile(record.get());
    m_serverMap.emplace(entry.id, std::move(record));
  }
}

namespace {
SearchHistoryEntry ServerSearchEntry(const ServerHistoryEntry& entry) {
  SearchHistoryEntry search;
  search.id = entry.id;
  search.show_text = ServerDisplayName(entry).c_str();
  search.search_text = Utf8ToWide(entry.GetServerData()->outnet_ip).c_str();
  search.show_icon = FormatKindIconSmall(entry, true).c_str();
  return search;
}
}  // namespace

void CMainFrame::AddServerTile(ServerTileRecord* record) {
  if (record == nullptr || record->entry.GetServerData() == nullptr ||
      m_serverListView == nullptr) {
    return;
  }
  const ServerHistoryEntry& entry = record->entry;
  CPanelButtonUI* tile = m_serverListView->AddTile(
      ServerAddressText(entry).c_str(), ServerDisplayName(entry).c_str(),
      FormatKindIconLarge(entry).c_str(), static_cast<UINT_PTR>(entry.id));
  if (m_paging != nullptr && !SearchShown()) SyncPaging(m_serverListView, false);
  record->tile = tile;
  record->item_root = tile != nullptr && tile->GetCount() > 0 ? tile->GetItemAt(0) : nullptr;
  if (m_searchBox != nullptr) m_searchBox->AddServerEntry(ServerSearchEntry(entry));
}

void CMainFrame::UpdateServerTile(ServerTileRecord* record) {
  if (m_serverListView == nullptr || m_searchResultView == nullptr ||
      record->entry.GetServerData() == nullptr) {
    return;
  }
  const ServerHistoryEntry& entry = record->entry;
  const std::wstring address = ServerAddressText(entry);
  const std::wstring name = ServerDisplayName(entry);
  const std::wstring icon = FormatKindIconLarge(entry);
  const UINT_PTR tag = static_cast<UINT_PTR>(entry.id);
  m_serverListView->UpdateTile(address.c_str(), name.c_str(), icon.c_str(), tag);
  m_searchResultView->UpdateTile(address.c_str(), name.c_str(), icon.c_str(), tag);
  // The box keys its server entries by the server's row id.
  if (m_searchBox != nullptr) m_searchBox->UpdateServerEntry(ServerSearchEntry(entry));
}

void CMainFrame::SaveServer(ServerHistoryEntry& entry) {
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr) return;
  DBInterface_Imple* db = GetDBInterface();
  ServerTileRecord* match = nullptr;
  const auto byId = m_serverMap.find(entry.id);
  if (byId != m_serverMap.end() && byId->second->entry.GetServerData() != nullptr) {
    match = byId->second.get();
  } else {
    for (auto& [id, record] : m_serverMap) {
      CBaseServerData* recordBase = record->entry.GetServerData();
      if (recordBase != nullptr && recordBase->outnet_ip == base->outnet_ip) {
        entry.id = id;
        match = record.get();
        break;
      }
    }
  }
  if (match != nullptr) {
    if (!db->UpdateServer(entry)) {
      ShowMessageBox(m_hWnd, L"更新服务器信息失败！", L"警告", 0x29);
      return;
    }
    match->entry = entry;
    UpdateServerTile(match);
    m_tabs->RefreshOpenTab(entry);
    return;
  }
  if (!db->InsertServer(entry)) {
    ShowMessageBox(m_hWnd, L"插入服务器信息失败！", L"警告", 0x29);
    return;
  }
  ServerHistoryEntry stored;
  if (!db->GetServerByIp(base->outnet_ip, stored) || stored.GetServerData() == nullptr ||
      stored.id <= 0) {
    // Stored, yet not found again: the list cannot show it; say so instead of staying silent.
    QvrdoLogError(L"server %s inserted but not read back", Utf8ToWide(base->outnet_ip).c_str());
    ShowMessageBox(m_hWnd, L"插入服务器信息失败！", L"警告", 0x29);
    return;
  }
  auto record = std::make_unique<ServerTileRecord>();
  record->entry = stored;
  ServerTileRecord* added = record.get();
  m_serverMap[stored.id] = std::move(record);
  AddServerTile(added);
  m_tabs->RefreshOpenTab(stored);
}

bool CMainFrame::FocusTabByIp(const std::string& ip) {
  const bool open = m_tabs->HasTabForIp(ip);
  if (m_tabStrip != nullptr) m_tabStrip->SelectTabItem(Utf8ToWide(ip).c_str());
  return open;
}

void CMainFrame::OpenSession(ServerHistoryEntry& entry) {
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr) return;
  if (!base->outnet_ip.empty() && !FocusTabByIp(base->outnet_ip)) m_tabs->OpenSessionTab(entry);
  ForgetUnrememberedPasswords(entry);
}

void CMainFrame::ConnectTileWithDialog(CControlUI* clicked) {
  ServerTileRecord* record = FindRecordByTag(clicked);
  if (record == nullptr) return;
  if (FocusTabByIp(record->entry.GetServerData()->outnet_ip)) return;
  LoginRequest request;
  request.parent = m_hWnd;
  request.entry = &record->entry;
  ServerHistoryEntry result;
  if (RunOwnedLogin(request, &result) != 1 || result.GetServerData() == nullptr) return;
  result.GetServerData()->StampTimes();
  SaveServer(result);
  OpenSession(result);
}

void CMainFrame::ConnectWithDialog(ServerHistoryEntry* entry, bool allowVnc) {
  LoginRequest request;
  request.parent = m_hWnd;
  request.entry = entry;
  request.vnc_allowed = allowVnc;
  ServerHistoryEntry result;
  if (RunOwnedLogin(request, &result) != 1 || result.GetServerData() == nullptr) return;
  result.GetServerData()->StampTimes();
  SaveServer(result);
  if (SearchShown() && m_searchBox != nullptr) {
    const CDuiString text = m_searchBox->GetSearchText();
    if (!text.IsEmpty()) SearchServers(text.GetData());
  }
  OpenSession(result);
}

bool CMainFrame::EditServer(CControlUI* clicked) {
  ServerTileRecord* record = FindRecordByTag(clicked);
  if (record == nullptr) return false;
  LoginRequest request;
  request.parent = m_hWnd;
  request.entry = &record->entry;
  request.title = L"编辑";
  request.edit_mode = true;
  ServerHistoryEntry result;
  if (RunOwnedLogin(request, &result) != 1 || result.GetServerData() == nullptr) return false;
  SaveServer(result);
  return true;
}

void CMainFrame::TouchServer(CControlUI* clicked) {
  ServerTileRecord* record = FindRecordByTag(clicked);
  if (record == nullptr) return;
  ServerHistoryEntry fresh = record->entry;
  fresh.GetServerData()->update_dtime = NowSeconds();
  if (!GetDBInterface()->UpdateServer(fresh)) return;
  record->entry = fresh;
  UpdateServerTile(record);
  m_tabs->RefreshOpenTab(fresh);
}

bool CMainFrame::DeleteServerTile(CControlUI* clicked) {
  ServerTileRecord* record = FindRecordByTag(clicked);
  if (record == nullptr) return false;
  if (ShowMessageBox(m_hWnd, L"是否确认删除服务器信息？", L"提示", 7) != 1) return false;
  CBaseServerData* base = record->entry.GetServerData();
  if (!GetDBInterface()->DeleteServer(base->outnet_ip)) {
    ShowMessageBox(m_hWnd, L"删除服务器信息失败！", L"警告", 0x29);
    return false;
  }
  const int id = record->entry.id;
  if (m_serverListView != nullptr) m_serverListView->RemoveTileByTag(static_cast<UINT_PTR>(id));
  if (m_searchResultView != nullptr && m_searchResultView->IsVisible()) {
    m_searchResultView->RemoveTileByTag(static_cast<UINT_PTR>(id));
    if (m_searchResultView->GetTileCount() == 0) {
      m_searchResultView->SetVisible(false);
      if (m_searchResultPage != nullptr) m_searchResultPage->SetVisible(true);
    }
  }
  // Its search entry goes by the texts it was added with (no code-page round trip).
  if (m_searchBox != nullptr) m_searchBox->RemoveServerEntry(ServerSearchEntry(record->entry));
  if (m_paging != nullptr && !SearchShown()) SyncPaging(m_serverListView, true);
  m_serverMap.erase(id);  // the record and its entry go with it
  return true;
}

void CMainFrame::ExitApplication() {
  GetDBInterface()->Close();
  m_tabs->CloseAllTabs();
  CloseFrame(1);
}

void CMainFrame::ShowMaximizeButton(bool shown) {
  if (m_PaintManager.GetRoot() == nullptr) return;
  SetCtrlVisible(L"ui.btn.maximize", shown);
  SetCtrlVisible(L"ui.btn.restore", !shown);
}

// ---------------------------------------------------------------- search

void CMainFrame::SearchServers(const std::wstring& text) {
  if (m_serverListView == nullptr || m_searchResultView == nullptr) return;
  m_searchResultView->SetVisible(true);
  m_serverListView->SetVisible(false);
  if (m_searchResultPage != nullptr) m_searchResultPage->SetVisible(false);
  if (m_paging != nullptr && m_paging->GetParent() != nullptr) {
    m_paging->GetParent()->SetVisible(true);
  }
  m_searchResultView->RemoveAll();
  const std::wstring lowered = SearchLowerCase(text);
  std::vector<ServerTileRecord*> matches;
  for (auto& [id, record] : m_serverMap) {
    CBaseServerData* base = record->entry.GetServerData();
    if (base == nullptr) continue;
    // UTF-16 on both sides: names in any script match on any system code page.
    if (SearchTextContains(Utf8ToWide(base->nick), lowered) ||
        SearchTextContains(Utf8ToWide(base->outnet_ip), lowered)) {
      matches.push_back(record.get());
    }
  }
  if (m_searchBox != nullptr) {
    SearchHistoryEntry history;
    history.search_text = lowered.c_str();
    history.show_icon = L"images/system/icon_search_text.png";
    m_searchBox->AddHistory(true, history);
  }
  if (matches.empty()) {
    m_searchResultView->SetVisible(false);
    if (m_searchResultPage != nullptr) m_searchResultPage->SetVisible(true);
    if (m_paging != nullptr && m_paging->GetParent() != nullptr) {
      m_paging->GetParent()->SetVisible(false);
    }
    return;
  }
  for (ServerTileRecord* record : matches) AddSearchResultTile(record);
}

void CMainFrame::AddSearchResultTile(ServerTileRecord* record) {
  if (record->entry.GetServerData() == nullptr || m_searchResultView == nullptr) return;
  const ServerHistoryEntry& entry = record->entry;
  m_searchResultView->AddTile(ServerAddressText(entry).c_str(), ServerDisplayName(entry).c_str(),
                              FormatKindIconLarge(entry).c_str(), static_cast<UINT_PTR>(entry.id));
  if (m_paging != nullptr && m_searchResultView->IsVisible()) {
    SyncPaging(m_searchResultView, true);
  }
}

}  // namespace mvrdo
