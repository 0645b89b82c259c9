// The controller singleton of setup and of uninstall: module handle, observer subject, program
// paths and the installed-product record. The installer's extra members (64-bit flag, fixed
// drives, current-product flag) are filled only by Init/LoadInstalledProduct, which the
// uninstaller never calls.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/core/locks_subject.h"
#include "foundation/product/product_registry.h"

namespace setup {

// Paths of the running program, filled once at start-up by InitPaths.
struct AppPaths {
  std::wstring exe_path;        // full path of the executable
  std::wstring exe_folder;      // exe_path before its last backslash
  std::wstring skin_folder;     // exe_folder + "\skin\"
  std::wstring configure_path;  // exe_folder + "\configure"
};

class CUIModuleController {
 public:
  // The one controller of the program (setup's, or uninstall's in that program); safe to call
  // from any thread. Never null. The window base reaches its subject through this form
  // (window_base/window_impl_wrap.h).
  static CUIModuleController* Instance();
  virtual ~CUIModuleController() = default;
  CUIModuleController(const CUIModuleController&) = delete;
  CUIModuleController& operator=(const CUIModuleController&) = delete;

  void InitPaths();
  // Reads the uninstall key `keyName` into `product`; false (untouched) when it cannot be opened.
  bool LoadProductInfo(const std::wstring& keyName, quenta::product::ProductInfo* product);
  quenta::product::ProductInfo GetProductInfo() const { return product_; }
  const AppPaths& paths() const { return paths_; }
  HINSTANCE module() const { return module_; }
  void set_module(HINSTANCE module) { module_ = module; }
  CMVSubject* subject() { return &subject_; }
  quenta::product::ProductInfo* mutable_product() { return &product_; }

  // Installer only. Stores the handle, fills the paths, the fixed drives and the 64-bit flag.
  bool Init(HINSTANCE instance);
  // Installer only. The product becomes the current key's record ("qvpc") when it exists,
  // else the older client's ("mvpc"), else stays empty.
  bool LoadInstalledProduct();
  // The letters of the fixed drives, in alphabetical order ("CD").
  static std::wstring GetFixedDrives();
  std::wstring GetFixedDriveLetters() const { return fixed_drives_; }
  bool is_64bit_windows() const { return is_64bit_windows_ != 0; }
  bool has_current_product() const { return has_current_product_ != 0; }

 private:
  CUIModuleController() = default;

  HINSTANCE module_ = nullptr;
  CMVSubject subject_;
  AppPaths paths_;
  quenta::product::ProductInfo product_;
  int is_64bit_windows_ = 0;
  std::wstring fixed_drives_;
  int has_current_product_ = 0;
};

}  // namespace setup
