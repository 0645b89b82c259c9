// Started by the system DLL tests from a folder that also holds DLLs named like system ones.
// Loads its DLLs as the elevated programs do and writes, into the file its argument names, the
// path each one was loaded from, one line per DLL (UTF-16). With a second argument its loader
// fails ("fail": no DLL, "wrong": a DLL without the function): the probe must end with the
// message it would show written to the file instead ("box": shown for real).
#include <windows.h>
#include <iphlpapi.h>
#include <winhttp.h>

#include <string>

#include "foundation/core/system_dlls.h"

namespace {

const wchar_t* g_report = nullptr;

HMODULE NoDll(const std::wstring&) {
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE WrongDll(const std::wstring&) { return GetModuleHandleW(L"kernel32.dll"); }

void RecordPrompt(const wchar_t* text, const wchar_t* caption) {
  const std::wstring line = std::wstring(caption) + L"|" + text;
  const HANDLE out = CreateFileW(g_report, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(out, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(out);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  quenta::LoadDllsFromSystemOnly();
  if (argc < 2) return 2;
  if (argc >= 3) {
    g_report = argv[1];
    const std::wstring mode = argv[2];
    // "box": the real message box, for a test on the screen to read and close.
    if (mode != L"box") quenta::SetMissingDllPromptForTesting(&RecordPrompt);
    quenta::SetDelayLoaderForTesting(mode == L"wrong" ? &WrongDll : &NoDll);
    WinHttpCheckPlatform();  // delay-loaded: does not come back
    return 5;
  }
  WinHttpCheckPlatform();  // delay-loaded
  ULONG size = 0;
  GetAdaptersInfo(nullptr, &size);  // delay-loaded
  quenta::LoadSystemLibrary(L"msftedit.dll");
  std::wstring lines;
  for (const wchar_t* name : {L"winhttp.dll", L"iphlpapi.dll", L"msftedit.dll"}) {
    wchar_t path[MAX_PATH] = {};
    const HMODULE module = GetModuleHandleW(name);
    if (module != nullptr) GetModuleFileNameW(module, path, MAX_PATH);
    lines += module != nullptr ? path : L"(not loaded)";
    lines += L"\n";
  }
  const HANDLE out = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const BOOL ok = WriteFile(out, lines.data(), static_cast<DWORD>(lines.size() * sizeof(wchar_t)),
                            &written, nullptr);
  CloseHandle(out);
  if (!ok) return 4;
  return 0;
}
