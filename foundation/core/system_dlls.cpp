#include "foundation/core/system_dlls.h"

#include <delayimp.h>

namespace quenta {

bool LoadDllsFromSystemOnly() {
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  SetDefaultDllDirectoriesFn setDefault = nullptr;
  if (kernel != nullptr) {
    // Through void*: a FARPROC takes no arguments, the call takes one.
    setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  }
  if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return true;
  SetDllDirectoryW(L"");
  return false;
}

std::wstring SystemLibraryPath(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L".." ||
      name.find_first_of(L"\\/:") != std::wstring::npos) {
    return std::wstring();
  }
  wchar_t folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  std::wstring path(folder, n);
  if (path.back() != L'\\') path += L'\\';
  return path + name;
}

HMODULE LoadSystemLibrary(const std::wstring& name) {
  const std::wstring path = SystemLibraryPath(name);
  if (path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // The altered search starts at the DLL's own folder, so what it imports in turn is looked
  // for in the system folder first, not beside the program.
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

namespace {

// The toolchain's delay-load helper asks this before it loads a delay-loaded DLL by its bare
// name: the system folder's copy is loaded by full path instead, whatever the search order.
FARPROC WINAPI LoadDelayedFromSystemFolder(unsigned notice, PDelayLoadInfo info) {
  if (notice != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) return nullptr;
  std::wstring name;
  for (const char* c = info->szDll; *c != '\0' && name.size() < MAX_PATH; ++c) {
    name += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  }
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(LoadSystemLibrary(name)));
}

}  // namespace

}  // namespace quenta

// Replaces the toolchain's empty hook wherever this unit is linked (every program that calls
// LoadDllsFromSystemOnly or LoadSystemLibrary).
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = quenta::LoadDelayedFromSystemFolder;
}
