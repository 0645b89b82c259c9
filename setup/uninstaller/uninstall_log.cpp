/*
 * Each diagnostic line is formatted, sent to the debugger output and appended to a log file that
 * is opened only when a line needs it. One mutex-guarded state, shared by all callers, holds the
 * file handle, the folder and a flag for whether opening was attempted. Setting a folder clears
 * that flag, so the next line opens the file there; closing the log sets it and forgets the
 * folder.
 */
#include "setup/uninstaller/uninstall_log.h"

#include <windows.h>

#include <cstdarg>
#include <mutex>

#include "foundation/core/scoped_handle.h"
#include "setup/common/log_line.h"

namespace setup {

namespace {

// The longest line, tag included and line end excluded.
constexpr size_t kLineChars = 1020;

struct LogState {
  std::mutex lock;
  quenta::ScopedHandle file;
  std::wstring folder;
  // Set before the open is attempted, so a failed open is not repeated for each line; only a new
  // folder allows another try.
  bool tried = false;
};

LogState& State() {
  static LogState* state = new LogState();  // lives to the end: lines may come from atexit
  return *state;
}

}  // namespace

std::wstring UninstallLogPath() {
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  return state.folder.empty() ? std::wstring() : state.folder + L"\\" + kUninstallLogName;
}

void SetUninstallLogFolder(const std::wstring& folder) {
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.file.reset();
  state.folder = folder;
  state.tried = false;
}

void CloseUninstallLog() {
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.file.reset();
  state.folder.clear();
  state.tried = true;
}

std::wstring LegacyUninstallLogPath() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  // Zero means failure, and a value above MAX_PATH is the size a larger buffer would need.
  if (n == 0 || n > MAX_PATH) return std::wstring();
  return std::wstring(temp) + kUninstallLogName;
}

void UninstallLog(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring line = FormatTaggedLine(L"uninstall", kLineChars, format, args);
  va_end(args);
  OutputDebugStringW(line.c_str());
  const std::string bytes = StampedLogBytes(line);

  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.tried) {
    state.tried = true;
    if (!state.folder.empty()) {
      const std::wstring path = state.folder + L"\\" + kUninstallLogName;
      // Append-only access puts each write at the end of the file, and OPEN_ALWAYS keeps the lines
      // already there.
      state.file.reset(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    }
  }
  if (state.file) AppendLogBytes(state.file.get(), bytes);
}

}  // namespace setup
