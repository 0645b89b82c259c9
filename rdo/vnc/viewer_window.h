// The visible side of one VNC session: a child window of the owner's window that holds the
// framebuffer window, receives the core's events and tells the owner about the session with
// message 0x4400 (codes 81-85, lParam the session's interned tag).
//
// Thread: the windows belong to the thread that constructs the object (the owner's UI thread).
// The core's events arrive on the core's threads; they only store texts under a lock, post to
// the window, or act on the framebuffer window's locked picture. Every 0x4400 is posted from
// the window's own thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "foundation/core/thread_check.h"
#include "platform/rfb/auth.h"
#include "platform/rfb/core_events_adapter.h"
#include "platform/rfb/local_mutex.h"
#include "rdo/vnc/base_window.h"
#include "rdo/vnc/desktop_window.h"

namespace rfb {
class RemoteViewerCore;
}

namespace vnc {

class VncConnectionRecord;
class VncSessionOptions;
class ConnectionConfigSM;

// The message the viewer window posts to its parent, and its codes (wParam).
const UINT kVncViewerNotifyMessage = 0x4400;
enum VncViewerNotifyCode : WPARAM {
  kVncNotifyClosed = 81,
  kVncNotifyDisconnected = 82,
  kVncNotifyAuthError = 83,
  kVncNotifyError = 84,
  kVncNotifyConnected = 85,
};

// The process-lifetime copy of a tag (at most 31 bytes kept): one per distinct tag, so a
// notice still queued after its session is gone never points at freed memory.
const char* InternTag(const char* tag);

class ViewerWindow : public BaseWindow,
                     public rfb::CoreEventsAdapter,
                     public rfb::HookEventListener {
 public:
  // Messages the core's events post to the window.
  enum : UINT {
    kMsgError = WM_USER + 1,
    kMsgConnected = WM_USER + 2,
    kMsgDisconnected = WM_USER + 3,
    kMsgAuthError = WM_USER + 4,
    kMsgCutText = WM_USER + 5,
  };
  static const wchar_t kTitle[];  // "Varkel桌面"

  // record and options: borrowed from the owning instance, which outlives this object.
  // Creates the hidden viewer window as a child of the record's parent and the framebuffer
  // window inside it, and starts timer 1. isCreated() tells whether that worked.
  ViewerWindow(const VncConnectionRecord* record, VncSessionOptions* options,
               std::unique_ptr<KeyboardLayoutPort> layout = {});
  ~ViewerWindow() override;
  bool isCreated() const { return hwnd() != nullptr && desktop_.hwnd() != nullptr; }

  // UI thread, at start: the core (input and decoding options; then the options are applied)
  // and the file-transfer capability. All borrowed.
  void setRemoteViewerCore(rfb::RemoteViewerCore* core, CoreInput* input);
  void setFileTransfer(rfb::FileTransferCapability* fileTransfer) { fileTransfer_ = fileTransfer; }
  // Called on the core's reader thread when the session is established, before the window
  // hears of it (the instance wipes the password there).
  void setConnectedHook(std::function<void()> hook) { connectedHook_ = std::move(hook); }

  // Whether the core reported the session established. Set on the core's thread only, so no
  // message posted to the window can make it true.
  bool isEstablished() const { return established_.load(); }
  // The last authentication failure's or error's text (a copy), empty when none.
  std::wstring getLastErrorText();
  const char* tag() const { return tag_; }
  DesktopWindow* desktop() { return &desktop_; }

  // Placement written by the owner's control (parent client coordinates); UI thread.
  void setPlacement(const RECT& placement) { placement_ = placement; }
  RECT placement() const { return placement_; }
  RECT lastAppliedForTesting() const { return lastApplied_; }

  // UI thread: destroys the framebuffer window, then the viewer window. The object stays.
  void destroyWindows();
  void relayout();

  // BaseWindow.
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // CoreEventsAdapter (core threads).
  void onBell() override;
  void onCutText(const std::wstring& text) override;
  void onEstablished() override;
  void onConnected(rfb::RfbOutputStream* output) override;
  void onDisconnected(const std::wstring& message) override;
  void onAuthError(int code, const std::wstring& message) override;
  void onError(const std::wstring& message) override;
  void onFrameBufferUpdate(const rfb::FrameBuffer* fb, const rfb::Rect& rect) override;
  bool onFrameBufferPropChange(const rfb::FrameBuffer* fb) override;
  // HookEventListener: never driven here.
  void onKeyHook() override {}

 private:
  void applyOptions();
  void notifyParent(WPARAM code);
  void onConnectedOnUiThread();
  void setErrorText(const std::wstring& text);
  void layoutDesktop();

  ThreadOwnerCheck owner_;
  const VncConnectionRecord* record_;  // borrowed
  VncSessionOptions* options_;         // borrowed
  std::unique_ptr<ConnectionConfigSM> config_;
  rfb::RemoteViewerCore* core_ = nullptr;                // borrowed
  rfb::FileTransferCapability* fileTransfer_ = nullptr;  // borrowed
  std::function<void()> connectedHook_;
  DesktopWindow desktop_;
  HWND parent_;
  const char* tag_;  // interned

  rfb::LocalMutex lock_;  // guards the texts and the output stream below
  std::wstring errorText_;
  std::wstring pendingCutText_;
  bool cutTextPending_ = false;
  rfb::RfbOutputStream* output_ = nullptr;  // borrowed from the core

  RECT placement_ = {};
  RECT lastApplied_ = {};
  int scale_ = 100;
  bool sizing_ = false;
  std::atomic<bool> destroyed_{false};
  std::atomic<bool> established_{false};
};

}  // namespace vnc
