// The launcher's start-up: clean-up, log, crash handler, update check, UI library hand-off.
#pragma once

#include <windows.h>

#include <string>

namespace launcher {

// The exit code of "update.exe" that lets the launcher go on.
constexpr DWORD kUpdaterNoUpgrade = 40;

// Deletes the leftovers of older versions beside the launcher and starts the "app" log.
// Returns 1 (it has no failure result).
int InitLauncher();

// Deletes "<dir>mvpc.log", "mvup.log", "mvrdo.log" and every file named "secure - " followed
// by one to four characters. Folders are left alone, failures ignored, no UI is ever shown.
// False when the account may not delete there (access denied): the rest is not tried (setup
// removes them in a protected install folder).
bool DeleteLeftovers(const std::wstring& dir);

// "YYYY-MM-DD hh:mm:ss" in local time.
std::wstring FormatLocalTime(__time64_t time);

// The callback handed to the UI library: keeps "user_id" as the current user id.
void __cdecl NotifyCallBackFun(std::string& json_text);

// The whole start-up; the program's entry point returns what this returns (always 0).
int RunLauncher(HINSTANCE previous_instance, LPWSTR command_line, int show_command);

}  // namespace launcher
