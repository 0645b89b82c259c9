/*
 * Checks the request signer, from its encoders up to signed requests answered by a test server.
 * Tests on the fixture run with fixed credentials, so their signatures can be compared with
 * constants. The last test uses the process's own credentials instead, because the server has to
 * know the same secret. Credentials and base address are settings of the whole process, so the
 * tests that change them set them back afterwards.
 */
#include "foundation/net/request_signer.h"

#include <windows.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>
#include <regex>

#include "foundation/net/api_settings.h"
#include "foundation/net/winhttp_client.h"
#include "tests/support/api_server_client.h"
#include "tests/support/test_support.h"

namespace quenta::net {
namespace {

// Signatures below were computed on the host:
//   printf '<string to sign>' | openssl dgst -sha1 -hmac 'test-secret-1&' -binary | base64
class RequestSignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept so that TearDown can hand the earlier credentials to the tests that follow, among them
    // the one that shares its secret with the server.
    saved_ = GetApiCredentials();
    SetApiCredentialsForTesting(
        {"testid", "test-secret-1", "00000000-0000-0000-0000-000000000000"});
  }
  void TearDown() override { SetApiCredentialsForTesting(saved_); }
  ApiCredentials saved_;
};

TEST_F(RequestSignerTest, SignsTheWorkedExampleByteForByte) {
  CRequestSigner signer;
  // Given in the order b, a, to show that the map sorts them. The blank is "%20" in the URL and
  // "%2520" in the signed text, which is encoded twice.
  signer.Init("http://h/statistics?", {{"b", "x y"}, {"a", "1"}});
  // Text to sign: GET&%2F&a%3D1%26b%3Dx%2520y
  EXPECT_EQ(signer.ComputeSignature(), "YBWwdTQylSXpU9jpzaSaX7zO4Eo=");
  EXPECT_EQ(signer.GetSignedUrl(),
            "http://h/statistics?a=1&b=x%20y&signature=YBWwdTQylSXpU9jpzaSaX7zO4Eo%3D");
}

TEST_F(RequestSignerTest, SortsByBytesEncodesUtf8AndTheSignatureCharacters) {
  CRequestSigner signer;
  // "Zeta" sorts before "alpha"; the value is the UTF-8 of one Chinese character.
  // A "signature" already in the map is neither signed nor sent twice.
  signer.Init("http://h/x?", {{"alpha", "\xE4\xB8\xAD"}, {"Zeta", "8"}, {"signature", "old"}});
  // Text to sign: GET&%2F&Zeta%3D8%26alpha%3D%25E4%25B8%25AD
  EXPECT_EQ(signer.ComputeSignature(), "yRk6cp+elJGVd4cxfj43/dJbF2I=");
  // This signature holds "+", "/" and "=", so the URL must show them as "%2B", "%2F" and "%3D"; a
  // bare "+" in a query is often read as a blank.
  EXPECT_EQ(signer.GetSignedUrl(),
            "http://h/x?Zeta=8&alpha=%E4%B8%AD&signature=yRk6cp%2BelJGVd4cxfj43%2FdJbF2I%3D");
}

TEST_F(RequestSignerTest, UrlEncodeTable) {
  struct Case {
    const char* label;
    // std::string rather than a C string, because one input has a zero byte in its middle.
    std::string in, out;
  } cases[] = {
      {"unreserved stay", "AZaz09-_.~", "AZaz09-_.~"},
      {"space", "a b", "a%20b"},
      {"plus slash equals", "+/=", "%2B%2F%3D"},
      {"reserved", "&?%#:", "%26%3F%25%23%3A"},
      {"utf-8 bytes upper hex", "\xE4\xB8\xAD", "%E4%B8%AD"},
      {"control and zero", std::string("\x01\x00\x7f", 3), "%01%00%7F"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CRequestSigner::UrlEncode(c.in), c.out) << c.label;
  }
}

