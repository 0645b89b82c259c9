#include "update/app/package_apply.h"

#include <shellapi.h>
#include <softpub.h>
#include <tlhelp32.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <memory>

#include "foundation/core/file_util.h"
#include "foundation/core/hash.h"
#include "foundation/core/process_util.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "update/modulecontroller/safe_path.h"
#include "update/update_log.h"

namespace update_app {
namespace {

// A tree the updater wrote itself never holds this many files; a deeper or larger one is cut.
constexpr size_t kMaxListedFiles = 100000;
constexpr int kMaxListDepth = 64;

void ListFilesBelow(const std::wstring& folder, const std::wstring& prefix, int depth,
                    std::vector<UpdateFileItem>& list) {
  if (depth > kMaxListDepth) return;
  WIN32_FIND_DATAW data = {};
  quenta::ScopedFindHandle find(FindFirstFileW((folder + L"\\*.*").c_str(), &data));
  if (!find) return;
  do {
    if (list.size() >= kMaxListedFiles) return;
    const std::wstring name = data.cFileName;
    const std::wstring full = folder + L"\\" + name;
    const std::wstring relative = prefix.empty() ? name : prefix + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!name.empty() && name[0] != L'.') ListFilesBelow(full, relative, depth + 1, list);
    } else {
      UpdateFileItem item;
      item.m_strFullPathName = relative;
      list.push_back(item);
    }
  } while (FindNextFileW(find.get(), &data));
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring BuildTempDir(const std::wstring& base, int kind, bool create) {
  std::wstring path = base + L"\\temp\\";
  if (kind == kTempPackage) path += L"package";
  if (kind == kTempUpdate) path += L"update";
  if (kind == kTempNormal) path += L"normal";
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  if (create && !IsFolder(path)) {
    for (size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
      const std::wstring level = path.substr(0, at);
      if (level.empty() || IsDriveRoot(level) || level == L"\\") continue;
      if (GetFileAttributesW(level.c_str()) == INVALID_FILE_ATTRIBUTES &&
          !CreateDirectoryW(level.c_str(), nullptr)) {
        UPLOG(L"cannot make the folder %s: %s", level.c_str(),
              Win32ErrorText(GetLastError()).c_str());
      }
    }
  }
  return path;
}

bool ListFiles(const std::wstring& folder, std::vector<UpdateFileItem>& list) {
  if (folder.empty()) return false;
  std::wstring root = folder;
  if (root.back() == L'\\') root.pop_back();
  ListFilesBelow(root, std::wstring(), 0, list);
  return true;
}

CopyTreeResult CopyTree(const std::wstring& target, const std::wstring& source) {
  CopyTreeResult result;
  if (target.empty() || source.empty() || target == source) return result;
  result.ran = true;
  std::vector<UpdateFileItem> files;
  ListFiles(source, files);
  for (const UpdateFileItem& file : files) {
    const std::wstring from = source + L"\\" + file.m_strFullPathName;
    const std::wstring to = target + L"\\" + file.m_strFullPathName;
    const std::wstring folder = GetDirOfPath(to);
    if (!folder.empty() && !IsFolder(folder)) CreateDirectoryPath(folder);
    if (CopyFileW(from.c_str(), to.c_str(), FALSE)) {
      ++result.copied;
    } else {
      ++result.failed;
      UPLOG(L"cannot copy %s: %s", to.c_str(), Win32ErrorText(GetLastError()).c_str());
    }
  }
  return result;
}

bool FinishUpdate(const std::wstring& source, const std::wstring& installDir,
                  const std::wstring& version) {
  const CopyTreeResult copy = CopyTree(installDir, source);
  if (!copy.ran || copy.failed != 0) {
    UPLOG(L"incremental update incomplete: %u of %u files failed",
          static_cast<unsigned>(copy.failed), static_cast<unsigned>(copy.copied + copy.failed));
    return false;
  }
  if (!DeleteFiles(source, true)) UPLOG(L"cannot delete %s", source.c_str());
  if (!version.empty()) {
    const std::wstring ini = installDir + L"\\version.ini";
    if (!WritePrivateProfileStringW(L"config", L"version", version.c_str(), ini.c_str())) {
      UPLOG(L"cannot write %s: %s", ini.c_str(), Win32ErrorText(GetLastError()).c_str());
      return false;
    }
  }
  return true;
}

bool PackageFileName(const UpdateInfo& info, std::wstring* name) {
  const std::wstring& given = info.m_strFileName;
  if (update_path::IsSafeRelativePath(given) && given.find_first_of(L"\\/") == std::wstring::npos) {
    *name = given;
    return true;
  }
  return update_path::PackageFileNameFromUrl(info.m_strUrl, name);
}

const wchar_t* PackageVerdictText(PackageVerdict verdict) {
  switch (verdict) {
    case PackageVerdict::kOk:
      return L"ok";
    case PackageVerdict::kMissing:
      return L"missing";
    case PackageVerdict::kCrcMismatch:
      return L"CRC-32 mismatch";
    case PackageVerdict::kNotTrusted:
      return L"no valid signature";
    case PackageVerdict::kNoPublisher:
      return L"the updater is not signed";
    case PackageVerdict::kOtherPublisher:
      return L"signed by another publisher";
  }
  return L"?";
}

bool SignerCertificate(const std::wstring& file, std::string* der) {
  HCERTSTORE rawStore = nullptr;
  HCRYPTMSG rawMessage = nullptr;
  DWORD encoding = 0, contentType = 0, formatType = 0;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(),
                        CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                        0, &encoding, &contentType, &formatType, &rawStore, &rawMessage, nullptr)) {
    return false;
  }
  std::unique_ptr<void, void (*)(void*)> store(
      rawStore, [](void* s) { CertCloseStore(static_cast<HCERTSTORE>(s), 0); });
  std::unique_ptr<void, void (*)(void*)> message(
      rawMessage, [](void* m) { CryptMsgClose(static_cast<HCRYPTMSG>(m)); });
  DWORD size = 0;
  if (!CryptMsgGetParam(rawMessage, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) || size == 0)
    return false;
  std::string buffer(size, '\0');
  if (!CryptMsgGetParam(rawMessage, CMSG_SIGNER_INFO_PARAM, 0, &buffer[0], &size)) return false;
  const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
  CERT_INFO wanted = {};
  wanted.Issuer = signer->Issuer;
  wanted.SerialNumber = signer->SerialNumber;
  PCCERT_CONTEXT cert =
      CertFindCertificateInStore(rawStore, encoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
  if (cert == nullptr) return false;
  der->assign(reinterpret_cast<const char*>(cert->pbCertEncoded), cert->cbCertEncoded);
  CertFreeCertificateContext(cert);
  return true;
}

