#include "update/modulecontroller/product_registry.h"

#include <windows.h>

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

}  // namespace update_registry
