#include "foundation/core/string_util.h"

#include <windows.h>

#include <cwchar>

std::wstring IntToString(int value) {
  wchar_t buffer[64];
  _snwprintf(buffer, 64, L"%d", value);
  buffer[63] = L'\0';
  return buffer;
}

std::wstring UIntToString(unsigned int value) {
  wchar_t buffer[64];
  _snwprintf(buffer, 64, L"%u", value);
  buffer[63] = L'\0';
  return buffer;
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const int length = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string result(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &result[0], n, nullptr, nullptr);
  return result;
}

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring result(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &result[0], n);
  return result;
}
