// The main window's session tabs: one strip item and one page per open server, the page's
// error and waiting layers, the reconnect button, closing one tab or all, the tab menu and the
// VNC viewer's notices. Each session kind (RDP, VNC, SSH) plugs in as a SessionKind; this build
// carries the VNC and SSH kinds. UI thread only.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/thread_check.h"
#include "rdo/qvrdo/main_frame.h"

namespace mvrdo {

class CVncControlUI;
class SshSessionKind;

// At most this many tabs are open at once, and at most this many pages are built per run (the
// page names carry the number).
constexpr size_t kMaxSessionTabs = 16;
constexpr int kMaxSessionPages = 1000;
// A VNC reconnect that reports nothing within this time gets its button back (the connect and
// handshake time limit of the viewer, plus a margin).
constexpr UINT kReconnectTimeoutMs = 35000;
// Timer ids of the reconnect watch: this base plus the tab number. The tabs' timers run on the
// main window, and every kind keeps its ids in a range of its own.
constexpr UINT_PTR kReconnectTimerBase = 0x5600;

// The VNC viewer's notice codes (wParam of 0x4400).
enum VncViewerNotifyCode : int {
  kVncClosed = 81,
  kVncDisconnected = 82,
  kVncAuthFailed = 83,
  kVncError = 84,
  kVncConnected = 85,
};

// One open tab: its number, its own copy of the server's entry (whose record carries the tab's
// runtime objects) and its page in the main window's tab layout (borrowed from the kit).
struct SessionTab {
  int number = 0;
  ServerHistoryEntry entry;
  DuiLib::CControlUI* page = nullptr;
};

// The number the next page gets: set to 1 with the main window, only ever grows.
int& SessionTabCounter();

class SessionTabs;

// What one kind of session does inside the common tab machinery.
class SessionKind {
 public:
  virtual ~SessionKind() = default;
  // Whether the tab belongs to this kind.
  virtual bool Owns(const SessionTab& tab) const = 0;
  // Opens the tab of `entry` (page number `number`); nothing when the entry lacks this kind's
  // part. The limits were checked already.
  virtual void Open(SessionTabs& tabs, int number, const ServerHistoryEntry& entry) = 0;
  // The tab's reconnect button was clicked; true ends the walk over the tabs.
  virtual bool Reconnect(SessionTabs& tabs, SessionTab& tab, DuiLib::CControlUI* button) = 0;
  // Ends the tab's session before its item and page go.
  virtual void Release(SessionTabs& tabs, SessionTab& tab) = 0;
  // Tab menu "connect" / "disconnect" on this tab; true ends the command.
  virtual bool MenuConnect(SessionTabs&, SessionTab&) { return false; }
  virtual bool MenuDisconnect(SessionTabs&, SessionTab&) { return false; }
  // The window's size changed.
  virtual void Relayout(SessionTabs&, SessionTab&) {}
  // A timer of the main window fired; true when `id` is one of this kind's.
  virtual bool OnTimer(SessionTabs&, UINT_PTR /*id*/) { return false; }
};

class SessionTabs : public ISessionTabs, public DuiLib::INotifyUI, public DuiLib::IMessageFilterUI {
 public:
  // `frame` (borrowed) owns this object; its controls are looked up when needed. This object
  // filters the frame's messages, so the tabs' timers come back to these tabs and no other.
  explicit SessionTabs(CMainFrame* frame);
  ~SessionTabs() override;

  // Registers a kind for the protocols in `protocols`; the VNC kind is there from the start.
  void AddKind(std::initializer_list<int> protocols, std::shared_ptr<SessionKind> kind);

  // ISessionTabs
  bool HasTabForIp(const std::string& ip) override;
  void OpenSessionTab(const ServerHistoryEntry& entry) override;
  void RefreshOpenTab(const ServerHistoryEntry& entry) override;
  void CloseAllTabs() override;
  void ResizeRdpTabs() override;
  void CloseTab(DuiLib::CControlUI* item) override;
  void OnVncNotice(WPARAM code, LPARAM tag) override;
  bool OnReconnectClick(DuiLib::CControlUI* button) override;
  // Acts only on the pick of the tab menu this object just showed (see Notify); a menu id sent
  // from anywhere else is taken (true) and ignored.
  bool OnTabMenuCommand(UINT command, ULONG address) override;
  LRESULT OnTerminalReady(HWND window) override;
  void OnTerminalErrorText(HWND window, const std::string& text) override;
  void OnTerminalConnected(HWND window) override;
  void OnTerminalClosed(HWND window) override;

