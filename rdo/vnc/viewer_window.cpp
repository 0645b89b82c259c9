/*
 * Shows one session's picture in a child window of the owner's and turns the core's events into
 * notices for the owner. Most events store their data and post a kMsg message from the core's
 * thread; onMessage() then does the window work on the UI thread and posts a code to the parent.
 * Picture updates skip that path and go straight to the framebuffer window. Placement is polled:
 * setPlacement() only stores a rectangle, and relayout() picks it up on a later timer tick.
 */
#include "rdo/vnc/viewer_window.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/rfb/remote_viewer_core.h"
#include "rdo/vnc/viewer_config.h"
#include "rdo/vnc/vnc_connection_record.h"

namespace vnc {

const wchar_t ViewerWindow::kTitle[] = L"Varkel\u684c\u9762";

namespace {
const UINT_PTR kRelayoutTimer = 1;
const UINT kRelayoutPeriodMs = 50;
}  // namespace

const char* InternTag(const char* tag) {
  static std::mutex lock;
  static std::set<std::string>* tags = new std::set<std::string>();  // lives for the process
  std::string value(tag ? tag : "");
  // Tags that agree in their first 31 bytes share one entry, and null counts as the empty tag. Set
  // nodes do not move on later inserts, so the pointer returned below stays valid.
  if (value.size() > 31) value.resize(31);
  std::lock_guard<std::mutex> l(lock);
  return tags->insert(value).first->c_str();
}

ViewerWindow::ViewerWindow(const VncConnectionRecord* record, VncSessionOptions* options,
                           std::unique_ptr<KeyboardLayoutPort> layout)
    : record_(record),
      options_(options),
      config_(std::make_unique<ConnectionConfigSM>(record->GetHostText())),
      desktop_(std::move(layout)),
      parent_(record->GetParent()),
      tag_(InternTag(record->GetTag())) {
  desktop_.setOptions(options_);
  if (!create(parent_, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, kTitle)) return;
  if (!desktop_.create(hwnd(),
                       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE,
                       kTitle)) {
    // The outer window is of no use without the inner one, so it goes as well and isCreated()
    // reports false.
    destroyWindow();
    return;
  }
  desktop_.setViewerWindow(hwnd());
  SetTimer(hwnd(), kRelayoutTimer, kRelayoutPeriodMs, nullptr);
  placement_ = RECT{};
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::setRemoteViewerCore(rfb::RemoteViewerCore* core, CoreInput* input) {
  QUENTA_CHECK_OWNER_THREAD(owner_);
  // Set before applyOptions(), which would otherwise stop after the cursor and send the core
  // nothing.
  core_ = core;
  desktop_.setCore(input);
  applyOptions();
}

std::wstring ViewerWindow::getLastErrorText() {
  rfb::AutoLock l(lock_);
  return errorText_;
}

void ViewerWindow::setErrorText(const std::wstring& text) {
  rfb::AutoLock l(lock_);
  errorText_ = text;
}

void ViewerWindow::notifyParent(WPARAM code) {
  // Posting, unlike sending, keeps the owner's handler from running in the middle of onMessage().
  if (parent_ && IsWindow(parent_))
    PostMessageW(parent_, kVncViewerNotifyMessage, code, reinterpret_cast<LPARAM>(tag_));
}

void ViewerWindow::destroyWindows() {
  QUENTA_CHECK_OWNER_THREAD(owner_);
  desktop_.destroyWindow();
  destroyWindow();
}

void ViewerWindow::applyOptions() {
  // Held to the end, so the core gets one consistent set of options.
  rfb::AutoLock l(options_->lock());
  // The remote cursor is drawn into the picture; shape 0 hides the local one over it.
  HCURSOR cursor = nullptr;
  if (options_->localCursorShape == 0) {
    if (ResourceLoader* loader = ResourceLoader::getInstance())
      cursor = loader->loadCursor(kTransparentCursorId);
  }
  if (!cursor) cursor = LoadCursorW(nullptr, IDC_ARROW);
  setClassCursor(cursor);
  scale_ = options_->scaleDenominator ? 100 * options_->scaleNumerator / options_->scaleDenominator
                                      : 100;
  // There is no core yet while the window is being created; only the local cursor and the scale
  // are set then.
  if (!core_) return;
  core_->allowCopyRect(options_->allowCopyRect);
  core_->setPreferredEncoding(options_->preferredEncoding);
  core_->enableCursorShapeUpdates(options_->requestCursorShapes);
  core_->ignoreCursorShapeUpdates(options_->ignoreCursorShapes);
  core_->setCompressionLevel(options_->compressionLevel);
  core_->setJpegQualityLevel(options_->jpegQualityLevel);
  core_->setPixelFormat(options_->pixelFormat);
}

void ViewerWindow::layoutDesktop() {
  HWND d = desktop_.hwnd();
  if (!d) return;
  RECT c;
  GetClientRect(hwnd(), &c);
  // With an empty client area the framebuffer window keeps its last size.
  if (c.right <= 0 || c.bottom <= 0) return;
  const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
  SetWindowPos(d, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE);
  SetWindowPos(d, nullptr, 0, 0, c.right, c.bottom, flags | SWP_NOMOVE);
}

void ViewerWindow::relayout() {
  if (sizing_ || !hwnd()) return;
  // The work area is that of the nearest monitor, failing that the primary monitor's, and as a
  // last resort the whole desktop window.
  RECT work = {};
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  HMONITOR monitor = MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoW(monitor, &mi)) {
    work = mi.rcWork;
  } else if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    GetClientRect(GetDesktopWindow(), &work);
  }
  SIZE fb = desktop_.getFrameBufferSize();
  RECT target = TargetRectangle(placement_, work, fb.cx, fb.cy, GetSystemMetrics(SM_CXSIZEFRAME),
                                GetSystemMetrics(SM_CYSIZEFRAME), GetSystemMetrics(SM_CYSIZE));
  // The timer leads here every 50 ms; the comparison with the last applied rectangle keeps an
  // unchanged target from moving and sizing the window on each tick.
  if (!SizeDiffers(target, lastApplied_)) return;
  lastApplied_ = target;
  const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
  SetWindowPos(hwnd(), nullptr, target.left, target.top, 0, 0, flags | SWP_NOSIZE);
  SetWindowPos(hwnd(), nullptr, 0, 0, target.right - target.left, target.bottom - target.top,
               flags | SWP_NOMOVE);
}

