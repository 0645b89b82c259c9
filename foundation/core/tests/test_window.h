// Message-only windows that record the subject notices they receive.
#pragma once

#include <windows.h>

#include <vector>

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

// Dispatches this thread's messages for a while (or until the inbox holds count entries).
inline void PumpMessages(DWORD ms, size_t count = SIZE_MAX) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms && Inbox().size() < count) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

}  // namespace core_test
