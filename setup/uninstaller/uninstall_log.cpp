#include "setup/uninstaller/uninstall_log.h"

#include <windows.h>

#include <cstdarg>
#include <ctime>
#include <mutex>

#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"

namespace setup {

namespace {

struct LogState {
  std::mutex lock;
  quenta::ScopedHandle file;
  std::wstring folder;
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
  if (n == 0 || n > MAX_PATH) return std::wstring();
  return std::wstring(temp) + kUninstallLogName;
}

void UninstallLog(const wchar_t* format, ...) {
  wchar_t line[1024] = L"uninstall: ";
  const size_t prefix = wcslen(line);
  va_list args;
  va_start(args, format);
  _vsnwprintf(line + prefix, 1024 - prefix - 3, format, args);
  va_end(args);
  line[1020] = L'\0';
  wcscat(line, L"\n");
  OutputDebugStringW(line);

  wchar_t stamp[32] = {};
  const time_t now = time(nullptr);
  struct tm local = {};
  if (localtime_s(&local, &now) == 0) wcsftime(stamp, 32, L"%Y-%m-%d %H:%M:%S ", &local);
  std::wstring text = stamp;
  text += line;
  text.insert(text.size() - 1, 1, L'\r');
  const std::string bytes = WideToUtf8(text);

  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.tried) {
    state.tried = true;
    if (!state.folder.empty()) {
      const std::wstring path = state.folder + L"\\" + kUninstallLogName;
      state.file.reset(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    }
  }
  if (state.file) {
    DWORD written = 0;
    WriteFile(state.file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
}

}  // namespace setup
