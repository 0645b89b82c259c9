/*
 * Checks that a record turns a plain password into sixteen hex digits and back, keeping at most
 * its first eight characters. The obscuring key sits in the settings and is shared by all records,
 * so the test that swaps it also puts it back, and the fixed digits hold only while the usual key
 * is in place.
 */
#include <gtest/gtest.h>

#include "rdo/vnc/vnc_connection_record.h"
#include "rdo/vnc/vnc_settings.h"

namespace {

using vnc::VncConnectionRecord;

// Expected digits computed with the host's openssl:
//   printf 'pass1234' | openssl enc -des-ecb -nopad -K 5176526f6f566e63 (legacy provider)
TEST(ObscuredPassword, KnownAnswers) {
  struct Case {
    const char* label;
    std::wstring password;
    const wchar_t* obscured;
    std::wstring revealed;
  } cases[] = {
      {"eight characters", L"pass1234", L"5f1ed4c281f2415a", L"pass1234"},
      {"longer: first 8 kept", L"pass1234 and more", L"5f1ed4c281f2415a", L"pass1234"},
      {"short, zero filled", L"abc", L"46abeafe2e03b8ea", L"abc"},
      {"empty: eight zero bytes", L"", L"96b2be4188515f04", L""},
  };
  for (const Case& c : cases) {
    VncConnectionRecord r;
    EXPECT_FALSE(r.IsPasswordSet());
    EXPECT_EQ(r.GetObscuredPassword(), L"");
    r.SetPlainPassword(c.password);
    // Holds for the empty password as well: it gives digits of its own, whereas the fresh record
    // above gave none.
    EXPECT_TRUE(r.IsPasswordSet()) << c.label;
    EXPECT_EQ(r.GetObscuredPassword(), c.obscured) << c.label;
    EXPECT_EQ(r.GetPlainPassword(), c.revealed) << c.label;
  }
}

TEST(ObscuredPassword, KeyComesFromTheSettings) {
  const unsigned char other[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  vnc::VncSettings::SetPasswordObscureKeyForTesting(other);
  VncConnectionRecord r;
  r.SetPlainPassword(L"pass1234");
  std::wstring withOther = r.GetObscuredPassword();
  EXPECT_EQ(r.GetPlainPassword(), L"pass1234");
  // Null brings the usual key back; without this, later tests in the same process would get other
  // digits.
  vnc::VncSettings::SetPasswordObscureKeyForTesting(nullptr);
  EXPECT_NE(withOther, L"5f1ed4c281f2415a");
  r.SetPlainPassword(L"pass1234");
  EXPECT_EQ(r.GetObscuredPassword(), L"5f1ed4c281f2415a");
}

}  // namespace
