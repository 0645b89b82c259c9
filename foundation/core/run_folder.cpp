#include "foundation/core/run_folder.h"

#include <windows.h>
#include <objbase.h>
#include <sddl.h>

#include <cwchar>

#include "foundation/core/file_util.h"
#include "foundation/core/path_guard.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"

namespace quenta {

const wchar_t kRunFolderAccessList[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

namespace {

std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

void DeleteAtNextStart(const std::wstring& path, std::vector<std::wstring>* later) {
  if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) later->push_back(path);
}

}  // namespace

std::wstring SystemTempFolder() {
  wchar_t windows[MAX_PATH] = {};
  const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return WithoutTrailingBackslash(std::wstring(windows, n)) + L"\\Temp";
}

std::wstring NewRunFolderName(const wchar_t* prefix) {
  GUID guid = {};
  wchar_t text[64] = {};
  if (FAILED(CoCreateGuid(&guid)) || StringFromGUID2(guid, text, 64) < 3) return std::wstring();
  const std::wstring name(text);
  return prefix + name.substr(1, name.size() - 2);  // without the braces
}

bool CreateRunFolder(const std::wstring& folder) {
  if (CanonicalDeleteTarget(folder, false).empty()) {
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRunFolderAccessList, SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
  // Fails on anything of that name: a folder made before us is never used.
  const BOOL made = CreateDirectoryW(folder.c_str(), &attributes);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  SetLastError(error);
  return made != FALSE;
}

bool CreateNewRunFolder(const wchar_t* prefix, const std::wstring& base, std::wstring* folder) {
  const std::wstring parent = WithoutTrailingBackslash(base.empty() ? SystemTempFolder() : base);
  if (parent.empty()) return false;
  // A name that exists may belong to anyone: take another, a few times at most.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::wstring name = NewRunFolderName(prefix);
    if (name.empty()) return false;
    const std::wstring candidate = parent + L"\\" + name;
    if (CreateRunFolder(candidate)) {
      *folder = candidate;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool IsInRunFolder(const std::wstring& program, const std::wstring& base, const wchar_t* prefix) {
  const std::wstring folder = ParentOf(program);
  if (folder.empty() || base.empty() ||
      !EqualsNoCase(ParentOf(folder), WithoutTrailingBackslash(base)))
    return false;
  const std::wstring name = GetLastPathPart(folder);
  const size_t length = wcslen(prefix);
  return name.size() > length && _wcsnicmp(name.c_str(), prefix, length) == 0;
}

std::vector<std::wstring> RemoveRunFolder(const std::wstring& folder, RunFolderRemoval when) {
  std::vector<std::wstring> later;
  if (CanonicalDeleteTarget(folder, false).empty()) return later;
  const bool now = when == RunFolderRemoval::kNowWherePossible;
  {
    WIN32_FIND_DATAW data = {};
    ScopedFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find) {
      do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring path = folder + L"\\" + data.cFileName;
        // A running program cannot be deleted while it runs.
        if (!now || !DeleteFileW(path.c_str())) DeleteAtNextStart(path, &later);
      } while (FindNextFileW(find.get(), &data));
    }
  }
  if (!now || !RemoveDirectoryW(folder.c_str())) DeleteAtNextStart(folder, &later);
  return later;
}

}  // namespace quenta
