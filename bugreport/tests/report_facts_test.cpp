// Machine facts of the report. Digests are checked against values computed by the host's
// openssl, the version against a key written through the registry's 32-bit view.
#include "bugreport/report_facts.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <regex>

#include "bugreport/dump_uploader.h"
#include "bugreport/report_controller.h"
#include "foundation/core/machine_info.h"
#include "tests/support/test_support.h"

namespace bugreport {
namespace {

using quenta::test::Narrow;

// Checks the single facts first (machine hash, dump digest, file name, product version) and then
// PrepareDumpReport, which combines such facts with the record held by the controller. That record
// has to be parsed before the report is prepared, because the report is built from whatever the
// shared controller holds. The version test writes under HKEY_LOCAL_MACHINE and the last test
// writes beside the reporter, so both need the rights to do so, and both remove what they created.
TEST(ReportFacts, CpuIdHashIsTheMd5OfTheUpperCasedText) {
  // printf '%s' TEXT | openssl md5
  EXPECT_EQ(CpuIdHashOf("0F8BFBFF-000306A9", "00-1A-2B-3C-4D-5E"),
            "fc97638a93a73ae31810be24bf6d4a2d");
  // The word "error" takes the place of an address and is hashed like one, so a machine without an
  // adapter still gets an id.
  EXPECT_EQ(CpuIdHashOf("0F8BFBFF-000306A9", "error"), "e0d24461ccd011aded3234ec0dcb81a8");
  // Lower-case input: the two parts are joined with nothing between them and upper-cased before
  // hashing.
  EXPECT_EQ(CpuIdHashOf("bfebfbff-000906ea", "0a-bc-de-f0-12-34"),
            "10298b51eeb2fdf82ea15230da250f9d");  // "BFEBFBFF-000906EA0A-BC-DE-F0-12-34"
}

TEST(ReportFacts, HashUsesTheFirstAdapterInTheSystemsOrder) {
  // Synthetic adapter records through the foundation's listing: two adapters, two entries of
  // 17 characters, the first one hashed; no adapter gives "error".
  std::vector<std::string> list;
  // Six bytes give twelve hex digits and five dashes, 17 characters. The returned total also
  // counts one separator between the entries: 17 + 1 + 17 = 35.
  ASSERT_EQ(
      AppendHardwareAddresses(
          {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, {0x0A, 0xBC, 0xDE, 0xF0, 0x12, 0x34}}, &list),
      17 + 1 + 17);
  ASSERT_EQ(list.size(), 2u);
  // The same digest as in the first test, which also proves that the address was formatted as
  // "00-1A-2B-3C-4D-5E".
  EXPECT_EQ(CpuIdHashOf("0F8BFBFF-000306A9", list.front()), "fc97638a93a73ae31810be24bf6d4a2d");
  std::vector<std::string> none;
  // An empty listing is reported as -1, not as a length of 0.
  EXPECT_EQ(AppendHardwareAddresses({}, &none), -1);
}

TEST(ReportFacts, ErrorNumberIsTheUpperCaseMd5OfTheDump) {
  quenta::test::ScopedTempDir dir;
  // The blank and the non-ASCII letters show that the path is opened as wide text.
  const std::wstring dump = dir.Join(L"崩溃 1.dmp");
  ASSERT_TRUE(quenta::test::WriteFileBytes(dump, "abc"));
  EXPECT_EQ(DumpErrorNumber(dump), "900150983CD24FB0D6963F7D28E17F72");
  const std::wstring empty = dir.Join(L"empty.dmp");
  ASSERT_TRUE(quenta::test::WriteFileBytes(empty, ""));
  EXPECT_EQ(DumpErrorNumber(empty), "D41D8CD98F00B204E9800998ECF8427E");
  // A file that can't be read gives empty text, which keeps it apart from the digest of an empty
  // file above.
  EXPECT_EQ(DumpErrorNumber(dir.Join(L"missing.dmp")), "");
  EXPECT_EQ(DumpErrorNumber(L""), "");
}

// Takes what follows the last backslash. A path without one is already a name, and a path that
// ends in one has no name.
TEST(ReportFacts, DumpFileName) {
  EXPECT_EQ(DumpFileName("C:\\a b\\dump\\20261217_010203.dmp"), "20261217_010203.dmp");
  EXPECT_EQ(DumpFileName("x.dmp"), "x.dmp");
  EXPECT_EQ(DumpFileName("C:\\dump\\"), "");
  EXPECT_EQ(DumpFileName(""), "");
}

// Writes and removes an uninstall key in the 32-bit registry view, so the test does not depend on
// an installed product.
class ProductVersionTest : public ::testing::Test {
 protected:
  // A key of its own: the product's key belongs to the installer's tests.
  static constexpr const wchar_t* kKey = L"qvpc_bugreport_test";
  static std::wstring KeyPath() {
    return std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kKey;
  }
  // Runs after a failed test too, so the next run again starts without the key. RegDeleteKeyExW is
  // used because it can name the registry view.
  void TearDown() override {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, KeyPath().c_str(), KEY_WOW64_32KEY, 0);
  }
  bool WriteVersion(const std::wstring& text, bool withZero) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const DWORD bytes = static_cast<DWORD>((text.size() + (withZero ? 1 : 0)) * sizeof(wchar_t));
    const bool ok =
        RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  }
};

