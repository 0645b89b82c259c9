/*
 * Checks the log poster, from its address parser and encoders up to whole groups sent over a
 * socket. The helpers are compared with tables and fixed vectors, and the machine id with the
 * adapters that Windows lists. The tests that use the local test server reset it first, post a
 * group, and then read back the recorded requests or measure the time taken. The dead-sink test
 * needs no server.
 */
#include "foundation/net/remote_post.h"

#include <gtest/gtest.h>
#include <iphlpapi.h>

#include <chrono>
#include <regex>

#include "tests/support/api_server_client.h"

namespace quenta::net {
namespace {

TEST(ParseDestUrlTest, Table) {
  struct Case {
    const char* label;
    const char* url;
    bool ok;
    const char* host;
    const char* path;
    int port;
  } cases[] = {
      {"scheme host port path", "http://logs.example:8080/sink/in", true, "logs.example",
       "/sink/in", 8080},
      {"host alone", "logs.example", true, "logs.example", "/", 80},
      {"host and slash", "logs.example/", true, "logs.example", "/", 80},
      {"ip and port", "127.0.0.1:5000", true, "127.0.0.1", "/", 5000},
      {"scheme and nothing", "http://", false, "", "", 0},
      {"port zero", "http://host:0/x", false, "", "", 0},
      {"port not a number", "http://host:abc/x", false, "", "", 0},
      {"port missing", "http://host:/x", false, "", "", 0},
      {"largest port", "host:65535", true, "host", "/", 65535},
      {"port above 65535", "http://host:65536/x", false, "", "", 0},
      {"port with text after it", "http://host:8080abc/x", false, "", "", 0},
      {"port with a sign", "http://host:+80/x", false, "", "", 0},
      {"leading slash", "/only/a/path", false, "", "", 0},
      {"too short", "a:1", false, "", "", 0},
  };
  for (const auto& c : cases) {
    // Start values that no case in the table expects, so that an output left alone can be told
    // from one that was written.
    std::string host = "h0", path = "p0";
    int port = -1;
    EXPECT_EQ(ParseDestUrl(c.url, host, path, port), c.ok) << c.label;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.label;
      EXPECT_EQ(path, c.path) << c.label;
      EXPECT_EQ(port, c.port) << c.label;
    } else {
      EXPECT_EQ(host, "h0") << c.label << ": outputs untouched";
    }
  }
}

TEST(RemoteEncodingTest, Base64AndFormEncoding) {
  // RFC 4648 vectors, and bytes whose Base64 holds "+", "/" and "=".
  EXPECT_EQ(LogBase64Encode(""), "");
  EXPECT_EQ(LogBase64Encode("foob"), "Zm9vYg==");
  EXPECT_EQ(LogBase64Encode("foobar"), "Zm9vYmFy");
  // The length is given because the text starts with a zero byte. The first three bytes give
  // "AAH+"; the last, 0xFF, gives "/w" and two padding characters.
  EXPECT_EQ(LogBase64Encode(std::string("\x00\x01\xfe\xff", 4)), "AAH+/w==");
  // 100 bytes encode to 136 characters, longer than the usual 64 or 76 character lines, so an
  // encoder that wraps its output would show a line break here.
  EXPECT_EQ(LogBase64Encode(std::string(100, 'a')).find('\n'), std::string::npos);
  EXPECT_EQ(FormUrlEncode("AAH+/w=="), "AAH%2B%2Fw%3D%3D");
  EXPECT_EQ(FormUrlEncode("a b&c=d~-_."), "a+b%26c%3Dd~-_.");
  EXPECT_EQ(FormUrlEncode("\xE4\xB8\xAD"), "%E4%B8%AD");
}

TEST(MacMachineIdTest, IsAnAdapterAddress) {
  std::string id = GetMacMachineId();
  if (id.empty()) GTEST_SKIP() << "no network address on this machine";
  EXPECT_TRUE(std::regex_match(id, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << id;
  // The value kept for the process must equal a freshly computed one.
  EXPECT_EQ(GetRemoteLogMachineId(), id);
  ULONG size = 0;
  // Called without a buffer, GetAdaptersInfo reports the size it needs through
  // ERROR_BUFFER_OVERFLOW. Any other answer, such as no adapters at all, leaves nothing to compare
  // with.
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return;
  std::vector<BYTE> buffer(size);
  auto* adapter = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  ASSERT_EQ(GetAdaptersInfo(adapter, &size), static_cast<DWORD>(ERROR_SUCCESS));
  std::vector<std::string> macs;
  for (; adapter; adapter = adapter->Next) {
    // Only six-byte addresses can match the six pairs of the id.
    if (adapter->AddressLength != 6) continue;
    char text[32];
    snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", adapter->Address[0],
             adapter->Address[1], adapter->Address[2], adapter->Address[3], adapter->Address[4],
             adapter->Address[5]);
    macs.push_back(text);
  }
  if (!macs.empty()) {
    EXPECT_NE(std::find(macs.begin(), macs.end(), id), macs.end()) << id;
  }
}

// The payloads cover a line with its line break, bytes that are not text, and plain text, so the
// body must carry binary data unharmed. The logger name holds a "&", which would split the form if
// it were sent unencoded.
TEST(RemotePostTest, GroupIsPostedInOrderOverOneConnection) {
  ASSERT_NE(test::ApiServerPort(), 0);
  ASSERT_TRUE(test::ApiControl(L"/_reset"));
  const std::string dest = "http://127.0.0.1:" + std::to_string(test::ApiServerPort()) + "/logsink";
  const std::vector<std::string> payloads = {"line one\r\n", std::string("\x00\xff\xfe", 3),
                                             "third"};
  EXPECT_EQ(PostRemoteLogGroup(dest, "net&log", false, payloads, "00:11:22:AA:BB:CC"), 3);

  Json::Value log = test::ApiLog();
  ASSERT_EQ(log.size(), 3u);
  for (Json::ArrayIndex i = 0; i < 3; ++i) {
    const Json::Value& entry = log[i];
    EXPECT_EQ(entry["method"].asString(), "POST");
    EXPECT_EQ(entry["path"].asString(), "/logsink");
    EXPECT_EQ(entry["headers"]["Host"].asString(), "127.0.0.1");
    EXPECT_EQ(entry["headers"]["Accept-Encoding"].asString(), "identity");
    EXPECT_EQ(entry["headers"]["Content-type"].asString(), "application/x-www-form-urlencoded");
    EXPECT_EQ(entry["headers"]["Accept"].asString(), "text/plain");
    // The client's port stays the same as long as the connection does; a new connection per entry
    // would normally show another port.
    EXPECT_EQ(entry["client_port"], log[0]["client_port"]) << "one connection per group";
    auto form = test::ParseForm(entry["body"].asString());
    // The form values are compared while still percent-encoded, so "&" appears as "%26" and ":" as
    // "%3A".
    EXPECT_EQ(form["logID"], "net%26log");
    EXPECT_EQ(form["isText"], "0");
    EXPECT_EQ(form["machineID"], "00%3A11%3A22%3AAA%3ABB%3ACC");
    EXPECT_EQ(form["logData"], FormUrlEncode(LogBase64Encode(payloads[i])));
  }
  // Bytes 00 FF FE are "AP/+" in Base64, and form encoding turns the last two characters into
  // "%2F" and "%2B". Spelled out here, the check does not lean on the encoders under test.
  EXPECT_EQ(test::ParseForm(log[1]["body"].asString())["logData"], "AP%2F%2B");
}

// One connection attempt limited to 2000 ms fits into the 3 seconds allowed. Trying again for each
// of the 50 entries could take up to 100 seconds, so the time shows that the group is dropped
// after the first failure.
TEST(RemotePostTest, DeadSinkGivesUpTheGroupAtOnce) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PostRemoteLogGroup("http://127.0.0.1:9/sink", "A", true,
                               std::vector<std::string>(50, "x"), "id", 2000),
            0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(PostRemoteLogGroup("no url", "A", true, {"x"}, "id"), 0);
}

// The server holds its answer back for 1500 ms, while the poster waits at most 300 ms for each
// entry. Two entries should thus take about 600 ms; waiting for both answers would take 3 seconds
// and miss the limit. The number of entries sent is not checked.
TEST(RemotePostTest, SilentSinkCostsAtMostTheTimeOutPerEntry) {
  ASSERT_TRUE(test::ApiControl(L"/_reset"));
  ASSERT_TRUE(test::ApiScript(R"({"path":"/mute","times":0,"delay_ms":1500})"));
  const std::string dest = "127.0.0.1:" + std::to_string(test::ApiServerPort()) + "/mute";
  auto start = std::chrono::steady_clock::now();
  PostRemoteLogGroup(dest, "A", true, {"x", "y"}, "id", 300);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace quenta::net
