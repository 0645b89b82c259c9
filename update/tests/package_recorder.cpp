// Stand-in for a full package (the installer run with "-ss"): appends its command line to
// "package.calls.txt" beside itself, writes the version it "installs" (9.0.0.1) to the
// product's uninstall key when that key exists, and exits with the number in
// "package.exitcode" beside itself (0 when that file is missing; then nothing is written).
// With "package.sleepms" beside itself it sleeps that many milliseconds after recording its
// command line. With "-sleep" it only sleeps two minutes.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "foundation/product/product_registry.h"

namespace {

std::wstring OwnDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir = path;
  return dir.substr(0, dir.rfind(L'\\') + 1);
}

std::string ReadText(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  char buffer[64] = {};
  DWORD read = 0;
  ReadFile(file, buffer, sizeof(buffer) - 1, &read, nullptr);
  CloseHandle(file);
  return std::string(buffer, read);
}

void AppendLine(const std::wstring& path, const std::wstring& text) {
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], size, nullptr, nullptr);
  utf8 += "\n";
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  // A sleeper for the tests that end product processes: it waits to be ended.
  if (wcsstr(commandLine, L"-sleep") != nullptr) {
    Sleep(120000);
    return 3;
  }
  const std::wstring dir = OwnDir();
  AppendLine(dir + L"package.calls.txt", GetCommandLineW());
  const std::string sleepMs = ReadText(dir + L"package.sleepms");
  if (!sleepMs.empty()) Sleep(static_cast<DWORD>(std::atoi(sleepMs.c_str())));
  const std::string code = ReadText(dir + L"package.exitcode");
  const int exitCode = code.empty() ? 0 : std::atoi(code.c_str());
  if (exitCode == 0) {
    quenta::ScopedRegKey key = quenta::product::OpenUninstallKey(
        quenta::product::ProductUninstallKey, KEY_SET_VALUE | quenta::product::kProductView);
    if (key) quenta::product::WriteRegString(key.get(), L"DisplayVersion", L"9.0.0.1");
  }
  return exitCode;
}
