// Starts a reporter the way the launcher's crash handler does: the program's quoted path, a
// blank and the record as one quoted argument, given to CreateProcessW.
//   qvbugreport_starter.exe REPORTER RECORD_FILE
// RECORD_FILE holds the record's UTF-8 JSON. Waits up to 120 s for the reporter and exits with
// its exit code (259 when it still runs, 1000 when it did not start, 1001 on bad arguments).
#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "foundation/product/crash_report_args.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 3) return 1001;
  const std::wstring reporter = argv[1];
  std::ifstream file(argv[2], std::ios::binary);
  LocalFree(argv);
  std::stringstream text;
  text << file.rdbuf();
  quenta::product::CrashReportArgs record;
  if (!quenta::product::ParseCrashReportJson(text.str(), &record)) return 1001;

  std::wstring command = quenta::product::QuoteCommandLineArgument(reporter) + L" " +
                         quenta::product::CrashReportCommandLine(record);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(reporter.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    return 1000;
  }
  const quenta::ScopedHandle thread(pi.hThread);
  const quenta::ScopedHandle process(pi.hProcess);
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.get(), 120000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.get(), &code);
  }
  return static_cast<int>(code);
}
