// The contract with the client UI library "ui.dll", which is not part of this suite.
// The calling convention is spelled out: on x86 a mismatch corrupts the stack.
#pragma once

#include <windows.h>

#include <string>

// Receives a JSON object from the UI library; its "user_id" member names the signed-in user.
// The UI library owns the string; the callee copies what it keeps and never throws.
typedef void(__cdecl* NotifyCallBackFunPtr)(std::string& json_text);

// The UI library's entry point: its own module handle, then the launcher's previous-instance
// value, command line and show command, then the callback. The result is not used.
typedef int(__cdecl* UiDllEntryPtr)(HINSTANCE ui_module, HINSTANCE previous_instance,
                                    LPWSTR command_line, int show_command,
                                    NotifyCallBackFunPtr callback);
