// uninstall.exe: removes the product (relocates itself to a run folder first).
#include <windows.h>

#include "setup/uninstaller/uninstall_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  return uninstall::UninstallMain(instance);
}
