// Running another program from a test and waiting for it.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/core/scoped_handle.h"

namespace quenta::test {

// What WaitForExit and RunProgram give when there is no exit code: the program did not start or
// did not end in time.
constexpr DWORD kNoExitCode = 0xFFFFFFFF;

// Starts a command line (the program quoted by the caller) in `folder`, or in the test's own
// folder when empty; an empty owner when it cannot start.
ScopedHandle StartProgram(const std::wstring& commandLine, const std::wstring& folder = {});

// Waits up to `ms` for the process to end, pumping this thread's messages meanwhile (a window of
// the test may be what the program talks to); its exit code, or kNoExitCode.
DWORD WaitForExit(HANDLE process, DWORD ms);

// StartProgram, then WaitForExit.
DWORD RunProgram(const std::wstring& commandLine, DWORD ms, const std::wstring& folder = {});

}  // namespace quenta::test
