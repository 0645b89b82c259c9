/*
 * Runs WinHttpClient against a local API server, peers that go silent or trickle bytes, and a
 * closed port, and checks what the caller gets back. A typical test scripts a reply or stores a
 * file on the API server, sends a request, then compares the client's status, headers and bytes,
 * and often the server's log, with what it expects. Scripts, files and log belong to that one
 * server, so it is reset before a fixture test, and exact log counts hold only while nothing else
 * uses it. The tables at the end check header scanning and trimming without a server.
 */
#include "foundation/net/winhttp_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "foundation/net/http_header_scan.h"
#include "tests/peers/http/trickle_peer.h"
#include "tests/support/api_server_client.h"
#include "tests/support/cancel_check.h"
#include "tests/support/silent_peer.h"
#include "tests/support/test_support.h"

namespace quenta::net {
namespace {

using test::ApiLog;
using test::ApiScript;
using test::ApiServerUrl;

class WinHttpClientTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp skips the test body, so no test runs against a missing server or one
  // that could not be reset.
  void SetUp() override {
    ASSERT_NE(test::ApiServerPort(), 0) << "test API server not running";
    ASSERT_TRUE(test::ApiControl(L"/_reset"));
  }
  // The path goes into the control query as it is, without escaping, so it must not hold
  // characters such as & or #.
  static bool PutFile(const std::wstring& path, const std::string& bytes) {
    return test::ApiControl(L"/_file?path=" + path, bytes);
  }
  // Takes the length from the byte count, not from the first zero, so a binary body is compared
  // whole.
  static std::string Body(const WinHttpClient& client) {
    return std::string(reinterpret_cast<const char*>(client.GetRawResponse()),
                       static_cast<size_t>(client.GetResponseByteCount()));
  }
};

// Waits until the server's log holds at least count requests; false when it does not within
// timeoutMs.
bool WaitForLogSize(Json::ArrayIndex count, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  // The log is read before the clock is checked, so even a time-out of 0 gets one look. The read
  // itself takes time, so the call can end a little after the deadline.
  while (ApiLog().size() < count) {
    if (GetTickCount64() > deadline) return false;
    Sleep(20);
  }
  return true;
}

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, while byte 256 is (1792
// + 1) & 0xFF = 1. A block that is lost, doubled or moved by such a distance therefore shows up in
// a comparison.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST_F(WinHttpClientTest, VerbTable) {
  struct Case {
    const wchar_t* verb;
    bool ok;
    DWORD error;
    const char* logged;
  } cases[] = {
      {L"get", true, 0, "GET"},
      {L"Post", true, 0, "POST"},
      {L"PUT", false, 87, nullptr},
      {L"", false, 87, nullptr},
  };
  for (const auto& c : cases) {
    // Each verb starts with an empty log, so a size of 1 or 0 speaks for this case alone.
    ASSERT_TRUE(test::ApiControl(L"/_reset"));
    WinHttpClient client(ApiServerUrl(L"/plain"));
    EXPECT_EQ(client.SendRequest(c.verb, true), c.ok) << quenta::test::Narrow(c.verb);
    Json::Value log = ApiLog();
    if (c.logged) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0]["method"].asString(), c.logged);
    } else {
      EXPECT_EQ(client.GetLastErrorCode(), c.error);
      EXPECT_EQ(log.size(), 0u) << "nothing may reach the network";
    }
  }
  WinHttpClient empty(L"");
  // The empty URL is turned down before the verb is looked at, with 3 (ERROR_PATH_NOT_FOUND); the
  // 87 in the table is ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(empty.SendRequest(L"GET", true));
  EXPECT_EQ(empty.GetLastErrorCode(), 3u);
}

TEST_F(WinHttpClientTest, NotFoundIsAResponseWithItsStatus) {
  WinHttpClient client(ApiServerUrl(L"/no/such/thing"));
  // SendRequest tells whether a whole reply arrived; judging the status is left to the caller.
  EXPECT_TRUE(client.SendRequest(L"GET", true));
  EXPECT_EQ(client.GetStatusText(), L"404");
  EXPECT_EQ(client.GetStatusNumber(), 404);
  WinHttpClient unsent(ApiServerUrl(L"/x"));
  EXPECT_EQ(unsent.GetStatusText(), L"");
  EXPECT_EQ(unsent.GetStatusNumber(), 0);
}

