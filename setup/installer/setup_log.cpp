#include "setup/installer/setup_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"

namespace setup {

namespace {

constexpr size_t kKeptLines = 4000;

struct LogState {
  std::mutex lock;
  std::vector<std::string> kept;  // UTF-8 lines with their line break, until a file is open
  quenta::ScopedHandle file;
  std::wstring path;
};

LogState& State() {
  static LogState* state = new LogState();  // lives to the end: lines may come from atexit
  return *state;
}

void WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

void SetupLog(const wchar_t* format, ...) {
  wchar_t line[1024] = {L's', L'e', L't', L'u', L'p', L':', L' '};
  const size_t prefix = 7;
  va_list args;
  va_start(args, format);
  _vsnwprintf(line + prefix, 1024 - prefix - 2, format, args);
  va_end(args);
  line[1021] = L'\0';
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
  if (state.file) {
    WriteAll(state.file.get(), bytes);
  } else if (state.kept.size() < kKeptLines) {
    state.kept.push_back(bytes);
  }
}

bool OpenSetupLogFile(const std::wstring& path) {
  const std::wstring folder = ParentOf(path);
  if (folder.empty()) return false;
  const std::wstring grandParent = ParentOf(folder);
  const DWORD attributes = GetFileAttributesW(grandParent.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;  // never creates the install folder itself
  }
  CreateDirectoryPath(folder);
  quenta::ScopedHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  for (const std::string& bytes : state.kept) WriteAll(file.get(), bytes);
  state.kept.clear();
  state.file = std::move(file);
  state.path = path;
  return true;
}

void FinishSetupLog() {
  if (SetupLogPath().empty()) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n > 0 && n <= MAX_PATH) OpenSetupLogFile(std::wstring(temp) + L"qvpc_setup.log");
  }
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.file.reset();
  state.path.clear();
}

std::wstring SetupLogPath() {
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  return state.path;
}

}  // namespace setup
