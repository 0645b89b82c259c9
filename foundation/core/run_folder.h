// Per-run folders of programs that run with administrator rights (the updater's applying copy,
// the uninstaller's relocated copy): a fresh name under the system's temporary folder, created
// with its own protected access list so that only administrators and SYSTEM can write there,
// never a folder that exists already (another user may have made one of that name and filled
// it). What runs from there cannot be swapped or joined by a planted DLL.
#pragma once

#include <string>
#include <vector>

namespace quenta {

// The run folder's access list (SDDL): protected from the parent's entries; administrators
// and SYSTEM full control, inherited by what the folder holds; nobody else anything.
extern const wchar_t kRunFolderAccessList[];

// "<Windows>\Temp" (no trailing backslash); empty when the system cannot name it.
std::wstring SystemTempFolder();

// A name never used before: `prefix` and a new GUID (without braces); empty on failure.
std::wstring NewRunFolderName(const wchar_t* prefix);

// Creates `folder` with kRunFolderAccessList. False with the last error set when anything of
// that name exists already (ERROR_ALREADY_EXISTS; it is left as it is), the path is not one
// a delete may touch, or the folder cannot be made.
bool CreateRunFolder(const std::wstring& folder);

// Creates a run folder with a fresh `prefix` name in `base` (the system's temporary folder
// when empty), taking another name the few times one exists. True with *folder set.
bool CreateNewRunFolder(const wchar_t* prefix, const std::wstring& base, std::wstring* folder);

// True when `program` lies directly in a folder named `prefix`... directly under `base`.
bool IsInRunFolder(const std::wstring& program, const std::wstring& base, const wchar_t* prefix);

enum class RunFolderRemoval {
  kNowWherePossible,  // delete now; what cannot go (a running program) goes at the next start
  kAtNextStart,       // leave everything in place until the next start of Windows
};
// Removes the files `folder` holds and the folder itself (a run folder holds no folders).
// Returns the paths handed to the system for deletion at the next start of Windows, in the
// order given. Nothing happens to a path a delete may not touch (empty, relative, a root).
std::vector<std::wstring> RemoveRunFolder(const std::wstring& folder, RunFolderRemoval when);

}  // namespace quenta