// Both paths serve the same nine bytes. Only the charset in Content-Type differs: with it the text
// is decoded as UTF-8, without it in the system's ANSI code page.
TEST_F(WinHttpClientTest, CharsetDecidesTheDecoding) {
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87 ok";  // two Chinese characters
  ASSERT_TRUE(ApiScript(R"({"path":"/utf8","body":"\u4e2d\u6587 ok",
      "headers":{"Content-Type":"text/html; charset=UTF-8"}})"));
  ASSERT_TRUE(ApiScript(R"({"path":"/plain","body":"\u4e2d\u6587 ok",
      "headers":{"Content-Type":"text/plain"}})"));

  WinHttpClient withCharset(ApiServerUrl(L"/utf8"));
  ASSERT_TRUE(withCharset.SendRequest(L"GET", true));
  EXPECT_EQ(withCharset.GetResponseCharset(), L"UTF-8");
  EXPECT_EQ(withCharset.GetResponseContent(), L"\u4e2d\u6587 ok");
  EXPECT_EQ(Body(withCharset), utf8);

  WinHttpClient without(ApiServerUrl(L"/plain"));
  ASSERT_TRUE(without.SendRequest(L"GET", true));
  EXPECT_EQ(without.GetResponseCharset(), L"");
  wchar_t expected[64] = {};
  // Converted here with CP_ACP, because the expected text depends on the machine's code page. The
  // 63 leaves room for a closing zero; nine bytes give nine characters at most.
  int n = MultiByteToWideChar(CP_ACP, 0, utf8.data(), static_cast<int>(utf8.size()), expected, 63);
  EXPECT_EQ(without.GetResponseContent(), std::wstring(expected, n));
}

TEST_F(WinHttpClientTest, HeadersCookiesAndWholeLocation) {
  ASSERT_TRUE(ApiScript(R"({"path":"/moved","status":302,
      "headers":{"Location":"http://127.0.0.1:9/next/page?id=7&x=y",
                 "Set-Cookie":["a=1","b=2; Path=/"]}})"));
  WinHttpClient client(ApiServerUrl(L"/moved"));
  client.SetAdditionalRequestCookies(L"k=v");
  client.SetAdditionalRequestHeaders(L"X-Test: one");
  // Redirects are off, so the 302 itself is the response and the address in Location is not
  // contacted.
  ASSERT_TRUE(client.SendRequest(L"GET", true));
  EXPECT_EQ(client.GetStatusText(), L"302");
  EXPECT_EQ(client.GetLocation(), L"http://127.0.0.1:9/next/page?id=7&x=y");
  // The values are joined with "; " and closed with one more semicolon. Attributes are not
  // stripped, which is why Path=/ is still there.
  EXPECT_EQ(client.GetResponseCookies(), L"a=1; b=2; Path=/;");
  Json::Value log = ApiLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["headers"]["Cookie"].asString(), "k=v");
  EXPECT_EQ(log[0]["headers"]["X-Test"].asString(), "one");
}

TEST_F(WinHttpClientTest, LargeBodyArrivesWholeWithProgressOfContentLength) {
  const std::string data = Pattern(300000);
  ASSERT_TRUE(PutFile(L"/files/big.bin", data));
  std::vector<double> seen;
  // The callback runs on this thread, inside SendRequest, which takes the percentages over from
  // its worker; seen therefore needs no lock.
  WinHttpClient client(ApiServerUrl(L"/files/big.bin"), [&](double p) { seen.push_back(p); });
  ASSERT_TRUE(client.SendRequest(L"GET", true));
  EXPECT_EQ(client.GetStatusText(), L"200");
  EXPECT_EQ(client.GetResponseByteCount(), 300000);
  EXPECT_TRUE(Body(client) == data);
  EXPECT_EQ(client.GetRawResponse()[300000], 0) << "zero-terminated";
  ASSERT_GE(seen.size(), 2u);
  // The first report comes before any byte is counted, the last after the final read: 300000 * 100
  // / 300000 = 100. Values may repeat at the end, so the loop below allows equal neighbours.
  EXPECT_EQ(seen.front(), 0.0);
  EXPECT_EQ(seen.back(), 100.0);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
}

