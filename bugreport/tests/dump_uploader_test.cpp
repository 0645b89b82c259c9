// The upload and the registration against the test API server, which checks every
// signature, the shard order and lengths, and the registered size and MD5 of the joined
// shards; the tests check the exact bodies and parameters from its request log.
#include "bugreport/dump_uploader.h"

#include <gtest/gtest.h>
#include <io.h>
#include <openssl/evp.h>

#include <cstdio>
#include <regex>
#include <set>

#include "bugreport/report_facts.h"
#include "foundation/net/api_settings.h"
#include "tests/support/api_server_client.h"
#include "tests/support/cancel_check.h"
#include "tests/support/silent_peer.h"
#include "tests/support/test_support.h"

namespace bugreport {
namespace {

using quenta::net::test::ApiControl;
using quenta::net::test::ApiLog;
using quenta::net::test::ApiScript;
using quenta::test::Narrow;

// Runs CDumpUploader against a local API server, then compares the server's request log with what
// should have been sent. A typical test writes a dump with ReportFor, may queue replies with
// ApiScript, calls UploadDump and then SendDumpInfo, and reads the requests back with ApiLog in
// the order they arrived. The log, the queued replies, the API base and the credentials live
// outside the fixture object, so SetUp resets the server, and loops that count requests reset it
// again for each case. Base64Decode and Param turn a log entry back into the bytes and values to
// compare.
std::string Base64Decode(const std::string& text) {
  if (text.empty()) return std::string();
  std::string out(text.size(), '\0');
  // EVP_DecodeBlock writes three bytes for four characters and counts the padding as zero bytes,
  // so the real length has to be worked out from the '=' signs. For "YWI=" it returns 3, one sign
  // is counted, and the result is cut to the 2 bytes "ab".
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return "<bad base64>";
  size_t padding = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

// Value of a decoded query parameter of a logged request; `found` tells whether it was there.
std::string Param(const Json::Value& entry, const std::string& name, bool* found = nullptr) {
  if (found) *found = false;
  for (const Json::Value& pair : entry["params"]) {
    // The first pair with the name wins; a repeated parameter further on is not looked at.
    if (pair[0].asString() == name) {
      if (found) *found = true;
      return pair[1].asString();
    }
  }
  // An absent parameter reads the same as an empty one; where the difference matters, tests ask
  // through `found` or HasParam.
  return std::string();
}

// Tells a parameter that was left out from one sent with an empty value, which the text from Param
// can't show.
bool HasParam(const Json::Value& entry, const std::string& name) {
  bool found = false;
  Param(entry, name, &found);
  return found;
}

// Deterministic bytes with zeros in them.
std::string DumpBytes(size_t size) {
  std::string bytes(size, '\0');
  // The pattern repeats after 251 bytes, which does not divide the shard length of 10240, so the
  // shards of a 25000-byte dump start differently (with 3, 148 and 42) and a swapped or repeated
  // shard is noticed. The first zero is byte 143: 143 * 7 + 3 = 1004 = 4 * 251. It catches code
  // that treats the dump as a C string.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
  return bytes;
}

// Gives each test a clean server log and a temporary folder for its dump.
class DumpUploaderTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
  // that is absent or still holds old requests.
  void SetUp() override {
    ASSERT_GT(quenta::net::test::ApiServerPort(), 0) << "the test API server is not running";
    // The reset also restarts the server's file ids, which is why tests can expect "dfs-1" for
    // their first upload.
    ASSERT_TRUE(ApiControl(L"/_reset"));
    quenta::net::SetApiBaseForTesting(L"http://127.0.0.1:" +
                                      std::to_wstring(quenta::net::test::ApiServerPort()));
  }
  // The base set in SetUp outlives the fixture object, so it is replaced here and does not leak
  // into later tests.
  void TearDown() override { quenta::net::SetApiBaseForTesting(L""); }

  // Writes a dump of `size` bytes and describes it. The error number is computed from the file
  // just written, so it matches the MD5 the server works out from the shards. A second call in the
  // same test overwrites the same file. A failed write is reported with EXPECT_TRUE because ASSERT
  // macros can't be used in a function that returns a value.
  DumpReport ReportFor(size_t size) {
    DumpReport report;
    report.dump_path = dir_.Join(L"20261217_010203.dmp");
    EXPECT_TRUE(quenta::test::WriteFileBytes(report.dump_path, DumpBytes(size)));
    report.file_name = "20261217_010203.dmp";
    report.dump_time = "2026-12-17 01:02:03";
    report.user_id = "u42";
    report.version = "3.2.1.45";
    report.error_number = DumpErrorNumber(report.dump_path);
    report.system_type = "11";
    report.cpu_id = "fc97638a93a73ae31810be24bf6d4a2d";
    report.contact = Narrow(L"张三 13800000000");
    report.description = Narrow(L"点击“发送”后崩溃 & 100% 重现");
    return report;
  }

  // Must outlive the uploader's calls, since the report holds a path and not the bytes.
  quenta::test::ScopedTempDir dir_;
};

// The full path of a good report. 25000 bytes make two shards of 10240 and a last one of 4520,
// followed by one registration.
TEST_F(DumpUploaderTest, ShardsThenRegistrationWithExactBodiesAndTheChainedId) {
  const DumpReport report = ReportFor(25000);
  CDumpUploader uploader(report);
  ASSERT_TRUE(uploader.UploadDump());
  EXPECT_EQ(uploader.file_size(), "25000");
  EXPECT_EQ(uploader.shard_count(), 3);
  EXPECT_EQ(uploader.file_id(), "dfs-1");
  ASSERT_TRUE(uploader.SendDumpInfo());  // the server found size and MD5 of its shards right

  const Json::Value log = ApiLog();
  ASSERT_EQ(log.size(), 4u);
  const std::string bytes = DumpBytes(25000);
  // Written out rather than computed, so a mistake in the uploader's own shard arithmetic can't be
  // repeated here.
  const size_t offsets[] = {0, 10240, 20480};
  const size_t lengths[] = {10240, 10240, 4520};
  std::set<std::string> reqIds;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Json::Value& post = log[i];
    EXPECT_EQ(post["method"].asString(), "POST");
    EXPECT_EQ(post["path"].asString(), "/dfsfilemgr");
    EXPECT_EQ(post["signature"].asString(), "ok");
    EXPECT_EQ(Base64Decode(post["body_b64"].asString()), bytes.substr(offsets[i], lengths[i]));
    EXPECT_EQ(Param(post, "action"), "uploadDfsFile");
    EXPECT_EQ(Param(post, "classify_id"), "0");
    EXPECT_EQ(Param(post, "file_name"), "20261217_010203.dmp");
    EXPECT_EQ(Param(post, "shard_count"), "3");
    // Shard numbers start at 1, while the log index starts at 0.
    EXPECT_EQ(Param(post, "shard_num"), std::to_string(i + 1));
    EXPECT_EQ(Param(post, "mark_code"), "2");
    EXPECT_EQ(Param(post, "cpu_id"), report.cpu_id);
    EXPECT_EQ(Param(post, "format"), "json");
    EXPECT_TRUE(std::regex_match(Param(post, "timeStamp"),
                                 std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")));
    // The server assigns the id in its reply to the first shard, so that shard has none to send
    // and the later ones must repeat it.
    if (i == 0) {
      EXPECT_FALSE(HasParam(post, "id"));
    } else {
      EXPECT_EQ(Param(post, "id"), "dfs-1");
    }
    reqIds.insert(Param(post, "reqId"));
  }

  const Json::Value& get = log[3];
  EXPECT_EQ(get["method"].asString(), "GET");
  EXPECT_EQ(get["path"].asString(), "/dfsfilemgr");
  EXPECT_EQ(get["signature"].asString(), "ok");
  // The registration carries its data in the query string alone.
  EXPECT_EQ(get["body"].asString(), "");
  EXPECT_EQ(Param(get, "action"), "updateDumpInfo");
  EXPECT_EQ(Param(get, "id"), "dfs-1");
  EXPECT_EQ(Param(get, "type"), "0");
  EXPECT_EQ(Param(get, "file_size"), "25000");
  EXPECT_EQ(Param(get, "file_name"), "20261217_010203.dmp");
  // Checked for its form first: if both the parameter and the error number were empty, the
  // comparison below would still pass.
  EXPECT_TRUE(std::regex_match(Param(get, "file_md5"), std::regex("[0-9A-F]{32}")));
  EXPECT_EQ(Param(get, "file_md5"), report.error_number);
  EXPECT_EQ(Param(get, "dump_time"), "2026-12-17 01:02:03");
  EXPECT_EQ(Param(get, "ver"), "3.2.1.45");
  EXPECT_EQ(Param(get, "cpu_id"), report.cpu_id);
  EXPECT_EQ(Param(get, "system_type"), "11");
  EXPECT_EQ(Param(get, "uuid"), "1");
  EXPECT_EQ(Param(get, "user_id"), "u42");
  EXPECT_EQ(Param(get, "module"), "tenrik.exe");
  EXPECT_EQ(Param(get, "contact"), Narrow(L"张三 13800000000"));
  // The '&' and '%' would split or corrupt the query if they were sent unescaped; getting the text
  // back whole shows that they were encoded.
  EXPECT_EQ(Param(get, "descript"), Narrow(L"点击“发送”后崩溃 & 100% 重现"));
  // Percent-encoded UTF-8 on the wire.
  EXPECT_NE(get["query"].asString().find("contact=%E5%BC%A0%E4%B8%89%2013800000000"),
            std::string::npos);
  reqIds.insert(Param(get, "reqId"));
  EXPECT_EQ(reqIds.size(), 4u);  // a new request id each time
}

// The boundary case: a size that is an exact multiple of the shard length must not add an empty
// last shard. 10240 bytes give one shard, where size / 10240 + 1 would give two.
TEST_F(DumpUploaderTest, ExactlyOneShard) {
  CDumpUploader uploader(ReportFor(10240));
  ASSERT_TRUE(uploader.UploadDump());
  ASSERT_TRUE(uploader.SendDumpInfo());
  const Json::Value log = ApiLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(Param(log[0], "shard_count"), "1");
  EXPECT_EQ(Param(log[0], "shard_num"), "1");
  EXPECT_EQ(Base64Decode(log[0]["body_b64"].asString()), DumpBytes(10240));
  EXPECT_EQ(Param(log[1], "file_size"), "10240");
  EXPECT_EQ(Param(log[1], "id"), "dfs-1");
}

// Separates a dump with no bytes from one that can't be read. The first counts as uploaded with
// size "0" and the MD5 of no data; the second fails the upload and leaves size and MD5 empty.
// Neither sends a shard, and both are still registered.
TEST_F(DumpUploaderTest, EmptyOrMissingDumpIsStillRegistered) {
  {
    DumpReport report = ReportFor(0);
    report.user_id.clear();
    report.contact.clear();
    report.description.clear();
    CDumpUploader uploader(report);
    EXPECT_TRUE(uploader.UploadDump());  // nothing to send is not a failure
    EXPECT_EQ(uploader.file_size(), "0");
    EXPECT_EQ(uploader.shard_count(), 0);
    ASSERT_TRUE(uploader.SendDumpInfo());
    const Json::Value log = ApiLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"].asString(), "GET");
    EXPECT_EQ(Param(log[0], "file_size"), "0");
    // Param gives the same answer for an absent id and an empty one, so either form passes.
    EXPECT_EQ(Param(log[0], "id"), "");
    EXPECT_EQ(Param(log[0], "file_md5"), "D41D8CD98F00B204E9800998ECF8427E");
    // Empty user values are left out, not sent empty.
    EXPECT_FALSE(HasParam(log[0], "user_id"));
    EXPECT_FALSE(HasParam(log[0], "contact"));
    EXPECT_FALSE(HasParam(log[0], "descript"));
  }
  // Clears the registration logged above, since the loop expects one request per round.
  ASSERT_TRUE(ApiControl(L"/_reset"));
  for (const bool vetoed : {false, true}) {
    SCOPED_TRACE(vetoed ? "path refused by the guard" : "file missing");
    // A readable dump is written first and the path then replaced, so the uploader would be caught
    // if it found the file some other way.
    DumpReport report = ReportFor(100);
    report.dump_path = vetoed ? L"" : dir_.Join(L"missing.dmp");
    // ReportFor took the digest of the file it wrote; it is emptied to match a dump that could not
    // be read.
    report.error_number = "";
    CDumpUploader uploader(report);
    EXPECT_FALSE(uploader.UploadDump());
    EXPECT_EQ(uploader.file_size(), "");
    // The failed upload does not block the registration.
    ASSERT_TRUE(uploader.SendDumpInfo());
    const Json::Value log = ApiLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Param(log[0], "file_size"), "");
    EXPECT_EQ(Param(log[0], "id"), "");
    EXPECT_EQ(Param(log[0], "file_md5"), "");
    ASSERT_TRUE(ApiControl(L"/_reset"));
  }
}

// The first shard is accepted with the id "F-7" and the second is refused in a different way in
// each case. The replies with an error status have a body that would otherwise be accepted, so the
// status alone must refuse them.
TEST_F(DumpUploaderTest, FailureAtTheSecondShardStopsTheUploadAndKeepsTheFirstId) {
  // A reply longer than any answer of the service, that would otherwise count as success.
  const std::string longReply = R"({"path":"/dfsfilemgr","body":{"code":false,"id":"F-7","pad":")" +
                                std::string(kMaxReplyBytes, 'x') + R"("}})";
  const struct {
    const char* label;
    std::string second;  // the scripted reply to shard 2
  } cases[] = {
      {"status 500", R"({"path":"/dfsfilemgr","status":500,"body":{"code":false,"id":"F-7"}})"},
      {"status 404", R"({"path":"/dfsfilemgr","status":404,"body":{"code":false,"id":"F-7"}})"},
      {"code 1", R"({"path":"/dfsfilemgr","body":{"code":1}})"},
      {"code true with the id", R"({"path":"/dfsfilemgr","body":{"code":true,"id":"F-7"}})"},
      {"not JSON", R"({"path":"/dfsfilemgr","body":"<html>busy</html>"})"},
      {"empty body", R"({"path":"/dfsfilemgr","body":""})"},
      {"over the reply limit", longReply},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Drops the log and any reply left over from the previous case.
    ASSERT_TRUE(ApiControl(L"/_reset"));
    // An id unlike the server's own "dfs-1" shows that the uploader took it from this reply.
    ASSERT_TRUE(ApiScript(R"({"path":"/dfsfilemgr","body":{"code":false,"id":"F-7"}})"));
    ASSERT_TRUE(ApiScript(c.second));
    CDumpUploader uploader(ReportFor(25000));
    EXPECT_FALSE(uploader.UploadDump());
    EXPECT_EQ(uploader.file_id(), "F-7");
    // The two scripted replies are used up by the shards, so the registration gets the server's
    // normal answer.
    EXPECT_TRUE(uploader.SendDumpInfo());
    const Json::Value log = ApiLog();
    ASSERT_EQ(log.size(), 3u);  // two shards, no third, then the registration
    EXPECT_FALSE(HasParam(log[0], "id"));
    EXPECT_EQ(Param(log[1], "id"), "F-7");
    EXPECT_EQ(Param(log[1], "shard_num"), "2");
    EXPECT_EQ(log[2]["method"].asString(), "GET");
    EXPECT_EQ(Param(log[2], "id"), "F-7");
    // The size is that of the whole dump, though just the first 10240 bytes were accepted.
    EXPECT_EQ(Param(log[2], "file_size"), "25000");
  }
}

