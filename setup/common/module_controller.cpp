#include "setup/common/module_controller.h"

namespace setup {

CUIModuleController& CUIModuleController::Instance() {
  // Function-local statics are created once, under the runtime's own lock.
  static CUIModuleController controller;
  return controller;
}

void CUIModuleController::InitPaths() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH + 1);
  paths_.exe_path.assign(buffer, n > MAX_PATH ? MAX_PATH : n);
  const size_t slash = paths_.exe_path.find_last_of(L'\\');
  paths_.exe_folder =
      slash == std::wstring::npos ? std::wstring() : paths_.exe_path.substr(0, slash);
  paths_.skin_folder = paths_.exe_folder + L"\\skin\\";
  paths_.configure_path = paths_.exe_folder + L"\\configure";
}

bool CUIModuleController::LoadProductInfo(const std::wstring& keyName, ProductInfo* product) {
  return setup::LoadProductInfo(keyName, product);
}

bool CUIModuleController::Init(HINSTANCE instance) {
  module_ = instance;
  InitPaths();
  fixed_drives_ = GetFixedDrives();
  SYSTEM_INFO info = {};
  using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  auto native = kernel ? reinterpret_cast<NativeInfoFn>(
                             reinterpret_cast<void*>(GetProcAddress(kernel, "GetNativeSystemInfo")))
                       : nullptr;
  if (native) {
    native(&info);
  } else {
    GetSystemInfo(&info);
  }
  is_64bit_windows_ = (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                       info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64)
                          ? 1
                          : 0;
  return true;
}

bool CUIModuleController::LoadInstalledProduct() {
  LoadProductInfo(kLegacyKeyName, &product_);
  has_current_product_ = 0;
  ProductInfo current;
  if (LoadProductInfo(kProductKeyName, &current)) {
    product_ = current;
    has_current_product_ = 1;
  }
  return true;
}

std::wstring CUIModuleController::GetFixedDrives() {
  std::wstring letters;
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_FIXED) letters += letter;
  }
  return letters;
}

}  // namespace setup
