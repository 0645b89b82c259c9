// Applying what was downloaded: the work folders under the install folder, the incremental
// tree copy, the full package's gate (CRC-32 and same-publisher Authenticode signature), ending
// the product's processes and the relaunch from the temporary folder. No window; the updater
// window calls these on its UI thread or its package thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "update/modulecontroller/UpdateInfo.h"

namespace update_app {

// Work folder kinds below install + "\temp\".
enum TempDirKind { kTempPackage = 0, kTempUpdate = 1, kTempNormal = 2 };

// base + "\temp\" + "package" / "update" / "normal" ("/" turned into "\"), no trailing
// backslash. With create set, the missing folders above the kind's own folder are made.
std::wstring BuildTempDir(const std::wstring& base, int kind, bool create);

// The relative path of every file below folder (subfolders whose name begins with "." are
// skipped), in listing order. False for an empty folder text.
bool ListFiles(const std::wstring& folder, std::vector<UpdateFileItem>& list);

// How a tree copy went.
struct CopyTreeResult {
  bool ran = false;   // both folders given and different
  size_t copied = 0;  // files copied
  size_t failed = 0;  // files that could not be copied (in use, no rights)
};

// Copies every file below source to the same relative path below target, making missing
// folders; replaces existing files. Nothing when either text is empty or both are equal.
CopyTreeResult CopyTree(const std::wstring& target, const std::wstring& source);

// Ends an incremental update: copies the tree; only when every file was copied, deletes the
// source tree and writes the version (when not empty) to target + "\version.ini" [config]
// version. True when every file landed. Either way the source tree stays when a file failed,
// so a retry finds it.
bool FinishUpdate(const std::wstring& source, const std::wstring& installDir,
                  const std::wstring& version);

// The full package's local file name: the reply's file name when it is a plain file name,
// else the address's last part when that is one. False when neither is (a name from the
// network never carries a folder, a drive or a stream).
bool PackageFileName(const UpdateInfo& info, std::wstring* name);

// The full package gate.
enum class PackageVerdict {
  kOk,
  kMissing,         // the file cannot be read
  kCrcMismatch,     // CRC-32 (unsigned decimal) differs from the reply's
  kNotTrusted,      // no valid Authenticode signature (unsigned, or changed after signing)
  kNoPublisher,     // the running updater carries no signature: nothing is trusted
  kOtherPublisher,  // signed, but not with the updater's certificate
};
const wchar_t* PackageVerdictText(PackageVerdict verdict);

// Checks the package before it runs: CRC-32 text, then WinVerifyTrust (generic verify, no UI,
// no revocation check), then the signer certificate equal to that of `trustedSigner` (the
// running updater's file).
PackageVerdict CheckFullPackage(const std::wstring& package, const std::wstring& expectedCrc,
                                const std::wstring& trustedSigner);

// The DER bytes of the certificate that signed the file's embedded Authenticode signature.
// False when the file carries none.
bool SignerCertificate(const std::wstring& file, std::string* der);

// Processes ended before a package is applied.
std::vector<std::wstring> ProductProcessNames();  // "mvpc.exe", "tenrik.exe", "qvrdo.exe"

// Ends every running process with one of the names (without regard to case) except this one,
// each waited for up to 2000 ms. True when none of them is left running.
bool EndProcessesNamed(const std::vector<std::wstring>& names);

// Copies the program's "version.ini" and (unless it already runs from there) the program into
// tempDir and starts that copy with the option. 0 when the copy was started, 1 when the
// program ran from tempDir already and was started again, -1 when nothing started.
// tempDir empty: the system's temporary folder.
int RelaunchFromTemp(const std::wstring& option, const std::wstring& tempDir = std::wstring());

}  // namespace update_app
