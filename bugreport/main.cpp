// qvbugreport.exe: the error reporter the launcher starts after a crash.
#include <windows.h>

#include "bugreport/report_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  return bugreport::RunReporter(instance);
}
