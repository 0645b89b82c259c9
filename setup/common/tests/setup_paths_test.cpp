/*
 * Checks the path helpers, partly with plain tables and partly on real folders, where the tests
 * look at the disk and the current folder afterwards. The current folder belongs to the whole
 * process, so the tests that move it hold a CurrentDirGuard, which puts it back even when an
 * ASSERT ends the test early. They need a C:\windows folder and the right to create a folder in
 * the root of C.
 */
#include "setup/common/setup_paths.h"

#include <windows.h>
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace setup {
namespace {

using quenta::test::ScopedTempDir;

std::wstring CurrentDir() {
  wchar_t buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  return buffer;
}

// Restores the process's current folder when a test moved it.
class CurrentDirGuard {
 public:
  // Saves the folder on construction, so the guard must be declared before the test moves
  // anywhere.
  CurrentDirGuard() : saved_(CurrentDir()) {}
  ~CurrentDirGuard() { SetCurrentDirectoryW(saved_.c_str()); }

 private:
  std::wstring saved_;
};

using quenta::test::Exists;

TEST(SetupPathsTest, IsDriveRootTable) {
  struct Case {
    const wchar_t* path;
    wchar_t expected;
  } cases
      [] =
          {
              {L"C:", L'C'}, {L"c:\\", L'c'}, {L"z:", L'z'},   {L"C:\\x", 0},
              {L"CD", 0},    {L"1:", 0},      {L"", 0},        {L"C", 0},
              {L"C:/", 0},   {L"\\\\", 0},    {L"\u00e9:", 0},  // a letter, but no drive letter
          };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, IsDriveRoot(c.path)) << quenta::test::Narrow(c.path);
  }
}

TEST(SetupPathsTest, IsPathInsideTable) {
  // "C:\ab" starts with the four characters of "C:\a" but has no backslash after them, and "C:\a\"
  // is only one character longer, where two are needed.
  struct Case {
    const wchar_t* folder;
    const wchar_t* path;
    bool inside;
  } cases[] = {
      {L"C:\\a", L"C:\\A\\b", true},
      {L"C:\\a", L"C:\\a\\b\\c", true},
      {L"C:\\a", L"C:\\a", false},
      {L"C:\\a", L"C:\\ab", false},
      {L"C:\\a", L"C:\\a\\", false},
      {L"C:\\a", L"D:\\a\\b", false},
      {L"C:\\a\\b", L"C:\\a", false},
      {L"C:\\Program Files\\qvpc", L"c:\\PROGRAM FILES\\QVPC\\x", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.inside, IsPathInside(c.folder, c.path))
        << quenta::test::Narrow(c.folder) << " / " << quenta::test::Narrow(c.path);
  }
}

TEST(SetupPathsTest, UpOneDirectoryMovesOneLevelAndStopsAtTheRoot) {
  CurrentDirGuard guard;
  ScopedTempDir temp;
  const std::wstring inner = temp.Join(L"y");
  ASSERT_TRUE(CreateDirectoryW(inner.c_str(), nullptr));
  ASSERT_TRUE(SetCurrentDirectoryW(inner.c_str()));
  std::wstring computed;
  EXPECT_TRUE(UpOneDirectory(&computed));
  EXPECT_EQ(temp.path(), computed);
  EXPECT_EQ(temp.path(), CurrentDir());

  // Below a drive root the parent is the root itself, named with its backslash.
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\windows"));
  EXPECT_TRUE(UpOneDirectory(&computed));
  EXPECT_EQ(L"C:\\", computed);
  EXPECT_EQ(L"C:\\", CurrentDir());
  // The root cannot be left.
  EXPECT_FALSE(UpOneDirectory(&computed));
  // A failed move must also leave the current folder where it was.
  EXPECT_EQ(L"C:\\", CurrentDir());
}

TEST(SetupPathsTest, DeleteFolderTreeLeavesTheFolderFirst) {
  CurrentDirGuard guard;
  ScopedTempDir temp;
  const std::wstring folder = temp.Join(L"victim");
  const std::wstring deep = folder + L"\\a\\b";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((folder + L"\\a").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  ASSERT_TRUE(quenta::test::WriteFileBytes(deep + L"\\f.txt", "x"));
  // Windows does not remove a folder that is a process's current folder. From here
  // DeleteFolderTree has to climb past b, a and victim to the temp folder before it can delete the
  // tree.
  ASSERT_TRUE(SetCurrentDirectoryW(deep.c_str()));
  EXPECT_TRUE(DeleteFolderTree(folder));
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(temp.path(), CurrentDir());
}

TEST(SetupPathsTest, DeleteFolderTreeBelowADriveRootThatIsTheCurrentFolder) {
  CurrentDirGuard guard;
  // The process id keeps runs at the same time from sharing a folder. Its parent is the drive
  // root, so the current folder must end at "C:\".
  const std::wstring folder = L"C:\\quenta-setup-test-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  EXPECT_TRUE(DeleteFolderTree(folder));
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(L"C:\\", CurrentDir());
}

TEST(SetupPathsTest, DeleteFolderTreeRefusesUnsafeTargets) {
  CurrentDirGuard guard;
  ScopedTempDir temp;
  // A path the shell cannot take whole must not be cut to a shorter (existing) one.
  std::wstring longPath = temp.path();
  while (longPath.size() < MAX_PATH + 10) longPath += L"\\abcdefgh";
  // Deleting by the wildcard path would empty the temp folder yet leave it standing, so the
  // folder's existence alone would not show the damage; this file does.
  ASSERT_TRUE(quenta::test::WriteFileBytes(temp.Join(L"keep.txt"), "keep"));
  const std::wstring wildcard = temp.path() + L"\\*";
  // Six steps up reach the drive root when the temp folder lies no deeper than that; the ".."
  // components alone are reason to refuse it.
  const std::wstring upToRoot = temp.path() + L"\\..\\..\\..\\..\\..\\..";
  const wchar_t* refused[] = {L"",
                              L"C:",
                              L"C:\\",
                              L"C:\\windows\\..",
                              L"relative\\folder",
                              L"\\\\server\\share",
                              L"\\\\?\\C:\\windows",
                              wildcard.c_str(),
                              upToRoot.c_str()};
  for (const wchar_t* path : refused) {
    EXPECT_FALSE(DeleteFolderTree(path)) << quenta::test::Narrow(path);
  }
  // Each round above added 9 characters until the path held at least MAX_PATH + 10. Its beginning
  // is the real temp folder, which a shortened path could hit.
  EXPECT_FALSE(DeleteFolderTree(longPath));
  EXPECT_TRUE(Exists(temp.path()));
  EXPECT_TRUE(Exists(temp.Join(L"keep.txt")));
  EXPECT_TRUE(Exists(L"C:\\windows"));
}

TEST(SetupPathsTest, ShellFoldersAreFound) {
  std::wstring desktop, quickLaunch, programs;
  ASSERT_TRUE(GetDesktopDir(&desktop));
  ASSERT_TRUE(GetQuickLaunchDir(&quickLaunch));
  ASSERT_TRUE(GetCommonProgramsDir(&programs));
  EXPECT_TRUE(Exists(desktop));
  // Looks at the path text only; unlike the other two folders, this one need not exist on disk for
  // the check to pass.
  EXPECT_NE(std::wstring::npos, quickLaunch.find(L"\\Microsoft\\Internet Explorer\\Quick Launch"));
  EXPECT_TRUE(Exists(programs));
}

}  // namespace
}  // namespace setup
