#include "setup/common/setup_paths.h"

#include <windows.h>
#include <shlobj.h>

#include "foundation/core/file_util.h"
#include "foundation/core/path_guard.h"

namespace setup {

namespace {

std::wstring CurrentDir() {
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return std::wstring();
  return std::wstring(buffer, n);
}

bool SpecialFolder(int csidl, const wchar_t* suffix, std::wstring* out) {
  PIDLIST_ABSOLUTE items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) || !items) return false;
  wchar_t buffer[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListW(items, buffer);
  CoTaskMemFree(items);
  if (!ok) return false;
  *out = buffer;
  if (suffix) *out += suffix;
  return true;
}

}  // namespace

bool IsPathInside(const std::wstring& folder, const std::wstring& path) {
  return quenta::IsPathInside(folder, path);
}

wchar_t IsDriveRoot(const std::wstring& path) {
  // Drive letters are ASCII; ::IsDriveRoot takes any letter iswalpha knows.
  return !path.empty() && path[0] < 0x80 && ::IsDriveRoot(path) ? path[0] : 0;
}

bool LeaveCurrentDir(std::wstring* computed) {
  const std::wstring current = CurrentDir();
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
  if (computed) *computed = parent;
  return SetCurrentDirectoryW(parent.c_str()) != FALSE;
}

std::wstring SafeDeleteTarget(const std::wstring& path) {
  return quenta::CanonicalDeleteTarget(path, false);
}

bool DeleteFolderTree(const std::wstring& path) {
  // DeleteFiles takes a wildcard in the last part; a folder tree never is one.
  if (path.find_first_of(L"*?") != std::wstring::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // It refuses the same paths SafeDeleteTarget does and steps out of the current folder first.
  return ::DeleteFiles(path, true);
}

bool GetDesktopDir(std::wstring* out) { return SpecialFolder(CSIDL_DESKTOP, nullptr, out); }

bool GetQuickLaunchDir(std::wstring* out) {
  return SpecialFolder(CSIDL_APPDATA, L"\\Microsoft\\Internet Explorer\\Quick Launch", out);
}

bool GetCommonProgramsDir(std::wstring* out) {
  return SpecialFolder(CSIDL_COMMON_PROGRAMS, nullptr, out);
}

}  // namespace setup
