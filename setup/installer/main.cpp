// setup.exe: installs the product (wizard, or silently with "-s" / "-ss").
#include <windows.h>

#include "setup/installer/setup_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  return setup::SetupMain(instance);
}
