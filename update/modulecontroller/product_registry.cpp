/*
 * Reads the install folder from the product's uninstall key and passes it on only in an absolute
 * form that is not a bare drive root.
 */
#include "update/modulecontroller/product_registry.h"

#include <cwctype>

#include "foundation/product/product_registry.h"

namespace update_registry {

std::wstring UninstallKeyPath() {
  return std::wstring(quenta::product::kUninstallRoot) + L"\\" +
         quenta::product::ProductUninstallKey;
}

bool GetProductInstallPath(std::wstring* path) {
  // A missing value leaves `value` empty, which the checks below refuse.
  std::wstring value;
  if (!quenta::product::ReadUninstallKeyValue(quenta::product::ProductUninstallKey, L"InstallPath",
                                              &value)) {
    return false;
  }
  while (value.size() > 3 && (value.back() == L'\\' || value.back() == L'/')) value.pop_back();
  // The trimming above stops at three characters, so "C:\" keeps its separator and is refused
  // further down as a root, while "C:\Apps\" has become "C:\Apps". "C:Apps" fails here, being
  // relative to the drive's current folder.
  const bool drive = value.size() >= 3 && iswalpha(value[0]) && value[1] == L':' &&
                     (value[2] == L'\\' || value[2] == L'/');
  // The device forms "\\?\" and "\\.\" also begin with two backslashes but name no server.
  const bool unc = value.size() > 2 && value[0] == L'\\' && value[1] == L'\\' && value[2] != L'?' &&
                   value[2] != L'.';
  if (!drive && !unc) return false;
  if (drive && value.size() == 3) return false;  // a drive root is no install folder
  *path = value;
  return true;
}

}  // namespace update_registry
