/*
 * Turns plain path strings into Win32 and shell file work: copying, renaming, deleting, creating
 * folders and shortcuts, and taking paths apart. Copy, rename and delete check their paths first,
 * pack them into zero-separated lists and end in one shared shell call. Deletes also have to pass
 * the path guard, and a refusal before the shell call leaves its reason in the last error. The
 * process-wide current folder is shared state that a delete may change.
 */
#include "foundation/core/file_util.h"

#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "foundation/core/path_guard.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"

namespace {

bool HasWildcard(const std::wstring& text) {
  return text.find_first_of(L"*?") != std::wstring::npos;
}

// The path as the shell's zero-separated list of one entry, or false when the shell could not
// take it whole.
bool ToShellList(const std::wstring& path, std::vector<wchar_t>* list) {
  // The length limit leaves room for the terminator, so 259 characters pass and 260 do not. An
  // embedded zero would make the shell see two paths. "C:\a" becomes four characters and two
  // zeros, the second of which ends the list.
  if (path.empty() || path.size() >= MAX_PATH || path.find(L'\0') != std::wstring::npos) {
    return false;
  }
  list->assign(path.begin(), path.end());
  list->push_back(L'\0');
  list->push_back(L'\0');
  return true;
}

// The shell's result is cut down to success or failure and no last error is set here, so the last
// error explains only the refusals callers make beforehand.
bool RunShellOperation(UINT operation, const std::vector<wchar_t>& from,
                       const std::vector<wchar_t>* to, FILEOP_FLAGS flags) {
  SHFILEOPSTRUCTW op = {};
  op.wFunc = operation;
  op.pFrom = from.data();
  op.pTo = to ? to->data() : nullptr;
  op.fFlags = flags;
  // A cancelled or partly skipped operation is not a success either.
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

bool CopyOrRename(UINT operation, const std::wstring& source, const std::wstring& target,
                  bool silent) {
  std::vector<wchar_t> from, to;
  if (!ToShellList(source, &from) || !ToShellList(target, &to)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Only a source matching nothing but folders is stopped here. One that matches nothing at all
  // goes on to the shell, which reports the failure.
  if (FindFileKind(source) == kFileKindFoldersOnly) {
    SetLastError(kErrorSourceHoldsOnlyFolders);
    return false;
  }
  FILEOP_FLAGS flags = FOF_FILESONLY;
  if (silent) flags |= FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  return RunShellOperation(operation, from, &to, flags);
}

std::wstring CurrentFolder() {
  // With no buffer the call returns the size including the terminator, with one the length without
  // it: 8, then 7 for "C:\work".
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::wstring();
  std::wstring folder(n, L'\0');
  n = GetCurrentDirectoryW(n, &folder[0]);
  folder.resize(n);
  return folder;
}

// Stops at three characters so that "C:\" keeps its separator, while "C:\a\\" becomes "C:\a".
std::wstring StripTrailingSeparators(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

}  // namespace

// One plain file is enough to answer "file". The "." and ".." entries count as folders, so
// "C:\a\*" on an empty folder gives folders only, as does the bare path of an existing folder.
int FindFileKind(const std::wstring& pattern) {
  if (pattern.empty() || pattern.find(L'\0') != std::wstring::npos) return kFileKindNone;
  WIN32_FIND_DATAW data;
  quenta::ScopedFindHandle find(FindFirstFileW(pattern.c_str(), &data));
  if (!find) return kFileKindNone;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return kFileKindFile;
  } while (FindNextFileW(find.get(), &data));
  return kFileKindFoldersOnly;
}

// The search fails on a name ending in a backslash, so one is removed to let "C:\a\" find the
// folder itself.
int FindFileKindTrimmed(const std::wstring& pattern) {
  if (!pattern.empty() && pattern.back() == L'\\') {
    return FindFileKind(pattern.substr(0, pattern.size() - 1));
  }
  return FindFileKind(pattern);
}

bool RenameFiles(const std::wstring& source, const std::wstring& target, bool silent) {
  return CopyOrRename(FO_RENAME, source, target, silent);
}

bool CopyFiles(const std::wstring& source, const std::wstring& target, bool silent) {
  return CopyOrRename(FO_COPY, source, target, silent);
}

bool IsDeletablePath(const std::wstring& path) {
  return !quenta::CanonicalDeleteTarget(path, true).empty();
}

// The shell gets the canonical form that passed the guard, not the caller's string. No undo flag
// is set, so nothing is sent to the recycle bin, and folders go with their contents.
bool DeleteFiles(const std::wstring& path, bool quiet) {
  const std::wstring target = quenta::CanonicalDeleteTarget(path, true);
  std::vector<wchar_t> from;
  if (target.empty() || !ToShellList(target, &from)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A folder that is some process's current folder cannot be removed: step out of it first,
  // but only when it is in the way.
  const size_t last = target.find_last_of(L'\\');
  const std::wstring parent = target.substr(0, last);
  const bool pattern = HasWildcard(target.substr(last + 1));
  const std::wstring current = StripTrailingSeparators(CurrentFolder());
  // A pattern leaves its parent in place, so only a current folder below the parent matters; a
  // plain target is removed itself. With the current folder at "C:\a\b\c", deleting "C:\a\b" moves
  // the process to "C:\a", and it stays there afterwards.
  const bool inTheWay = pattern
                            ? IsInsideFolder(parent, current)
                            : (EqualsNoCase(current, target) || IsInsideFolder(target, current));
  if (inTheWay) {
    // A bare "C:" means the current folder on that drive, not its root, so the backslash has to be
    // added.
    SetCurrentDirectoryW(IsDriveRoot(parent) ? (parent.substr(0, 2) + L"\\").c_str()
                                             : parent.c_str());
  }
  FILEOP_FLAGS flags = 0;
  if (quiet) flags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  return RunShellOperation(FO_DELETE, from, nullptr, flags);
}

bool CreateDirectoryPath(const std::wstring& folder) {
  if (folder.empty() || folder.find(L'\0') != std::wstring::npos) return false;
  std::wstring path = folder;
  for (auto& c : path) {
    if (c == L'/') c = L'\\';
  }
  // The loop creates a level at each separator, so the last level needs one too: "C:\a\b\" tries
  // "C:", "C:\a" and "C:\a\b".
  if (path.back() != L'\\') path += L'\\';
  // Every level from the shortest on; levels that exist (the drive among them) just fail.
  for (size_t i = path.find(L'\\'); i != std::wstring::npos; i = path.find(L'\\', i + 1)) {
    if (i == 0) continue;
    CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
  }
  // The end state decides, not the single calls, so a folder that already existed counts as
  // success.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsInsideFolder(const std::wstring& folder, const std::wstring& path) {
  return quenta::IsPathInside(folder, path);
}

// Accepts "C:" and "C:\", but neither "C:/" nor "C:a".
bool IsDriveRoot(const std::wstring& path) {
  if (path.size() < 2 || path.size() > 3) return false;
  if (!iswalpha(path[0]) || path[1] != L':') return false;
  return path.size() == 2 || path[2] == L'\\';
}

// Surrounding blanks are dropped first. " C:\a\b.txt " gives "b.txt", and a path ending in a
// backslash gives an empty string.
std::wstring GetLastPathPart(const std::wstring& path) {
  static const wchar_t kSpace[] = L" \t\r\n";
  const size_t begin = path.find_first_not_of(kSpace);
  if (begin == std::wstring::npos) return std::wstring();
  const size_t end = path.find_last_not_of(kSpace);
  const std::wstring trimmed = path.substr(begin, end - begin + 1);
  const size_t slash = trimmed.find_last_of(L'\\');
  return slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
}

// Only the part before the first dot counts, without trailing spaces, because Windows reserves
// these names with any extension: "nul.tar.gz" and "COM1 .txt" both match.
bool IsDeviceName(const std::wstring& part) {
  std::wstring stem = part.substr(0, part.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (EqualsNoCase(stem, device)) return true;
  }
  return stem.size() == 4 && stem[3] >= L'0' && stem[3] <= L'9' &&
         (EqualsNoCase(stem.substr(0, 3), L"COM") || EqualsNoCase(stem.substr(0, 3), L"LPT"));
}

std::wstring GetFullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::wstring();
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
  // A result as large as the buffer means the path grew between the two calls, for instance
  // through a changed current folder.
  if (n == 0 || n >= full.size()) return std::wstring();
  full.resize(n);
  return full;
}

// Keeps the closing backslash, so a file name can be appended directly.
std::wstring GetDirOfPath(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return std::wstring();
  return path.substr(0, slash + 1);
}

std::wstring GetModulePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    // A truncated path fills the whole buffer, so only a smaller count proves it complete;
    // otherwise the buffer doubles, from 260 to 520 and on.
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring GetModuleDir() { return GetDirOfPath(GetModulePath()); }

namespace {

constexpr FILEOP_FLAGS kQuietFlags =
    FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_SILENT | FOF_NOERRORUI;

}  // namespace

bool CopyFileQuiet(const std::wstring& source, const std::wstring& destination) {
  return CopyFiles(source, destination, true);
}

bool DeleteFileQuiet(const std::wstring& path) {
  if (FindFileKind(path) == kFileKindFoldersOnly) {
    SetLastError(kErrorSourceHoldsOnlyFolders);
    return false;
  }
  // The same guard as DeleteFiles, and a file delete never takes a pattern.
  std::vector<wchar_t> from;
  if (HasWildcard(path) || !IsDeletablePath(path) ||
      !ToShellList(StripTrailingSeparators(GetFullPath(path)), &from)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return RunShellOperation(FO_DELETE, from, nullptr, kQuietFlags | FOF_FILESONLY);
}

// Unlike CopyFiles, this neither refuses folders nor sets the files-only flag, so whole trees are
// copied. Any path that does not fit the list, even an empty one, gives the same error.
bool CopyTreeQuiet(const std::wstring& source, const std::wstring& destination) {
  std::vector<wchar_t> from, to;
  if (!ToShellList(source, &from) || !ToShellList(destination, &to)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return RunShellOperation(FO_COPY, from, &to, kQuietFlags);
}

bool CreateDirectoryTree(const std::wstring& path) {
  return CreateDirectoryPath(StripTrailingSeparators(path));
}

// COM must already be initialized on the calling thread, or creating the link object fails. An
// empty target stands for the running program, and an empty link name is derived from the target.
bool CreateShortcut(const std::wstring& target, const std::wstring& folder,
                    const std::wstring& linkName, const std::wstring& description, WORD hotkey,
                    int showCommand) {
  if (folder.empty()) return false;
  quenta::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.receive())))) {
    return false;
  }
  quenta::ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.receive())))) {
    return false;
  }
  const std::wstring path = target.empty() ? GetModulePath() : target;
  link->SetPath(path.c_str());
  if (hotkey != 0) link->SetHotkey(hotkey);
  if (!description.empty()) link->SetDescription(description.c_str());
  link->SetShowCmd(showCommand);
  std::wstring name = linkName;
  if (name.empty()) {
    const size_t slash = path.find_last_of(L'\\');
    name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Replaces the last three characters and keeps the dot, so "tool.exe" becomes "tool.lnk".
    if (name.size() >= 3) name = name.substr(0, name.size() - 3) + L"lnk";
  }
  const std::wstring linkPath = folder + L"\\" + name;
  return SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}
