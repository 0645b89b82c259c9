/*
 * Checks downloaded updates, copies them into the install folder and moves the updater between
 * processes. A file passes through existence, then CRC-32 or MD5, then CheckSignedCode, which
 * hands a file with a good signature to SamePublisher to compare its signer with that of
 * trustedSigner. FinishUpdate checks no digests or signatures itself, so it relies on its source
 * tree having been checked first. For the restart, RelaunchFromTemp starts the installed updater
 * elevated, RelocateToRunFolder starts a copy from a new run folder, and RunsFromRunFolder tells
 * that copy where it is. The shared state is the replaceable elevated starter and the stored
 * answer of RunsFromRunFolder.
 */
#include "update/app/package_apply.h"

#include <objbase.h>
#include <shellapi.h>
#include <softpub.h>
#include <tlhelp32.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <memory>

#include "foundation/core/file_util.h"
#include "foundation/core/hash.h"
#include "foundation/core/process_util.h"
#include "foundation/core/run_folder.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "update/modulecontroller/safe_path.h"
#include "update/update_log.h"

namespace update_app {
namespace {

// A tree the updater wrote itself never holds this many files; a deeper or larger one is cut.
constexpr size_t kMaxListedFiles = 100000;
// The starting folder has depth 0, so folders 64 levels below it are still read and those at 65
// are skipped. This also bounds the recursion of ListFilesBelow.
constexpr int kMaxListDepth = 64;

// Walks the tree depth first and appends one item per file, named relative to the starting folder:
// for C:\src\a\b.dll under C:\src the prefix is "a" and the item is a\b.dll. Folders get no item
// of their own, so an empty one leaves no trace in the list.
void ListFilesBelow(const std::wstring& folder, const std::wstring& prefix, int depth,
                    std::vector<UpdateFileItem>& list) {
  if (depth > kMaxListDepth) return;
  WIN32_FIND_DATAW data = {};
  quenta::ScopedFindHandle find(FindFirstFileW((folder + L"\\*.*").c_str(), &data));
  if (!find) return;
  do {
    // The list is shared by all levels, so once it is full the outer calls stop at their next
    // entry too.
    if (list.size() >= kMaxListedFiles) return;
    const std::wstring name = data.cFileName;
    const std::wstring full = folder + L"\\" + name;
    const std::wstring relative = prefix.empty() ? name : prefix + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Skipping names that begin with a dot keeps "." and ".." out, which would otherwise send
      // the recursion round the same folders. It also leaves out a folder such as ".cache", while
      // a file with a leading dot is still listed.
      if (!name.empty() && name[0] != L'.') ListFilesBelow(full, relative, depth + 1, list);
    } else {
      UpdateFileItem item;
      item.m_strFullPathName = relative;
      list.push_back(item);
    }
  } while (FindNextFileW(find.get(), &data));
}

// False for a path that does not exist as well as for one that names a file.
bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// With base C:/App and kTempPackage the result is C:\App\temp\package; a kind that is none of the
// three gives the path ending in \temp\. The path is returned even when a folder could not be
// made, so a caller that needs the folder must find that out on its own.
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
      // These levels cannot be created: a path that starts with a backslash yields an empty first
      // level, a UNC path then yields a single backslash, and a drive path yields its drive.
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

// Appends to the list without clearing it. False only for an empty folder name: a folder that is
// missing or has no files returns true and adds nothing.
bool ListFiles(const std::wstring& folder, std::vector<UpdateFileItem>& list) {
  if (folder.empty()) return false;
  std::wstring root = folder;
  if (root.back() == L'\\') root.pop_back();
  ListFilesBelow(root, std::wstring(), 0, list);
  return true;
}

// The ran flag is set only after the arguments are accepted, which lets the caller tell a refused
// call from a source without files. A file that fails is counted and logged and the copying goes
// on, so a result with failures means the target holds a mix of old and new files.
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
    // The list holds files only, so each target folder is made when the first file for it comes
    // up. If that fails, the copy below fails as well and is counted there.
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

// The order matters: names are checked before anything is copied, and the version is written last,
// so version.ini does not name the new version unless every listed file was copied. When a copy
// fails the source tree is kept. An empty version skips the write and still counts as success.
bool FinishUpdate(const std::wstring& source, const std::wstring& installDir,
                  const std::wstring& version) {
  // Only checked files lie in the tree, under their own names: an unfinished download never
  // goes into the install folder.
  std::vector<UpdateFileItem> files;
  ListFiles(source, files);
  for (const UpdateFileItem& file : files) {
    const std::wstring& name = file.m_strFullPathName;
    // Compares the last five characters without regard to case, so one file called a.dll.TEMP
    // refuses the whole update while the install folder is still untouched.
    if (name.size() >= 5 && EqualsNoCase(name.substr(name.size() - 5), L".temp")) {
      UPLOG(L"incremental update refused: unfinished download %s", name.c_str());
      return false;
    }
  }
  const CopyTreeResult copy = CopyTree(installDir, source);
  if (!copy.ran || copy.failed != 0) {
    UPLOG(L"incremental update incomplete: %u of %u files failed",
          static_cast<unsigned>(copy.failed), static_cast<unsigned>(copy.copied + copy.failed));
    return false;
  }
  // A source that cannot be deleted is only logged, because the new files are already in place by
  // now.
  if (!DeleteFiles(source, true)) UPLOG(L"cannot delete %s", source.c_str());
  if (!version.empty()) {
    const std::wstring ini = installDir + L"\\version.ini";
    // Sets this one key and leaves other entries of the file alone. A false from here means the
    // files were copied but the version was not recorded.
    if (!WritePrivateProfileStringW(L"config", L"version", version.c_str(), ini.c_str())) {
      UPLOG(L"cannot write %s: %s", ini.c_str(), Win32ErrorText(GetLastError()).c_str());
      return false;
    }
  }
  return true;
}

// The described name is used only when it is a safe path without any separator: sub\setup.exe is
// passed over, and the name then comes from the URL. False when neither gives a usable name.
bool PackageFileName(const UpdateInfo& info, std::wstring* name) {
  const std::wstring& given = info.m_strFileName;
  if (update_path::IsSafeRelativePath(given) && given.find_first_of(L"\\/") == std::wstring::npos) {
    *name = given;
    return true;
  }
  return update_path::PackageFileNameFromUrl(info.m_strUrl, name);
}

// Returns string literals, so the pointer stays valid and may go straight into a log format. The
// switch has no default, which lets a compiler warn about a verdict added without a text.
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
    case PackageVerdict::kDigestMismatch:
      return L"MD5 mismatch";
  }
  return L"?";
}

