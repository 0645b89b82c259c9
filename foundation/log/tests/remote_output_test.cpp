/*
 * Runs the library's remote log output against a local HTTP test server and checks what arrives
 * there. The fixture resets the server, starts the library and installs the remote output before a
 * test body runs, and TearDown stops the library again. Tests create loggers with a destination
 * URL, write records, and let mvutil_log_tick or the library's worker deliver them. Results are
 * read back through ApiLog, or judged by how long a call took.
 */
#include "foundation/log/remote_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "foundation/log/mvutil_log.h"
#include "foundation/net/remote_post.h"
#include "tests/support/api_server_client.h"

namespace {

using ns_mvutil::kLogBinary;
using ns_mvutil::kLogHex;
using ns_mvutil::kLogText;
using ns_mvutil::kOutRemote;
using quenta::net::test::ApiControl;
using quenta::net::test::ApiLog;
using quenta::net::test::ApiServerPort;

class RemoteOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ApiServerPort(), 0) << "test API server not running";
    // The tests compare absolute request counts, so requests of an earlier test must not remain in
    // the log.
    ASSERT_TRUE(ApiControl(L"/_reset"));
    mvutil_init_log();
    ns_mvutil::InstallRemoteLogOutput();
  }
  void TearDown() override {
    // This also runs after a SetUp that failed before mvutil_init_log, and after
    // StopEndsAWaitOnASilentSink has stopped the library itself, so the library may already be
    // down here.
    mvutil_uninit_log();
    mvutil_set_remote_log_poster(nullptr);
  }
  // ASSERT_TRUE needs a void function, and its failure leaves this helper but not the calling
  // test, which runs on with the failure recorded.
  static void MakeLogger(const char* name, int kind, const std::string& url) {
    ASSERT_TRUE(mvutil_create_logger(name, true, kind));
    mvutil_set_log_options(name, true, kOutRemote, false, false, false, false, url.c_str());
  }
  static std::string Sink(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(ApiServerPort()) + path;
  }
};

TEST_F(RemoteOutputTest, TickPostsEachGroupOverItsOwnConnection) {
  MakeLogger("A", kLogText, Sink("/sink/a"));
  MakeLogger("B", kLogText, Sink("/sink/b"));
  MakeLogger("R", kLogBinary, Sink("/sink/r"));
  MakeLogger("H", kLogHex, Sink("/sink/h"));
  const unsigned char raw[3] = {0xFB, 0xFF, 0x00};
  {
    ns_mvutil::detail::LibraryLockHold hold;  // the worker cannot tick in between
    mvutil_find_logger("R")->LogBinary(raw, 3);
    MVLOG("A", L"a1");
    MVLOG("A", L"a2");
    MVLOG("B", L"b1");
    MVLOG("A", L"a3");
    mvutil_find_logger("H")->LogHex("", "", 0, "c", raw, 1);
  }
  mvutil_log_tick();

  Json::Value log = ApiLog();
  // Fatal on purpose: the loop below indexes expected, which has six entries, by the log's size.
  ASSERT_EQ(log.size(), 6u);
  // Rows stand in order of arrival, not of writing: R was written first but comes last, after the
  // text and hex records. Among the text records a change of logger starts a new group, which
  // gives a1 a2, then b1, then a3.
  struct Expected {
    const char* path;
    const char* logId;
    const char* isText;
    std::string payload;
  } expected[] = {{"/sink/a", "A", "1", "[A] -> a1\r\n"},
                  {"/sink/a", "A", "1", "[A] -> a2\r\n"},
                  {"/sink/b", "B", "1", "[B] -> b1\r\n"},
                  {"/sink/a", "A", "1", "[A] -> a3\r\n"},
                  {"/sink/h", "H", "1", ""},
                  {"/sink/r", "R", "0", "\xFB\xFF"}};
  // A string built from a literal stops at the first zero byte, so the third raw byte has to be
  // appended separately.
  expected[5].payload.push_back('\0');
  const std::string machine = quenta::net::FormUrlEncode(quenta::net::GetMacMachineId());
  for (Json::ArrayIndex i = 0; i < log.size(); ++i) {
    const auto& e = expected[i];
    EXPECT_EQ(log[i]["method"].asString(), "POST") << i;
    EXPECT_EQ(log[i]["path"].asString(), e.path) << i;
    auto form = quenta::net::test::ParseForm(log[i]["body"].asString());
    EXPECT_EQ(form["logID"], e.logId) << i;
    EXPECT_EQ(form["isText"], e.isText) << i;
    EXPECT_EQ(form["machineID"], machine) << i;
    // An empty payload marks the row whose data is not compared, here the hex record.
    if (!e.payload.empty()) {
      EXPECT_EQ(form["logData"],
                quenta::net::FormUrlEncode(quenta::net::LogBase64Encode(e.payload)))
          << i;
    }
  }
  // The binary record's Base64 "+/8A" reaches the form percent-encoded.
  EXPECT_EQ(quenta::net::test::ParseForm(log[5]["body"].asString())["logData"], "%2B%2F8A");
  // One connection per group: a1 and a2 share one, a3 (a later group) has its own.
  EXPECT_EQ(log[0]["client_port"], log[1]["client_port"]);
  EXPECT_NE(log[0]["client_port"], log[3]["client_port"]);
}

TEST_F(RemoteOutputTest, BadDestUrlDropsOnlyItsGroup) {
  // Long enough for ParseDestUrl's length check, but nothing follows "://", so the group is given
  // up before a socket is opened.
  MakeLogger("bad", kLogText, "http://");
  MakeLogger("good", kLogText, Sink("/sink/g"));
  MVLOG("bad", L"lost");
  MVLOG("good", L"kept");
  mvutil_log_tick();
  Json::Value log = ApiLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["path"].asString(), "/sink/g");
}

TEST_F(RemoteOutputTest, DeadSinkDoesNotStallTheWorker) {
  // The test relies on nothing listening at this port. The first failed connect gives up the whole
  // group, so 200 lines do not cost 200 time-outs.
  MakeLogger("dead", kLogText, "http://127.0.0.1:9/sink");
  for (int i = 0; i < 200; ++i) MVLOG("dead", L"line %d", i);
  auto start = std::chrono::steady_clock::now();
  mvutil_log_tick();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(RemoteOutputTest, StopEndsAWaitOnASilentSink) {
  // The 8 second delay is far above the 2 second limit below, so a stop that sat out the answer
  // would fail the test.
  ASSERT_TRUE(quenta::net::test::ApiScript(R"({"path":"/mute","times":0,"delay_ms":8000})"));
  MakeLogger("slow", kLogText, Sink("/mute"));
  for (int i = 0; i < 20; ++i) MVLOG("slow", L"line %d", i);
  // Let the worker's own tick start posting, then stop the library.
  for (int i = 0; i < 50 && ApiLog().size() == 0; ++i) Sleep(100);
  // Without a request under way there would be no wait to interrupt, and the timing below would
  // prove nothing.
  ASSERT_GE(ApiLog().size(), 1u);
  auto start = std::chrono::steady_clock::now();
  mvutil_uninit_log();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
      << "the poster must notice the stop, not wait for the library's last resort";
}

}  // namespace
