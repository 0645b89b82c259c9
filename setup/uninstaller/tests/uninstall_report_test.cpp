// The uninstall report against the test API server, which checks the signature and the
// action's parameter set.
#include "setup/uninstaller/uninstall_report.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <thread>

#include "foundation/core/machine_info.h"
#include "foundation/net/api_settings.h"
#include "tests/support/api_server_client.h"
#include "tests/support/test_support.h"

namespace {

using quenta::net::test::ApiControl;
using quenta::net::test::ApiLog;
using quenta::net::test::ApiScript;

// Each test starts from a reset server whose log is expected to be empty, so the reports a test
// counts are the ones it sent itself.
class UninstallReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(quenta::net::test::ApiServerPort(), 0);
    quenta::net::SetApiBaseForTesting(quenta::net::test::ApiServerUrl(L""));
    ASSERT_TRUE(ApiControl(L"/_reset"));
  }
  // The decoded parameters of every logged /statistics request; each must be signed and carry
  // exactly its action's set.
  std::vector<std::map<std::string, std::string>> Reports() {
    std::vector<std::map<std::string, std::string>> reports;
    for (const Json::Value& entry : ApiLog()) {
      // The log also holds other requests, such as those a test is not asking about, and these are
      // passed over.
      if (entry["path"].asString() != "/statistics") continue;
      // EXPECT and not ASSERT: a fatal assertion needs a function that returns void. A bad
      // signature is noted and the parameters are still collected.
      EXPECT_EQ("ok", entry["signature"].asString());
      EXPECT_EQ("ok", entry["param_check"].asString());
      std::map<std::string, std::string> params;
      for (const Json::Value& pair : entry["params"])
        params[pair[0].asString()] = pair[1].asString();
      reports.push_back(params);
    }
    return reports;
  }
};

TEST_F(UninstallReportTest, TheReportCarriesTheActionTheVersionAndTheResult) {
  const std::string cpu = CpuIdHashOf(MachineFacts::GetMachineId(), "00-11-22-33-44-55");
  // The version ends in a non-ASCII character, so a wrong conversion shows: U+7248 has to arrive
  // as the three bytes E7 89 88.
  quenta::net::RequestParams params = setup::BuildUninstallParams(L"2.0.4.1版", cpu);
  EXPECT_EQ(18u, params.size());
  setup::CUninstallReport report;
  EXPECT_TRUE(report.SendUninstallReport(params));
  // Only the result changes, in the same parameter set, so the second report must repeat
  // everything else, time stamp included.
  setup::SetReportResult(&params, false);
  EXPECT_TRUE(report.SendUninstallReport(params));

  const auto reports = Reports();
  // Fatal, because both elements are indexed below.
  ASSERT_EQ(2u, reports.size());
  for (const auto& sent : reports) {
    EXPECT_EQ("uninstall", sent.at("action"));
    EXPECT_EQ("2.0.4.1\xE7\x89\x88", sent.at("current_version")) << "UTF-8";
    EXPECT_EQ(sent.at("current_version"), sent.at("new_version"));
    EXPECT_EQ(cpu, sent.at("cpu_id"));
    EXPECT_EQ("1", sent.at("type"));
    EXPECT_EQ("1", sent.at("user_id"));
    EXPECT_EQ("1", sent.at("machine_id"));
    EXPECT_EQ("", sent.at("remark"));
  }
  EXPECT_EQ("1", reports[0].at("result"));
  EXPECT_EQ("0", reports[1].at("result"));
  // The time stamp is the one taken when the parameters were built.
  EXPECT_EQ(reports[0].at("timeStamp"), reports[1].at("timeStamp"));
}

TEST_F(UninstallReportTest, TwoReportsShareTheMachineHashButNotTheRequestId) {
  // Both sets get the same version and hash, so the request id is what has to tell them apart.
  const auto a = setup::BuildUninstallParams(L"", "hash");
  const auto b = setup::BuildUninstallParams(L"", "hash");
  EXPECT_NE(a.at("reqId"), b.at("reqId"));
  EXPECT_EQ(a.at("cpu_id"), b.at("cpu_id"));
  EXPECT_EQ("", a.at("current_version")) << "no product key";
}

TEST_F(UninstallReportTest, RedirectsCountAsAcceptedOtherStatusesDoNot) {
  const struct {
    int status;
    bool accepted;
  } cases[] = {{200, true}, {302, true}, {301, true}, {404, false}, {500, false}};
  setup::CUninstallReport report;
  for (const auto& c : cases) {
    // Each round resets the server before scripting it, so the answer belongs to this status and
    // not to the round before.
    ASSERT_TRUE(ApiControl(L"/_reset"));
    ASSERT_TRUE(ApiScript("{\"path\":\"/statistics\",\"status\":" + std::to_string(c.status) +
                          ",\"body\":\"x\"}"));
    EXPECT_EQ(c.accepted, report.SendUninstallReport(setup::BuildUninstallParams(L"1", "h")))
        << c.status;
  }
}

// A cancelled report is never accepted; one cancelled before it starts asks nobody.
TEST_F(UninstallReportTest, ACancelledReportIsNotAccepted) {
  // The answer takes 2000 ms and the cancel comes after about 300 ms, so it is meant to fall while
  // the request is waiting.
  ASSERT_TRUE(ApiScript("{\"path\":\"/statistics\",\"delay_ms\":2000,\"body\":\"late\"}"));
  setup::CUninstallReport report;
  std::thread canceller([&] {
    Sleep(300);
    report.Cancel();
  });
  const DWORD start = GetTickCount();
  EXPECT_FALSE(report.SendUninstallReport(setup::BuildUninstallParams(L"1", "h")));
  // The thread uses `report` by reference, so it must end before the object is used again or
  // destroyed.
  canceller.join();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
  // 32.
  EXPECT_LT(GetTickCount() - start, 15000u) << "within the time-outs";

  ASSERT_TRUE(ApiControl(L"/_reset"));
  // The cancel stays with the object: sending on it again fails, and after the reset the log must
  // stay empty.
  EXPECT_FALSE(report.SendUninstallReport(setup::BuildUninstallParams(L"1", "h")));
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
