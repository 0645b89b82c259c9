/*
 * Drives windows from the test's own thread: input is sent or queued, messages are pumped, and
 * screen pictures are requested through files. Click is handled before it returns, while
 * RealClick's input and the ticks of Steps wait for a message loop, be it Pump or a modal one.
 * SaveScreenshot pumps as it waits, so timers can fire during it.
 */
#include "foundation/ui/tests/ui_test_util.h"

#include <map>

#include "foundation/ui/ui_resource_manager.h"
#include "tests/support/test_support.h"

namespace ui_test {

void LoadTestSkin() {
  static const bool loaded = [] {
    DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    return quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), L"[Test]::Load xml failed!") ==
           quenta::ui::SkinLoad::kLoaded;
  }();
  (void)loaded;
}

// Drains the queue at least once, even for 0 ms, and goes on after a WM_QUIT until the time is up.
// The unsigned tick difference stays right when GetTickCount wraps.
bool Pump(DWORD ms) {
  bool quit = false;
  const DWORD start = GetTickCount();
  MSG msg;
  do {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        continue;
      }
      if (!DuiLib::CPaintManagerUI::TranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    Sleep(1);
  } while (GetTickCount() - start < ms);
  return quit;
}

// SendMessageW runs the window procedure directly, so a handler that opens a modal loop holds this
// call until that loop ends. A control at 10..110 by 20..50 is hit at (60, 35).
void Click(HWND hwnd, DuiLib::CControlUI* control) {
  const RECT rc = control->GetPos();
  const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, at);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

void RealClick(HWND hwnd, DuiLib::CControlUI* control) {
  const RECT rc = control->GetPos();
  POINT at = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ClientToScreen(hwnd, &at);
  SetCursorPos(at.x, at.y);
  INPUT in[3] = {};
  for (INPUT& one : in) one.type = INPUT_MOUSE;
  // Absolute coordinates over the primary screen, 0..65535.
  in[0].mi.dx = static_cast<LONG>(at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
  // On a screen 1080 pixels high, y = 540 becomes 540 * 65535 / 1079 = 32797.
  in[0].mi.dy = static_cast<LONG>(at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, in, sizeof(INPUT));
}

namespace {
// A timer callback gets the id but no user pointer; this map leads OnTimer back to the object.
std::map<UINT_PTR, Steps*>& Running() {
  static std::map<UINT_PTR, Steps*> running;
  return running;
}
}  // namespace

Steps::Steps(std::vector<std::function<void()>> steps, UINT intervalMs) : steps_(std::move(steps)) {
  timer_ = SetTimer(nullptr, 0, intervalMs, &Steps::OnTimer);
  Running()[timer_] = this;
}

// A WM_TIMER already queued survives KillTimer; with the entry erased, OnTimer ignores it.
Steps::~Steps() {
  KillTimer(nullptr, timer_);
  Running().erase(timer_);
}

void CALLBACK Steps::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = Running().find(id);
  if (it == Running().end()) return;
  Steps* self = it->second;
  // One step at a time: a step that pumps messages itself sees this timer meanwhile.
  if (self->done() || self->running_) return;
  self->running_ = true;
  // next_ moves on before the call, so done() is already true inside the last step. A step must
  // not destroy this object, since running_ is written afterwards.
  std::function<void()>& step = self->steps_[self->next_++];
  step();
  self->running_ = false;
}

Backdrop::Backdrop() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"QuentaUiTestBackdrop";
  // Fails for a second Backdrop, but the class from the first is still registered and serves it.
  RegisterClassW(&wc);
  hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, nullptr,
                          WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                          GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, nullptr);
  UpdateWindow(hwnd_);
}

Backdrop::~Backdrop() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

RECT AreaAround(HWND hwnd, int margin) {
  RECT rc = {};
  GetWindowRect(hwnd, &rc);
  InflateRect(&rc, margin, margin);
  return rc;
}

bool OnScreen() { return !quenta::test::GetEnv(L"QUENTA_SHOT_EXCHANGE").empty(); }

bool SaveScreenshot(const std::wstring& name, RECT area) {
  const std::wstring exchange = quenta::test::GetEnv(L"QUENTA_SHOT_EXCHANGE");
  if (exchange.empty()) return false;
  // Let the compositor catch up with the last drawing.
  Pump(400);
  const std::wstring done = exchange + L"\\done";
  // A leftover answer to an earlier request would otherwise pass for this one.
  DeleteFileW(done.c_str());
  const std::string line = quenta::test::Narrow(name) + " " + std::to_string(area.left) + " " +
                           std::to_string(area.top) + " " + std::to_string(area.right - area.left) +
                           " " + std::to_string(area.bottom - area.top) + "\n";
  // Written under another name and then renamed, so the host cannot read a half-written request.
  const std::wstring pending = exchange + L"\\request.tmp";
  if (!quenta::test::WriteFileBytes(pending, line) ||
      !MoveFileExW(pending.c_str(), (exchange + L"\\request").c_str(), MOVEFILE_REPLACE_EXISTING))
    return false;
  // The host takes the picture of the screen; the windows keep painting meanwhile.
  for (int waited = 0; waited < 15000; waited += 50) {
    if (GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileW(done.c_str());
      return true;
    }
    Pump(50);
  }
  return false;
}

}  // namespace ui_test
