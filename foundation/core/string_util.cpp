/*
 * Compares wide strings without case, formats integers and converts text between UTF-16 and narrow
 * code pages. The named conversions just pick a code page and hand over to WideToNarrow or
 * NarrowToWide, which call the converter twice: once to measure, once to fill. A failed conversion
 * returns an empty string, the same as empty input.
 */
#include "foundation/core/string_util.h"

#include <climits>
#include <cwchar>

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  // The size limit keeps the casts to int below from wrapping.
  if (a.size() != b.size() || a.size() > static_cast<size_t>(INT_MAX)) return false;
  if (a.empty()) return true;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring IntToString(int value) {
  wchar_t buffer[64];
  _snwprintf(buffer, 64, L"%d", value);
  // _snwprintf writes no terminator when the text fills the buffer. The longest int, -2147483648,
  // takes 11 characters, so nothing is cut here.
  buffer[63] = L'\0';
  return buffer;
}

std::wstring UIntToString(unsigned int value) {
  wchar_t buffer[64];
  _snwprintf(buffer, 64, L"%u", value);
  buffer[63] = L'\0';
  return buffer;
}

std::string WideToNarrow(UINT codePage, const std::wstring& text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return std::string();
  const int in_len = static_cast<int>(text.size());
  // With a null buffer of size 0 the converter only returns the length needed. The input length is
  // given instead of -1, so no terminator is counted: "abc" gives 3.
  const int out_len =
      WideCharToMultiByte(codePage, 0, text.data(), in_len, nullptr, 0, nullptr, nullptr);
  if (out_len <= 0) return std::string();
  std::string out(static_cast<size_t>(out_len), '\0');
  const int written =
      WideCharToMultiByte(codePage, 0, text.data(), in_len, &out[0], out_len, nullptr, nullptr);
  if (written <= 0) return std::string();
  out.resize(static_cast<size_t>(written));
  return out;
}

std::wstring NarrowToWide(UINT codePage, const std::string& text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return std::wstring();
  const int in_len = static_cast<int>(text.size());
  const int out_len = MultiByteToWideChar(codePage, 0, text.data(), in_len, nullptr, 0);
  if (out_len <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(out_len), L'\0');
  const int written = MultiByteToWideChar(codePage, 0, text.data(), in_len, &out[0], out_len);
  if (written <= 0) return std::wstring();
  out.resize(static_cast<size_t>(written));
  return out;
}

std::string WideToUtf8(const std::wstring& text) { return WideToNarrow(CP_UTF8, text); }

std::wstring Utf8ToWide(const std::string& text) { return NarrowToWide(CP_UTF8, text); }

std::string UnicodeToUtf8(const std::wstring& text) { return WideToNarrow(CP_UTF8, text); }

std::wstring Utf8ToUnicode(const std::string& text) { return NarrowToWide(CP_UTF8, text); }

std::wstring AnsiToUnicode(const std::string& text) { return NarrowToWide(CP_ACP, text); }

std::string UnicodeToAnsi(const std::wstring& text) { return WideToNarrow(CP_ACP, text); }
