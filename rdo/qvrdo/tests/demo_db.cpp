// Writes the demo database that tools/run.sh starts qvrdo with: demo_db.exe PATH [COUNT].
// A fixture, never shipped.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/tests/demo_servers.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr, L"usage: demo_db PATH [COUNT]\n");
    return 2;
  }
  const int count = argc > 2 ? _wtoi(argv[2]) : 14;
  DeleteFileW(argv[1]);
  if (!mvrdo_test::OpenFreshDb(WideToUtf8(argv[1])) || !mvrdo_test::AddDemoServers(count)) {
    fwprintf(stderr, L"demo database not written\n");
    return 1;
  }
  mvrdo::GetDBInterface()->Close();
  return 0;
}
