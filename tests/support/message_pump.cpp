#include "tests/support/message_pump.h"

#include <algorithm>

namespace quenta::test {

namespace {

MessageFilter g_filter = nullptr;

// Takes what is queued now; true when WM_QUIT was among it.
bool DispatchQueued() {
  bool quit = false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      continue;
    }
    if (g_filter != nullptr && g_filter(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return quit;
}

// Pumps until `done` holds or the time is up; sets `quit` when WM_QUIT was taken.
bool PumpWhileNot(const std::function<bool()>& done, DWORD ms, bool* quit) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    if (done()) return true;
    if (DispatchQueued()) *quit = true;
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    // Wakes early when something new arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              static_cast<DWORD>(std::min<ULONGLONG>(end - now, 10)), QS_ALLINPUT);
  }
}

}  // namespace

void SetMessageFilter(MessageFilter filter) { g_filter = filter; }

bool Pump(DWORD ms) {
  bool quit = false;
  PumpWhileNot([] { return false; }, ms, &quit);
  return quit;
}

bool PumpUntil(const std::function<bool()>& condition, DWORD ms) {
  bool quit = false;
  return PumpWhileNot(condition, ms, &quit);
}

}  // namespace quenta::test
