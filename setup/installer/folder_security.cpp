#include "setup/installer/folder_security.h"

#include <windows.h>
#include <shlobj.h>

#include "foundation/core/file_util.h"
#include "foundation/core/link_safe_file.h"
#include "foundation/core/path_guard.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "setup/installer/setup_log.h"

namespace setup {

const wchar_t kNoAccessListsMessage[] =
    L"所选文件夹所在的磁盘（FAT32或exFAT格式）不能设置访问权限，安装后其他用户可以改动其中的程序。"
    L"请选择NTFS格式磁盘上的文件夹。";
const wchar_t kFolderIsLinkMessage[] =
    L"安装目录是一个链接（挂载点或符号链接），不能安装到这里。请选择其他文件夹。";
const wchar_t kCannotTakeOverMessage[] =
    L"无法取得安装目录及其中文件的所有权和访问权限，不能安装到这里。请选择其他文件夹。";

namespace {

// Owner Administrators. Administrators and SYSTEM: full control; users: read and execute
// (0x1200a9); inherited by files and folders. "P" protects the list from the parent's entries,
// as Program Files is.
constexpr wchar_t kProtectedFolder[] =
    L"O:BAD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
// What an item inherits from that list, written out: the lists are written on each item's own
// handle, so the system's propagation (which walks by name) never runs.
constexpr wchar_t kInheritedByFile[] = L"(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)";
constexpr wchar_t kInheritedByFolder[] =
    L"(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)";
// Users: modify (read, write, execute, delete; 0x1301bf), before what the item inherits.
constexpr wchar_t kUserModifyFolder[] = L"(A;OICI;0x1301bf;;;BU)";
constexpr wchar_t kUserModifyFile[] = L"(A;;0x1301bf;;;BU)";
// Below "log" the users' modify right is inherited too.
constexpr wchar_t kUserModifyInheritedByFile[] = L"(A;ID;0x1301bf;;;BU)";
constexpr wchar_t kUserModifyInheritedByFolder[] = L"(A;OICIID;0x1301bf;;;BU)";

// Enough to reset an item; backup semantics with the restore privilege lets an administrator
// in whatever list the item had. No delete access: a program may hold the file open without
// sharing that.
constexpr DWORD kResetAccess =
    WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr DWORD kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

bool (*g_volume_check)(const std::wstring&) = nullptr;

std::wstring WithoutTrailingSlash(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

std::wstring UserWritableList(bool folder) {
  return std::wstring(L"O:BAD:AI") + (folder ? kUserModifyFolder : kUserModifyFile) +
         (folder ? kInheritedByFolder : kInheritedByFile);
}

const UserWritableItem* FindUserWritable(const std::wstring& name) {
  for (const UserWritableItem& item : UserWritableItems()) {
    if (EqualsNoCase(name, item.name)) return &item;
  }
  return nullptr;
}

bool Write(HANDLE item, const std::wstring& path, const std::wstring& sddl) {
  const DWORD status = quenta::WriteSecurity(item, path, sddl);
  if (status != ERROR_SUCCESS) {
    SetupLog(L"cannot set the owner and access list of %s: %s", path.c_str(),
             Win32ErrorText(status).c_str());
    return false;
  }
  return true;
}

// Removes an item that is a link or a hard link, through the handle that found it.
bool RemoveUnsafe(HANDLE item, const std::wstring& path, const quenta::ItemFacts& facts) {
  const bool removed = quenta::DeleteByHandle(item);
  const DWORD error = GetLastError();
  if (facts.is_link()) {
    SetupLog(L"%s is a link: %s, never followed", path.c_str(),
             removed ? L"removed" : L"cannot be removed");
  } else {
    SetupLog(L"%s has %lu names (a hard link): %s", path.c_str(), facts.links,
             removed ? L"this name removed" : L"cannot be removed");
  }
  if (!removed) SetupLog(L"removing %s failed: %s", path.c_str(), Win32ErrorText(error).c_str());
  return removed;
}

// Resets every item below the held folder `folder` (at `path`); true when all went well.
bool ResetBelow(HANDLE folder, const std::wstring& path, bool belowUserWritable, int depth) {
  std::vector<std::wstring> names;
  if (!quenta::ListFolder(folder, &names)) {
    SetupLog(L"cannot list %s: %s", path.c_str(), Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  bool ok = true;
  for (const std::wstring& name : names) {
    const std::wstring child = path + L"\\" + name;
    quenta::ItemFacts facts;
    quenta::ScopedHandle item =
        quenta::OpenNoFollow(child, kResetAccess | FILE_LIST_DIRECTORY, OPEN_EXISTING, &facts);
    if (!item) item = quenta::OpenNoFollow(child, kResetAccess, OPEN_EXISTING, &facts);
    if (!item) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) continue;
      SetupLog(L"cannot open %s: %s", child.c_str(), Win32ErrorText(GetLastError()).c_str());
      ok = false;
      continue;
    }
    if (!facts.is_plain()) {
      // Opened again to delete it: the held folder keeps the name in place, and whatever the
      // name holds now is removed itself.
      item.reset();  // it shares no delete access, not even with this process
      item = quenta::OpenNoFollow(child, kDeleteAccess, OPEN_EXISTING, nullptr);
      if (!item || !RemoveUnsafe(item.get(), child, facts)) ok = false;
      continue;
    }
    // The user-writable items at the top get their own lists afterwards.
    const UserWritableItem* writable = depth == 0 ? FindUserWritable(name) : nullptr;
    if (writable) {
      if (!Write(item.get(), child, UserWritableList(facts.is_folder()))) ok = false;
    } else if (!Write(item.get(), child, ResetAccessList(facts.is_folder(), belowUserWritable))) {
      ok = false;
    }
    if (facts.is_folder()) {
      if (depth > 64) {
        SetupLog(L"%s lies too deep to reset", child.c_str());
        ok = false;
        continue;
      }
      if (!ResetBelow(item.get(), child, belowUserWritable || writable != nullptr, depth + 1)) {
        ok = false;
      }
    }
  }
  return ok;
}

// Opens a user-writable item, creating it when missing; a link or hard link in its place is
// removed and the item made again.
quenta::ScopedHandle OpenUserWritable(const std::wstring& path, bool folder) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (folder && !CreateDirectoryW(path.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      SetupLog(L"cannot create %s: %s", path.c_str(), Win32ErrorText(GetLastError()).c_str());
      return quenta::ScopedHandle();
    }
    quenta::ItemFacts facts;
    // An existing file keeps its content: the log or the user's session database.
    quenta::ScopedHandle item =
        quenta::OpenNoFollow(path, kResetAccess, folder ? OPEN_EXISTING : OPEN_ALWAYS, &facts);
    if (!item) {
      SetupLog(L"cannot open %s: %s", path.c_str(), Win32ErrorText(GetLastError()).c_str());
      return item;
    }
    if (facts.is_plain() && facts.is_folder() == folder) return item;
    if (facts.is_plain()) {
      SetupLog(L"%s is a %s where a %s belongs: it stays, and the install stops", path.c_str(),
               facts.is_folder() ? L"folder" : L"file", folder ? L"folder" : L"file");
      return quenta::ScopedHandle();
    }
    item.reset();
    item = quenta::OpenNoFollow(path, kDeleteAccess, OPEN_EXISTING, nullptr);
    if (!item || !RemoveUnsafe(item.get(), path, facts)) return quenta::ScopedHandle();
  }
  SetupLog(L"%s came back as a link", path.c_str());
  return quenta::ScopedHandle();
}

bool RealVolumeCheck(const std::wstring& path) {
  wchar_t root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH)) return true;
  DWORD flags = 0;
  if (!GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return true;
  return (flags & FS_PERSISTENT_ACLS) != 0;
}

}  // namespace

