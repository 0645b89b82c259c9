/*
 * Starts a child process and waits for its end while the calling thread keeps handling messages.
 * StartProgram hands over an owned process handle, and WaitForExit polls it with zero-length waits
 * inside PumpUntil, so the wait itself never blocks the thread.
 */
#include "tests/support/run_program.h"

#include "tests/support/message_pump.h"

namespace quenta::test {

ScopedHandle StartProgram(const std::wstring& commandLine, const std::wstring& folder) {
  std::wstring command = commandLine;  // CreateProcessW may write into it
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process))
    return ScopedHandle();
  // Owned just so that it is closed on return; the caller needs the process handle alone.
  ScopedHandle thread(process.hThread);
  return ScopedHandle(process.hProcess);
}

DWORD WaitForExit(HANDLE process, DWORD ms) {
  if (process == nullptr) return kNoExitCode;
  if (!PumpUntil([process] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, ms))
    return kNoExitCode;
  DWORD code = kNoExitCode;
  GetExitCodeProcess(process, &code);
  return code;
}

DWORD RunProgram(const std::wstring& commandLine, DWORD ms, const std::wstring& folder) {
  const ScopedHandle process = StartProgram(commandLine, folder);
  return WaitForExit(process.get(), ms);
}

}  // namespace quenta::test