TEST_F(WinHttpClientTest, NoProgressWithoutContentLength) {
  ASSERT_TRUE(PutFile(L"/files/nolen.bin", Pattern(50000)));
  ASSERT_TRUE(test::ApiControl(L"/_faults", R"({"omit_length":true})"));
  int calls = 0;
  WinHttpClient client(ApiServerUrl(L"/files/nolen.bin"), [&](double) { ++calls; });
  ASSERT_TRUE(client.SendRequest(L"GET", true));
  EXPECT_EQ(client.GetResponseByteCount(), 50000);
  EXPECT_EQ(calls, 0);
  // Without a Content-Length the expected length is 0, and OnProgress returns before it would
  // divide by it.
  EXPECT_FALSE(client.OnProgress(10));
}

TEST_F(WinHttpClientTest, RangeHeaderGetsAnHonestPartialReply) {
  const std::string data = Pattern(1000);
  ASSERT_TRUE(PutFile(L"/files/r.bin", data));
  WinHttpClient client(ApiServerUrl(L"/files/r.bin"));
  client.SetAdditionalRequestHeaders(L"Range: bytes=100-199");
  ASSERT_TRUE(client.SendRequest(L"GET", true));
  EXPECT_EQ(client.GetStatusText(), L"206");
  // Both ends of a byte range are included, so 100-199 is 100 bytes starting at offset 100.
  EXPECT_TRUE(Body(client) == data.substr(100, 100));
  EXPECT_EQ(ScanHeaderValues(client.GetResponseHeader(), L"Content-Range").at(0),
            L"bytes 100-199/1000");
}

// A GET that follows redirects is rejected when its text has an opening html tag but no closing
// one. The text is lowercased first, so the capitals in this page do not hide it.
TEST_F(WinHttpClientTest, UnclosedHtmlIsFetchedThreeTimesThenFails) {
  ASSERT_TRUE(ApiScript(R"({"path":"/cut","times":0,"body":"<HTML><body>half",
      "headers":{"Content-Type":"text/html"}})"));
  WinHttpClient client(ApiServerUrl(L"/cut"));
  EXPECT_FALSE(client.SendRequest(L"GET", false));
  // 13 is ERROR_INVALID_DATA, recorded by the last of the three attempts.
  EXPECT_EQ(client.GetLastErrorCode(), 13u);
  // Counted before the second client below adds its own request to the log.
  EXPECT_EQ(ApiLog().size(), 3u);

  WinHttpClient noRedirect(ApiServerUrl(L"/cut"));
  EXPECT_TRUE(noRedirect.SendRequest(L"GET", true)) << "the check is for redirect-following GETs";
}

TEST_F(WinHttpClientTest, PostSendsTheBodyOnce) {
  // The explicit length of 12 is needed: built from the literal alone, the string would end at the
  // zero byte after "shard". The zero and the 0xFF show that the body is sent as bytes, not as
  // text.
  std::string body("shard\0bytes\xff", 12);
  WinHttpClient client(ApiServerUrl(L"/dfs-like"));
  EXPECT_FALSE(client.SetRequestData(nullptr, 3));
  ASSERT_TRUE(client.SetRequestData(reinterpret_cast<const BYTE*>(body.data()), 12));
  ASSERT_TRUE(client.SendRequest(L"POST", true));
  Json::Value log = ApiLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["body_b64"].asString(), "c2hhcmQAYnl0ZXP/");
  EXPECT_EQ(log[0]["headers"]["Content-Length"].asString(), "12");
}

