/*
 * Converts between UTF-16 and a code page with the Windows converters. The public functions only
 * choose UTF-8 or the ANSI code page; the two helpers call the converter twice, first for the
 * output size and then for the text.
 */
#include "rdo/session_store/text_convert.h"

#include <windows.h>

#include <climits>

namespace {

std::string WideToNarrow(UINT code_page, const std::wstring& text) {
  // The converters take int lengths and treat a length of zero as an error, so both cases end
  // here.
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return std::string();
  const int in_len = static_cast<int>(text.size());
  // With an explicit input length the count includes no terminating zero.
  const int out_len =
      WideCharToMultiByte(code_page, 0, text.data(), in_len, nullptr, 0, nullptr, nullptr);
  if (out_len <= 0) return std::string();
  std::string out(static_cast<size_t>(out_len), '\0');
  const int written =
      WideCharToMultiByte(code_page, 0, text.data(), in_len, &out[0], out_len, nullptr, nullptr);
  if (written <= 0) return std::string();
  out.resize(static_cast<size_t>(written));
  return out;
}

std::wstring NarrowToWide(UINT code_page, const std::string& text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return std::wstring();
  const int in_len = static_cast<int>(text.size());
  const int out_len = MultiByteToWideChar(code_page, 0, text.data(), in_len, nullptr, 0);
  if (out_len <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(out_len), L'\0');
  const int written = MultiByteToWideChar(code_page, 0, text.data(), in_len, &out[0], out_len);
  if (written <= 0) return std::wstring();
  out.resize(static_cast<size_t>(written));
  return out;
}

}  // namespace

std::string UnicodeToUtf8(const std::wstring& text) { return WideToNarrow(CP_UTF8, text); }

std::wstring Utf8ToUnicode(const std::string& text) { return NarrowToWide(CP_UTF8, text); }

// The same bytes can give different text on machines with different ANSI code pages.
std::wstring AnsiToUnicode(const std::string& text) { return NarrowToWide(CP_ACP, text); }

std::string UnicodeToAnsi(const std::wstring& text) { return WideToNarrow(CP_ACP, text); }
