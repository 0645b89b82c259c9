/*
 * Locates a module's folder and reads or appends small UTF-8 files by path. Each call opens and
 * closes its own handle, so nothing is held between calls and separate processes can share one
 * record file.
 */
#include "tests/standins/standin_common.h"

namespace standin {

std::wstring ModuleDir(HMODULE module) {
  wchar_t path[MAX_PATH * 2] = {};
  GetModuleFileNameW(module, path, MAX_PATH * 2);
  std::wstring dir(path);
  // "C:\a\b.exe" gives "C:\a\". With no backslash, npos + 1 wraps to 0 and the result is empty.
  return dir.substr(0, dir.find_last_of(L'\\') + 1);
}

void AppendLine(const std::wstring& path, const std::wstring& line) {
  // Stand-ins started together append to one record: the open is exclusive so lines never
  // interleave, and a writer that finds it taken waits its turn instead of losing its line.
  HANDLE file = INVALID_HANDLE_VALUE;
  // A sharing violation is retried every 5 ms, up to 1000 times; other errors end the loop at
  // once.
  for (int tries = 0; tries < 1000; ++tries) {
    file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
    Sleep(5);
  }
  if (file == INVALID_HANDLE_VALUE) return;
  std::wstring text = line + L"\n";
  // The explicit length leaves out the terminator, so no NUL byte reaches the file.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string utf8(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), n,
                      nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ReadText(const std::wstring& path) {
  // Sharing write access lets this open succeed while an appender holds the file.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

}  // namespace standin
