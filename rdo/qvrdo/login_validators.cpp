/*
 * Judges the texts of a login page and answers with a pass or with the fixed message for the first
 * rule broken. The Check functions build on the helpers above them: blanks are trimmed, port
 * digits become numbers, and whole texts are matched against patterns compiled once. Where an
 * empty field is refused, that is tested before its form, so it gets its own message. Results
 * beyond the verdict leave through the pointer arguments, which must not be null.
 */
#include "rdo/qvrdo/login_validators.h"

#include <regex>

namespace mvrdo {

const wchar_t kMsgIpEmpty[] = L"服务器IP不能为空！";
const wchar_t kMsgIpInvalid[] = L"服务器IP不合法！";
const wchar_t kMsgAccountEmpty[] = L"登录账号不能为空！";
const wchar_t kMsgAccountBlank[] = L"登录账号不能为纯空格！";
const wchar_t kMsgAccountInvalid[] = L"登陆账号不合法！";
const wchar_t kMsgPasswordEmpty[] = L"登录密码不能为空！";
const wchar_t kMsgKeyFileMissing[] = L"密钥文件不存在！";
const wchar_t kMsgPortEmpty[] = L"端口不能为空！";
const wchar_t kMsgPortInvalid[] = L"端口必须在1到65535之间！";
const wchar_t kMsgNameHasBlank[] = L"服务器名称中不能包含空格！";
const wchar_t kMsgNameInvalid[] = L"服务器名称格式不正确！";
const wchar_t kMsgProxyIpEmpty[] = L"代理服务器IP不能为空！";
const wchar_t kMsgProxyIpInvalid[] = L"服代理务器IP不合法！";
const wchar_t kMsgProxyPasswordEmpty[] = L"密码不能为空！";
const wchar_t kMsgProxyPortInvalid[] = L"代理端口必须在1到65535之间！";

namespace {

// The four patterns, each matched against the whole text. Digits are spelled [0-9]: \d of a wide
// regex may take other scripts' digits.
const std::wregex& IpPattern() {
  // Compiled on the first call and kept, since building a wregex is slow. Each number takes the
  // branch for 250-255, 200-249, 100-199 or 0-99, so 256 and 01 fit none and the match fails.
  static const std::wregex re(
      L"((25[0-5]|2[0-4][0-9]|((1[0-9]{2})|([1-9]?[0-9])))\\.){3}"
      L"(25[0-5]|2[0-4][0-9]|((1[0-9]{2})|([1-9]?[0-9])))");
  return re;
}
const std::wregex& ServerNamePattern() {
  static const std::wregex re(L"[-a-zA-Z0-9_\u4E00-\u9FA5\\.\\[\\]\\{\\}\\(\\)@#]+");
  return re;
}
const std::wregex& WindowsAccountPattern() {
  static const std::wregex re(L"[-a-zA-Z0-9_\u4E00-\u9FA5]+");
  return re;
}
const std::wregex& LinuxAccountPattern() {
  static const std::wregex re(L"[-a-zA-Z0-9_]+");
  return re;
}

bool FullMatch(const std::wstring& text, const std::wregex& re) {
  return std::regex_match(text, re);
}

}  // namespace

bool MatchesIp(const std::wstring& text) { return FullMatch(text, IpPattern()); }
bool MatchesServerName(const std::wstring& text) { return FullMatch(text, ServerNamePattern()); }
bool MatchesWindowsAccount(const std::wstring& text) {
  return FullMatch(text, WindowsAccountPattern());
}
bool MatchesLinuxAccount(const std::wstring& text) {
  return FullMatch(text, LinuxAccountPattern());
}

std::wstring TrimSpaces(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L' ');
  // Without this test a text of blanks alone would reach substr with npos, which throws.
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(L' ');
  return text.substr(first, last - first + 1);
}

int ParsePortDigits(const std::wstring& text) {
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    value = value * 10 + (c - L'0');
    // Tested after every digit, so value never exceeds 655359 and the int cannot overflow. 22ab
    // gives 22, ab gives 0 and 65536 gives -1.
    if (value > 65535) return -1;
  }
  return value;
}