void ViewerWindow::onConnectedOnUiThread() {
  QUENTA_CHECK_OWNER_THREAD(owner_);
  sizing_ = false;
  desktop_.setAcceptMouse(true);
  // Copied out under lock_, so the lock is not held during setInterface().
  rfb::RfbOutputStream* output;
  {
    rfb::AutoLock l(lock_);
    output = output_;
  }
  if (fileTransfer_ && core_)
    fileTransfer_->setInterface(output, &core_->capabilities()->serverMessageCaps());
  // The window was created without WS_VISIBLE and appears only now. The owner is told last, after
  // the titles, focus and options are set.
  ShowWindow(hwnd(), SW_SHOW);
  SetWindowTextW(hwnd(), kTitle);
  SetWindowTextW(desktop_.hwnd(), kTitle);
  SetForegroundWindow(hwnd());
  applyOptions();
  notifyParent(kVncNotifyConnected);
}

bool ViewerWindow::onMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      setClassCursor(LoadCursorW(nullptr, IDC_ARROW));
      if (ResourceLoader* loader = ResourceLoader::getInstance())
        setClassIcon(loader->loadIcon(kViewerIconId));
      applyOptions();
      return true;
    case WM_DESTROY:
      KillTimer(hwnd(), kRelayoutTimer);
      return true;
    case WM_SIZE:
      layoutDesktop();
      return true;
    case WM_ACTIVATE:
    case WM_KILLFOCUS:
    case WM_ERASEBKGND:
      return true;
    case WM_SETFOCUS:
      if (desktop_.hwnd()) SetFocus(desktop_.hwnd());
      return true;
    case WM_CLOSE:
      notifyParent(kVncNotifyClosed);
      destroyWindows();
      return true;
    case WM_DISPLAYCHANGE:
      relayout();
      return false;
    case WM_NCDESTROY:
      // This is the last message a window gets; from here on onDisconnected() posts nothing.
      destroyed_ = true;
      return true;
    case WM_TIMER:
      if (wParam != kRelayoutTimer) return false;
      relayout();
      return true;
    case WM_SIZING:
      sizing_ = true;
      return false;
    // This message and the next two post the notice first and then destroy the windows. The object
    // stays, and with it the text that getLastErrorText() returns.
    case kMsgError:
      notifyParent(kVncNotifyError);
      destroyWindows();
      return true;
    case kMsgDisconnected:
      notifyParent(kVncNotifyDisconnected);
      destroyWindows();
      return true;
    case kMsgAuthError:
      notifyParent(kVncNotifyAuthError);
      destroyWindows();
      return true;
    case kMsgConnected:
      onConnectedOnUiThread();
      return true;
    case kMsgCutText: {
      std::wstring text;
      {
        rfb::AutoLock l(lock_);
        // Nothing pending means the text was already taken, so a further message does not
        // overwrite the clipboard with an empty text.
        if (!cutTextPending_) return true;
        text.swap(pendingCutText_);
        cutTextPending_ = false;
      }
      // Written after lock_ is released, so a core thread storing the next text does not wait for
      // the clipboard.
      desktop_.writeClipboard(text);
      return true;
    }
    default:
      return false;
  }
}

