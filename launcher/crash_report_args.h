// The crash record that the launcher hands to the error reporter, and its command-line form.
//
// The launcher writes the record as one compact JSON object and passes it as ONE command-line
// argument, quoted by the standard Windows rules; the reporter joins its arguments and parses
// the text back. Both sides use this unit, so what one writes the other reads exactly.
#pragma once

#include <string>

namespace launcher {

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

// The reporter's parameters for a record: the JSON text as one quoted argument.
std::wstring CrashReportCommandLine(const CrashReportArgs& args);

// The per-user folder that takes dumps when the program's own folder is not writable
// ("<local application data>\Quenta\dump\"); empty when the system cannot name it.
std::wstring UserDumpFolder();

}  // namespace launcher
