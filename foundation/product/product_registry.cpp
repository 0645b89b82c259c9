/*
 * Reads and writes registry strings and removes whole key trees. Both readers open their key
 * through OpenUninstallKey, which fixes the HKLM path and the product view, and the returned owner
 * holds the key while they read. DeleteRegKeyTree stands apart: it takes its root and view from
 * the caller and calls itself for the children before it deletes the key.
 */
#include "foundation/product/product_registry.h"

#include <vector>

namespace quenta::product {

bool WriteRegString(HKEY key, const wchar_t* name, const std::wstring& value) {
  // Counted in bytes with the zero: "Quenta" gives (6 + 1) * 2 = 14.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        bytes) == ERROR_SUCCESS;
}

ScopedRegKey OpenUninstallKey(const std::wstring& keyName, REGSAM access) {
  ScopedRegKey key;
  // An empty name would lead to the Uninstall key itself, the parent of all products.
  if (keyName.empty()) return key;
  const std::wstring path = std::wstring(kUninstallRoot) + L"\\" + keyName;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access | kProductView, key.receive()) !=
      ERROR_SUCCESS) {
    key.release();  // nothing was opened: what the call left in the slot is not ours to close
  }
  return key;
}

bool ReadUninstallKeyValue(const std::wstring& keyName, const std::wstring& valueName,
                           std::wstring* out) {
  const ScopedRegKey key = OpenUninstallKey(keyName, KEY_READ);
  if (!key) return false;
  // Value names are looked up without case by the registry itself.
  std::wstring value;
  if (ReadRegString(key.get(), valueName.c_str(), &value)) *out = value;
  return true;
}

bool LoadProductInfo(const std::wstring& keyName, ProductInfo* product) {
  const ScopedRegKey key = OpenUninstallKey(keyName, KEY_READ);
  if (!key) return false;
  std::wstring text;
  if (ReadRegString(key.get(), L"DisplayName", &text)) {
    product->display_name = text;
    product->product_name = text;
  }
  if (ReadRegString(key.get(), L"DisplayVersion", &text)) product->display_version = text;
  if (ReadRegString(key.get(), L"InstallDate", &text)) product->install_date = text;
  if (ReadRegString(key.get(), L"Publisher", &text)) product->publisher = text;
  if (ReadRegString(key.get(), L"InstallPath", &text)) product->install_path = text;
  return true;
}

bool DeleteRegKeyTree(HKEY root, const std::wstring& subkey, REGSAM view) {
  // With an empty name the open below would give `root` itself.
  if (!root || subkey.empty()) return false;
  {
    // The block closes this handle before the key is deleted.
    ScopedRegKey key;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | view, key.receive()) != ERROR_SUCCESS) {
      return false;
    }
    DWORD children = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &children, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      children = 0;
    }
    // From the last child down, so deleting does not shift the indexes still to come.
    for (DWORD i = children; i-- > 0;) {
      wchar_t name[513] = {};
      // In: the room including the zero. Out: the name's length without it. So it is set anew for
      // each child.
      DWORD length = 513;
      if (RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        continue;
      }
      DeleteRegKeyTree(root, subkey + L"\\" + std::wstring(name, length), view);
    }
  }
  // Windows refuses to delete a key that still has subkeys, so one child that stays makes every
  // level above it return false.
  return RegDeleteKeyExW(root, subkey.c_str(), view, 0) == ERROR_SUCCESS;
}

}  // namespace quenta::product
