#include "setup/installer/setup_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace setup {

void SetupLog(const wchar_t* format, ...) {
  wchar_t line[1024] = {L's', L'e', L't', L'u', L'p', L':', L' '};
  const size_t prefix = 7;
  va_list args;
  va_start(args, format);
  _vsnwprintf(line + prefix, 1024 - prefix - 2, format, args);
  va_end(args);
  line[1021] = L'\0';
  wcscat(line, L"\n");
  OutputDebugStringW(line);
}

}  // namespace setup