int VncPortFromNumber(int number) { return number >= 0 && number < 100 ? number + 5900 : number; }

FieldCheck CheckServerIp(const std::wstring& ip) {
  if (ip.empty()) return FieldCheck::Fail(kMsgIpEmpty);
  if (!MatchesIp(ip)) return FieldCheck::Fail(kMsgIpInvalid);
  return FieldCheck::Pass();
}

FieldCheck CheckAccount(int kind, const std::wstring& account, std::wstring* trimmed) {
  *trimmed = TrimSpaces(account);
  // Kind 3 passes only after trimmed is written, so the caller can read it on every outcome.
  if (kind == 3) return FieldCheck::Pass();
  if (account.empty()) return FieldCheck::Fail(kMsgAccountEmpty);
  if (trimmed->empty()) return FieldCheck::Fail(kMsgAccountBlank);
  // Kinds other than 1 and 3 are held to the narrower Linux pattern, which has no CJK range.
  const bool fits = kind == 1 ? MatchesWindowsAccount(*trimmed) : MatchesLinuxAccount(*trimmed);
  return fits ? FieldCheck::Pass() : FieldCheck::Fail(kMsgAccountInvalid);
}

FieldCheck CheckPassword(const std::wstring& password, bool needed) {
  return needed && password.empty() ? FieldCheck::Fail(kMsgPasswordEmpty) : FieldCheck::Pass();
}

FieldCheck CheckPortText(const std::wstring& text, bool vnc, int* port) {
  *port = 0;
  if (text.empty()) return FieldCheck::Fail(kMsgPortEmpty);
  const int number = ParsePortDigits(text);
  // A VNC field's 0 is display 0 (port 5900), as the edit road reads it; no digits is no port.
  const bool display0 = vnc && number == 0 && text[0] == L'0';
  // Both 0 and the overflow mark -1 are below 1. For VNC, 0 becomes 5900, 1 becomes 5901 and 5901
  // stays; ab also parses to 0 but fails, as its first character is not 0. On failure port remains
  // 0.
  if (number < 1 && !display0) return FieldCheck::Fail(kMsgPortInvalid);
  *port = vnc ? VncPortFromNumber(number) : number;
  return FieldCheck::Pass();
}

FieldCheck CheckStoredPort(int port) {
  if (port == 0) return FieldCheck::Fail(kMsgPortEmpty);
  if (port < 1 || port > 65535) return FieldCheck::Fail(kMsgPortInvalid);
  return FieldCheck::Pass();
}

FieldCheck CheckServerName(const std::wstring& name, std::wstring* trimmed) {
  *trimmed = TrimSpaces(name);
  if (trimmed->empty()) return FieldCheck::Pass();
  // The pattern refuses a blank too; testing for it first gives the more exact message.
  if (trimmed->find(L' ') != std::wstring::npos) return FieldCheck::Fail(kMsgNameHasBlank);
  if (!MatchesServerName(*trimmed)) return FieldCheck::Fail(kMsgNameInvalid);
  return FieldCheck::Pass();
}

FieldCheck CheckProxy(const ProxyFields& proxy) {
  if (!proxy.in_use) return FieldCheck::Pass();
  if (proxy.ip.empty()) return FieldCheck::Fail(kMsgProxyIpEmpty);
  if (!MatchesIp(proxy.ip)) return FieldCheck::Fail(kMsgProxyIpInvalid);
  if (proxy.password.empty()) return FieldCheck::Fail(kMsgProxyPasswordEmpty);
  if (proxy.account.empty()) return FieldCheck::Fail(kMsgAccountEmpty);
  // An empty proxy port stays 0 as before; a number past 65535 is refused.
  if (ParsePortDigits(proxy.port) < 0) return FieldCheck::Fail(kMsgProxyPortInvalid);
  return FieldCheck::Pass();
}

}  // namespace mvrdo
