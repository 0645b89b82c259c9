// Stand-in for "qvbugreport.exe": records its whole command line in "qvbugreport.cmdline.txt".
#include "tests/standins/standin_common.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  standin::AppendLine(standin::ModuleDir(nullptr) + L"qvbugreport.cmdline.txt", GetCommandLineW());
  return 0;
}
