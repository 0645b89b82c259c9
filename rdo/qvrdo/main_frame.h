// CMainFrame: qvrdo's main window. A title bar, the session tab strip over a tab layout whose
// first page, the home page, shows the saved servers (ServerList); the further pages are the
// session tabs (ISessionTabs).
//
// The window takes the messages of other windows and programs, asks before closing, and runs
// every dialog: servers are opened, added, edited and deleted from the tiles through the login
// runner (RunLoginWindow), and every session goes to the session tabs; both are replaceable.
// UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "rdo/qvrdo/login_messages.h"
#include "rdo/qvrdo/server_list.h"
#include "rdo/qvrdo/window_base.h"
#include "rdo/session_store/server_history.h"

namespace DuiLib {
class CAutoHideTabUI;
}  // namespace DuiLib

namespace mvrdo {

// Messages of the main window: the strip's close button of an item (wParam the item), a new
// server (the connect dialog without an entry), a VNC viewer notice. The login window's notices
// to its owner (opened, closed) are its own LoginMessage values.
constexpr UINT MSG_CLOSE_TAB = 0x5552;
constexpr UINT MSG_NEW_SERVER = 0x5553;
constexpr UINT kMsgVncNotice = 0x4400;
// The SSH terminal program's messages (wParam its window; MSG_TERMINAL_TEXT: wParam the code of
// a text handed over before by WM_COPYDATA, lParam the window).
constexpr UINT MSG_TERMINAL_TEXT = 0x800;
constexpr UINT MSG_TERMINAL_READY = 0x801;
constexpr UINT MSG_TERMINAL_CLOSED = 0x802;
constexpr UINT MSG_TERMINAL_CONNECTED = 0x803;
// The main window's size as the program opens it (its skin's own size is the minimum).
constexpr int kMainWindowWidth = 1138;
constexpr int kMainWindowHeight = 706;
// The relayout timer after size changes, and its delay.
constexpr UINT_PTR kRelayoutTimer = 513;
constexpr UINT kRelayoutDelayMs = 300;
// Texts other windows hand over by WM_COPYDATA: at most this many codes are kept.
constexpr size_t kMaxTerminalTexts = 64;

// The login window as the main window uses it: a server (or none), a heading, edit mode and
// whether VNC may be chosen. Result 1: confirmed, `result` holds the entry; 2: cancelled; 0: the
// window could not be shown.
struct LoginRequest {
  HWND parent = nullptr;
  const ServerHistoryEntry* entry = nullptr;  // null: a new server
  std::wstring title;
  bool edit_mode = false;
  bool vnc_allowed = false;
  int x = 0;  // centre point when the window has no owner; 0: centred on the screen
  int y = 0;
  POINT* centre = nullptr;  // borrowed; after result 1 the window's centre as it closed
};
typedef int (*LoginRunner)(const LoginRequest& request, ServerHistoryEntry* result);
int RunLoginWindow(const LoginRequest& request, ServerHistoryEntry* result);
// Null restores the program's runner; returns the previous one.
LoginRunner SetLoginRunnerForTesting(LoginRunner runner);

// What the main window asks of the session tabs.
class ISessionTabs {
 public:
  virtual ~ISessionTabs() = default;
  // True when a tab for that IP is open.
  virtual bool HasTabForIp(const std::string& ip) = 0;
  virtual void OpenSessionTab(const ServerHistoryEntry& entry) = 0;
  // A saved record goes into the open tab of the same server.
  virtual void RefreshOpenTab(const ServerHistoryEntry& entry) = 0;
  virtual void CloseAllTabs() = 0;
  // The tabs follow a new window size.
  virtual void ResizeRdpTabs() = 0;
  // The strip's close button of an item (0x5552, wParam the item).
  virtual void CloseTab(DuiLib::CControlUI*) {}
  // A VNC viewer notice (0x4400).
  virtual void OnVncNotice(WPARAM, LPARAM) {}
  // A click on a session page's reconnect button; false when it was none.
  virtual bool OnReconnectClick(DuiLib::CControlUI*) { return false; }
  // A tab menu command (WM_COMMAND); false when it was none.
  virtual bool OnTabMenuCommand(UINT, ULONG) { return false; }
  // The SSH terminal program: its window exists (0 when it was adopted, else 1), an error text
  // for its window (code 0x11), connected, ending.
  virtual LRESULT OnTerminalReady(HWND) { return 1; }
  virtual void OnTerminalErrorText(HWND, const std::string&) {}
  virtual void OnTerminalConnected(HWND) {}
  virtual void OnTerminalClosed(HWND) {}
};

class CMainFrame : public CWindowImplWrap {
 public:
  CMainFrame();
  // Ends the program's message loop.
  ~CMainFrame() override;

