/*
 * Finds and checks the folders that setup works with, and removes whole folder trees. Paths are
 * brought to a canonical form first, and an empty string or false stands for a path that was
 * refused or a folder that was not found. DeleteFolderTree takes its target from SafeDeleteTarget
 * before it touches anything. UpOneDirectory and DeleteFolderTree can change the current folder,
 * which all threads of the process share.
 */
#include "setup/common/setup_paths.h"

#include <windows.h>
#include <shlobj.h>

#include "foundation/core/file_util.h"
#include "foundation/core/link_safe_file.h"
#include "foundation/core/path_guard.h"

namespace setup {

namespace {

std::wstring CurrentDir() {
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  // When the buffer is too small the call returns the size it needs, which is above MAX_PATH, so a
  // longer folder counts as unknown instead of being cut.
  if (n == 0 || n > MAX_PATH) return std::wstring();
  return std::wstring(buffer, n);
}

bool SpecialFolder(int csidl, const wchar_t* suffix, std::wstring* out) {
  PIDLIST_ABSOLUTE items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) || !items) return false;
  wchar_t buffer[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListW(items, buffer);
  // The shell allocated the item list; freeing it before the result is tested covers success and
  // failure alike.
  CoTaskMemFree(items);
  if (!ok) return false;
  *out = buffer;
  if (suffix) *out += suffix;
  return true;
}

std::wstring KnownFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return L"";
  return buffer;
}

}  // namespace

std::wstring CanonicalFolder(const std::wstring& path) {
  std::wstring canonical;
  quenta::PathRules rules;
  rules.roots = true;
  rules.forward_slashes = true;
  rules.shares = true;
  // An empty path and a refused one both come back as an empty string, so callers need just one
  // test.
  if (path.empty() || quenta::CanonicalPath(path, rules, &canonical) != quenta::PathCheck::kOk) {
    return L"";
  }
  return canonical;
}

bool IsPathInside(const std::wstring& folder, const std::wstring& path) {
  return quenta::IsPathInside(folder, path);
}

// The result is the path's first character, so it serves as the yes and as the drive letter at
// once.
wchar_t IsDriveRoot(const std::wstring& path) {
  // Drive letters are ASCII; ::IsDriveRoot takes any letter iswalpha knows.
  return !path.empty() && path[0] < 0x80 && ::IsDriveRoot(path) ? path[0] : 0;
}

bool UpOneDirectory(std::wstring* computed) {
  const std::wstring current = CurrentDir();
  // There is nothing above a drive root; computed is left untouched here.
  if (current.empty() || IsDriveRoot(current)) return false;
  const size_t slash = current.find_last_of(L'\\');
  if (slash == std::wstring::npos) {
    if (computed) *computed = current;
    return false;
  }
  std::wstring parent = current.substr(0, slash);
  // "D:\qvpc" has the parent "D:"; set as it stands that names the drive's current folder
  // (which is this very folder), so the root is named with its backslash.
  if (IsDriveRoot(parent)) parent = std::wstring(1, parent[0]) + L":\\";
  if (parent.empty()) return false;
  // Written before the change of folder, so the caller learns the parent even when
  // SetCurrentDirectoryW fails.
  if (computed) *computed = parent;
  return SetCurrentDirectoryW(parent.c_str()) != FALSE;
}

std::wstring SafeDeleteTarget(const std::wstring& path) {
  return quenta::CanonicalDeleteTarget(path, false);
}

