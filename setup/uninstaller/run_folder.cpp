/*
 * Names, creates, recognises and removes the folder the relocated uninstaller runs from.
 * SystemTempFolder gives the base and NewRunFolderName the last part; joined, they go to
 * CreateRunFolder. IsInRunFolder later recognises such a path from its text alone, and
 * RemoveRunFolder clears the folder, leaving to the next start of Windows what is still in use.
 * The functions share no state beyond the prefix and the access list.
 */
#include "setup/uninstaller/run_folder.h"

#include <windows.h>
#include <objbase.h>
#include <sddl.h>

#include "foundation/core/file_util.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "setup/common/setup_paths.h"
#include "setup/uninstaller/uninstall_log.h"

namespace uninstall {

const wchar_t kRunFolderAccessList[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

namespace {

std::wstring ParentOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Hands `path` to the system for deletion at the next start of Windows.
bool DeleteAtRestart(const std::wstring& path) {
  if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return true;
  setup::UninstallLog(L"cannot have %s deleted at the next start: %s", path.c_str(),
                      Win32ErrorText(GetLastError()).c_str());
  return false;
}

}  // namespace

std::wstring SystemTempFolder() {
  wchar_t windows[MAX_PATH] = {};
  // Unlike GetWindowsDirectoryW, this names the shared Windows folder even in a terminal server
  // session. A result of MAX_PATH or more is the size needed, not a length written.
  const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  std::wstring folder(windows, n);
  // Only a drive root ends in a backslash; removing it avoids a doubled one before Temp.
  if (folder.back() == L'\\') folder.pop_back();
  return folder + L"\\Temp";
}

std::wstring NewRunFolderName() {
  GUID guid = {};
  wchar_t text[64] = {};
  // The returned count includes the terminator, so at least 3 keeps size() - 2 below from
  // wrapping. A GUID's 38 characters become 36, and with the 16 of the prefix the name has 52.
  if (FAILED(CoCreateGuid(&guid)) || StringFromGUID2(guid, text, 64) < 3) return std::wstring();
  std::wstring name(text);
  return kRunFolderPrefix + name.substr(1, name.size() - 2);  // without the braces
}

bool CreateRunFolder(const std::wstring& folder) {
  // RemoveRunFolder makes the same test, so a folder it would refuse to remove is not created
  // either.
  if (setup::SafeDeleteTarget(folder).empty()) {
    setup::UninstallLog(L"refused as a run folder: %s", folder.c_str());
    return false;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRunFolderAccessList, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    setup::UninstallLog(L"cannot build the run folder's access list: %s",
                        Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
  // Fails on anything of that name: a folder made before us is never used.
  const BOOL made = CreateDirectoryW(folder.c_str(), &attributes);
  // Read before LocalFree, which could overwrite the error.
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  if (!made) {
    setup::UninstallLog(L"cannot make the run folder %s: %s", folder.c_str(),
                        Win32ErrorText(error).c_str());
    return false;
  }
  return true;
}

bool IsInRunFolder(const std::wstring& program, const std::wstring& base) {
  const std::wstring folder = ParentOf(program);
  if (folder.empty() || base.empty() || !EqualsNoCase(ParentOf(folder), base)) return false;
  const std::wstring name = GetLastPathPart(folder);
  const size_t prefix = wcslen(kRunFolderPrefix);
  return name.size() > prefix && _wcsnicmp(name.c_str(), kRunFolderPrefix, prefix) == 0;
}

std::vector<std::wstring> RemoveRunFolder(const std::wstring& folder) {
  std::vector<std::wstring> later;
  if (setup::SafeDeleteTarget(folder).empty()) return later;
  {
    // The inner block closes the search handle before RemoveDirectoryW, which an open one would
    // hinder.
    WIN32_FIND_DATAW data = {};
    quenta::ScopedFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find) {
      do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring path = folder + L"\\" + data.cFileName;
        // The running copy cannot be deleted while it runs.
        if (!DeleteFileW(path.c_str()) && DeleteAtRestart(path)) later.push_back(path);
      } while (FindNextFileW(find.get(), &data));
    }
  }
  // Handed over after the files: Windows works through these deletions in order, and the folder
  // must be empty when its turn comes.
  if (!RemoveDirectoryW(folder.c_str()) && DeleteAtRestart(folder)) later.push_back(folder);
  return later;
}

}  // namespace uninstall
