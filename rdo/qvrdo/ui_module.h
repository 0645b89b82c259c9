// CUIModule: qvrdo's process-wide controller. It owns the subject through which the windows get
// their notices, a hidden window that takes part in nothing, and the module folder.
//
// Requests from other programs arrive as WM_COPYDATA at the marked window (0x738, or the raw
// command line of a second instance) and through the request channel, whose reader the module
// owns: the reader's thread hands each request to the hidden window, which passes it to the
// handler the start-up gave (on the UI thread).
#pragma once

#include <memory>
#include <string>

#include "rdo/qvrdo/request_reader.h"
#include "rdo/qvrdo/subject.h"
#include "rdo/qvrdo/window_base.h"
#include "rdo/session_store/server_history.h"

namespace mvrdo {

// The reader's message to the hidden window: lParam is an id of SessionRequests().
constexpr UINT kMsgSessionRequest = WM_APP + 0x402;
// How long stopping waits for the reader's thread.
constexpr DWORD kRequestReaderStopMs = 2000;

// What the UI thread does with a checked request.
typedef void (*SessionRequestHandler)(const SessionRequestRecord& request);

class CUIModule : public CWindowImplWrap {
 public:
  // The process-wide instance, made on first use (thread-safe); null when it cannot be made.
  static CUIModule* GetInstance();
  // Destroys the instance (at exit).
  static void ReleaseInstance();

  // Creates the hidden window ("RZFrameUI", never shown); true when it exists.
  bool CreateMessageWindow();
  // The program's folder with its trailing backslash.
  void InitModuleFolder();
  const std::wstring& module_folder() const { return m_moduleFolder; }

  CSubject& subject() { return m_subject; }

  // Starts the request reader; its requests go to `handler` on this window's thread. False when
  // the window or the thread is missing.
  bool StartRequestReader(SessionRequestHandler handler);
  // Sets the reader's stop flag, wakes it and waits for it (at most kRequestReaderStopMs).
  void StopRequestReader();
  bool request_reader_running() const { return m_reader && m_reader->running(); }

  DuiLib::CDuiString GetSkinFile() override;  // never loaded
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnFrameMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnInitWindow() override;
  void HandleUIMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}

 private:
  CUIModule();
  ~CUIModule() override;

  CSubject m_subject;
  std::wstring m_moduleFolder;
  std::shared_ptr<RequestReader> m_reader;
  SessionRequestHandler m_requestHandler = nullptr;
};

// The entries of the session notices 0x8400 (code 5: open it; code 6: load it into the login
// form): lParam is the id, never an address. The window that handles the notice takes the entry.
HandOffTable<ServerHistoryEntry>& NoticeEntries();

// Queues `entry` and posts the notice `code` with its id to every window of the module's subject.
// False when there is no module.
bool PostSessionNotice(WORD code, ServerHistoryEntry entry);

// 1 from start-up until the main window is about to be made, then 0.
extern bool g_loginPhase;

}  // namespace mvrdo
