// The command-line record, the login entry the start-up prepares from it and the redacted
// copy that may be logged.
#include "rdo/qvrdo/command_line.h"

#include <gtest/gtest.h>

#include "foundation/core/string_util.h"

namespace mvrdo {
namespace {

// One JSON input and the record expected from it. `result` is checked against both the return
// value and show_login; `has_record` is false only for input that does not parse, where the
// protocol must be 0.
struct ParseCase {
  const char* label;
  const char* json;
  bool result;  // show-login
  bool has_record;
  int protocol;
  int ostype;
  const char* ip;
  int port;
  int x, y;
  const char* bk;
};

// The server part is read only when showlogin is exactly the string "true": "True", "true " and
// the boolean all leave the default RDP record with an empty IP and port 0. A protocol of 0 is
// resolved from the type (2 gives 4, 1 gives 1), whereas a missing one stays 1 even with type 2.
// In the BkImage row the raw literal carries four backslashes, which JSON reads as two, the same
// two that the ordinary literal in the last column yields.
const ParseCase kParseCases[] = {
    {"not json", "{info:", false, false, 0, 0, "", 0, 0, 0, ""},
    {"no info", R"({"server":{"ip":"1.2.3.4"}})", false, true, 1, 0, "", 0, 0, 0, ""},
    {"showlogin true with server",
     R"({"info":{"showlogin":"true","x":500,"y":300,"BkImage":"a\\\\b.png"},
        "server":{"ip":"10.0.0.1","port":22,"protocol":1,"type":1}})",
     true, true, 1, 1, "10.0.0.1", 22, 500, 300, "a\\\\b.png"},
    {"showlogin other case ignores server",
     R"({"info":{"showlogin":"True"},"server":{"ip":"10.0.0.1","port":22}})", false, true, 1, 0, "",
     0, 0, 0, ""},
    {"showlogin with trailing blank", R"({"info":{"showlogin":"true "},"server":{"ip":"1.1.1.1"}})",
     false, true, 1, 0, "", 0, 0, 0, ""},
    {"protocol 0 type 2 becomes SSH",
     R"({"info":{"showlogin":"true"},"server":{"ip":"h","protocol":0,"type":2}})", true, true, 4, 2,
     "h", 0, 0, 0, ""},
    {"protocol 0 type 1 becomes RDP",
     R"({"info":{"showlogin":"true"},"server":{"ip":"h","protocol":0,"type":1}})", true, true, 1, 1,
     "h", 0, 0, 0, ""},
    {"no protocol keeps RDP", R"({"info":{"showlogin":"true"},"server":{"ip":"h","type":2}})", true,
     true, 1, 2, "h", 0, 0, 0, ""},
    {"mistyped members are missing",
     R"({"info":{"showlogin":"true","x":"5","y":[1],"BkImage":7},
        "server":{"ip":12,"port":"22","protocol":"4","type":null}})",
     true, true, 1, 0, "", 0, 0, 0, ""},
    {"showlogin of the wrong type", R"({"info":{"showlogin":true},"server":{"ip":"h"}})", false,
     true, 1, 0, "", 0, 0, 0, ""},
    {"info and server of the wrong type", R"({"info":"x","server":[1,2]})", false, true, 1, 0, "",
     0, 0, 0, ""},
    {"root is an array", R"([1,2,3])", false, true, 1, 0, "", 0, 0, 0, ""},
    {"huge port is no int", R"({"info":{"showlogin":"true"},"server":{"ip":"h","port":1e20}})",
     true, true, 1, 0, "h", 0, 0, 0, ""},
};

TEST(ParseCommandLineRecordTest, Table) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.label);
    CommandLineRecord record;
    EXPECT_EQ(c.result, ParseCommandLineRecord(c.json, &record));
    EXPECT_EQ(c.result, record.show_login);
    // An ASSERT, since the lines below dereference the record; a failure leaves the whole test, so
    // later rows do not run.
    ASSERT_EQ(c.has_record, record.entry.record != nullptr);
    EXPECT_EQ(c.x, record.x);
    EXPECT_EQ(c.y, record.y);
    EXPECT_EQ(c.bk, record.bk_image);
    if (!c.has_record) {
      EXPECT_EQ(0, record.entry.protocol);
      continue;
    }
    EXPECT_EQ(c.protocol, record.entry.protocol);
    EXPECT_EQ(c.ostype, record.entry.ostype);
    ASSERT_NE(nullptr, record.entry.GetRdpData()) << "the start-up record is an RDP record";
    EXPECT_EQ(c.ip, record.entry.GetServerData()->GetIp());
    EXPECT_EQ(c.port, record.entry.GetServerData()->port);
  }
}

// Builds an entry shaped like the parser's: the record is created as RDP and the protocol is
// written over it afterwards, so an SSH request here is protocol 4 on an RDP record. Port 0 means
// that no port was given.
ServerHistoryEntry Startup(int protocol, int ostype, const char* ip, int port) {
  ServerHistoryEntry entry;
  entry.CreateRecord(kProtocolRdp, ostype);
  entry.protocol = protocol;
  entry.ostype = ostype;
  entry.GetServerData()->SetIp(ip);
  entry.GetServerData()->port = port;
  return entry;
}

// Builds an entry as if loaded from the history, its record created for its own protocol. The id 7
// differs from the -1 expected without a stored match, so the table can tell whether the stored id
// was carried over.
ServerHistoryEntry Stored(int protocol, int ostype, const char* ip, int port, const char* account,
                          int vnc_port) {
  ServerHistoryEntry entry;
  entry.CreateRecord(protocol, ostype);
  entry.ostype = ostype;
  entry.id = 7;
  entry.GetServerData()->SetIp(ip);
  entry.GetServerData()->port = port;
  entry.GetServerData()->SetAccount(account);
  if (entry.GetVncData() != nullptr) entry.GetVncData()->vnc_port = vnc_port;
  return entry;
}

