// The install folder's access rights. Program Files protects the programs in it from other
// users; an install folder elsewhere (the fixed "D:\qvpc") gets the same protection, except
// for the few items the programs write as the user.
#pragma once

#include <string>
#include <vector>

namespace setup {

// An item below the install folder that the programs write with the user's rights.
struct UserWritableItem {
  const wchar_t* name;
  bool folder;
};
// The launcher's log folder, the updater's and the remote desktop manager's log files and the
// session database "rdo" with its rollback journal "rdo-journal". None holds a program, and
// nothing there is run or loaded: the updater's work folders ("temp") are written by its
// elevated copy only, so they stay protected like the rest of the folder.
const std::vector<UserWritableItem>& UserWritableItems();

// True when `folder` lies inside (or is) one of `roots`, compared as the file system compares
// names. Pure, for tests.
bool IsInsideAnyFolder(const std::wstring& folder, const std::vector<std::wstring>& roots);
// The system's program-files folders (native, x86 and the process's own view).
std::vector<std::wstring> ProgramFilesRoots();

// One access list the protection sets: the item's path, the list in the system's SDDL text,
// and whether the list is protected from the parent's entries (otherwise it adds to them).
struct AccessListChange {
  std::wstring path;
  std::wstring sddl;
  bool is_protected;
};
// The access lists ProtectInstallFolder sets on `folder` and its items, in order.
std::vector<AccessListChange> InstallFolderAccessLists(const std::wstring& folder);

// Gives `folder` the protection Program Files has: a protected access list with full control
// for administrators and SYSTEM and read and execute for users, inherited by everything in the
// folder; then each user-writable item (created when missing, files empty) also gets the users'
// modify right. False, with the reason logged, when an access list could not be set.
bool ProtectInstallFolder(const std::wstring& folder);

}  // namespace setup
