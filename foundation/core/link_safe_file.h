// File operations for elevated programs on folders a user without administrator rights can
// write. Such a user can turn an item into a link (a junction, mount point or symbolic link)
// or a hard link to a file of his choice, so every item is opened itself, never what it leads
// to, and acted on through that handle: its facts are read from the handle, its owner and
// access list are written on the handle, and it is deleted through the handle.
//
// A child is opened by its path below a folder the caller opened with OpenNoFollow and still
// holds: the handles here never share delete access, so a held folder cannot be renamed or
// replaced while the caller works below it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"

namespace quenta {

// What an item opened without following links is.
struct ItemFacts {
  DWORD attributes = 0;  // FILE_ATTRIBUTE_* of the item itself
  DWORD links = 0;       // the names the file has; more than one is a hard link
  bool is_link() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
  bool is_folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // A folder that is no link, or a file that is no link and has one name: what an elevated
  // program may write, set an access list on or descend into.
  bool is_plain() const { return !is_link() && (is_folder() || links == 1); }
};

// Opens the item at `path` itself: a link at its end is opened, never followed; folders open
// as well. `access` and `disposition` as CreateFileW; the share mode is read and write (never
// delete). `facts` (optional) receives what was opened. An invalid handle, with the last error
// set, when the open fails.
ScopedHandle OpenNoFollow(const std::wstring& path, DWORD access, DWORD disposition,
                          ItemFacts* facts);

// The facts of an open item. False, with the last error set, when they cannot be read.
bool ReadItemFacts(HANDLE item, const std::wstring& path, ItemFacts* facts);

// Writes the owner (when the text names one) and the access list given as security descriptor
// text ("O:BAD:PAI(A;OICI;FA;;;BA)...") on the item itself. Nothing is propagated to the items
// in a folder: a walk gives each its own list. The handle needs WRITE_DAC (and WRITE_OWNER for
// an owner). ERROR_SUCCESS or the Win32 error.
DWORD WriteSecurity(HANDLE item, const std::wstring& path, const std::wstring& sddl);

// Deletes the item behind the handle (opened with DELETE and FILE_WRITE_ATTRIBUTES); a
// read-only file loses that attribute first. A link goes itself. False, with the last error
// set, when the system refuses (a folder that is not empty, a file in use).
bool DeleteByHandle(HANDLE item);

// The names in the folder behind the handle (opened with FILE_LIST_DIRECTORY), "." and ".."
// left out. False, with the last error set, when it cannot be listed.
bool ListFolder(HANDLE folder, std::vector<std::wstring>* names);

// Enables a privilege the process token holds (for example SE_RESTORE_NAME); false when the
// token does not hold it.
bool EnablePrivilege(const wchar_t* name);

// How DeleteTreeNoFollow treats the tree.
struct TreeDelete {
  // Folders are removed when they end empty, the top folder too; otherwise only files and
  // links go.
  bool remove_folders = true;
  // Items left in place (and, for folders, not entered). Optional.
  std::function<bool(const std::wstring& path, const ItemFacts& facts)> keep;
  // Told about each file (or file link) deleted. Optional.
  std::function<void(const std::wstring& path)> on_file_deleted;
  // Told about each link found: removed itself (`removed`), never followed. Optional.
  std::function<void(const std::wstring& path, bool removed)> on_link;
  // Told about each item that could not be opened or deleted. Optional.
  std::function<void(const std::wstring& path, DWORD error)> on_failure;
};

// Deletes what lies below `folder`, folder by folder through held handles: a folder is entered
// only when it opened as a plain folder; a link anywhere (the top folder included) is removed
// itself, never followed; a hard-linked file loses only this name. True when everything that
// was not kept went (the top folder too, with remove_folders); a missing folder is true.
bool DeleteTreeNoFollow(const std::wstring& folder, const TreeDelete& how);

// Test seams. Wine cannot make a mount point, so tests report an item as one (or as a hard
// link) by changing the facts read for its path; the second hook is told about every security
// descriptor written, since Wine does not keep them. Null restores the real behaviour.
using ItemFactsHook = void (*)(const std::wstring& path, ItemFacts* facts);
void SetItemFactsHookForTesting(ItemFactsHook hook);
using SecurityHook = void (*)(const std::wstring& path, const std::wstring& sddl);
void SetSecurityHookForTesting(SecurityHook hook);

}  // namespace quenta
