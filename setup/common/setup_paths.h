// Folder and path helpers shared by setup and uninstall, and the shell folders they place
// shortcuts in. Paths are wide; nothing here shows UI.
#pragma once

#include <string>
#include <vector>

namespace setup {

// Deletes the folder with everything in it (or the file), item by item through handles that
// never follow a link: a link inside, or the path itself when it is one, is removed itself
// (quenta::DeleteTreeNoFollow). First moves the process's current folder out of the folder when
// it lies there. Refuses (false, nothing deleted) an empty, relative, drive-root or share-root
// path, wildcards and a path of MAX_PATH or more characters (SafeDeleteTarget).
bool DeleteFolderTree(const std::wstring& path);

// The setup programs' deletes go through the foundation's path guard
// (quenta::CanonicalDeleteTarget without a pattern): the full, canonical form of `path` (no
// trailing backslash), or empty when it must not be deleted: empty, relative, "\\?\" or
// device paths, "." or ".." components, drive and share roots, wildcards anywhere, MAX_PATH or
// more characters.
std::wstring SafeDeleteTarget(const std::wstring& path);

// Moves the process's current folder one level up. A parent that is a drive root becomes
// "X:\" (never the bare "X:", which would mean "the current folder on X"). Writes the
// folder it computed into `computed` when given. True only when the current folder changed.
bool UpOneDirectory(std::wstring* computed = nullptr);

// True when `path` lies strictly inside `folder`: at least two characters longer, starts with
// the folder (Unicode case ignored, as the file system does) and has a backslash right after it.
bool IsPathInside(const std::wstring& folder, const std::wstring& path);

// The drive letter as written when the path is "X:" or "X:\", else 0.
wchar_t IsDriveRoot(const std::wstring& path);

// The full, canonical form of a folder path (roots, shares and forward slashes allowed), or
// empty when it is not an absolute, valid path.
std::wstring CanonicalFolder(const std::wstring& path);

// The folders no install folder may be or hold (canonical, no trailing backslash): Windows and
// system, program files (native and x86, with their common files), every user's profile and the
// folder of all profiles, desktops, documents, start menus, start-up folders, application data,
// fonts, pictures, music, videos, templates and the temporary folder.
std::vector<std::wstring> ProtectedFolders();

// Shell folders; false with `out` untouched when the folder cannot be found.
bool GetDesktopDir(std::wstring* out);         // the user's desktop
bool GetQuickLaunchDir(std::wstring* out);     // <AppData>\Microsoft\Internet Explorer\Quick Launch
bool GetCommonProgramsDir(std::wstring* out);  // all users' start-menu programs

}  // namespace setup
