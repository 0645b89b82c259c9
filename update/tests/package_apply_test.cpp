// Applying packages: work folders, the incremental tree copy, the full package's gate with the
// tests' signed copies of a recording package, and ending the product's processes.
#include "update/app/package_apply.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/hash.h"
#include "foundation/core/process_util.h"
#include "foundation/core/run_folder.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "tests/support/test_support.h"

namespace update_app {
namespace {

using quenta::test::BuildPath;
using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;

using quenta::test::Exists;

// INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
// comparison a missing path would count as a folder.
bool IsDir(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Gives a path among the built signing fixtures. Despite the name, unsigned and altered packages
// come from here as well.
std::wstring Signed(const wchar_t* name) {
  return BuildPath(std::wstring(L"update/signing/") + name);
}

// Starts the test package program copied to `exe`, asleep until it is ended.
bool StartSleeper(const std::wstring& exe, PROCESS_INFORMATION* process) {
  // The copy's file name becomes the process name, which is how the tests make a process that
  // looks like one of the product's. If the copy fails, *process is left as it was.
  if (!CopyFileW(Signed(L"package_unsigned.exe").c_str(), exe.c_str(), FALSE)) return false;
  // With no separate application name, CreateProcessW takes the program from the command line, so
  // the quotes keep a path with spaces in one piece.
  std::wstring command = L"\"" + exe + L"\" -sleep";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  *process = {};
  // CreateProcessW may write into the command line, hence the writable buffer. On success the
  // caller owns both handles in *process and has to end the process and close them.
  return CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        process) != FALSE;
}

// The base is given with a forward slash on purpose: the result must use backslashes throughout,
// or the comparison with the converted base fails.
TEST(UpdateWorkFolders, BuildTempDirPerKind) {
  ScopedTempDir temp;
  const std::wstring base = temp.Join(L"Quenta/qvpc");
  const struct {
    const char* label;
    int kind;
    const wchar_t* tail;
  } cases[] = {
      {"package", kTempPackage, L"\\temp\\package"},
      {"update", kTempUpdate, L"\\temp\\update"},
      {"normal", kTempNormal, L"\\temp\\normal"},
      {"other kinds add nothing", 9, L"\\temp\\"},
  };
  std::wstring backslashed = base;
  std::replace(backslashed.begin(), backslashed.end(), L'/', L'\\');
  for (const auto& c : cases) {
    EXPECT_EQ(Narrow(BuildTempDir(base, c.kind, false)), Narrow(backslashed + c.tail)) << c.label;
  }
  EXPECT_FALSE(Exists(temp.Join(L"Quenta"))) << "nothing made without the create flag";
  const std::wstring made = BuildTempDir(base, kTempUpdate, true);
  EXPECT_TRUE(IsDir(backslashed + L"\\temp")) << "the levels above are made";
  EXPECT_FALSE(Exists(made)) << "the kind's own folder is left to the download queue";
}

TEST(UpdateTreeCopy, ListCopyAndFinish) {
  ScopedTempDir temp;
  const std::wstring install = temp.Join(L"qvpc");
  const std::wstring source = temp.Join(L"temp\\update\\qvpc");
  ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(install + L"\\version.ini", "[config]\r\nversion=1.0.0.1\r\n"));
  ASSERT_TRUE(WriteFileBytes(install + L"\\tenrik.exe", "old"));
  for (const wchar_t* dir :
       {L"temp", L"temp\\update", L"temp\\update\\qvpc", L"temp\\update\\qvpc\\res",
        L"temp\\update\\qvpc\\res\\deep", L"temp\\update\\qvpc\\.svn"})
    ASSERT_TRUE(CreateDirectoryW(temp.Join(dir).c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(source + L"\\tenrik.exe", "new launcher"));
  ASSERT_TRUE(WriteFileBytes(source + L"\\res\\deep\\界面.dat", "deep"));
  ASSERT_TRUE(WriteFileBytes(source + L"\\.svn\\entries", "hidden"));

  std::vector<UpdateFileItem> files;
  EXPECT_FALSE(ListFiles(L"", files));
  // The trailing backslash must not show up in the results: names are relative to the source, such
  // as res\deep\界面.dat, with no leading separator.
  ASSERT_TRUE(ListFiles(source + L"\\", files));
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(Narrow(f.m_strFullPathName));
  // The file system promises no enumeration order, so the names are sorted before comparing.
  // Folders have no entries of their own, and the content of .svn is left out.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"res\\deep\\界面.dat", "tenrik.exe"}));

  // An empty side, or a source equal to the target, must be turned down before any copying starts,
  // which ran reports as false.
  EXPECT_FALSE(CopyTree(L"", source).ran);
  EXPECT_FALSE(CopyTree(install, L"").ran);
  EXPECT_FALSE(CopyTree(source, source).ran);

  // An unfinished download in the tree: nothing goes into the install folder.
  ASSERT_TRUE(WriteFileBytes(source + L"\\res\\part.bin.temp", "half"));
  // The launcher in the tree is complete, yet it must not be copied either: the search for .temp
  // files has to cover the whole tree before the first file is written.
  EXPECT_FALSE(FinishUpdate(source, install, L"2.0.0.0"));
  EXPECT_EQ(ReadFileBytes(install + L"\\tenrik.exe"), "old");
  EXPECT_FALSE(Exists(install + L"\\res"));
  ASSERT_TRUE(DeleteFileW((source + L"\\res\\part.bin.temp").c_str()));

  // A file in use: nothing is deleted, the version stays, the tree waits for a retry.
  HANDLE held = CreateFileW((install + L"\\tenrik.exe").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  // Share mode 0 denies other opens, so replacing tenrik.exe fails for as long as this handle is
  // open.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FinishUpdate(source, install, L"2.0.0.0"));
  // Must be closed before the next attempt, which expects the same file to be replaced.
  CloseHandle(held);
  EXPECT_TRUE(Exists(source + L"\\tenrik.exe"));
  EXPECT_NE(ReadFileBytes(install + L"\\version.ini").find("1.0.0.1"), std::string::npos);

  // Then everything lands, in its own subfolder, and the version is written.
  EXPECT_TRUE(FinishUpdate(source, install, L"2.0.0.0"));
  EXPECT_EQ(ReadFileBytes(install + L"\\tenrik.exe"), "new launcher");
  EXPECT_EQ(ReadFileBytes(install + L"\\res\\deep\\界面.dat"), "deep");
  EXPECT_FALSE(Exists(install + L"\\.svn")) << "dot folders are not copied";
  EXPECT_FALSE(Exists(source)) << "the downloaded tree is gone";
  // Read through the profile API, so the test checks the value under [config] rather than text
  // somewhere in the file.
  wchar_t version[32] = {};
  GetPrivateProfileStringW(L"config", L"version", L"", version, 32,
                           (install + L"\\version.ini").c_str());
  EXPECT_STREQ(version, L"2.0.0.0");

  // An empty version text leaves version.ini alone.
  ASSERT_TRUE(CreateDirectoryPath(source));
  // The successful run removed the source tree, so a new one is made with a single file to copy.
  ASSERT_TRUE(WriteFileBytes(source + L"\\extra.txt", "x"));
  EXPECT_TRUE(FinishUpdate(source, install, L""));
  GetPrivateProfileStringW(L"config", L"version", L"", version, 32,
                           (install + L"\\version.ini").c_str());
  EXPECT_STREQ(version, L"2.0.0.0");
  EXPECT_TRUE(Exists(install + L"\\extra.txt"));
}

TEST(UpdatePackageName, OnlyPlainNamesFromTheNetwork) {
  const struct {
    const char* label;
    const wchar_t* fileName;
    const wchar_t* url;
    const wchar_t* expected;  // nullptr: refused
  } cases[] = {
      {"reply's name", L"setup_2.0.exe", L"http://h/p/x.exe", L"setup_2.0.exe"},
      {"climbing name falls back to the address", L"..\\..\\evil.exe", L"http://h/p/pkg.exe",
       L"pkg.exe"},
      {"drive name", L"C:evil.exe", L"http://h/p/pkg.exe", L"pkg.exe"},
      {"stream", L"pkg.exe:zone", L"http://h/p/pkg.exe?x=1", L"pkg.exe"},
      {"folder in the name", L"a/b.exe", L"http://h/p/pkg.exe", L"pkg.exe"},
      {"both unusable", L"..", L"http://h/p/..", nullptr},
      {"no name at all", L"", L"http://h/", nullptr},
  };
  for (const auto& c : cases) {
    UpdateInfo info;
    info.m_strFileName = c.fileName;
    info.m_strUrl = c.url;
    std::wstring name = L"untouched";
    EXPECT_EQ(PackageFileName(info, &name), c.expected != nullptr) << c.label;
    if (c.expected) {
      EXPECT_EQ(Narrow(name), Narrow(c.expected)) << c.label;
    }
  }
}

// Acceptance depends on the updater passed in as well as on the package: both must be signed, by
// the same publisher. The last two rows show how publishers are compared: a new certificate with
// the same subject passes, while an equal common name under another organisation does not.
TEST(UpdateFullPackageGate, RunsOnlyTheUpdatersOwnSignedPackage) {
  const struct {
    const char* label;
    const wchar_t* package;
    bool wrongCrc;
    const wchar_t* updater;
    PackageVerdict verdict;
  } cases[] = {
      {"same certificate", L"package_good.exe", false, L"update_signed.exe", PackageVerdict::kOk},
      {"CRC mismatch", L"package_good.exe", true, L"update_signed.exe",
       PackageVerdict::kCrcMismatch},
      {"unsigned", L"package_unsigned.exe", false, L"update_signed.exe",
       PackageVerdict::kNotTrusted},
      {"other certificate", L"package_other.exe", false, L"update_signed.exe",
       PackageVerdict::kOtherPublisher},
      {"one byte changed after signing", L"package_changed.exe", false, L"update_signed.exe",
       PackageVerdict::kNotTrusted},
      {"unsigned updater trusts nobody", L"package_good.exe", false, L"package_unsigned.exe",
       PackageVerdict::kNoPublisher},
      {"updater of another publisher", L"package_good.exe", false, L"update_other.exe",
       PackageVerdict::kOtherPublisher},
      {"renewed certificate of the same subject", L"package_renewed.exe", false,
       L"update_signed.exe", PackageVerdict::kOk},
      {"same common name, another organisation", L"package_lookalike.exe", false,
       L"update_signed.exe", PackageVerdict::kOtherPublisher},
  };
  for (const auto& c : cases) {
    ScopedTempDir temp;
    const std::wstring package = temp.Join(L"setup.exe");
    ASSERT_TRUE(CopyFileW(Signed(c.package).c_str(), package.c_str(), FALSE)) << c.label;
    // The expected CRC is taken from the very file under test, so even the altered package passes
    // this part and its verdict comes from the signature.
    std::wstring crc = UIntToString(FileCrc32(package));
    // Appending a digit changes the decimal text whatever the value is: 123 becomes 1231.
    if (c.wrongCrc) crc += L"1";
    const PackageVerdict verdict = CheckFullPackage(package, crc, Signed(c.updater));
    // Compared as text so that a failure prints the verdicts in words.
    EXPECT_EQ(Narrow(PackageVerdictText(verdict)), Narrow(PackageVerdictText(c.verdict)))
        << c.label;
    // Refused packages stop here and are not started; the steps below run the accepted ones.
    if (verdict != PackageVerdict::kOk) continue;
    // The package records its command line in package.calls.txt beside itself. Finding the closing
    // quote before -ss there shows that the path was quoted and the argument passed on.
    EXPECT_EQ(ShellExecuteAndWait(package, L"-ss", SW_SHOW, 30000), 0u) << c.label;
    const std::string calls = ReadFileBytes(temp.Join(L"package.calls.txt"));
    EXPECT_NE(calls.find("setup.exe\" -ss"), std::string::npos) << c.label << ": " << calls;
  }
  EXPECT_EQ(CheckFullPackage(L"C:\\no\\such\\setup.exe", L"0", Signed(L"update_signed.exe")),
            PackageVerdict::kMissing);
}

// The run folder itself (access list, fresh names) is the foundation's; here, its use.
TEST(UpdateRunFolder, EveryRunGetsItsOwn) {
  // Both calls get the same prefix and parent, so a folder that was reused instead of newly made
  // would show as two equal paths.
  ScopedTempDir temp;
  std::wstring first, second;
  ASSERT_TRUE(quenta::CreateNewRunFolder(kRunFolderPrefix, temp.path(), &first));
  ASSERT_TRUE(quenta::CreateNewRunFolder(kRunFolderPrefix, temp.path(), &second));
  EXPECT_NE(first, second);
  for (const std::wstring& folder : {first, second}) {
    EXPECT_TRUE(IsDir(folder));
    // rfind with start position 0 can match at the beginning only, which makes this a starts-with
    // test.
    EXPECT_EQ(GetLastPathPart(folder).rfind(kRunFolderPrefix, 0), 0u) << Narrow(folder);
  }
  EXPECT_FALSE(RunsFromRunFolder()) << "the tests run from the build folder";
}

// Relocation is expected to make one new folder under the given base, put the running program and
// the install folder's version.ini into it, and start the copy. The base is a temp folder here, so
// the listing below shows nothing but what the call made.
TEST(UpdateRunFolder, TheElevatedUpdaterMovesItselfThereAndStartsTheCopy) {
  ScopedTempDir temp;
  const std::wstring install = temp.Join(L"qvpc");
  ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(install + L"\\version.ini", "[config]\r\nversion=3.0.0.0\r\n"));
  const std::wstring base = temp.Join(L"system-temp");
  ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
  // The copy is this test program: it starts with an option that runs no test.
  ASSERT_TRUE(RelocateToRunFolder(L"--gtest_filter=-*", install, base));
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((base + L"\\*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::vector<std::wstring> folders;
  do {
    // Skips the "." and ".." entries that each directory listing contains.
    if (found.cFileName[0] != L'.') folders.push_back(base + L"\\" + found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(GetLastPathPart(folders[0]).rfind(kRunFolderPrefix, 0), 0u);
  // The copy keeps the running program's file name, and equal CRCs show that it was copied whole.
  EXPECT_EQ(FileCrc32(folders[0] + L"\\" + GetLastPathPart(GetModulePath())),
            FileCrc32(GetModulePath()));
  EXPECT_NE(ReadFileBytes(folders[0] + L"\\version.ini").find("3.0.0.0"), std::string::npos);
  // Let the copy end before the folder goes.
  for (int i = 0; i < 100; ++i) {
    // Windows refuses to delete a running program, so the first successful delete tells that the
    // copy has ended. The loop gives it up to 100 x 100 ms, about 10 seconds.
    if (DeleteFileW((folders[0] + L"\\" + GetLastPathPart(GetModulePath())).c_str())) break;
    Sleep(100);
  }
}

// Where the copy may trust its folder: by name and by what the system says of the folder (owner,
// access list, link), never by name alone.
TEST(UpdateRunFolder, OnlyAFolderAsCreateRunFolderLeavesItIsTrusted) {
  // The descriptors are SDDL text: O: is the owner, D:P a list cut off from the parent's, BA
  // Administrators, SY SYSTEM and BU Users. A trusted folder is owned by BA or SY and grants full
  // access, inherited by files and subfolders (OICI), to exactly those two. Their order and the AI
  // mark do not matter; an extra, missing, denying or inherited entry does.
  const DWORD folder = FILE_ATTRIBUTE_DIRECTORY;
  const struct {
    const char* label;
    DWORD attributes;
    const wchar_t* descriptor;
    bool trusted;
  } cases[] = {
      {"as made, owned by Administrators", folder, L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)",
       true},
      {"owned by SYSTEM, entries in another order, auto-inherit marks", folder,
       L"O:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", true},
      {"owned by a user", folder, L"O:S-1-5-21-1-2-3-1001D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)",
       false},
      {"owned by Users", folder, L"O:BUD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false},
      {"takes the parent's entries", folder, L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false},
      {"users may write", folder, L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)",
       false},
      {"an entry inherited", folder, L"O:BAD:P(A;OICI;FA;;;BA)(A;OICIID;FA;;;SY)", false},
      {"files do not inherit", folder, L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)", false},
      {"SYSTEM missing", folder, L"O:BAD:P(A;OICI;FA;;;BA)", false},
      {"a denial instead", folder, L"O:BAD:P(A;OICI;FA;;;BA)(D;OICI;FA;;;SY)", false},
      {"no list at all", folder, L"O:BA", false},
      {"a null list", folder, L"O:BAD:NO_ACCESS_CONTROL", false},
      {"no owner", folder, L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false},
      {"a mount point", folder | FILE_ATTRIBUTE_REPARSE_POINT,
       L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false},
      {"a file", FILE_ATTRIBUTE_NORMAL, L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false},
      {"not a descriptor", folder, L"garbage", false},
  };
  // The check works on plain values, so no folder is created and the tests need no right to change
  // owners.
  for (const auto& c : cases) {
    quenta::FolderSecurity security;
    security.attributes = c.attributes;
    security.descriptor = c.descriptor;
    EXPECT_EQ(c.trusted, quenta::IsRunFolderSecurity(security)) << c.label;
  }
}

// What the system reports for the folders of the next test: the user's folder carries his
// ownership, the updater's its own list.
std::wstring g_userFolder;
// Asks the real reader first, so the attributes are genuine and a missing folder still fails, then
// replaces just the descriptor. Paths are compared without case, as Windows does. Folders other
// than g_userFolder are reported as owned by Administrators.
bool ReportUserOwnedFolder(const std::wstring& folder, quenta::FolderSecurity* out) {
  if (!quenta::ReadFolderSecurity(folder, out)) return false;
  out->descriptor =
      _wcsicmp(folder.c_str(), g_userFolder.c_str()) == 0
          ? L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;S-1-5-21-1-2-3-1001)(A;OICI;FA;;;SY)"
          : L"O:BAD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
  return true;
}

// Puts two folders with the same prefix side by side, one planted and one made by
// CreateNewRunFolder, so the reported security is what separates them.
TEST(UpdateRunFolder, AUserMadeFolderOfTheNameIsNotTrusted) {
  ScopedTempDir base;
  // Has to be set before the replacement reader is used, since that compares each folder with this
  // path.
  g_userFolder = base.Join(std::wstring(kRunFolderPrefix) + L"planted");
  ASSERT_TRUE(CreateDirectoryW(g_userFolder.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(g_userFolder + L"\\version.ini", "[config]\r\nversion=9.9.9.9\r\n"));
  ASSERT_TRUE(CopyFileW(GetModulePath().c_str(), (g_userFolder + L"\\update.exe").c_str(), FALSE));
  std::wstring own;
  ASSERT_TRUE(quenta::CreateNewRunFolder(kRunFolderPrefix, base.path(), &own));

  // The reader is process-wide, so the previous one is kept and put back below. The checks in
  // between are EXPECTs, which do not leave the test early and so cannot skip that.
  const quenta::FolderSecurityReader previous =
      quenta::SetFolderSecurityReaderForTesting(&ReportUserOwnedFolder);
  const std::wstring planted = g_userFolder + L"\\update.exe";
  // IsInRunFolder goes by location and name, so it accepts the planted path; IsTrustedRunFolder
  // must also look at owner and access list.
  EXPECT_TRUE(quenta::IsInRunFolder(planted, base.path(), kRunFolderPrefix)) << "named like one";
  EXPECT_FALSE(quenta::IsTrustedRunFolder(planted, base.path(), kRunFolderPrefix));
  EXPECT_TRUE(quenta::IsTrustedRunFolder(own + L"\\update.exe", base.path(), kRunFolderPrefix));
  EXPECT_FALSE(quenta::IsTrustedRunFolder(base.Join(L"elsewhere\\update.exe"), base.path(),
                                          kRunFolderPrefix));
  quenta::SetFolderSecurityReaderForTesting(previous);

  // The real reader reads the folder itself.
  quenta::FolderSecurity security;
  ASSERT_TRUE(quenta::ReadFolderSecurity(own, &security));
  EXPECT_TRUE(security.attributes & FILE_ATTRIBUTE_DIRECTORY);
  // The descriptor text has to start with the owner, since a folder without a known owner is not
  // trusted.
  EXPECT_EQ(0u, security.descriptor.find(L"O:")) << Narrow(security.descriptor);
  EXPECT_FALSE(quenta::ReadFolderSecurity(base.Join(L"missing"), &security));
}

// The proof a relocated copy inherits names its own folder and nothing else.
TEST(UpdateRunFolder, TheProofNamesOnlyTheFolderItWasOpenedFor) {
  // Both folders come from the same call under the same parent, so telling them apart takes the
  // identity of the opened folder, not its name pattern or access list.
  ScopedTempDir base;
  std::wstring own, other;
  ASSERT_TRUE(quenta::CreateNewRunFolder(kRunFolderPrefix, base.path(), &own));
  ASSERT_TRUE(quenta::CreateNewRunFolder(kRunFolderPrefix, base.path(), &other));
  ASSERT_TRUE(WriteFileBytes(own + L"\\a.txt", "a"));
  quenta::ScopedHandle proof(quenta::OpenRunFolderProof(own));
  ASSERT_TRUE(proof);
  // A valid handle to something inside the folder: lying in it must not count as being it.
  quenta::ScopedHandle file(CreateFileW((own + L"\\a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file);
  EXPECT_TRUE(quenta::IsRunFolderProof(proof.get(), own));
  EXPECT_TRUE(quenta::IsRunFolderProof(proof.get(), own + L"\\")) << "a trailing backslash";
  EXPECT_FALSE(quenta::IsRunFolderProof(proof.get(), other));
  EXPECT_FALSE(quenta::IsRunFolderProof(file.get(), own)) << "a file in it";
  EXPECT_FALSE(quenta::IsRunFolderProof(nullptr, own));
  EXPECT_FALSE(quenta::IsRunFolderProof(INVALID_HANDLE_VALUE, own));
  EXPECT_FALSE(quenta::IsRunFolderProof(GetCurrentProcess(), own));
}

// Run by the relocated copy of this test program only: it writes what its standard input
// proves about its folder.
TEST(UpdateRunFolderChild, DISABLED_ReportTheInheritedProof) {
  // In the relocated copy this is the run folder, the one its inherited handle should stand for.
  const std::wstring folder = GetModuleDir();
  // The proof arrives as the standard input handle, so the copy needs no path or handle value on
  // its command line.
  const bool proven = quenta::IsRunFolderProof(GetStdHandle(STD_INPUT_HANDLE), folder);
  // Writes a word in both cases, so the waiting test can tell a missing proof from a copy that
  // never got this far.
  WriteFileBytes(folder + L"\\proof.txt", proven ? "proof" : "none");
}

// Checks the hand-over across a real process start: the copy runs the disabled test above, which
// writes its finding into its own folder, and this test waits for that report.
TEST(UpdateRunFolder, TheMovedCopyInheritsTheProofOfItsFolder) {
  ScopedTempDir temp;
  const std::wstring install = temp.Join(L"qvpc");
  ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
  const std::wstring base = temp.Join(L"system-temp");
  ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
  ASSERT_TRUE(RelocateToRunFolder(
      L"--gtest_filter=UpdateRunFolderChild.* --gtest_also_run_disabled_tests", install, base));
  WIN32_FIND_DATAW found = {};
  // The base was empty before the relocation, so the first match is the folder just made. Its name
  // stays in found after the search handle is closed.
  HANDLE find = FindFirstFileW((base + L"\\qvup_*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  const std::wstring folder = base + L"\\" + found.cFileName;
  std::string report;
  // Polls for up to 300 x 100 ms, about 30 seconds, until there is text. A "none" ends the wait at
  // once and fails the comparison below; a timeout leaves the report empty.
  for (int i = 0; i < 300 && report.empty(); ++i) {
    Sleep(100);
    report = ReadFileBytes(folder + L"\\proof.txt");
  }
  EXPECT_EQ("proof", report);
  // The report is written before the copy exits, so its program file may still be locked for a
  // moment.
  for (int i = 0; i < 100; ++i) {
    if (DeleteFileW((folder + L"\\" + GetLastPathPart(GetModulePath())).c_str())) break;
    Sleep(100);
  }
}

// The checking modes never apply: they hand over to the installed updater, started elevated.
struct ElevationCall {
  // Records what the hand-over asked for; answer is the Win32 code that the replacement starter
  // gives back.
  int calls = 0;
  std::wstring file, parameters;
  DWORD answer = ERROR_SUCCESS;
};
// Global because the starter is a plain function that takes no context of its own.
ElevationCall g_elevation;
DWORD RecordElevation(const std::wstring& file, const std::wstring& parameters) {
  ++g_elevation.calls;
  g_elevation.file = file;
  g_elevation.parameters = parameters;
  return g_elevation.answer;
}

// The starter's Win32 code decides the result, and ERROR_CANCELLED, which Windows reports when the
// user turns down the elevation prompt, is kept apart from other failures.
TEST(UpdateRunFolder, HandOverStartsTheInstalledUpdaterElevated) {
  const struct {
    const char* label;
    DWORD answer;
    RelaunchResult result;
  } cases[] = {
      {"accepted", ERROR_SUCCESS, RelaunchResult::kStarted},
      {"declined", ERROR_CANCELLED, RelaunchResult::kDeclined},
      {"could not start", ERROR_FILE_NOT_FOUND, RelaunchResult::kFailed},
  };
  const ElevatedStarter previous = SetElevatedStarterForTesting(&RecordElevation);
  for (const auto& c : cases) {
    // Reset first, then the answer: the reset puts the count back to 0 but also the answer to
    // ERROR_SUCCESS.
    g_elevation = ElevationCall();
    g_elevation.answer = c.answer;
    EXPECT_EQ(static_cast<int>(RelaunchFromTemp(L"-u,4711", L"C:\\Quenta\\qvpc\\")),
              static_cast<int>(c.result))
        << c.label;
    EXPECT_EQ(g_elevation.calls, 1) << c.label;
    // The program to start is the running program's file name in the install folder, not the path
    // it runs from. The folder's trailing backslash must not be doubled.
    EXPECT_EQ(Narrow(g_elevation.file),
              Narrow(L"C:\\Quenta\\qvpc\\" + GetLastPathPart(GetModulePath())))
        << c.label;
    EXPECT_EQ(Narrow(g_elevation.parameters), "-u,4711") << c.label;
  }
  // The recorder would answer ERROR_SUCCESS here, so kFailed has to come from the check of the
  // empty folder.
  g_elevation = ElevationCall();
  EXPECT_EQ(static_cast<int>(RelaunchFromTemp(L"-f", L"")),
            static_cast<int>(RelaunchResult::kFailed));
  EXPECT_EQ(g_elevation.calls, 0) << "no install folder: nothing to elevate";
  SetElevatedStarterForTesting(previous);
}

// An elevated updater running with an administrator's token on a standard user's desktop may
// not end that user's client: the hand-over ends it first, with the user's own rights, and
// only then asks for the elevation.
HANDLE g_client = nullptr;
// Starts as true so that the test also fails if the starter is never called.
bool g_clientRanAtElevation = true;
DWORD ElevationSeesTheClient(const std::wstring&, const std::wstring&) {
  // A wait of 0 ms only polls: WAIT_TIMEOUT means that the process still runs at this moment.
  g_clientRanAtElevation = WaitForSingleObject(g_client, 0) == WAIT_TIMEOUT;
  return ERROR_SUCCESS;
}

TEST(UpdateRunFolder, HandOverEndsTheClientBeforeAskingForElevation) {
  ScopedTempDir temp;
  PROCESS_INFORMATION client = {};
  // The sleeper carries the client's name and lies in the folder that is passed as the install
  // folder below.
  ASSERT_TRUE(StartSleeper(temp.Join(L"tenrik.exe"), &client));
  // Must be set before the hand-over, which calls the starter that polls this handle.
  g_client = client.hProcess;
  const ElevatedStarter previous = SetElevatedStarterForTesting(&ElevationSeesTheClient);
  EXPECT_EQ(static_cast<int>(RelaunchFromTemp(L"-u", temp.path())),
            static_cast<int>(RelaunchResult::kStarted));
  SetElevatedStarterForTesting(previous);
  EXPECT_FALSE(g_clientRanAtElevation) << "the client still ran when the elevation was asked for";
  // If the hand-over left the process running, it is ended here so that it does not outlive the
  // test.
  if (WaitForSingleObject(client.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(client.hProcess, 0);
  // TerminateProcess returns before the process is gone, and its program file stays locked until
  // then, which would get in the way of removing the temp folder.
  WaitForSingleObject(client.hProcess, 5000);
  CloseHandle(client.hThread);
  CloseHandle(client.hProcess);
  g_client = nullptr;
}

// Code of a repair: the listed digest first, then (for program files) the publisher's
// signature.
TEST(UpdateSingleFile, CodeNeedsThePublishersSignatureOtherFilesTheirDigest) {
  const std::string data = "plain data";
  const struct {
    const char* label;
    const wchar_t* source;  // a signed fixture, or nullptr for `data`
    const wchar_t* listedName;
    bool wrongDigest;
    PackageVerdict verdict;
  } cases[] = {
      {"signed launcher", L"package_good.exe", L"tenrik.exe", false, PackageVerdict::kOk},
      {"renewed certificate", L"package_renewed.exe", L"tenrik.exe", false, PackageVerdict::kOk},
      {"unsigned launcher", L"package_unsigned.exe", L"tenrik.exe", false,
       PackageVerdict::kNotTrusted},
      {"foreign-signed launcher", L"package_other.exe", L"tenrik.exe", false,
       PackageVerdict::kOtherPublisher},
      {"changed after signing", L"package_changed.exe", L"tenrik.exe", false,
       PackageVerdict::kNotTrusted},
      {"a library", L"package_unsigned.exe", L"bin\\ui.DLL", false, PackageVerdict::kNotTrusted},
      {"a program under a data name", L"package_unsigned.exe", L"res\\skin.dat", false,
       PackageVerdict::kNotTrusted},
      {"signed but wrong digest", L"package_good.exe", L"tenrik.exe", true,
       PackageVerdict::kDigestMismatch},
      {"data file", nullptr, L"res\\skin.dat", false, PackageVerdict::kOk},
      {"data file, wrong digest", nullptr, L"res\\skin.dat", true, PackageVerdict::kDigestMismatch},
      {"data named like a program", nullptr, L"tenrik.exe", false, PackageVerdict::kNotTrusted},
  };
  for (const auto& c : cases) {
    ScopedTempDir temp;
    // The file on disk keeps this neutral name in each case, so the listed name is what tells the
    // check which kind of file to expect.
    const std::wstring file = temp.Join(L"download.temp");
    if (c.source != nullptr) {
      ASSERT_TRUE(CopyFileW(Signed(c.source).c_str(), file.c_str(), FALSE)) << c.label;
    } else {
      ASSERT_TRUE(WriteFileBytes(file, data)) << c.label;
    }
    // Taken from the copy itself, so the digest matches unless the next line spoils it, and an
    // altered package gets as far as the signature check.
    std::string md5 = Narrow(FileMd5Hex(file));
    // Swaps the first digit for a different one: '0' becomes '1', anything else becomes '0'. The
    // text stays a well-formed digest with another value.
    if (c.wrongDigest) md5[0] = md5[0] == '0' ? '1' : '0';
    const PackageVerdict verdict =
        CheckSingleFile(file, c.listedName, md5, Signed(L"update_signed.exe"));
    EXPECT_EQ(Narrow(PackageVerdictText(verdict)), Narrow(PackageVerdictText(c.verdict)))
        << c.label;
  }
  // The digest is well formed, so the verdict is due to the missing file alone.
  EXPECT_EQ(CheckSingleFile(L"C:\\no\\such.temp", L"a.dat", std::string(32, '0'),
                            Signed(L"update_signed.exe")),
            PackageVerdict::kMissing);
}

// Two of the four sleepers share the name tenrik.exe, so ending just the first match per name
// would leave one running.
TEST(UpdateProductProcesses, EveryNamedProcessIsEnded) {
  ScopedTempDir temp;
  std::vector<PROCESS_INFORMATION> started;
  for (const wchar_t* name : {L"tenrik.exe", L"mvpc.exe", L"qvrdo.exe", L"tenrik.exe"}) {
    // Each sleeper gets a folder named after its index, 0 to 3, because the two equal file names
    // cannot lie in one folder.
    const std::wstring dir = temp.Join(std::to_wstring(started.size()));
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(StartSleeper(dir + L"\\" + name, &pi));
    started.push_back(pi);
  }
  // A process of another name stays.
  PROCESS_INFORMATION bystander = {};
  ASSERT_TRUE(StartSleeper(temp.Join(L"other.exe"), &bystander));

  EXPECT_TRUE(EndProcessesNamed(ProductProcessNames()));
  for (const auto& pi : started) {
    // The process handle becomes signaled when the process ends; up to 5 seconds are allowed for
    // each.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // With a 0 ms wait, WAIT_TIMEOUT is the wanted result: the process with the unlisted name is
  // still running.
  EXPECT_EQ(WaitForSingleObject(bystander.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Nothing else ends the bystander, so the test does, and waits for it before its program file is
  // removed with the temp folder.
  TerminateProcess(bystander.hProcess, 0);
  WaitForSingleObject(bystander.hProcess, 5000);
  CloseHandle(bystander.hThread);
  CloseHandle(bystander.hProcess);
  EXPECT_TRUE(EndProcessesNamed(ProductProcessNames())) << "none left is success too";
}

}  // namespace
}  // namespace update_app
