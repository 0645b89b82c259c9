// The login window's field checks, free of windows: each takes the texts a page holds and
// answers (ok, message). The messages are the ones the window shows in its status line.
#pragma once

#include <string>

namespace mvrdo {

// The outcome of one check: `message` is null when ok.
struct FieldCheck {
  bool ok = true;
  const wchar_t* message = nullptr;
  static FieldCheck Pass() { return {}; }
  static FieldCheck Fail(const wchar_t* text) { return {false, text}; }
};

// Whole-text matches of the four patterns (IpPattern, ServerNamePattern, WindowsAccountPattern,
// LinuxAccountPattern).
bool MatchesIp(const std::wstring& text);              // dotted IPv4, no leading zeros
bool MatchesServerName(const std::wstring& text);      // ASCII, CJK ideographs, -_.[]{}()@#
bool MatchesWindowsAccount(const std::wstring& text);  // ASCII letters, digits, -_ and CJK
bool MatchesLinuxAccount(const std::wstring& text);    // ASCII letters, digits, -_

// Leading and then trailing U+0020 removed; other white space stays.
std::wstring TrimSpaces(const std::wstring& text);

// Leading ASCII digits as a number; 0 without digits; -1 past 65535 (no value wraps or cuts).
int ParsePortDigits(const std::wstring& text);
// A VNC port below 100 is a display number.
int VncPortFromNumber(int number);

// The page's kinds: 1 Windows (RDP), 2 Linux (SSH), 3 VNC.
FieldCheck CheckServerIp(const std::wstring& ip);
// `trimmed` gets the account without leading and trailing blanks. VNC needs no account.
FieldCheck CheckAccount(int kind, const std::wstring& account, std::wstring* trimmed);
FieldCheck CheckPassword(const std::wstring& password, bool needed);
// A port field: empty fails, a number outside 1-65535 fails; `port` gets the value (VNC
// display numbers 0-99 made ports 5900-5999 when `vnc`).
FieldCheck CheckPortText(const std::wstring& text, bool vnc, int* port);
// A stored port (the edit road): 0 counts as empty.
FieldCheck CheckStoredPort(int port);
// `trimmed` gets the name without leading and trailing blanks; an empty name passes.
FieldCheck CheckServerName(const std::wstring& name, std::wstring* trimmed);

// The proxy of the SSH advanced page, checked before anything is written.
struct ProxyFields {
  bool in_use = false;
  std::wstring ip;
  std::wstring port;
  std::wstring account;
  std::wstring password;
};
FieldCheck CheckProxy(const ProxyFields& proxy);

// Texts.
extern const wchar_t kMsgIpEmpty[];
extern const wchar_t kMsgIpInvalid[];
extern const wchar_t kMsgAccountEmpty[];
extern const wchar_t kMsgAccountBlank[];
extern const wchar_t kMsgAccountInvalid[];
extern const wchar_t kMsgPasswordEmpty[];
extern const wchar_t kMsgKeyFileMissing[];
extern const wchar_t kMsgPortEmpty[];
extern const wchar_t kMsgPortInvalid[];
extern const wchar_t kMsgNameHasBlank[];
extern const wchar_t kMsgNameInvalid[];
extern const wchar_t kMsgProxyIpEmpty[];
extern const wchar_t kMsgProxyIpInvalid[];
extern const wchar_t kMsgProxyPasswordEmpty[];
extern const wchar_t kMsgProxyPortInvalid[];

}  // namespace mvrdo