  // The tabs (owned); tests give their own before the window is created.
  void SetSessionTabs(std::unique_ptr<ISessionTabs> tabs);
  // Creates the window as the program opens it: its title, style and size. Null on failure.
  HWND CreateMainWindow();

  LPCTSTR GetWindowClassName() const override;  // "MAINFRAME"
  DuiLib::CDuiString GetSkinFile() override;    // "IDX_MAINFRAME"
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnWMCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnInitWindow() override;
  void OnFinalMessage(HWND hWnd) override;
  DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;  // "Vnc": the viewer control
  void HandleUIMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) override;
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
  // Alt+F4 and the window menu ask as the close button does.
  void OnSysClose() override;

  // Notices; those of the home page's search box, views and paging bar go to the server list.
  void OnBNClick(DuiLib::TNotifyUI& msg) override;
  virtual void OnServerTileClick(DuiLib::TNotifyUI& msg);
  virtual void OnSearch(DuiLib::TNotifyUI& msg);
  virtual void OnSearchEmpty(DuiLib::TNotifyUI& msg);
  virtual void OnTabClose(DuiLib::TNotifyUI& msg);
  virtual void OnPageChange(DuiLib::TNotifyUI& msg);
  virtual void OnAddSearchHistory(DuiLib::TNotifyUI& msg);
  virtual void OnRemoveSearchHistory(DuiLib::TNotifyUI& msg);
  virtual void OnNewServer(DuiLib::TNotifyUI& msg);
  virtual void OnPageNumChange(DuiLib::TNotifyUI& msg);

  // Servers and sessions.
  void SaveServer(ServerHistoryEntry& entry);
  void OpenSession(ServerHistoryEntry& entry);
  bool FocusTabByIp(const std::string& ip);
  void ConnectTileWithDialog(DuiLib::CControlUI* clicked);
  void ConnectWithDialog(ServerHistoryEntry* entry, bool allowVnc);
  bool EditServer(DuiLib::CControlUI* clicked);
  void TouchServer(DuiLib::CControlUI* clicked);
  bool DeleteServerTile(DuiLib::CControlUI* clicked);
  void ExitApplication();
  void ShowMaximizeButton(bool shown);

  // For tests and diagnostics.
  ServerList& server_list() { return m_serverList; }
  int relayout_count() const { return m_relayoutCount; }
  DuiLib::CTabLayoutUI* tab_layout() const { return m_tabLayout; }
  DuiLib::CAutoHideTabUI* tab_strip() const { return m_tabStrip; }
  ISessionTabs* session_tabs() const { return m_tabs.get(); }
  size_t terminal_text_count() const { return m_terminalTexts.size(); }

 private:
  // The server list's page as the tab layout's first page, the strip's new-tab option showing
  // it; then the stored servers.
  void PlaceHomePage();
  void ApplyForwardedCommandLine(const std::wstring& text);
  void StoreTerminalText(WPARAM code, const COPYDATASTRUCT* data);
  // Consumes the text stored under `code`; an error text goes to the SSH tab of `window`.
  void OnTerminalText(int code, HWND window);
  // The login runner, refused (0) while a login window of this frame shows.
  int RunOwnedLogin(const LoginRequest& request, ServerHistoryEntry* result);

  ServerHistoryEntry m_forwardedEntry;
  ServerList m_serverList;
  DuiLib::CTabLayoutUI* m_tabLayout = nullptr;
  DuiLib::CAutoHideTabUI* m_tabStrip = nullptr;
  HWND m_loginWindow = nullptr;
  bool m_loginShowing = false;  // a login window of this frame is open
  std::map<int, std::string> m_terminalTexts;
  std::unique_ptr<ISessionTabs> m_tabs;
  int m_relayoutCount = 0;

  DUI_DECLARE_MESSAGE_MAP()
};

// Fills `entry` from ForwardedRequestText (a command-line record), completing it with the
// stored server of the same IP and the protocol's defaults; empties the text. Nothing when the
// text is no JSON.
void ApplyForwardedRequest(ServerHistoryEntry& entry);

}  // namespace mvrdo
