// Stands in for the crashed program: appends its command line to "<its name>.started.txt"
// beside itself, then ends.
#include <windows.h>

#include <string>

// Appends the unparsed command line as one UTF-8 line, so several starts show up as several lines
// and quoting can be checked exactly.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A path that doesn't fit is cut and reported as MAX_PATH, not as zero.
  if (n == 0 || n >= MAX_PATH) return 1;
  const std::wstring log = std::wstring(path) + L".started.txt";
  const std::wstring line = std::wstring(GetCommandLineW()) + L"\n";
  HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // The length -1 makes the count include the closing zero, which must not be logged.
  std::string utf8(bytes > 0 ? bytes - 1 : 0, '\0');
  if (bytes > 1)
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, &utf8[0], bytes, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
