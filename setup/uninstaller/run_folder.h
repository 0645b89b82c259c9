// The uninstaller's per-run folder: where its relocated copy and the copy's log live while the
// copy removes the install folder. The copy runs with administrator rights, so the folder is
// one that only administrators and SYSTEM can write: a fresh name under the system's temporary
// folder, created with its own protected access list, never a folder that exists already
// (another user may have made one of that name and filled it). Removed when the copy ends.
#pragma once

#include <string>
#include <vector>

namespace uninstall {

// Names of run folders begin with this.
constexpr wchar_t kRunFolderPrefix[] = L"QuentaUninstall-";

// The run folder's access list (SDDL): protected from the parent's entries; administrators
// and SYSTEM full control, inherited by what the folder holds; nobody else anything.
extern const wchar_t kRunFolderAccessList[];

// "<Windows>\Temp" (no trailing backslash), where run folders are made; empty when the system
// cannot name it.
std::wstring SystemTempFolder();

// A run folder name never used before: the prefix and a new GUID.
std::wstring NewRunFolderName();

// Creates `folder` with kRunFolderAccessList. False (logged) when anything of that name exists
// already or the folder cannot be made; an existing folder is then left as it is.
bool CreateRunFolder(const std::wstring& folder);

// True when `program` lies directly in a run folder directly under `base`.
bool IsInRunFolder(const std::wstring& program, const std::wstring& base);

// Deletes what `folder` holds and the folder itself. What cannot go now (the running copy)
// and then the folder are deleted at the next start of Windows; those paths are returned, in
// the order they were handed to the system. Files only: a run folder holds no folders.
std::vector<std::wstring> RemoveRunFolder(const std::wstring& folder);

}  // namespace uninstall
