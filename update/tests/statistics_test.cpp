/*
 * Checks what CStatisticsReporter sends by letting it talk to a test server and reading that
 * server's request log back. The fixture selects the server and gives the reporter a fixed CPU id
 * and version; a test then fills an UpdateInfo, sends, and compares the logged parameters. The
 * server also judges the signature and the parameter set, and CheckedRequests turns those verdicts
 * into test failures. Tests that send several rounds select the server again before a round, so
 * that the log holds that round's requests alone.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/core/machine_info.h"
#include "foundation/net/api_settings.h"
#include "tests/support/api_server_client.h"
#include "update/modulecontroller/StatisticsReporter.h"
#include "update/tests/update_test_util.h"

namespace {

using update_test::ParamsOf;
using update_test::Requests;

// gtest builds a new fixture object for each test, so versions and parameters left in the reporter
// do not pass from one test to the next.
class StatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so nothing is sent when the server
    // cannot be selected.
    ASSERT_TRUE(update_test::UseTestServer());
    reporter_.set_cpu_id("0123456789abcdef0123456789abcdef");
    reporter_.set_current_version(L"1.2.0.2");
  }
  // Every logged statistics request: signed correctly and with its action's exact set.
  Json::Value CheckedRequests() {
    // The checks in the loop are non-fatal: the whole log is examined and returned even after a
    // bad request, and the failing parameter check prints the action it belongs to.
    const Json::Value requests = Requests("/statistics");
    for (const Json::Value& request : requests) {
      EXPECT_EQ(request["signature"].asString(), "ok");
      EXPECT_EQ(request["param_check"].asString(), "ok") << ParamsOf(request)["action"];
    }
    return requests;
  }
  CStatisticsReporter reporter_;
};

// The flag matters for an install, where it picks between the two reports of that mode. Check and
// Auto give an empty action, and the flag does not change that for Auto.
TEST_F(StatisticsTest, ActionFollowsTheMode) {
  EXPECT_EQ(CStatisticsReporter::ActionForMode(UPDATE_MODE_Update, false), "update");
  EXPECT_EQ(CStatisticsReporter::ActionForMode(UPDATE_MODE_Repair, false), "abnormal");
  EXPECT_EQ(CStatisticsReporter::ActionForMode(UPDATE_MODE_Install, false), "install");
  EXPECT_EQ(CStatisticsReporter::ActionForMode(UPDATE_MODE_Install, true), "sysdetails");
  EXPECT_EQ(CStatisticsReporter::ActionForMode(UPDATE_MODE_Check, false), "");
  EXPECT_EQ(CStatisticsReporter::ActionForMode(UPDATE_MODE_Auto, true), "");
}

// One call sends two requests, and the log keeps their order. The version in info is a decoy: both
// version fields must carry the reporter's 1.2.0.2.
TEST_F(StatisticsTest, InstallModeSendsInstallThenSysDetails) {
  UpdateInfo info;
  info.m_nMode = UPDATE_MODE_Install;
  info.m_strVersion = L"7.7.7.7";  // an install reports the current version as the new one
  reporter_.SendInstallReports(info);

  const Json::Value requests = CheckedRequests();
  ASSERT_EQ(requests.size(), 2u);
  auto install = ParamsOf(requests[0]);
  EXPECT_EQ(install["action"], "install");
  EXPECT_EQ(install["type"], "1");
  EXPECT_EQ(install["cpu_id"], "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(install["current_version"], "1.2.0.2");
  EXPECT_EQ(install["new_version"], "1.2.0.2");
  EXPECT_EQ(install["user_id"], "1");  // empty user id
  EXPECT_EQ(install["result"], "1");
  EXPECT_EQ(install["remark"], "");
  EXPECT_EQ(install["machine_id"], "1");

  auto details = ParamsOf(requests[1]);
  EXPECT_EQ(details["action"], "sysdetails");
  EXPECT_EQ(details["soft_version"], "1.2.0.2");
  EXPECT_EQ(details["arch_type"], "0");
  // The first line ties the value to what the machine reports, the second pins it. Together they
  // also catch a wrong answer from GetSystemBits, which the first alone would accept.
  EXPECT_EQ(details["bits"], MachineFacts::GetSystemBits() == 64 ? "1" : "0");
  EXPECT_EQ(details["bits"], "1");  // the test machine runs 64-bit Windows
  // The expected texts come from the same MachineFacts calls, so these lines check that each fact
  // reaches its parameter in the right format, not that the fact is true. A memory value of 16,
  // for example, must arrive as "16G".
  EXPECT_EQ(details["sys_version"], std::to_string(MachineFacts::GetOsName()));
  EXPECT_EQ(details["cpu"], MachineFacts::GetCpuBrandString());
  EXPECT_EQ(details["mem"], std::to_string(MachineFacts::GetTotalMemory()) + "G");
  EXPECT_EQ(details["disk"], MachineFacts::GetDiskInfo());
  // The two requests leave in quick succession, so an id made from the time in seconds alone would
  // repeat here.
  EXPECT_NE(install["reqId"], details["reqId"]);
}

TEST_F(StatisticsTest, UpdateAndRepairReportsCarryVersionsUserAndResult) {
  struct Case {
    const char* label;
    int mode;
    const wchar_t* version;
    const wchar_t* user;
    bool result;
    const char* action;
    const char* newVersion;
    const char* userId;
    const char* resultText;
  } cases[] = {
      {"update", UPDATE_MODE_Update, L"1.3.0.0", L"u7", true, "update", "1.3.0.0", "u7", "1"},
      {"update without version", UPDATE_MODE_Update, L"", L"", true, "update", "1.2.0.2", "1", "1"},
      {"failed repair", UPDATE_MODE_Repair, L"1.3.0.0", L"用户", false, "abnormal", "1.3.0.0",
       "用户", "0"},
  };
  for (const Case& c : cases) {
    // Starts the case with an empty log; otherwise the count of one below would fail from the
    // second case on.
    ASSERT_TRUE(update_test::UseTestServer());
    UpdateInfo info;
    info.m_nMode = c.mode;
    info.m_strVersion = c.version;
    info.m_strUserId = c.user;
    // The return value tells whether the report was delivered, while c.result is the outcome being
    // reported. The failed repair therefore still returns true and sends "0".
    EXPECT_TRUE(reporter_.SendReport(info, false, c.result)) << c.label;
    const Json::Value requests = CheckedRequests();
    ASSERT_EQ(requests.size(), 1u) << c.label;
    auto params = ParamsOf(requests[0]);
    EXPECT_EQ(params["action"], c.action) << c.label;
    EXPECT_EQ(params["new_version"], c.newVersion) << c.label;
    EXPECT_EQ(params["current_version"], "1.2.0.2") << c.label;
    EXPECT_EQ(params["user_id"], c.userId) << c.label;
    EXPECT_EQ(params["result"], c.resultText) << c.label;
  }
}

// The reply's code counts as yes when it is the boolean true or the number 1. Text, objects, other
// JSON shapes and replies that are not JSON all count as no, so a garbled answer never triggers
// the install reports.
TEST_F(StatisticsTest, AfterPackageTheServiceDecidesAboutTheInstallReports) {
  struct Case {
    const char* label;
    const char* reply;  // the checksysdetails reply body
    bool wantsDetails;
  } cases[] = {
      {"code true", R"({"code":true,"data":{}})", true},
      {"code 1", R"({"code":1})", true},
      {"code 0", R"({"code":0})", false},
      {"code false", R"({"code":false})", false},
      {"code as text", R"({"code":"1"})", false},
      {"code as object", R"({"code":{"a":1}})", false},
      {"not JSON", "<html>", false},
      {"array", "[true]", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(update_test::UseTestServer());
    // Sets the body the server gives for /statistics, in place of the reply it would generate
    // itself.
    Json::Value script;
    script["path"] = "/statistics";
    script["body"] = c.reply;
    ASSERT_TRUE(quenta::net::test::ApiScript(Json::FastWriter().write(script)));
    const int asked = reporter_.CheckSysDetails();
    EXPECT_EQ(asked, c.wantsDetails ? 1 : 0) << c.label;
  }

  // The whole sequence against the server's generated checksysdetails reply.
  ASSERT_TRUE(update_test::UseTestServer());
  ASSERT_TRUE(update_test::SetUpdate(R"({"sysdetails":true})"));
  UpdateInfo info;
  info.m_nMode = UPDATE_MODE_Update;
  info.m_strVersion = L"1.3.0.0";
  reporter_.set_current_version(L"1.2.0.2");
  reporter_.SendAfterPackageReports(info, true, [] { return std::wstring(L"1.3.0.0"); });
  Json::Value requests = CheckedRequests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(ParamsOf(requests[0])["action"], "update");
  EXPECT_EQ(ParamsOf(requests[1])["action"], "checksysdetails");
  EXPECT_EQ(ParamsOf(requests[2])["action"], "install");
  EXPECT_EQ(ParamsOf(requests[2])["current_version"], "1.3.0.0");  // read again
  EXPECT_EQ(ParamsOf(requests[3])["action"], "sysdetails");
  // info is changed by the call: the switch to install mode stays visible to the caller
  // afterwards.
  EXPECT_EQ(info.m_nMode, UPDATE_MODE_Install);

  ASSERT_TRUE(update_test::UseTestServer());
  ASSERT_TRUE(update_test::SetUpdate(R"({"sysdetails":false})"));
  // The mode must be set again because the sequence above left it at install. With a no from the
  // service the version is not read again, so a null callback is enough, and the sequence ends
  // after two requests with the mode unchanged.
  info.m_nMode = UPDATE_MODE_Repair;
  reporter_.SendAfterPackageReports(info, false, nullptr);
  requests = CheckedRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(ParamsOf(requests[0])["action"], "abnormal");
  EXPECT_EQ(ParamsOf(requests[0])["result"], "0");
  EXPECT_EQ(ParamsOf(requests[1])["action"], "checksysdetails");
  EXPECT_EQ(info.m_nMode, UPDATE_MODE_Repair);
}

TEST_F(StatisticsTest, TwoReportsInOneSecondDifferOnlyInReqId) {
  UpdateInfo info;
  info.m_nMode = UPDATE_MODE_Update;
  // A set drops duplicates, so a size of two proves the ids differ. Nothing is sent: the
  // parameters are built and read straight from the reporter.
  std::set<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    reporter_.BuildStatisticsParams(info, false);
    ids.insert(reporter_.params().at("reqId"));
  }
  EXPECT_EQ(ids.size(), 2u);
}

TEST_F(StatisticsTest, UnreachableServiceIsNotAnAnswer) {
  // Nothing is expected to listen on this local port, so the connection fails. SendReport shows
  // that as false, whereas CheckSysDetails returns 0, the same value as a no.
  quenta::net::SetApiBaseForTesting(L"http://127.0.0.1:1");
  UpdateInfo info;
  info.m_nMode = UPDATE_MODE_Update;
  EXPECT_FALSE(reporter_.SendReport(info, false));
  EXPECT_EQ(reporter_.CheckSysDetails(), 0);
  // The address set above is not held by the fixture, so it would outlive this test; selecting the
  // server again replaces it.
  ASSERT_TRUE(update_test::UseTestServer());
}

}  // namespace
