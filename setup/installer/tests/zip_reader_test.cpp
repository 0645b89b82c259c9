/*
 * Tests a zip reader on two sides: good archives must unpack byte for byte, and archives with
 * escaping names, damaged data, overlapping records or runaway sizes must be refused without
 * leaving output behind. The path rules are tested directly on ResolveEntryPath. The other tests
 * read a fixture into a string, open a ZipArchive on those bytes, then address entries by index
 * through Extract, Read or Stream and look at what reached a temporary folder. Several of them
 * rely on which entry sits at index 0, so the order of entries in the fixtures matters.
 */
#include "setup/installer/zip_reader.h"

#include <windows.h>
#include <gtest/gtest.h>

#include "setup/installer/tests/setup_test_util.h"
#include "tests/support/job_cost.h"
#include "tests/support/test_support.h"

namespace setup {
namespace {

using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using test::FileExists;

std::string Fixture(const wchar_t* name) {
  return ReadFileBytes(
      quenta::test::BuildPath(std::wstring(L"setup/installer/zip_fixtures/") + name));
}

// Windows rules explain the less obvious rows. "C:x" is relative to the current folder of drive C,
// a colon later in a name selects an alternate stream, and trailing dots or spaces are dropped by
// Win32, so "dots./x" would land in "dots". Device names are reserved in either case, in
// subfolders and with an extension, hence "sub/nul.txt". The reserved ports end at 9 and the match
// is on the whole stem, so "com10.txt" and "console.txt" pass.
TEST(ZipReaderTest, ResolveEntryPathRefusesNamesThatLeaveTheBase) {
  const std::wstring base = L"C:\\base";
  struct Case {
    const wchar_t* name;
    const wchar_t* expected;  // null: refused
  } cases[] = {
      {L"a.txt", L"C:\\base\\a.txt"},
      {L"res/img/x.png", L"C:\\base\\res\\img\\x.png"},
      {L"a/./b", L"C:\\base\\a\\b"},
      {L"a\\b", L"C:\\base\\a\\b"},
      {L"../x", nullptr},
      {L"a/../../x", nullptr},
      {L"a/../b", nullptr},  // ".." is refused even where it would stay inside
      {L"..\\x", nullptr},
      {L"..", nullptr},
      {L"/x", nullptr},
      {L"\\x", nullptr},
      {L"//server/share/x", nullptr},
      {L"C:/x", nullptr},
      {L"C:x", nullptr},
      {L"\\\\?\\C:\\x", nullptr},
      {L"x.txt:stream", nullptr},
      {L"dots./x", nullptr},
      {L"space /x", nullptr},
      {L"a*b", nullptr},
      {L"CON", nullptr},
      {L"sub/nul.txt", nullptr},
      {L"com1.log", nullptr},
      {L"lpt9", nullptr},
      {L"console.txt", L"C:\\base\\console.txt"},
      {L"com10.txt", L"C:\\base\\com10.txt"},
      {L"", nullptr},
      {L"./", nullptr},
  };
  for (const auto& c : cases) {
    const std::wstring got = ResolveEntryPath(base, c.name);
    // A refusal is reported as an empty path, so a null expectation becomes an empty string here.
    EXPECT_EQ(c.expected ? std::wstring(c.expected) : std::wstring(), got)
        << quenta::test::Narrow(c.name);
  }
  // A base that already ends in a backslash must not get a second one, and an empty base is
  // refused instead of yielding a relative path.
  EXPECT_EQ(L"C:\\base\\a", ResolveEntryPath(L"C:\\base\\", L"a"));
  EXPECT_EQ(std::wstring(), ResolveEntryPath(L"", L"a"));
}

TEST(ZipReaderTest, ReadsStoredDeflatedNestedAndUtf8Entries) {
  const std::string bytes = Fixture(L"mixed.zip");
  ASSERT_FALSE(bytes.empty());
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(bytes.data(), bytes.size()));
  ASSERT_EQ(6u, archive.count());

