#include "update/modulecontroller/product_registry.h"

#include <windows.h>

#include <cwctype>
#include <vector>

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
  // Sized read: ask for the size, then read; retry when the value grew in between.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = 0;
    DWORD bytes = 0;
    LONG rc = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return RegRead::kValueMissing;
    std::vector<BYTE> data(bytes + sizeof(wchar_t), 0);
    DWORD got = bytes;
    rc = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &got);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS || type != REG_SZ) return RegRead::kValueMissing;
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), got / sizeof(wchar_t));
    const size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos) text.resize(zero);
    *value = text;
    return RegRead::kFound;
  }
  return RegRead::kValueMissing;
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
