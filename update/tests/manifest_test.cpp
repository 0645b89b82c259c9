/*
 * Checks an install folder against encrypted manifest fixtures and expects 1 for a match and 0 for
 * a refusal. The fixture class copies three files into a temp folder, and its Check builds a
 * checker with a key and compares that copy with a named manifest, so a test may alter or delete
 * files without touching the originals. The decrypt tests need no install folder and call the
 * decryption and loading steps directly. The key stored through update_settings is state outside
 * the fixture class; tests that do not exercise it pass their key to the constructor.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "update/modulecontroller/CheckForceUpdate.h"
#include "update/modulecontroller/update_settings.h"
#include "update/tests/update_test_util.h"

namespace {

using nsmvpc::CCheckForceUpdate;
using nsmvpc::ManifestEntry;
using update_test::FixturePath;

// The key make_manifest_fixtures.py encrypts with.
const char kKey[] = "TestManifestKey-0123456789abcdef";

// A writable copy of the fixture install folder.
class ManifestTest : public ::testing::Test {
 protected:
  // Folders come before files because CopyFileW does not create missing directories. A failed
  // assertion here makes gtest skip the test body, so no test runs on a partial copy.
  void SetUp() override {
    install_ = dir_.Join(L"install");
    ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\sub").c_str(), nullptr));
    for (const wchar_t* name : {L"a.txt", L"sub\\b.bin", L"中文.txt"}) {
      ASSERT_TRUE(CopyFileW(FixturePath(std::wstring(L"install\\") + name).c_str(),
                            (install_ + L"\\" + name).c_str(), FALSE))
          << quenta::test::Narrow(name);
    }
    ASSERT_TRUE(
        CopyFileW(FixturePath(L"outside.txt").c_str(), dir_.Join(L"outside.txt").c_str(), FALSE));
  }
  // Builds a new checker per call, so a test can check, change a file and check again without an
  // earlier object's state.
  int Check(const wchar_t* manifest, const std::string& key = kKey) {
    CCheckForceUpdate check(key);
    return check.Check(install_, FixturePath(manifest));
  }
  quenta::test::ScopedTempDir dir_;
  std::wstring install_;
};

TEST_F(ManifestTest, FixtureTable) {
  struct Case {
    const wchar_t* manifest;
    int result;
  } cases[] = {
      {L"secure_good", 1},
      {L"secure_crlf76", 1},
      {L"secure_oneline", 1},
      {L"secure_empty", 1},
      {L"secure_missing", 0},
      {L"secure_upper", 0},
      {L"secure_wrongkey", 0},
      {L"secure_badb64", 0},
      {L"secure_truncated", 0},
      {L"secure_notjson", 0},
      {L"secure_notarray", 0},
      {L"secure_escape", 0},
      {L"no_such_manifest", 0},
      // Every block but the damaged padding block holds a valid manifest of the right files.
      {L"secure_badpadding", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Check(c.manifest), c.result) << quenta::test::Narrow(c.manifest);
}

// The first check must pass, otherwise the later 0 could come from a bad copy rather than from the
// changed byte.
TEST_F(ManifestTest, OneChangedByteFails) {
  ASSERT_EQ(Check(L"secure_good"), 1);
  std::string bytes = quenta::test::ReadFileBytes(install_ + L"\\sub\\b.bin");
  ASSERT_FALSE(bytes.empty());
  // Flips one bit and keeps the file's length, so a size comparison alone would not notice. The
  // file must hold at least 1001 bytes.
  bytes[1000] ^= 1;
  ASSERT_TRUE(quenta::test::WriteFileBytes(install_ + L"\\sub\\b.bin", bytes));
  EXPECT_EQ(Check(L"secure_good"), 0);
}

TEST_F(ManifestTest, MissingFileFails) {
  ASSERT_TRUE(DeleteFileW((install_ + L"\\中文.txt").c_str()));
  EXPECT_EQ(Check(L"secure_good"), 0);
}

TEST_F(ManifestTest, KeyComesFromTheSettings) {
  update_settings::SetManifestKeyForTesting(kKey);
  EXPECT_EQ(CCheckForceUpdate().Check(install_, FixturePath(L"secure_good")), 1);
  // Also 32 characters long, like kKey, so the refusal comes from the key's content and not from
  // its length.
  update_settings::SetManifestKeyForTesting("AnotherManifestKey-0123456789abc");
  EXPECT_EQ(CCheckForceUpdate().Check(install_, FixturePath(L"secure_good")), 0);
  // A longer text is cut to 32 bytes.
  update_settings::SetManifestKeyForTesting(std::string(kKey) + "tail");
  // kKey has 32 characters and the stored text 36; cutting off "tail" gives kKey again, so the
  // manifest still decrypts.
  EXPECT_EQ(CCheckForceUpdate().Check(install_, FixturePath(L"secure_good")), 1);
}

// The manifest comes from outside: a file listed again is not hashed again (2000 hashes of
// 4 MiB take many seconds), and a list longer than a release is refused.
TEST_F(ManifestTest, EachFileHashedOnceAndTheListBounded) {
  std::string big(4 * 1024 * 1024, '\0');
  // A fixed pattern gives the same bytes on every run, which a prebuilt manifest needs to match
  // the file.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  ASSERT_TRUE(quenta::test::WriteFileBytes(install_ + L"\\big.bin", big));
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(Check(L"secure_repeated"), 1);
  // Hashing 4 MiB 2000 times would read about 7.8 GiB; one hash per file stays well below 3000 ms.
  EXPECT_LT(GetTickCount64() - start, 3000u);
  EXPECT_EQ(Check(L"secure_toomany"), 0);
  big[5] ^= 1;
  ASSERT_TRUE(quenta::test::WriteFileBytes(install_ + L"\\big.bin", big));
  EXPECT_EQ(Check(L"secure_repeated"), 0) << "a changed file still fails";
}

TEST(ManifestDecrypt, MatchesTheHostPlaintextAndListsEntries) {
  CCheckForceUpdate check(kKey);
  const std::string expected = quenta::test::ReadFileBytes(FixturePath(L"secure_good.plain"));
  ASSERT_FALSE(expected.empty());
  for (const wchar_t* name : {L"secure_good", L"secure_crlf76", L"secure_oneline"}) {
    std::string plain;
    EXPECT_TRUE(check.DecryptManifest(quenta::test::ReadFileBytes(FixturePath(name)), plain));
    EXPECT_EQ(plain, expected) << quenta::test::Narrow(name);
  }
  std::vector<ManifestEntry> entries;
  ASSERT_EQ(check.LoadManifest(FixturePath(L"secure_good"), entries), 1);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].fileName, L"a.txt");
  EXPECT_EQ(entries[1].fileName, L"sub\\b.bin");
  EXPECT_EQ(entries[2].fileName, L"中文.txt");
  // An MD5 digest is 16 bytes, written here as 32 hex digits.
  EXPECT_EQ(entries[0].md5.size(), 32u);
}

TEST(ManifestDecrypt, DamagedInputIsRefused) {
  CCheckForceUpdate check(kKey);
  // Starts non-empty so that the first refusal has to clear the output, not merely leave it alone.
  std::string plain = "untouched";
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"only padding", "===="},
      {"one block of zeros", "AAAAAAAAAAAAAAAAAAAAAA=="},
      {"outside the alphabet", "QUJD*EVG"},
      {"cut group", "QUJ"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(check.DecryptManifest(c.text, plain)) << c.label;
    EXPECT_TRUE(plain.empty()) << c.label;
  }
}

}  // namespace
