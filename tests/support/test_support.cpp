/*
 * Wraps the Win32 calls that tests need for files, text, environment variables, windows and a
 * helper process. ScopedTempDir makes a folder and hands it to RemoveTree at the end of its life,
 * and PostFromAnotherProcess finds its program through BuildPath. File contents and converted text
 * are handled by explicit length, so embedded null characters survive.
 */
#include "tests/support/test_support.h"

#include <shellapi.h>

#include <cwchar>
#include <vector>

namespace quenta::test {

namespace {

std::wstring TempBase() {
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  // GetTempPathW returns the length without the terminator, or 0 on failure, which leaves the base
  // empty.
  std::wstring base(buffer, n);
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  return base;
}

}  // namespace

ScopedTempDir::ScopedTempDir() {
  static LONG counter = 0;
  const std::wstring base = TempBase() + L"quenta-test-";
  // The process id separates programs running at the same time, and the counter separates objects
  // within one program. CreateDirectoryW fails on a name that exists, so success proves that the
  // folder is new. After 1000 failures path_ stays empty and the destructor removes nothing.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring candidate = base + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(InterlockedIncrement(&counter)) + L"-" +
                             std::to_wstring(GetTickCount());
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
}

ScopedTempDir::~ScopedTempDir() {
  if (!path_.empty()) RemoveTree(path_);
}

std::wstring ScopedTempDir::Join(const std::wstring& name) const { return path_ + L"\\" + name; }

bool RemoveTree(const std::wstring& path) {
  // Only "X:\something": never a drive root, never a relative path.
  if (path.size() < 4 || path[1] != L':' || path[2] != L'\\') return false;
  std::vector<wchar_t> from(path.begin(), path.end());
  // SHFileOperationW expects a list of names, each ended by a null, with one more null to end the
  // list.
  from.push_back(L'\0');
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.data();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  return SHFileOperationW(&op) == 0;
}

std::wstring BuildPath(const std::wstring& relative) {
  // For example, "a/b.txt" becomes "Q:\a\b.txt".
  std::wstring result = L"Q:\\" + relative;
  for (auto& c : result) {
    if (c == L'/') c = L'\\';
  }
  return result;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Empty content skips the write: written stays 0, which equals the size, and CREATE_ALWAYS has
  // already left an empty file.
  BOOL ok = bytes.empty() ||
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFileBytes(const std::wstring& path) {
  // Sharing read, write and delete lets the file be opened while another handle is still writing
  // to it, provided that handle shares reading.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  // A successful read of zero bytes marks the end of the file.
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
    bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call measures and the second fills. With an explicit source length no terminator is
  // counted, so n is the exact size of the result.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::wstring GetEnv(const wchar_t* name) {
  // The measuring call counts the terminator, but the filling call returns the length without it.
  // For the value "abc" n is first 4, then 3, and the resize drops the extra character.
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(n);
  return value;
}

HWND FindProcessWindow(DWORD pid, const wchar_t* className) {
  struct Search {
    DWORD pid;
    const wchar_t* className;
    HWND hwnd;
  } search = {pid, className, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        if ((s->pid == 0 || owner == s->pid) && wcscmp(name, s->className) == 0 &&
            IsWindowVisible(hwnd)) {
          s->hwnd = hwnd;
          // FALSE stops the enumeration at the first match. EnumWindows then returns FALSE as
          // well, so the result is taken from search.hwnd instead.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.hwnd;
}

bool PostFromAnotherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            unsigned count) {
  const std::wstring program = BuildPath(L"tests/standins/post_messages.exe");
  // The window handle travels as a decimal number, which works because window handles are valid
  // across processes.
  std::wstring line =
      L"\"" + program + L"\" " + std::to_wstring(reinterpret_cast<UINT_PTR>(window)) + L" " +
      std::to_wstring(message) + L" " + std::to_wstring(wParam) + L" " +
      std::to_wstring(static_cast<LONG_PTR>(lParam)) + L" " + std::to_wstring(count);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  CloseHandle(process.hThread);
  DWORD code = 1;
  const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
  // A helper still running after 30 seconds is ended here, so that it cannot go on posting into
  // later tests; the result is false through `ended`.
  if (!ended) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return ended && code == 0;
}

}  // namespace quenta::test
