// One VNC session: its copies of the connection record and options, the engine (core, TCP
// connection, file-transfer capability, password handler) and the viewer window.
//
// Thread: construction, start(), restart() and destroyWindows() on the owner's UI thread; the
// destructor may run on any thread once the windows are destroyed (it stops the engine and
// waits for its threads).
#pragma once

#include <windows.h>

#include <memory>

#include "platform/rfb/auth.h"
#include "platform/rfb/remote_viewer_core.h"
#include "platform/rfb/tcp_connection.h"
#include "rdo/vnc/desktop_window.h"
#include "rdo/vnc/viewer_config.h"
#include "rdo/vnc/viewer_window.h"
#include "rdo/vnc/vnc_connection_record.h"

namespace vnc {

// VNC Authentication with the session's password. The password is held only from start()
// until the authentication ran; then the buffer is wiped.
class CViewerAuthenticationHandler : public rfb::VncAuthenticationHandler {
 public:
  CViewerAuthenticationHandler();
  ~CViewerAuthenticationHandler() override;
  void authenticate(rfb::RfbInputStream* input, rfb::RfbOutputStream* output) override;
  void addAuthCapability(rfb::CapabilitiesManager* caps) override;
  int getSecurityType() override { return securityType_; }
  void getPassword(std::wstring* out) override;

  // Copies at most 259 characters into the buffer.
  void setPassword(const std::wstring& password);
  // Wipes the buffer (also when the server asked for no authentication).
  void clearPassword() { wipe(); }
  bool holdsPasswordForTesting() const { return password_[0] != 0; }

 private:
  void wipe();
  int securityType_ = 2;
  wchar_t password_[260] = {};
};

class ViewerInstance {
 public:
  // Copies both and creates the viewer window (hidden) in the record's parent. layout: the
  // keyboard layout port for the framebuffer window (null: the system's).
  ViewerInstance(const VncConnectionRecord& record, const VncSessionOptions& options,
                 std::unique_ptr<KeyboardLayoutPort> layout = {});
  virtual ~ViewerInstance();
  ViewerInstance(const ViewerInstance&) = delete;
  ViewerInstance& operator=(const ViewerInstance&) = delete;

  // Hands the window the core and starts the engine's threads; false when there is no viewer
  // window to start with.
  bool start();
  // Destroys the viewer window, gives the session a new window and engine on the same record
  // and starts again; the old engine and window object are stopped, joined and freed on a
  // teardown thread. false when the new window could not be made.
  bool restart();
  // Destroys the native windows (owner thread); the window object stays until deletion.
  void destroyWindows();

  ViewerWindow* window() { return window_.get(); }
  const VncConnectionRecord& record() const { return record_; }

  // Whether the password handler still holds the plain password (it should not once the
  // authentication ran).
  bool passwordHeldForTesting() const;
  // Engine threads started by any session and not yet joined, in this process.
  static int engineThreadCountForTesting();
  // Teardown threads still running (restarts' and disconnects' alike: one owner for both).
  static int pendingTeardownsForTesting();

 private:
  struct Engine;
  struct Leftovers;
  static DWORD WINAPI TeardownThread(void* arg);

  VncConnectionRecord record_;
  VncSessionOptions options_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ViewerWindow> window_;  // destroyed before the engine is (see ~ViewerInstance)
};

}  // namespace vnc