// Either sign is enough, the listed name's extension or the first two bytes of the content. A
// program listed as data.bin is therefore still treated as code when it starts with MZ.
bool IsCodeFile(const std::wstring& listedName, const std::wstring& path) {
  static const wchar_t* const kCodeExtensions[] = {
      L".exe", L".dll", L".ocx", L".cpl", L".scr", L".sys", L".drv", L".com", L".mui", L".efi",
  };
  // Windows drops trailing dots and spaces when it creates a file, so "tool.exe. " would be stored
  // as tool.exe. Trimming first lets the extension test see .exe.
  std::wstring name = listedName;
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
  for (const wchar_t* extension : kCodeExtensions) {
    const size_t length = wcslen(extension);
    if (name.size() >= length && EqualsNoCase(name.substr(name.size() - length), extension))
      return true;
  }
  quenta::ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  char head[2] = {};
  DWORD read = 0;
  // A file shorter than two bytes gives read below 2 and does not count as code by its content.
  return file && ReadFile(file.get(), head, sizeof(head), &read, nullptr) && read == 2 &&
         head[0] == 'M' && head[1] == 'Z';
}

PackageVerdict CheckSingleFile(const std::wstring& downloaded, const std::wstring& listedName,
                               const std::string& md5, const std::wstring& trustedSigner) {
  if (GetFileAttributesW(downloaded.c_str()) == INVALID_FILE_ATTRIBUTES)
    return PackageVerdict::kMissing;
  const std::string actual = WideToNarrow(CP_UTF8, FileMd5Hex(downloaded));
  // Both digests must have 32 characters before they are compared, so an empty listed digest
  // cannot match an empty computed one. Upper and lower case hex digits are equal.
  if (md5.size() != 32 || actual.size() != 32 || _stricmp(actual.c_str(), md5.c_str()) != 0)
    return PackageVerdict::kDigestMismatch;
  // The digest comes from the same unsigned description as the file: code needs the
  // publisher's signature as well.
  if (IsCodeFile(listedName, downloaded)) return CheckSignedCode(downloaded, trustedSigner);
  return PackageVerdict::kOk;
}

