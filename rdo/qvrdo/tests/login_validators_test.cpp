// The login window's field checks as tables: the patterns, blanks, ports and the proxy.
#include "rdo/qvrdo/login_validators.h"

#include <gtest/gtest.h>

#include <string>

namespace mvrdo {
namespace {

// A passing check may carry a null message, and building a std::wstring from null is undefined, so
// null becomes the empty string here. Returning a std::wstring also makes the tables compare text,
// not pointer values.
std::wstring Message(const FieldCheck& check) {
  return check.message != nullptr ? check.message : L"";
}

TEST(LoginValidators, ServerIp) {
  const struct {
    const wchar_t* ip;
    const wchar_t* message;  // empty: passes
  } rows[] = {
      {L"192.168.1.1", L""},
      {L"0.0.0.0", L""},
      {L"255.255.255.255", L""},
      {L"10.0.0.199", L""},
      {L"", kMsgIpEmpty},
      {L"192.168.01.1", kMsgIpInvalid},
      {L"256.1.1.1", kMsgIpInvalid},
      {L"1.2.3", kMsgIpInvalid},
      {L"1.2.3.4.5", kMsgIpInvalid},
      {L"server.example", kMsgIpInvalid},
      {L" 1.2.3.4", kMsgIpInvalid},
      {L"1.2.3.4 ", kMsgIpInvalid},
      {L"１.2.3.4", kMsgIpInvalid},  // a full-width digit is no digit here
      {L"1.2.3.٤", kMsgIpInvalid},   // nor an Arabic-Indic one
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.ip);
    const FieldCheck c = CheckServerIp(r.ip);
    // The empty message column doubles as the expected verdict: ok must be true exactly when the
    // row names no message, so a refusal without a text fails here too.
    EXPECT_EQ(c.ok, r.message[0] == 0);
    EXPECT_EQ(Message(c), r.message);
  }
}

TEST(LoginValidators, Accounts) {
  const struct {
    // Kinds differ in the characters they take: 张三 passes as kind 1 but is refused as kind 2,
    // while kind 3 accepts even a blank inside and an exclamation mark.
    int kind;
    const wchar_t* account;
    const wchar_t* stored;
    const wchar_t* message;
  } rows[] = {
      {1, L"administrator", L"administrator", L""},
      {2, L" root ", L"root", L""},
      {1, L"张三", L"张三", L""},
      {2, L"张三", L"张三", kMsgAccountInvalid},
      {1, L"a-b_c9", L"a-b_c9", L""},
      {2, L"a.b", L"a.b", kMsgAccountInvalid},
      {1, L"a b", L"a b", kMsgAccountInvalid},
      {1, L"", L"", kMsgAccountEmpty},
      {2, L"   ", L"", kMsgAccountBlank},
      {2, L"\troot", L"\troot", kMsgAccountInvalid},  // only blanks are trimmed
      {3, L"", L"", L""},                             // VNC needs no account
      {3, L"any thing!", L"any thing!", L""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.account);
    // Declared inside the loop so that each row starts empty and can't pass on the text an earlier
    // row left behind.
    std::wstring stored;
    const FieldCheck c = CheckAccount(r.kind, r.account, &stored);
    EXPECT_EQ(Message(c), r.message);
    // The stored column counts only for accepted accounts; in refused rows it is never compared.
    if (c.ok) {
      EXPECT_EQ(stored, r.stored);
    }
  }
}

TEST(LoginValidators, ServerNames) {
  const struct {
    const wchar_t* name;
    // The name after trimming, as the check hands it back. Refused rows leave it empty as a
    // filler, not as an expected output.
    const wchar_t* stored;
    const wchar_t* message;
  } rows[] = {
      {L"", L"", L""},
      {L"   ", L"", L""},
      {L"  web-01  ", L"web-01", L""},
      {L"生产[主]{a}(b)@#_.-", L"生产[主]{a}(b)@#_.-", L""},
      {L"web 01", L"", kMsgNameHasBlank},
      {L"web!", L"", kMsgNameInvalid},
      {L"web/01", L"", kMsgNameInvalid},
      {L"ｗｅｂ", L"", kMsgNameInvalid},  // full-width letters are outside the set
      {L"龥", L"龥", L""},                // the last ideograph of the range
      {L"\u9FA6", L"", kMsgNameInvalid},  // one past it
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::wstring stored;
    const FieldCheck c = CheckServerName(r.name, &stored);
    EXPECT_EQ(Message(c), r.message);
    if (c.ok) {
      EXPECT_EQ(stored, r.stored);
    }
  }
}

TEST(LoginValidators, Passwords) {
  EXPECT_EQ(Message(CheckPassword(L"", true)), kMsgPasswordEmpty);
  EXPECT_TRUE(CheckPassword(L"", false).ok) << "key file login needs none";
  // A single blank is a password: unlike an account or a server name, it isn't trimmed away before
  // the empty test.
  EXPECT_TRUE(CheckPassword(L" ", true).ok);
  // The VNC kind checks its password like the others.
  std::wstring stored;
  EXPECT_TRUE(CheckAccount(3, L"", &stored).ok);
  EXPECT_FALSE(CheckPassword(L"", true).ok);
}

TEST(LoginValidators, Ports) {
  const struct {
    const wchar_t* text;
    // With this set, 0 to 99 are display numbers counted from 5900, so 1 gives 5901 and 99 gives
    // 5999; 100 is already taken as a port itself.
    bool vnc;
    int port;
    const wchar_t* message;
  } rows[] = {
      {L"3389", false, 3389, L""},
      {L"1", false, 1, L""},
      {L"65535", false, 65535, L""},
      {L"22abc", false, 22, L""},  // leading digits
      {L"", false, 0, kMsgPortEmpty},
      {L"0", false, 0, kMsgPortInvalid},
      {L"65536", false, 0, kMsgPortInvalid},
      {L"70000", false, 0, kMsgPortInvalid},
      {L"99999999999", false, 0, kMsgPortInvalid},  // no overflow into a small number
      {L"abc", false, 0, kMsgPortInvalid},
      {L"３３８９", false, 0, kMsgPortInvalid},  // full-width digits
      {L"1", true, 5901, L""},                   // a display number
      {L"99", true, 5999, L""},
      {L"100", true, 100, L""},
      {L"5901", true, 5901, L""},
      {L"0", true, 5900, L""},  // display 0, as the edit road takes it
      {L"00", true, 5900, L""},
      {L"x", true, 0, kMsgPortInvalid},  // no digits is no display
      {L"70000", true, 0, kMsgPortInvalid},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    // No row expects -7, so a check that returns without writing the port shows up, also in the
    // refused rows, which expect 0.
    int port = -7;
    const FieldCheck c = CheckPortText(r.text, r.vnc, &port);
    EXPECT_EQ(Message(c), r.message);
    EXPECT_EQ(port, r.port);
  }
  // A stored port is a number, so 0 stands for a missing one and gets the empty message, whereas
  // the typed text "0" is reported as invalid.
  EXPECT_EQ(Message(CheckStoredPort(0)), kMsgPortEmpty);
  EXPECT_EQ(Message(CheckStoredPort(70000)), kMsgPortInvalid);
  EXPECT_EQ(Message(CheckStoredPort(-1)), kMsgPortInvalid);
  EXPECT_TRUE(CheckStoredPort(22).ok);
  // The parser keeps two failures apart: -1 for a number out of range, 0 for no text at all.
  EXPECT_EQ(ParsePortDigits(L"65536"), -1);
  EXPECT_EQ(ParsePortDigits(L""), 0);
}

TEST(LoginValidators, TrimSpacesOnlyTakesBlanks) {
  EXPECT_EQ(TrimSpaces(L""), L"");
  EXPECT_EQ(TrimSpaces(L"    "), L"");
  EXPECT_EQ(TrimSpaces(L"  a b  "), L"a b");
  EXPECT_EQ(TrimSpaces(L"\ta\t"), L"\ta\t");
  EXPECT_EQ(TrimSpaces(L"\u3000a"), L"\u3000a");  // the ideographic space stays
}

TEST(LoginValidators, Proxy) {
  const struct {
    const char* label;
    // Filled by position: the on/off switch, ip, port, account, password. The last four are all
    // strings, so swapping them in the struct would still compile but shift these rows.
    ProxyFields proxy;
    const wchar_t* message;
  } rows[] = {
      {"off: nothing is checked", {false, L"", L"", L"", L""}, L""},
      {"complete", {true, L"10.0.0.1", L"1080", L"user", L"pw"}, L""},
      {"empty port stays allowed", {true, L"10.0.0.1", L"", L"user", L"pw"}, L""},
      {"no ip", {true, L"", L"1080", L"user", L"pw"}, kMsgProxyIpEmpty},
      {"bad ip", {true, L"10.0.0", L"1080", L"user", L"pw"}, kMsgProxyIpInvalid},
      {"no password", {true, L"10.0.0.1", L"1080", L"user", L""}, kMsgProxyPasswordEmpty},
      {"no account", {true, L"10.0.0.1", L"1080", L"", L"pw"}, kMsgAccountEmpty},
      {"port past 65535", {true, L"10.0.0.1", L"70000", L"user", L"pw"}, kMsgProxyPortInvalid},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    // Each refused row has just one bad field, so the table doesn't fix which message wins when
    // several are wrong.
    EXPECT_EQ(Message(CheckProxy(r.proxy)), r.message);
  }
}

}  // namespace
}  // namespace mvrdo
