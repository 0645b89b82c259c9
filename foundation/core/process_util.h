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

// True when this process runs with administrator rights: an elevated token, or an integrity
// level above medium (a process of SYSTEM, or of the built-in administrator without prompts).
// Also true when the token cannot be read: callers then keep to what is safe when elevated.
bool IsProcessElevated();

// The road StartProgramAsUser or OpenUrlAsUser took.
enum class UserStartRoad {
  kDirect,           // not elevated: started with this process's own (normal) token
  kDesktopShell,     // elevated: the desktop shell started it with the user's rights
  kRefusedElevated,  // elevated, and the desktop shell could not start it: nothing started
  kFailed,           // not elevated, and the start failed
};

// Starts a program without waiting, with the user's normal rights. When this process is not
// elevated it is started directly. When it runs elevated, the start goes through the desktop
// shell (which runs with the user's rights) so the program does not inherit the elevation;
// when that is not possible (Explorer not running, no shell desktop window) nothing is
// started and the refusal is logged: the caller tells the user when it has a window. `road`
// (may be null) tells what happened. False when nothing started. Needs COM on this thread for
// the shell road.
bool StartProgramAsUser(const std::wstring& path, const std::wstring& parameters,
                        UserStartRoad* road = nullptr);

// Opens a web address (http or https) in the user's browser with the user's normal rights,
// on the same roads as StartProgramAsUser: an elevated process never opens it with its own
// token. False when nothing was opened; `road` (may be null) tells what happened.
bool OpenUrlAsUser(const std::wstring& url, UserStartRoad* road = nullptr);

// Seams for tests (Wine's tokens and shell do not behave as Windows's). Each returns the
// function it replaces; null restores the real one.
using ElevationCheck = bool (*)();
ElevationCheck SetElevationCheckForTesting(ElevationCheck check);
using DesktopShellStart = bool (*)(const std::wstring& file, const std::wstring& parameters);
DesktopShellStart SetDesktopShellStartForTesting(DesktopShellStart start);
