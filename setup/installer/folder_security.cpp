#include "setup/installer/folder_security.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "foundation/core/file_util.h"
#include "foundation/core/path_guard.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "setup/installer/setup_log.h"

namespace setup {

namespace {

// Administrators and SYSTEM: full control; users: read and execute (0x1200a9); inherited by
// files and folders. "P" protects the list from the parent's entries, as Program Files is.
constexpr wchar_t kProtectedFolder[] =
    L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
// Users: modify (read, write, execute, delete; 0x1301bf), added to what the item inherits.
constexpr wchar_t kUserModifyFolder[] = L"D:AI(A;OICI;0x1301bf;;;BU)";
constexpr wchar_t kUserModifyFile[] = L"D:AI(A;;0x1301bf;;;BU)";

bool SetDacl(const AccessListChange& change) {
  const std::wstring& path = change.path;
  const bool protect = change.is_protected;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(change.sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    SetupLog(L"cannot build an access list: %s", Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  DWORD status = ERROR_INVALID_SECURITY_DESCR;
  if (GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present) {
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        (protect ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    std::wstring name = path;  // the call takes a writable string
    status = SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
  }
  LocalFree(descriptor);
  if (status != ERROR_SUCCESS) {
    SetupLog(L"cannot set the access list of %s: %s", path.c_str(), Win32ErrorText(status).c_str());
    return false;
  }
  return true;
}

bool EnsureItem(const std::wstring& path, bool folder) {
  if (folder) return CreateDirectoryPath(path);
  // An existing file keeps its content: the log or the user's session database.
  const quenta::ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    SetupLog(L"cannot create %s: %s", path.c_str(), Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  return true;
}

std::wstring WithoutTrailingSlash(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

}  // namespace

const std::vector<UserWritableItem>& UserWritableItems() {
  static const std::vector<UserWritableItem> items = {
      {L"log", true},
      {L"qvup.log", false},
      {L"qvrdo.log", false},
      {L"rdo", false},
      // The session database's rollback journal: users may not add files to the folder, so it
      // exists from the install on, and qvrdo empties it instead of deleting it (journal mode
      // TRUNCATE).
      {L"rdo-journal", false},
  };
  return items;
}

bool IsInsideAnyFolder(const std::wstring& folder, const std::vector<std::wstring>& roots) {
  const std::wstring path = WithoutTrailingSlash(folder);
  for (const std::wstring& root : roots) {
    const std::wstring base = WithoutTrailingSlash(root);
    if (base.empty()) continue;
    if (EqualsNoCase(base, path) || quenta::IsPathInside(base, path)) return true;
  }
  return false;
}

std::vector<std::wstring> ProgramFilesRoots() {
  std::vector<std::wstring> roots;
  for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86}) {
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
      roots.push_back(buffer);
    }
  }
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"ProgramW6432", buffer, MAX_PATH);
  if (n > 0 && n < MAX_PATH) roots.push_back(buffer);
  return roots;
}

std::vector<AccessListChange> InstallFolderAccessLists(const std::wstring& folder) {
  const std::wstring base = WithoutTrailingSlash(folder);
  std::vector<AccessListChange> changes = {{base, kProtectedFolder, true}};
  for (const UserWritableItem& item : UserWritableItems()) {
    changes.push_back(
        {base + L"\\" + item.name, item.folder ? kUserModifyFolder : kUserModifyFile, false});
  }
  return changes;
}

bool ProtectInstallFolder(const std::wstring& folder) {
  const std::wstring base = WithoutTrailingSlash(folder);
  const DWORD attributes = GetFileAttributesW(base.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetupLog(L"the install folder %s is missing", base.c_str());
    return false;
  }
  bool ok = true;
  for (const UserWritableItem& item : UserWritableItems()) {
    if (!EnsureItem(base + L"\\" + item.name, item.folder)) ok = false;
  }
  // The folder's own list first: the items' lists add to what they inherit from it.
  for (const AccessListChange& change : InstallFolderAccessLists(base)) {
    if (!SetDacl(change)) {
      if (change.is_protected) return false;
      ok = false;
    }
  }
  return ok;
}

}  // namespace setup
