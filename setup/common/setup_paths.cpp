#include "setup/common/setup_paths.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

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

bool EqualsAsciiNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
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
  if (path.size() != 2 && path.size() != 3) return 0;
  const wchar_t letter = UpperAscii(path[0]);
  if (letter < L'A' || letter > L'Z' || path[1] != L':') return 0;
  if (path.size() == 3 && path[2] != L'\\') return 0;
  return path[0];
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
  const std::wstring target = SafeDeleteTarget(path);
  if (target.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A folder that is some process's current folder cannot be removed: step out of it first.
  for (int guard = 0; guard < MAX_PATH; ++guard) {
    const std::wstring current = WithoutTrailingBackslash(CurrentDir());
    if (!EqualsAsciiNoCase(current, target) && !IsPathInside(target, current)) break;
    if (!LeaveCurrentDir()) break;
  }
  std::vector<wchar_t> from(target.begin(), target.end());
  from.push_back(L'\0');
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.data();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_SILENT | FOF_NOERRORUI;
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

bool GetDesktopDir(std::wstring* out) { return SpecialFolder(CSIDL_DESKTOP, nullptr, out); }

bool GetQuickLaunchDir(std::wstring* out) {
  return SpecialFolder(CSIDL_APPDATA, L"\\Microsoft\\Internet Explorer\\Quick Launch", out);
}

bool GetCommonProgramsDir(std::wstring* out) {
  return SpecialFolder(CSIDL_COMMON_PROGRAMS, nullptr, out);
}

}  // namespace setup
