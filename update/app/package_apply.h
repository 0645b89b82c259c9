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
// so a retry finds it. A tree that holds an unfinished download (a ".temp" file) is refused
// whole: nothing is copied.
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
  kOtherPublisher,  // signed, but not by the updater's publisher
  kDigestMismatch,  // a single file whose MD5 is not the listed one (or none is listed)
};
const wchar_t* PackageVerdictText(PackageVerdict verdict);

// Checks the package before it runs: CRC-32 text, then WinVerifyTrust (generic verify, no UI,
// no revocation check), then SamePublisher with `trustedSigner` (the running updater's file).
PackageVerdict CheckFullPackage(const std::wstring& package, const std::wstring& expectedCrc,
                                const std::wstring& trustedSigner);

// Code from the network runs only when WinVerifyTrust (generic verify, no UI, no revocation
// check) accepts file's embedded Authenticode signature and SamePublisher passes.
PackageVerdict CheckSignedCode(const std::wstring& file, const std::wstring& trustedSigner);

// The publisher rule: kOk when file's embedded signature was made with a certificate whose
// subject names the same organisation(s) and common name(s), in the same order, as that of
// `trustedSigner` (a renewed certificate of the same publisher passes); kNoPublisher when
// trustedSigner carries no usable signature; kOtherPublisher otherwise. Checks no trust:
// WinVerifyTrust comes first.
PackageVerdict SamePublisher(const std::wstring& file, const std::wstring& trustedSigner);

// The organisation ("O=...") and common name ("CN=...") entries of a DER certificate's subject
// in order. False when it cannot be read or names no common name.
bool PublisherName(const std::string& der, std::vector<std::wstring>* name);

// True when a file of a repair is code: by its name (".exe", ".dll" and the other kinds
// Windows loads or runs as programs) or by its content (a program image begins with "MZ",
// whatever its name, and can be loaded as a library).
bool IsCodeFile(const std::wstring& listedName, const std::wstring& path);

// Checks a downloaded single file of a repair before it is installed: its MD5 must be the
// listed one (32 hexadecimal digits, either case); code must also pass CheckSignedCode.
PackageVerdict CheckSingleFile(const std::wstring& downloaded, const std::wstring& listedName,
                               const std::string& md5, const std::wstring& trustedSigner);

// The DER bytes of the certificate that signed the file's embedded Authenticode signature.
// False when the file carries none.
bool SignerCertificate(const std::wstring& file, std::string* der);

// Processes ended before a package is applied.
std::vector<std::wstring> ProductProcessNames();  // "mvpc.exe", "tenrik.exe", "qvrdo.exe"

// Which processes EndProcessesNamed looks at.
enum class ProcessScope {
  kAnySession,   // every process this process can see
  kThisSession,  // only those of this process's session (the user's own desktop)
};

// Ends every running process with one of the names (without regard to case) in the scope except
// this one, each waited for up to 2000 ms. True when none of them is left running there.
bool EndProcessesNamed(const std::vector<std::wstring>& names,
                       ProcessScope scope = ProcessScope::kAnySession);

// ---- elevation: only the updater that applies runs elevated ----

// Starts file with parameters elevated (ShellExecuteExW "runas": Windows asks the user, or
// not at all when this process is elevated already) without waiting. ERROR_SUCCESS when it
// started, ERROR_CANCELLED when the user declined, another error otherwise.
typedef DWORD (*ElevatedStarter)(const std::wstring& file, const std::wstring& parameters);
DWORD StartElevated(const std::wstring& file, const std::wstring& parameters);
// Replaces the elevated start (null restores the real one); returns the previous one.
ElevatedStarter SetElevatedStarterForTesting(ElevatedStarter starter);

// How a hand-over to the updater that applies went.
enum class RelaunchResult {
  kStarted,
  kDeclined,  // the user declined the elevation: nothing changed
  kFailed,    // nothing started
};

// Hands over to the updater that applies ("-u", "-f" or "-u,USER"). From a checking mode: the
// product's processes of this session are ended first, while this process still has the
// user's own rights over them (an elevated updater running with another account's token may
// not end them), then the installed updater (installDir + "\" + this program's file name, a
// folder only administrators can write) is started elevated; it moves itself into a run folder
// first (RelocateToRunFolder). A copy that already runs from its run folder starts itself
// again with the option (it is elevated already).
RelaunchResult RelaunchFromTemp(const std::wstring& option, const std::wstring& installDir);

// The name every updater run folder (foundation/core/run_folder.h) begins with.
extern const wchar_t kRunFolderPrefix[];

// True when the program's folder is a run folder in the system's temporary folder that an
// updater made: named so, and either its owner and access list are those CreateRunFolder sets,
// or the updater that made it handed it down (RelocateToRunFolder). A folder of that name made
// by anyone else is not one: the program then moves to a fresh folder of its own. Decided at
// the first call.
bool RunsFromRunFolder();

// The elevated updater's first step in "-u" / "-f": copies the program and installDir's
// "version.ini" into a new run folder and starts the copy there with the option (inheriting
// this process's rights), so that what runs, downloads and applies lies where only
// administrators can write, and the installed program file stays free to be replaced. True
// when the copy started. base: where the run folder is made (empty: the system's temporary
// folder).
bool RelocateToRunFolder(const std::wstring& option, const std::wstring& installDir,
                         const std::wstring& base = std::wstring());

// At the end of a run-folder copy: its files and the folder are deleted at the next start of
// Windows (they cannot go while the program runs).
void ScheduleRunFolderRemoval();

}  // namespace update_app
