// A program that crashes at once, with no handler of its own. A crash in a program under test
// must end it promptly and fail the test; it must never wait on a debugger's dialog.
#include <windows.h>

int wmain() {
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 0;
}
