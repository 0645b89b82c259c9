// Helpers of tests of the programs' kit windows: the test program's skin, clicks as a user makes
// them, scripted steps that run inside a modal loop and a light backdrop. Plain clicks and the
// pump: tests/support/kit/window_fixture.h; pictures: tests/support/screenshot.h.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/UIlib.h"
#include "tests/support/kit/window_fixture.h"

namespace kit_test {

// Loads the test program's skin ("ZIPRES" 129) once per process.
void LoadTestSkin();

// The mouse itself (the cursor moved there, press and release through SendInput) at the centre
// of a control, as a user clicks: whatever the window does with a real click (focus, capture,
// activation) happens. The input is queued; the caller pumps.
void RealClick(HWND hwnd, DuiLib::CControlUI* control);
// The same at a point of `hwnd`'s client area (a window of another program, say).
void RealClickAt(HWND hwnd, POINT at);

// The keyboard itself (SendInput): a virtual key pressed and released, and a text typed one
// character at a time as Unicode key strokes (any script, no input method), into whatever
// window has the keyboard focus. The input is queued; the caller pumps.
void RealKey(WORD vk);
void RealType(const std::wstring& text);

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

}  // namespace kit_test
