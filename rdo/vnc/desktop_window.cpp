/*
 * Keeps a private copy of the core's framebuffer, draws it through a computed layout and sends
 * local mouse, key and clipboard input to core_. A core thread resizes or fills picture_ under
 * fbLock_ and then posts a message or invalidates; scroll bars, layout_ and scroll positions
 * change in updateLayout on the window's own thread. The lock is let go before window calls that
 * can send messages back here. lastClipboardText_ has a lock of its own and keeps a text from
 * being sent twice in a row.
 */
#include "rdo/vnc/desktop_window.h"

#include <algorithm>

#include "platform/rfb/remote_viewer_core.h"
#include "rdo/vnc/viewer_config.h"

namespace vnc {

void RemoteViewerCoreInput::sendPointerEvent(UINT8 mask, UINT16 x, UINT16 y) {
  core_->sendPointerEvent(mask, x, y);
}
void RemoteViewerCoreInput::sendKeyboardEvent(bool down, UINT32 keysym) {
  core_->sendKeyboardEvent(down, keysym);
}
void RemoteViewerCoreInput::sendCutTextEvent(const std::wstring& text) {
  core_->sendCutTextEvent(text);
}

// The key translator gets this window as its listener while the window is still being built; that
// works because its constructor only stores the pointer.
DesktopWindow::DesktopWindow(std::unique_ptr<KeyboardLayoutPort> layout)
    : keySym_(std::make_unique<RfbKeySym>(this, std::move(layout))),
      blackBrush_(CreateSolidBrush(RGB(0, 0, 0))) {}

DesktopWindow::~DesktopWindow() = default;

void DesktopWindow::setCore(CoreInput* core) {
  QUENTA_CHECK_OWNER_THREAD(owner_);
  core_ = core;
}

bool DesktopWindow::setNewFrameBuffer(const rfb::FrameBuffer* fb) {
  bool made = true;
  {
    rfb::AutoLock l(fbLock_);
    const int w = fb ? fb->width() : 0, h = fb ? fb->height() : 0;
    // A picture that loses size in either direction uncovers old pixels beyond its new edge, so
    // the next repaint must cover the whole window.
    if (w < fbWidth_ || h < fbHeight_) sizeChangePending_ = true;
    fbWidth_ = w;
    fbHeight_ = h;
    // The picture's sides are rounded up to a multiple of 4 (1366 becomes 1368, 1368 stays), while
    // fbWidth_ and fbHeight_ keep the true size, so the layout is computed without the padding.
    if (w < 1 || h < 1)
      picture_.setProperties(0, 0, rfb::PixelFormat());  // an empty picture
    else
      made = picture_.setProperties((w + 3) & ~3, (h + 3) & ~3, fb->format());
  }
  // The scroll bars change on the window's own thread; one message stands for any number
  // of resizes.
  if (!resizePosted_.exchange(true) && !postMessage(kMsgFrameBufferResized)) resizePosted_ = false;
  return made;
}

void DesktopWindow::updateFrameBuffer(const rfb::FrameBuffer* fb, const rfb::Rect& rect) {
  {
    rfb::AutoLock l(fbLock_);
    if (fb) picture_.copyFrom(rect, *fb, rect.left, rect.top);
  }
  repaint(rect);
}

SIZE DesktopWindow::getFrameBufferSize() {
  rfb::AutoLock l(fbLock_);
  return SIZE{fbWidth_, fbHeight_};
}

void DesktopWindow::setLastClipboardText(const std::wstring& text) {
  rfb::AutoLock l(clipLock_);
  lastClipboardText_ = text;
}

std::wstring DesktopWindow::lastClipboardText() {
  rfb::AutoLock l(clipLock_);
  return lastClipboardText_;
}

// Without a window the pending flag stays set for a later call. Once a whole-window repaint is
// chosen the flag is cleared, since that repaint covers the older changes too.
void DesktopWindow::repaint(const rfb::Rect& r) {
  HWND h = hwnd();
  if (!h) return;
  RECT area;
  bool part;
  {
    rfb::AutoLock l(fbLock_);
    RECT fbRect = {r.left, r.top, r.right, r.bottom};
    part = RepaintArea(layout_, fbWidth_, fbHeight_, fbRect, sizeChangePending_, &area);
    if (!part) sizeChangePending_ = false;
  }
  InvalidateRect(h, part ? &area : nullptr, FALSE);
}

DesktopLayout DesktopWindow::layoutForTesting() {
  rfb::AutoLock l(fbLock_);
  return layout_;
}

void DesktopWindow::updateLayout() {
  HWND h = hwnd();
  if (!h || inLayout_) return;
  inLayout_ = true;  // showing a bar sends WM_SIZE back here
  const int barW = GetSystemMetrics(SM_CXVSCROLL), barH = GetSystemMetrics(SM_CYHSCROLL);
  RECT client;
  GetClientRect(h, &client);
  const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
  // The client area leaves out bars already shown, so their size is added back: 783 columns beside
  // a 17-pixel bar count as 800. The result then does not depend on which bars the last layout
  // showed.
  const int fullW = client.right + ((style & WS_VSCROLL) ? barW : 0);
  const int fullH = client.bottom + ((style & WS_HSCROLL) ? barH : 0);
  DesktopLayout l;
  int imageW, imageH;
  {
    rfb::AutoLock lock(fbLock_);
    imageW = picture_.width() > 0 ? fbWidth_ : 0;
    imageH = picture_.height() > 0 ? fbHeight_ : 0;
    l = ComputeDesktopLayout(fullW, fullH, imageW, imageH, barW, barH, hPos_, vPos_);
  }
  // Done outside fbLock_, because the WM_SIZE that a changed bar sends takes that lock in
  // onMessage.
  if (l.hBar != ((style & WS_HSCROLL) != 0)) ShowScrollBar(h, SB_HORZ, l.hBar);
  if (l.vBar != ((style & WS_VSCROLL) != 0)) ShowScrollBar(h, SB_VERT, l.vBar);
  // The range is inclusive, hence size - 1: an image 1000 wide in a view of 800 gives nMax 999 and
  // nPage 800, so the bar stops at 999 - 799 = 200, which shows the last column.
  SCROLLINFO si = {};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (l.hBar) {
    si.nMax = imageW - 1;
    si.nPage = static_cast<UINT>(l.viewWidth);
    si.nPos = l.visibleLeft;
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
  }
  if (l.vBar) {
    si.nMax = imageH - 1;
    si.nPage = static_cast<UINT>(l.viewHeight);
    si.nPos = l.visibleTop;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
  }
  {
    // The clamped positions are written back, so that the next scroll step starts from what is
    // shown.
    rfb::AutoLock lock(fbLock_);
    layout_ = l;
    hPos_ = l.visibleLeft;
    vPos_ = l.visibleTop;
  }
  inLayout_ = false;
}

void DesktopWindow::onScroll(int bar, WPARAM wParam) {
  const int code = LOWORD(wParam), thumb = HIWORD(wParam);
  {
    rfb::AutoLock l(fbLock_);
    if (bar == SB_HORZ) {
      if (!layout_.hBar) return;
      hPos_ = ScrollStep(code, thumb, hPos_, layout_.viewWidth, fbWidth_);
    } else {
      if (!layout_.vBar) return;
      vPos_ = ScrollStep(code, thumb, vPos_, layout_.viewHeight, fbHeight_);
    }
  }
  // ScrollStep has only set the wanted position; updateLayout moves the thumb and stores the first
  // visible column and row that paintTo copies from.
  updateLayout();
  InvalidateRect(hwnd(), nullptr, FALSE);
}

void DesktopWindow::paintTo(HDC dc, const RECT& client) {
  // Held through the blit, so that a core thread cannot replace or fill the picture while it is
  // copied.
  rfb::AutoLock l(fbLock_);
  if (IsRectEmpty(&client)) return;
  if (picture_.width() <= 0 || picture_.height() <= 0 || fbWidth_ < 1 || fbHeight_ < 1) {
    FillRect(dc, &client, blackBrush_.get());
    return;
  }
  const DesktopLayout& lay = layout_;
  // For a client area of 800 x 600 and a 640 x 480 image at offset (80, 60), the strips are rows
  // 0-59 and 540-599 at full width, then columns 0-79 and 720-799 beside the image. A strip
  // without area is skipped.
  RECT image = {lay.offsetX, lay.offsetY, lay.offsetX + lay.drawWidth,
                lay.offsetY + lay.drawHeight};
  // The four border strips around the image.
  const RECT strips[] = {{client.left, client.top, client.right, image.top},
                         {client.left, image.bottom, client.right, client.bottom},
                         {client.left, image.top, image.left, image.bottom},
                         {image.right, image.top, client.right, image.bottom}};
  for (const RECT& s : strips)
    if (!IsRectEmpty(&s)) FillRect(dc, &s, blackBrush_.get());
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, picture_.dib());
  BitBlt(dc, image.left, image.top, lay.drawWidth, lay.drawHeight, mem, lay.visibleLeft,
         lay.visibleTop, SRCCOPY);
  // The old bitmap goes back first, so that the picture's bitmap is not left selected in a DC that
  // is about to be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void DesktopWindow::onPaint(HDC dc, const PAINTSTRUCT& paint) {
  if (IsRectEmpty(&paint.rcPaint)) return;
  RECT client;
  GetClientRect(hwnd(), &client);
  paintTo(dc, client);
}

