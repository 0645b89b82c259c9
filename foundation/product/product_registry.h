// The product's registry records, read and written by the installer, the updater and the error
// reporter: the uninstall keys below HKLM
// "Software\Microsoft\Windows\CurrentVersion\Uninstall" ("qvpc" for this product, "mvpc" for the
// older client) and the "Run" key. Every product key is used in the registry view of a 32-bit
// program (KEY_WOW64_32KEY), so the x86 release and the x64 test build see the same keys.
// String values are written with their terminating zero; readers take values with or without it.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/core/registry_util.h"
#include "foundation/core/scoped_handle.h"

namespace quenta::product {

constexpr wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The product's uninstall key, by its name below kUninstallRoot.
constexpr wchar_t ProductUninstallKey[] = L"qvpc";
// Its name in earlier versions of the product.
constexpr wchar_t kLegacyKeyName[] = L"mvpc";
constexpr REGSAM kProductView = KEY_WOW64_32KEY;

// What the programs know about an installed product; copied by value.
struct ProductInfo {
  std::wstring display_name;     // "DisplayName"
  std::wstring product_name;     // "DisplayName" as well
  std::wstring publisher;        // "Publisher"
  std::wstring install_date;     // "InstallDate"
  std::wstring display_version;  // "DisplayVersion"
  std::wstring install_path;     // "InstallPath"
};

// Writes a REG_SZ value including its terminating zero. True on success.
bool WriteRegString(HKEY key, const wchar_t* name, const std::wstring& value);

// Opens HKLM\<kUninstallRoot>\<keyName> (product view) with `access`; an empty owner when it
// fails.
ScopedRegKey OpenUninstallKey(const std::wstring& keyName, REGSAM access);

// Reads one REG_SZ value (name compared without case) of the uninstall key `keyName`.
// True when the key could be opened, also when the value was not found (out then untouched).
bool ReadUninstallKeyValue(const std::wstring& keyName, const std::wstring& valueName,
                           std::wstring* out);

// Reads the uninstall key `keyName` into `product`. False (product untouched) when the key
// cannot be opened; otherwise every value found replaces its field and the rest stay.
bool LoadProductInfo(const std::wstring& keyName, ProductInfo* product);

// Deletes the subkey `subkey` of the open key `root` with everything below it, deepest keys
// first. Keys that cannot be deleted are skipped and the others still tried. `view` is the
// registry view the root was opened in (KEY_WOW64_32KEY or KEY_WOW64_64KEY, or 0).
// True when the subkey is gone afterwards because this call removed it.
bool DeleteRegKeyTree(HKEY root, const std::wstring& subkey, REGSAM view = kProductView);

}  // namespace quenta::product
