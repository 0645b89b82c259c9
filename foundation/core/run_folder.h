// Per-run folders of programs that run with administrator rights (the updater's applying copy,
// the uninstaller's relocated copy): a fresh name under the system's temporary folder, created
// with its own protected access list so that only administrators and SYSTEM can write there,
// never a folder that exists already (another user may have made one of that name and filled
// it). What runs from there cannot be swapped or joined by a planted DLL.
#pragma once

#include <windows.h>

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

// True when `program` lies directly in a folder named `prefix`... directly under `base`. The
// name alone says nothing about who made the folder (any user may make one there): a program
// that trusts its folder asks IsTrustedRunFolder.
bool IsInRunFolder(const std::wstring& program, const std::wstring& base, const wchar_t* prefix);

// What a folder's own security says.
struct FolderSecurity {
  DWORD attributes = 0;     // the folder's own attributes (a link or mount point shows here)
  std::wstring descriptor;  // its owner and access list as SDDL ("O:BAD:P(A;OICI;FA;;;BA)...")
};

// Reads the attributes, owner and access list of `folder` through one handle opened without
// following a link (FILE_FLAG_OPEN_REPARSE_POINT: GetFileInformationByHandle, GetSecurityInfo).
// False when it cannot be opened or read.
bool ReadFolderSecurity(const std::wstring& folder, FolderSecurity* out);

// Replaces the reader IsTrustedRunFolder uses (null restores ReadFolderSecurity); returns the
// previous one. For systems that keep no access lists on files.
using FolderSecurityReader = bool (*)(const std::wstring& folder, FolderSecurity* out);
FolderSecurityReader SetFolderSecurityReaderForTesting(FolderSecurityReader reader);

// True for a folder as CreateRunFolder leaves it: a folder and no reparse point, owned by
// Administrators or SYSTEM, with exactly the entries of kRunFolderAccessList, protected.
bool IsRunFolderSecurity(const FolderSecurity& security);

// IsInRunFolder, and the folder's security read now passes IsRunFolderSecurity.
bool IsTrustedRunFolder(const std::wstring& program, const std::wstring& base,
                        const wchar_t* prefix);

// A handle to `folder` (just made by CreateRunFolder) that a program started there inherits as
// proof that the program which made the folder started it: read access to attributes only,
// inheritable, opened without following a link. Invalid on failure.
HANDLE OpenRunFolderProof(const std::wstring& folder);

// True when `proof` is a handle to `folder` itself (same volume and file id; neither a reparse
// point). Only a process already holding such a handle can hand one down: an elevation asked
// for through the shell passes no handles.
bool IsRunFolderProof(HANDLE proof, const std::wstring& folder);

// True when `program` runs from a run folder this suite made for it: IsInRunFolder, and either
// IsTrustedRunFolder or this process's standard input is the folder's proof (handed down by
// StartFromRunFolder; only the proof tells where the system keeps no owner on files, or where an
// administrator's new objects belong to him rather than to Administrators).
// Anything else (a folder of that name that a user made) is not a run folder.
bool RunsFromTrustedRunFolder(const std::wstring& program, const std::wstring& base,
                              const wchar_t* prefix);

// Starts `program` (in `folder`, just made by CreateRunFolder) with `arguments` and the folder's
// proof as its standard input. ERROR_SUCCESS, or the Win32 error of the failed step.
DWORD StartFromRunFolder(const std::wstring& program, const std::wstring& arguments,
                         const std::wstring& folder);

enum class RunFolderRemoval {
  kNowWherePossible,  // delete now; what cannot go (a running program) goes at the next start
  kAtNextStart,       // leave everything in place until the next start of Windows
};
// Removes the files `folder` holds and the folder itself (a run folder holds no folders).
// Returns the paths handed to the system for deletion at the next start of Windows, in the
// order given. Nothing happens to a path a delete may not touch (empty, relative, a root).
std::vector<std::wstring> RemoveRunFolder(const std::wstring& folder, RunFolderRemoval when);

}  // namespace quenta
