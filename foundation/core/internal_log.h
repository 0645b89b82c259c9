// Library-internal diagnostics go to the debugger output: the programs that link this library
// name their loggers differently, and these messages are for a developer with a debugger.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

inline void CoreLog(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  OutputDebugStringA(buffer);
}

// The wide form, with the Windows meaning of %s in a wide format (a wide string); one line each.
inline void CoreLogW(const wchar_t* format, ...) {
  wchar_t buffer[512];
  va_list args;
  va_start(args, format);
  const int n = _vsnwprintf(buffer, 510, format, args);
  va_end(args);
  buffer[(n < 0 || n > 510) ? 510 : n] = L'\0';
  wcscat(buffer, L"\n");
  OutputDebugStringW(buffer);
}