  ScopedTempDir temp;
  for (size_t i = 0; i < archive.count(); ++i) {
    EXPECT_TRUE(archive.Extract(i, temp.path())) << quenta::test::Narrow(archive.entry(i).name);
  }
  EXPECT_EQ("stored content\r\n", ReadFileBytes(temp.Join(L"stored.txt")));
  // 64 runs of the 256 byte values, 16384 bytes in all. Zero bytes, CR and LF are among them, so a
  // text-mode write or a stop at a zero byte would show.
  std::string expected;
  for (int r = 0; r < 64; ++r) {
    for (int b = 0; b < 256; ++b) expected += static_cast<char>(b);
  }
  EXPECT_EQ(expected, ReadFileBytes(temp.Join(L"deflated.bin")));
  // An empty file has no content to compare, so its existence is what counts.
  EXPECT_TRUE(FileExists(temp.Join(L"empty.txt")));
  EXPECT_EQ("nested", ReadFileBytes(temp.Join(L"res\\img\\logo.txt")));
  // The content is six bytes of UTF-8, two characters of three bytes each; the path checks that
  // non-ASCII entry names reach the disk intact.
  EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87", ReadFileBytes(temp.Join(L"数据\\说明.txt")));

  // Existing files are replaced.
  ASSERT_TRUE(quenta::test::WriteFileBytes(temp.Join(L"stored.txt"), "old and longer text"));
  // Entry 0 is "stored.txt". The old text has 19 bytes and the new one 16, so overwriting without
  // truncating would leave three old bytes at the end.
  EXPECT_TRUE(archive.Extract(0, temp.path()));
  EXPECT_EQ("stored content\r\n", ReadFileBytes(temp.Join(L"stored.txt")));
}

TEST(ZipReaderTest, HostileNamesWriteNothingOutsideTheBase) {
  const std::string bytes = Fixture(L"hostile.zip");
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(bytes.data(), bytes.size()));
  ScopedTempDir temp;
  // The base sits one level inside the temporary folder, so a name that climbs one level lands
  // where the checks below can see it.
  const std::wstring base = temp.Join(L"base");
  ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
  int extracted = 0;
  for (size_t i = 0; i < archive.count(); ++i) {
    const std::wstring& name = archive.entry(i).name;
    const bool ok = archive.Extract(i, base);
    // Open accepts the archive despite its bad names and keeps them as written, "a/./b.txt"
    // included; the refusal comes from Extract, entry by entry.
    const bool wanted = name == L"ok/fine.txt" || name == L"good.txt" || name == L"a/./b.txt";
    EXPECT_EQ(wanted, ok) << quenta::test::Narrow(name);
    extracted += ok;
  }
  // Guards the loop above, which would also pass if the three good entries were absent from the
  // archive.
  EXPECT_EQ(3, extracted);
  EXPECT_EQ("fine", ReadFileBytes(base + L"\\ok\\fine.txt"));
  // Nothing landed beside the base, in the drive's root or anywhere else we can name.
  EXPECT_FALSE(FileExists(temp.Join(L"evil.txt")));
  EXPECT_FALSE(FileExists(temp.Join(L"up.txt")));
  EXPECT_FALSE(FileExists(temp.Join(L"back.txt")));
  EXPECT_FALSE(FileExists(temp.Join(L"win.txt")));
  // These paths are on the real drive, so a file of that name left there by something else fails
  // the test.
  EXPECT_FALSE(FileExists(L"C:\\abs.txt"));
  EXPECT_FALSE(FileExists(L"C:\\abs2.txt"));
  EXPECT_FALSE(FileExists(L"C:\\drive.txt"));
  // Counting what lies beside the base also catches stray files under names not listed above.
  WIN32_FIND_DATAW data = {};
  HANDLE find = FindFirstFileW((temp.path() + L"\\*").c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  int entries = 0;
  do {
    if (wcscmp(data.cFileName, L".") && wcscmp(data.cFileName, L"..")) ++entries;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  EXPECT_EQ(1, entries);  // only "base"
}

TEST(ZipReaderTest, DamagedArchivesAreRefused) {
  const std::string bad = Fixture(L"badcrc.zip");
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(bad.data(), bad.size()));
  ASSERT_EQ(1u, archive.count());
  std::string content;
  // Open succeeds on this archive, so the damage has to be found when the entry's data is read.
  EXPECT_FALSE(archive.Read(0, &content));
  ScopedTempDir temp;
  EXPECT_FALSE(archive.Extract(0, temp.path()));
  EXPECT_FALSE(FileExists(temp.Join(L"data.txt")));

  const std::string truncated = Fixture(L"truncated.zip");
  ASSERT_FALSE(truncated.empty());
  // The same object held one entry until now; a failed Open must drop it, leaving a count of 0.
  EXPECT_FALSE(archive.Open(truncated.data(), truncated.size()));
  EXPECT_EQ(0u, archive.count());
  const std::string text = "not an archive at all";
  EXPECT_FALSE(archive.Open(text.data(), text.size()));
  EXPECT_FALSE(archive.Open(nullptr, 0));
}

TEST(ZipReaderTest, AFileHeldOpenIsAFailure) {
  const std::string bytes = Fixture(L"mixed.zip");
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(bytes.data(), bytes.size()));
  ScopedTempDir temp;
  const std::wstring target = temp.Join(L"stored.txt");
  ASSERT_TRUE(quenta::test::WriteFileBytes(target, "locked"));
  // Share mode 0 denies other opens for reading, writing or deleting while the handle lives, so
  // the target can be neither rewritten nor replaced.
  HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_FALSE(archive.Extract(0, temp.path()));
  // Must come before the read below, which the exclusive handle would block too.
  CloseHandle(held);
  EXPECT_EQ("locked", ReadFileBytes(target));
}