TEST(PrepareLoginEntryTest, Table) {
  struct Case {
    const char* label;
    ServerHistoryEntry startup;
    bool stored;
    ServerHistoryEntry stored_entry;
    int protocol, ostype, port, vnc_port, id;
    const char* account;
  };
  // The five numbers are protocol, OS type, port, VNC port and id. An SSH request on a stored SSH2
  // entry keeps 8, 2222 and "ops", while an RDP request on a stored SSH entry turns 22 into 3389
  // but still keeps the id. A given port of 2200 beats the stored 2222. An unset VNC port becomes
  // 5900 in the RDP rows and 5901 for SSH, but is 0 in the VNC row, whose main port is 5900.
  Case cases[] = {
      {"empty history: port 22 reset, RDP default",
       Startup(1, 1, "10.0.0.1", 22),
       false,
       {},
       1,
       1,
       3389,
       5900,
       -1,
       "administrator"},
      {"SSH request keeps a stored SSH2", Startup(4, 2, "10.0.0.2", 0), true,
       Stored(8, 2, "10.0.0.2", 2222, "ops", 0), 8, 2, 2222, 5901, 7, "ops"},
      {"RDP request replaces a stored SSH", Startup(1, 1, "10.0.0.2", 0), true,
       Stored(4, 2, "10.0.0.2", 22, "", 0), 1, 1, 3389, 5900, 7, "administrator"},
      {"command-line port wins", Startup(4, 2, "10.0.0.3", 2200), true,
       Stored(4, 2, "10.0.0.3", 2222, "", 5905), 4, 2, 2200, 5905, 7, "root"},
      {"stored 3389 with no port given comes back as 3389", Startup(1, 1, "10.0.0.4", 0), true,
       Stored(1, 1, "10.0.0.4", 3389, "admin", 0), 1, 1, 3389, 5900, 7, "admin"},
      {"stored 3390 is kept", Startup(1, 1, "10.0.0.4", 0), true,
       Stored(1, 1, "10.0.0.4", 3390, "admin", 0), 1, 1, 3390, 5900, 7, "admin"},
      {"VNC gets 5900", Startup(2, 1, "10.0.0.5", 0), false, {}, 2, 1, 5900, 0, -1, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ServerHistoryEntry login =
        PrepareLoginEntry(c.startup, c.stored ? &c.stored_entry : nullptr);
    ASSERT_NE(nullptr, login.GetServerData());
    EXPECT_EQ(c.protocol, login.protocol);
    EXPECT_EQ(c.ostype, login.ostype);
    EXPECT_EQ(c.port, login.GetServerData()->port);
    EXPECT_EQ(c.account, login.GetServerData()->GetAccount());
    EXPECT_EQ(c.id, login.id);
    ASSERT_NE(nullptr, login.GetVncData());
    EXPECT_EQ(c.vnc_port, login.GetVncData()->vnc_port);
    EXPECT_EQ(c.startup.GetServerData()->GetIp(), login.GetServerData()->GetIp());
  }
}

TEST(RedactCommandLineTest, Table) {
  const std::wstring kNoJson = L"(command line that is no JSON, ";
  struct Case {
    const char* label;
    const wchar_t* in;
    const wchar_t* out;  // null: the no-JSON line
  };
  const Case cases[] = {
      {"info.pwd", LR"({"info":{"pwd":"s3cret","id":"1"}})", LR"({"info":{"id":"1","pwd":"***"}})"},
      {"escaped key", LR"({"info":{"p\u0077d":"s3cret"}})", LR"({"info":{"pwd":"***"}})"},
      {"escaped all through", LR"({"\u0070\u0077\u0064":"s3cret"})", LR"({"pwd":"***"})"},
      {"nested in an array", LR"({"server":{"ip":"10.0.0.1","more":[{"pwd":"s3cret"},2]}})",
       LR"({"server":{"ip":"10.0.0.1","more":[{"pwd":"***"},2]}})"},
      {"spaces and an escaped quote", LR"({"pwd" :  "a\"b s3cret"})", LR"({"pwd":"***"})"},
      {"a duplicate key", LR"({"pwd":"s3cret","pwd":"s3cret2"})", LR"({"pwd":"***"})"},
      {"a number", LR"({"pwd":12})", LR"({"pwd":"***"})"},
      {"an object", LR"({"pwd":{"v":"s3cret"}})", LR"({"pwd":"***"})"},
      {"a second record after the first", LR"({"pwd":"x"} {"pwd":"s3cret"})", LR"({"pwd":"***"})"},
      {"a comment", LR"({"id":"1" /* pwd s3cret */})", LR"({"id":"1"})"},
      {"other members", LR"({"password":"kept","info":{"BkImage":"背景.png"}})",
       LR"({"info":{"BkImage":"背景.png"},"password":"kept"})"},
      {"unterminated", LR"({"pwd":"s3cret)", nullptr},
      {"no JSON at all", LR"(pwd=s3cret)", nullptr},
      {"empty", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring out = RedactCommandLine(c.in);
    // Checked for each row, the non-JSON ones too, so a message that quoted the input back would
    // fail here.
    EXPECT_EQ(std::wstring::npos, out.find(L"s3cret")) << WideToUtf8(out);
    if (c.out != nullptr) {
      EXPECT_EQ(c.out, out);
    } else {
      // Position 0 means the output starts with the prefix; the text after it is not compared.
      EXPECT_EQ(0u, out.find(kNoJson)) << WideToUtf8(out);
    }
  }
}

}  // namespace
}  // namespace mvrdo
