#include "tests/support/product_key.h"

#include "foundation/core/scoped_handle.h"
#include "foundation/product/product_registry.h"

namespace quenta::test {

namespace product = quenta::product;

ScopedProductKey::ScopedProductKey() {
  had_key_ = static_cast<bool>(product::OpenUninstallKey(product::ProductUninstallKey, KEY_READ));
  if (had_key_) {
    product::ReadUninstallKeyValue(product::ProductUninstallKey, L"InstallPath", &old_path_);
    product::ReadUninstallKeyValue(product::ProductUninstallKey, L"DisplayVersion", &old_version_);
  }
}

ScopedProductKey::~ScopedProductKey() {
  if (had_key_) {
    Set(old_path_, old_version_);
    return;
  }
  ScopedRegKey root;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, product::kUninstallRoot, 0,
                    KEY_ALL_ACCESS | product::kProductView, root.receive()) == ERROR_SUCCESS)
    product::DeleteRegKeyTree(root.get(), product::ProductUninstallKey);
}

namespace {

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

}  // namespace

bool ScopedProductKey::SetInstallPath(const std::wstring& installPath) const {
  const ScopedRegKey key = CreateProductKey();
  return key && product::WriteRegString(key.get(), L"InstallPath", installPath);
}

bool ScopedProductKey::Set(const std::wstring& installPath, const std::wstring& version) const {
  const ScopedRegKey key = CreateProductKey();
  return key && product::WriteRegString(key.get(), L"InstallPath", installPath) &&
         product::WriteRegString(key.get(), L"DisplayVersion", version);
}

}  // namespace quenta::test
