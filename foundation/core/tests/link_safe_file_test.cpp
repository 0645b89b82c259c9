/*
 * Small trees in a temporary folder show that opening, listing, deleting and writing security act
 * on the named item itself and do not pass through links. OpenNoFollow gives a handle together
 * with facts about the item, and DeleteTreeNoFollow reports what it meets through the callbacks in
 * TreeDelete. Two test hooks stand in for what is hard to set up for real or to observe. They are
 * global settings, so a test that installs one must have it removed before the next test runs.
 */
#include "foundation/core/link_safe_file.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/test_support.h"

namespace quenta {
namespace {

using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;

using quenta::test::Exists;

// Items the test reports as links: Wine makes no mount point, so the walk is told one is there.
std::set<std::wstring>& FakeLinks() {
  // The set lives in a function because the hook is a free function with no object to reach it
  // through.
  static std::set<std::wstring> paths;
  return paths;
}

// Just the reported attributes change; on disk the item stays an ordinary folder. The path is
// compared as exact text, so a test must insert it spelled the way the delete builds it.
void ReportFakeLinks(const std::wstring& path, ItemFacts* facts) {
  if (FakeLinks().count(path)) facts->attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
}

class LinkSafeFile : public ::testing::Test {
 protected:
  // This runs after a failed ASSERT too, so a faked link cannot leak into the next test. temp_ is
  // destroyed later, when the hook is already gone.
  void TearDown() override {
    SetItemFactsHookForTesting(nullptr);
    FakeLinks().clear();
  }
  ScopedTempDir temp_;
};

TEST_F(LinkSafeFile, AHardLinkIsSeenAndLosesOnlyItsNameInADelete) {
  const std::wstring outside = temp_.Join(L"outside.txt");
  const std::wstring tree = temp_.Join(L"tree");
  ASSERT_TRUE(WriteFileBytes(outside, "precious"));
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(CreateHardLinkW((tree + L"\\app.log").c_str(), outside.c_str(), nullptr));

  ItemFacts facts;
  ScopedHandle item =
      OpenNoFollow(tree + L"\\app.log", FILE_READ_ATTRIBUTES, OPEN_EXISTING, &facts);
  ASSERT_TRUE(item);
  // Both names point to one file, hence 2. The second name is enough to make the file not plain,
  // though it carries no reparse point.
  EXPECT_EQ(facts.links, 2u);
  EXPECT_FALSE(facts.is_plain());
  // Both handles are closed before the delete, since an open one could hold the item in place.
  item.reset();
  ScopedHandle folder = OpenNoFollow(tree, FILE_READ_ATTRIBUTES, OPEN_EXISTING, &facts);
  ASSERT_TRUE(folder);
  EXPECT_TRUE(facts.is_folder() && facts.is_plain());
  folder.reset();

  std::vector<std::wstring> deleted;
  TreeDelete how;
  how.on_file_deleted = [&](const std::wstring& path) { deleted.push_back(path); };
  EXPECT_TRUE(DeleteTreeNoFollow(tree, how));
  EXPECT_FALSE(Exists(tree));
  EXPECT_EQ(ReadFileBytes(outside), "precious");
  // The callback reports files; the removed folder does not appear in the list.
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0], tree + L"\\app.log");
}

TEST_F(LinkSafeFile, ALinkIsRemovedItselfAndNeverEntered) {
  // "log" stands for a mount point onto a folder outside: what lies behind it must survive.
  const std::wstring tree = temp_.Join(L"tree");
  const std::wstring log = tree + L"\\log";
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(log.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(log + L"\\behind.txt", "precious"));
  ASSERT_TRUE(WriteFileBytes(tree + L"\\a.txt", "a"));
  FakeLinks().insert(log);
  // From here on the walk sees "log" as a link. It must try to remove the folder as it is, without
  // listing it, so behind.txt keeps it from going.
  SetItemFactsHookForTesting(&ReportFakeLinks);

  std::vector<std::wstring> links, deleted;
  TreeDelete how;
  how.on_link = [&](const std::wstring& path, bool) { links.push_back(path); };
  how.on_file_deleted = [&](const std::wstring& path) { deleted.push_back(path); };
  EXPECT_FALSE(DeleteTreeNoFollow(tree, how));  // the "link" could not go: it is not empty
  EXPECT_EQ(ReadFileBytes(log + L"\\behind.txt"), "precious");
  EXPECT_FALSE(Exists(tree + L"\\a.txt"));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], log);
  ASSERT_EQ(deleted.size(), 1u);

  // The top folder itself reported as a link: nothing below it is touched.
  FakeLinks().insert(tree);
  // The hook is still installed, so now the starting folder is judged before anything in it is
  // looked at.
  EXPECT_FALSE(DeleteTreeNoFollow(tree, TreeDelete()));
  EXPECT_EQ(ReadFileBytes(log + L"\\behind.txt"), "precious");
}

