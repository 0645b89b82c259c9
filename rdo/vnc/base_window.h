// The window wrapper of the viewer: one object bound to one native window of the class
// "VncViewWindow", whose messages it dispatches to its virtual operations.
//
// Thread: the native window and every operation except hwnd() and postMessage() belong to
// the thread that created the window.
#pragma once

#include <windows.h>

#include <atomic>

namespace vnc {

class BaseWindow {
 public:
  static const wchar_t kClassName[];  // "VncViewWindow"

  BaseWindow() = default;
  virtual ~BaseWindow();
  BaseWindow(const BaseWindow&) = delete;
  BaseWindow& operator=(const BaseWindow&) = delete;

  // Registers the window class once per process with the module's instance and the window
  // procedure. true when the class exists afterwards.
  static bool registerClass(HINSTANCE module, WNDPROC proc);
  // The window procedure that binds objects: WM_CREATE takes the object from the creation
  // parameters; every later message goes to the object bound to the window.
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // Creates the native window of the class at the default position and size; false (logged)
  // when that fails.
  bool create(HWND parent, DWORD style, const wchar_t* title);
  // Destroys the native window (owner thread); nothing when there is none.
  void destroyWindow();

  HWND hwnd() const { return hwnd_.load(); }
  // Posts to the window from any thread; false when it has none or the post failed.
  bool postMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void setClassCursor(HCURSOR cursor);
  void setClassIcon(HICON icon);

  // Dispatch: mouse messages to onMouse, WM_COMMAND, WM_NOTIFY, WM_SYSCOMMAND to their
  // operations, everything else to onMessage. true when handled.
  virtual bool wndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual bool onCommand(WPARAM wParam, LPARAM lParam);
  virtual bool onNotify(int id, LPNMHDR header);
  virtual bool onSysCommand(WPARAM wParam, LPARAM lParam);
  virtual bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // mask: buttons (1 left, 2 middle, 4 right) and wheel bits (8 away, 16 towards the user);
  // notches: wheel notches (0 without wheel); pos: client position ((-1, -1) when unknown).
  virtual bool onMouse(UINT8 mask, UINT16 notches, POINT pos);

  static HINSTANCE moduleInstance();

 private:
  std::atomic<HWND> hwnd_{nullptr};
};

// A BaseWindow that paints: WM_PAINT goes to onPaint between BeginPaint and EndPaint.
class PaintWindow : public BaseWindow {
 public:
  bool wndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void onPaint(HDC dc, const PAINTSTRUCT& paint) = 0;
};

// The mouse mask and notches of a mouse message (pure, for tests): false when the message is
// not a mouse message.
bool MouseMessageMask(UINT msg, WPARAM wParam, UINT8* mask, UINT16* notches);

}  // namespace vnc
