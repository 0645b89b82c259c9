// The crash record that the launcher hands to the error reporter, and its command-line form.
//
// The launcher writes the record as one compact JSON object and passes it as ONE command-line
// argument, quoted by the standard Windows rules; the reporter joins its arguments and parses
// the text back. Both sides use this unit, so what one writes the other reads exactly.
#pragma once

#include <string>

namespace quenta::product {

struct CrashReportArgs {
  std::string dump_time;  // "YYYY-MM-DD hh:mm:ss", local time of the crash
  std::string user_id;    // the signed-in user at the time of the crash; may be empty
  std::string filepath;   // UTF-8 path of the minidump; empty when none could be written
  std::string appname;    // UTF-8 path of the program to restart
  std::string modelname;  // file name of the faulting module; may be empty
};

// Compact JSON (no whitespace, no trailing line end), members in byte order of their names.
std::string CrashReportToJson(const CrashReportArgs& args);

// Reads a record. False (and `out` untouched) when the text is not a JSON object. A missing
// member or one of the wrong type reads as empty; numbers and booleans read as their text.
bool ParseCrashReportJson(const std::string& text, CrashReportArgs* out);

// Quotes one argument so that CommandLineToArgvW yields exactly `arg` back.
std::wstring QuoteCommandLineArgument(const std::wstring& arg);
// The same, appended to `out` in place (no copy of `arg` is made: callers that quote secrets wipe
// `out` afterwards; reserve its room first so it never moves).
void AppendQuotedCommandLineArgument(const wchar_t* arg, size_t length, std::wstring* out);

// The reporter's parameters for a record: the JSON text as one quoted argument.
std::wstring CrashReportCommandLine(const CrashReportArgs& args);

// The reporter's parameters for a record, written on the crash path into buffers made at
// start-up: the fixed member (appname) is escaped once, and the text buffers are reserved, so a
// record whose other values together stay within `reserve` bytes composes without allocating.
// Compose gives exactly CrashReportCommandLine of the same record. One caller at a time.
class PreparedCrashCommandLine {
 public:
  // `appname`: the UTF-8 path of the program to restart.
  explicit PreparedCrashCommandLine(const std::string& appname, size_t reserve = 4096);
  PreparedCrashCommandLine(const PreparedCrashCommandLine&) = delete;
  PreparedCrashCommandLine& operator=(const PreparedCrashCommandLine&) = delete;

  // The parameters for the record of the fixed appname and these zero-terminated UTF-8 values
  // (null reads as empty). The text stays valid until the next call.
  const std::wstring& Compose(const char* dump_time, const char* user_id, const char* filepath,
                              const char* modelname);

 private:
  std::string appname_json_;  // appname as a quoted JSON string
  std::string json_;
  std::wstring wide_;
  std::wstring line_;
};

// The per-user folder that takes dumps when the program's own folder is not writable
// ("<local application data>\Quenta\dump\"); empty when the system cannot name it.
std::wstring UserDumpFolder();

}  // namespace quenta::product
