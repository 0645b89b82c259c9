/*
 * The Windows entry point, which only forwards to RunLauncher.
 */
#include <windows.h>

#include "launcher/launcher.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE previous_instance, LPWSTR command_line, int show_command) {
  return launcher::RunLauncher(previous_instance, command_line, show_command);
}