TEST_F(WinHttpClientTest, PostIsNotSentAgainWhenOnlyTheReplyFailed) {
  ASSERT_TRUE(ApiScript(R"({"path":"/slow","times":0,"delay_ms":2500})"));
  WinHttpClient post(ApiServerUrl(L"/slow"));
  // The order is resolve, connect, send, receive. The reply takes 2500 ms against a receive limit
  // of 1000, so the failure comes after the body has left, when the server may already have acted
  // on it; a POST then stops after one attempt.
  post.SetTimeouts(1000, 1000, 1000, 1000);
  const BYTE one = '1';
  post.SetRequestData(&one, 1);
  EXPECT_FALSE(post.SendRequest(L"POST", true));
  EXPECT_NE(post.GetLastErrorCode(), 0u);
  EXPECT_EQ(ApiLog().size(), 1u);

  // Clears the POST from the log, so the count of 3 below belongs to the GET alone.
  ASSERT_TRUE(test::ApiControl(L"/_reset"));
  ASSERT_TRUE(ApiScript(R"({"path":"/slow","times":0,"delay_ms":1500})"));
  WinHttpClient get(ApiServerUrl(L"/slow"));
  get.SetTimeouts(1000, 1000, 1000, 1000);
  EXPECT_FALSE(get.SendRequest(L"GET", true));
  // The server logs a request when it arrives; the last one may still be on its way.
  EXPECT_TRUE(WaitForLogSize(3, 10000)) << "a GET may be repeated";
  EXPECT_EQ(ApiLog().size(), 3u) << "and is tried three times at most";
}

TEST_F(WinHttpClientTest, ClosedPortFailsAfterBoundedAttempts) {
  // The fixture's port with the server gone is unknowable; port 9 (discard) is closed here.
  WinHttpClient client(L"http://127.0.0.1:9/x");
  client.SetTimeouts(10000, 10000, 10000, 10000);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.SendRequest(L"GET", true));
  EXPECT_NE(client.GetLastErrorCode(), 0u);
  EXPECT_EQ(client.GetStatusText(), L"");
  // A loose cap that matches three attempts at the 10 s connect time-out; it catches retries that
  // go on without end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A peer that stops answering holds a step for the receive time-out; a cancel from another
// thread must end the request at once, whichever step it waits in.
TEST_F(WinHttpClientTest, CancelWakesARequestBlockedOnASilentPeer) {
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
    quenta::test::SilentPeer peer(c.reply);
    ASSERT_NE(peer.port(), 0);
    WinHttpClient client(peer.Url(L"/held"));
    // With time-outs of 30 s, an end within the 3000 ms checked below can only come from the
    // cancel.
    client.SetTimeouts(30000, 30000, 30000, 30000);
    // Starts as true, so the check below fails unless SendRequest really returned false.
    bool result = true;
    const quenta::test::CancelOutcome outcome = quenta::test::CancelBlockedCall(
        peer, [&] { result = client.SendRequest(L"GET", true); }, [&] { client.Cancel(); }, 40000);
    // A cancel before the request reached the peer would not test a blocked step, so the case
    // stops here if it never arrived.
    ASSERT_TRUE(outcome.requestArrived);
    ASSERT_TRUE(outcome.ended);
    EXPECT_LT(outcome.tookMs, 3000u);
    EXPECT_FALSE(result);
    EXPECT_EQ(client.GetLastErrorCode(), static_cast<DWORD>(ERROR_CANCELLED));
    // Cancelled for good: a later request fails at once.
    EXPECT_FALSE(client.SendRequest(L"GET", true));
    EXPECT_EQ(client.GetLastErrorCode(), static_cast<DWORD>(ERROR_CANCELLED));
  }
}

