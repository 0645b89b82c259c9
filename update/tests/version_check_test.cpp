/*
 * Exercises the updater's version check from its parts up to a whole query: comparing versions,
 * parsing the reply, finding the installed version and install path, hashing the machine identity,
 * then Start() against the local test server. The controller is one shared instance, so tests that
 * override its uninstall key or program folder take the overrides back at the end. Registry tests
 * write real keys under HKEY_LOCAL_MACHINE and need the rights to do so. The last tests cover the
 * log's opening, appending and quiet failure, and the window base's access to the controller's
 * subject.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/hash.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/log/mvutil_testing.h"
#include "tests/support/api_server_client.h"
#include "tests/support/test_support.h"
#include "update/modulecontroller/UIModuleController.h"
#include "update/modulecontroller/ZServer.h"
#include "update/modulecontroller/product_registry.h"
#include "update/tests/update_test_util.h"
#include "update/update_log.h"
#include "window_base/window_impl_wrap.h"

namespace {

using update_test::ParamsOf;
using update_test::Requests;

TEST(CompareVersion, PartsCompareAsNumbersMostSignificantFirst) {
  struct Case {
    const char* label;
    const wchar_t* installed;
    const wchar_t* newest;
    int need;
    int type;  // the reply's type 1 stays unless a newer version makes it 3
  } cases[] = {
      {"10 beats 2 as a number", L"1.2.0.2", L"1.2.0.10", 1, 3},
      {"equal versions", L"1.2.0.2", L"1.2.0.2", 0, 1},
      {"older reply", L"2.0.0.0", L"1.9.9.9", 0, 1},
      {"higher minor wins over lower build", L"1.3.0.0", L"1.2.9.9", 0, 1},
      {"two numbers read as a.b.0.0", L"1.2", L"1.2.0.1", 1, 3},
      {"two numbers equal to a.b.0.0", L"1.2.0.0", L"1.2", 0, 1},
      {"empty installed text", L"", L"0.0.0.1", 1, 3},
      {"major step", L"1.9.9.9", L"2.0.0.0", 1, 3},
  };
  for (const Case& c : cases) {
    UpdateInfo info;
    info.m_bNeedUpdate = 1;  // "isupdate" of the reply never survives the comparison
    info.m_nUpdateType = 1;
    CUIModuleController::CompareVersion(c.installed, c.newest, info);
    EXPECT_EQ(info.m_bNeedUpdate, c.need) << c.label;
    EXPECT_EQ(info.m_nUpdateType, c.type) << c.label;
  }
}

// Codes 0 and 9 are accepted as numbers; code 1 and the text "0" are refused. Once a reply is
// accepted, a missing or wrongly typed field becomes empty or 0 instead of failing the whole
// reply. A size text is read up to its first non-digit, so "12ab" gives 12.
TEST(JsonVersionInfo, ReadsOnlySuccessfulRepliesAndToleratesWrongTypes) {
  struct Case {
    const char* label;
    const char* body;
    int result;
    const wchar_t* version;
    int fileSize;
  } cases[] = {
      {"code 0", R"({"code":0,"data":{"version":"1.2.3.4","filesize":"2048"}})", 1, L"1.2.3.4",
       2048},
      {"code 9 is success", R"({"code":9,"data":{"version":"5.0.0.0"}})", 1, L"5.0.0.0", 0},
      {"code 1 fails", R"({"code":1,"data":{"version":"5.0.0.0"}})", 0, L"old", 7},
      {"not JSON", "<html>", 0, L"old", 7},
      {"empty", "", 0, L"old", 7},
      {"array root", "[1,2]", 0, L"old", 7},
      {"code as text", R"({"code":"0","data":{"version":"5.0.0.0"}})", 0, L"old", 7},
      {"data not an object", R"({"code":0,"data":"x"})", 0, L"old", 7},
      {"version as number", R"({"code":0,"data":{"version":5,"filesize":"12ab"}})", 1, L"", 12},
      {"filesize as object", R"({"code":0,"data":{"version":"1.0.0.1","filesize":{}}})", 1,
       L"1.0.0.1", 0},
  };
  for (const Case& c : cases) {
    UpdateInfo info;
    // Marker values: a refused reply must leave both alone, while an accepted one without a file
    // size must replace 7 with 0.
    info.m_strVersion = L"old";
    info.m_nFileSize = 7;
    EXPECT_EQ(ZServer::JsonVersionInfo(c.body, info), c.result) << c.label;
    EXPECT_EQ(info.m_strVersion, c.version) << c.label;
    EXPECT_EQ(info.m_nFileSize, c.fileSize) << c.label;
  }
}

TEST(JsonVersionInfo, FillsEveryFieldAndAppendsRemarks) {
  // Built from a wide literal and converted, so that the Chinese remark reaches the parser as
  // UTF-8 whatever narrow character set the compiler uses.
  const std::string body = UnicodeToUtf8(
      L"{\"code\":0,\"data\":{\"version\":\"3.1.0.7\",\"isupdate\":1,\"updatetype\":2,"
      L"\"filename\":\"setup.exe\",\"url\":\"https://h/p/setup.exe\",\"remark\":\"修复问题\","
      L"\"filesize\":\"123456\",\"file_crc32\":\"4294967295\"}}");
  UpdateInfo info;
  // Parsed twice into the same record on purpose: single fields are overwritten, while remarks
  // accumulate, hence the two entries expected below.
  ASSERT_EQ(ZServer::JsonVersionInfo(body, info), 1);
  ASSERT_EQ(ZServer::JsonVersionInfo(body, info), 1);
  EXPECT_EQ(info.m_strVersion, L"3.1.0.7");
  EXPECT_EQ(info.m_bNeedUpdate, 1);
  EXPECT_EQ(info.m_nUpdateType, 2);
  EXPECT_EQ(info.m_strFileName, L"setup.exe");
  EXPECT_EQ(info.m_strUrl, L"https://h/p/setup.exe");
  EXPECT_EQ(info.m_nFileSize, 123456);
  // The largest unsigned 32-bit value does not fit a signed int; the record keeps the checksum as
  // text, so no digit is lost.
  EXPECT_EQ(info.m_strFileCrc32, L"4294967295");
  ASSERT_EQ(info.m_vecRemark.size(), 2u);
  EXPECT_EQ(info.m_vecRemark[0], L"修复问题");
}

// A test key in the 32-bit view, as the installer writes the product's key.
class RegistryKey {
 public:
  // A failed creation shows only through ok(), so tests assert that before they call SetString.
  explicit RegistryKey(const std::wstring& path) : path_(path) {
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key_, nullptr);
  }
  ~RegistryKey() {
    // The handle is closed first because Windows removes a deleted key only once its last handle
    // is gone. The delete must name the same 32-bit view as the creation to reach the same key.
    if (key_) RegCloseKey(key_);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), KEY_WOW64_32KEY, 0);
  }
  bool ok() const { return key_ != nullptr; }
  // Written without a terminating zero, as the installer stores its values.
  void SetString(const wchar_t* name, const std::wstring& value) {
    RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                   static_cast<DWORD>(value.size() * sizeof(wchar_t)));
  }

 private:
  std::wstring path_;
  HKEY key_ = nullptr;
};

// Points the shared controller at a test key name and a temporary folder, so each test decides
// which source of the version exists. Without TearDown the overrides would stay on the instance
// and mislead later tests that read the product's own key.
class CurVerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = CUIModuleController::Instance();
    controller_->SetUninstallKeyForTesting(kKeyName);
    controller_->SetProgramDirForTesting(dir_.path());
  }
  void TearDown() override {
    controller_->SetUninstallKeyForTesting(L"");
    controller_->SetProgramDirForTesting(L"");
  }
  // The controller takes only the key's name, RegistryKey the whole path; this must stay equal to
  // the last part of kKey.
  static constexpr const wchar_t* kKeyName = L"qvpc_update_test";
  static constexpr const wchar_t* kKey =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qvpc_update_test";
  CUIModuleController* controller_ = nullptr;
  // Destroyed after TearDown has run, when the controller no longer points at this folder.
  quenta::test::ScopedTempDir dir_;
};

TEST_F(CurVerTest, RegistryValueWinsAndIsReadWhole) {
  RegistryKey key(kKey);
  ASSERT_TRUE(key.ok());
  key.SetString(L"DisplayName", std::wstring(600, L'n'));  // a long value ends no search
  key.SetString(L"DisplayVersion", L"2.3.4.5");
  quenta::test::WriteFileBytes(dir_.Join(L"version.ini"), "[config]\r\nversion=9.9.9.9\r\n");
  EXPECT_EQ(controller_->GetCurVer(), L"2.3.4.5");

  // 6 + 400 = 406 characters, which must come back whole; a reader with a short fixed buffer would
  // cut the text or fail.
  const std::wstring longVersion = L"1.0.0." + std::wstring(400, L'7');
  key.SetString(L"DisplayVersion", longVersion);
  EXPECT_EQ(controller_->GetCurVer(), longVersion);
}

TEST_F(CurVerTest, KeyWithoutVersionGives1000) {
  RegistryKey key(kKey);
  ASSERT_TRUE(key.ok());
  key.SetString(L"InstallPath", L"C:\\x");
  EXPECT_EQ(controller_->GetCurVer(), L"1.0.0.0");
}

TEST_F(CurVerTest, VersionIniWhenTheKeyIsMissing) {
  quenta::test::WriteFileBytes(dir_.Join(L"version.ini"), "[config]\r\nversion=3.0.1.2\r\n");
  EXPECT_EQ(controller_->GetCurVer(), L"3.0.1.2");
}

TEST_F(CurVerTest, NeitherKeyNorIniGives1001) { EXPECT_EQ(controller_->GetCurVer(), L"1.0.0.1"); }

// Uses the product's own key path instead of a test name, so it depends on earlier tests having
// taken their overrides back.
TEST(CurVer, ProductKeyIsReadInThe32BitView) {
  CUIModuleController* controller = CUIModuleController::Instance();
  RegistryKey key(update_registry::UninstallKeyPath());
  ASSERT_TRUE(key.ok());
  key.SetString(L"DisplayVersion", L"4.5.6.7");
  EXPECT_EQ(controller->GetCurVer(), L"4.5.6.7");
  // The 64-bit view does not hold it: the reader must have used the 32-bit one.
  HKEY native = nullptr;
  const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, update_registry::UninstallKeyPath().c_str(), 0,
                                KEY_READ | KEY_WOW64_64KEY, &native);
  if (native) RegCloseKey(native);
  EXPECT_NE(rc, ERROR_SUCCESS);
}

TEST(InstallPath, MissingOrUnusableInstallPathIsAnError) {
  std::wstring path = L"untouched";
  {
    // This key lives only to the end of the inner block, so that the last check meets a missing
    // key.
    RegistryKey key(update_registry::UninstallKeyPath());
    ASSERT_TRUE(key.ok());
    EXPECT_FALSE(update_registry::GetProductInstallPath(&path)) << "no value";
    struct Case {
      const wchar_t* value;
      const wchar_t* path;  // null: refused
    } cases[] = {
        {L"C:\\Program Files (x86)\\Quenta\\", L"C:\\Program Files (x86)\\Quenta"},
        {L"D:\\qv", L"D:\\qv"},
        {L"\\\\srv\\share\\qv", L"\\\\srv\\share\\qv"},
        {L"", nullptr},
        {L"Quenta", nullptr},
        {L"C:", nullptr},
        {L"C:\\", nullptr},
        {L"\\qv", nullptr},
        {L"\\\\?\\C:\\qv", nullptr},
    };
    for (const Case& c : cases) {
      key.SetString(L"InstallPath", c.value);
      // Set again for each row; otherwise a path accepted earlier would still be there when a
      // refused value is checked.
      path = L"untouched";
      EXPECT_EQ(update_registry::GetProductInstallPath(&path), c.path != nullptr)
          << quenta::test::Narrow(c.value);
      EXPECT_EQ(path, c.path ? c.path : L"untouched") << quenta::test::Narrow(c.value);
    }
  }
  EXPECT_FALSE(update_registry::GetProductInstallPath(&path)) << "no key";
}

// Rebuilds the hash independently: machine id first, then the first MAC address, upper-cased
// together and put through MD5. The result must be 32 lower-case hex digits.
TEST(CpuIdHash, IsMd5OfUpperCasedMachineIdAndMac) {
  CUIModuleController* controller = CUIModuleController::Instance();
  MachineFacts facts;
  std::string text = MachineFacts::GetMachineId() + facts.GetFirstMac();
  // toupper is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char.
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  const std::string hash = controller->GetCpuIdHash();
  EXPECT_EQ(hash, CMD5(text).ToString());
  EXPECT_EQ(hash.size(), 32u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Gives each query test a reset server, a known installed version and a blank record, since the
// controller keeps its record, user id and status from one test to the next.
class CheckUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(update_test::UseTestServer());
    controller_ = CUIModuleController::Instance();
    controller_->SetUninstallKeyForTesting(L"qvpc_missing_test");
    controller_->SetProgramDirForTesting(dir_.path());
    quenta::test::WriteFileBytes(dir_.Join(L"version.ini"), "[config]\r\nversion=1.2.0.2\r\n");
    // Remarks are appended, so a record left by an earlier test would spoil the remark counts.
    controller_->SetUpdateInfo(UpdateInfo());
    controller_->SetUserId("10000");
    controller_->SetStatus("0");
  }
  void TearDown() override {
    controller_->SetUninstallKeyForTesting(L"");
    controller_->SetProgramDirForTesting(L"");
    controller_->SetStatus("0");
  }
  CUIModuleController* controller_ = nullptr;
  quenta::test::ScopedTempDir dir_;
};

TEST_F(CheckUpdateTest, SignedQueryFillsTheRecordFromTheService) {
  const std::string package(70000, 'P');
  ASSERT_TRUE(update_test::ServeFile("/files/qvpc_setup.exe", package));
  ASSERT_TRUE(update_test::SetUpdate(
      R"({"release":{"version":"1.2.0.10","isupdate":0,"updatetype":1,"remark":"new",)"
      R"("package":"/files/qvpc_setup.exe"}})"));
  controller_->SetStatus("1");
  controller_->SetUserId("u42");

  // The second call shows that a repeated check appends its remark again and sends a new request
  // with a different reqId.
  ASSERT_EQ(controller_->Start(), 1);
  ASSERT_EQ(controller_->Start(), 1);
  const UpdateInfo& info = controller_->GetUpdateInfo();
  EXPECT_EQ(info.m_bNeedUpdate, 1);
  EXPECT_EQ(info.m_nUpdateType, 3);
  EXPECT_EQ(info.m_strVersion, L"1.2.0.10");
  EXPECT_EQ(info.m_strFileName, L"qvpc_setup.exe");
  EXPECT_EQ(info.m_strUrl, update_test::ServerUrl("/files/qvpc_setup.exe"));
  EXPECT_EQ(info.m_nFileSize, 70000);
  // Computes the usual CRC-32: start with all bits set and invert the result. The record holds it
  // as decimal text.
  const uint32_t crc = ~Crc32Update(package.data(), package.size(), 0xFFFFFFFFu);
  EXPECT_EQ(info.m_strFileCrc32, std::to_wstring(crc));
  EXPECT_EQ(info.m_vecRemark.size(), 2u);

  const Json::Value requests = Requests("/updatemgr");
  ASSERT_EQ(requests.size(), 2u);
  for (const Json::Value& request : requests) {
    EXPECT_EQ(request["signature"].asString(), "ok");
    EXPECT_EQ(request["param_check"].asString(), "ok");
  }
  auto params = ParamsOf(requests[0]);
  EXPECT_EQ(params.size(), 17u);  // 16 parameters and the signature
  EXPECT_EQ(params["action"], "checkUpdate");
  EXPECT_EQ(params["status"], "1");
  EXPECT_EQ(params["userid"], "u42");
  EXPECT_EQ(params["machineid"], "10000");
  EXPECT_EQ(params["classifyid"], "1");
  EXPECT_EQ(params["ver"], "1.2.0.2");
  EXPECT_EQ(params["cpuid"], controller_->GetCpuIdHash());
  EXPECT_NE(params["reqId"], ParamsOf(requests[1])["reqId"]);
}

// The reverse of the test above: the reply asks for an update, but equal versions reset the flag
// to 0 and leave type 1 as it came.
TEST_F(CheckUpdateTest, EqualVersionNeedsNothingEvenWhenTheReplySaysUpdate) {
  ASSERT_TRUE(update_test::SetUpdate(
      R"({"release":{"version":"1.2.0.2","isupdate":1,"updatetype":1,"remark":"same"}})"));
  ASSERT_EQ(controller_->Start(), 1);
  EXPECT_EQ(controller_->GetUpdateInfo().m_bNeedUpdate, 0);
  EXPECT_EQ(controller_->GetUpdateInfo().m_nUpdateType, 1);
}

TEST_F(CheckUpdateTest, OnlyStatus200IsAnAnswer) {
  // A valid success reply with a newer version, so only the HTTP status can be the reason for
  // refusing it.
  const char* body = R"({"code":0,"data":{"version":"9.0.0.0"}})";
  struct Case {
    const char* label;
    int status;
  } cases[] = {{"redirect", 301}, {"found", 302}, {"server error", 500}, {"not found", 404}};
  for (const Case& c : cases) {
    UpdateInfo kept;
    kept.m_strVersion = L"kept";
    controller_->SetUpdateInfo(kept);
    Json::Value script;
    script["path"] = "/updatemgr";
    script["status"] = c.status;
    script["body"] = body;
    // Sent with every row, but it matters for 301 and 302: a redirect must count as a failed
    // check.
    script["headers"]["Location"] = "/elsewhere";
    ASSERT_TRUE(quenta::net::test::ApiScript(Json::FastWriter().write(script)));
    EXPECT_EQ(controller_->Start(), 0) << c.label;
    EXPECT_EQ(controller_->GetUpdateInfo().m_strVersion, L"kept") << c.label;
    // Clears the script just used, so that it cannot answer the next row's request.
    ASSERT_TRUE(update_test::UseTestServer());
  }
}

// The service's own error code is refused while parsing, before anything is written, so the kept
// version stands and no remark is added.
TEST_F(CheckUpdateTest, ServiceErrorCodeKeepsTheRecord) {
  ASSERT_TRUE(update_test::SetUpdate(R"({"release":{"version":"9.0.0.0","code":3}})"));
  UpdateInfo kept;
  kept.m_strVersion = L"kept";
  controller_->SetUpdateInfo(kept);
  EXPECT_EQ(controller_->Start(), 0);
  EXPECT_EQ(controller_->GetUpdateInfo().m_strVersion, L"kept");
  EXPECT_TRUE(controller_->GetUpdateInfo().m_vecRemark.empty());
}

}  // namespace

namespace {

TEST(UpdateLog, LinesGoToTheUpdaterLogFile) {
  quenta::test::ScopedTempDir dir;
  const std::wstring folder = dir.path() + L"\\";
  InitUpdateLog(folder.c_str(), L"qvup.log");
  CUIModuleController* controller = CUIModuleController::Instance();
  controller->SetUninstallKeyForTesting(L"qvpc_missing_test");
  // This folder is never created. With the key missing too, GetCurVer runs out of sources and logs
  // the path of the ini file it looked for, which is the line searched for below.
  controller->SetProgramDirForTesting(dir.Join(L"nowhere"));
  EXPECT_EQ(controller->GetCurVer(), L"1.0.0.1");
  controller->SetUninstallKeyForTesting(L"");
  controller->SetProgramDirForTesting(L"");
  mvutil_uninit_log();  // closes the file
  const std::string log = quenta::test::ReadFileBytes(dir.Join(L"qvup.log"));
  EXPECT_NE(log.find("Update file "), std::string::npos) << log;
  EXPECT_NE(log.find("nowhere\\version.ini not exist!"), std::string::npos) << log;
}

// A protected program folder holds a log setup made writable: lines are appended to it. Where no
// log can be made, the logger is off from the start and lines are dropped quietly.
TEST(UpdateLog, AppendsToTheGivenLogAndStaysQuietWhereNoneCanBeMade) {
  quenta::test::ScopedTempDir dir;
  const std::wstring folder = dir.path() + L"\\";
  ASSERT_TRUE(quenta::test::WriteFileBytes(dir.Join(L"qvup.log"), "kept line\r\n"));
  EXPECT_TRUE(InitUpdateLog(folder.c_str(), L"qvup.log"));
  UPLOG(L"appended %d", 1);
  mvutil_uninit_log();
  const std::string log = quenta::test::ReadFileBytes(dir.Join(L"qvup.log"));
  // Position 0 proves that the old content was kept in front and the file was not truncated.
  EXPECT_EQ(0u, log.find("kept line\r\n")) << log;
  EXPECT_NE(log.find("appended 1"), std::string::npos) << log;

  // Another updater still writes it (as the logging library opens it): it is there for later.
  {
    // The handle shares reading only, so a second open for writing fails while it is held.
    // InitUpdateLog must still return true, because the file exists.
    quenta::ScopedHandle held(CreateFileW(dir.Join(L"qvup.log").c_str(),
                                          GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_TRUE(InitUpdateLog(folder.c_str(), L"qvup.log"));
    mvutil_uninit_log();
  }

  // A "folder" that is a file: nothing can be made below it.
  ASSERT_TRUE(quenta::test::WriteFileBytes(dir.Join(L"plain"), "x"));
  const std::wstring impossible = dir.Join(L"plain") + L"\\";
  EXPECT_FALSE(InitUpdateLog(impossible.c_str(), L"qvup.log"));
  for (int i = 0; i < 200; ++i) UPLOG(L"dropped %d", i);
  // Checked before the logger is shut down, since a count of 0 afterwards would not show that the
  // dropped lines had opened no file.
  EXPECT_EQ(0u, ns_mvutil::OpenLogFileCountForTesting());
  mvutil_uninit_log();
  EXPECT_EQ("x", quenta::test::ReadFileBytes(dir.Join(L"plain")));
}

}  // namespace

namespace {

// UseControllerSubject registers how the window base finds the subject; the pointer it then
// returns must be the one the single controller instance holds.
TEST(ControllerAccessor, TheWindowBaseReachesTheControllersSubject) {
  quenta::ui::UseControllerSubject<CUIModuleController>();
  EXPECT_EQ(quenta::ui::ControllerSubject(), CUIModuleController::Instance()->subject());
  EXPECT_EQ(CUIModuleController::Instance(), CUIModuleController::Instance());
  // The accessor outlives the test, so it is removed here to keep later tests from seeing it.
  quenta::ui::SetControllerSubjectAccessor(nullptr);
}

}  // namespace
