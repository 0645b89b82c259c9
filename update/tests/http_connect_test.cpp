/*
 * Downloads and requests run through CHttpConnect against a scripted local server, or a peer that
 * falls silent, and are judged by what is left on disk, what was reported and what the server
 * logged. The fixture serves one 50000-byte file and names a local path without creating it, so a
 * test decides whether a download starts fresh or resumes from bytes it wrote first. Faults and
 * scripted replies must be set before the call they are to affect. The server's scripts and
 * request log outlive a single call, so a test that counts requests in several stages starts the
 * server state afresh between them.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/api_server_client.h"
#include "tests/support/cancel_check.h"
#include "tests/support/silent_peer.h"
#include "tests/support/test_support.h"
#include "update/HttpDownLoader/HttpConnect.h"
#include "update/tests/update_test_util.h"

namespace {

using update_test::ServerUrl;

// Without a scheme the address is read as plain HTTP, and a missing port becomes 80, or 443 for
// https. A port must be a number from 1 to 65535: 0, 99999 and "x1" are refused, not replaced by
// the default. A missing path becomes "/", and the query stays part of the path.
TEST(SplitHttpUrl, Table) {
  // For rows with ok false the remaining columns are not compared.
  struct Case {
    const wchar_t* url;
    bool ok;
    const wchar_t* host;
    int port;
    const wchar_t* path;
    bool secure;
  } cases[] = {
      {L"http://127.0.0.1:8080/files/a.bin", true, L"127.0.0.1", 8080, L"/files/a.bin", false},
      {L"http://example.com/a/b?x=1&y=2", true, L"example.com", 80, L"/a/b?x=1&y=2", false},
      {L"127.0.0.1:8080/files/a.bin", true, L"127.0.0.1", 8080, L"/files/a.bin", false},
      {L"example.com", true, L"example.com", 80, L"/", false},
      {L"https://example.com/pkg.exe", true, L"example.com", 443, L"/pkg.exe", true},
      {L"HTTPS://example.com:8443/p", true, L"example.com", 8443, L"/p", true},
      {L"http://example.com:99999/p", false, L"", 0, L"", false},
      {L"http://example.com:x1/p", false, L"", 0, L"", false},
      {L"http://example.com:0/p", false, L"", 0, L"", false},
      {L"ftp://example.com/p", false, L"", 0, L"", false},
      {L"http:///p", false, L"", 0, L"", false},
      {L"", false, L"", 0, L"", false},
  };
  for (const Case& c : cases) {
    HttpUrlParts parts;
    const bool ok = SplitHttpUrl(c.url, &parts);
    EXPECT_EQ(ok, c.ok) << quenta::test::Narrow(c.url);
    // A wrong verdict is already reported above; comparing the parts as well would only add noise
    // from a refused address.
    if (!ok || !c.ok) continue;
    EXPECT_EQ(parts.host, c.host) << quenta::test::Narrow(c.url);
    EXPECT_EQ(parts.port, c.port) << quenta::test::Narrow(c.url);
    EXPECT_EQ(parts.path, c.path) << quenta::test::Narrow(c.url);
    EXPECT_EQ(parts.secure, c.secure) << quenta::test::Narrow(c.url);
  }
}

// Keeps the (done, total) pairs in order of arrival and can raise a cancel flag from inside the
// callback, which stops a transfer at a known block without any timing.
class ProgressRecorder : public ZDownLoadNotify {
 public:
  void OnDownLoadProgress(DWORD idLow, DWORD idHigh, DWORD done, DWORD total) override {
    std::lock_guard<std::mutex> hold(lock);
    progress.push_back({done, total});
    // The task id arrives as two halves; low 7 and high 1 give 0x100000007.
    lastId = (static_cast<ULONGLONG>(idHigh) << 32) | idLow;
    // A cancelAfter of 0 means no cancel. With any other value, cancel must point to a live flag,
    // as it is used without a null check.
    if (cancelAfter && progress.size() >= cancelAfter) cancel->store(true);
  }
  void OnDownLoadFinish(DWORD, DWORD) override {}
  void OnDownLoadStop(DWORD, DWORD) override {}

  std::mutex lock;
  std::vector<std::pair<DWORD, DWORD>> progress;
  ULONGLONG lastId = 0;
  size_t cancelAfter = 0;
  std::atomic<bool>* cancel = nullptr;
};

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // The i * 131 term alone repeats after 256 bytes, so a block written 4096 bytes off would look
  // right. The i / 251 term changes by 16 or 17 over that distance and exposes it. Bytes 0, 1 and
  // 2 are 0, 131 and 6 (262 & 0xFF).
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

class HttpConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(update_test::UseTestServer());
    content_ = Pattern(50000);
    ASSERT_TRUE(update_test::ServeFile("/files/pkg.bin", content_));
    local_ = dir_.Join(L"pkg.bin.temp");
  }
  // A new connection serves each call, so neither a cancel nor an error carries over to the next
  // download. What does carry over is the file at local_, which makes a second call a resume. The
  // cancel flag must be set before the transfer starts.
  bool Download(ProgressRecorder* recorder = nullptr, const std::atomic<bool>* cancel = nullptr) {
    CHttpConnect connection;
    connection.SetCancelFlag(cancel);
    return connection.Download(7, 1, ServerUrl("/files/pkg.bin"), local_, recorder);
  }
  std::string RangeHeaderOfLastRequest() {
    const Json::Value requests = update_test::Requests("/files/pkg.bin");
    if (requests.empty()) return "<none>";
    const Json::Value& headers = requests[requests.size() - 1]["headers"];
    for (const std::string& name : headers.getMemberNames())
      if (_stricmp(name.c_str(), "Range") == 0) return headers[name].asString();
    return "";
  }
  quenta::test::ScopedTempDir dir_;
  std::string content_;
  std::wstring local_;
};

TEST_F(HttpConnectTest, FreshDownloadReportsEveryBlock) {
  ProgressRecorder recorder;
  ASSERT_TRUE(Download(&recorder));
  EXPECT_EQ(quenta::test::ReadFileBytes(local_), content_);
  EXPECT_EQ(RangeHeaderOfLastRequest(), "");
  ASSERT_FALSE(recorder.progress.empty());
  DWORD previous = 0;
  for (const auto& step : recorder.progress) {
    EXPECT_GT(step.first, previous);
    // A notice covers at most one 4096-byte block, so 50000 bytes take at least 13 notices: 12
    // full blocks make 49152 and 848 bytes remain.
    EXPECT_LE(step.first - previous, 4096u);
    EXPECT_EQ(step.second, 50000u);
    previous = step.first;
  }
  EXPECT_EQ(previous, 50000u);
  EXPECT_EQ(recorder.lastId, (1ull << 32) | 7);
}

// The size of the file on disk is the resume point: 1000 bytes present ask for "bytes=1000-", and
// the reply's 49000 bytes are appended.
TEST_F(HttpConnectTest, ResumesAtTheExistingSize) {
  ASSERT_TRUE(quenta::test::WriteFileBytes(local_, content_.substr(0, 1000)));
  ProgressRecorder recorder;
  ASSERT_TRUE(Download(&recorder));
  EXPECT_EQ(RangeHeaderOfLastRequest(), "bytes=1000-");
  EXPECT_EQ(quenta::test::ReadFileBytes(local_), content_);
  ASSERT_FALSE(recorder.progress.empty());
  // Progress counts the bytes already on disk, so the first notice is past 1000 and does not start
  // again from zero.
  EXPECT_GT(recorder.progress.front().first, 1000u);
  EXPECT_EQ(recorder.progress.front().second, 50000u);  // existing size + Content-Length
  EXPECT_EQ(recorder.progress.back().first, 50000u);
}

// A full reply to a range request starts at byte 0. Appending it to the 1000 bytes present would
// give 51000 bytes, so the file must be written from its start.
TEST_F(HttpConnectTest, ServerIgnoringTheRangeRestartsTheFile) {
  ASSERT_TRUE(quenta::test::WriteFileBytes(local_, content_.substr(0, 1000)));
  ASSERT_TRUE(update_test::SetFaults(R"({"ignore_range":true})"));
  ASSERT_TRUE(Download());
  EXPECT_EQ(RangeHeaderOfLastRequest(), "bytes=1000-");
  const std::string got = quenta::test::ReadFileBytes(local_);
  EXPECT_EQ(got.size(), content_.size());
  EXPECT_EQ(got, content_);
}

// The request asks for bytes from 1000 on, but the 206 reply claims to start at 0. Appending it
// would corrupt the file without any error, so the download fails and the 1000 good bytes stay for
// a later resume.
TEST_F(HttpConnectTest, PartialReplyAtAnotherOffsetIsRefused) {
  const std::string partial = content_.substr(0, 1000);
  ASSERT_TRUE(quenta::test::WriteFileBytes(local_, partial));
  Json::Value script;
  script["path"] = "/files/pkg.bin";
  script["status"] = 206;
  script["headers"]["Content-Range"] = "bytes 0-49999/50000";
  script["headers"]["Content-Type"] = "application/octet-stream";
  script["body"] = std::string(100, 'x');
  ASSERT_TRUE(quenta::net::test::ApiScript(Json::FastWriter().write(script)));
  EXPECT_FALSE(Download());
  EXPECT_EQ(quenta::test::ReadFileBytes(local_), partial);
}

TEST_F(HttpConnectTest, ErrorStatusFailsBeforeTheFileIsTouched) {
  struct Case {
    const char* label;
    int status;
    bool partial;
  } cases[] = {
      {"404 fresh", 404, false}, {"404 resume", 404, true}, {"500 fresh", 500, false},
      {"500 resume", 500, true}, {"416", 416, true},
  };
  for (const Case& c : cases) {
    // The cases share one path: a file left by the previous case would turn a fresh download into
    // a resume.
    DeleteFileW(local_.c_str());
    const std::string partial = content_.substr(0, 1000);
    if (c.partial) {
      ASSERT_TRUE(quenta::test::WriteFileBytes(local_, partial));
    }
    Json::Value script;
    script["path"] = "/files/pkg.bin";
    script["status"] = c.status;
    script["body"] = "error page";
    // None of these statuses is a redirect, so the Location header must be ignored; last_status
    // would otherwise show the target's status in place of the scripted one.
    script["headers"]["Location"] = "/files/other.bin";
    ASSERT_TRUE(quenta::net::test::ApiScript(Json::FastWriter().write(script)));
    CHttpConnect connection;
    EXPECT_FALSE(connection.Download(1, 0, ServerUrl("/files/pkg.bin"), local_, nullptr))
        << c.label;
    EXPECT_EQ(connection.GetErrorText(), L"发送请求失败，请检查网络") << c.label;
    EXPECT_EQ(connection.last_status(), static_cast<DWORD>(c.status)) << c.label;
    if (c.partial) {
      EXPECT_EQ(quenta::test::ReadFileBytes(local_), partial) << c.label;
    } else {
      EXPECT_EQ(GetFileAttributesW(local_.c_str()), INVALID_FILE_ATTRIBUTES) << c.label;
    }
  }
}

// The status that counts is that of the redirect's target: 404 while the target is missing, not
// the 302 that led there. The body "moved" must not end up in the file.
TEST_F(HttpConnectTest, RedirectIsFollowedAndItsTargetJudged) {
  Json::Value script;
  script["path"] = "/files/pkg.bin";
  script["status"] = 302;
  script["body"] = "moved";
  script["headers"]["Location"] = "/files/moved.bin";
  ASSERT_TRUE(quenta::net::test::ApiScript(Json::FastWriter().write(script)));
  CHttpConnect connection;
  EXPECT_FALSE(connection.Download(1, 0, ServerUrl("/files/pkg.bin"), local_, nullptr));
  EXPECT_EQ(connection.last_status(), 404u);  // the target does not exist
  EXPECT_EQ(GetFileAttributesW(local_.c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(update_test::ServeFile("/files/moved.bin", content_));
  // The redirect is scripted again so that the second download meets it too. It runs on the same
  // connection object, which must stay usable after a failure.
  ASSERT_TRUE(quenta::net::test::ApiScript(Json::FastWriter().write(script)));
  EXPECT_TRUE(connection.Download(1, 0, ServerUrl("/files/pkg.bin"), local_, nullptr));
  EXPECT_EQ(quenta::test::ReadFileBytes(local_), content_);
}

// A body shorter than its Content-Length is a failure, but the bytes received are kept. They must
// be an exact prefix of the content, since the next download continues from the file's size.
TEST_F(HttpConnectTest, EarlyCloseIsNotFinishedAndResumesLater) {
  ASSERT_TRUE(update_test::SetFaults(R"({"cut_short":true})"));
  EXPECT_FALSE(Download());
  const std::string first = quenta::test::ReadFileBytes(local_);
  EXPECT_LT(first.size(), content_.size());
  EXPECT_EQ(first, content_.substr(0, first.size()));

  ASSERT_TRUE(update_test::SetFaults("{}"));
  ASSERT_TRUE(Download());
  EXPECT_EQ(quenta::test::ReadFileBytes(local_), content_);
}

// Without a length, the end of the body cannot be told from a broken connection, so the reply is
// refused before the local file is created.
TEST_F(HttpConnectTest, ReplyWithoutContentLengthFails) {
  ASSERT_TRUE(update_test::SetFaults(R"({"omit_length":true})"));
  EXPECT_FALSE(Download());
  EXPECT_EQ(GetFileAttributesW(local_.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(HttpConnectTest, CancelStopsARunningTransfer) {
  std::atomic<bool> cancel{false};
  ProgressRecorder recorder;
  // The flag rises inside the second notice, on the path of the transfer itself. Exactly two
  // notices then show that the flag is looked at before another block is reported.
  recorder.cancelAfter = 2;
  recorder.cancel = &cancel;
  EXPECT_FALSE(Download(&recorder, &cancel));
  EXPECT_EQ(recorder.progress.size(), 2u);
  EXPECT_LT(quenta::test::ReadFileBytes(local_).size(), content_.size());
}

// A peer that stops answering holds a read for the 30 s receive time-out; a cancel from
// another thread must end the download at once.
TEST_F(HttpConnectTest, CancelWakesATransferBlockedOnASilentPeer) {
  // The two replies block the client in different waits: one for the reply head, the other for the
  // body, where 5000 of the promised 100000 bytes arrive.
  const struct {
    const char* label;
    std::string reply;
  } cases[] = {
      {"silent before the reply head", ""},
      {"silent inside the body",
       "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'b')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DeleteFileW(local_.c_str());
    quenta::test::SilentPeer peer(c.reply);
    ASSERT_NE(peer.port(), 0);
    CHttpConnect connection;
    const std::wstring url = peer.Url(L"/files/pkg.bin");
    // Starts as true so that the false expected below can only come from the call itself.
    bool result = true;
    const quenta::test::CancelOutcome outcome = quenta::test::CancelBlockedCall(
        peer, [&] { result = connection.Download(1, 0, url, local_, nullptr); },
        [&] { connection.Cancel(); }, 20000);
    // The call writes result through a reference, so result is read only once the call is known to
    // have ended.
    ASSERT_TRUE(outcome.requestArrived);
    ASSERT_TRUE(outcome.ended);
    // Far below the 30 s receive time-out, so the cancel ended the read, not the time-out.
    EXPECT_LT(outcome.tookMs, 3000u);
    EXPECT_FALSE(result);
    // Cancelled for good: a later operation fails at once.
    EXPECT_FALSE(connection.Download(1, 0, url, local_, nullptr));
  }
}

TEST_F(HttpConnectTest, CreatesMissingFoldersAndFailsOnALockedFile) {
  local_ = dir_.Join(L"a\\b\\c\\pkg.bin.temp");
  ASSERT_TRUE(Download());
  EXPECT_EQ(quenta::test::ReadFileBytes(local_), content_);

  DeleteFileW(local_.c_str());
  // A share mode of 0 refuses any other open of the file while this handle lives, so the download
  // cannot open its target.
  HANDLE locked = CreateFileW(local_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Download());
  CloseHandle(locked);
}

// An address that cannot be used and a server that cannot be reached both fail without creating
// the local file. The empty address gives the same error text as a bad HTTP status.
TEST_F(HttpConnectTest, EmptyUrlAndUnreachableServerFail) {
  CHttpConnect connection;
  EXPECT_FALSE(connection.Download(1, 0, L"", local_, nullptr));
  EXPECT_EQ(connection.GetErrorText(), L"发送请求失败，请检查网络");
  EXPECT_FALSE(connection.Download(1, 0, L"http://127.0.0.1:1/x.bin", local_, nullptr));
  EXPECT_EQ(GetFileAttributesW(local_.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(HttpConnectTest, HttpsAddressSpeaksTls) {
  // The test server speaks plain HTTP: a TLS handshake to it must fail, and no plain request
  // may reach it in place of the secure one.
  std::wstring url = ServerUrl("/files/pkg.bin");
  // Only the scheme changes; host and port stay, so the handshake really reaches the plain HTTP
  // server.
  url.replace(0, 4, L"https");
  CHttpConnect connection;
  EXPECT_FALSE(connection.Download(1, 0, url, local_, nullptr));
  EXPECT_TRUE(update_test::Requests("/files/pkg.bin").empty());
  EXPECT_EQ(GetFileAttributesW(local_.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(HttpConnectTest, RequestsReturnTheBodyOfASuccessfulReply) {
  CHttpConnect connection;
  EXPECT_EQ(connection.RequestW(ServerUrl("/files/pkg.bin"), 1, L"", L""), content_);
  // A failed request returns an empty string, not the error page. An empty result alone is
  // therefore ambiguous, and last_status tells the cases apart.
  EXPECT_EQ(connection.RequestA(quenta::test::Narrow(ServerUrl("/files/missing.bin")), 1, "", ""),
            "");
  EXPECT_EQ(connection.last_status(), 404u);

  Json::Value script;
  script["path"] = "/echo";
  script["body"] = "posted";
  ASSERT_TRUE(quenta::net::test::ApiScript(Json::FastWriter().write(script)));
  // A method value of 2 must arrive as a POST with its data unchanged, as the server's log
  // confirms below.
  EXPECT_EQ(connection.RequestA(quenta::test::Narrow(ServerUrl("/echo")), 2, "a=1&b=2",
                                "Content-Type: application/x-www-form-urlencoded\r\n"),
            "posted");
  const Json::Value requests = update_test::Requests("/echo");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"].asString(), "POST");
  EXPECT_EQ(requests[0]["body"].asString(), "a=1&b=2");
}

// Redirects are followed by the client itself: a chain of five arrives, a sixth hop, a loop
// or a change of scheme ends the operation without the next request.
TEST_F(HttpConnectTest, RedirectsAreCappedAndKeepTheirScheme) {
  // Scripts a 302 from path to location that answers the given number of requests; 0 means without
  // end.
  auto script = [](const std::string& path, const std::string& location, int times) {
    Json::Value s;
    s["path"] = path;
    s["status"] = 302;
    s["body"] = "moved";
    s["headers"]["Location"] = location;
    s["times"] = times;
    return quenta::net::test::ApiScript(Json::FastWriter().write(s));
  };
  // Adds up the logged requests for /r1 to /r<hops>. A total equal to hops, with one answer
  // scripted per path, shows that the chain was walked once without retries.
  auto countRequests = [](int hops) {
    size_t total = 0;
    for (int i = 1; i <= hops; ++i) total += update_test::Requests("/r" + std::to_string(i)).size();
    return total;
  };
  // Five hops: /r1 .. /r5, then the file.
  for (int i = 1; i <= 5; ++i)
    ASSERT_TRUE(script("/r" + std::to_string(i),
                       i < 5 ? "/r" + std::to_string(i + 1) : std::string("/files/pkg.bin"), 1));
  {
    CHttpConnect connection;
    EXPECT_TRUE(connection.Download(1, 0, ServerUrl("/r1"), local_, nullptr));
    EXPECT_EQ(quenta::test::ReadFileBytes(local_), content_);
    EXPECT_EQ(countRequests(5), 5u);
  }
  // Starts the request log afresh; the five requests of the first chain would otherwise make the
  // next count 11 instead of 6. The file is then served again, and the local copy is deleted so
  // that its absence can be checked.
  ASSERT_TRUE(update_test::UseTestServer());
  ASSERT_TRUE(update_test::ServeFile("/files/pkg.bin", content_));
  DeleteFileW(local_.c_str());

  // Six hops: the sixth redirect is not followed and the file is never asked for.
  for (int i = 1; i <= 6; ++i)
    ASSERT_TRUE(script("/r" + std::to_string(i),
                       i < 6 ? "/r" + std::to_string(i + 1) : std::string("/files/pkg.bin"), 1));
  {
    CHttpConnect connection;
    EXPECT_FALSE(connection.Download(1, 0, ServerUrl("/r1"), local_, nullptr));
    // The first request plus five followed redirects make six; the sixth 302 is received but not
    // followed.
    EXPECT_EQ(countRequests(6), 6u);
    EXPECT_TRUE(update_test::Requests("/files/pkg.bin").empty());
    EXPECT_EQ(GetFileAttributesW(local_.c_str()), INVALID_FILE_ATTRIBUTES);
  }

  // A loop: the same answer for ever; a request and a download each stop after six requests.
  ASSERT_TRUE(update_test::UseTestServer());
  ASSERT_TRUE(script("/loop", "/loop", 0));
  {
    CHttpConnect connection;
    EXPECT_EQ(connection.RequestW(ServerUrl("/loop"), 1, L"", L""), "");
    EXPECT_FALSE(connection.Download(1, 0, ServerUrl("/loop"), local_, nullptr));
    // Two operations of six requests each: the redirect count starts from zero for each operation,
    // even on the same connection.
    EXPECT_EQ(update_test::Requests("/loop").size(), 12u);
  }

  // Another scheme: refused before any request goes there.
  ASSERT_TRUE(update_test::UseTestServer());
  std::string https = quenta::test::Narrow(ServerUrl("/files/pkg.bin"));
  https.replace(0, 4, "https");
  ASSERT_TRUE(script("/tls", https, 1));
  {
    CHttpConnect connection;
    EXPECT_FALSE(connection.Download(1, 0, ServerUrl("/tls"), local_, nullptr));
    // The status stays that of the redirect, since its target was never asked.
    EXPECT_EQ(connection.last_status(), 302u);
    EXPECT_EQ(update_test::Requests("/tls").size(), 1u);
  }
}

// A request ends within its own deadline even when every single read stays within the
// receive time-out, and a body over the cap is refused, not returned.
TEST_F(HttpConnectTest, RequestsEndWithinTheirDeadlineAndCapTheirBody) {
  quenta::test::SilentPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                std::string(5000, 'b'));
  ASSERT_NE(peer.port(), 0);
  CHttpConnect connection;
  // The limit is lowered to 2 s before the request. The peer sends 5000 bytes and then nothing, so
  // the deadline must end the wait long before the 30 s receive time-out.
  connection.SetRequestLimitsForTesting(2000, CHttpConnect::kMaxReplyBytes);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(connection.RequestW(peer.Url(L"/slow"), 1, L"", L""), "");
  const ULONGLONG took = GetTickCount64() - start;
  // The lower bound shows that the request did wait for the peer and did not fail at once for
  // another reason; the upper bound leaves room for a slow machine.
  EXPECT_GE(took, 1500u);
  EXPECT_LT(took, 8000u);

  CHttpConnect capped;
  // The cap is inclusive: a 50000-byte body is refused under a cap of 49999 and returned whole
  // under a cap of 50000. Over the cap the result is empty, not a shortened body that a caller
  // could take for complete.
  capped.SetRequestLimitsForTesting(CHttpConnect::kRequestDeadlineMs, content_.size() - 1);
  EXPECT_EQ(capped.RequestW(ServerUrl("/files/pkg.bin"), 1, L"", L""), "");
  capped.SetRequestLimitsForTesting(CHttpConnect::kRequestDeadlineMs, content_.size());
  EXPECT_EQ(capped.RequestW(ServerUrl("/files/pkg.bin"), 1, L"", L""), content_);
}

}  // namespace
