// The updater program's decisions, free of windows and of the network: the command line, what
// the window's start-up does for a mode, and the progress rule of a download. Pure functions,
// any thread.
#pragma once

#include <windows.h>

#include <string>

#include "update/modulecontroller/UpdateInfo.h"

namespace update_app {

// Exit code the launcher waits for: the installed files are intact and nothing is to apply.
constexpr int UPDATE_EXIT_NoUpgrade = 40;
// Every other end of the program.
constexpr int kExitDone = 0;
// Nothing was applied although something had to be: the elevation was declined or the
// updater that applies could not be started.
constexpr int kExitFailed = 1;

// The longest joined command line taken (the rest of a 260-character buffer is its end).
constexpr size_t kMaxCommandLine = 259;

// The program's arguments after its name, joined without separators.
std::wstring JoinArguments(int argc, wchar_t** argv);

struct UpdateCommandLine {
  int mode = UPDATE_MODE_Check;
  bool hasUserId = false;  // a comma was given: userId holds what follows it (maybe empty)
  std::wstring userId;
};

// Splits the joined text at its first comma (option, user id) and matches the option without
// regard to case against "-c", "-uf", "-u", "-f" and "-install". False (out untouched) for no
// match, an empty text, or a text longer than kMaxCommandLine.
bool ParseUpdateCommandLine(const std::wstring& joined, UpdateCommandLine* out);

// What the window's start-up does once it knows the mode and the version query's result.
enum class InitAction {
  kSendInstallReports,  // the install mode: reports, then exit 0
  kNetworkErrorClose,   // repair mode without an answer: tell the user, close
  kExitNoUpgrade,       // intact and nothing newer: exit 40
  kAskRepair,           // damaged files: ask, then relaunch "-f" or close
  kRelaunchUpdate,      // a newer version in the silent check: relaunch "-u", exit 0
  kShowSearchPage,      // the interactive check: search page, ask again (notice 6)
  kShowNewVersionPage,  // the temporary copy's update mode
  kRepair,              // the temporary copy's repair mode: download or reuse, then apply
  kNothing,             // a need-update flag of another value: stay
};

// Whether the decision needs the installed-file check.
bool InitNeedsFileCheck(int mode, bool startOk);

// The decision. `filesIntact` is read only where InitNeedsFileCheck says so.
InitAction DecideInitAction(int mode, bool startOk, int needUpdate, bool filesIntact);

// The progress bar's new value for a progress notice, or -1 to leave it. The download fills
// the bar from 5 to 80: (done + finishedBytes) / totalBytes * 80, at least 5, unchanged above
// 80. A notice with a zero count changes nothing; without a known total (totalBytes 0) the
// notice's own total stands in (finishedBytes + total), so nothing divides by zero.
int DownloadPercent(ULONGLONG done, ULONGLONG total, ULONGLONG finishedBytes, ULONGLONG totalBytes);

}  // namespace update_app