TEST_F(RequestSignerTest, HmacSha1MatchesRfc2202) {
  unsigned char* digest = nullptr;
  ASSERT_EQ(CRequestSigner::HmacSha1("Jefe", "what do ya want for nothing?", &digest), 20);
  // 20 bytes need 40 hex digits and a terminator. Each snprintf writes two digits and a zero,
  // which the next one overwrites.
  char hex[41];
  for (int i = 0; i < 20; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  delete[] digest;
  EXPECT_STREQ(hex, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

TEST_F(RequestSignerTest, Base64MatchesRfc4648WithoutLineBreaks) {
  // Covers each padding length. The empty input is a success too: it must give an empty text, not
  // a null pointer.
  const char* vectors[][2] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    char* text = nullptr;
    ASSERT_EQ(CRequestSigner::Base64Encode(reinterpret_cast<const unsigned char*>(v[0]),
                                           static_cast<int>(strlen(v[0])), &text),
              0);
    EXPECT_STREQ(text, v[1]) << v[0];
    delete[] text;
  }
  // Longer than one 64-character line of the filter's default output.
  std::string long_input(100, 'a');
  char* text = nullptr;
  ASSERT_EQ(CRequestSigner::Base64Encode(reinterpret_cast<const unsigned char*>(long_input.data()),
                                         100, &text),
            0);
  // 100 bytes make 33 full groups of three and one partial group, and 34 groups of four characters
  // are 136.
  EXPECT_EQ(strlen(text), 136u);
  EXPECT_EQ(strchr(text, '\n'), nullptr);
  delete[] text;
}

// Tries the three incomplete states in turn: Init not called, a base URL without parameters, and
// parameters without a base URL.
TEST_F(RequestSignerTest, EmptyBaseOrMapGivesNoUrl) {
  CRequestSigner signer;
  std::string url = "untouched";
  EXPECT_FALSE(signer.BuildSignedUrl(url));
  EXPECT_EQ(url, "untouched");
  signer.Init("http://h/x?", {});
  EXPECT_EQ(signer.GetSignedUrl(), "");
  signer.Init("", {{"a", "1"}});
  EXPECT_EQ(signer.GetSignedUrl(), "");
}

// Reads what the code under test writes to the C runtime's standard output.
std::string CaptureStdout(const std::function<void()>& run) {
  quenta::test::ScopedTempDir dir;
  const std::wstring file = dir.Join(L"out.txt");
  // Text still buffered from before belongs to the old output; without this flush it would end up
  // in the file.
  fflush(stdout);
  int saved = _dup(1);
  // Binary mode keeps "\n" as a single byte, as the expected texts have it.
  int target = _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
  // Descriptor 1 now refers to the file as well, so the extra descriptor can be closed while run()
  // prints.
  _dup2(target, 1);
  _close(target);
  run();
  // Must come before descriptor 1 is restored, or the captured text would go to the real output
  // instead of the file.
  fflush(stdout);
  // Also closes the file's last descriptor, so that it is complete when read and can be deleted
  // with its folder.
  _dup2(saved, 1);
  _close(saved);
  return quenta::test::ReadFileBytes(file);
}

TEST_F(RequestSignerTest, PrintsItsIntermediateTextsOnlyWhenSwitchedOn) {
  CRequestSigner signer;
  signer.Init("http://h/statistics?", {{"b", "x y"}, {"a", "1"}});
  // The first capture proves that the default is silent; the signer is the same one in both runs,
  // so only the switch differs.
  EXPECT_EQ(CaptureStdout([&] { signer.GetSignedUrl(); }), "");
  signer.SetPrintIntermediates(true);
  std::string out = CaptureStdout([&] { signer.GetSignedUrl(); });
  EXPECT_EQ(out,
            "params_sort---> a=1&b=x%20y\n"
            "encode_params----> a%3D1%26b%3Dx%2520y\n"
            "sha1_string---> GET&%2F&a%3D1%26b%3Dx%2520y\n"
            "signature_str----> YBWwdTQylSXpU9jpzaSaX7zO4Eo=\n");
  // Looks for the secret itself, since the string to sign is printed and the key must not be.
  EXPECT_EQ(out.find("test-secret-1"), std::string::npos);
}

TEST_F(RequestSignerTest, CommonParametersAndFreshRequestIds) {
  RequestParams first, second;
  AddApiCommonParams(first);
  AddApiCommonParams(second);
  // Counts the entries so that a common parameter added or lost is noticed here.
  EXPECT_EQ(first.size(), 9u);
  EXPECT_EQ(first["format"], "json");
  EXPECT_EQ(first["version"], "2014-05-15");
  EXPECT_EQ(first["accessKeyId"], "testid");
  EXPECT_EQ(first["signMethod"], "HMAC-SHA1");
  EXPECT_EQ(first["signVersion"], "1.0");
  EXPECT_EQ(first["signNonce"], "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(first["taskTimeOut"], "30");
  // A version-4 UUID has "4" as the first digit of its third group and 8, 9, a or b as the first
  // of its fourth.
  const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(first["reqId"], v4)) << first["reqId"];
  EXPECT_NE(first["reqId"], second["reqId"]);

  // Nothing else differs, yet the signatures do.
  second["timeStamp"] = first["timeStamp"];
  CRequestSigner a, b;
  a.Init("http://h/x?", first);
  b.Init("http://h/x?", second);
  // With equal time stamps only reqId is left to differ, so this shows that the request id is part
  // of the signed text.
  EXPECT_NE(a.ComputeSignature(), b.ComputeSignature());
}

TEST_F(RequestSignerTest, TimeStampIsLocalTimeLabelledZ) {
  // The service expects local time with a literal "Z"; pinned until the service changes.
  for (int attempt = 0; attempt < 3; ++attempt) {
    SYSTEMTIME before;
    GetLocalTime(&before);
    // The second can change between the two clock readings, which makes a correct stamp look
    // wrong. A new attempt reads both again, and only three misses in a row count as a failure.
    std::string stamp = GetTimeStamp();
    char expected[32];
    snprintf(expected, sizeof(expected), "%04u-%02u-%02uT%02u:%02u:%02uZ", before.wYear,
             before.wMonth, before.wDay, before.wHour, before.wMinute, before.wSecond);
    if (stamp == expected) return;
  }
  ADD_FAILURE() << "time stamp does not match the local time: " << GetTimeStamp();
}

TEST(ApiSettingsTest, BaseOverridePointsEveryServiceAtOneAddress) {
  // The trailing slash must not be doubled in the addresses that follow.
  SetApiBaseForTesting(L"http://127.0.0.1:4567/");
  EXPECT_EQ(GetServiceUrl(ApiService::kUpdateMgr), L"http://127.0.0.1:4567/updatemgr?");
  EXPECT_EQ(GetServiceUrl(ApiService::kStatistics), L"http://127.0.0.1:4567/statistics?");
  EXPECT_EQ(GetServiceUrl(ApiService::kDfsFileMgr), L"http://127.0.0.1:4567/dfsfilemgr?");
  EXPECT_EQ(GetServiceUrl(ApiService::kUpdateDescription),
            L"http://127.0.0.1:4567/update_tst/updatedesc.xml");
  SetApiBaseForTesting(L"");
  // With the override gone the services no longer share one address: statistics uses https, while
  // the file service uses http on port 6716.
  std::wstring stats = GetServiceUrl(ApiService::kStatistics);
  std::wstring dfs = GetServiceUrl(ApiService::kDfsFileMgr);
  EXPECT_EQ(stats.rfind(L"https://", 0), 0u) << quenta::test::Narrow(stats);
  EXPECT_EQ(dfs.rfind(L"http://", 0), 0u);
  EXPECT_NE(dfs.find(L":6716/dfsfilemgr?"), std::wstring::npos);
}

// The test server checks the signature with Python's hmac and the secret ctest gave both sides.
TEST(SignedRequestTest, TestServerAcceptsOurSignatureAndRejectsAWrongSecret) {
  ASSERT_NE(test::ApiServerPort(), 0);
  ASSERT_TRUE(test::ApiControl(L"/_reset"));
  SetApiBaseForTesting(L"http://127.0.0.1:" + std::to_wstring(test::ApiServerPort()));
  RequestParams params;
  AddApiCommonParams(params);
  params["action"] = "sysdetails";
  // Holds the characters on which two encoders could disagree: a blank, "+", "/", UTF-8 bytes, "&"
  // and "=". The server accepts the signature only if both sides encode them alike.
  params["note"] = "a b+c/\xE4\xB8\xAD&=";
  CRequestSigner signer;
  // Init copies the parameters, so both URLs below sign the same values, and the secret is all
  // that differs between the two requests.
  signer.Init(quenta::test::Narrow(GetServiceUrl(ApiService::kStatistics)), params);
  WinHttpClient good(quenta::test::Widen(signer.GetSignedUrl()));
  ASSERT_TRUE(good.SendRequest(L"GET", true));
  EXPECT_EQ(good.GetStatusText(), L"200");

  const ApiCredentials saved = GetApiCredentials();
  ApiCredentials wrong = saved;
  wrong.accessKeySecret = "not-the-secret";
  SetApiCredentialsForTesting(wrong);
  WinHttpClient bad(quenta::test::Widen(signer.GetSignedUrl()));
  // The saved credentials can return before the request is sent, because the signature is already
  // fixed in the URL.
  SetApiCredentialsForTesting(saved);
  // A refusal is still an answered request: SendRequest must succeed, and the status tells the
  // result.
  ASSERT_TRUE(bad.SendRequest(L"GET", true));
  EXPECT_EQ(bad.GetStatusText(), L"403");
  SetApiBaseForTesting(L"");

  Json::Value log = test::ApiLog();
  // The reset at the start makes these two requests the whole log, in the order they were sent.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["signature"].asString(), "ok");
  EXPECT_EQ(log[0]["path"].asString(), "/statistics");
  EXPECT_EQ(log[1]["signature"].asString(), "bad");
}

}  // namespace
}  // namespace quenta::net