TEST_F(ProductVersionTest, ReadsDisplayVersionOfTheUninstallKey) {
  EXPECT_EQ(ReadProductVersion(kKey), "");  // not registered
  ASSERT_TRUE(WriteVersion(L"3.2.1.45", true));
  EXPECT_EQ(ReadProductVersion(kKey), "3.2.1.45");
  // Without the closing zero the reader has to end the text by the stored length.
  ASSERT_TRUE(WriteVersion(L"3.2.2", false));
  EXPECT_EQ(ReadProductVersion(kKey), "3.2.2");
  // Only the 32-bit view counts.
  HKEY other = nullptr;
  // The key is absent from the 64-bit view, so the reads above can have succeeded only through the
  // 32-bit one.
  EXPECT_NE(
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &other),
      ERROR_SUCCESS);
  if (other) RegCloseKey(other);
}

// Prepares one report from an acceptable dump path and one from a path that must be refused.
TEST(ReportFacts, PreparedReportCarriesTheRecordAndThisMachine) {
  const ReportFolders folders = CurrentReportFolders();
  const std::wstring dumpFolder = folders.reporter_dir + L"dump\\";
  // The folder may exist already, so the result is not checked; a real problem shows in the write
  // below.
  CreateDirectoryW(dumpFolder.c_str(), nullptr);
  const std::wstring dump = dumpFolder + L"bugreport_test 报告.dmp";
  ASSERT_TRUE(quenta::test::WriteFileBytes(dump, "abc"));

  quenta::product::CrashReportArgs record;
  record.dump_time = "2026-12-17 01:02:03";
  record.user_id = "u7";
  record.filepath = Narrow(dump);
  record.appname = Narrow(folders.reporter_dir + L"tenrik.exe");
  record.modelname = "ui.dll";
  CUIModuleController& controller = *CUIModuleController::Instance();
  ASSERT_TRUE(controller.ParseCommandLine(quenta::product::CrashReportToJson(record)));

  const DumpReport report = PrepareDumpReport(controller, folders);
  // The digest has been taken by now, so the files go before the checks and a failure leaves
  // nothing behind.
  DeleteFileW(dump.c_str());
  // Removes the folder only when it is empty, so dumps that were there before stay.
  RemoveDirectoryW(dumpFolder.c_str());

  EXPECT_EQ(report.dump_path, dump);
  EXPECT_EQ(report.file_name, Narrow(L"bugreport_test 报告.dmp"));
  EXPECT_EQ(report.dump_time, record.dump_time);
  EXPECT_EQ(report.user_id, "u7");
  EXPECT_EQ(report.error_number, "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(report.system_type, std::to_string(MachineFacts::GetOsName()));
  EXPECT_EQ(report.module, "tenrik.exe");  // whatever module faulted
  EXPECT_EQ(report.mark_code, "2");
  EXPECT_TRUE(report.contact.empty() && report.description.empty());
  EXPECT_TRUE(std::regex_match(report.cpu_id, std::regex("[0-9a-f]{32}"))) << report.cpu_id;
  MachineFacts facts;
  // Recomputed from the same two machine facts, which ties the report to this machine without a
  // fixed value.
  EXPECT_EQ(report.cpu_id, CpuIdHashOf(MachineFacts::GetMachineId(), facts.GetFirstMac()));
  EXPECT_EQ(controller.GetCpuIdHash(), report.cpu_id);  // the same in every run

  // A record naming a file outside the dump folders uploads nothing, and the registration
  // names no file taken from the refused path.
  record.filepath = Narrow(folders.reporter_dir + L"secret.dmp");
  // Parsing still succeeds: the path is judged when the report is prepared, not when the record is
  // read.
  ASSERT_TRUE(controller.ParseCommandLine(quenta::product::CrashReportToJson(record)));
  const DumpReport refused = PrepareDumpReport(controller, folders);
  EXPECT_EQ(refused.dump_path, L"");
  EXPECT_EQ(refused.error_number, "");
  EXPECT_EQ(refused.file_name, "");
}

}  // namespace
}  // namespace bugreport