// Gets the encoded certificate of the first signer from the signature embedded in the file. It
// only reads: whether the signature is valid is decided in CheckSignedCode. On failure der is left
// as it was.
bool SignerCertificate(const std::wstring& file, std::string* der) {
  HCERTSTORE rawStore = nullptr;
  HCRYPTMSG rawMessage = nullptr;
  DWORD encoding = 0, contentType = 0, formatType = 0;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(),
                        CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                        0, &encoding, &contentType, &formatType, &rawStore, &rawMessage, nullptr)) {
    return false;
  }
  // From here the store and the message are closed on every return path. They are wrapped only
  // after the query has succeeded, so the deleters get handles it filled in.
  std::unique_ptr<void, void (*)(void*)> store(
      rawStore, [](void* s) { CertCloseStore(static_cast<HCERTSTORE>(s), 0); });
  std::unique_ptr<void, void (*)(void*)> message(
      rawMessage, [](void* m) { CryptMsgClose(static_cast<HCRYPTMSG>(m)); });
  DWORD size = 0;
  // The first call asks only for the size, the second fills a buffer of that size.
  if (!CryptMsgGetParam(rawMessage, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) || size == 0)
    return false;
  std::string buffer(size, '\0');
  if (!CryptMsgGetParam(rawMessage, CMSG_SIGNER_INFO_PARAM, 0, &buffer[0], &size)) return false;
  // The issuer and serial number in this structure point into buffer, so buffer must stay alive
  // and unchanged until the certificate search is done.
  const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
  CERT_INFO wanted = {};
  wanted.Issuer = signer->Issuer;
  wanted.SerialNumber = signer->SerialNumber;
  // This search matches on issuer and serial number, which together identify one certificate. The
  // store may also hold the other certificates of the chain, so taking its first entry would not
  // do.
  PCCERT_CONTEXT cert =
      CertFindCertificateInStore(rawStore, encoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
  if (cert == nullptr) return false;
  der->assign(reinterpret_cast<const char*>(cert->pbCertEncoded), cert->cbCertEncoded);
  CertFreeCertificateContext(cert);
  return true;
}

// The CRC is compared as text, so expectedCrc must be spelled exactly as UIntToString writes the
// number. It detects a damaged download; who made the package is settled by the signature check
// that follows.
PackageVerdict CheckFullPackage(const std::wstring& package, const std::wstring& expectedCrc,
                                const std::wstring& trustedSigner) {
  if (GetFileAttributesW(package.c_str()) == INVALID_FILE_ATTRIBUTES)
    return PackageVerdict::kMissing;
  if (UIntToString(FileCrc32(package)) != expectedCrc) return PackageVerdict::kCrcMismatch;
  return CheckSignedCode(package, trustedSigner);
}

PackageVerdict CheckSignedCode(const std::wstring& file, const std::wstring& trustedSigner) {
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return PackageVerdict::kMissing;
  WINTRUST_FILE_INFO fileInfo = {};
  fileInfo.cbStruct = sizeof(fileInfo);
  fileInfo.pcwszFilePath = file.c_str();
  WINTRUST_DATA trust = {};
  trust.cbStruct = sizeof(trust);
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_NONE;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &fileInfo;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  // The verify call keeps state that this second call releases through the same structure. It must
  // run for a refused file too, which is why it comes before the status is looked at.
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  if (status != ERROR_SUCCESS) {
    UPLOG(L"signature of %s refused: 0x%08lx", file.c_str(), static_cast<unsigned long>(status));
    return PackageVerdict::kNotTrusted;
  }
  return SamePublisher(file, trustedSigner);
}

// Compares names only and proves nothing about either signature, so it belongs after a successful
// WinVerifyTrust, as in CheckSignedCode. kNoPublisher points at trustedSigner and kOtherPublisher
// at the file, including a file whose certificate cannot be read.
PackageVerdict SamePublisher(const std::wstring& file, const std::wstring& trustedSigner) {
  // Without a certificate of our own there is no publisher to match: nothing runs.
  std::string ours, theirs;
  std::vector<std::wstring> ourName, theirName;
  if (!SignerCertificate(trustedSigner, &ours) || !PublisherName(ours, &ourName))
    return PackageVerdict::kNoPublisher;
  // A renewed certificate has new bytes but names the same organisation and common name.
  if (!SignerCertificate(file, &theirs) || !PublisherName(theirs, &theirName) ||
      theirName != ourName)
    return PackageVerdict::kOtherPublisher;
  return PackageVerdict::kOk;
}