void ViewerWindow::onBell() { MessageBeep(MB_ICONINFORMATION); }

void ViewerWindow::onCutText(const std::wstring& text) {
  {
    rfb::AutoLock l(options_->lock());
    if (!options_->clipboardSharing) return;
  }
  // Stored first, in the form the clipboard will give back, so the change the write causes
  // is recognised and not echoed to the server.
  desktop_.setLastClipboardText(WinClipboard::ToRfbLineEnds(WinClipboard::ToWindowsLineEnds(text)));
  bool post;
  {
    rfb::AutoLock l(lock_);
    // If A, B and C arrive before the UI thread runs, A posts the message and B and C only replace
    // the text, so C is what gets written.
    post = !cutTextPending_;  // a flood keeps only the latest text and one message
    pendingCutText_ = text;
    cutTextPending_ = true;
  }
  if (post) postMessage(kMsgCutText);
}

void ViewerWindow::onEstablished() {}

void ViewerWindow::onConnected(rfb::RfbOutputStream* output) {
  if (connectedHook_) connectedHook_();
  {
    rfb::AutoLock l(lock_);
    // Stored before the post, because onConnectedOnUiThread() reads it when the message arrives.
    output_ = output;
  }
  established_ = true;
  // Window calls belong to the window's thread.
  postMessage(kMsgConnected);
}

void ViewerWindow::onDisconnected(const std::wstring&) {
  // The text passed in is dropped, so an error stored earlier remains readable.
  if (!destroyed_) postMessage(kMsgDisconnected);
}

void ViewerWindow::onAuthError(int code, const std::wstring& message) {
  // The text goes in before the message, so it is in place by the time the owner hears of the
  // failure.
  setErrorText(message);
  postMessage(kMsgAuthError, static_cast<WPARAM>(code));
}

void ViewerWindow::onError(const std::wstring& message) {
  setErrorText(message);
  postMessage(kMsgError);
}

void ViewerWindow::onFrameBufferUpdate(const rfb::FrameBuffer* fb, const rfb::Rect& rect) {
  desktop_.updateFrameBuffer(fb, rect);
}

// A picture that cannot be made ends the session: the core reports it as an error.
bool ViewerWindow::onFrameBufferPropChange(const rfb::FrameBuffer* fb) {
  return desktop_.setNewFrameBuffer(fb);
}

}  // namespace vnc
