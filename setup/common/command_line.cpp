/*
 * Splits a command line by the shell's quoting rules and joins what follows the program name:
 * "setup.exe /a /b" gives "/a/b".
 */
#include "setup/common/command_line.h"

#include <windows.h>
#include <shellapi.h>

namespace setup {

std::wstring JoinArguments(const wchar_t* commandLine) {
  std::wstring text;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(commandLine, &count);
  if (!argv) return text;
  for (int i = 1; i < count; ++i) {
    const size_t length = wcslen(argv[i]);
    if (text.size() + length > 259) break;
    text += argv[i];
  }
  LocalFree(argv);
  return text;
}

}  // namespace setup