// Reduces a certificate to the parts of its subject that identify the publisher: C=DE, O=X, CN=Y
// becomes the list O=X, CN=Y. On failure name is left as it was.
bool PublisherName(const std::string& der, std::vector<std::wstring>* name) {
  PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                                     reinterpret_cast<const BYTE*>(der.data()),
                                                     static_cast<DWORD>(der.size()));
  if (cert == nullptr) return false;
  std::unique_ptr<const CERT_CONTEXT, void (*)(PCCERT_CONTEXT)> owner(
      cert, [](PCCERT_CONTEXT c) { CertFreeCertificateContext(c); });
  CERT_NAME_INFO* raw = nullptr;
  DWORD size = 0;
  // CRYPT_DECODE_ALLOC_FLAG makes the function allocate the result itself, and that memory has to
  // be released with LocalFree, as the owner below does.
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_NAME, cert->pCertInfo->Subject.pbData,
                           cert->pCertInfo->Subject.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &raw,
                           &size)) {
    return false;
  }
  std::unique_ptr<CERT_NAME_INFO, void (*)(CERT_NAME_INFO*)> info(
      raw, [](CERT_NAME_INFO* p) { LocalFree(p); });
  // Every organisation and common name in the subject's order: a subject with an extra one
  // is another name.
  std::vector<std::wstring> parts;
  bool hasCommonName = false;
  for (DWORD r = 0; r < info->cRDN; ++r) {
    const CERT_RDN& rdn = info->rgRDN[r];
    for (DWORD a = 0; a < rdn.cRDNAttr; ++a) {
      const CERT_RDN_ATTR& attr = rdn.rgRDNAttr[a];
      const bool isOrg = strcmp(attr.pszObjId, szOID_ORGANIZATION_NAME) == 0;
      const bool isCommon = strcmp(attr.pszObjId, szOID_COMMON_NAME) == 0;
      if (!isOrg && !isCommon) continue;
      CERT_RDN_VALUE_BLOB blob = attr.Value;
      // The returned length includes the terminating null: "AB" gives 3. The extra character is
      // stripped after the conversion, since it would otherwise end up inside the compared string.
      const DWORD length = CertRDNValueToStrW(attr.dwValueType, &blob, nullptr, 0);
      std::wstring value(length, L'\0');
      if (length > 0) CertRDNValueToStrW(attr.dwValueType, &blob, &value[0], length);
      while (!value.empty() && value.back() == L'\0') value.pop_back();
      // The prefix keeps an organisation X from being equal to a common name X.
      parts.push_back((isOrg ? L"O=" : L"CN=") + value);
      if (isCommon && !value.empty()) hasCommonName = true;
    }
  }
  // Without a common name there is no identity to compare, so two certificates that both lack one
  // cannot count as the same publisher.
  if (!hasCommonName) return false;
  *name = parts;
  return true;
}

std::vector<std::wstring> ProductProcessNames() {
  return {L"mvpc.exe", L"tenrik.exe", L"qvrdo.exe"};
}

