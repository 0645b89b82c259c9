// The framebuffer window: shows the remote picture one to one (centred with black borders or
// scrolled) and turns local mouse, keyboard and clipboard input into RFB input.
//
// Thread: a UI-thread window. The core's threads call setNewFrameBuffer(), updateFrameBuffer(),
// getFrameBufferSize() and setLastClipboardText(); these take the object's locks.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "foundation/core/thread_check.h"
#include "platform/rfb/frame_buffer.h"
#include "platform/rfb/local_mutex.h"
#include "rdo/vnc/base_window.h"
#include "rdo/vnc/desktop_layout.h"
#include "rdo/vnc/rfb_key_sym.h"
#include "rdo/vnc/win_clipboard.h"

namespace rfb {
class RemoteViewerCore;
}

namespace vnc {

class VncSessionOptions;

// The input half of the core: what the framebuffer window sends. A seam so that tests can
// record the input; the calls may throw rfb::RfbException.
class CoreInput {
 public:
  virtual ~CoreInput() = default;
  virtual void sendPointerEvent(UINT8 mask, UINT16 x, UINT16 y) = 0;
  virtual void sendKeyboardEvent(bool down, UINT32 keysym) = 0;
  virtual void sendCutTextEvent(const std::wstring& text) = 0;
};

// CoreInput over a RemoteViewerCore (borrowed).
class RemoteViewerCoreInput : public CoreInput {
 public:
  explicit RemoteViewerCoreInput(rfb::RemoteViewerCore* core) : core_(core) {}
  void sendPointerEvent(UINT8 mask, UINT16 x, UINT16 y) override;
  void sendKeyboardEvent(bool down, UINT32 keysym) override;
  void sendCutTextEvent(const std::wstring& text) override;

 private:
  rfb::RemoteViewerCore* core_;  // borrowed
};

class DesktopWindow : public PaintWindow, public RfbKeySymListener {
 public:
  // The private message that tells the window its framebuffer changed size.
  static const UINT kMsgFrameBufferResized = WM_USER + 20;

  // layout: the keyboard layout port of the key translator; null uses the system's.
  explicit DesktopWindow(std::unique_ptr<KeyboardLayoutPort> layout = {});
  ~DesktopWindow() override;

  // UI thread, before the session starts. Both borrowed; null detaches.
  void setCore(CoreInput* core);
  void setOptions(VncSessionOptions* options) { options_ = options; }
  void setViewerWindow(HWND viewer) { viewer_ = viewer; }
  void setAcceptMouse(bool accept) { acceptsMouse_ = accept; }

  // Core threads. false when the picture of the new size cannot be made (the window then
  // shows black until the session ends).
  bool setNewFrameBuffer(const rfb::FrameBuffer* fb);
  // Copies the rectangle from the core's picture, then repaints its place (also when the
  // copy failed).
  void updateFrameBuffer(const rfb::FrameBuffer* fb, const rfb::Rect& rect);
  SIZE getFrameBufferSize();
  // The text the clipboard-changed step compares with (RFB line ends).
  void setLastClipboardText(const std::wstring& text);
  std::wstring lastClipboardText();

  // UI thread: puts server text on the local clipboard; the change it causes is not sent back.
  bool writeClipboard(const std::wstring& text);
  // The clipboard-changed step: sends the clipboard's text once when it differs from the last.
  void clipboardChanged();

  // Paints the current picture into dc for a client area (the WM_PAINT work; tests use it on
  // a memory DC).
  void paintTo(HDC dc, const RECT& client);
  DesktopLayout layoutForTesting();

  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool onMouse(UINT8 mask, UINT16 notches, POINT pos) override;
  void onRfbKeySymEvent(UINT32 keysym, bool down) override;

 protected:
  void onPaint(HDC dc, const PAINTSTRUCT& paint) override;

 private:
  void updateLayout();  // scroll bars and image placement for the current client area
  void onScroll(int bar, WPARAM wParam);
  void repaint(const rfb::Rect& rect);

  ThreadOwnerCheck owner_;
  std::unique_ptr<RfbKeySym> keySym_;
  PointerState pointer_;
  CoreInput* core_ = nullptr;             // borrowed
  VncSessionOptions* options_ = nullptr;  // borrowed
  HWND viewer_ = nullptr;
  bool acceptsMouse_ = false;
  bool inLayout_ = false;
  bool clipboardListening_ = false;
  WinClipboard clipboard_;

  rfb::LocalMutex fbLock_;    // guards everything below up to the clipboard lock
  rfb::FrameBuffer picture_;  // width and height raised to multiples of 4
  int fbWidth_ = 1, fbHeight_ = 1;
  int hPos_ = 0, vPos_ = 0;
  DesktopLayout layout_;
  bool sizeChangePending_ = false;
  std::atomic<bool> resizePosted_{false};
  quenta::ScopedGdiObject<HBRUSH> blackBrush_;

  rfb::LocalMutex clipLock_;
  std::wstring lastClipboardText_;
};

}  // namespace vnc