  // "menu" on a strip item: the tab menu; its pick goes to the frame as WM_COMMAND (command id,
  // the tab's address), sent while the pick is remembered.
  void Notify(DuiLib::TNotifyUI& msg) override;
  // WM_TIMER of the tabs' own timers: the reconnect watch here, the rest to their kinds.
  LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

  // A timer of the main window with `id`, replacing one with the same id; false when it could
  // not be set. Its WM_TIMER comes back through MessageHandler.
  bool StartTimer(UINT_PTR id, UINT ms);
  void StopTimer(UINT_PTR id);

  // Opens a tab of the given number (the counter is checked by OpenSessionTab), by the entry's
  // protocol: RDP, VNC or SSH (either SSH protocol).
  void OpenSessionTab(int number, const ServerHistoryEntry& entry);
  // The branches: each hands the tab over to its registered kind.
  void OpenRdpTab(int number, const ServerHistoryEntry& entry);
  void OpenVncTab(int number, const ServerHistoryEntry& entry);
  void OpenSshTab(int number, const ServerHistoryEntry& entry);
  // The page "ui.error.tab<number>" with the content of "ui_error.xml", inserted at index 0 of
  // the tab layout; null without a tab layout. `content` gets the built content (null when the
  // file could not be built: the page then stays empty and its lookups find nothing).
  DuiLib::CTabLayoutUI* BuildSessionPage(int number, CBaseServerData* base,
                                         DuiLib::CControlUI** content);
  void AddSessionItem(const ServerHistoryEntry& entry, DuiLib::CControlUI* page);
  // A control inside `page`; null when missing or the page is empty.
  DuiLib::CControlUI* FindInPage(DuiLib::CControlUI* page, LPCTSTR name);
  // The page's state layout "ui.ctrl.tab.connect.state"; null when missing.
  DuiLib::CTabLayoutUI* StateLayout(DuiLib::CControlUI* page);
  // Error page (item 1) with the reconnect button enabled; `tip` (when not null) on the tip.
  void ShowErrorPage(SessionTab& tab, const wchar_t* tip);
  // Takes the tab record; the tab counts as open from here.
  SessionTab* AddTab(std::unique_ptr<SessionTab> tab);
  // Removes the tab's strip item and page and frees the record (after its kind released it).
  void RemoveTab(SessionTab* tab);
  // The message box of the window (through the prompt door).
  int Ask(const wchar_t* text, const wchar_t* caption, int type);

  // The menu that the strip's items show; returns the picked command (0: none).
  typedef UINT (*TabMenuFunction)(HWND window, POINT where, bool rdp);
  static TabMenuFunction SetTabMenuFunctionForTesting(TabMenuFunction function);
  static void SetReconnectTimeoutForTesting(UINT ms);

  CMainFrame* frame() const { return frame_; }
  // The SSH kind (null when it is not registered).
  SshSessionKind* SshKind() const;
  const std::vector<std::unique_ptr<SessionTab>>& tabs() const { return tabs_; }

 private:
  SessionKind* KindOf(const SessionTab& tab) const;
  SessionKind* KindFor(int protocol) const;
  // The kind registered for `protocol` opens the tab; without one, only a log line.
  void OpenTabOfKind(int protocol, int number, const ServerHistoryEntry& entry);
  void CloseOneTab(SessionTab* tab);
  // A reconnect reported nothing in time: its button returns.
  void OnReconnectTimeout(UINT_PTR id);
  friend class VncSessionKind;

  CMainFrame* frame_;  // borrowed: the owner
  std::vector<std::unique_ptr<SessionTab>> tabs_;
  std::map<int, std::shared_ptr<SessionKind>> kinds_;  // by protocol
  // The tab menu's pick while its WM_COMMAND is being sent; empty otherwise.
  struct MenuPick {
    bool pending = false;
    UINT command = 0;
    ULONG address = 0;
  };
  MenuPick menuPick_;
  bool notifier_added_ = false;
  bool filter_added_ = false;
  ThreadOwnerCheck thread_;
};

// The VNC kind: the page's viewer control "ui.vnc.show" runs the session.
class VncSessionKind : public SessionKind {
 public:
  bool Owns(const SessionTab& tab) const override;
  void Open(SessionTabs& tabs, int number, const ServerHistoryEntry& entry) override;
  bool Reconnect(SessionTabs& tabs, SessionTab& tab, DuiLib::CControlUI* button) override;
  void Release(SessionTabs& tabs, SessionTab& tab) override;
  // A VNC notice for `tab`.
  void OnNotice(SessionTabs& tabs, SessionTab& tab, int code);
};

// The viewer control of a VNC tab (null when its page has none).
CVncControlUI* VncControlOf(SessionTabs& tabs, const SessionTab& tab);

}  // namespace mvrdo
