// The one entry point through which the remote desktop manager runs a VNC session inside one
// of its windows. The session's viewer window posts message 0x4400 to the parent window:
// wParam one of VncViewerNotifyCode (81 closed, 82 disconnected, 83 authentication error,
// 84 error, 85 connected), lParam the session tag as a zero-terminated narrow text (at most
// 31 bytes) that stays valid for the rest of the process.
//
// Thread: call a connector from the thread that owns the parent window. Disconnect() returns
// at once; the session's engine is stopped and joined on a teardown thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/rfb/local_mutex.h"
#include "rdo/vnc/viewer_window.h"

namespace vnc {

class ViewerInstance;
class KeyboardLayoutPort;

struct VncConnectArgs {
  std::wstring host;      // IP address, ":" and port (the connection record's host grammar)
  std::wstring password;  // plain, may be empty
  HWND parent = nullptr;  // becomes the viewer window's parent and gets the notices
  std::string tag;        // names the session in every notice; cut to 31 bytes
};

class VncConnector {
 public:
  VncConnector();
  ~VncConnector();  // does not end a session: owners call Disconnect() first
  VncConnector(const VncConnector&) = delete;
  VncConnector& operator=(const VncConnector&) = delete;

  // The process-wide set-up (resource loader, Winsock, window class "VncViewWindow", settings
  // store, configuration). true only for the call that completed it; false when it already
  // ran, the instance is null or a step failed (logged; a later call tries again). Never throws.
  static bool Init(HINSTANCE module);
  static bool IsInitialized();

  // Creates and starts a session. false when Init() has not succeeded, the connector still
  // holds a session, the parent is not a window or the viewer window could not be made.
  // true says nothing about reaching the server: the outcome comes as 85, 83 or 84.
  bool Connect(const VncConnectArgs& args);
  bool Connect(const std::wstring& host, const std::wstring& password, HWND parent,
               const std::string& tag);
  // Hides and destroys the viewer window on this thread, hands the session to a teardown
  // thread and forgets it. false when there is no session.
  bool Disconnect();
  // Gives the session a new viewer window and engine and starts again on the same connection
  // data. Nothing when there is no session; failures are swallowed.
  void Reconnect();
  // A copy of the session's last error text, taken under the lock: false (text cleared) when
  // there is no session; true with the empty text when there is no viewer window or no error.
  bool GetLastErrorText(std::wstring* text) const;

  // Whether the session's engine reported the server's handshake done (on its own thread; a
  // notice posted by anyone cannot make it true). false when there is no session.
  bool IsEstablished() const;

  // For the owner's control: the viewer window (null when none) and its placement rectangle.
  HWND GetViewWindow() const;
  void SetPlacement(const RECT& rect);
  rfb::LocalMutex& lock() const { return lock_; }

  static bool RegisterViewWindowClass();
  static LRESULT CALLBACK ViewWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static DWORD WINAPI ViewerTeardownThread(void* session);

  // Teardown threads still running in this process (see TeardownThreads).
  static int PendingTeardownsForTesting();
  // The keyboard layout port given to the framebuffer window of the next session (tests).
  void SetKeyboardLayoutForTesting(std::unique_ptr<KeyboardLayoutPort> layout);
  ViewerInstance* SessionForTesting() { return session_.get(); }

 private:
  std::unique_ptr<ViewerInstance> session_;  // owned; null when idle
  mutable rfb::LocalMutex lock_;             // guards session_ and rect_
  HWND parent_ = nullptr;
  RECT rect_ = {};
  std::unique_ptr<KeyboardLayoutPort> nextLayout_;
};

// Formats into a buffer of 260 wide characters (the debugger trace lines).
void FormatDebugText(wchar_t (&buffer)[260], const wchar_t* format, ...);

}  // namespace vnc
