// The start-up road of qvbugreport: single instance, the crash record from the command line,
// COM, the skin and the report window's message loop.
#pragma once

#include <windows.h>

namespace bugreport {

// Icon resource of the program's window.
constexpr int kReportIconId = 108;
// The named event that keeps one reporter running.
constexpr wchar_t kSingleInstanceEvent[] = L"mvbugreport";

// Runs the reporter of this process's command line; always returns 0 (the program's exit
// code). Without a readable record, or when another reporter runs, no window is made.
int RunReporter(HINSTANCE instance);

}  // namespace bugreport
