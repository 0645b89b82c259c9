#include "foundation/core/string_util.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(EqualsNoCase, FoldsCaseAsFileNamesDo) {
  EXPECT_TRUE(EqualsNoCase(L"Quenta\\Log", L"qUENTA\\lOG"));
  EXPECT_TRUE(EqualsNoCase(L"\u00c4RGER", L"\u00e4rger"));  // beyond ASCII too
  EXPECT_TRUE(EqualsNoCase(L"", L""));
  EXPECT_FALSE(EqualsNoCase(L"a", L"ab"));
  EXPECT_FALSE(EqualsNoCase(L"a\\b", L"a/b"));
}

TEST(IntToString, Extremes) {
  EXPECT_EQ(IntToString(0), L"0");
  EXPECT_EQ(IntToString(INT_MIN), L"-2147483648");
  EXPECT_EQ(IntToString(INT_MAX), L"2147483647");
  EXPECT_EQ(UIntToString(UINT_MAX), L"4294967295");
}

TEST(Utf8, KnownBytesAndRoundTrip) {
  // U+4E2D is E4 B8 AD, U+1F600 (a surrogate pair) is F0 9F 98 80.
  const std::wstring wide =
      std::wstring(L"a\x4E2D") + L"\xD83D\xDE00" + std::wstring(1, L'\0') + L"z";
  const std::string utf8 = WideToUtf8(wide);
  EXPECT_EQ(utf8, std::string("a\xE4\xB8\xAD\xF0\x9F\x98\x80\0z", 10));
  EXPECT_EQ(Utf8ToWide(utf8), wide);
  EXPECT_EQ(WideToUtf8(L""), "");
  EXPECT_EQ(Utf8ToWide(""), L"");
}

TEST(CodePageText, KnownBytesBothWays) {
  using namespace std::string_literals;
  // Named code pages, so the answers do not depend on the system's ANSI code page.
  const struct {
    UINT codePage;
    std::wstring wide;
    std::string narrow;
  } kCases[] = {
      {1252, L"caf\xE9 \x20AC", "caf\xE9 \x80"},
      {936, L"\x4E2D\x6587"s + L'\0' + L"x", "\xD6\xD0\xCE\xC4"s + '\0' + "x"},  // GBK
      {CP_UTF8, L"\x4E2D"s + L'\0', "\xE4\xB8\xAD"s + '\0'},
      {1252, std::wstring(2, L'\0'), std::string(2, '\0')},  // zeros alone are text too
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(WideToNarrow(c.codePage, c.wide), c.narrow);
    EXPECT_EQ(NarrowToWide(c.codePage, c.narrow), c.wide);
  }
}

TEST(CodePageText, MissingCharactersEmptyInputAndUnknownCodePage) {
  // U+4E2D is not in code page 1252: it becomes the code page's default character.
  EXPECT_EQ(WideToNarrow(1252, std::wstring{L'a', L'\x4E2D', L'b'}), "a?b");
  EXPECT_EQ(NarrowToWide(CP_UTF8, "a\xFF"), L"a\xFFFD");
  for (UINT codePage : {static_cast<UINT>(CP_ACP), static_cast<UINT>(CP_UTF8), 936u}) {
    EXPECT_EQ(WideToNarrow(codePage, L""), "");
    EXPECT_EQ(NarrowToWide(codePage, ""), L"");
  }
  // A code page the system does not have: the converter gives nothing.
  EXPECT_EQ(WideToNarrow(12345, L"abc"), "");
  EXPECT_EQ(NarrowToWide(12345, "abc"), L"");
}

// The established names.
using namespace std::string_literals;

// UTF-8 bytes as published for these characters (U+4E2D U+6587, U+5BC6 U+7801, U+1F600).

const std::string kUtf8 =
    "\xE4\xB8\xAD\xE6\x96\x87"s + '\0' + "ab\xE5\xAF\x86\xE7\xA0\x81" + '\0' + "\xF0\x9F\x98\x80";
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
  EXPECT_EQ(UnicodeToAnsi(L"a\u0E01b"), "a?b");
}

}  // namespace