// A whole request ends at its deadline, even when each read stays within the receive
// time-out; a body cut short is no response, and one over the size limit is refused.
TEST_F(WinHttpClientTest, RequestsEndAtTheirDeadlineAndRefuseTooMuchOrTooLittle) {
  {
    quenta::test::SilentPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                  std::string(5000, 'b'));
    ASSERT_NE(peer.port(), 0);
    WinHttpClient client(peer.Url(L"/held"));
    client.SetTimeouts(30000, 30000, 30000, 30000);
    // The deadline of 2000 ms cuts short the wait for the rest of the body, long before the
    // receive time-out of 30 s. With no time left, the GET is not tried again either.
    client.SetResponseLimits(WinHttpClient::kDefaultMaxResponseBytes, 2000);
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(client.SendRequest(L"GET", true));
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, 1500u);
    EXPECT_LT(took, 8000u);
    EXPECT_EQ(client.GetLastErrorCode(), 12002u);  // ERROR_WINHTTP_TIMEOUT
    EXPECT_EQ(client.GetResponseByteCount(), 0) << "the 5000 bytes that came are no reply";
  }
  const std::string data = Pattern(50000);
  ASSERT_TRUE(PutFile(L"/files/capped.bin", data));
  WinHttpClient over(ApiServerUrl(L"/files/capped.bin"));
  // One byte under the file's size: the reply is refused as soon as the bytes read plus those
  // available pass 49999.
  over.SetResponseLimits(data.size() - 1, WinHttpClient::kDefaultDeadlineMs);
  EXPECT_FALSE(over.SendRequest(L"GET", true));
  EXPECT_EQ(over.GetLastErrorCode(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(over.GetResponseByteCount(), 0);
  EXPECT_EQ(ApiLog().size(), 1u) << "a reply too large is not fetched again";
  WinHttpClient exact(ApiServerUrl(L"/files/capped.bin"));
  // A reply of exactly the limit is accepted, since only a larger one is refused.
  exact.SetResponseLimits(data.size(), WinHttpClient::kDefaultDeadlineMs);
  ASSERT_TRUE(exact.SendRequest(L"GET", true));
  EXPECT_TRUE(Body(exact) == data);
}

// A peer that answers one byte every 2 s never lets a read time out; the deadline and a cancel
// still end the request on time, wherever the reply stops, and even when closing the request
// is held up (WinHTTP may keep a step running until the peer lets go).
TEST_F(WinHttpClientTest, ATricklingPeerHoldsNoRequestPastItsDeadlineOrACancel) {
  using quenta::test::Trickle;
  const struct {
    const char* label;
    Trickle trickle;
    const wchar_t* verb;
    bool cancel;       // cancel after 1 s; otherwise the 3 s deadline ends it
    bool closeBlocks;  // closing the request takes 15 s
  } cases[] = {
      {"head never ends, deadline", Trickle::kHead, L"POST", false, false},
      {"body a byte at a time, deadline", Trickle::kBody, L"GET", false, false},
      {"from the first byte, deadline", Trickle::kFirst, L"POST", false, false},
      {"chunks a byte at a time, deadline", Trickle::kChunked, L"GET", false, false},
      {"head never ends, cancel", Trickle::kHead, L"GET", true, false},
      {"body a byte at a time, cancel", Trickle::kBody, L"POST", true, false},
      {"head never ends, deadline, the close blocks", Trickle::kHead, L"POST", false, true},
      {"body a byte at a time, cancel, the close blocks", Trickle::kBody, L"GET", true, true},
  };
  const std::string body = "shard";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(quenta::test::TricklePeerPort(c.trickle), 0) << "the trickle peer is not running";
    // The hook is process-wide and runs on the thread that closes a request, just before the
    // handle is closed. A worker held in it is given up and sleeps on after its case. The client
    // refuses new requests while 8 given-up workers run, which limits how many blocking cases fit
    // here.
    WinHttpClient::CloseHookForTesting blockingClose = [] { Sleep(15000); };
    WinHttpClient::SetCloseHookForTesting(c.closeBlocks ? blockingClose : nullptr);
    auto client = std::make_unique<WinHttpClient>(
        quenta::test::TricklePeerUrl(c.trickle, L"/dfsfilemgr?x=1"));
    client->SetTimeouts(10000, 10000, 10000, 10000);
    // The 3000 ms deadline is well below the 10 s step time-outs, and the trickle keeps those from
    // expiring anyway.
    client->SetResponseLimits(16 * 1024, 3000);
    // Set for both verbs: the client sends a body with a GET too when it has one.
    client->SetRequestData(reinterpret_cast<const BYTE*>(body.data()),
                           static_cast<int>(body.size()));
    HANDLE canceller = nullptr;
    if (c.cancel) {
      canceller = CreateThread(
          nullptr, 0,
          [](void* p) -> DWORD {
            Sleep(1000);
            static_cast<WinHttpClient*>(p)->Cancel();
            return 0;
          },
          client.get(), 0, nullptr);
      ASSERT_NE(canceller, nullptr);
    }
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(client->SendRequest(c.verb, true));
    const ULONGLONG took = GetTickCount64() - start;
    if (canceller) {
      // The thread holds a plain pointer to the client, so it has to finish before client.reset()
      // below, even if the request ended before the cancel.
      WaitForSingleObject(canceller, INFINITE);
      CloseHandle(canceller);
    }
    // A cancel sent at 1000 ms has 1500 ms to take effect. Without one, SendRequest stops waiting
    // for its worker at the deadline plus kAbandonSlackMs, which keeps even a close of 15 s inside
    // the bound.
    EXPECT_LT(took, c.cancel ? 2500u : 3000u + WinHttpClient::kAbandonSlackMs + 500u);
    EXPECT_EQ(client->GetLastErrorCode(),
              c.cancel ? static_cast<DWORD>(ERROR_CANCELLED) : 12002u);  // ERROR_WINHTTP_TIMEOUT
    EXPECT_EQ(client->GetResponseByteCount(), 0);
    // Letting go of the client does not wait for the peer either.
    const ULONGLONG freeing = GetTickCount64();
    // A given-up worker runs on its own copy of the client and keeps that copy alive, so
    // destroying this one has no thread to wait for.
    client.reset();
    EXPECT_LT(GetTickCount64() - freeing, 1500u);
  }
  // Later tests in this process would otherwise close their requests through the hook as well.
  WinHttpClient::SetCloseHookForTesting(nullptr);
}

