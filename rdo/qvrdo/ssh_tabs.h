// SSH tabs: each runs the outside terminal program "qvputty.exe" from the program's folder,
// started hidden with the server and the main window's handle on its command line. The program
// reports to the main window (0x801 its window exists, WM_COPYDATA + 0x800 a text, 0x803
// connected, 0x802 it ends); its window is adopted into the tab's page.
//
// Starts that have not reported their window yet are kept by process id, each knowing its tab,
// so a ready message only ever adopts the window of a client this program started, into that
// client's own tab. Every client runs in one job object of this process that ends it when this
// process ends in any way. UI thread only, except the pure functions at the top.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "rdo/qvrdo/session_tabs.h"

namespace DuiLib {
class CChildWndContainerUI;
}

namespace mvrdo {

// Text code of an error report for the tab (wParam of WM_COPYDATA and 0x800).
constexpr int TERMINAL_TEXT_ERROR = 0x11;
// A start whose window is not reported within this time is ended (a setting; tests shorten it).
constexpr UINT kSshStartTimeoutMs = 30000;
// The watch over outstanding starts and adopted clients (a timer of the main window), and how
// often it looks.
constexpr UINT_PTR kSshWatchTimer = 0x5500;
constexpr UINT kSshWatchPeriodMs = 250;

// The terminal program's command line (without the program's name): "-ssh -l" account "-P" port
// and the IP; "-i" key path and "-pw" pass phrase for key logins, else "-pw" password, each "-pw"
// only with a secret; " -2 " for protocol 8; "-parent" and `parent` in signed decimal. Every
// argument that is empty or holds a blank, tab or quote is quoted so that CommandLineToArgvW
// gives it back whole. With `masked`, the secret is written as "***" (for the log).
// The caller wipes the result (it holds the secret in plain text).
std::wstring BuildSshCommandLine(CSshServerData& ssh, int protocol, HWND parent,
                                 bool masked = false);

// An error report of the terminal program: narrow text, read as UTF-8 when it is valid UTF-8,
// else in the ANSI code page.
std::wstring DecodeTerminalText(const std::string& bytes);
// Split at the first "错误码": `tip` is the text before it less its last character, `code` is
// "错误码" and the rest; without "错误码" `tip` is the whole text and `code` is empty.
void SplitTerminalErrorText(const std::wstring& text, std::wstring* tip, std::wstring* code);

// A started client. Empty (no handle, pid 0) when nothing runs.
struct SshClientProcess {
  quenta::ScopedHandle process;
  DWORD pid = 0;
};
// Starts `program` with `command_line` hidden, inheriting nothing, inside the clients' job; the
// command line is wiped right after the start. False with the error logged (never the command
// line); `out` is left empty then.
bool StartSshClientProcess(const std::wstring& program, std::wstring* command_line,
                           SshClientProcess* out);
// Ends the client and waits a bounded time for it to be gone; an empty one is skipped.
void EndSshClientProcess(SshClientProcess* client);
// The terminal program: "qvputty.exe" in the program's folder, unless a test named another.
std::wstring SshClientProgramPath();

// The SSH kind of the session tabs (protocols 4 and 8).
class SshSessionKind : public SessionKind {
 public:
  // `tabs` (borrowed) owns this kind.
  explicit SshSessionKind(SessionTabs* tabs);
  // Ends every client still known.
  ~SshSessionKind() override;

  bool Owns(const SessionTab& tab) const override;
  // Starts the client; the tab counts as open from here and gets its page with the window.
  void Open(SessionTabs& tabs, int number, const ServerHistoryEntry& entry) override;
  // Restarts the tab's client (only an adopted tab); the walk goes on.
  bool Reconnect(SessionTabs& tabs, SessionTab& tab, DuiLib::CControlUI* button) override;
  // Ends the tab's client and any start of it still outstanding.
  void Release(SessionTabs& tabs, SessionTab& tab) override;
  // The watch's timer.
  bool OnTimer(SessionTabs& tabs, UINT_PTR id) override;

  // The terminal program's messages. Ready answers 0 when it adopted `window`, else 1.
  LRESULT OnReady(HWND window);
  void OnErrorText(HWND window, const std::string& text);
  void OnConnected(HWND window);
  void OnClosed(HWND window);

  // The program another test path names (empty: the real one), and the start time limit (0: the
  // default).
  static void SetClientProgramForTesting(const std::wstring& path);
  static void SetStartTimeoutForTesting(UINT ms);

  // For tests: outstanding starts, the tab's client window and process id.
  size_t outstanding_starts() const { return pending_.size(); }
  HWND ClientWindowOf(const SessionTab* tab) const;
  DWORD ClientProcessIdOf(const SessionTab* tab) const;
  DuiLib::CChildWndContainerUI* ClientControlOf(const SessionTab* tab) const;

 private:
  // An adopted (or, for a new tab, coming) client of one tab in the tab list.
  struct Client {
    DuiLib::CChildWndContainerUI* control = nullptr;  // borrowed: the tab's page once adopted
    HWND window = nullptr;                            // the adopted window
    SshClientProcess process;                         // the adopted client's process
    bool lost = false;  // its process ended without saying so; the error page shows
  };
  // A start whose window has not come yet.
  struct PendingStart {
    SshClientProcess process;
    SessionTab* tab = nullptr;  // borrowed: new (no page yet) or the tab being restarted
    bool restart = false;
    ULONGLONG started = 0;
  };

  // Starts a client for `tab` from its record (the secret decrypted again); false when it could
  // not be started.
  bool StartSshClient(SessionTab& tab, SshClientProcess* client);
  void AddPending(SessionTab* tab, SshClientProcess client, bool restart);
  // The tab whose adopted window is `window`, when `window` is (or was) of its own process.
  SessionTab* TabOfWindow(HWND window);
  void SetIcon(SessionTab& tab, bool connected);
  void ShowErrorPage(SessionTab& tab);
  void DropPendingOf(const SessionTab* tab);
  void Watch();
  void UpdateWatchTimer();

  SessionTabs* tabs_;  // borrowed: the owner
  std::map<const SessionTab*, Client> clients_;
  std::vector<PendingStart> pending_;
  bool watching_ = false;
};

}  // namespace mvrdo