// Leaves lastClipboardText_ alone: clipboardChanged drops the resulting change only if that text
// already equals what the clipboard returns.
bool DesktopWindow::writeClipboard(const std::wstring& text) {
  QUENTA_CHECK_OWNER_THREAD(owner_);
  return clipboard_.SetText(text);
}

void DesktopWindow::clipboardChanged() {
  QUENTA_CHECK_OWNER_THREAD(owner_);
  std::wstring text;
  if (!clipboard_.GetText(&text)) return;
  {
    // The text is remembered before the send, and also without a core, so a send that failed or
    // was skipped is not made up for while the text stays the same.
    rfb::AutoLock l(clipLock_);
    if (text == lastClipboardText_) return;
    lastClipboardText_ = text;
  }
  if (!core_) return;
  try {
    core_->sendCutTextEvent(text);
  } catch (...) {
    // Not connected: the text is not sent again.
  }
}

bool DesktopWindow::onMouse(UINT8 mask, UINT16 notches, POINT pos) {
  QUENTA_CHECK_OWNER_THREAD(owner_);
  if (!acceptsMouse_) return true;
  // Bit 0 is the left button in RFB: pressing it takes the keyboard focus.
  if ((mask & 1) && GetFocus() != hwnd()) SetFocus(hwnd());
  POINT fb;
  {
    rfb::AutoLock l(fbLock_);
    fb = MapToFrameBuffer(layout_, pos);
  }
  // Each event has its own try block, so a wheel press that is lost does not keep its release from
  // being tried.
  for (const PointerEventArgs& e : PointerEvents(&pointer_, mask, notches, fb)) {
    if (!core_) break;
    try {
      core_->sendPointerEvent(e.mask, e.x, e.y);
    } catch (...) {
      // Not connected: the event is lost.
    }
  }
  return true;
}

