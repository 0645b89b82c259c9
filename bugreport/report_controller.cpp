/*
 * Joins the command-line arguments into one text, parses it as the crash record and keeps the
 * record in the one controller, so parsing has to run before record() holds anything.
 */
#include "bugreport/report_controller.h"

#include <shellapi.h>

#include "bugreport/report_facts.h"

namespace bugreport {

std::wstring JoinCommandLineArguments(const wchar_t* commandLine) {
  if (!commandLine || !*commandLine) return std::wstring();
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(commandLine, &count);
  if (!args) return std::wstring();
  std::wstring joined;
  // Starts at 1 to skip the program name; "ab" and "cd" give "abcd", without the blank that parted
  // them.
  for (int i = 1; i < count; ++i) joined += args[i];
  LocalFree(args);
  return joined;
}

CUIModuleController* CUIModuleController::Instance() {
  // A function-local static is made once, under the runtime's own lock.
  static CUIModuleController controller;
  return &controller;
}

bool CUIModuleController::ParseCommandLine(const std::string& text) {
  quenta::product::CrashReportArgs parsed;
  if (!quenta::product::ParseCrashReportJson(text, &parsed)) return false;
  // One non-empty value is enough, so a record can pass without a dump path.
  if (parsed.dump_time.empty() && parsed.user_id.empty() && parsed.filepath.empty() &&
      parsed.appname.empty() && parsed.modelname.empty()) {
    return false;
  }
  record_ = parsed;
  return true;
}

std::string CUIModuleController::GetCpuIdHash() {
  return CpuIdHashOf(MachineFacts::GetMachineId(), GetFirstMacOrError(facts_));
}

}  // namespace bugreport
