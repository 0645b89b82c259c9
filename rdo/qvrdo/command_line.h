// qvrdo's command line: one JSON record (account, window position, an optional server) and the
// pure steps of the start-up road that work on it. No window, no database, no global state.
#pragma once

#include <string>

#include "rdo/session_store/server_history.h"

namespace mvrdo {

// What the command line gave. The entry owns its record.
struct CommandLineRecord {
  bool show_login = false;  // info.showlogin is exactly "true"
  int x = 0;                // screen point to centre the first window on; 0: not given
  int y = 0;
  std::string bk_image;  // info.BkImage (UTF-8)
  // The start-up entry: ostype 0, protocol 0, no record, id -1 until a record parsed; then an
  // RDP record, filled from "server" when show_login is set.
  ServerHistoryEntry entry;
};

// Parses the UTF-8 text into `record`. True exactly when it parsed and info.showlogin is
// "true". A text that is no JSON changes nothing; a member of the wrong JSON type is treated as
// missing (never throws).
bool ParseCommandLineRecord(const std::string& utf8, CommandLineRecord* record);

// How PrepareLoginEntry treats the port the start-up entry gives.
enum class GivenPort {
  kResetUsual,  // the command line: 22 and 3389 count as "no choice", whoever gave them
  kKeep,        // a forwarded request: a port it gives stays; only a stored 22 or 3389 is reset
};

// The entry the login window starts with, for a start-up entry whose record has an IP.
// `stored` is the history's entry for that IP, or null when the history has none. A port of 22
// or 3389 (see GivenPort) counts as "no choice" and gets the protocol's default; a stored SSH2
// choice survives a request for SSH; an empty account gets the protocol's usual one.
ServerHistoryEntry PrepareLoginEntry(const ServerHistoryEntry& startup,
                                     const ServerHistoryEntry* stored,
                                     GivenPort rule = GivenPort::kResetUsual);

// True when the UTF-8 text is a command-line record whose "server" names an IP: a hand-over
// that asks to open a server.
bool RecordNamesServer(const std::string& utf8);

// The raw command line as it may go to a log or the debugger: the record parsed, the value of
// every "pwd" member (at any depth, of any type, however its key is escaped) replaced by "***",
// and written again as compact JSON (members in name order; text after the record and comments
// are dropped). A text that is no JSON comes back only as its length; an empty text as empty.
std::wstring RedactCommandLine(const std::wstring& text);

}  // namespace mvrdo
