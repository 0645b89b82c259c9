// The product's uninstall key for tests that point it at their own install folder.
#pragma once

#include <string>

namespace quenta::test {

// Saves what the product's uninstall key holds (InstallPath, DisplayVersion) when made, and puts
// it back when it goes; a value or key that was not there is removed again. Tests using it hold the
// ctest lock product_install.
class ScopedProductKey {
 public:
  ScopedProductKey();
  ~ScopedProductKey();
  ScopedProductKey(const ScopedProductKey&) = delete;
  ScopedProductKey& operator=(const ScopedProductKey&) = delete;

  // Writes InstallPath and DisplayVersion, creating the key; false when it cannot.
  bool Set(const std::wstring& installPath, const std::wstring& version) const;
  // Writes InstallPath alone, creating the key; false when it cannot.
  bool SetInstallPath(const std::wstring& installPath) const;

 private:
  bool had_key_ = false;
  bool had_path_ = false;
  bool had_version_ = false;
  std::wstring old_path_;
  std::wstring old_version_;
};

}  // namespace quenta::test
