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
