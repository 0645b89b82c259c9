/*
 * Runs the file and path helpers against real files in temporary folders and checks both the
 * result and what is left on disk. FileUtilTest builds a small tree before each of its tests, so a
 * test may copy, rename or delete parts of it freely. The other tests check path strings, the
 * running module's path, or files in a temporary folder of their own. Where an error code matters,
 * the last error is set to 0 before the call, so a value left by an earlier call cannot pass the
 * check.
 */
#include "foundation/core/file_util.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include "tests/support/test_support.h"

namespace {

using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;

// A missing path gives INVALID_FILE_ATTRIBUTES, which has every bit set, so without the first test
// it would pass the directory mask and count as a folder.
bool IsFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

using quenta::test::Exists;

// The tree: sub holds a.txt ("alpha"), b.txt ("beta") and the folder a.dir; onlyfolders holds the
// folder inner and no file.
class FileUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on half a tree.
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(CreateDirectoryW(dir_.Join(L"sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(dir_.Join(L"onlyfolders").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(dir_.Join(L"onlyfolders\\inner").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(dir_.Join(L"sub\\a.txt"), "alpha"));
    ASSERT_TRUE(WriteFileBytes(dir_.Join(L"sub\\b.txt"), "beta"));
    // Matches a.* together with a.txt, which gives FindFileKind a folder and a file to choose
    // between.
    ASSERT_TRUE(CreateDirectoryW(dir_.Join(L"sub\\a.dir").c_str(), nullptr));
  }
  ScopedTempDir dir_;
};

TEST_F(FileUtilTest, FindFileKind) {
  struct Case {
    const wchar_t* relative;
    // Expected results: 0 when nothing matches, 1 when only folders match, 2 as soon as a file is
    // among the matches.
    int plain;
    int trimmed;
  } kCases[] = {
      {L"sub", 1, 1},
      {L"sub\\", 0, 1},  // only the trimmed variant finds a folder given with a backslash
      {L"sub\\a.txt", 2, 2},
      {L"sub\\a.*", 2, 2},  // a folder and a file match
      {L"onlyfolders\\*", 1, 1},
      {L"missing", 0, 0},
      {L"sub\\*.none", 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(quenta::test::Narrow(c.relative));
    EXPECT_EQ(FindFileKind(dir_.Join(c.relative)), c.plain);
    EXPECT_EQ(FindFileKindTrimmed(dir_.Join(c.relative)), c.trimmed);
  }
  EXPECT_EQ(FindFileKind(L""), 0);
}

TEST_F(FileUtilTest, CreateDirectoryPathIsTrueWhenTheFolderExists) {
  const std::wstring deep = dir_.Join(L"x\\y\\z");
  EXPECT_TRUE(CreateDirectoryPath(deep));
  EXPECT_TRUE(IsFolder(deep));
  EXPECT_TRUE(CreateDirectoryPath(deep + L"\\"));  // every level exists already
  // Forward slashes separate levels too. The folder x is there from the call above, so only w is
  // new.
  EXPECT_TRUE(CreateDirectoryPath(dir_.Join(L"x/w")));
  EXPECT_TRUE(IsFolder(dir_.Join(L"x\\w")));
  EXPECT_FALSE(CreateDirectoryPath(dir_.Join(L"sub\\a.txt\\c")));  // a file is in the way
  EXPECT_FALSE(CreateDirectoryPath(L""));
}

TEST_F(FileUtilTest, CopyAndRenameFiles) {
  EXPECT_TRUE(CopyFiles(dir_.Join(L"sub\\a.txt"), dir_.Join(L"copy.txt"), true));
  EXPECT_EQ(ReadFileBytes(dir_.Join(L"copy.txt")), "alpha");
  EXPECT_TRUE(Exists(dir_.Join(L"sub\\a.txt")));

  ASSERT_TRUE(CreateDirectoryW(dir_.Join(L"target").c_str(), nullptr));
  // The target is an existing folder, so the files the pattern matches land inside it under their
  // own names.
  EXPECT_TRUE(CopyFiles(dir_.Join(L"sub\\*.txt"), dir_.Join(L"target"), true));
  EXPECT_EQ(ReadFileBytes(dir_.Join(L"target\\b.txt")), "beta");

  EXPECT_TRUE(RenameFiles(dir_.Join(L"copy.txt"), dir_.Join(L"renamed.txt"), true));
  EXPECT_FALSE(Exists(dir_.Join(L"copy.txt")));
  EXPECT_EQ(ReadFileBytes(dir_.Join(L"renamed.txt")), "alpha");

  SetLastError(0);
  // The source names a folder and no file. Copy and rename both refuse it with the same code: the
  // copy must not create the destination, and the rename must leave the source in place.
  EXPECT_FALSE(CopyFiles(dir_.Join(L"onlyfolders"), dir_.Join(L"nothing"), true));
  EXPECT_EQ(GetLastError(), kErrorSourceHoldsOnlyFolders);
  EXPECT_FALSE(Exists(dir_.Join(L"nothing")));
  SetLastError(0);
  EXPECT_FALSE(RenameFiles(dir_.Join(L"onlyfolders"), dir_.Join(L"nothing"), true));
  EXPECT_EQ(GetLastError(), kErrorSourceHoldsOnlyFolders);
  EXPECT_TRUE(IsFolder(dir_.Join(L"onlyfolders")));

  EXPECT_FALSE(CopyFiles(dir_.Join(L"missing.txt"), dir_.Join(L"m2.txt"), true));
}

TEST_F(FileUtilTest, PathsTooLongAreRefusedNotCut) {
  // A path cut to fit a MAX_PATH buffer (259 characters and the zero) would name this file,
  // which exists: a cutting implementation would rename, overwrite or delete it and succeed.
  const std::wstring folder = dir_.Join(L"cut");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // Keeps the unsigned subtraction below from wrapping: even a folder path of 199 characters
  // leaves 59 for the file name.
  ASSERT_LT(folder.size(), 200u);
  // Folder, backslash and name add up to 259 characters. A folder path of 60, for example, gets a
  // name of 198: 60 + 1 + 198 = 259.
  const std::wstring victim = folder + L"\\" + std::wstring(MAX_PATH - 2 - folder.size(), L'f');
  ASSERT_EQ(victim.size(), static_cast<size_t>(MAX_PATH - 1));
  ASSERT_TRUE(WriteFileBytes(victim, "victim"));
  // The g makes 260 characters, and the loop adds three at a time until there are at least 265, so
  // it stops at 266.
  std::wstring longPath = victim + L"g";
  while (longPath.size() < MAX_PATH + 5) longPath += L"\\zz";
  // The test proves something only if the long path, cut to 259 characters, is exactly the
  // existing file.
  ASSERT_EQ(longPath.compare(0, victim.size(), victim), 0);

  EXPECT_FALSE(RenameFiles(longPath, dir_.Join(L"r.txt"), true));
  EXPECT_FALSE(Exists(dir_.Join(L"r.txt")));
  EXPECT_FALSE(CopyFiles(dir_.Join(L"sub\\a.txt"), longPath, true));
  EXPECT_FALSE(DeleteFiles(longPath, true));
  EXPECT_FALSE(IsDeletablePath(longPath));
  EXPECT_EQ(ReadFileBytes(victim), "victim");

  // The zero is added as a counted string because a literal would end at it. Read as a C string,
  // this path stops at the zero and names the existing folder sub, which must survive.
  const std::wstring embedded = dir_.Join(L"sub") + std::wstring(1, L'\0') + L"x";
  EXPECT_FALSE(DeleteFiles(embedded, true));
  EXPECT_TRUE(IsFolder(dir_.Join(L"sub")));
}

// An allowed path is absolute and has at least one component below its drive or share root once
// dots are resolved. Counting components is not enough: C:\windows\.. has one, yet names the root.
// The paths go only to IsDeletablePath, so no row asks for a deletion.
TEST(DeleteFilesGuard, RefusesPathsThatAreNotBelowARoot) {
  const struct {
    const wchar_t* path;
    bool allowed;
  } kCases[] = {
      {L"", false},
      {L"relative\\folder", false},
      {L"C:folder", false},  // drive-relative
      {L"\\folder", false},  // root-relative
      {L"C:", false},
      {L"C:\\", false},
      {L"C:\\.", false},
      {L"C:\\windows\\..", false},
      {L"C:\\windows\\..\\", false},
      {L"C:\\ .", false},       // trailing dots and spaces are dropped: the drive root
      {L"C:\\*", false},        // the whole drive
      {L"C:\\win*\\x", false},  // wildcards only in the last component
      {L"\\\\?\\C:\\temp\\x", false},
      {L"\\\\.\\C:\\temp\\x", false},
      {L"\\\\server", false},
      {L"\\\\server\\share", false},
      {L"\\\\server\\share\\", false},
      {L"C:\\temp\\x", true},
      {L"C:\\temp\\x\\*.tmp", true},
      {L"c:/temp/x", true},
      {L"\\\\server\\share\\dir", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(quenta::test::Narrow(c.path));
    EXPECT_EQ(IsDeletablePath(c.path), c.allowed);
  }
}

TEST_F(FileUtilTest, DeleteFilesRemovesATree) {
  // A folder is taken whole, here with two files and the subfolder a.dir.
  EXPECT_TRUE(DeleteFiles(dir_.Join(L"sub"), true));
  EXPECT_FALSE(Exists(dir_.Join(L"sub")));
  EXPECT_FALSE(DeleteFiles(dir_.Join(L"sub"), true));  // nothing left to delete
}

TEST_F(FileUtilTest, DeleteFilesStepsOutOfTheCurrentFolderOnlyWhenInTheWay) {
  wchar_t saved[MAX_PATH];
  // The current folder belongs to the whole process, so it is saved here and put back at the end.
  // Left inside the temporary folder, it would keep that folder from being removed and would carry
  // over into later tests.
  GetCurrentDirectoryW(MAX_PATH, saved);

  ASSERT_TRUE(CreateDirectoryW(dir_.Join(L"sub\\deeper").c_str(), nullptr));
  // Two levels down on purpose: the current folder lies below the one being deleted, not at it,
  // and Windows does not remove a folder that is a process's current one.
  ASSERT_TRUE(SetCurrentDirectoryW(dir_.Join(L"sub\\deeper").c_str()));
  EXPECT_TRUE(DeleteFiles(dir_.Join(L"sub"), true));
  EXPECT_FALSE(Exists(dir_.Join(L"sub")));
  wchar_t now[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, now);
  // The step out goes to the parent of the deleted folder, not merely one level up, which would
  // still be inside sub.
  EXPECT_EQ(_wcsicmp(now, dir_.path().c_str()), 0) << quenta::test::Narrow(now);

  // An unrelated current folder stays where it is.
  ASSERT_TRUE(SetCurrentDirectoryW(dir_.Join(L"onlyfolders\\inner").c_str()));
  ASSERT_TRUE(WriteFileBytes(dir_.Join(L"gone.txt"), "x"));
  EXPECT_TRUE(DeleteFiles(dir_.Join(L"gone.txt"), true));
  GetCurrentDirectoryW(MAX_PATH, now);
  EXPECT_EQ(_wcsicmp(now, dir_.Join(L"onlyfolders\\inner").c_str()), 0);

  SetCurrentDirectoryW(saved);
}

TEST(PathPieces, Table) {
  // The path is split after its last backslash, which stays with the folder. A path that ends in
  // one therefore has an empty last part, and a bare name has an empty folder.
  EXPECT_EQ(GetDirOfPath(L"C:\\a\\b\\file.txt"), L"C:\\a\\b\\");
  EXPECT_EQ(GetDirOfPath(L"C:\\file.txt"), L"C:\\");
  EXPECT_EQ(GetDirOfPath(L"C:\\a\\"), L"C:\\a\\");
  EXPECT_EQ(GetDirOfPath(L"file.txt"), L"");
  // Blanks and tabs around the path are dropped before the last part is taken.
  EXPECT_EQ(GetLastPathPart(L"  C:\\a\\b.exe \t"), L"b.exe");
  EXPECT_EQ(GetLastPathPart(L"plain"), L"plain");
  EXPECT_EQ(GetLastPathPart(L"C:\\a\\"), L"");
  // Inside means strictly below, by whole components and without regard to case: a folder is not
  // inside itself, and C:\ab merely begins with the same letters as C:\a.
  EXPECT_TRUE(IsInsideFolder(L"C:\\a", L"c:\\A\\b"));
  EXPECT_FALSE(IsInsideFolder(L"C:\\a", L"C:\\a"));
  EXPECT_FALSE(IsInsideFolder(L"C:\\a", L"C:\\ab"));
  EXPECT_TRUE(IsDriveRoot(L"C:"));
  EXPECT_TRUE(IsDriveRoot(L"d:\\"));
  EXPECT_FALSE(IsDriveRoot(L"C:\\a"));
  EXPECT_EQ(GetFullPath(L"C:\\a\\.\\b\\..\\c.txt"), L"C:\\a\\c.txt");
}

TEST(PathPieces, DeviceNames) {
  // The part before the first dot decides, without regard to case or trailing blanks, so an
  // extension does not turn a device name into an ordinary one.
  for (const wchar_t* name :
       {L"CON", L"nul.txt", L"Aux.tar.gz", L"aux .x", L"COM1.log", L"lpt9", L"com0", L"CONOUT$"}) {
    EXPECT_TRUE(IsDeviceName(name)) << Narrow(name);
  }
  // The match must cover that whole part: COM and LPT need exactly one digit after them, and a
  // longer word such as console is an ordinary name.
  for (const wchar_t* name : {L"console.txt", L"COM10", L"LPT", L"xnul", L"COMA", L""}) {
    EXPECT_FALSE(IsDeviceName(name)) << Narrow(name);
  }
}

TEST(ModulePath, NamesThisProgram) {
  const std::wstring path = GetModulePath();
  const std::wstring dir = GetModuleDir();
  // Fatal, because back() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), L'\\');
  EXPECT_EQ(path.compare(0, dir.size(), dir), 0);
  // Tied to the name of the test program: renaming the executable means changing this literal.
  EXPECT_EQ(_wcsicmp(GetLastPathPart(path).c_str(), L"foundation_core_tests.exe"), 0);
}

TEST(QuietFileOperations, CopyAndDeleteRefuseFoldersPatternsAndLongPaths) {
  ScopedTempDir temp;
  const std::wstring folder = temp.Join(L"folder");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  SetLastError(0);
  EXPECT_FALSE(DeleteFileQuiet(folder));
  EXPECT_EQ(kErrorSourceHoldsOnlyFolders, GetLastError());
  EXPECT_TRUE(IsFolder(folder));
  SetLastError(0);
  // The folder is empty and still refused: being a folder is enough, whatever it holds.
  EXPECT_FALSE(CopyFileQuiet(folder, temp.Join(L"copy")));
  EXPECT_EQ(kErrorSourceHoldsOnlyFolders, GetLastError());

  const std::wstring file = temp.Join(L"a.txt");
  ASSERT_TRUE(WriteFileBytes(file, "a"));
  EXPECT_TRUE(CopyFileQuiet(file, temp.Join(L"b.txt")));
  EXPECT_EQ("a", ReadFileBytes(temp.Join(L"b.txt")));
  std::wstring tooLong = temp.path();
  while (tooLong.size() < MAX_PATH) tooLong += L"\\x";
  EXPECT_FALSE(CopyFileQuiet(file, tooLong));
  // A file delete takes neither a pattern nor a relative path.
  for (const std::wstring& refused : {temp.Join(L"*.txt"), std::wstring(L"a.txt")}) {
    SetLastError(0);
    EXPECT_FALSE(DeleteFileQuiet(refused)) << Narrow(refused);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError()) << Narrow(refused);
  }
  // The pattern *.txt would have matched this file, so its survival shows that the refusal came
  // before any deletion.
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(DeleteFileQuiet(file));
  EXPECT_FALSE(Exists(file));

  // Three missing levels are made in one call, and the trailing backslash adds no further one.
  EXPECT_TRUE(CreateDirectoryTree(temp.Join(L"p\\q\\r\\")));
  EXPECT_TRUE(IsFolder(temp.Join(L"p\\q\\r")));
}

TEST(QuietFileOperations, TreeCopyTakesFoldersWholeAndRefusesLongPaths) {
  ScopedTempDir temp;
  ASSERT_TRUE(CreateDirectoryTree(temp.Join(L"from\\sub")));
  ASSERT_TRUE(WriteFileBytes(temp.Join(L"from\\top.txt"), "top"));
  ASSERT_TRUE(WriteFileBytes(temp.Join(L"from\\sub\\deep.txt"), "deep"));
  // The folder to does not exist yet, so the contents of from land directly in it and not in
  // to\from.
  EXPECT_TRUE(CopyTreeQuiet(temp.Join(L"from"), temp.Join(L"to")));
  EXPECT_EQ("top", ReadFileBytes(temp.Join(L"to\\top.txt")));
  EXPECT_EQ("deep", ReadFileBytes(temp.Join(L"to\\sub\\deep.txt")));

  std::wstring tooLong = temp.path();
  while (tooLong.size() < MAX_PATH) tooLong += L"\\longer-folder-name";
  SetLastError(0);
  // The length is refused with its own error code, and the source tree must still be whole
  // afterwards.
  EXPECT_FALSE(CopyTreeQuiet(temp.Join(L"from"), tooLong));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), GetLastError());
  EXPECT_TRUE(Exists(temp.Join(L"from\\sub\\deep.txt")));
}

TEST(Shortcut, SavedUnderTheGivenOrTheTargetsName) {
  // S_FALSE, which means COM was already initialised on this thread, passes as well and needs the
  // same CoUninitialize at the end.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  ScopedTempDir temp;
  const std::wstring target = temp.Join(L"prog.exe");
  ASSERT_TRUE(WriteFileBytes(target, "MZ"));
  // Without a folder the call fails, even though a link name is given.
  EXPECT_FALSE(CreateShortcut(target, L"", L"x.lnk", L"", 0, SW_SHOWNORMAL));
  EXPECT_TRUE(CreateShortcut(target, temp.path(), L"named.lnk", L"d", 0, SW_SHOWNORMAL));
  EXPECT_TRUE(Exists(temp.Join(L"named.lnk")));
  // Without a link name: the target's name with "lnk" for its last three characters.
  EXPECT_TRUE(CreateShortcut(target, temp.path(), L"", L"", 0, SW_SHOWNORMAL));
  EXPECT_TRUE(Exists(temp.Join(L"prog.lnk")));
  CoUninitialize();
}

}  // namespace
