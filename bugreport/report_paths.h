// The reporter's rules, over the foundation's path guard, for the two paths the crash record
// names: the dump to upload and the program to start again. The record arrives on the command
// line, so either path may name anything; the reporter only ever reads a dump the launcher
// could have written and only starts a program that sits beside the reporter itself.
#pragma once

#include <string>

#include "foundation/product/crash_report_args.h"

namespace bugreport {

// Folders the record's paths must stay in, each absolute with a trailing backslash.
struct ReportFolders {
  std::wstring reporter_dir;   // the reporter's own folder (the product's install folder)
  std::wstring user_dump_dir;  // the launcher's per-user dump folder; may be empty
};

// The reporter's own folder and the launcher's per-user dump folder of this process.
ReportFolders CurrentReportFolders();

// Paths of a record that passed the guard; a refused or empty path is empty here.
struct VettedPaths {
  std::wstring dump_path;     // a "*.dmp" file directly in reporter_dir + "dump\" or user_dump_dir
  std::wstring program_path;  // a "*.exe" file directly in reporter_dir
};

// The check the report window calls before it uploads or restarts anything: converts the
// record's UTF-8 paths and keeps each only when it passes the rule above. Only the text is
// judged (whether the file exists is the caller's business). A path is refused when it is
// not a plain "X:\..." path (relative, UNC, "\\?\" or "\\.\" forms), holds "." or ".."
// components, empty components, forward slashes, a second colon (streams), wildcards or
// control characters, has a component ending in a dot or a space or naming a DOS device
// ("NUL.dmp"), or resolves elsewhere.
VettedPaths VetReportPaths(const quenta::product::CrashReportArgs& record,
                           const ReportFolders& folders);

// The two rules on wide paths; the resolved path, or empty when refused.
std::wstring VetDumpPath(const std::wstring& path, const ReportFolders& folders);
std::wstring VetProgramPath(const std::wstring& path, const ReportFolders& folders);

}  // namespace bugreport
