// The uninstaller's diagnostics: each line goes to the debugger output (wide format with the
// Windows meaning of %s) and, once a log folder is set, is appended to "qvpc_uninstall.log"
// there: the run folder of the relocated copy (the install folder and its "log" folder are
// what the uninstaller removes, and the user's temporary folder is no place for a file that a
// program with administrator rights appends to). Never pass secrets.
#pragma once

#include <string>

namespace setup {

constexpr wchar_t kUninstallLogName[] = L"qvpc_uninstall.log";

// Any thread.
void UninstallLog(const wchar_t* format, ...);

// Lines from now on go to kUninstallLogName in `folder` (an empty folder: debugger only). The
// file is opened with the first line after the call.
void SetUninstallLogFolder(const std::wstring& folder);

// Closes the log file (so that its folder can be removed); later lines go to the debugger only.
void CloseUninstallLog();

// The log file's path; empty while no folder is set.
std::wstring UninstallLogPath();

// Where earlier versions kept the log: the user's temporary folder. A leftover to delete.
std::wstring LegacyUninstallLogPath();

}  // namespace setup