TEST_F(LinkSafeFile, KeptItemsStayReadOnlyFilesGoFoldersAsAsked) {
  const std::wstring tree = temp_.Join(L"tree");
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\sub").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(tree + L"\\sub\\ro.txt", "x"));
  // Windows refuses a plain delete of a file with this attribute, so the walk has to deal with it.
  ASSERT_TRUE(SetFileAttributesW((tree + L"\\sub\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteFileBytes(tree + L"\\rdo", "servers"));
  TreeDelete how;
  how.remove_folders = false;
  how.keep = [&](const std::wstring& path, const ItemFacts&) { return path == tree + L"\\rdo"; };
  // The result is not checked here, as this pass leaves things behind on purpose: the folders and
  // the kept file.
  DeleteTreeNoFollow(tree, how);
  EXPECT_FALSE(Exists(tree + L"\\sub\\ro.txt"));
  EXPECT_TRUE(Exists(tree + L"\\sub"));
  EXPECT_EQ(ReadFileBytes(tree + L"\\rdo"), "servers");

  // With both limits lifted, the same call clears what the first pass left.
  how.remove_folders = true;
  how.keep = nullptr;
  EXPECT_TRUE(DeleteTreeNoFollow(tree, how));
  EXPECT_FALSE(Exists(tree));
  EXPECT_TRUE(DeleteTreeNoFollow(tree, how)) << "a missing folder is nothing to do";
}

TEST_F(LinkSafeFile, ListingGoesOnPastOneBufferAndAHeldFolderCannotBeMoved) {
  const std::wstring tree = temp_.Join(L"tree");
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  // Names of 101 to 103 characters, 300 of them, take more than 60,000 bytes, so the listing has
  // to ask for further entries. The count of 300 also shows that "." and ".." are left out.
  const std::wstring stem(100, L'n');
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(WriteFileBytes(tree + L"\\" + stem + std::to_wstring(i), ""));
  }
  ScopedHandle folder = OpenNoFollow(tree, FILE_LIST_DIRECTORY, OPEN_EXISTING, nullptr);
  ASSERT_TRUE(folder);
  std::vector<std::wstring> names;
  ASSERT_TRUE(ListFolder(folder.get(), &names));
  EXPECT_EQ(names.size(), 300u);
  // The handle in folder is still open at this point, and that is what must make the move fail.
  EXPECT_FALSE(MoveFileW(tree.c_str(), temp_.Join(L"moved").c_str()));
}

std::vector<std::pair<std::wstring, std::wstring>>& Written() {
  static std::vector<std::pair<std::wstring, std::wstring>> written;
  return written;
}

void RecordSecurity(const std::wstring& path, const std::wstring& sddl) {
  Written().emplace_back(path, sddl);
}

TEST_F(LinkSafeFile, SecurityIsWrittenOnTheHandle) {
  const std::wstring file = temp_.Join(L"item");
  ASSERT_TRUE(WriteFileBytes(file, "x"));
  SetSecurityHookForTesting(&RecordSecurity);
  ScopedHandle item =
      OpenNoFollow(file, READ_CONTROL | WRITE_DAC | WRITE_OWNER, OPEN_EXISTING, nullptr);
  ASSERT_TRUE(item);
  // The text begins with owner BA, followed by the D: part; it does not contain a word "BAD".
  const std::wstring sddl = L"O:BAD:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)";
  EXPECT_EQ(WriteSecurity(item.get(), file, sddl), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_NE(WriteSecurity(item.get(), file, L"not a descriptor"),
            static_cast<DWORD>(ERROR_SUCCESS));
  // TearDown does not clear this hook, so the test takes it out itself. One record for two calls
  // shows that text which is no descriptor never reaches the hook.
  SetSecurityHookForTesting(nullptr);
  ASSERT_EQ(Written().size(), 1u);
  EXPECT_EQ(Written()[0].first, file);
  EXPECT_EQ(Narrow(Written()[0].second), Narrow(sddl));
}

}  // namespace
}  // namespace quenta
