// The installer's uninstall key "qvpc" as the updater reads it (HKLM, 32-bit registry view,
// so the x86 release and a 64-bit test build see the same key); the reading itself is the
// product registry reader (foundation/product/product_registry.h).
#pragma once

#include <string>

namespace update_registry {

// The full key path "Software\Microsoft\Windows\CurrentVersion\Uninstall\qvpc".
std::wstring UninstallKeyPath();

// The product's install folder ("InstallPath" of the uninstall key), without a trailing
// backslash. False (path untouched) when the key or the value is missing, or the value is not
// an absolute folder path ("X:\..." or "\\server\share\..."): no file operation may start
// from an empty or relative install path.
bool GetProductInstallPath(std::wstring* path);

}  // namespace update_registry
