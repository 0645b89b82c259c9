/*
 * Checks log text in its two stages: FormatTaggedLine joins tag, message and newline under a
 * character limit, and StampedLogBytes turns a finished line into UTF-8 bytes with the time in
 * front. The Tagged helper lets the tests pass plain arguments where FormatTaggedLine takes a
 * va_list.
 */
#include "setup/common/log_line.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <regex>
#include <string>

namespace setup {
namespace {

std::wstring Tagged(const wchar_t* tag, size_t maxLineChars, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring line = FormatTaggedLine(tag, maxLineChars, format, args);
  va_end(args);
  return line;
}

TEST(LogLineTest, TaggedLineIsCutAtTheLineLimit) {
  const std::wstring fits(1014, L'x');  // "setup: " and 1014 characters: 1021
  const std::wstring over(1015, L'x');
  // The limit covers tag, colon, space and text but not the newline. "uninstall: " takes 11
  // characters, so a limit of 1020 leaves 1009 for the text.
  struct Case {
    const char* label;
    const wchar_t* tag;
    size_t limit;
    std::wstring text;
    std::wstring expected;
  } cases[] = {
      {"short", L"setup", 1021, L"installing", L"setup: installing\n"},
      {"exactly the limit", L"setup", 1021, fits, L"setup: " + fits + L"\n"},
      {"one past the limit", L"setup", 1021, over, L"setup: " + fits + L"\n"},
      {"other tag and limit", L"uninstall", 1020, over,
       L"uninstall: " + std::wstring(1009, L'x') + L"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.expected, Tagged(c.tag, c.limit, L"%s", c.text.c_str()));
  }
}

TEST(LogLineTest, FormatTakesWideArgumentsForPercentS) {
  EXPECT_EQ(L"setup: copied 3 files to C:\\qvpc\n",
            Tagged(L"setup", 1021, L"copied %d files to %s", 3, L"C:\\qvpc"));
}

TEST(LogLineTest, StampedBytesAreUtf8WithTimeAndCrLf) {
  const std::string bytes = StampedLogBytes(L"setup: \u5b89\u88c5 done\n");
  // regex_match must cover the whole string, so nothing may stand before the date or after the
  // line end.
  EXPECT_TRUE(std::regex_match(bytes, std::regex("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} setup: "
                                                 "\xE5\xAE\x89\xE8\xA3\x85 done\r\n")))
      << bytes;
}

}  // namespace
}  // namespace setup
