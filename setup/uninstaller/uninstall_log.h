// The uninstaller's diagnostics: each line goes to the debugger output (wide format with the
// Windows meaning of %s) and is appended to "qvpc_uninstall.log" in the temporary folder, since
// the install folder and its "log" folder are what the uninstaller removes. Never pass secrets.
#pragma once

#include <string>

namespace setup {

constexpr wchar_t kUninstallLogName[] = L"qvpc_uninstall.log";

// Any thread.
void UninstallLog(const wchar_t* format, ...);

// The log file's path (in the temporary folder); empty when the folder is unknown.
std::wstring UninstallLogPath();

}  // namespace setup
