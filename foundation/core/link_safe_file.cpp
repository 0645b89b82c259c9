#include "foundation/core/link_safe_file.h"

#include <windows.h>
#include <sddl.h>

#include <atomic>

#include "foundation/core/internal_log.h"

namespace quenta {

namespace {

std::atomic<ItemFactsHook> g_facts_hook{nullptr};
std::atomic<SecurityHook> g_security_hook{nullptr};

// Never FILE_SHARE_DELETE: while a handle is held the item cannot be renamed, deleted or
// replaced by a link under the same name.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool IsDots(const wchar_t* name, size_t length) {
  return (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.');
}

bool ClearReadOnly(HANDLE item) {
  FILE_BASIC_INFO basic = {};
  if (!GetFileInformationByHandleEx(item, FileBasicInfo, &basic, sizeof(basic))) return false;
  if (!(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) return true;
  basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(item, FileBasicInfo, &basic, sizeof(basic)) != FALSE;
}

// Deletes what lies below the held folder `folder` (at `path`); true when all of it went.
bool DeleteBelow(HANDLE folder, const std::wstring& path, const TreeDelete& how, int depth) {
  std::vector<std::wstring> names;
  if (!ListFolder(folder, &names)) {
    if (how.on_failure) how.on_failure(path, GetLastError());
    return false;
  }
  bool all = true;
  for (const std::wstring& name : names) {
    const std::wstring child = path + L"\\" + name;
    ItemFacts facts;
    ScopedHandle item = OpenNoFollow(
        child, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE,
        OPEN_EXISTING, &facts);
    if (!item) {
      // A file another program holds without read sharing: try once without listing rights.
      item = OpenNoFollow(child, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE,
                          OPEN_EXISTING, &facts);
    }
    if (!item) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) continue;  // gone since the listing
      if (how.on_failure) how.on_failure(child, error);
      all = false;
      continue;
    }
    if (how.keep && how.keep(child, facts)) {
      all = false;
      continue;
    }
    if (facts.is_link()) {
      // Removed itself, never entered: it may lead anywhere.
      const bool removed = DeleteByHandle(item.get());
      if (how.on_link) how.on_link(child, removed);
      if (removed && !facts.is_folder() && how.on_file_deleted) how.on_file_deleted(child);
      if (!removed) all = false;
      continue;
    }
    if (facts.is_folder()) {
      // Too deep is a loop or a trap; a path this long is refused by the system anyway.
      if (depth > 64 || !DeleteBelow(item.get(), child, how, depth + 1)) {
        all = false;
        continue;
      }
      if (!how.remove_folders) continue;
      if (!DeleteByHandle(item.get())) {
        if (how.on_failure) how.on_failure(child, GetLastError());
        all = false;
      }
      continue;
    }
    // A file; a hard link loses only this name.
    if (DeleteByHandle(item.get())) {
      if (how.on_file_deleted) how.on_file_deleted(child);
    } else {
      if (how.on_failure) how.on_failure(child, GetLastError());
      all = false;
    }
  }
  return all;
}

}  // namespace

void SetItemFactsHookForTesting(ItemFactsHook hook) { g_facts_hook = hook; }
void SetSecurityHookForTesting(SecurityHook hook) { g_security_hook = hook; }

bool ReadItemFacts(HANDLE item, const std::wstring& path, ItemFacts* facts) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(item, &info)) return false;
  facts->attributes = info.dwFileAttributes;
  facts->links = info.nNumberOfLinks;
  if (ItemFactsHook hook = g_facts_hook.load()) hook(path, facts);
  return true;
}

ScopedHandle OpenNoFollow(const std::wstring& path, DWORD access, DWORD disposition,
                          ItemFacts* facts) {
  // Backup semantics opens folders; it grants nothing beyond the caller's enabled privileges.
  ScopedHandle item(CreateFileW(
      path.c_str(), access | SYNCHRONIZE, kShare, nullptr, disposition,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!item) return item;
  ItemFacts read;
  if (!ReadItemFacts(item.get(), path, &read)) {
    const DWORD error = GetLastError();
    item.reset();
    SetLastError(error);
    return item;
  }
  if (facts) *facts = read;
  return item;
}

DWORD WriteSecurity(HANDLE item, const std::wstring& path, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return GetLastError();
  }
  SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) && owner) {
    what |= OWNER_SECURITY_INFORMATION;
  }
  // On the object alone: SetSecurityInfo would also rewrite the lists of what the folder holds,
  // found by name, following the links a user may have planted there.
  const DWORD status =
      SetKernelObjectSecurity(item, what, descriptor) ? ERROR_SUCCESS : GetLastError();
  LocalFree(descriptor);
  if (status == ERROR_SUCCESS) {
    if (SecurityHook hook = g_security_hook.load()) hook(path, sddl);
  }
  return status;
}

bool DeleteByHandle(HANDLE item) {
  ClearReadOnly(item);
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  if (SetFileInformationByHandle(item, FileDispositionInfo, &disposition, sizeof(disposition))) {
    return true;
  }
  // Wine reports some refusals without an error code.
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

bool ListFolder(HANDLE folder, std::vector<std::wstring>* names) {
  names->clear();
  // 64 KB holds hundreds of entries per call; the loop asks until the listing ends.
  std::vector<BYTE> buffer(64 * 1024);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                      static_cast<DWORD>(buffer.size()))) {
      return GetLastError() == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    const BYTE* at = buffer.data();
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      const size_t length = entry->FileNameLength / sizeof(wchar_t);
      if (!IsDots(entry->FileName, length)) names->emplace_back(entry->FileName, length);
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

bool EnablePrivilege(const wchar_t* name) {
  ScopedHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                        token.receive())) {
    return false;
  }
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) return false;
  // Succeeds also when the token lacks the privilege; that is reported as ERROR_NOT_ALL_ASSIGNED.
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr)) return false;
  return GetLastError() == ERROR_SUCCESS;
}

bool DeleteTreeNoFollow(const std::wstring& folder, const TreeDelete& how) {
  ItemFacts facts;
  ScopedHandle top = OpenNoFollow(
      folder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE,
      OPEN_EXISTING, &facts);
  if (!top) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    if (how.on_failure) how.on_failure(folder, error);
    return false;
  }
  if (facts.is_link() || !facts.is_folder()) {
    if (!how.remove_folders && facts.is_folder()) return true;
    const bool removed = DeleteByHandle(top.get());
    // Read before the callbacks, which log and so overwrite it.
    const DWORD error = removed ? ERROR_SUCCESS : GetLastError();
    if (facts.is_link() && how.on_link) how.on_link(folder, removed);
    if (!removed && how.on_failure) how.on_failure(folder, error);
    return removed;
  }
  bool all = DeleteBelow(top.get(), folder, how, 0);
  if (all && how.remove_folders && !DeleteByHandle(top.get())) {
    const DWORD error = GetLastError();
    CoreLogW(L"cannot remove the folder %s (%lu)", folder.c_str(), error);
    if (how.on_failure) how.on_failure(folder, error);
    all = false;
  }
  return all;
}

}  // namespace quenta
