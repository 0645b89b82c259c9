// Helpers of the window tests: the test skin, message pumping, clicks, scripted steps that run
// inside a modal loop, a light backdrop and screenshots of the test screen.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/UIlib.h"

namespace ui_test {

// Loads the test program's skin ("ZIPRES" 129) once per process.
void LoadTestSkin();

// Dispatches what is queued for `ms` milliseconds (through the kit's translation); WM_QUIT is
// reported through the return value (true when one was seen) and not passed on.
bool Pump(DWORD ms = 50);

// Mouse move, press and release at the centre of a control of the window.
void Click(HWND hwnd, DuiLib::CControlUI* control);
// The mouse itself (the cursor moved there, press and release through SendInput) at the centre
// of a control, as a user clicks: whatever the window does with a real click (focus, capture,
// activation) happens. The input is queued; the caller pumps.
void RealClick(HWND hwnd, DuiLib::CControlUI* control);

// Runs steps one after the other, `intervalMs` apart, from a thread timer: so they run inside
// whatever modal loop the test starts. Stops when the object goes away.
class Steps {
 public:
  Steps(std::vector<std::function<void()>> steps, UINT intervalMs = 150);
  ~Steps();
  Steps(const Steps&) = delete;
  Steps& operator=(const Steps&) = delete;
  bool done() const { return next_ >= steps_.size(); }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  bool running_ = false;
  UINT_PTR timer_ = 0;
};

// A white window over the whole test screen (which is black), so that shadows show.
class Backdrop {
 public:
  Backdrop();
  ~Backdrop();
  Backdrop(const Backdrop&) = delete;
  Backdrop& operator=(const Backdrop&) = delete;

 private:
  HWND hwnd_ = nullptr;
};

// True when the program runs under screenshot_host.sh on the test screen.
bool OnScreen();
// Asks the host for a picture of the screen area (screen coordinates), saved as
// screenshots/<name>.png in the build folder; false when there is no host or it did not answer.
bool SaveScreenshot(const std::wstring& name, RECT area);
// The window's rectangle grown by `margin` pixels on every side.
RECT AreaAround(HWND hwnd, int margin);

}  // namespace ui_test
