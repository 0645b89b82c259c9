/*
 * Collects in one shared object what the program knows about itself and the machine: paths, module
 * handle, fixed drives, Windows bitness and the installed product. Init and LoadInstalledProduct
 * fill separate parts and do not depend on each other.
 */
#include "setup/common/module_controller.h"

#include "foundation/core/file_util.h"
#include "foundation/core/machine_info.h"

namespace setup {

using quenta::product::ProductInfo;

CUIModuleController* CUIModuleController::Instance() {
  // Function-local statics are created once, under the runtime's own lock.
  static CUIModuleController controller;
  return &controller;
}

void CUIModuleController::InitPaths() {
  paths_.exe_path = GetModulePath();
  // GetDirOfPath keeps the folder's trailing backslash; the paths here are built without it.
  paths_.exe_folder = GetDirOfPath(paths_.exe_path);
  // "C:\app\setup.exe" gives the folder "C:\app\" and then "C:\app". An empty folder is skipped,
  // as pop_back needs at least one character.
  if (!paths_.exe_folder.empty()) paths_.exe_folder.pop_back();
  paths_.skin_folder = paths_.exe_folder + L"\\skin\\";
  paths_.configure_path = paths_.exe_folder + L"\\configure";
}

bool CUIModuleController::LoadProductInfo(const std::wstring& keyName, ProductInfo* product) {
  return quenta::product::LoadProductInfo(keyName, product);
}

bool CUIModuleController::Init(HINSTANCE instance) {
  module_ = instance;
  InitPaths();
  fixed_drives_ = GetFixedDrives();
  is_64bit_windows_ = MachineFacts::GetSystemBits() == 64 ? 1 : 0;
  return true;
}

bool CUIModuleController::LoadInstalledProduct() {
  // Read first as the fallback. The current key's record replaces it as a whole, and only that
  // record sets the flag.
  LoadProductInfo(quenta::product::kLegacyKeyName, &product_);
  has_current_product_ = 0;
  ProductInfo current;
  if (LoadProductInfo(quenta::product::ProductUninstallKey, &current)) {
    product_ = current;
    has_current_product_ = 1;
  }
  return true;
}

std::wstring CUIModuleController::GetFixedDrives() {
  std::wstring letters;
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    // GetDriveTypeW wants the root with its backslash; a letter without a drive gives another type
    // and is passed over.
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_FIXED) letters += letter;
  }
  return letters;
}

}  // namespace setup
