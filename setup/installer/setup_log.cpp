#include "setup/installer/setup_log.h"

#include <windows.h>

#include <cstdarg>
#include <mutex>
#include <vector>

#include "foundation/core/link_safe_file.h"
#include "foundation/core/scoped_handle.h"
#include "setup/common/log_line.h"

namespace setup {

namespace {

constexpr size_t kKeptLines = 4000;
// The longest line, tag included and line end excluded.
constexpr size_t kLineChars = 1021;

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

std::wstring ParentOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

void SetupLog(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring line = FormatTaggedLine(L"setup", kLineChars, format, args);
  va_end(args);
  OutputDebugStringW(line.c_str());
  const std::string bytes = StampedLogBytes(line);

  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (state.file) {
    AppendLogBytes(state.file.get(), bytes);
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
  CreateDirectoryW(folder.c_str(), nullptr);
  // Users may write in the log folder: it could be a mount point by now, and the file a hard
  // link to any file. The folder is held (it cannot be swapped) while the file is opened itself.
  quenta::ItemFacts facts;
  const quenta::ScopedHandle held =
      quenta::OpenNoFollow(folder, FILE_READ_ATTRIBUTES, OPEN_EXISTING, &facts);
  if (!held) return false;
  if (!facts.is_folder() || !facts.is_plain()) {
    SetupLog(L"%s is a link: the setup log is not written there", folder.c_str());
    return false;
  }
  quenta::ScopedHandle file =
      quenta::OpenNoFollow(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, OPEN_ALWAYS, &facts);
  if (!file) return false;
  if (facts.is_folder() || !facts.is_plain()) {
    SetupLog(L"%s is %s: the setup log is not written there", path.c_str(),
             facts.is_link() ? L"a link" : L"a folder or a file with more than one name");
    return false;
  }
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  for (const std::string& bytes : state.kept) AppendLogBytes(file.get(), bytes);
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
