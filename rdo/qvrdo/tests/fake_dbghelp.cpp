// A DBGHELP.DLL whose MiniDumpWriteDump fails as a full disk would, after saying it was called
// (a file "fake_dbghelp.called" beside itself). For the crash handler's failure test only.
#include <windows.h>

#include <cwchar>

namespace {

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI
    MiniDumpWriteDump(HANDLE, DWORD, HANDLE, int, void*, void*, void*) {
  wchar_t marker[MAX_PATH + 32] = {};
  GetModuleFileNameW(ThisModule(), marker, MAX_PATH);
  wchar_t* slash = wcsrchr(marker, L'\\');
  wcscpy(slash != nullptr ? slash + 1 : marker, L"fake_dbghelp.called");
  HANDLE file =
      CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}
