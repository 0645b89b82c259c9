// Stand-in for "update.exe": records its command line in "update.calls.txt" and exits with
// the number in "update.exitcode" (40, "nothing to do", when that file is missing).
#include <cstdlib>

#include "tests/standins/standin_common.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  const std::wstring dir = standin::ModuleDir(nullptr);
  standin::AppendLine(dir + L"update.calls.txt", GetCommandLineW());
  const std::string code = standin::ReadText(dir + L"update.exitcode");
  return code.empty() ? 40 : std::atoi(code.c_str());
}