bool VolumeKeepsAccessLists(const std::wstring& path) {
  return g_volume_check ? g_volume_check(path) : RealVolumeCheck(path);
}

void SetVolumeCheckForTesting(bool (*check)(const std::wstring& path)) { g_volume_check = check; }

std::wstring ResetAccessList(bool folder, bool belowUserWritable) {
  std::wstring sddl = L"O:BAD:AI";
  if (belowUserWritable) sddl += folder ? kUserModifyInheritedByFolder : kUserModifyInheritedByFile;
  return sddl + (folder ? kInheritedByFolder : kInheritedByFile);
}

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
    changes.push_back({base + L"\\" + item.name, UserWritableList(item.folder), false});
  }
  return changes;
}

bool ProtectInstallFolder(const std::wstring& folder, std::wstring* refusal) {
  const std::wstring base = WithoutTrailingSlash(folder);
  auto refuse = [&](const wchar_t* text) {
    if (refusal) *refusal = text;
    return false;
  };
  if (!VolumeKeepsAccessLists(base)) {
    SetupLog(L"the volume of %s keeps no access lists (FAT32, exFAT): refused", base.c_str());
    return refuse(kNoAccessListsMessage);
  }
  // Whatever list a user gave his folder and its items, administrators may take them over.
  for (const wchar_t* privilege : {SE_BACKUP_NAME, SE_RESTORE_NAME, SE_TAKE_OWNERSHIP_NAME}) {
    if (!quenta::EnablePrivilege(privilege)) SetupLog(L"the privilege %s is not held", privilege);
  }
  quenta::ItemFacts facts;
  quenta::ScopedHandle top =
      quenta::OpenNoFollow(base, kResetAccess | FILE_LIST_DIRECTORY, OPEN_EXISTING, &facts);
  if (!top) {
    SetupLog(L"the install folder %s cannot be opened: %s", base.c_str(),
             Win32ErrorText(GetLastError()).c_str());
    return refuse(kCannotTakeOverMessage);
  }
  if (!facts.is_folder() || facts.is_link()) {
    SetupLog(L"the install folder %s is %s: refused", base.c_str(),
             facts.is_link() ? L"a link" : L"no folder");
    return refuse(facts.is_link() ? kFolderIsLinkMessage : kCannotTakeOverMessage);
  }
  // The folder's own list first: from then on no other user can add an item to it.
  if (!Write(top.get(), base, kProtectedFolder)) return refuse(kCannotTakeOverMessage);
  if (!ResetBelow(top.get(), base, false, 0)) {
    SetupLog(L"the items in %s could not all be taken over: refused", base.c_str());
    return refuse(kCannotTakeOverMessage);
  }
  bool ok = true;
  for (const UserWritableItem& item : UserWritableItems()) {
    const std::wstring path = base + L"\\" + item.name;
    quenta::ScopedHandle handle = OpenUserWritable(path, item.folder);
    if (!handle || !Write(handle.get(), path, UserWritableList(item.folder))) ok = false;
  }
  if (!ok) return refuse(kCannotTakeOverMessage);
  return true;
}

}  // namespace setup
