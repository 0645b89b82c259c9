// Entry of the installer builds that tests run: the real program, with prompts answered by
// appending "caption|text" lines (UTF-8) to the file named by QUENTA_SETUP_PROMPT_LOG. A
// question is answered yes, any other box OK.
#include <windows.h>

#include <string>

#include "setup/installer/setup_app.h"

namespace {

int RecordPrompt(HWND, const wchar_t* text, const wchar_t* caption, UINT type) {
  wchar_t path[MAX_PATH] = {};
  const int answer = (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  if (GetEnvironmentVariableW(L"QUENTA_SETUP_PROMPT_LOG", path, MAX_PATH) == 0) return answer;
  const std::wstring line = std::wstring(caption) + L"|" + text + L"\n";
  const int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string bytes(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &bytes[0], n,
                      nullptr, nullptr);
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  return answer;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  setup::SetPromptFunctionForTesting(&RecordPrompt);
  return setup::SetupMain(instance);
}
