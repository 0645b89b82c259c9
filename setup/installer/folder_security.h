// The install folder's access rights. Every install folder (in Program Files or the fixed
// "D:\qvpc", which a user may have made beforehand) is taken over by administrators and
// protected as Program Files is, except for the few items the programs write as the user.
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

// One access list the protection sets: the item's path, its owner and list in the system's
// SDDL text, and whether the list is protected from the parent's entries (otherwise it holds
// the parent's inheritable entries, marked inherited, after its own).
struct AccessListChange {
  std::wstring path;
  std::wstring sddl;
  bool is_protected;
};
// The access lists ProtectInstallFolder sets on `folder` and its user-writable items, in order.
std::vector<AccessListChange> InstallFolderAccessLists(const std::wstring& folder);

// The owner and list an item below the install folder gets when the tree is reset: what it
// inherits from the folder (or, below "log", from "log"), owner Administrators.
std::wstring ResetAccessList(bool folder, bool belowUserWritable);

// False when the volume holding `path` keeps no access lists (FAT32, exFAT: no
// FS_PERSISTENT_ACLS); true when it does or cannot be asked.
bool VolumeKeepsAccessLists(const std::wstring& path);
// Tests replace the volume question; null restores the real one.
void SetVolumeCheckForTesting(bool (*check)(const std::wstring& path));

// What the user is told when a folder is refused (a silent install logs it).
extern const wchar_t kNoAccessListsMessage[];
extern const wchar_t kFolderIsLinkMessage[];
extern const wchar_t kCannotTakeOverMessage[];

// Takes the install folder over and gives it the protection Program Files has, for every
// install folder (Program Files included) and before anything is extracted into it:
// - refused when its volume keeps no access lists, or it is itself a link;
// - the folder gets owner Administrators and a protected list (administrators and SYSTEM full
//   control, users read and run, inherited by what it holds);
// - every item already in it is reset (owner Administrators, only inherited entries), opened
//   without following links: a link (junction, mount point, symbolic link) or a file with more
//   than one name is removed, never followed, and logged;
// - each user-writable item is created when missing (files empty), or removed and created
//   again when it is a link or a hard link, and gets the users' modify right.
// Nothing is set through a path that follows a link: each list is written on the handle that
// opened the item. False, with the reason logged and the user's text in `refusal` when given,
// when the folder is refused or a list could not be set.
bool ProtectInstallFolder(const std::wstring& folder, std::wstring* refusal = nullptr);

}  // namespace setup
