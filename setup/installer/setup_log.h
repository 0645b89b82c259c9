// The installer's diagnostics: each line goes to the debugger output (wide format with the
// Windows meaning of %s) and to the installer's log file. Never pass secrets.
#pragma once

#include <string>

namespace setup {

// The log file's name, in the install folder's "log" folder beside the launcher's logs.
constexpr wchar_t kSetupLogName[] = L"setup.log";

void SetupLog(const wchar_t* format, ...);

// Lines are kept in memory (the first 4000) until a log file is open. Opens `path` for
// appending (creating its folder when that folder's parent exists), writes the kept lines and
// sends every later line there too. The folder and the file are opened themselves, never
// followed: a folder that is a link, or a file that is a link or has more than one name, is
// refused (logged). False, with nothing changed, when the file is refused or cannot be opened.
// A second call moves later lines to the new file.
bool OpenSetupLogFile(const std::wstring& path);

// At the end of the program: when no log file was opened (a failed start), the kept lines go
// to "qvpc_setup.log" in the temporary folder. Closes the file.
void FinishSetupLog();

// The path of the open log file, empty when none is open.
std::wstring SetupLogPath();

}  // namespace setup
