#include "rdo/session_store/text_convert.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using namespace std::string_literals;

// UTF-8 bytes as published for these characters (U+4E2D U+6587, U+5BC6 U+7801, U+1F600).
const std::string kUtf8 = "\xE4\xB8\xAD\xE6\x96\x87"s + '\0' + "ab\xE5\xAF\x86\xE7\xA0\x81" +
                          '\0' + "\xF0\x9F\x98\x80";
const std::wstring kWide = L"\x4E2D\x6587"s + L'\0' + L"ab\x5BC6\x7801" + L'\0' + L"\xD83D\xDE00";

TEST(TextConvertTest, Utf8RoundTripKeepsChineseTextAndEmbeddedZeros) {
  EXPECT_EQ(UnicodeToUtf8(kWide), kUtf8);
  EXPECT_EQ(Utf8ToUnicode(kUtf8), kWide);
  EXPECT_EQ(Utf8ToUnicode(UnicodeToUtf8(kWide)), kWide);
}

TEST(TextConvertTest, EmptyInputGivesEmptyOutput) {
  EXPECT_EQ(UnicodeToUtf8(L""), "");
  EXPECT_EQ(Utf8ToUnicode(""), L"");
  EXPECT_EQ(UnicodeToAnsi(L""), "");
  EXPECT_EQ(AnsiToUnicode(""), L"");
}

TEST(TextConvertTest, LoneZeroIsConvertedNotDropped) {
  EXPECT_EQ(UnicodeToUtf8(std::wstring(1, L'\0')), std::string(1, '\0'));
  EXPECT_EQ(Utf8ToUnicode(std::string(2, '\0')), std::wstring(2, L'\0'));
}

// These run with the Chinese ANSI code page (936, GBK), as on the product's users' machines.
TEST(TextConvertTest, AnsiIsTheChineseCodePage) {
  ASSERT_EQ(GetACP(), 936u) << "the test must run with ANSI code page 936";
  // GBK bytes of U+4E2D U+6587 (中文).
  const std::string gbk = "\xD6\xD0\xCE\xC4"s + '\0' + "x";
  const std::wstring wide = L"\x4E2D\x6587"s + L'\0' + L"x";
  EXPECT_EQ(UnicodeToAnsi(wide), gbk);
  EXPECT_EQ(AnsiToUnicode(gbk), wide);
}

TEST(TextConvertTest, CharacterMissingFromCodePageBecomesDefaultCharacter) {
  ASSERT_EQ(GetACP(), 936u);
  // U+0E01 (Thai) has no GBK form.
  EXPECT_EQ(UnicodeToAnsi(L"a\x0E01" L"b"), "a?b");
}

}  // namespace