void DesktopWindow::onRfbKeySymEvent(UINT32 keysym, bool down) {
  if (!core_) return;
  try {
    core_->sendKeyboardEvent(down, keysym);
  } catch (...) {
    // Not connected: the event is lost.
  }
}

bool DesktopWindow::onMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      clipboard_.SetOwner(hwnd());
      clipboardListening_ = AddClipboardFormatListener(hwnd()) != FALSE;
      return true;
    case WM_DESTROY:
      if (clipboardListening_) RemoveClipboardFormatListener(hwnd());
      clipboardListening_ = false;
      return true;
    // Erasing is not needed because paintTo covers the whole client area. The dead-key messages
    // are dropped because the key translator finds dead keys itself on the key-down.
    case WM_ERASEBKGND:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
      return true;
    // The inner block frees fbLock_ before updateLayout takes it. While updateLayout itself is
    // showing a bar, the nested call returns at once but the flag is still set.
    case WM_SIZE: {
      rfb::AutoLock l(fbLock_);
      sizeChangePending_ = true;
    }
      updateLayout();
      return true;
    case kMsgFrameBufferResized:
      // Cleared before the layout is read, so that a resize arriving from now on posts a new
      // message.
      resizePosted_ = false;
      updateLayout();
      InvalidateRect(hwnd(), nullptr, FALSE);
      return true;
    case WM_SETFOCUS:
      keySym_->processFocusRestoration();
      return true;
    // Focus that goes to no window or to the viewer window is taken back; the held keys are
    // released either way.
    case WM_KILLFOCUS: {
      HWND next = reinterpret_cast<HWND>(wParam);
      if (!next || (viewer_ && next == viewer_)) SetFocus(hwnd());
      keySym_->processFocusLoss();
      return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Ctrl+V pastes on the server: the local clipboard goes first.
      if (GetKeyState(VK_CONTROL) < 0 && wParam == 'V' && IsWindowVisible(hwnd()))
        clipboardChanged();
      keySym_->processKeyEvent(static_cast<UINT>(wParam), lParam);
      return true;
    case WM_CHAR:
    case WM_SYSCHAR:
      keySym_->processCharEvent(static_cast<wchar_t>(wParam), lParam);
      return true;
    case WM_HSCROLL:
      onScroll(SB_HORZ, wParam);
      return true;
    case WM_VSCROLL:
      onScroll(SB_VERT, wParam);
      return true;
    // A change while the window is hidden is left unread; a later Ctrl+V in the visible window
    // compares the text again and sends it if it is new.
    case WM_CLIPBOARDUPDATE:
      if (!IsWindowVisible(hwnd())) return false;
      clipboardChanged();
      return true;
    default:
      return false;
  }
}

}  // namespace vnc
