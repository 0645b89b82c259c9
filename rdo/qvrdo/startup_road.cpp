/*
 * Brings up the login and main windows at start and turns incoming requests into sessions. Neither
 * path opens a session itself: the chosen server leaves as a posted notice that a window picks up
 * later. The two share g_loginPhase, which RunStartupWindows sets before its login window and
 * clears before making the main window; ServeOneRequest reads it to choose between filling the
 * open form and showing a login window.
 */
#include "rdo/qvrdo/startup_road.h"

#include <deque>
#include <new>
#include <vector>

#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "rdo/qvrdo/main_frame.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/qvrdo/window_base.h"
#include "rdo/session_store/db_interface.h"

namespace mvrdo {

namespace {

// Requests that came while a request's login window showed; served one after the other.
constexpr size_t kMaxDeferredRequests = 8;
bool g_servingRequest = false;
std::deque<SessionRequestRecord> g_deferredRequests;

void ServeOneRequest(const SessionRequestRecord& request) {
  ServerHistoryEntry entry;
  if (!GetDBInterface()->GetServerByIp(request.ip, entry) || entry.GetServerData() == nullptr) {
    QvrdoLogApp(L"request for %s skipped: not in the history", Utf8ToWide(request.ip).c_str());
    return;
  }
  CBaseServerData* base = entry.GetServerData();
  // Port, protocol and OS type come from the request and replace the stored ones, while IP and
  // account are filled in only when the record has none: a stored "ops" survives an SSH request, a
  // blank account becomes "root".
  base->port = request.port;
  entry.protocol = request.protocol;
  entry.ostype = request.ostype;
  if (base->GetIp().empty()) base->SetIp(request.ip);
  if (base->GetAccount().empty()) {
    if (entry.protocol == kProtocolRdp) base->SetAccount("administrator");
    if (entry.protocol == kProtocolSsh || entry.protocol == kProtocolSsh2) base->SetAccount("root");
  }
  if (g_loginPhase) {
    PostSessionNotice(kNotifyLoadIntoLogin, std::move(entry));
    return;
  }
  LoginRequest login;
  login.entry = &entry;
  ServerHistoryEntry result;
  if (RunLoginWindow(login, &result) == 1) PostSessionNotice(kNotifyOpenSession, std::move(result));
}

}  // namespace

void ServeSessionRequest(const SessionRequestRecord& request) {
  // ServeOneRequest does not return while its login window shows, so a request can arrive inside
  // that call; queueing it avoids a second login window on top. Eight can wait besides the one
  // being served, and a ninth is dropped.
  if (g_servingRequest) {
    if (g_deferredRequests.size() >= kMaxDeferredRequests) {
      QvrdoLogError(L"request for %s dropped: %d requests wait", Utf8ToWide(request.ip).c_str(),
                    static_cast<int>(g_deferredRequests.size()));
      return;
    }
    g_deferredRequests.push_back(request);
    return;
  }
  g_servingRequest = true;
  ServeOneRequest(request);
  // Requests queued while a deferred one is served are picked up by this same loop, as the flag is
  // still set.
  while (!g_deferredRequests.empty()) {
    const SessionRequestRecord next = std::move(g_deferredRequests.front());
    g_deferredRequests.pop_front();
    ServeOneRequest(next);
  }
  g_servingRequest = false;
}

void RunStartupWindows(const CommandLineRecord& record, bool showLogin) {
  g_loginPhase = true;
  std::vector<ServerHistoryEntry> history;
  GetDBInterface()->LoadServerHistory(history);

  int x = record.x;
  int y = record.y;
  ServerHistoryEntry notice;
  if (showLogin || history.empty()) {
    ServerHistoryEntry loginEntry;
    CBaseServerData* given = record.entry.GetServerData();
    if (given != nullptr && !given->GetIp().empty()) {
      ServerHistoryEntry stored;
      const bool found = GetDBInterface()->GetServerByIp(given->GetIp(), stored) &&
                         stored.GetServerData() != nullptr;
      loginEntry = PrepareLoginEntry(record.entry, found ? &stored : nullptr);
    }
    FrameBackgroundImage() = record.bk_image;
    LoginRequest request;
    request.entry = loginEntry.record != nullptr ? &loginEntry : nullptr;
    request.x = x;
    request.y = y;
    POINT centre = {0, 0};
    request.centre = &centre;
    const int answer = RunLoginWindow(request, &notice);
    if (answer != 1 && answer != 0) return;  // cancelled: no main window
    if (answer == 1) {
      // The main window opens where the user left the login window.
      x = centre.x;
      y = centre.y;
    }
  }
  history.clear();

  g_loginPhase = false;
  auto* frame = new (std::nothrow) CMainFrame();
  FrameBackgroundImage() = record.bk_image;
  // The window deletes itself after its last message; its destructor ends the loop.
  if (frame == nullptr || frame->CreateMainWindow() == nullptr) {
    QvrdoLogError(L"main window not created: %s", Win32ErrorText(GetLastError()).c_str());
    delete frame;
    return;
  }
  frame->SetProgramIcon();
  // Zero counts as not given: 500 and 300 centre the window there, 500 and 0 fall back to
  // CenterWindow.
  if (x != 0 && y != 0) {
    frame->CentreAt(x, y);
  } else {
    frame->CenterWindow();
  }
  // Posted only now because a notice reaches just the windows attached at that moment; it waits in
  // the queue until the loop below runs.
  if (notice.GetServerData() != nullptr) {
    PostSessionNotice(kNotifyOpenSession, std::move(notice));
  }
  DuiLib::CPaintManagerUI::MessageLoop();
}

}  // namespace mvrdo