PackageVerdict CheckFullPackage(const std::wstring& package, const std::wstring& expectedCrc,
                                const std::wstring& trustedSigner) {
  if (GetFileAttributesW(package.c_str()) == INVALID_FILE_ATTRIBUTES)
    return PackageVerdict::kMissing;
  if (UIntToString(FileCrc32(package)) != expectedCrc) return PackageVerdict::kCrcMismatch;

  WINTRUST_FILE_INFO fileInfo = {};
  fileInfo.cbStruct = sizeof(fileInfo);
  fileInfo.pcwszFilePath = package.c_str();
  WINTRUST_DATA trust = {};
  trust.cbStruct = sizeof(trust);
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_NONE;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &fileInfo;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  if (status != ERROR_SUCCESS) {
    UPLOG(L"package signature refused: 0x%08lx", static_cast<unsigned long>(status));
    return PackageVerdict::kNotTrusted;
  }
  // Without a certificate of our own there is no publisher to match: nothing runs.
  std::string ours, theirs;
  if (!SignerCertificate(trustedSigner, &ours)) return PackageVerdict::kNoPublisher;
  if (!SignerCertificate(package, &theirs) || theirs != ours)
    return PackageVerdict::kOtherPublisher;
  return PackageVerdict::kOk;
}

std::vector<std::wstring> ProductProcessNames() {
  return {L"mvpc.exe", L"tenrik.exe", L"qvrdo.exe"};
}

bool EndProcessesNamed(const std::vector<std::wstring>& names) {
  const DWORD self = GetCurrentProcessId();
  auto collect = [&]() {
    std::vector<DWORD> ids;
    quenta::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
      UPLOG(L"CreateToolhelp32Snapshot: %s", Win32ErrorText(GetLastError()).c_str());
      return ids;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
      if (entry.th32ProcessID == self) continue;
      for (const std::wstring& name : names)
        if (_wcsicmp(entry.szExeFile, name.c_str()) == 0) ids.push_back(entry.th32ProcessID);
    }
    return ids;
  };
  std::vector<DWORD> running = collect();
  if (running.empty()) return true;
  OutputDebugStringW(L"there is an instance then will kill it.");
  for (DWORD id : running) KillProcessById(id);
  return collect().empty();
}

int RelaunchFromTemp(const std::wstring& option, const std::wstring& tempDir) {
  std::wstring temp = tempDir;
  if (temp.empty()) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    if (length == 0 || length > MAX_PATH) {
      UPLOG(L"no temporary folder: %s", Win32ErrorText(GetLastError()).c_str());
      return -1;
    }
    temp.assign(buffer, length);
  }
  while (!temp.empty() && temp.back() == L'\\') temp.pop_back();
  const std::wstring self = GetModulePath();
  const std::wstring name = GetLastPathPart(self);
  const std::wstring copy = temp + L"\\" + name;
  CopyFileW((GetModuleDir() + L"version.ini").c_str(), (temp + L"\\version.ini").c_str(), FALSE);
  std::wstring start = self;
  int result = 1;
  if (!EqualsNoCase(copy, self)) {
    if (!CopyFileW(self.c_str(), copy.c_str(), FALSE)) {
      UPLOG(L"cannot copy the updater to %s: %s", copy.c_str(),
            Win32ErrorText(GetLastError()).c_str());
      return -1;
    }
    start = copy;
    result = 0;
  }
  const HINSTANCE started =
      ShellExecuteW(nullptr, L"open", start.c_str(), option.c_str(), nullptr, SW_SHOW);
  if (reinterpret_cast<INT_PTR>(started) <= 32) {
    UPLOG(L"cannot start %s: %s", start.c_str(), Win32ErrorText(GetLastError()).c_str());
    return -1;
  }
  return result;
}

}  // namespace update_app