TEST_F(WinHttpClientTest, LongUrlsAreNotCut) {
  std::wstring query = L"/long?q=" + std::wstring(5000, L'x');
  WinHttpClient client(ApiServerUrl(query));
  ASSERT_TRUE(client.SendRequest(L"GET", true));
  Json::Value log = ApiLog();
  ASSERT_EQ(log.size(), 1u);
  // "q=" and 5000 letters make 5002; the question mark is not part of the logged query.
  EXPECT_EQ(log[0]["query"].asString().size(), 5002u);
}

TEST(HeaderScanTest, Table) {
  const std::wstring headers =
      L"HTTP/1.1 200 OK\r\n"
      L"content-type: text/html;Charset=gb2312\r\n"
      L"CONTENT-LENGTH:  42 \r\n"
      L"X-Location: ignored\r\n"
      L"Location: /a/b?c=1\r\n"
      L"Set-Cookie: a=1\r\n"
      L"set-cookie: b=2\r\n\r\n";
  EXPECT_EQ(ScanCharset(headers), L"gb2312");
  // Header names match in any case, and the blanks around the value are dropped before it is read
  // as a number.
  EXPECT_EQ(ScanContentLength(headers), 42);
  // The whole name has to match, so X-Location does not count as a Location.
  EXPECT_EQ(ScanHeaderValues(headers, L"Location"), std::vector<std::wstring>{L"/a/b?c=1"});
  EXPECT_EQ(ScanHeaderValues(headers, L"Set-Cookie"), (std::vector<std::wstring>{L"a=1", L"b=2"}));
  EXPECT_EQ(ScanContentLength(L"HTTP/1.1 200 OK\r\n\r\n"), -1);
  // Digits followed by anything else give -1, the same as a missing header; the client then treats
  // the length as unknown and reports no progress.
  EXPECT_EQ(ScanContentLength(L"Content-Length: 12x\r\n"), -1);
  EXPECT_EQ(ScanCharset(L"Content-Type: text/plain\r\n"), L"");
}

TEST(TrimStringTest, Table) {
  // Characters of the set go from both ends only: the first one kept is at index 2 and the last at
  // 4, so the inner blank stays.
  EXPECT_EQ(WinHttpClient::TrimString(L"  a b ;", L" ;"), L"a b");
  EXPECT_EQ(WinHttpClient::TrimString(L" ; ", L" ;"), L"");
  EXPECT_EQ(WinHttpClient::TrimString(L"abc", L" "), L"abc");
  EXPECT_EQ(WinHttpClient::TrimString(L"", L" "), L"");
}

}  // namespace
}  // namespace quenta::net
