/*
 * Tests the way from the server's XML description to the list of files an update has to fetch.
 * ParseUpdateDesc turns the text into items, the path functions reject names that could leave the
 * install folder, and SelectFilesToDownload keeps the items whose local copy is missing or has
 * another MD5. BuildDownloadList joins these steps behind an HTTP request. The tests take the
 * stages one by one and then the whole chain, each download-list test with a temporary folder
 * playing the installed product.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/hash.h"
#include "foundation/core/string_util.h"
#include "tests/support/test_support.h"
#include "update/modulecontroller/ZServer.h"
#include "update/modulecontroller/safe_path.h"
#include "update/tests/update_test_util.h"

namespace {

// Element and attribute names match in any case, while other elements and unknown attributes are
// skipped. A size is read up to its first non-digit, so "20k" gives 20, and a missing one gives 0.
TEST(ParseUpdateDesc, ReadsFileElementsInOrder) {
  const std::string xml = UnicodeToUtf8(
      L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n"
      L"  <file FullPathName=\"bin/a.dll\" MD5=\"0123abcd\" DownUrl=\"http://h/a\" "
      L"Size=\"100\" Extra=\"x\"/>\n"
      L"  <other FullPathName=\"skip.txt\"/>\n"
      L"  <FILE fullpathname=\"文档\\b.txt\" md5=\"ABCD\" downurl=\"http://h/b\" size=\"20k\"/>\n"
      L"  <file FullPathName=\"c.txt\"/>\n"
      L"</update>");
  std::vector<UpdateFileItem> items;
  // Starts above zero to show that the sizes are added to the caller's total, not stored over it:
  // 5 + 100 + 20 = 125.
  int total = 5;
  ASSERT_EQ(ZServer::ParseUpdateDesc(xml, items, total), 1);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].m_strFullPathName, L"bin/a.dll");
  EXPECT_EQ(items[0].m_strMd5, "0123abcd");
  EXPECT_EQ(items[0].m_strDownUrl, L"http://h/a");
  EXPECT_EQ(items[0].m_nSize, 100);
  EXPECT_EQ(items[1].m_strFullPathName, L"文档\\b.txt");
  EXPECT_EQ(items[1].m_strMd5, "ABCD");
  EXPECT_EQ(items[1].m_nSize, 20);
  EXPECT_EQ(items[2].m_strMd5, "");
  EXPECT_EQ(items[2].m_nSize, 0);
  EXPECT_EQ(total, 5 + 100 + 20);
}

// The result tells whether the text is well-formed XML, not whether it lists files: an empty root
// gives 1 with no items. The unclosed root gives 0, and the file element before the error must not
// remain in the list.
TEST(ParseUpdateDesc, EmptyAndBrokenDocuments) {
  struct Case {
    const char* label;
    const char* xml;
    int result;
  } cases[] = {
      {"no file element", "<update><note/></update>", 1},
      {"empty root", "<update/>", 1},
      {"not XML", "code=1", 0},
      {"unclosed root", "<update><file Size=\"1\">", 0},
      {"empty text", "", 0},
  };
  for (const Case& c : cases) {
    std::vector<UpdateFileItem> items;
    int total = 0;
    EXPECT_EQ(ZServer::ParseUpdateDesc(c.xml, items, total), c.result) << c.label;
    EXPECT_TRUE(items.empty()) << c.label;
  }
}

// Both separators are accepted, but each part between them must be a plain name. A colon is
// refused anywhere, since it can mean a drive or an alternate stream. A part ending in a dot or
// space is refused because Windows drops those characters, so the name checked would differ from
// the file opened.
TEST(SafePath, RelativeNamesTable) {
  struct Case {
    const wchar_t* path;
    bool safe;
  } cases[] = {
      {L"a.txt", true},
      {L"bin/a.dll", true},
      {L"bin\\sub\\a.dll", true},
      {L"中文\\说明.txt", true},
      {L"", false},
      {L"\\a.txt", false},
      {L"/a.txt", false},
      {L"C:\\Windows\\a.dll", false},
      {L"C:a.dll", false},
      {L"\\\\server\\share\\a", false},
      {L"\\\\?\\C:\\a", false},
      {L"..\\a.txt", false},
      {L"bin/../../a.txt", false},
      {L"bin\\..", false},
      {L".\\a.txt", false},
      {L"a.txt:stream", false},
      {L"bin\\a.txt.", false},
      {L"bin \\a.txt", false},
      {L"bin\\\\a.txt", false},
      {L"a*.txt", false},
      {L"a\tb", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(update_path::IsSafeRelativePath(c.path), c.safe) << quenta::test::Narrow(c.path);

  // The join turns slashes into backslashes and does not double the separator after a folder that
  // already ends in one.
  std::wstring joined = L"untouched";
  EXPECT_TRUE(update_path::JoinInsideFolder(L"C:\\install\\", L"bin/a.dll", &joined));
  EXPECT_EQ(joined, L"C:\\install\\bin\\a.dll");
  joined = L"untouched";
  // The folder must be an absolute path and the name must pass the check above. A refusal leaves
  // the output alone, so the marker survives all three calls.
  EXPECT_FALSE(update_path::JoinInsideFolder(L"C:\\install", L"..\\x", &joined));
  EXPECT_FALSE(update_path::JoinInsideFolder(L"relative", L"x", &joined));
  EXPECT_FALSE(update_path::JoinInsideFolder(L"", L"x", &joined));
  EXPECT_EQ(joined, L"untouched");
}

// Query and fragment are cut off before the last slash is looked for. In "pkg.exe?sig=1/2&x=y" the
// slash in the query would otherwise yield "2&x=y". The remainder must be a single plain file
// name, so backslashes, a drive prefix, ".." and a trailing dot are refused.
TEST(SafePath, PackageNameFromUrlTable) {
  struct Case {
    const wchar_t* url;
    const wchar_t* name;  // null: refused
  } cases[] = {
      {L"https://h/dl/qvpc_setup_1.2.exe", L"qvpc_setup_1.2.exe"},
      {L"http://h:81/a/b/pkg.exe?sig=1/2&x=y", L"pkg.exe"},
      {L"http://h/pkg.exe#frag", L"pkg.exe"},
      {L"http://h/dl/", nullptr},
      {L"http://h/dl/..", nullptr},
      {L"http://h/dl/..\\..\\evil.exe", nullptr},
      {L"http://h/dl/C:evil.exe", nullptr},
      {L"http://h/dl/pkg.exe.", nullptr},
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    std::wstring name = L"untouched";
    const bool ok = update_path::PackageFileNameFromUrl(c.url, &name);
    EXPECT_EQ(ok, c.name != nullptr) << quenta::test::Narrow(c.url);
    EXPECT_EQ(name, c.name ? c.name : L"untouched") << quenta::test::Narrow(c.url);
  }
}

class DownloadListTest : public ::testing::Test {
 protected:
  // Lays out the cases the tests compare with: same.dll matches its listed digest, changed.txt
  // holds old text, and files such as new\file.txt are absent.
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(dir_.Join(L"bin").c_str(), nullptr));
    ASSERT_TRUE(quenta::test::WriteFileBytes(dir_.Join(L"bin\\same.dll"), "same content"));
    ASSERT_TRUE(quenta::test::WriteFileBytes(dir_.Join(L"changed.txt"), "old content"));
    ASSERT_TRUE(quenta::test::WriteFileBytes(dir_.Join(L"outside.txt"), "outside"));
  }
  static std::string Md5(const std::string& text) { return CMD5(text).ToString(); }
  static std::string Upper(std::string text) {
    // The cast to unsigned char comes first because toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
  }
  quenta::test::ScopedTempDir dir_;
};

TEST_F(DownloadListTest, SelectsMissingAndChangedFilesAndDropsHostilePaths) {
  // The first two items match the local file and are left out, u3 differs and u4 is missing. The
  // other five have unsafe names; each carries a size of 1000, so one slipping through would be
  // plain in the total.
  std::vector<UpdateFileItem> listed = {
      {L"bin/same.dll", Md5("same content"), L"u1", 10},
      {L"bin\\same.dll", Upper(Md5("same content")), L"u2", 11},  // hex case does not matter
      {L"changed.txt", Md5("new content"), L"u3", 12},
      {L"new\\file.txt", Md5("x"), L"u4", 13},
      {L"..\\outside.txt", Md5("y"), L"u5", 1000},
      {L"C:\\Windows\\evil.dll", Md5("y"), L"u6", 1000},
      {L"\\\\host\\share\\evil.dll", Md5("y"), L"u7", 1000},
      {L"", Md5("y"), L"u8", 1000},
      {L"a.txt:ads", Md5("y"), L"u9", 1000},
  };
  std::vector<UpdateFileItem> selected;
  long long total = 1;
  // An unsafe name drops that item alone: the call still succeeds and the good items are kept in
  // their listed order.
  ASSERT_TRUE(SelectFilesToDownload(dir_.path(), listed, selected, total));
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0].m_strDownUrl, L"u3");
  EXPECT_EQ(selected[1].m_strDownUrl, L"u4");
  EXPECT_EQ(total, 1 + 12 + 13);
}

// 400 unchanged files: one crypto provider for the list, not one per file (~8 ms each
// under Wine, about 3 s for this list).
TEST_F(DownloadListTest, ALongListOfUnchangedFilesIsQuick) {
  std::vector<UpdateFileItem> listed;
  for (int i = 0; i < 400; ++i) {
    const std::wstring name = L"f" + std::to_wstring(i) + L".bin";
    const std::string content = "content " + std::to_string(i);
    ASSERT_TRUE(quenta::test::WriteFileBytes(dir_.Join(name), content));
    listed.push_back({name, Md5(content), L"u", 1});
  }
  std::vector<UpdateFileItem> selected;
  long long total = 0;
  // Timing starts after the files are written, so it covers the selection alone. At about 8 ms per
  // file, a provider for each would take some 3200 ms, twice the limit.
  const ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(SelectFilesToDownload(dir_.path(), listed, selected, total));
  EXPECT_LT(GetTickCount64() - start, 1500u);
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(total, 0);
}

// Every single file is checked against its digest: a listed file without one refuses the
// whole description, so nothing of it is installed unchecked.
TEST_F(DownloadListTest, AFileWithoutADigestRefusesTheList) {
  const struct {
    const char* label;
    // An MD5 digest is 32 hexadecimal digits in either case. substr(1) leaves 31, and the "z"
    // brings the length back to 32 with one character that is not a digit.
    std::string md5;
    bool accepted;
  } cases[] = {
      {"digest", Md5("x"), true},
      {"upper-case digest", Upper(Md5("x")), true},
      {"no digest", "", false},
      {"short digest", Md5("x").substr(1), false},
      {"not hexadecimal", "z" + Md5("x").substr(1), false},
  };
  for (const auto& c : cases) {
    // The first item is valid in every case, so an empty selection after a refusal shows that
    // items accepted earlier are not handed out either. The accepted total is 12 + 13 = 25.
    std::vector<UpdateFileItem> listed = {
        {L"changed.txt", Md5("new content"), L"u1", 12},
        {L"new\\file.txt", c.md5, L"u2", 13},
    };
    std::vector<UpdateFileItem> selected;
    long long total = 0;
    EXPECT_EQ(SelectFilesToDownload(dir_.path(), listed, selected, total), c.accepted) << c.label;
    EXPECT_EQ(selected.size(), c.accepted ? 2u : 0u) << c.label;
    EXPECT_EQ(total, c.accepted ? 25 : 0) << c.label;
  }
}

// The description comes unsigned from the network: a file listed again is hashed once (2000
// hashes of 4 MiB take many seconds), and a list longer than a release holds is refused.
TEST_F(DownloadListTest, EachFileHashedOnceAndTheListBounded) {
  std::string big(4 * 1024 * 1024, 'b');
  ASSERT_TRUE(quenta::test::WriteFileBytes(dir_.Join(L"big.bin"), big));
  std::vector<UpdateFileItem> listed;
  // The two spellings alternate because Windows file names ignore case: both must be recognised as
  // the same file. Hashing it for every entry would mean reading almost 8 GiB.
  for (int i = 0; i < 2000; ++i)
    listed.push_back({i % 2 ? L"big.bin" : L"BIG.BIN", Md5(big), L"u", 1});
  std::vector<UpdateFileItem> selected;
  long long total = 0;
  const ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(SelectFilesToDownload(dir_.path(), listed, selected, total));
  EXPECT_LT(GetTickCount64() - start, 3000u);
  EXPECT_TRUE(selected.empty());

  // One entry more than the limit. The same bound is tested again on the XML text, since the
  // parser has to stop a long list before it reaches the selection.
  std::vector<UpdateFileItem> tooMany(kMaxReleaseFiles + 1, {L"a.txt", Md5("x"), L"u", 1});
  EXPECT_FALSE(SelectFilesToDownload(dir_.path(), tooMany, selected, total));
  std::string text = "<files>";
  // Runs up to and including the limit, so it writes kMaxReleaseFiles + 1 elements.
  for (size_t i = 0; i <= kMaxReleaseFiles; ++i)
    text += "<file FullPathName=\"a.txt\" MD5=\"" + Md5("x") + "\"/>";
  text += "</files>";
  std::vector<UpdateFileItem> parsed;
  int size = 0;
  EXPECT_EQ(ZServer::ParseUpdateDesc(text, parsed, size), 0);
  EXPECT_EQ(ZServer::ParseUpdateDesc(std::string(kMaxDescriptionBytes + 1, ' '), parsed, size), 0);
}

TEST_F(DownloadListTest, BuildsTheListFromTheServedDescription) {
  ASSERT_TRUE(update_test::UseTestServer());
  ASSERT_TRUE(update_test::ServeFile("/files/same.dll", "same content"));
  ASSERT_TRUE(update_test::ServeFile("/files/changed.txt", "new content!"));
  ASSERT_TRUE(update_test::ServeFile("/files/extra.bin", std::string(300, 'e')));
  // Four entries, two results: same.dll matches the local copy and the escaping name is dropped.
  // Of the rest, changed.txt counts the 12 bytes of "new content!" and extra.bin its 300, together
  // 312.
  ASSERT_TRUE(
      update_test::SetUpdate(R"({"description":[{"name":"bin/same.dll","path":"/files/same.dll"},)"
                             R"({"name":"changed.txt","path":"/files/changed.txt"},)"
                             R"({"name":"../../escape.bin","path":"/files/extra.bin"},)"
                             R"({"name":"data/extra.bin","path":"/files/extra.bin"}]})"));
  std::vector<UpdateFileItem> selected;
  long long total = 0;
  BuildDownloadList(dir_.path(), selected, total);
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0].m_strFullPathName, L"changed.txt");
  EXPECT_EQ(selected[0].m_strDownUrl, update_test::ServerUrl("/files/changed.txt"));
  EXPECT_EQ(selected[1].m_strFullPathName, L"data/extra.bin");
  EXPECT_EQ(total, 12 + 300);
  // The description is fetched once for the whole list, and building the list downloads none of
  // the files.
  const Json::Value requests = update_test::Requests("/update_tst/updatedesc.xml");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["query"].asString(), "");  // plain GET, no signature
  EXPECT_EQ(requests[0]["method"].asString(), "GET");
}

TEST_F(DownloadListTest, NoDescriptionNoList) {
  ASSERT_TRUE(update_test::UseTestServer());  // the server answers 404
  std::vector<UpdateFileItem> selected;
  long long total = 0;
  // A failed request shows in the results alone: the list stays empty and the total stays 0, just
  // as when every file is up to date.
  BuildDownloadList(dir_.path(), selected, total);
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(total, 0);
}

}  // namespace
