/*
 * Turns a Win32 error code into log text: the number first, then the system's message in brackets
 * when FormatMessageW finds one.
 */
#include "foundation/core/win32_error.h"

#include "foundation/core/string_util.h"

std::wstring Win32ErrorText(DWORD error) {
  std::wstring text = std::to_wstring(error);
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length != 0 && message != nullptr) {
    std::wstring body(message, length);
    while (!body.empty() && (body.back() == L'\r' || body.back() == L'\n' || body.back() == L' '))
      body.pop_back();
    if (!body.empty()) text += L" (" + body + L")";
  }
  // FORMAT_MESSAGE_ALLOCATE_BUFFER hands over memory that must go back through LocalFree; body
  // holds its own copy.
  if (message != nullptr) LocalFree(message);
  return text;
}

std::string Win32ErrorTextUtf8(DWORD error) { return WideToUtf8(Win32ErrorText(error)); }
