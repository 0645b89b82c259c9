// Starting, finding and ending processes.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

// Terminates the process with exit code 0 and waits up to 2000 ms for it to end. False for id
// 0, when it cannot be opened or the termination fails.
bool KillProcessById(DWORD processId);

// Starts file with parameters through the shell (default verb, no window, no working folder),
// waits up to waitMs (INFINITE for no limit) and returns the exit code: STILL_ACTIVE (259)
// when the process still runs after the wait or none was started.
DWORD ShellExecuteAndWait(const std::wstring& file, const std::wstring& parameters, int show,
                          DWORD waitMs);

// Starts file with parameters through the shell (no verb, no parent window, no shell error
// UI) and returns at once; the process handle is closed. False when nothing was started.
bool ShellExecuteNoWait(const std::wstring& file, const std::wstring& parameters, int show);

// Appends the first process whose executable name equals name (case-insensitively) to list;
// returns the list's size afterwards (entries of earlier calls included).
size_t FindProcessByName(const std::wstring& name, std::vector<PROCESSENTRY32W>* list);

// True when this process runs with an elevated (administrator) token.
bool IsProcessElevated();

// Starts a program without waiting, with the user's normal rights: when this process runs
// elevated, the start goes through the desktop shell (which runs with the user's rights) so
// the program does not inherit the elevation; when that is not possible (no shell desktop, as
// under Wine) or this process is not elevated, it is started directly. `throughShell` (may be
// null) tells which road was taken. False when nothing started. Needs COM on this thread for
// the shell road.
bool StartProgramAsUser(const std::wstring& path, const std::wstring& parameters,
                        bool* throughShell = nullptr);
