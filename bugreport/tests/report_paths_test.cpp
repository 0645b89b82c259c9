// The guard on the record's paths: what the reporter may upload and what it may start.
#include "bugreport/report_paths.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace bugreport {
namespace {

using quenta::test::Narrow;

// Judges paths with VetDumpPath and VetProgramPath, where an empty result means refused and
// anything else is the path to use. Both get a ReportFolders pair: programs and a "dump" subfolder
// belong to reporter_dir, while user_dump_dir is itself a dump folder. The tables run against this
// fixed pair, and nothing creates these folders, so the verdicts come from the path text. The
// later tests check that VetReportPaths applies both rules to one record and that the folders from
// CurrentReportFolders satisfy the same rules.
const ReportFolders kFolders = {L"C:\\Program Files\\Quenta 云\\",
                                L"C:\\users\\me\\AppData\\Local\\Quenta\\dump\\"};

// A dump has to sit directly in one of the two dump folders and end in ".dmp", with case ignored.
// Dots are refused even when they lead back inside: dump\..\dump\x.dmp names an acceptable file,
// yet its spelling fails.
TEST(ReportPaths, DumpRule) {
  const struct {
    const char* label;
    // A std::wstring, not a pointer, because the "embedded zero" row carries text past a zero. By
    // its full length it ends in ".dmp", while a call that stops at the zero would open x.txt.
    std::wstring path;
    bool allowed;
  } cases[] = {
      {"product dump folder", L"C:\\Program Files\\Quenta 云\\dump\\20261217_010203.dmp", true},
      {"other case", L"c:\\PROGRAM FILES\\quenta 云\\DUMP\\x.DMP", true},
      {"per-user dump folder", L"C:\\users\\me\\AppData\\Local\\Quenta\\dump\\x.dmp", true},
      {"not a dump", L"C:\\Program Files\\Quenta 云\\dump\\x.txt", false},
      {"dmp inside a name", L"C:\\Program Files\\Quenta 云\\dump\\x.dmp.txt", false},
      {"only the extension", L"C:\\Program Files\\Quenta 云\\dump\\.dmp", false},
      {"install folder itself", L"C:\\Program Files\\Quenta 云\\x.dmp", false},
      {"below the dump folder", L"C:\\Program Files\\Quenta 云\\dump\\sub\\x.dmp", false},
      {"dot dot out", L"C:\\Program Files\\Quenta 云\\dump\\..\\..\\secret.dmp", false},
      {"dot dot back in", L"C:\\Program Files\\Quenta 云\\dump\\..\\dump\\x.dmp", false},
      {"single dot", L"C:\\Program Files\\Quenta 云\\dump\\.\\x.dmp", false},
      {"similar folder", L"C:\\Program Files\\Quenta 云\\dumpster\\x.dmp", false},
      {"sibling install", L"C:\\Program Files\\Quenta 云2\\dump\\x.dmp", false},
      {"other drive", L"D:\\Program Files\\Quenta 云\\dump\\x.dmp", false},
      {"UNC", L"\\\\server\\share\\Quenta 云\\dump\\x.dmp", false},
      {"long form", L"\\\\?\\C:\\Program Files\\Quenta 云\\dump\\x.dmp", false},
      {"device form", L"\\\\.\\C:\\Program Files\\Quenta 云\\dump\\x.dmp", false},
      {"relative", L"dump\\x.dmp", false},
      {"drive relative", L"C:dump\\x.dmp", false},
      {"rooted without drive", L"\\Program Files\\Quenta 云\\dump\\x.dmp", false},
      {"forward slashes", L"C:/Program Files/Quenta 云/dump/x.dmp", false},
      {"trailing dot", L"C:\\Program Files\\Quenta 云\\dump\\x.dmp.", false},
      {"trailing space", L"C:\\Program Files\\Quenta 云\\dump\\x.dmp ", false},
      {"stream", L"C:\\Program Files\\Quenta 云\\dump\\x.dmp:hidden", false},
      {"stream named like a dump", L"C:\\Program Files\\Quenta 云\\dump\\x:y.dmp", false},
      {"wildcard", L"C:\\Program Files\\Quenta 云\\dump\\*.dmp", false},
      {"doubled backslash", L"C:\\Program Files\\Quenta 云\\dump\\\\x.dmp", false},
      {"embedded zero",
       std::wstring(L"C:\\Program Files\\Quenta 云\\dump\\x.txt") + L'\0' + L".dmp", false},
      {"folder only", L"C:\\Program Files\\Quenta 云\\dump\\", false},
      {"device", L"C:\\Program Files\\Quenta 云\\dump\\NUL.dmp", false},
      {"device with a space", L"C:\\Program Files\\Quenta 云\\dump\\com1 .dmp", false},
      {"device as a folder", L"C:\\Program Files\\Quenta 云\\dump\\aux\\x.dmp", false},
      {"name that starts like a device", L"C:\\Program Files\\Quenta 云\\dump\\console.dmp", true},
      {"empty", L"", false},
  };
  for (const auto& c : cases) {
    const std::wstring vetted = VetDumpPath(c.path, kFolders);
    // EXPECT lets the loop go on after a mismatch, so the label is what tells which row failed.
    EXPECT_EQ(!vetted.empty(), c.allowed) << c.label;
    if (c.allowed) {
      // An accepted path comes back in its own spelling: the "other case" row keeps its capitals
      // and is not rewritten to match kFolders.
      EXPECT_EQ(Narrow(vetted), Narrow(c.path)) << c.label;
    }
  }
}

// Stricter on place than the dump rule: the program must be an .exe directly in reporter_dir, so
// even dump\tenrik.exe is refused. In the "quote" row the text after .exe would read as an
// argument on a command line.
TEST(ReportPaths, ProgramRule) {
  const struct {
    const char* label;
    std::wstring path;
    bool allowed;
  } cases[] = {
      {"launcher", L"C:\\Program Files\\Quenta 云\\tenrik.exe", true},
      {"other case", L"C:\\program files\\QUENTA 云\\TENRIK.EXE", true},
      {"script", L"C:\\Program Files\\Quenta 云\\tenrik.bat", false},
      {"exe inside a name", L"C:\\Program Files\\Quenta 云\\tenrik.exe.lnk", false},
      {"below the folder", L"C:\\Program Files\\Quenta 云\\dump\\tenrik.exe", false},
      {"system program", L"C:\\windows\\system32\\cmd.exe", false},
      {"dot dot", L"C:\\Program Files\\Quenta 云\\..\\tenrik.exe", false},
      {"dot dot back in", L"C:\\Program Files\\Quenta 云\\dump\\..\\tenrik.exe", false},
      {"other drive", L"D:\\Program Files\\Quenta 云\\tenrik.exe", false},
      {"UNC", L"\\\\server\\Program Files\\Quenta 云\\tenrik.exe", false},
      {"long form", L"\\\\?\\C:\\Program Files\\Quenta 云\\tenrik.exe", false},
      {"relative", L"tenrik.exe", false},
      {"trailing dot", L"C:\\Program Files\\Quenta 云\\tenrik.exe.", false},
      {"trailing space", L"C:\\Program Files\\Quenta 云\\tenrik.exe ", false},
      {"stream", L"C:\\Program Files\\Quenta 云\\tenrik.exe::$DATA", false},
      {"device", L"C:\\Program Files\\Quenta 云\\CON.exe", false},
      {"quote", L"C:\\Program Files\\Quenta 云\\tenrik.exe\" -evil", false},
      {"empty", L"", false},
  };
  for (const auto& c : cases) {
    const std::wstring vetted = VetProgramPath(c.path, kFolders);
    // Only the verdict is compared here; the returned text is checked for the launcher in the next
    // test.
    EXPECT_EQ(!vetted.empty(), c.allowed) << c.label;
  }
}

TEST(ReportPaths, RecordPathsAreVettedTogether) {
  quenta::product::CrashReportArgs record;
  // The dump is in the per-user folder and the program in the install folder, so one call depends
  // on both members of kFolders.
  record.filepath = Narrow(L"C:\\users\\me\\AppData\\Local\\Quenta\\dump\\20261217_010203.dmp");
  record.appname = Narrow(L"C:\\Program Files\\Quenta 云\\tenrik.exe");
  VettedPaths vetted = VetReportPaths(record, kFolders);
  EXPECT_EQ(Narrow(vetted.dump_path), record.filepath);
  EXPECT_EQ(Narrow(vetted.program_path), record.appname);

  // Each path is judged alone: a refused one does not take the other with it.
  record.filepath = Narrow(L"C:\\windows\\win.ini");
  // appname still holds the launcher from above, so the dump path is the only thing that changed.
  vetted = VetReportPaths(record, kFolders);
  EXPECT_EQ(vetted.dump_path, L"");
  EXPECT_EQ(Narrow(vetted.program_path), record.appname);

  // An empty path in the record is simply refused.
  record.appname = "";
  EXPECT_EQ(VetReportPaths(record, kFolders).program_path, L"");

  // A dump folder the reporter does not know leaves only the product's own.
  const ReportFolders noUserFolder = {kFolders.reporter_dir, L""};
  // An empty folder must match nothing. Used as a plain prefix it would fit every path, and this
  // dump, accepted with kFolders, would still pass.
  EXPECT_EQ(VetDumpPath(L"C:\\users\\me\\AppData\\Local\\Quenta\\dump\\x.dmp", noUserFolder), L"");
  EXPECT_NE(VetDumpPath(L"C:\\Program Files\\Quenta 云\\dump\\x.dmp", noUserFolder), L"");
  // A reporter installed in a drive root still knows its own folder.
  const ReportFolders rootInstall = {L"E:\\", L""};
  // Here the folder's backslash belongs to the root itself: the program's folder is "E:\", not
  // "E:".
  EXPECT_NE(VetProgramPath(L"E:\\tenrik.exe", rootInstall), L"");
  EXPECT_NE(VetDumpPath(L"E:\\dump\\x.dmp", rootInstall), L"");
  // The whole drive lies below "E:\", but the rule still takes only direct children.
  EXPECT_EQ(VetProgramPath(L"E:\\dump\\tenrik.exe", rootInstall), L"");
}

TEST(ReportPaths, CurrentFoldersAreThisProgramsAndTheLaunchers) {
  const ReportFolders folders = CurrentReportFolders();
  // ASSERT, because back() on an empty string is undefined.
  ASSERT_FALSE(folders.reporter_dir.empty());
  // Names are appended straight to the folder, as below, so it must end in a backslash.
  EXPECT_EQ(folders.reporter_dir.back(), L'\\');
  EXPECT_EQ(folders.user_dump_dir, quenta::product::UserDumpFolder());
  EXPECT_NE(VetDumpPath(folders.reporter_dir + L"dump\\a.dmp", folders), L"");
  // Also shows that user_dump_dir is set and ends in a backslash: without one, "a.dmp" would run
  // into the folder's name and land beside it.
  EXPECT_NE(VetDumpPath(folders.user_dump_dir + L"a.dmp", folders), L"");
  EXPECT_NE(VetProgramPath(folders.reporter_dir + L"tenrik.exe", folders), L"");
}

}  // namespace
}  // namespace bugreport
