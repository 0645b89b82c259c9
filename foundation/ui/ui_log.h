// Diagnostics of the UI library: one line to the debugger output per failure. The programs name
// their own loggers; these lines are for a developer looking at a window that did not appear.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace quenta::ui {

inline void UiLog(const wchar_t* format, ...) {
  wchar_t buffer[512];
  va_list args;
  va_start(args, format);
  // The Windows meaning of %s (wide) in a wide format.
  const int n = _vsnwprintf(buffer, 510, format, args);
  va_end(args);
  buffer[(n < 0 || n > 510) ? 510 : n] = L'\0';
  wcscat(buffer, L"\n");
  OutputDebugStringW(buffer);
}

}  // namespace quenta::ui
