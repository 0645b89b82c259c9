/*
 * Makes, recognises and removes the private folders from which elevated programs run. Creation
 * joins a fresh GUID name to a base folder and applies a fixed access list at the moment the
 * folder is made. A program started there can later check its own folder in two ways: by name,
 * owner and access list, or by a folder handle it inherited as standard input from the process
 * that started it. StartFromRunFolder hands that handle down, so it must follow the creation of
 * the folder. Removal deletes the files before the folder and leaves to the next Windows start
 * what cannot go now.
 */
#include "foundation/core/run_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>

#include <cwchar>
#include <memory>

#include "foundation/core/file_util.h"
#include "foundation/core/path_guard.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"

namespace quenta {

// Creation and the later check both parse this one string, so they change together, and folders
// made with an earlier list no longer pass. SameEntries accepts allow entries only: a deny entry
// added here would make every check fail.
const wchar_t kRunFolderAccessList[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

namespace {

// Turns "C:\Temp\" into "C:\Temp", so that joining and comparing paths sees one form. A path of
// nothing but slashes becomes empty.
std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// "C:\Temp\run1\a.exe" gives "C:\Temp\run1"; a bare file name gives an empty string, which callers
// treat as no folder.
std::wstring ParentOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// A null target with this flag means delete at restart. A path the system does not accept is left
// out of the list, so the list holds only what was really scheduled.
void DeleteAtNextStart(const std::wstring& path, std::vector<std::wstring>* later) {
  if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) later->push_back(path);
}

}  // namespace

std::wstring SystemTempFolder() {
  wchar_t windows[MAX_PATH] = {};
  const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  // On a buffer that is too small the call returns the needed size instead of the length, so a
  // count of MAX_PATH or more means the text is not usable.
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return WithoutTrailingBackslash(std::wstring(windows, n)) + L"\\Temp";
}

std::wstring NewRunFolderName(const wchar_t* prefix) {
  GUID guid = {};
  wchar_t text[64] = {};
  // The returned count includes the final zero: 39 for a GUID of 38 characters with its braces.
  // Requiring at least 3 keeps the size() - 2 below from wrapping around.
  if (FAILED(CoCreateGuid(&guid)) || StringFromGUID2(guid, text, 64) < 3) return std::wstring();
  const std::wstring name(text);
  return prefix + name.substr(1, name.size() - 2);  // without the braces
}

bool CreateRunFolder(const std::wstring& folder) {
  // Applies the same path test as RemoveRunFolder, so no folder is made that could not be removed
  // again.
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
  // LocalFree may change the last error, and CreateNewRunFolder depends on it to tell a taken name
  // from a real failure.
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
    // Only a taken name is worth another try; a missing parent or denied access would fail the
    // same way with each new name.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

// Compares text only and does not touch the disk. With base "C:\Temp" and prefix "run-",
// "C:\Temp\run-1\a.exe" passes, while a folder named just "run-" fails, as does a program one
// level deeper.
bool IsInRunFolder(const std::wstring& program, const std::wstring& base, const wchar_t* prefix) {
  const std::wstring folder = ParentOf(program);
  if (folder.empty() || base.empty() ||
      !EqualsNoCase(ParentOf(folder), WithoutTrailingBackslash(base)))
    return false;
  const std::wstring name = GetLastPathPart(folder);
  const size_t length = wcslen(prefix);
  return name.size() > length && _wcsnicmp(name.c_str(), prefix, length) == 0;
}

namespace {

// Owns what the SDDL and security functions hand out with LocalAlloc.
struct LocalFreer {
  void operator()(void* p) const { LocalFree(p); }
};
using LocalDescriptor = std::unique_ptr<void, LocalFreer>;

LocalDescriptor ParseDescriptor(const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return LocalDescriptor();
  return LocalDescriptor(descriptor);
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
  BYTE buffer[SECURITY_MAX_SID_SIZE] = {};
  DWORD size = sizeof(buffer);
  return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

// The same entries in any order: type, flags, rights and whom each is for.
bool SameEntries(PACL actual, PACL expected) {
  // A null list grants everyone full access in Windows, so it must never count as a match.
  if (actual == nullptr || expected == nullptr || actual->AceCount != expected->AceCount)
    return false;
  // Each expected entry can be used once. With equal counts this makes the match one to one: two
  // entries for Administrators do not pass for one of Administrators and one of SYSTEM, because
  // the second finds its partner taken.
  std::vector<bool> used(expected->AceCount, false);
  for (DWORD i = 0; i < actual->AceCount; ++i) {
    ACE_HEADER* have = nullptr;
    // The type is checked before the cast below, since other kinds of entry may lay out their
    // fields differently.
    if (!GetAce(actual, i, reinterpret_cast<void**>(&have)) ||
        have->AceType != ACCESS_ALLOWED_ACE_TYPE)
      return false;
    const auto* haveAce = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(have);
    bool matched = false;
    for (DWORD j = 0; j < expected->AceCount && !matched; ++j) {
      ACE_HEADER* want = nullptr;
      if (used[j] || !GetAce(expected, j, reinterpret_cast<void**>(&want))) continue;
      const auto* wantAce = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(want);
      if (want->AceType == have->AceType && want->AceFlags == have->AceFlags &&
          wantAce->Mask == haveAce->Mask &&
          EqualSid(const_cast<DWORD*>(&wantAce->SidStart),
                   const_cast<DWORD*>(&haveAce->SidStart))) {
        used[j] = matched = true;
      }
    }
    if (!matched) return false;
  }
  return true;
}

bool RealReadFolderSecurity(const std::wstring& folder, FolderSecurity* out) {
  return ReadFolderSecurity(folder, out);
}

// Used by IsTrustedRunFolder alone; direct calls to ReadFolderSecurity do not go through it.
FolderSecurityReader g_folderSecurityReader = &RealReadFolderSecurity;

// Volume and file id of what the handle names; false for a reparse point or a failure.
bool IdentityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
  return GetFileInformationByHandle(handle, info) &&
         (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. With the reparse flag a link
// is opened itself, not its target, so callers can see it in the attributes. Sharing everything
// keeps the open handle from blocking others. The caller owns the handle.
HANDLE OpenFolderNoFollow(const std::wstring& folder, DWORD access, BOOL inherit) {
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, inherit};
  return CreateFileW(folder.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &attributes, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

bool ReadFolderSecurity(const std::wstring& folder, FolderSecurity* out) {
  // READ_CONTROL is the right needed to read the owner and access list. Both queries use this one
  // handle, so they describe the same folder even if the name is given to another in between.
  ScopedHandle handle(OpenFolderNoFollow(folder, READ_CONTROL | FILE_READ_ATTRIBUTES, FALSE));
  if (!handle) return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(handle.get(), &info)) return false;
  const SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  PSECURITY_DESCRIPTOR raw = nullptr;
  const DWORD error = GetSecurityInfo(handle.get(), SE_FILE_OBJECT, wanted, nullptr, nullptr,
                                      nullptr, nullptr, &raw);
  if (error != ERROR_SUCCESS) {
    // GetSecurityInfo returns its error instead of setting it, so it is stored here for callers
    // that use GetLastError.
    SetLastError(error);
    return false;
  }
  const LocalDescriptor descriptor(raw);
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(raw, SDDL_REVISION_1, wanted, &text,
                                                            nullptr))
    return false;
  // Written only after every step has succeeded, so a failure leaves out as it was.
  out->attributes = info.dwFileAttributes;
  out->descriptor = text;
  LocalFree(text);
  return true;
}

FolderSecurityReader SetFolderSecurityReaderForTesting(FolderSecurityReader reader) {
  const FolderSecurityReader previous = g_folderSecurityReader;
  g_folderSecurityReader = reader != nullptr ? reader : &RealReadFolderSecurity;
  return previous;
}

bool IsRunFolderSecurity(const FolderSecurity& security) {
  if (!(security.attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (security.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  const LocalDescriptor actual = ParseDescriptor(security.descriptor);
  // This string names no owner, which is why the owner is tested separately below and only the
  // entries are compared with it.
  const LocalDescriptor expected = ParseDescriptor(kRunFolderAccessList);
  if (!actual || !expected) return false;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(actual.get(), &owner, &defaulted) || owner == nullptr ||
      !(IsWellKnown(owner, WinBuiltinAdministratorsSid) || IsWellKnown(owner, WinLocalSystemSid)))
    return false;
  // Only the protected list: an inherited entry would be the parent's, which users may share.
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(actual.get(), &control, &revision) ||
      !(control & SE_DACL_PROTECTED))
    return false;
  BOOL present = FALSE, wantPresent = FALSE;
  PACL dacl = nullptr, wantDacl = nullptr;
  if (!GetSecurityDescriptorDacl(actual.get(), &present, &dacl, &defaulted) || !present ||
      !GetSecurityDescriptorDacl(expected.get(), &wantPresent, &wantDacl, &defaulted))
    return false;
  return SameEntries(dacl, wantDacl);
}

bool IsTrustedRunFolder(const std::wstring& program, const std::wstring& base,
                        const wchar_t* prefix) {
  if (!IsInRunFolder(program, base, prefix)) return false;
  FolderSecurity security;
  return g_folderSecurityReader(ParentOf(program), &security) && IsRunFolderSecurity(security);
}

HANDLE OpenRunFolderProof(const std::wstring& folder) {
  return OpenFolderNoFollow(folder, FILE_READ_ATTRIBUTES, TRUE);
}

bool IsRunFolderProof(HANDLE proof, const std::wstring& folder) {
  if (proof == nullptr || proof == INVALID_HANDLE_VALUE || folder.empty()) return false;
  // Standard input is often a console or a pipe; those are turned away before any file query.
  if (GetFileType(proof) != FILE_TYPE_DISK) return false;
  ScopedHandle own(OpenFolderNoFollow(folder, FILE_READ_ATTRIBUTES, FALSE));
  BY_HANDLE_FILE_INFORMATION handed = {}, here = {};
  // Both handles stay open during the comparison, so neither folder's id can be given to a new
  // folder meanwhile.
  return own && IdentityOf(proof, &handed) && IdentityOf(own.get(), &here) &&
         handed.dwVolumeSerialNumber == here.dwVolumeSerialNumber &&
         handed.nFileIndexHigh == here.nFileIndexHigh && handed.nFileIndexLow == here.nFileIndexLow;
}

bool RunsFromTrustedRunFolder(const std::wstring& program, const std::wstring& base,
                              const wchar_t* prefix) {
  // The proof shows only which folder was handed down, not where it lies, so the name and place
  // must hold for that road too.
  if (!IsInRunFolder(program, base, prefix)) return false;
  return IsTrustedRunFolder(program, base, prefix) ||
         IsRunFolderProof(GetStdHandle(STD_INPUT_HANDLE), ParentOf(program));
}

DWORD StartFromRunFolder(const std::wstring& program, const std::wstring& arguments,
                         const std::wstring& folder) {
  // Closed when this function returns; by then the child has its own inherited copy.
  const ScopedHandle proof(OpenRunFolderProof(folder));
  if (!proof) return GetLastError();
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  // The child finds the handle with GetStdHandle(STD_INPUT_HANDLE), as RunsFromTrustedRunFolder
  // does. It therefore has no usable input stream, and its output and error handles are null.
  startup.hStdInput = proof.get();
  // The quotes keep a path with spaces together as the child's first argument. CreateProcessW may
  // write to the command line, so it gets this string's own buffer.
  std::wstring command = L"\"" + program + L"\"";
  if (!arguments.empty()) command += L" " + arguments;
  PROCESS_INFORMATION started = {};
  // TRUE is what lets the proof through; it also passes on every other inheritable handle this
  // process holds.
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                      folder.c_str(), &startup, &started))
    return GetLastError();
  const ScopedHandle thread(started.hThread), process(started.hProcess);
  return ERROR_SUCCESS;
}

std::vector<std::wstring> RemoveRunFolder(const std::wstring& folder, RunFolderRemoval when) {
  std::vector<std::wstring> later;
  if (CanonicalDeleteTarget(folder, false).empty()) return later;
  const bool now = when == RunFolderRemoval::kNowWherePossible;
  {
    // The block closes the search handle before the folder is removed, because an open search
    // would keep the folder in use.
    WIN32_FIND_DATAW data = {};
    ScopedFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find) {
      do {
        // Also skips the "." and ".." entries that the search returns.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring path = folder + L"\\" + data.cFileName;
        // A running program cannot be deleted while it runs.
        if (!now || !DeleteFileW(path.c_str())) DeleteAtNextStart(path, &later);
      } while (FindNextFileW(find.get(), &data));
    }
  }
  // The folder goes last because the system works through its list in order and can remove only an
  // empty folder. If a.exe is running and b.dll is not, b.dll goes now, RemoveDirectoryW fails,
  // and the result is a.exe followed by the folder.
  if (!now || !RemoveDirectoryW(folder.c_str())) DeleteAtNextStart(folder, &later);
  return later;
}

}  // namespace quenta