// A new file is written in place; an installed one is replaced only by an entry that passed its
// checks. A leftover "NAME.partial" that cannot be written (here a folder) shows which road an
// entry took: only the replacing road goes through it.
TEST(ZipReaderTest, OnlyAGoodEntryReplacesAnInstalledFile) {
  const std::string good = Fixture(L"mixed.zip");  // entry 0: "stored.txt"
  const std::string bad = Fixture(L"badcrc.zip");  // entry 0: "data.txt", damaged
  const struct {
    const char* label;
    bool damaged;
    bool installed;        // the target holds an installed file
    bool partial_blocked;  // "NAME.partial" is a folder
    bool extracted;
  } cases[] = {
      {"a new file", false, false, false, true},
      {"a new file beside a leftover partial folder", false, false, true, true},
      {"over an installed file", false, true, false, true},
      {"a damaged new file", true, false, false, false},
      {"a damaged entry over an installed file", true, true, false, false},
      {"over an installed file with no room for its partial copy", false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string& bytes = c.damaged ? bad : good;
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(bytes.data(), bytes.size()));
    ScopedTempDir temp;
    const std::wstring target = temp.Join(c.damaged ? L"data.txt" : L"stored.txt");
    const std::wstring partial = target + L".partial";
    if (c.installed) {
      ASSERT_TRUE(quenta::test::WriteFileBytes(target, "installed"));
    }
    if (c.partial_blocked) {
      ASSERT_TRUE(CreateDirectoryW(partial.c_str(), nullptr));
    }
    std::string content;
    // Read supplies the bytes that the extracted file is compared with further down.
    const bool readable = archive.Read(0, &content);
    // Clears any code left by the Read above, so ERROR_CRC below must come from Extract.
    SetLastError(0);
    EXPECT_EQ(c.extracted, archive.Extract(0, temp.path()));
    if (c.damaged) {
      EXPECT_FALSE(readable);
      EXPECT_EQ(static_cast<DWORD>(ERROR_CRC), GetLastError());
    }
    if (c.extracted) {
      EXPECT_EQ(content, ReadFileBytes(target));
    } else if (c.installed) {
      EXPECT_EQ("installed", ReadFileBytes(target));
    } else {
      // A new file is written in place, so a failed check must also remove what was already
      // written.
      EXPECT_FALSE(FileExists(target));
    }
    // Nothing of the partial copy stays behind (a leftover folder is not the extraction's).
    EXPECT_EQ(c.partial_blocked, GetFileAttributesW(partial.c_str()) != INVALID_FILE_ATTRIBUTES);
  }
}

