#include <windows.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/uikit/UICore.h"
#include "tests/support/job_cost.h"
#include "tests/support/kit/fixtures.h"
#include "tests/support/test_support.h"

using namespace DuiLib;
using kit_test::MakeZip;

namespace {

std::string AsText(const std::vector<BYTE>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string BigLayout() {
  std::string big = "<Window>";
  for (int i = 0; i < 2000; ++i) big += "<Label text='x'/>";
  return big + "</Window>";
}

void Patch32(std::string& zip, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The single entry's central record claims another uncompressed size.
std::string WithDeclaredSize(std::string zip, uint32_t size) {
  Patch32(zip, zip.find("PK\x01\x02") + 24, size);
  return zip;
}

// The single stored entry's bytes are to be read as a raw deflate stream.
std::string AsDeflated(std::string zip) {
  zip[zip.find("PK\x01\x02") + 10] = 8;
  zip[zip.find("PK\x03\x04") + 8] = 8;
  return zip;
}

class ResourceTest : public testing::Test {
 protected:
  void TearDown() override {
    CResourceUI::Term();
    CResourceUI::SetResourcePath(nullptr);
    CResourceUI::SetImagePathResolver(nullptr);
  }
};

// The archive written by Python's zipfile (tests/make_fixture_zip.py).
TEST_F(ResourceTest, ReadsAnArchiveWrittenByAnotherZipper) {
  const std::string zip = quenta::test::ReadFileBytes(
      quenta::test::BuildPath(L"platform/uikit/fixtures/uikit_fixture.zip"));
  ASSERT_FALSE(zip.empty());
  ASSERT_TRUE(CResourceUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())));
  const CZipArchiveUI* archive = CResourceUI::GetResourceZip();
  ASSERT_NE(nullptr, archive);
  EXPECT_EQ(5, archive->GetEntryCount());  // the folder entry is not a file

  std::vector<BYTE> bytes;
  struct Row {
    const char* label;
    const wchar_t* name;
    std::string expected;
  };
  const Row rows[] = {
      {"deflated, big", L"layouts/Big.xml", BigLayout()},
      {"other case and backslashes", L"LAYOUTS\\big.XML", BigLayout()},
      {"UTF-8 name, deflated", L"\u76AE\u80A4/\u8BF4\u660E.txt", "\xE8\xAF\xB4\xE6\x98\x8E"},
      {"deflated, empty", L"empty.txt", ""},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(CResourceUI::ReadFile(r.name, bytes)) << r.label;
    EXPECT_EQ(r.expected, AsText(bytes)) << r.label;
  }
  ASSERT_TRUE(CResourceUI::ReadFile(L"resources.xml", bytes));  // stored
  EXPECT_EQ(0u, AsText(bytes).find("<?xml version=\"1.0\""));
  EXPECT_FALSE(CResourceUI::ReadFile(L"images/missing.png", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(CResourceUI::ReadFile(L"images", bytes));

  // The XML reader goes through the archive too.
  CMarkup index;
  ASSERT_TRUE(index.LoadFromFile(L"resources.xml"));
  EXPECT_STREQ(L"images/alpha.png", index.GetRoot().GetChild(L"Image").GetAttributeValue(L"path"));
  EXPECT_STREQ(L"\u4E2D\u6587", index.GetRoot().GetChild(L"Text").GetAttributeValue(L"value"));
  EXPECT_FALSE(index.LoadFromFile(L"nothing.xml"));
}

TEST_F(ResourceTest, ZipFileUnderTheResourcePath) {
  CResourceUI::SetResourcePath(quenta::test::BuildPath(L"platform/uikit/fixtures").c_str());
  ASSERT_TRUE(CResourceUI::SetResourceZip(L"uikit_fixture.zip"));
  std::vector<BYTE> bytes;
  EXPECT_TRUE(CResourceUI::ReadFile(L"layouts/Big.xml", bytes));
  EXPECT_FALSE(CResourceUI::SetResourceZip(L"no_such.zip"));
  EXPECT_EQ(nullptr, CResourceUI::GetResourceZip());
}

TEST_F(ResourceTest, ArchiveBorrowsTheCallersBuffer) {
  std::string zip =
      MakeZip({{"a.txt", "stored text", false}, {"b.txt", std::string(5000, 'b'), true}});
  ASSERT_TRUE(CResourceUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())));
  std::vector<BYTE> bytes;
  ASSERT_TRUE(CResourceUI::ReadFile(L"a.txt", bytes));
  EXPECT_EQ("stored text", AsText(bytes));
  ASSERT_TRUE(CResourceUI::ReadFile(L"b.txt", bytes));
  EXPECT_EQ(std::string(5000, 'b'), AsText(bytes));

  // Reads come from the program's own buffer (no private copy): a changed byte shows up as
  // a damaged entry rather than old content.
  const size_t at = zip.find("stored text");
  zip[at] = 'X';
  EXPECT_FALSE(CResourceUI::ReadFile(L"a.txt", bytes));
  CResourceUI::CloseResourceZip();
  EXPECT_EQ(nullptr, CResourceUI::GetResourceZip());
  EXPECT_EQ('X', zip[at]);  // closing leaves the buffer alone
}

TEST_F(ResourceTest, DamagedArchivesFailQuietly) {
  const std::string good =
      MakeZip({{"a.txt", std::string(3000, 'a'), true}, {"b.txt", "bee", false}});
  struct Row {
    const char* label;
    std::string bytes;
    bool opens;
  };
  std::string badCrc = good;
  badCrc[good.find("bee")] = 'B';
  std::string badOffset = good;
  // The central record of a.txt: its local header offset (at +42) points past the end.
  const size_t central = good.find("PK\x01\x02");
  badOffset[central + 42] = '\x7F';
  badOffset[central + 45] = '\x7F';
  std::string badDeflate = good;
  for (size_t i = 40; i < 60; ++i) badDeflate[i] = '\xFF';
  const Row rows[] = {
      {"empty", "", false},
      {"garbage", std::string(100, 'z'), false},
      {"cut in half", good.substr(0, good.size() / 2), false},
      {"crc mismatch", badCrc, true},
      // A record that cannot lie before the directory is refused with the archive.
      {"local header offset out of range", badOffset, false},
      {"broken deflate stream", badDeflate, true},
  };
  for (const Row& r : rows) {
    CZipArchiveUI zip;
    EXPECT_EQ(r.opens, zip.Open(r.bytes.data(), r.bytes.size())) << r.label;
    std::vector<BYTE> bytes;
    if (r.opens) {
      EXPECT_FALSE(zip.ReadEntry(L"a.txt", bytes) && zip.ReadEntry(L"b.txt", bytes)) << r.label;
    } else {
      EXPECT_FALSE(zip.ReadEntry(L"a.txt", bytes)) << r.label;
    }
  }
  // The untouched archive reads both.
  CZipArchiveUI zip;
  ASSERT_TRUE(zip.Open(good.data(), good.size()));
  std::vector<BYTE> bytes;
  EXPECT_TRUE(zip.ReadEntry(L"a.txt", bytes));
  EXPECT_TRUE(zip.ReadEntry(L"b.txt", bytes));
}

// Declared sizes from the archive are not trusted: a small archive that claims a huge entry, or
// whose stream runs on past its claim, is refused without memory or time in proportion to the
// claim. Entries at deflate's best ratio still read.
TEST_F(ResourceTest, EntrySizesOutOfProportionAreRefusedCheaply) {
  struct Row {
    const char* label;
    std::string zip;
    size_t size;  // expected bytes when the entry reads, else 0
  };
  const size_t kClaim = 200u << 20;
  // A short stream followed by padding, so that the claim passes the ratio rule.
  const std::string shortStream =
      kit_test::RawDeflate("a few bytes of text") + std::string(256 << 10, 'x');
  const Row rows[] = {
      {"claims 200 MiB, holds a few bytes",
       WithDeclaredSize(MakeZip({{"e.bin", "a few bytes of text", true}}), kClaim), 0},
      {"claims 200 MiB, stream ends after a few bytes",
       WithDeclaredSize(AsDeflated(MakeZip({{"e.bin", shortStream, false}})), kClaim), 0},
      {"claims 1 KiB, inflates to 64 MiB",
       WithDeclaredSize(MakeZip({{"e.bin", std::string(64u << 20, '\0'), true}}), 1024), 0},
      {"8 MiB of zeros at deflate's best ratio",
       MakeZip({{"e.bin", std::string(8u << 20, '\0'), true}}), 8u << 20},
      // More than a skin's largest picture, however honestly declared.
      {"8 MiB and a byte", MakeZip({{"e.bin", std::string((8u << 20) + 1, '\0'), true}}), 0},
      {"64 MiB of zeros", MakeZip({{"e.bin", std::string(64u << 20, '\0'), true}}), 0},
  };
  for (const Row& r : rows) {
    CZipArchiveUI zip;
    ASSERT_TRUE(zip.Open(r.zip.data(), r.zip.size())) << r.label;
    std::vector<BYTE> bytes;
    bool read = false;
    const ULONGLONG start = GetTickCount64();
    const quenta::test::Cost cost =
        quenta::test::Measure([&] { read = zip.ReadEntry(L"e.bin", bytes); });
    EXPECT_EQ(r.size > 0, read) << r.label;
    EXPECT_LT(GetTickCount64() - start, 5000u) << r.label;
    EXPECT_EQ(r.size, bytes.size()) << r.label;
    // The claims are 200 MiB; a refused entry costs a small buffer.
    if (r.size == 0) {
      EXPECT_LT(cost.peakMib, 32.0) << r.label;
    }
  }
}

// Rewrites the central directory of a one-entry archive (entry name "e0000.bin") to list the
// same record under `names` names: e0000.bin, e0001.bin, ...
std::string SharedRecord(const std::string& zip, int names) {
  const size_t central = zip.find("PK\x01\x02"), end = zip.find("PK\x05\x06");
  const std::string record = zip.substr(central, end - central);
  std::string out = zip.substr(0, central);
  for (int i = 0; i < names; ++i) {
    std::string copy = record;
    char digits[8];
    snprintf(digits, sizeof(digits), "%04d", i);
    copy.replace(copy.find("e0000") + 1, 4, digits);
    out += copy;
  }
  std::string eocd = zip.substr(end);
  eocd[8] = eocd[10] = static_cast<char>(names & 0xFF);
  eocd[9] = eocd[11] = static_cast<char>(names >> 8);
  Patch32(eocd, 12, static_cast<uint32_t>(record.size() * names));
  return out + eocd;
}

// Every entry's record (local header and data) lies apart from the others and before the
// directory, as an archiver writes them. One record listed under many names would unpack its
// data once per name: a 1000-name archive of 10 KiB would cost 8 GB of inflating.
TEST_F(ResourceTest, OverlappingRecordsAreRefused) {
  const std::string one = MakeZip({{"e0000.bin", std::string(8u << 20, '\0'), true}});
  const std::string two =
      MakeZip({{"a.txt", std::string(3000, 'a'), false}, {"b.txt", std::string(3000, 'b'), false}});
  const size_t bCentral = two.rfind("PK\x01\x02");
  std::string inside = two;  // b's record starts inside a's data
  Patch32(inside, bCentral + 42, 30 + 5 + 100);
  std::string intoDirectory = two;  // b's data runs on into the directory
  Patch32(intoDirectory, bCentral + 20, 3000 + 60);
  Patch32(intoDirectory, bCentral + 24, 3000 + 60);
  struct Row {
    const char* label;
    std::string zip;
    bool opens;
  } rows[] = {
      {"one record, one name", SharedRecord(one, 1), true},
      {"one record under two names", SharedRecord(one, 2), false},
      {"one record under 1000 names", SharedRecord(one, 1000), false},
      {"a record inside another's data", inside, false},
      {"data running into the directory", intoDirectory, false},
      {"two records apart", two, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    CZipArchiveUI zip;
    EXPECT_EQ(r.opens, zip.Open(r.zip.data(), r.zip.size()));
    EXPECT_EQ(r.opens,
              CResourceUI::SetResourceZip(r.zip.data(), static_cast<unsigned>(r.zip.size())));
    std::vector<BYTE> bytes;
    const ULONGLONG start = GetTickCount64();
    int read = 0;
    for (const char* name : {"e0000.bin", "e0001.bin", "e0999.bin", "a.txt", "b.txt"}) {
      read += CResourceUI::ReadFile(quenta::test::Widen(name).c_str(), bytes);
    }
    EXPECT_LT(GetTickCount64() - start, 2000u);
    if (r.opens) {
      EXPECT_GT(read, 0);
    } else {
      EXPECT_EQ(0, zip.GetEntryCount());
      EXPECT_EQ(0, read);
    }
  }
}

TEST_F(ResourceTest, FileLookupOrder) {
  quenta::test::ScopedTempDir dir;
  ASSERT_TRUE(quenta::test::WriteFileBytes(dir.Join(L"disk.txt"), "on disk"));
  std::vector<BYTE> bytes;

  // No archive: relative names under the resource path, absolute names as they are.
  CResourceUI::SetResourcePath(dir.path().c_str());
  ASSERT_TRUE(CResourceUI::ReadFile(L"disk.txt", bytes));
  EXPECT_EQ("on disk", AsText(bytes));
  ASSERT_TRUE(CResourceUI::ReadFile(dir.Join(L"disk.txt").c_str(), bytes));

  // With an archive: relative names only from the archive; an absolute disk path still works.
  const std::string zip = MakeZip({{"zip.txt", "in zip", false}});
  ASSERT_TRUE(CResourceUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())));
  ASSERT_TRUE(CResourceUI::ReadFile(L"zip.txt", bytes));
  EXPECT_EQ("in zip", AsText(bytes));
  EXPECT_FALSE(CResourceUI::ReadFile(L"disk.txt", bytes));
  ASSERT_TRUE(CResourceUI::ReadFile(dir.Join(L"disk.txt").c_str(), bytes));
  EXPECT_EQ("on disk", AsText(bytes));
}

}  // namespace

