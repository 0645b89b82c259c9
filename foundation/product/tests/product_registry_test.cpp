/*
 * Runs the registry functions against the real registry. The tree deletion is tested below
 * HKEY_CURRENT_USER, while the uninstall key tests create a key of their own under HKLM in the
 * product view, which needs an account that may write there. Keys get names that are unique to the
 * run and are removed at the end. Values are mostly stored through the raw Windows calls, so the
 * readers are not checked only against the product's own writer.
 */
#include "foundation/product/product_registry.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace quenta::product {
namespace {

// The process id keeps test programs running at the same time apart, and the tick count separates
// runs that are given the same id.
std::wstring UniqueName(const wchar_t* stem) {
  return std::wstring(stem) + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount());
}

// Any failure to open counts as missing, a refused access included.
bool KeyExists(HKEY root, const std::wstring& path, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// RegCreateKeyExW makes the missing levels on the way, so one call with mvpc\a\b\c creates up to
// four keys. A failed ASSERT leaves only this helper, not the test that called it.
void CreateKey(HKEY root, const std::wstring& path, REGSAM view) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                           nullptr, &key, nullptr));
  RegCloseKey(key);
}

// Stores a REG_SZ exactly as given: with or without its terminating zero.
void SetRaw(HKEY key, const wchar_t* name, const std::wstring& text, bool withZero) {
  // c_str() has a zero after the text, so counting one character more stores it and counting none
  // leaves it out.
  const DWORD bytes = static_cast<DWORD>((text.size() + (withZero ? 1 : 0)) * sizeof(wchar_t));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(text.c_str()), bytes));
}

TEST(ProductRegistryTest, DeleteRegKeyTreeRemovesNestedLevelsAndSparesSiblings) {
  const std::wstring base = L"Software\\" + UniqueName(L"quenta-regtree-");
  HKEY root = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, base.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &root, nullptr));
  CreateKey(root, L"mvpc\\a\\b\\c", 0);
  CreateKey(root, L"mvpc\\a\\d", 0);
  CreateKey(root, L"mvpc\\e", 0);
  CreateKey(root, L"mvpc2\\keep", 0);  // a sibling whose name starts the same
  CreateKey(root, L"mvp", 0);

  EXPECT_TRUE(DeleteRegKeyTree(root, L"mvpc", 0));
  EXPECT_FALSE(KeyExists(root, L"mvpc", 0));
  EXPECT_TRUE(KeyExists(root, L"mvpc2\\keep", 0));
  EXPECT_TRUE(KeyExists(root, L"mvp", 0));
  // A key without subkeys goes as well; a missing key reports that nothing was removed.
  EXPECT_TRUE(DeleteRegKeyTree(root, L"mvp", 0));
  EXPECT_FALSE(DeleteRegKeyTree(root, L"mvpc", 0));
  // An empty name is refused, so the base key itself cannot be removed this way.
  EXPECT_FALSE(DeleteRegKeyTree(root, L"", 0));

  RegCloseKey(root);
  // The clean-up uses the Windows call, so it does not depend on the function under test.
  RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
}

// Gives each test a fresh, empty uninstall key, open in key_ for storing values. The tests pass
// name_ to the product functions, which add the Uninstall path themselves; path_ is the full path
// below HKLM.
class UninstallKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = UniqueName(L"quenta-test-");
    path_ = std::wstring(kUninstallRoot) + L"\\" + name_;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | kProductView, nullptr, &key_, nullptr));
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, when key_ may still be null.
    if (key_) RegCloseKey(key_);
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | kProductView,
                      &root) == ERROR_SUCCESS) {
      // No view is given, so the default, kProductView, applies: the same one the key was created
      // in.
      DeleteRegKeyTree(root, name_);
      RegCloseKey(root);
    }
  }

  std::wstring name_, path_;
  HKEY key_ = nullptr;
};

// Each round overwrites the same four values, at three neighbouring lengths and in both stored
// forms. A reader must neither cut a long text nor keep a stored zero as part of it.
TEST_F(UninstallKeyTest, LongValuesWithAndWithoutTerminatorsReadWhole) {
  for (size_t length : {129u, 130u, 131u}) {
    for (bool withZero : {true, false}) {
      SCOPED_TRACE(testing::Message() << length << (withZero ? " with zero" : " without zero"));
      // The long value comes first, so a reader that stops at it loses the install path.
      const std::wstring publisher(length, L'p');
      // As long as the publisher: for 129, 3 characters of "C:\" and 126 of filler.
      const std::wstring path = L"C:\\" + std::wstring(length - 3, L'q');
      SetRaw(key_, L"Publisher", publisher, withZero);
      SetRaw(key_, L"DisplayName", L"Quenta", withZero);
      SetRaw(key_, L"InstallPath", path, withZero);
      SetRaw(key_, L"DisplayVersion", L"2.0.4.1", withZero);

      ProductInfo info;
      ASSERT_TRUE(LoadProductInfo(name_, &info));
      EXPECT_EQ(publisher, info.publisher);
      EXPECT_EQ(path, info.install_path);
      EXPECT_EQ(L"Quenta", info.display_name);
      EXPECT_EQ(L"Quenta", info.product_name);
      EXPECT_EQ(L"2.0.4.1", info.display_version);

      std::wstring value;
      // Asked for in lower case, though stored as "InstallPath".
      ASSERT_TRUE(ReadUninstallKeyValue(name_, L"installpath", &value));
      EXPECT_EQ(path, value);
    }
  }
}

TEST_F(UninstallKeyTest, MissingKeysAndValuesLeaveOutputsUntouched) {
  ProductInfo info;
  info.install_path = L"keep";
  EXPECT_FALSE(LoadProductInfo(name_ + L"-missing", &info));
  EXPECT_EQ(L"keep", info.install_path);

  std::wstring value = L"keep";
  EXPECT_FALSE(ReadUninstallKeyValue(name_ + L"-missing", L"InstallPath", &value));
  // True although the value is missing: the result tells only whether the key could be opened.
  EXPECT_TRUE(ReadUninstallKeyValue(name_, L"InstallPath", &value));
  EXPECT_EQ(L"keep", value);

  // A value of another type is not a text.
  DWORD number = 7;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key_, L"InstallPath", 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&number), sizeof(number)));
  EXPECT_TRUE(ReadUninstallKeyValue(name_, L"InstallPath", &value));
  EXPECT_EQ(L"keep", value);
  EXPECT_TRUE(LoadProductInfo(name_, &info));
  EXPECT_EQ(L"keep", info.install_path);
}

TEST_F(UninstallKeyTest, WrittenStringsCarryTheirZeroAndLiveInThe32BitView) {
  ASSERT_TRUE(WriteRegString(key_, L"DisplayName", L"Quenta"));
  BYTE data[64] = {};
  DWORD size = sizeof(data), type = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key_, L"DisplayName", nullptr, &type, data, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  // Six letters and the zero make 7 characters, 14 bytes.
  EXPECT_EQ(7u * sizeof(wchar_t), size);

#ifdef _WIN64
  // Seen from the native 64-bit view, a 32-bit program's key sits below Wow6432Node.
  const std::wstring redirected =
      L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name_;
  // Only a 64-bit build runs this pair: the key must be found under the redirected path and not
  // under the plain one.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, redirected, KEY_WOW64_64KEY));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, path_, KEY_WOW64_64KEY));
#endif
}

}  // namespace
}  // namespace quenta::product
