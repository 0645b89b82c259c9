// Library-internal diagnostics go to the debugger output: the programs that link this library
// name their loggers differently, and these messages are for a developer with a debugger.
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
