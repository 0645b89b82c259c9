// The launcher's crash path: an unhandled exception anywhere in the process (the launcher or
// the UI library it hosts) becomes a minidump and a start of the error reporter.
//
// Everything the crash path needs is prepared at start-up: the paths and the dump folders'
// levels, the record's fixed part and the room for its texts and the reporter's parameters, two
// events and a helper thread with a stack of its own. The faulting thread only records
// the time and the exception, wakes the helper and waits for it, so a fault on an exhausted
// stack (a stack overflow) or a damaged heap still produces the dump and the report.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace launcher {

// One frame of the faulting thread's stack; texts read "N/A" when unknown.
struct CallStackFrame {
  std::string module;  // short module name from the symbol handler
  std::string symbol;
  std::string file;
  std::string line;
  DWORD symbol_type = 0;  // SYM_TYPE of the module
  DWORD64 address = 0;    // program counter of the frame
};

// The user id reported by the UI library; read by the crash path. Thread-safe.
void SetCurrentUserId(const std::string& user_id);
std::string GetCurrentUserId();

// Installs OnUnhandledException and starts the helper thread. `program_dir` is the
// launcher's folder with a trailing backslash. False when the helper cannot be prepared
// (the filter is then still installed and only ends the process).
bool InstallCrashHandler(const std::wstring& program_dir);

// The filter (SetUnhandledExceptionFilter's type). Returns EXCEPTION_EXECUTE_HANDLER.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception);

// Writes a minidump of this process for the exception of thread `thread_id` into `path`.
bool WriteMiniDump(const std::wstring& path, EXCEPTION_POINTERS* exception, DWORD thread_id);

// Walks the stack of `thread` from `context` (which it does not change), faulting frame first,
// up to `max_frames` frames.
std::vector<CallStackFrame> WalkCallStack(HANDLE thread, const CONTEXT& context,
                                          size_t max_frames = 256);

// The file name of the module that holds `address` ("ui.dll"); empty when none does.
std::string ModuleFileNameAt(DWORD64 address);

// Starts the reporter beside the launcher with the crash record (the crash time, the user id,
// the dump path and the module name). False when it did not start or the handler is not
// installed.
bool StartBugReport(const std::wstring& dump_path, const std::string& module_name);

// The dump file name for a crash time: "<folder>YYYYMMDD_hhmmss.dmp".
std::wstring DumpFilePath(const std::wstring& folder, const SYSTEMTIME& time);
// "YYYY-MM-DD hh:mm:ss".
std::string FormatCrashTime(const SYSTEMTIME& time);

}  // namespace launcher
