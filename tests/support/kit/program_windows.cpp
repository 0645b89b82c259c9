/*
 * Drives windows in tests with system-level input instead of sent messages. The Real functions
 * inject mouse and keyboard events, Steps runs queued actions from a timer while the thread pumps
 * messages, and Backdrop covers the primary screen with a plain white window.
 */
#include "tests/support/kit/program_windows.h"

#include <map>

#include "window_base/ui_resource_manager.h"

namespace kit_test {

void LoadTestSkin() {
  // The static initialiser runs once; later calls do nothing, even if the first load failed.
  static const bool loaded = [] {
    DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    return quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), L"[Test]::Load xml failed!") ==
           quenta::ui::SkinLoad::kLoaded;
  }();
  (void)loaded;
}

void RealClick(HWND hwnd, DuiLib::CControlUI* control) {
  const RECT rc = control->GetPos();
  RealClickAt(hwnd, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

void RealClickAt(HWND hwnd, POINT at) {
  // The point arrives in client coordinates, while the cursor and the injected input need screen
  // ones.
  ClientToScreen(hwnd, &at);
  SetCursorPos(at.x, at.y);
  INPUT in[3] = {};
  for (INPUT& one : in) one.type = INPUT_MOUSE;
  // Absolute coordinates over the primary screen, 0..65535.
  in[0].mi.dx = static_cast<LONG>(at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
  // Dividing by size - 1 maps the last pixel to 65535: at height 1080, y = 1079 gives exactly
  // that.
  in[0].mi.dy = static_cast<LONG>(at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // One call for all three events keeps other input from slipping in between them.
  SendInput(3, in, sizeof(INPUT));
}

void RealKey(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

void RealType(const std::wstring& text) {
  std::vector<INPUT> in;
  in.reserve(text.size() * 2);
  for (wchar_t c : text) {
    INPUT down = {};
    down.type = INPUT_KEYBOARD;
    // With KEYEVENTF_UNICODE the scan code carries a UTF-16 unit, so no keyboard layout is
    // involved.
    down.ki.wScan = c;
    down.ki.dwFlags = KEYEVENTF_UNICODE;
    INPUT up = down;
    up.ki.dwFlags |= KEYEVENTF_KEYUP;
    in.push_back(down);
    in.push_back(up);
  }
  if (!in.empty()) SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

namespace {
// A timer callback receives only the timer's id, so this map leads back to the object.
std::map<UINT_PTR, Steps*>& Running() {
  static std::map<UINT_PTR, Steps*> running;
  return running;
}
}  // namespace

Steps::Steps(std::vector<std::function<void()>> steps, UINT intervalMs) : steps_(std::move(steps)) {
  // Without a window, SetTimer picks the id itself. Ticks arrive only while this thread dispatches
  // messages.
  timer_ = SetTimer(nullptr, 0, intervalMs, &Steps::OnTimer);
  Running()[timer_] = this;
}

Steps::~Steps() {
  KillTimer(nullptr, timer_);
  Running().erase(timer_);
}

void CALLBACK Steps::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = Running().find(id);
  // A tick already queued can still arrive after its timer is killed, and then finds no entry.
  if (it == Running().end()) return;
  Steps* self = it->second;
  // One step at a time: a step that pumps messages itself sees this timer meanwhile.
  if (self->done() || self->running_) return;
  self->running_ = true;
  // next_ advances before the step runs. The object must outlive the step, because running_ is
  // written afterwards.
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
  RegisterClassW(&wc);
  // WS_EX_NOACTIVATE keeps the backdrop from becoming the foreground window when clicked.
  hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, nullptr,
                          WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                          GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, nullptr);
  // Paints now, without waiting for a message loop.
  UpdateWindow(hwnd_);
}

Backdrop::~Backdrop() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

}  // namespace kit_test
