// setup.exe: installs the product (wizard, or silently with "-s" / "-ss").
#include <windows.h>

#include "foundation/core/system_dlls.h"
#include "setup/installer/setup_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  // Before anything loads a DLL: the program may start from a folder other users can write.
  quenta::LoadDllsFromSystemOnly();
  return setup::SetupMain(instance);
}