// Scans, ends what it found, then scans again: the result comes from the second scan and not from
// the single kills. A matching process that was started in between therefore also gives false.
bool EndProcessesNamed(const std::vector<std::wstring>& names, ProcessScope scope) {
  const DWORD self = GetCurrentProcessId();
  DWORD ownSession = 0;
  const bool thisSession =
      scope == ProcessScope::kThisSession && ProcessIdToSessionId(self, &ownSession);
  auto collect = [&]() {
    std::vector<DWORD> ids;
    quenta::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
      UPLOG(L"CreateToolhelp32Snapshot: %s", Win32ErrorText(GetLastError()).c_str());
      return ids;
    }
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the structure size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
      // The updater must not end itself, even if its own file name is on the list.
      if (entry.th32ProcessID == self) continue;
      DWORD session = 0;
      // With the session scope, a process whose session cannot be read is left alone, like one of
      // another session.
      if (thisSession &&
          (!ProcessIdToSessionId(entry.th32ProcessID, &session) || session != ownSession))
        continue;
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

namespace {

// The runas verb asks Windows for elevation. SEE_MASK_NOASYNC makes the call finish the launch
// before it returns, so the caller may exit right afterwards; it does not wait for the started
// program to end.
DWORD RealStartElevated(const std::wstring& file, const std::wstring& parameters) {
  SHELLEXECUTEINFOW run = {};
  run.cbSize = sizeof(run);
  run.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = L"runas";
  run.lpFile = file.c_str();
  run.lpParameters = parameters.c_str();
  run.nShow = SW_SHOW;
  if (ShellExecuteExW(&run)) return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  // Callers take ERROR_SUCCESS as started, so a failure that left no error code is turned into a
  // general one.
  return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
}

// Must not be null, as StartElevated calls it unchecked. It has no lock, so replace it only while
// no other thread may be starting something.
ElevatedStarter g_elevatedStarter = &RealStartElevated;

std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace

// RelocateToRunFolder creates folders with this prefix and RunsFromRunFolder looks for it, so both
// must go on using the same value.
const wchar_t kRunFolderPrefix[] = L"qvup_";

DWORD StartElevated(const std::wstring& file, const std::wstring& parameters) {
  return g_elevatedStarter(file, parameters);
}

// Null puts the real starter back. The returned previous starter lets a test restore what it
// found.
ElevatedStarter SetElevatedStarterForTesting(ElevatedStarter starter) {
  const ElevatedStarter previous = g_elevatedStarter;
  g_elevatedStarter = starter != nullptr ? starter : &RealStartElevated;
  return previous;
}

// Inside a run folder it starts the same module again without asking for elevation; elsewhere it
// starts the file of the same name in installDir elevated. kStarted says only that the launch
// worked, not that an update was applied.
RelaunchResult RelaunchFromTemp(const std::wstring& option, const std::wstring& installDir) {
  if (RunsFromRunFolder()) {
    // Already the elevated copy: start it again as it is.
    if (ShellExecuteNoWait(GetModulePath(), option, SW_SHOW)) return RelaunchResult::kStarted;
    UPLOG(L"cannot start %s again", GetModulePath().c_str());
    return RelaunchResult::kFailed;
  }
  if (installDir.empty()) return RelaunchResult::kFailed;
  const std::wstring installed =
      WithoutTrailingBackslash(installDir) + L"\\" + GetLastPathPart(GetModulePath());
  // The elevated copy checks again before it applies; what is left here is its to end.
  if (!EndProcessesNamed(ProductProcessNames(), ProcessScope::kThisSession))
    UPLOG(L"a client process of this session could not be ended");
  const DWORD error = StartElevated(installed, option);
  if (error == ERROR_SUCCESS) return RelaunchResult::kStarted;
  // A refused elevation prompt arrives as ERROR_CANCELLED and gets its own result, so the caller
  // can treat the user's choice differently from an error.
  if (error == ERROR_CANCELLED) {
    UPLOG(L"the user declined to start %s elevated", installed.c_str());
    return RelaunchResult::kDeclined;
  }
  UPLOG(L"cannot start %s elevated: %s", installed.c_str(), Win32ErrorText(error).c_str());
  return RelaunchResult::kFailed;
}

// The first call does the check and later calls return its stored answer, so that call must come
// before anything replaces the standard input.
bool RunsFromRunFolder() {
  // Decided once, at start: the proof is this process's standard input as it was given.
  static const bool runs = quenta::RunsFromTrustedRunFolder(
      GetModulePath(), quenta::SystemTempFolder(), kRunFolderPrefix);
  return runs;
}

bool RelocateToRunFolder(const std::wstring& option, const std::wstring& installDir,
                         const std::wstring& base) {
  std::wstring folder;
  if (!quenta::CreateNewRunFolder(kRunFolderPrefix, base, &folder)) {
    UPLOG(L"cannot make a run folder: %s", Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  const std::wstring self = GetModulePath();
  const std::wstring copy = folder + L"\\" + GetLastPathPart(self);
  // TRUE refuses to overwrite: the folder has just been made, so a file already there under this
  // name is an error.
  if (!CopyFileW(self.c_str(), copy.c_str(), TRUE)) {
    UPLOG(L"cannot copy the updater to %s: %s", copy.c_str(),
          Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  // The installed version travels along; without it the copy asks the registry.
  if (!installDir.empty()) {
    CopyFileW((WithoutTrailingBackslash(installDir) + L"\\version.ini").c_str(),
              (folder + L"\\version.ini").c_str(), TRUE);
  }
  // The copy inherits the folder's proof that this updater made it (RunsFromRunFolder).
  const DWORD error = quenta::StartFromRunFolder(copy, option, folder);
  if (error != ERROR_SUCCESS) {
    UPLOG(L"cannot start %s: %s", copy.c_str(), Win32ErrorText(error).c_str());
    return false;
  }
  return true;
}

// Does nothing outside a run folder. Without that test the folder of the running module, possibly
// the install folder, would be passed on for removal.
void ScheduleRunFolderRemoval() {
  if (!RunsFromRunFolder()) return;
  // Marked only: a copy started again from the same folder may still use its files.
  quenta::RemoveRunFolder(WithoutTrailingBackslash(GetModuleDir()),
                          quenta::RunFolderRemoval::kAtNextStart);
}

}  // namespace update_app
