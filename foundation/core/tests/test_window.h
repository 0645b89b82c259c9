// Message-only windows that record the subject notices they receive.
#pragma once

#include <windows.h>

#include <vector>

#include "tests/support/message_pump.h"

namespace core_test {

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

// Every recording window of the process appends here (tests run on one thread at a time).
inline std::vector<Received>& Inbox() {
  static std::vector<Received> inbox;
  return inbox;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= 0x8400 && message <= 0x8401) {
    Inbox().push_back({hwnd, message, wParam, lParam, GetCurrentThreadId()});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

inline HWND CreateRecordingWindow() {
  static ATOM atom = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CoreTestRecorder";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  return CreateWindowExW(0, L"CoreTestRecorder", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// Pumps this thread's messages until the inbox holds `count` entries or `ms` passed.
inline bool PumpUntilInbox(size_t count, DWORD ms) {
  return quenta::test::PumpUntil([count] { return Inbox().size() >= count; }, ms);
}

}  // namespace core_test
