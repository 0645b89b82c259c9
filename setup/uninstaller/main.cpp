// uninstall.exe: removes the product (relocates itself to a run folder first).
#include <windows.h>

#include "foundation/core/system_dlls.h"
#include "setup/uninstaller/uninstall_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  // Before anything loads a DLL: the relocated copy runs from the temporary folder.
  quenta::LoadDllsFromSystemOnly();
  return uninstall::UninstallMain(instance);
}
