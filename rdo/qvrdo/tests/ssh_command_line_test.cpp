// The SSH terminal's command line, read back through the system's own parser, and the split of
// its error reports (UTF-8 and code-page-936 bytes alike). Runs with code page 936.
#include <windows.h>
#include <gtest/gtest.h>
// after windows.h
#include <shellapi.h>

#include <string>
#include <vector>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/ssh_tabs.h"

namespace mvrdo {
namespace {

// Rows of server settings go through BuildSshCommandLine, and the line is judged in up to three
// ways: against an exact string, against the arguments the system parser gives back, and in its
// masked form, where the secret must be gone. The terminal text tests hand error messages to
// SplitTerminalErrorText, first as wide text and then as bytes decoded by DecodeTerminalText.
// Nothing is started and no window is opened, so the parent handle in a row is only a number to be
// printed.
std::vector<std::wstring> Split(const std::wstring& line) {
  std::vector<std::wstring> args;
  int argc = 0;
  // The parser reads its first token by the rules for a program name, where a backslash escapes
  // nothing. The lines here begin with a bare -ssh, so the difference does not show.
  LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &argc);
  for (int i = 0; argv != nullptr && i < argc; ++i) args.push_back(argv[i]);
  ::LocalFree(argv);
  return args;
}

// One row of settings with its expected line. A row may give the exact line, the arguments or
// both; what it leaves out is not compared.
struct SshCase {
  const char* label;
  const char* account;
  int port;
  const char* ip;
  const char* password;
  bool key_login;
  const char* key_path;
  const char* pass_phrase;
  int protocol;
  // Signed, because the handle is printed as a signed number: 0x80001234 becomes -2147478988 in
  // the line.
  INT_PTR parent;
  const wchar_t* exact;                 // the whole line, or null
  std::vector<std::wstring> arguments;  // as CommandLineToArgvW gives them back
};

// The exact rows fix the spacing and show that plain values stay unquoted. Rows whose values hold
// blanks or quotes give only the arguments, so any quoting that parses back correctly passes.
TEST(BuildSshCommandLine, QuotesOnlyWhatNeedsItAndSplitsBack) {
  const std::vector<SshCase> cases = {
      {"the plain example",
       "root",
       22,
       "192.0.2.7",
       "",
       false,
       "",
       "",
       4,
       66342,
       L"-ssh -l root -P 22 192.0.2.7 -parent 66342",
       {L"-ssh", L"-l", L"root", L"-P", L"22", L"192.0.2.7", L"-parent", L"66342"}},
      {"password login",
       "admin",
       2222,
       "10.1.1.1",
       "s3cret",
       false,
       "",
       "",
       4,
       7,
       L"-ssh -l admin -P 2222 10.1.1.1 -pw s3cret -parent 7",
       {L"-ssh", L"-l", L"admin", L"-P", L"2222", L"10.1.1.1", L"-pw", L"s3cret", L"-parent",
        L"7"}},
      {"key login with a pass phrase",
       "root",
       22,
       "10.1.1.2",
       "ignored",
       true,
       "C:\\keys\\a.ppk",
       "phrase",
       4,
       9,
       L"-ssh -l root -P 22 10.1.1.2 -i C:\\keys\\a.ppk -pw phrase -parent 9",
       {}},
      {"key login without a pass phrase: no -pw",
       "root",
       22,
       "10.1.1.3",
       "pw",
       true,
       "C:\\keys\\b.ppk",
       "",
       4,
       9,
       L"-ssh -l root -P 22 10.1.1.3 -i C:\\keys\\b.ppk -parent 9",
       {}},
      {"kind 8: two blanks before -parent",
       "root",
       22,
       "10.1.1.4",
       "",
       false,
       "",
       "",
       8,
       5,
       L"-ssh -l root -P 22 10.1.1.4 -2  -parent 5",
       {L"-ssh", L"-l", L"root", L"-P", L"22", L"10.1.1.4", L"-2", L"-parent", L"5"}},
      {"a handle with the top bit set is negative",
       "root",
       22,
       "10.1.1.5",
       "",
       false,
       "",
       "",
       4,
       static_cast<INT_PTR>(static_cast<int>(0x80001234u)),
       L"-ssh -l root -P 22 10.1.1.5 -parent -2147478988",
       {}},
      {"password with a blank and a quote",
       "root",
       22,
       "10.1.1.6",
       "a b\"c",
       false,
       "",
       "",
       4,
       1,
       nullptr,
       {L"-ssh", L"-l", L"root", L"-P", L"22", L"10.1.1.6", L"-pw", L"a b\"c", L"-parent", L"1"}},
      {"password with a trailing backslash and a blank",
       "root",
       22,
       "10.1.1.7",
       "x y\\",
       false,
       "",
       "",
       4,
       1,
       nullptr,
       {L"-ssh", L"-l", L"root", L"-P", L"22", L"10.1.1.7", L"-pw", L"x y\\", L"-parent", L"1"}},
      {"password that looks like a switch",
       "root",
       22,
       "10.1.1.8",
       "-parent 1 -i",
       false,
       "",
       "",
       4,
       2,
       nullptr,
       {L"-ssh", L"-l", L"root", L"-P", L"22", L"10.1.1.8", L"-pw", L"-parent 1 -i", L"-parent",
        L"2"}},
      {"password that is a bare switch",
       "root",
       22,
       "10.1.1.10",
       "-2",
       false,
       "",
       "",
       4,
       2,
       L"-ssh -l root -P 22 10.1.1.10 -pw -2 -parent 2",
       {L"-ssh", L"-l", L"root", L"-P", L"22", L"10.1.1.10", L"-pw", L"-2", L"-parent", L"2"}},
      {"key path with blanks, Chinese account",
       "运维",
       22,
       "10.1.1.9",
       "",
       true,
       "C:\\My Keys\\服务器 key.ppk",
       "p p",
       4,
       3,
       nullptr,
       {L"-ssh", L"-l", L"运维", L"-P", L"22", L"10.1.1.9", L"-i", L"C:\\My Keys\\服务器 key.ppk",
        L"-pw", L"p p", L"-parent", L"3"}},
  };
  for (const SshCase& c : cases) {
    SCOPED_TRACE(c.label);
    CSshServerData ssh;
    ssh.SetAccount(c.account);
    ssh.port = c.port;
    ssh.SetIp(c.ip);
    ssh.SetPassword(c.password);
    ssh.options = c.key_login ? kOptionSshKeyLogin : 0;
    ssh.SetKeyPath(c.key_path);
    ssh.SetKeyPassword(c.pass_phrase);
    const std::wstring line =
        BuildSshCommandLine(ssh, c.protocol, reinterpret_cast<HWND>(c.parent));
    if (c.exact != nullptr) {
      EXPECT_EQ(c.exact, line);
    }
    // Rows with an exact line may leave the arguments empty, and then the split is skipped.
    if (!c.arguments.empty()) {
      EXPECT_EQ(c.arguments, Split(line));
    }
    // The log's form never holds the secret.
    const std::wstring masked =
        BuildSshCommandLine(ssh, c.protocol, reinterpret_cast<HWND>(c.parent), true);
    // The secret follows the login kind: the pass phrase with a key, otherwise the password. A key
    // row may still carry a password, which must not reach the line.
    const std::string secret = c.key_login ? c.pass_phrase : c.password;
    if (!secret.empty()) {
      // This searches the whole line, so a row's secret must not occur elsewhere in it: password
      // "root" with account "root" would fail here.
      EXPECT_EQ(std::wstring::npos, masked.find(Utf8ToWide(secret)));
      EXPECT_NE(std::wstring::npos, masked.find(L" -pw ***"));
    } else {
      // Without a secret there is no -pw and nothing to mask, so both forms must be identical.
      EXPECT_EQ(line, masked);
    }
  }
}

// The code part starts at the mark, and the one character before the mark is dropped as a
// separator. In the first row the mark is at index 6, so the tip keeps the five characters 0 to 4.
// A surrogate pair before the mark counts as one character, and both its halves go.
TEST(TerminalErrorText, SplitsAtTheCodeMark) {
  struct Row {
    const char* label;
    const wchar_t* text;
    const wchar_t* tip;
    const wchar_t* code;
  } rows[] = {
      {"message, separator, code", L"连接被拒绝，错误码:10061", L"连接被拒绝", L"错误码:10061"},
      {"no code mark", L"网络不可达", L"网络不可达", L""},
      {"begins with the code mark", L"错误码:5", L"", L"错误码:5"},
      {"one character before it", L"x错误码:1", L"", L"错误码:1"},
      {"a surrogate pair goes whole", L"超时\U0001F600错误码:2", L"超时", L"错误码:2"},
      {"empty", L"", L"", L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Filled beforehand, so that an output left untouched shows up in the rows that expect an
    // empty string.
    std::wstring tip = L"old";
    std::wstring code = L"old";
    SplitTerminalErrorText(row.text, &tip, &code);
    EXPECT_EQ(row.tip, tip);
    EXPECT_EQ(row.code, code);
  }
}

TEST(TerminalErrorText, ReadsUtf8AndTheAnsiCodePageAlike) {
  // The second byte string is in code page 936 and can only be read back where that is the
  // system's ANSI code page.
  ASSERT_EQ(936u, ::GetACP()) << "run with a Chinese code page";
  const std::wstring text = L"认证失败，错误码:10060";
  const std::string utf8 = WideToNarrow(CP_UTF8, text);
  const std::string gbk = WideToNarrow(936, text);
  // The eight Chinese characters take three bytes each in UTF-8 and two in 936, so the inputs are
  // 30 and 22 bytes long. Equal inputs would test one decoding twice.
  ASSERT_NE(utf8, gbk);
  for (const std::string& bytes : {utf8, gbk}) {
    std::wstring tip;
    std::wstring code;
    SplitTerminalErrorText(DecodeTerminalText(bytes), &tip, &code);
    EXPECT_EQ(L"认证失败", tip);
    EXPECT_EQ(L"错误码:10060", code);
  }
  EXPECT_EQ(L"plain ascii", DecodeTerminalText("plain ascii"));
}

}  // namespace
}  // namespace mvrdo
