// One qvrdo per user session. The first instance holds a named mutex; its main (or login) window
// carries a window property of the same name. A second instance hands its raw command-line text
// to that window (WM_COPYDATA, wParam 0, UTF-16 with its terminating zero) and ends.
#pragma once

#include <windows.h>

#include <string>

namespace mvrdo {

// Names the mutex and the window property.
extern const wchar_t SingleInstanceMutexName[];

enum class InstanceCheck {
  kFirst,          // this is the first instance: go on (the mutex stays held until exit)
  kForwarded,      // another instance runs and its window took the text
  kNotHandedOver,  // another instance runs; no text, no marked window, or it did not answer
};

// Takes the mutex or hands `raw_command_line` to the marked window of the running instance.
// The hand-over waits at most `timeout_ms` for that window.
InstanceCheck CheckSingleInstance(const std::wstring& raw_command_line, UINT timeout_ms = 5000);

// Marks / unmarks the window that takes hand-overs. False when the property cannot be set.
bool MarkInstanceWindow(HWND hwnd);
void UnmarkInstanceWindow(HWND hwnd);
// The first top-level window that carries the mark, or null.
HWND FindInstanceWindow();

// Copy-data texts from other processes: at most `cbData` bytes are read (never past them), up to
// the first zero, and at most `max_bytes` of them.
std::string CopyDataNarrowText(const COPYDATASTRUCT* data, size_t max_bytes);
std::wstring CopyDataWideText(const COPYDATASTRUCT* data, size_t max_chars);

// The most a copy-data text may carry (anything longer is cut).
constexpr size_t kMaxCopyDataBytes = 64 * 1024;

}  // namespace mvrdo
