// The reporter's controller: the crash record read from the command line, the machine facts
// of the report and the subject the report window attaches to. One per process.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/core/locks_subject.h"
#include "foundation/core/machine_info.h"
#include "foundation/product/crash_report_args.h"

namespace bugreport {

// All arguments after the program name, as CommandLineToArgvW splits `commandLine`, joined in
// order without separators. The launcher passes its record as one argument, so the result is
// that argument; a record split by blanks outside quotes is put back together. Empty when
// there are no arguments or the line cannot be split.
std::wstring JoinCommandLineArguments(const wchar_t* commandLine);

class CUIModuleController {
 public:
  // The one controller of the program; made on first use, safe from any thread. Never null.
  // The window base reaches its subject through this form (window_base/window_impl_wrap.h).
  static CUIModuleController* Instance();
  CUIModuleController(const CUIModuleController&) = delete;
  CUIModuleController& operator=(const CUIModuleController&) = delete;

  // Reads the launcher's record (UTF-8 JSON). False, and the record untouched, when the text
  // is not a JSON object or carries none of the record's values (nothing to report or
  // restart). Members missing or of the wrong type read as empty, numbers as their text.
  bool ParseCommandLine(const std::string& text);
  const quenta::product::CrashReportArgs& record() const { return record_; }

  // The machine hash sent as "cpu_id" (see CpuIdHashOf); lists the adapters again each call.
  // UI thread, like the machine facts it fills.
  std::string GetCpuIdHash();

  HINSTANCE module() const { return module_; }
  void set_module(HINSTANCE module) { module_ = module; }
  CMVSubject* subject() { return &subject_; }
  MachineFacts& machine_facts() { return facts_; }

 private:
  CUIModuleController() = default;

  HINSTANCE module_ = nullptr;
  MachineFacts facts_;
  CMVSubject subject_;
  quenta::product::CrashReportArgs record_;
};

}  // namespace bugreport
