// A program that installs qvrdo's crash handler and then faults: its test looks for the dump and
// the exit code.
#include <windows.h>

#include "rdo/qvrdo/crash_dump.h"

int main() {
  mvrdo::InstallCrashDumpFilter(false);
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
