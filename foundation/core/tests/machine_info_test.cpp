/*
 * The conversion helpers get made-up input and exact expected results, while values read from the
 * running machine are checked only for their form. The two meet in places: GetFirstMac may give
 * "error", and that same text is one of the inputs to the hash table.
 */
#include "foundation/core/machine_info.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// The code is picked by looking for pieces of text in the name, so the order of the tests matters.
// "Windows 10 Enterprise 2017" gives 11 and not 17, because its 7 is found before the 10. An "R2"
// has to be told apart from the plain edition, and for Server 2016 the edition word counts too:
// Standard gives 0.
TEST(MachineFacts, EditionCodeTable) {
  const struct {
    const char* name;
    int code;
  } kCases[] = {
      {"Windows 2000 Server", 5},
      {"Microsoft Windows XP", 6},
      {"Windows Server 2003", 7},
      {"Windows Server 2003 R2", 8},
      {"Windows Vista (TM) Ultimate", 9},
      {"Windows 7 Professional", 11},
      {"Windows Server 2008 Standard", 10},
      {"Windows Server 2008 R2 Enterprise", 12},
      {"Windows Server 2008 R2 Standard 7", 11},  // the digit 7 is tested first
      {"Windows 8 Pro", 13},
      {"Windows 8.1 Pro", 13},
      {"Windows Server 2012 Datacenter", 14},
      {"windows server 2012 r2 standard", 16},
      {"Windows Server 2016 Datacenter", 18},
      {"Windows Server 2016 Standard", 0},
      {"Windows 10 Pro", 17},
      {"Windows 10 Enterprise 2017", 11},
      {"", 0},
      {"Linux", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OsCodeFromProductName(c.name), c.code);
  }
}

TEST(MachineFacts, CpuIdHashIsTheMd5OfTheUpperCasedText) {
  // Expected digests: printf '%s' TEXT | openssl md5, TEXT as in the comments.
  const struct {
    const char* machineId;
    const char* mac;
    const char* hash;
  } kCases[] = {
      {"0F8BFBFF-000306A9", "00-1A-2B-3C-4D-5E", "fc97638a93a73ae31810be24bf6d4a2d"},
      {"0F8BFBFF-000306A9", "error", "e0d24461ccd011aded3234ec0dcb81a8"},  // "...ERROR"
      // "BFEBFBFF-000906EA0A-BC-DE-F0-12-34"
      {"bfebfbff-000906ea", "0a-bc-de-f0-12-34", "10298b51eeb2fdf82ea15230da250f9d"},
      {"", "", "d41d8cd98f00b204e9800998ecf8427e"},
      // Only ASCII letters change: the bytes "AB\xE4", not "AB\xC4".
      {"ab", "\xE4", "03c11759448f7c8231665c253713f6be"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.machineId) + " / " + c.mac);
    // The two texts are joined with nothing between them, then upper-cased and hashed. Adding a
    // separator or a locale-aware upper-casing would change the hash of an existing machine.
    EXPECT_EQ(CpuIdHashOf(c.machineId, c.mac), c.hash);
  }
}

TEST(MachineFacts, HardwareAddressTexts) {
  std::vector<std::string> list;
  // Six bytes give 12 hex digits and 5 dashes, so 17. The return value is the length of the texts
  // as if joined with one character between them, not the number of adapters.
  EXPECT_EQ(AppendHardwareAddresses({{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}, &list), 17);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], "00-1A-2B-3C-4D-5E");

  list.clear();
  EXPECT_EQ(
      AppendHardwareAddresses({{0xAB, 0xCD}, {}, {0xFF, 0x01, 0x02, 0x03, 0x04, 0x05}}, &list),
      5 + 1 + 17);  // an adapter without an address adds nothing
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], "AB-CD");
  EXPECT_EQ(list[1], "FF-01-02-03-04-05");

  list.clear();
  // No address at all gives -1, whether there are no adapters or just ones without an address.
  EXPECT_EQ(AppendHardwareAddresses({}, &list), -1);
  EXPECT_EQ(AppendHardwareAddresses({{}, {}}, &list), -1);
  EXPECT_TRUE(list.empty());
}

TEST(MachineFacts, ManyAdaptersAreAllListed) {
  // 100 adapters: far beyond what a 1024-byte joined text could hold.
  std::vector<std::vector<uint8_t>> adapters;
  for (int i = 0; i < 100; ++i) adapters.push_back({0x02, 0, 0, 0, 0, static_cast<uint8_t>(i)});
  std::vector<std::string> list;
  // 100 texts of 17 characters and 99 separators make 1799. The last adapter has i = 99, which is
  // 63 in hex.
  EXPECT_EQ(AppendHardwareAddresses(adapters, &list), 100 * 17 + 99);
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list[99], "02-00-00-00-00-63");
}

TEST(MachineFacts, MemoryAndDiskFigures) {
  // The figure is in units of 2^30 bytes: 17179869184 is 16 * 2^30. In the disk cases below, 3 <<
  // 29 is 1.5 such units, so the running total goes 1.5 to 1, then 2.5 to 2.
  EXPECT_EQ(MemoryFigureFromBytes(17179869184ull), 16);
  EXPECT_EQ(MemoryFigureFromBytes(0), 0);
  EXPECT_EQ(FormatDiskTotal({256ull << 30}), "256G");  // an empty optical drive is left out
  EXPECT_EQ(FormatDiskTotal({}), "0G");
  // Truncated after each drive: 1.5 + 1.5 gives 2, not 3.
  EXPECT_EQ(FormatDiskTotal({3ull << 29, 3ull << 29}), "2G");
  EXPECT_EQ(FormatDiskTotal({(500ull << 30) + (1ull << 29)}), "500G");
}

TEST(MachineFacts, LiveValuesHaveTheirShape) {
  EXPECT_TRUE(
      std::regex_match(MachineFacts::GetMachineId(), std::regex("[0-9A-F]{8}-[0-9A-F]{8}")));
  // Two calls must agree, since the id goes into the CPU hash and has to be stable.
  EXPECT_EQ(MachineFacts::GetMachineId(), MachineFacts::GetMachineId());
  EXPECT_EQ(MachineFacts::GetSystemBits(), 64);  // the test build is x86_64
  EXPECT_GT(MachineFacts::GetTotalMemory(), 0);
  EXPECT_TRUE(std::regex_match(MachineFacts::GetDiskInfo(), std::regex("[0-9]+G")));
  const int os = MachineFacts::GetOsName();
  // 0 is allowed because the machine running the test may have a system with no code in the table.
  EXPECT_TRUE(os == 0 || (os >= 5 && os <= 18));
  MachineFacts facts;
  const std::string first = facts.GetFirstMac();
  EXPECT_TRUE(first == "error" || std::regex_match(first, std::regex("[0-9A-F]{2}(-[0-9A-F]{2})*")))
      << first;
  // The call has no result to check; reaching the end of the test is the check.
  MachineFacts::IsWow64System(nullptr);  // ignored
}

}  // namespace