bool DeleteFolderTree(const std::wstring& path) {
  // A pattern is turned away before it is resolved, since this deletes one named folder and not a
  // set of matches. Both kinds of refusal report the same error code.
  const std::wstring target =
      path.find_first_of(L"*?") == std::wstring::npos ? SafeDeleteTarget(path) : std::wstring();
  if (target.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A process cannot remove the folder it stands in.
  const std::wstring current = CurrentDir();
  // Trailing backslashes go so that "D:\app\" compares equal to "D:\app"; stopping at 3 characters
  // lets "D:\" keep its own.
  std::wstring here = current;
  while (here.size() > 3 && here.back() == L'\\') here.pop_back();
  // If the current folder could not be read, the move is skipped and the deletion is still tried.
  if (!here.empty() &&
      (_wcsicmp(here.c_str(), target.c_str()) == 0 || IsPathInside(target, here))) {
    // The new folder is the parent of the target, not of the current folder: from "D:\app\bin"
    // with target "D:\app", one level up would still be inside the tree.
    std::wstring parent = target.substr(0, target.find_last_of(L'\\'));
    if (IsDriveRoot(parent)) parent = std::wstring(1, parent[0]) + L":\\";
    SetCurrentDirectoryW(parent.c_str());
  }
  // Item by item through held handles: the trees setup and uninstall delete can hold what users
  // wrote, links included, and a link is removed itself, never followed.
  return quenta::DeleteTreeNoFollow(target, quenta::TreeDelete());
}

bool GetDesktopDir(std::wstring* out) { return SpecialFolder(CSIDL_DESKTOP, nullptr, out); }

bool GetQuickLaunchDir(std::wstring* out) {
  return SpecialFolder(CSIDL_APPDATA, L"\\Microsoft\\Internet Explorer\\Quick Launch", out);
}

bool GetCommonProgramsDir(std::wstring* out) {
  return SpecialFolder(CSIDL_COMMON_PROGRAMS, nullptr, out);
}

std::vector<std::wstring> ProtectedFolders() {
  static const int kFolders[] = {
      CSIDL_WINDOWS,
      CSIDL_SYSTEM,
      CSIDL_SYSTEMX86,
      CSIDL_PROGRAM_FILES,
      CSIDL_PROGRAM_FILESX86,
      CSIDL_PROGRAM_FILES_COMMON,
      CSIDL_PROGRAM_FILES_COMMONX86,
      CSIDL_PROFILE,
      CSIDL_DESKTOPDIRECTORY,
      CSIDL_COMMON_DESKTOPDIRECTORY,
      CSIDL_PERSONAL,
      CSIDL_COMMON_DOCUMENTS,
      CSIDL_APPDATA,
      CSIDL_LOCAL_APPDATA,
      CSIDL_COMMON_APPDATA,
      CSIDL_STARTMENU,
      CSIDL_COMMON_STARTMENU,
      CSIDL_PROGRAMS,
      CSIDL_COMMON_PROGRAMS,
      CSIDL_STARTUP,
      CSIDL_COMMON_STARTUP,
      CSIDL_FONTS,
      CSIDL_MYPICTURES,
      CSIDL_MYMUSIC,
      CSIDL_MYVIDEO,
      CSIDL_TEMPLATES,
  };
  std::vector<std::wstring> folders;
  for (int csidl : kFolders) {
    // A folder this Windows does not have comes back empty and is left out, so the list holds no
    // empty entries. Duplicates are not removed.
    const std::wstring folder = CanonicalFolder(KnownFolder(csidl));
    if (!folder.empty()) folders.push_back(folder);
  }
  // The folder of all profiles ("C:\Users"), the native Program Files of a 32-bit process and
  // the temporary folder.
  const std::wstring profile = CanonicalFolder(KnownFolder(CSIDL_PROFILE));
  const size_t slash = profile.find_last_of(L'\\');
  // A backslash at index 2 belongs to the drive root, which is not added: "C:\Users\name" has its
  // last one at 8 and adds "C:\Users", while "D:\name" adds nothing.
  if (slash != std::wstring::npos && slash > 2) folders.push_back(profile.substr(0, slash));
  wchar_t buffer[MAX_PATH] = {};
  // On 32-bit Windows this variable does not exist; the call returns 0 and no entry is added.
  if (GetEnvironmentVariableW(L"ProgramW6432", buffer, MAX_PATH) > 0) {
    const std::wstring native = CanonicalFolder(buffer);
    if (!native.empty()) folders.push_back(native);
  }
  if (GetTempPathW(MAX_PATH, buffer) > 0) {
    const std::wstring temp = CanonicalFolder(buffer);
    if (!temp.empty()) folders.push_back(temp);
  }
  return folders;
}

}  // namespace setup
