/*
 * Builds a log line in two stages, a tagged text cut to a limit and then its stamped UTF-8 form,
 * and writes the bytes to a file.
 */
#include "setup/common/log_line.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "foundation/core/string_util.h"

namespace setup {

std::wstring FormatTaggedLine(const wchar_t* tag, size_t maxLineChars, const wchar_t* format,
                              va_list args) {
  std::wstring line = tag;
  line += L": ";
  // The tag "setup" makes a prefix of 7 characters, so a limit of 100 leaves 93 for the text.
  if (line.size() < maxLineChars) {
    // Zeroed with room for one more: a text cut at the limit still ends there.
    std::vector<wchar_t> text(maxLineChars - line.size() + 1, L'\0');
    _vsnwprintf(text.data(), text.size() - 1, format, args);
    line += text.data();
  }
  line += L'\n';
  return line;
}

std::string StampedLogBytes(const std::wstring& taggedLine) {
  wchar_t stamp[32] = {};
  const time_t now = time(nullptr);
  struct tm local = {};
  // If the local time cannot be had, the stamp stays empty and the line goes out without it.
  if (localtime_s(&local, &now) == 0) wcsftime(stamp, 32, L"%Y-%m-%d %H:%M:%S ", &local);
  std::wstring text = stamp;
  text += taggedLine;
  if (!text.empty() && text.back() == L'\n') text.pop_back();
  text += L"\r\n";
  return WideToUtf8(text);
}

void AppendLogBytes(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace setup
