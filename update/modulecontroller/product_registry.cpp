#include "update/modulecontroller/product_registry.h"

#include <windows.h>

#include <cwctype>

#include "foundation/core/registry_util.h"
#include "foundation/core/scoped_handle.h"
#include "update/modulecontroller/update_settings.h"

namespace update_registry {

std::wstring UninstallKeyPath() {
  return std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
         update_settings::ProductUninstallKey();
}

RegRead ReadStringValue(const std::wstring& keyPath, const std::wstring& name,
                        std::wstring* value) {
  quenta::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | KEY_WOW64_32KEY,
                    key.receive()) != ERROR_SUCCESS)
    return RegRead::kKeyMissing;
  if (!ReadRegString(key.get(), name.c_str(), value)) return RegRead::kValueMissing;
  return RegRead::kFound;
}

bool GetProductInstallPath(std::wstring* path) {
  std::wstring value;
  if (ReadStringValue(UninstallKeyPath(), L"InstallPath", &value) != RegRead::kFound)
    return false;
  while (value.size() > 3 && (value.back() == L'\\' || value.back() == L'/')) value.pop_back();
  const bool drive = value.size() >= 3 && iswalpha(value[0]) && value[1] == L':' &&
                     (value[2] == L'\\' || value[2] == L'/');
  const bool unc = value.size() > 2 && value[0] == L'\\' && value[1] == L'\\' &&
                   value[2] != L'?' && value[2] != L'.';
  if (!drive && !unc) return false;
  if (drive && value.size() == 3) return false;  // a drive root is no install folder
  *path = value;
  return true;
}

}  // namespace update_registry
