/*
 * Checks how ReadRegString treats values as they may really lie in the registry, by writing raw
 * bytes of a chosen type and length and reading them back. Each test gets a fresh key under the
 * current user, which the fixture deletes afterwards. Good strings replace the output; whatever is
 * refused must leave it as it was.
 */
#include "foundation/core/registry_util.h"

#include <gtest/gtest.h>

#include "foundation/core/scoped_handle.h"

namespace {

constexpr wchar_t kTestKey[] = L"Software\\QuentaTests\\RegistryUtil";

class RegistryUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, key_.receive(), nullptr));
  }
  // The handle is closed before its key is deleted with all its values, so the next SetUp creates
  // an empty key.
  void TearDown() override {
    key_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
  }
  // Stores exactly the given number of bytes, so the caller decides whether a closing zero is part
  // of the value.
  void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key_.get(), name, 0, type, static_cast<const BYTE*>(data), bytes));
  }

  quenta::ScopedRegKey key_;
};

TEST_F(RegistryUtilTest, ReadsStringsWithOrWithoutTheirZero) {
  const wchar_t terminated[] = L"C:\\Program Files\\Quenta";
  SetRaw(L"terminated", REG_SZ, terminated, sizeof(terminated));
  const wchar_t bare[] = {L'a', L'b', L'c'};
  SetRaw(L"bare", REG_SZ, bare, sizeof(bare));
  // 22 bytes are stored, both zeros included, yet the text read back ends at the first zero:
  // "left".
  const wchar_t inner[] = L"left\0right";
  SetRaw(L"inner", REG_SZ, inner, sizeof(inner));
  SetRaw(L"empty", REG_SZ, L"", 0);

  const struct {
    const wchar_t* name;
    const wchar_t* expected;
  } cases[] = {
      {L"terminated", terminated}, {L"bare", L"abc"}, {L"inner", L"left"}, {L"empty", L""}};
  for (const auto& c : cases) {
    // The old text shows that even an empty value, stored with 0 bytes, overwrites the output.
    std::wstring out = L"old";
    EXPECT_TRUE(ReadRegString(key_.get(), c.name, &out)) << c.name;
    EXPECT_EQ(c.expected, out) << c.name;
  }
}

TEST_F(RegistryUtilTest, RefusesMissingForeignAndOversizedValues) {
  const DWORD number = 7;
  SetRaw(L"number", REG_DWORD, &number, sizeof(number));
  const wchar_t expand[] = L"%TEMP%";
  SetRaw(L"expand", REG_EXPAND_SZ, expand, sizeof(expand));
  // 40001 characters with the zero, 80002 bytes: too long a value is refused whole, not cut short.
  const std::wstring huge(40000, L'x');
  SetRaw(L"huge", REG_SZ, huge.c_str(), static_cast<DWORD>((huge.size() + 1) * sizeof(wchar_t)));

  for (const wchar_t* name : {L"missing", L"number", L"expand", L"huge"}) {
    std::wstring out = L"untouched";
    EXPECT_FALSE(ReadRegString(key_.get(), name, &out)) << name;
    EXPECT_EQ(L"untouched", out) << name;
  }
}

}  // namespace
