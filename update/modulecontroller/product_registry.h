// Reading the installer's uninstall key "qvpc" (HKLM, 32-bit registry view, so the x86
// release and a 64-bit test build see the same key).
#pragma once

#include <string>

namespace update_registry {

enum class RegRead {
  kKeyMissing,    // the key cannot be opened
  kValueMissing,  // the key exists but holds no string value of that name
  kFound,
};

// The full key path "Software\Microsoft\Windows\CurrentVersion\Uninstall\qvpc".
std::wstring UninstallKeyPath();

// Reads a REG_SZ value of any length from HKLM\keyPath (32-bit view); values stored without
// a terminating zero are accepted. value is set only for kFound.
RegRead ReadStringValue(const std::wstring& keyPath, const std::wstring& name,
                        std::wstring* value);

// The product's install folder ("InstallPath" of the uninstall key), without a trailing
// backslash. False (path untouched) when the key or the value is missing, or the value is not
// an absolute folder path ("X:\..." or "\\server\share\..."): no file operation may start
// from an empty or relative install path.
bool GetProductInstallPath(std::wstring* path);

}  // namespace update_registry