namespace {

// The start-up path of the programs: the skin archive is a "ZIPRES" 129 resource, copied
// into a buffer that lives as long as the process, then handed to the kit.
TEST_F(ResourceTest, ArchiveAndPictureFromPeResources) {
  CResourceUI::SetInstance(GetModuleHandleW(nullptr));
  CResourceUI::SetResourceDll(nullptr);
  EXPECT_EQ(GetModuleHandleW(nullptr), CResourceUI::GetResourceDll());  // defaults to the instance
  std::vector<BYTE> resource;
  ASSERT_TRUE(CResourceUI::ReadResource(129u, L"ZIPRES", resource));
  static std::vector<BYTE> buffer;  // the program's buffer, kept for the process
  buffer = resource;
  ASSERT_TRUE(CResourceUI::SetResourceZip(buffer.data(), static_cast<unsigned>(buffer.size())));
  std::vector<BYTE> bytes;
  EXPECT_TRUE(CResourceUI::ReadFile(L"layouts/Big.xml", bytes));

  // A picture by resource id and type, as restype descriptions give it.
  const TImageInfo* image = CResourceUI::GetImage(L"300", L"PNG");
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(2, image->nX);
  EXPECT_STREQ(L"PNG", image->sResType);
  EXPECT_EQ(nullptr, CResourceUI::GetImage(L"301", L"PNG"));
  EXPECT_FALSE(CResourceUI::ReadResource(129u, L"NOTYPE", bytes));

  const CDuiString folder = CResourceUI::GetInstancePath();
  ASSERT_FALSE(folder.IsEmpty());
  EXPECT_EQ(L'\\', folder[folder.GetLength() - 1]);
}

}  // namespace
