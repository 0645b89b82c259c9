#include "foundation/core/string_util.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(IntToString, Extremes) {
  EXPECT_EQ(IntToString(0), L"0");
  EXPECT_EQ(IntToString(INT_MIN), L"-2147483648");
  EXPECT_EQ(IntToString(INT_MAX), L"2147483647");
  EXPECT_EQ(UIntToString(UINT_MAX), L"4294967295");
}

TEST(Utf8, KnownBytesAndRoundTrip) {
  // U+4E2D is E4 B8 AD, U+1F600 (a surrogate pair) is F0 9F 98 80.
  const std::wstring wide = std::wstring(L"a\x4E2D") + L"\xD83D\xDE00" + std::wstring(1, L'\0') + L"z";
  const std::string utf8 = WideToUtf8(wide);
  EXPECT_EQ(utf8, std::string("a\xE4\xB8\xAD\xF0\x9F\x98\x80\0z", 10));
  EXPECT_EQ(Utf8ToWide(utf8), wide);
  EXPECT_EQ(WideToUtf8(L""), "");
  EXPECT_EQ(Utf8ToWide(""), L"");
}

}  // namespace
