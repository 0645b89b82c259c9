/*
 * Ties a C++ object to a native window and turns its messages into virtual calls. registerClass
 * has to run before create, which needs the class and the stored module handle. create passes the
 * object along, windowProc stores it in the window's user data at WM_CREATE, and later messages
 * find it there and go through wndProc to the handlers. What they leave unhandled goes to
 * DefWindowProcW, and WM_NCDESTROY ends the tie.
 */
#include "rdo/vnc/base_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/core/internal_log.h"
#include "foundation/core/win32_error.h"

namespace vnc {

const wchar_t BaseWindow::kClassName[] = L"VncViewWindow";

namespace {
std::atomic<HINSTANCE> g_module{nullptr};
}

BaseWindow::~BaseWindow() {
  // A window that outlives its object must not reach it any more.
  HWND h = hwnd_.exchange(nullptr);
  if (h && IsWindow(h)) {
    // Cleared before DestroyWindow, whose messages would otherwise call into an object whose
    // derived part is already gone.
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    // Windows lets only the owning thread destroy a window; on another thread the window stays,
    // without its object.
    if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) DestroyWindow(h);
  }
}

HINSTANCE BaseWindow::moduleInstance() { return g_module.load(); }

bool BaseWindow::registerClass(HINSTANCE module, WNDPROC proc) {
  WNDCLASSEXW wc = {};
  // A class that is already registered keeps its first window procedure, and proc is ignored.
  if (GetClassInfoExW(module, kClassName, &wc)) {
    g_module = module;
    return true;
  }
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.hInstance = module;
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = kClassName;
  // Another thread may register the class after the check above, so an existing class counts as
  // success.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    CoreLog("vnc: RegisterClassEx failed: %s\n", Win32ErrorTextUtf8(GetLastError()).c_str());
    return false;
  }
  g_module = module;
  return true;
}

LRESULT CALLBACK BaseWindow::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BaseWindow* self = nullptr;
  // Messages sent before WM_CREATE, such as WM_NCCREATE, find no object and get the default
  // handling.
  if (msg == WM_CREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    self = static_cast<BaseWindow*>(create->lpCreateParams);
    if (self) {
      // Set before wndProc runs, so hwnd() already works in the WM_CREATE handler, while
      // CreateWindowExW has not yet returned.
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  } else {
    self = reinterpret_cast<BaseWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  bool handled = false;
  try {
    handled = self->wndProc(msg, wParam, lParam);
  } catch (...) {
    // A handler's failure ends at the window: the message counts as not handled.
  }
  // This is the window's last message. The object must still exist after its handler returns,
  // because hwnd_ is cleared here.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    // The default procedure frees the window's text and scroll bar data here.
    handled = false;
  }
  return handled ? 0 : DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool BaseWindow::create(HWND parent, DWORD style, const wchar_t* title) {
  HWND h = CreateWindowExW(0, kClassName, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, parent, nullptr, moduleInstance(), this);
  if (!h) {
    CoreLog("vnc: CreateWindowEx failed: %s\n", Win32ErrorTextUtf8(GetLastError()).c_str());
    return false;
  }
  return true;
}

void BaseWindow::destroyWindow() {
  HWND h = hwnd();
  // hwnd_ is reset by windowProc when WM_NCDESTROY arrives during this call.
  if (h && IsWindow(h)) DestroyWindow(h);
}

bool BaseWindow::postMessage(UINT msg, WPARAM wParam, LPARAM lParam) const {
  HWND h = hwnd();
  return h && PostMessageW(h, msg, wParam, lParam);
}

// The cursor belongs to the window class, so this changes it for all windows of the class;
// setClassIcon does the same with the icon.
void BaseWindow::setClassCursor(HCURSOR cursor) {
  if (hwnd()) SetClassLongPtrW(hwnd(), GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
}

void BaseWindow::setClassIcon(HICON icon) {
  if (hwnd()) SetClassLongPtrW(hwnd(), GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
}

// Buttons come from the key state and not from the message: WM_LBUTTONUP with the right button
// still held gives 4. The outputs are written only when the result is true.
bool MouseMessageMask(UINT msg, WPARAM wParam, UINT8* mask, UINT16* notches) {
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
      break;
    default:
      return false;
  }
  WORD keys = GET_KEYSTATE_WPARAM(wParam);
  UINT8 m = 0;
  if (keys & MK_LBUTTON) m |= 1;
  if (keys & MK_MBUTTON) m |= 2;
  if (keys & MK_RBUTTON) m |= 4;
  UINT16 n = 0;
  if (msg == WM_MOUSEWHEEL) {
    int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    m |= delta > 0 ? 8 : 16;
    // A delta of 240 gives 2 notches; a fine wheel's delta of 30 divides to 0 and is raised to 1.
    n = static_cast<UINT16>(std::max(1, std::abs(delta) / WHEEL_DELTA));
  }
  *mask = m;
  *notches = n;
  return true;
}

bool BaseWindow::wndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  UINT8 mask;
  UINT16 notches;
  if (MouseMessageMask(msg, wParam, &mask, &notches)) {
    POINT pos = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Wheel messages carry screen coordinates, the other mouse messages client coordinates.
    if (msg == WM_MOUSEWHEEL && !ScreenToClient(hwnd(), &pos)) pos = {-1, -1};
    return onMouse(mask, notches, pos);
  }
  switch (msg) {
    case WM_COMMAND:
      return onCommand(wParam, lParam);
    case WM_NOTIFY:
      return onNotify(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam));
    case WM_SYSCOMMAND:
      return onSysCommand(wParam, lParam);
    default:
      return onMessage(msg, wParam, lParam);
  }
}

bool BaseWindow::onCommand(WPARAM, LPARAM) { return false; }
bool BaseWindow::onNotify(int, LPNMHDR) { return false; }
// Commands from the system menu reach an onCommand override too, unless this is overridden.
bool BaseWindow::onSysCommand(WPARAM wParam, LPARAM lParam) { return onCommand(wParam, lParam); }
bool BaseWindow::onMessage(UINT, WPARAM, LPARAM) { return false; }
bool BaseWindow::onMouse(UINT8, UINT16, POINT) { return false; }

bool PaintWindow::wndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    if (dc) {
      // Caught here and not left to windowProc, so that EndPaint still follows BeginPaint.
      try {
        onPaint(dc, ps);
      } catch (...) {
        // The window keeps what it showed.
      }
      EndPaint(hwnd(), &ps);
    }
    return true;
  }
  return BaseWindow::wndProc(msg, wParam, lParam);
}

}  // namespace vnc
