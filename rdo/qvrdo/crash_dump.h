// qvrdo's crash handler: an exception that nothing handles becomes a minidump
// "<program file name>.<seconds since 1970>.dmp" beside the program (or, when that folder is not
// writable, in the user's "<local app data>\qvrdo\dump" folder) and ends the process with the
// exception code as its exit code (never 0).
//
// Everything the filter needs is prepared when it is installed: the folders, the file name, the
// two DBGHELP.DLL paths (the program's folder first, then the system folder; never the search
// path). The faulting thread formats only into fixed buffers.
#pragma once

#include <windows.h>

namespace mvrdo {

// Installs CrashDumpFilter; `show_message` reports failures in a message box. Safe to call
// more than once (the later calls do nothing).
bool InstallCrashDumpFilter(bool show_message);

LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* pointers);

// "<folder><name>.<seconds>.dmp" into `out` (at most `capacity` characters with the zero);
// false, with `out` emptied, when it does not fit.
bool FormatDumpPath(wchar_t* out, size_t capacity, const wchar_t* folder, const wchar_t* name,
                    long long seconds);

// Takes the debug privilege on `token`; the previous state goes to `previous`.
bool EnableDebugPrivilege(HANDLE token, TOKEN_PRIVILEGES* previous);

}  // namespace mvrdo
