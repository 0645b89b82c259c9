/*
 * Undoes an install's traces and reads back what an install left behind, so a test can compare
 * registry values, links and files with what it expects. The registry readers all pass through
 * ReadRawValue, and ReadText turns its bytes into a string for the product and Run key readers.
 * Failures come back as results, such as false, "<missing>", an empty string or STILL_ACTIVE, and
 * cleanup skips what is not there. RunAndWait changes this process's environment for a moment, so
 * its calls must not overlap on several threads.
 */
#include "setup/installer/tests/setup_test_util.h"

#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "foundation/product/product_registry.h"
#include "setup/common/setup_paths.h"
#include "tests/support/test_support.h"

namespace setup::test {

using quenta::product::DeleteRegKeyTree;
using quenta::product::kLegacyKeyName;
using quenta::product::kProductView;
using quenta::product::kRunKey;
using quenta::product::kUninstallRoot;
using quenta::product::ProductUninstallKey;

void RemoveInstallTraces(const std::wstring& folder) {
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | kProductView, &root) ==
      ERROR_SUCCESS) {
    DeleteRegKeyTree(root, ProductUninstallKey);
    DeleteRegKeyTree(root, kLegacyKeyName);
    RegCloseKey(root);
  }
  // Windows has the Run key in both views; a fresh Wine prefix lacks the 32-bit one.
  HKEY run = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS | kProductView,
                      nullptr, &run, nullptr) == ERROR_SUCCESS) {
    RegDeleteValueW(run, L"tenrik");
    RegDeleteValueW(run, L"mvpc");
    RegCloseKey(run);
  }
  // A link is removed only when its folder was found. With an empty base the paths would start at
  // the root of the current drive, and RemoveTree would be given "\Quenta".
  std::wstring desktop, programs, quickLaunch;
  if (GetDesktopDir(&desktop)) DeleteFileW((desktop + L"\\Quenta.lnk").c_str());
  if (GetCommonProgramsDir(&programs)) quenta::test::RemoveTree(programs + L"\\Quenta");
  if (GetQuickLaunchDir(&quickLaunch)) {
    DeleteFileW((quickLaunch + L"\\User Pinned\\TaskBar\\Quenta.lnk").c_str());
  }
  if (!folder.empty()) quenta::test::RemoveTree(folder);
}

bool ReadRawValue(const std::wstring& path, const wchar_t* name, DWORD* type, std::string* bytes) {
  HKEY key = nullptr;
  // The view is named outright so that a 64-bit test reads the same keys as a 32-bit one.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD size = 0;
  // Without a buffer the call only reports the type and the size in bytes; the second call fetches
  // the data.
  LSTATUS status = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    bytes->assign(size, '\0');
    status =
        RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<BYTE*>(&(*bytes)[0]), &size);
    bytes->resize(size);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

namespace {

std::wstring ReadText(const std::wstring& path, const wchar_t* name) {
  DWORD type = 0;
  std::string bytes;
  // A value of another type also counts as missing, while an empty REG_SZ gives an empty string.
  if (!ReadRawValue(path, name, &type, &bytes) || type != REG_SZ) return L"<missing>";
  // Two bytes make one wchar_t: "Quenta" stored with its terminator is 14 bytes, so 7 characters,
  // and the loop cuts it to 6. A value stored without a terminator stays whole.
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

}  // namespace

std::wstring ReadProductValue(const wchar_t* name) {
  return ReadText(std::wstring(kUninstallRoot) + L"\\" + ProductUninstallKey, name);
}

std::wstring ReadRunValue(const wchar_t* name) { return ReadText(kRunKey, name); }

std::wstring ShortcutTarget(const std::wstring& linkPath) {
  std::wstring target;
  // Both interfaces must be released before CoUninitialize, which may unload the server behind
  // them.
  CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ))) {
        wchar_t buffer[MAX_PATH] = {};
        // The raw path is the one stored in the link, with environment variables unexpanded. The
        // link is not resolved, so the target need not exist.
        if (SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) target = buffer;
      }
      file->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return target;
}

bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

DWORD RunAndWait(const std::wstring& program, const std::wstring& arguments, DWORD waitMs,
                 const wchar_t* promptLog) {
  std::wstring command = L"\"" + program + L"\"";
  if (!arguments.empty()) command += L" " + arguments;
  // CreateProcessW may write to its command line, so it gets a terminated, mutable copy.
  std::vector<wchar_t> buffer(command.begin(), command.end());
  buffer.push_back(L'\0');
  // The child copies the environment when it is created, so the variable is set before the start
  // and can be cleared right after it.
  if (promptLog) SetEnvironmentVariableW(L"QUENTA_SETUP_PROMPT_LOG", promptLog);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(L"QUENTA_SETUP_PROMPT_LOG", nullptr);
  if (!started) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, waitMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    // The kill code 99 is not returned: `code` stays STILL_ACTIVE (259), the same result as a
    // failed start.
    TerminateProcess(process.hProcess, 99);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

std::wstring DefaultInstallFolder() {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return std::wstring(buffer) + L"\\qvpc";
}

}  // namespace setup::test
