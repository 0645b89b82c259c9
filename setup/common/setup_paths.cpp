#include "setup/common/setup_paths.h"

#include <windows.h>
#include <shlobj.h>

#include "foundation/core/file_util.h"

namespace setup {

namespace {

wchar_t UpperAscii(wchar_t c) {
  return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
}

std::wstring CurrentDir() {
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return std::wstring();
  return std::wstring(buffer, n);
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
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
  if (folder.size() + 2 > path.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (UpperAscii(folder[i]) != UpperAscii(path[i])) return false;
  }
  return path[folder.size()] == L'\\';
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
  if (path.empty() || path.size() >= MAX_PATH || path.find_first_of(L"*?") != std::wstring::npos ||
      !::IsDeletablePath(path)) {
    return std::wstring();
  }
  wchar_t full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  const std::wstring target = WithoutTrailingBackslash(std::wstring(full, n));
  if (IsDriveRoot(target) || !::IsDeletablePath(target)) return std::wstring();
  return target;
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
