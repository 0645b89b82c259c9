// A fake of the VNC connector behind the viewer's own header (rdo/vnc/vnc_connector.h), for the
// session tab tests: it records every call, answers Connect as scripted, gives each session a
// plain child window as its viewer window and lets the test post the viewer's notices. Linked
// instead of the real viewer; UI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vnc {
class VncConnector;
}

namespace vnc_fake {

struct ConnectCall {
  const vnc::VncConnector* connector;
  std::wstring host;
  std::wstring password;
  HWND parent;
  std::string tag;
};

struct FakeState {
  bool connect_result = true;  // what Connect answers when it has a parent
  std::wstring last_error;     // what GetLastErrorText gives for a live session
  bool established = false;    // what IsEstablished gives for a live session
  int init_calls = 0;
  std::vector<ConnectCall> connects;
  int disconnects = 0;  // Disconnect calls that ended a session
  int reconnects = 0;   // Reconnect calls on a live session
  int live_sessions = 0;
};

FakeState& State();
// Forgets the calls and restores the default answers (live sessions stay).
void Reset();
// Posts the viewer's notice 0x4400 for the session of `tag` to `parent`, as the viewer window
// does (lParam the process-wide copy of the tag).
void PostNotice(HWND parent, const std::string& tag, int code);
// The viewer window of the connector's session (null when none).
HWND ViewWindowOf(const vnc::VncConnector* connector);

}  // namespace vnc_fake