TEST(ZipReaderTest, OverlappingRecordsAreRefused) {
  // 1024 names for one 1 MiB record would unpack 1 GiB from 57 KB; overlapping data would
  // read one entry's record as another's data.
  for (const wchar_t* name : {L"shared_record.zip", L"overlapping_data.zip"}) {
    SCOPED_TRACE(quenta::test::Narrow(name));
    const std::string bytes = Fixture(name);
    // Without this, an empty fixture would make Open fail and the test pass without testing any
    // overlap.
    ASSERT_FALSE(bytes.empty());
    ZipArchive archive;
    EXPECT_FALSE(archive.Open(bytes.data(), bytes.size()));
    EXPECT_EQ(0u, archive.count());
  }
}

TEST(ZipReaderTest, EntriesThatInflateBeyondTheirBoundsStopEarly) {
  // About 1 MiB of deflate data that inflates to 1 GiB: refused whether its recorded size
  // says so (beyond the largest entry) or lies (cut off once the output passes 1 MiB).
  for (const wchar_t* name : {L"bomb_declared.zip", L"bomb_lying.zip"}) {
    SCOPED_TRACE(quenta::test::Narrow(name));
    const std::string bytes = Fixture(name);
    ZipArchive archive;
    // Unlike overlapping records, an excessive size does not fail Open; it shows once the entry is
    // unpacked.
    ASSERT_TRUE(archive.Open(bytes.data(), bytes.size()));
    ScopedTempDir temp;
    const ULONGLONG start = GetTickCount64();
    size_t streamed = 0;
    EXPECT_EQ(ZipArchive::StreamResult::kBadData,
              archive.Stream(0, [&streamed](const unsigned char*, size_t length) {
                streamed += length;
                // The callback keeps asking for more, so the stop has to come from Stream itself.
                return true;
              }));
    // 2 MiB leaves slack above the 1 MiB cut-off for output already under way, yet is far below 1
    // GiB.
    EXPECT_LE(streamed, 2u << 20);
    SetLastError(0);
    EXPECT_FALSE(archive.Extract(0, temp.path()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CRC), GetLastError());
    EXPECT_FALSE(FileExists(temp.Join(L"bomb.bin")));
    std::string content;
    EXPECT_FALSE(archive.Read(0, &content));
    // The five seconds cover Stream, Extract and Read together, so none of them may inflate the
    // whole gigabyte first.
    EXPECT_LT(GetTickCount64() - start, 5000u);
  }
}

TEST(ZipReaderTest, MemoryStaysBoundedByTheChunkNotTheEntry) {
  // 64 MiB of zeros from 64 KiB: unpacking it whole would take 64 MiB or more.
  const std::string bytes = Fixture(L"big_zeros.zip");
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(bytes.data(), bytes.size()));
  ASSERT_EQ(64u << 20, archive.entry(0).size);
  ScopedTempDir temp;
  bool extracted = false;
  // The fixture is loaded and opened beforehand, so the measured work is the extraction alone. The
  // limit of 24 MiB lies well under the 64 MiB that holding the whole entry would need.
  const double growth =
      quenta::test::Measure([&] { extracted = archive.Extract(0, temp.path()); }).peakMib;
  EXPECT_TRUE(extracted);
  EXPECT_LT(growth, 24.0);
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(GetFileAttributesExW(temp.Join(L"big.bin").c_str(), GetFileExInfoStandard, &data));
  // 64 MiB is 67108864 bytes, which fits in 32 bits, so the low half of the size is enough.
  EXPECT_EQ(64u << 20, data.nFileSizeLow);
}

}  // namespace
}  // namespace setup
