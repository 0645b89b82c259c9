// File and folder operations and path pieces. Paths are wide. Operations that hand paths to
// the shell refuse paths the shell cannot take whole (empty, embedded zero, MAX_PATH or
// longer) instead of cutting them.
#pragma once

#include <windows.h>

#include <string>

// Result of FindFileKind.
enum FileKind { kFileKindNone = 0, kFileKindFoldersOnly = 1, kFileKindFile = 2 };

// What a path or pattern (wildcards allowed) matches: 0 nothing, 1 only folders, 2 at least
// one file. A plain path gives 1 for a folder and 2 for a file.
int FindFileKind(const std::wstring& pattern);
// The same after dropping one trailing backslash, so "C:\dir\" finds the folder itself.
int FindFileKindTrimmed(const std::wstring& pattern);

// Last error a shell copy or rename sets when its source holds only folders.
constexpr DWORD kErrorSourceHoldsOnlyFolders = 0x10000000;

// Shell rename / copy of files from source to target (files only). silent: no progress, no
// confirmation, no error dialog. False, with last error kErrorSourceHoldsOnlyFolders and
// nothing done, when the source matches only folders.
bool RenameFiles(const std::wstring& source, const std::wstring& target, bool silent);
bool CopyFiles(const std::wstring& source, const std::wstring& target, bool silent);

// Shell delete of the path with all it holds (no recycle bin). Refuses (false) what the path
// guard refuses (quenta::CanonicalDeleteTarget with a pattern allowed): empty, relative,
// drive-root and share-root paths, "\\?\" paths, "." and ".." components, names ending in
// a dot or blank, streams, device names, wildcards outside the last component. When the process's
// current folder lies in what is deleted, it first moves to the parent of the path. quiet: no
// confirmation, no progress and no error dialog.
bool DeleteFiles(const std::wstring& path, bool quiet);
// True when the path is one DeleteFiles would act on.
bool IsDeletablePath(const std::wstring& path);

// Creates every missing level of the folder path; true when the folder exists afterwards.
bool CreateDirectoryPath(const std::wstring& folder);

// True when path lies inside folder: longer by at least two characters, starts with the
// folder (Unicode case-insensitively) and has a backslash right after it (quenta::IsPathInside).
bool IsInsideFolder(const std::wstring& folder, const std::wstring& path);
// "C:" or "C:\" (a letter and a colon, optionally a backslash).
bool IsDriveRoot(const std::wstring& path);
// True for a path component that opens a DOS device whatever extension goes with it on older
// systems: "CON", "nul.txt", "COM1.log", "aux .x" (case does not count).
bool IsDeviceName(const std::wstring& part);
// The full path as GetFullPathNameW makes it, at any length; empty when it fails.
std::wstring GetFullPath(const std::wstring& path);

// The text after the last backslash, white space stripped from both ends first.
std::wstring GetLastPathPart(const std::wstring& path);
// The path without its last component, with a trailing backslash; empty when the path has
// no backslash.
std::wstring GetDirOfPath(const std::wstring& path);
// Full path of the running program; of the folder holding it, with a trailing backslash.
std::wstring GetModulePath();
std::wstring GetModuleDir();

// Quiet shell copy and delete of files: no progress, confirmation or error dialog. Both refuse
// (false) a source that matches only folders (last error kErrorSourceHoldsOnlyFolders) and
// paths the shell cannot take whole (MAX_PATH or more characters). DeleteFileQuiet also refuses
// wildcards and every path DeleteFiles refuses (last error ERROR_INVALID_PARAMETER).
bool CopyFileQuiet(const std::wstring& source, const std::wstring& destination);
bool DeleteFileQuiet(const std::wstring& path);
// Quiet shell copy of a file or of a folder with all it holds to `destination`. False, with last
// error ERROR_FILENAME_EXCED_RANGE and nothing copied, when the shell cannot take a path whole;
// false when the copy fails or is cut short.
bool CopyTreeQuiet(const std::wstring& source, const std::wstring& destination);
// Creates every missing level of the folder (trailing backslashes allowed); true when it exists
// afterwards.
bool CreateDirectoryTree(const std::wstring& path);

// A shell link (IShellLinkW) saved as folder\linkName; an empty target means the running
// executable, an empty link name the target's name with "lnk" for its last three characters.
// Needs COM on the calling thread. True when the link was saved; false for an empty folder.
bool CreateShortcut(const std::wstring& target, const std::wstring& folder,
                    const std::wstring& linkName, const std::wstring& description, WORD hotkey,
                    int showCommand);
