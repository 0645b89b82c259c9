/*
 * Points the machine-wide uninstall key at a test's own values for an object's lifetime.
 * Construction records whether the key and its two values exist and what they hold. The setters
 * write to the registry, and destruction either puts both values back or deletes the key,
 * depending on whether it existed at the start.
 */
#include "tests/support/product_key.h"

#include "foundation/core/scoped_handle.h"
#include "foundation/product/product_registry.h"

namespace quenta::test {

namespace product = quenta::product;

namespace {

// Opens the key when it already exists, so the setters and the restore share this path. Failure
// gives an empty handle, which the callers test.
ScopedRegKey CreateProductKey() {
  ScopedRegKey key;
  const std::wstring name =
      std::wstring(product::kUninstallRoot) + L"\\" + product::ProductUninstallKey;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0,
                      KEY_SET_VALUE | product::kProductView, nullptr, key.receive(),
                      nullptr) != ERROR_SUCCESS)
    return ScopedRegKey();
  return key;
}

// Puts one value back as it was: written again, or removed when it was not there.
void RestoreValue(HKEY key, const wchar_t* name, bool had, const std::wstring& value) {
  if (had) {
    product::WriteRegString(key, name, value);
  } else {
    RegDeleteValueW(key, name);
  }
}

}  // namespace

ScopedProductKey::ScopedProductKey() {
  had_key_ = static_cast<bool>(product::OpenUninstallKey(product::ProductUninstallKey, KEY_READ));
  if (had_key_) {
    // The flags tell an absent value from an empty one.
    had_path_ =
        product::ReadUninstallKeyValue(product::ProductUninstallKey, L"InstallPath", &old_path_);
    had_version_ = product::ReadUninstallKeyValue(product::ProductUninstallKey, L"DisplayVersion",
                                                  &old_version_);
  }
}

ScopedProductKey::~ScopedProductKey() {
  if (had_key_) {
    const ScopedRegKey key = CreateProductKey();
    if (key) {
      RestoreValue(key.get(), L"InstallPath", had_path_, old_path_);
      RestoreValue(key.get(), L"DisplayVersion", had_version_, old_version_);
    }
    // Without this return the key that was there before would be deleted below.
    return;
  }
  ScopedRegKey root;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, product::kUninstallRoot, 0,
                    KEY_ALL_ACCESS | product::kProductView, root.receive()) == ERROR_SUCCESS)
    product::DeleteRegKeyTree(root.get(), product::ProductUninstallKey);
}

bool ScopedProductKey::SetInstallPath(const std::wstring& installPath) const {
  const ScopedRegKey key = CreateProductKey();
  return key && product::WriteRegString(key.get(), L"InstallPath", installPath);
}

bool ScopedProductKey::Set(const std::wstring& installPath, const std::wstring& version) const {
  const ScopedRegKey key = CreateProductKey();
  // Stops at the first failed write, so false can leave InstallPath changed until the destructor
  // restores it.
  return key && product::WriteRegString(key.get(), L"InstallPath", installPath) &&
         product::WriteRegString(key.get(), L"DisplayVersion", version);
}

}  // namespace quenta::test
