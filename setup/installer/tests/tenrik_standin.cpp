// Stand-in for the client launcher (and the updater) in installer tests. Started without
// "--wait" it writes its command line beside itself and ends: as "started.txt" when it is
// "tenrik.exe", else as "<name>.started.txt" ("update.exe.started.txt"). With "--wait" it stays
// up to 60 s so a test can watch the installer end it.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR args, int) {
  if (args && wcsstr(args, L"--wait")) {
    Sleep(60000);
    return 0;
  }
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring marker(self);
  const size_t slash = marker.find_last_of(L'\\') + 1;
  const std::wstring name = marker.substr(slash);
  marker = marker.substr(0, slash) +
           (_wcsicmp(name.c_str(), L"tenrik.exe") == 0 ? L"" : name + L".") + L"started.txt";
  HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const std::wstring line = GetCommandLineW();
  DWORD written = 0;
  WriteFile(file, line.c_str(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written,
            nullptr);
  CloseHandle(file);
  return 0;
}
