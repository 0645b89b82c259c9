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

void ShowMissingDllBox(const wchar_t* text, const wchar_t* caption) {
  MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

SystemLibraryLoader g_loader = &LoadSystemLibrary;
MissingDllPrompt g_missingPrompt = &ShowMissingDllBox;

std::wstring WideName(const char* text) {
  std::wstring name;
  for (const char* c = text; c != nullptr && *c != '\0' && name.size() < MAX_PATH; ++c) {
    name += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  }
  return name;
}

// The program cannot go on without the DLL. An exception here would end it without a word,
// and falling back to a search by name could load a planted copy.
[[noreturn]] void EndForMissingDll(const std::wstring& dll, const char* function) {
  std::wstring text = L"无法加载系统组件 " + dll;
  if (function != nullptr) text += L" 中的 " + WideName(function);
  text += L"，程序无法继续运行。请确认Windows系统文件完整后重新运行。";
  g_missingPrompt(text.c_str(), L"错误");
  ExitProcess(kMissingSystemDllExitCode);
}

// The toolchain's delay-load helper asks this before it loads a delay-loaded DLL by its bare
// name: the system folder's copy is loaded by full path instead, whatever the search order.
// Null would make the helper search by name, so a failed load ends the program here.
FARPROC WINAPI LoadDelayedFromSystemFolder(unsigned notice, PDelayLoadInfo info) {
  if (notice != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) return nullptr;
  const std::wstring name = WideName(info->szDll);
  const HMODULE module = g_loader(name);
  if (module == nullptr) EndForMissingDll(name, nullptr);
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(module));
}

// The helper's failure notice: the DLL lacks a function (an older system), or it could not be
// loaded at all.
FARPROC WINAPI EndOnDelayLoadFailure(unsigned notice, PDelayLoadInfo info) {
  const std::wstring name = info != nullptr ? WideName(info->szDll) : std::wstring(L"?");
  const char* function = nullptr;
  if (notice == dliFailGetProc && info != nullptr && info->dlp.fImportByName) {
    function = info->dlp.szProcName;
  }
  EndForMissingDll(name, function);
}

}  // namespace

SystemLibraryLoader SetDelayLoaderForTesting(SystemLibraryLoader loader) {
  const SystemLibraryLoader previous = g_loader;
  g_loader = loader != nullptr ? loader : &LoadSystemLibrary;
  return previous;
}

MissingDllPrompt SetMissingDllPromptForTesting(MissingDllPrompt prompt) {
  const MissingDllPrompt previous = g_missingPrompt;
  g_missingPrompt = prompt != nullptr ? prompt : &ShowMissingDllBox;
  return previous;
}

}  // namespace quenta

// Replace the toolchain's empty hooks wherever this unit is linked (every program that calls
// LoadDllsFromSystemOnly or LoadSystemLibrary).
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = quenta::LoadDelayedFromSystemFolder;
PfnDliHook __pfnDliFailureHook2 = quenta::EndOnDelayLoadFailure;
}
