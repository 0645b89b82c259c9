// Library-internal diagnostics. The foundation's logging library is not linked here yet; until
// it is, messages go to the debugger output.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>

inline void CoreLog(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  OutputDebugStringA(buffer);
}