// Each accepted reply names the file: a reply without "id" leaves the following shards and the
// registration without one, and a new "id" is carried from then on.
TEST_F(DumpUploaderTest, EachShardReplyNamesTheFileId) {
  const struct {
    const char* label;
    const char* second;    // the reply to shard 2
    const char* third_id;  // the "id" of shard 3; nullptr: absent
    const char* final_id;  // the registration's "id"
  } cases[] = {
      {"no id", R"({"code":false})", nullptr, ""},
      {"another id", R"({"code":false,"id":"F-8"})", "F-8", "F-8"},
      {"no code at all", R"({"id":"F-7"})", "F-7", "F-7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(ApiControl(L"/_reset"));
    ASSERT_TRUE(ApiScript(R"({"path":"/dfsfilemgr","body":{"code":false,"id":"F-7"}})"));
    ASSERT_TRUE(ApiScript(std::string(R"({"path":"/dfsfilemgr","body":)") + c.second + "}"));
    // The third reply repeats what the third shard carried.
    const std::string third =
        c.third_id ? std::string(R"(,"id":")") + c.third_id + "\"" : std::string();
    // A null code is accepted too. For the case "another id" the reply is
    // {"code":null,"id":"F-8"}, and for "no id" it is {"code":null}, so this reply does not change
    // what the registration should carry.
    ASSERT_TRUE(ApiScript(R"({"path":"/dfsfilemgr","body":{"code":null)" + third + "}}"));
    // An object without a code is enough for the registration to succeed.
    ASSERT_TRUE(ApiScript(R"({"path":"/dfsfilemgr","body":{}})"));
    CDumpUploader uploader(ReportFor(25000));
    EXPECT_TRUE(uploader.UploadDump());
    EXPECT_TRUE(uploader.SendDumpInfo());
    const Json::Value log = ApiLog();
    ASSERT_EQ(log.size(), 4u);  // every shard went, then the registration
    EXPECT_EQ(Param(log[1], "id"), "F-7");
    // Presence is compared separately, because an id sent empty would look like an absent one
    // through Param.
    EXPECT_EQ(HasParam(log[2], "id"), c.third_id != nullptr);
    if (c.third_id) {
      EXPECT_EQ(Param(log[2], "id"), c.third_id);
    }
    EXPECT_EQ(Param(log[3], "action"), "updateDumpInfo");
    EXPECT_EQ(Param(log[3], "id"), c.final_id);
  }
}

// A reply must be a JSON object, and its code refuses it when it is true or a number other than
// zero. A code that is absent, null, text, an array or an object does not refuse. 0.5 must refuse
// although it becomes 0 when cut to an integer, and the huge value does not fit a signed 64-bit
// integer. An id is taken from text or a number; other types leave it empty without failing the
// upload.
TEST_F(DumpUploaderTest, RepliesFollowTheServiceContractAndNeverThrow) {
  const struct {
    const char* label;
    const char* body;  // JSON text of the "body" member of the script
    int upload;        // expected UploadDump of a one-shard dump
    int registration;  // expected SendDumpInfo with the same reply (it needs no id)
    const char* id;    // the file id after the upload
  } cases[] = {
      {"no code", R"({"id":"x"})", 1, 1, "x"},
      {"code null", R"({"code":null,"id":"x"})", 1, 1, "x"},
      {"code as text reads as no code", R"({"code":"true","id":"x"})", 1, 1, "x"},
      {"code as array", R"({"code":[true],"id":"x"})", 1, 1, "x"},
      {"code as object", R"({"code":{"v":1},"id":"x"})", 1, 1, "x"},
      {"code true", R"({"code":true,"id":"x"})", 0, 0, ""},
      {"code 2", R"({"code":2,"id":"x"})", 0, 0, ""},
      {"code huge", R"({"code":18446744073709551615,"id":"x"})", 0, 0, ""},
      {"code -1", R"({"code":-1,"id":"x"})", 0, 0, ""},
      {"code 0.5", R"({"code":0.5,"id":"x"})", 0, 0, ""},
      {"id as array", R"({"code":false,"id":["x"]})", 1, 1, ""},
      {"id as object", R"({"code":false,"id":{"x":1}})", 1, 1, ""},
      {"id as bool", R"({"code":false,"id":true})", 1, 1, ""},
      {"id null", R"({"code":false,"id":null})", 1, 1, ""},
      {"reply is an array", R"([{"code":false,"id":"x"}])", 0, 0, ""},
      {"reply is a JSON string", R"("\"{}\"")", 0, 0, ""},
      {"reply is a number", R"(0)", 0, 0, ""},
      {"code 0 and text id", R"({"code":0,"id":"x"})", 1, 1, "x"},
      {"numeric id", R"({"code":false,"id":12345})", 1, 1, "12345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(ApiControl(L"/_reset"));
    // Queued twice, once for the single shard of the 100-byte dump and once for the registration.
    ASSERT_TRUE(ApiScript(std::string(R"({"path":"/dfsfilemgr","body":)") + c.body + "}"));
    ASSERT_TRUE(ApiScript(std::string(R"({"path":"/dfsfilemgr","body":)") + c.body + "}"));
    CDumpUploader uploader(ReportFor(100));
    EXPECT_EQ(uploader.UploadDump(), c.upload != 0);
    // An id in a refused reply is not kept: code true with id "x" leaves the file id empty.
    EXPECT_EQ(uploader.file_id(), c.id);
    EXPECT_EQ(uploader.SendDumpInfo(), c.registration != 0);
    // Two requests even when the upload was refused, since the registration is tried regardless.
    EXPECT_EQ(ApiLog().size(), 2u);
  }
  // The same reading without the server in between: a number becomes its plain decimal text.
  EXPECT_EQ(ReadServiceReply("{\"code\":false,\"id\":12345}").file_id, "12345");
}

// Calls SendDumpInfo without an upload before it, so the result depends on this one reply. A 302
// with an accepted body passes, while a 500 with the same body does not.
TEST_F(DumpUploaderTest, RegistrationReplies) {
  const struct {
    const char* label;
    const char* script;
    int result;
  } cases[] = {
      {"accepted", R"({"path":"/dfsfilemgr","body":{"code":false}})", 1},
      {"redirect with a body", R"({"path":"/dfsfilemgr","status":302,"body":{"code":false}})", 1},
      {"refused", R"({"path":"/dfsfilemgr","body":{"code":true}})", 0},
      {"server error", R"({"path":"/dfsfilemgr","status":500,"body":{"code":false}})", 0},
      {"empty", R"({"path":"/dfsfilemgr","body":""})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(ApiControl(L"/_reset"));
    ASSERT_TRUE(ApiScript(c.script));
    CDumpUploader uploader(ReportFor(0));
    EXPECT_EQ(uploader.SendDumpInfo(), c.result != 0);
  }
}

// Shows that the server really checks signatures, without which the "ok" values in the other tests
// would prove nothing.
TEST_F(DumpUploaderTest, WrongSecretIsRefusedByTheServer) {
  const quenta::net::ApiCredentials saved = quenta::net::GetApiCredentials();
  quenta::net::ApiCredentials wrong = saved;
  wrong.accessKeySecret = "not-the-secret";
  quenta::net::SetApiCredentialsForTesting(wrong);
  CDumpUploader uploader(ReportFor(100));
  EXPECT_FALSE(uploader.UploadDump());
  EXPECT_FALSE(uploader.SendDumpInfo());
  // Restored before the fatal assertion below, which could otherwise leave the wrong secret in
  // place for later tests.
  quenta::net::SetApiCredentialsForTesting(saved);
  const Json::Value log = ApiLog();
  // One shard and one registration: both reach the server and are refused there.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["signature"].asString(), "bad");
}

// Stop holds for calls made after it as well; neither UploadDump nor SendDumpInfo clears it.
TEST_F(DumpUploaderTest, StoppedUploaderSendsNothing) {
  CDumpUploader uploader(ReportFor(25000));
  uploader.Stop();
  EXPECT_FALSE(uploader.UploadDump());
  EXPECT_FALSE(uploader.SendDumpInfo());
  EXPECT_EQ(ApiLog().size(), 0u);
}

// A service that takes the request and never answers would hold the worker for the 10 s
// time-outs; Stop from another thread must end the request in flight at once.
TEST_F(DumpUploaderTest, StopWakesARequestBlockedOnASilentService) {
  const struct {
    const char* label;
    bool upload;  // else the registration
  } cases[] = {{"upload", true}, {"registration", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    quenta::test::SilentPeer peer;
    ASSERT_NE(peer.port(), 0);
    // The second argument replaces the service address, so the request goes to the silent peer and
    // not to the API server.
    CDumpUploader uploader(ReportFor(25000), Narrow(peer.Url(L"/dfsfilemgr?")));
    // Starts as true so that the final check can pass only if the call itself returned false.
    bool result = true;
    const quenta::test::CancelOutcome outcome = quenta::test::CancelBlockedCall(
        peer, [&] { result = c.upload ? uploader.UploadDump() : uploader.SendDumpInfo(); },
        [&] { uploader.Stop(); }, 30000);
    // Without this, a Stop that came before the request was sent would pass without testing the
    // wake-up.
    ASSERT_TRUE(outcome.requestArrived);
    // `result` is written by the blocked call, so it may be read only once that call has ended.
    ASSERT_TRUE(outcome.ended);
    // Far below the 10 s time-outs, so a request that merely timed out is not taken for a
    // cancelled one.
    EXPECT_LT(outcome.tookMs, 3000u);
    EXPECT_FALSE(result);
  }
}

// Points file descriptor 1 at a file, runs one uploader with diagnostics off and one with them on,
// and compares what was written.
TEST_F(DumpUploaderTest, NothingIsPrintedUnlessDiagnosticsAreOn) {
  // The string to sign carries the user's contact: it must not reach standard output.
  const std::wstring capture = dir_.Join(L"stdout.txt");
  // Text already buffered has to go to the real output before the switch, or it would be counted
  // as the uploader's.
  fflush(stdout);
  const int saved = _dup(1);
  FILE* file = _wfopen(capture.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  _dup2(_fileno(file), 1);
  {
    CDumpUploader quiet(ReportFor(100));
    // The results don't matter here, just what the calls print.
    quiet.UploadDump();
    quiet.SendDumpInfo();
  }
  // Output still in the buffer would not show in the file size.
  fflush(stdout);
  // Stored now and checked after the output is restored, so that a failure message reaches the
  // console and not the capture file.
  const size_t quietSize = quenta::test::ReadFileBytes(capture).size();
  {
    CDumpUploader loud(ReportFor(100));
    loud.SetDiagnosticOutput(true);
    loud.SendDumpInfo();
  }
  fflush(stdout);
  // Puts the real output back before the saved descriptor and the file are closed.
  _dup2(saved, 1);
  _close(saved);
  fclose(file);
  const std::string printed = quenta::test::ReadFileBytes(capture);
  EXPECT_EQ(quietSize, 0u);
  // The switch works, so the quiet run's silence means something.
  EXPECT_NE(printed.find("sha1_string--->"), std::string::npos);
}

}  // namespace
}  // namespace bugreport
