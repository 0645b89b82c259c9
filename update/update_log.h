// The updater's log lines. They go to the logger "mvup" once the logging library is linked;
// until then to the debugger output. Secrets (keys, signatures) are never passed here.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace update_log {

// Wide format with the Windows meaning of %s (a wide string).
inline void Write(const char* source, const char* function, int line, const wchar_t* format,
                  ...) {
  wchar_t text[1024];
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(text, 1023, format, args);
  va_end(args);
  if (n < 0) n = 1023;
  text[n] = L'\0';
  wchar_t full[1200];
  _snwprintf(full, 1199, L"[mvup] %hs %hs:%d %ls\n", source, function, line, text);
  full[1199] = L'\0';
  OutputDebugStringW(full);
}

}  // namespace update_log

#define UPLOG(format, ...) \
  ::update_log::Write(__FILE__, __func__, __LINE__, format, ##__VA_ARGS__)
