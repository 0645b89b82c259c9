// Passwords with Chinese characters under the Chinese ANSI code page (936). Registered a
// second time with a Chinese locale; in the ordinary run the code page differs and the
// test is skipped.
#include <gtest/gtest.h>

#include "rdo/vnc/vnc_connection_record.h"
#include "tests/support/test_support.h"

namespace {

// Expected digits: DES-ECB (host openssl) of the GBK bytes, zero-filled to 8.
TEST(Cp936, ChinesePasswordsUseTheirAnsiBytes) {
  if (GetACP() != 936) {
    ASSERT_TRUE(quenta::test::GetEnv(L"VNC_REQUIRE_CP936").empty()) << "code page " << GetACP();
    GTEST_SKIP() << "needs code page 936";
  }
  struct Case {
    const char* label;
    std::wstring password, obscured, revealed;
  } cases[] = {
      {"two characters, four bytes", L"\u4e2d\u6587", L"13c278d5282d0f6a", L"\u4e2d\u6587"},
      {"five characters: the first 8 bytes kept", L"\u4e2d\u6587\u7684\u5bc6\u7801",
       L"52dae79720df3891", L"\u4e2d\u6587\u7684\u5bc6"},
  };
  for (const Case& c : cases) {
    vnc::VncConnectionRecord r;
    r.SetPlainPassword(c.password);
    EXPECT_EQ(r.GetObscuredPassword(), c.obscured) << c.label;
    EXPECT_EQ(r.GetPlainPassword(), c.revealed) << c.label;
  }
}

}  // namespace
