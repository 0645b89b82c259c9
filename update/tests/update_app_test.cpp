// The updater program's pure decisions: its command line, what start-up does per mode, and the
// progress rule of a download.
#include "update/app/update_app.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>

#include "tests/support/test_support.h"

namespace update_app {
namespace {

using quenta::test::Narrow;

// The joined text as the program makes it: through the real Windows argument parser.
std::wstring JoinedFromCommandLine(const std::wstring& arguments) {
  // The program path is quoted because it contains a space; unquoted, the parser would split it
  // and the rest of the path would look like arguments.
  const std::wstring command = L"\"C:\\Program Files\\Quenta\\update.exe\" " + arguments;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(command.c_str(), &argc);
  const std::wstring joined = JoinArguments(argc, argv);
  // CommandLineToArgvW puts the pointers and their strings in one block that the caller frees with
  // LocalFree. The joined text is a string of its own by then.
  LocalFree(argv);
  return joined;
}

// The joined text is split at its first comma: the part before it must be exactly one known option
// in either case, and the rest is the user id. So "-u,12,34" gives the user "12,34", while "x,-uf"
// fails because "x" is no option.
TEST(UpdateCommandLine, OptionsAndUserIds) {
  const struct {
    const char* label;
    // The length limit covers the whole joined text: "-u," plus 256 digits makes 259 characters
    // and passes, one digit more makes 260 and is refused.
    std::wstring arguments;
    bool matched;
    int mode;
    // Separates "-u," from "-u": both give an empty user id, but only the first has a comma and so
    // counts as naming a user.
    bool hasUserId;
    std::wstring userId;
  } cases[] = {
      {"check", L"-c", true, UPDATE_MODE_Check, false, L""},
      {"silent check", L"-uf", true, UPDATE_MODE_Auto, false, L""},
      {"silent check in capitals with a user", L"-UF,4711", true, UPDATE_MODE_Auto, true, L"4711"},
      {"update", L"-u", true, UPDATE_MODE_Update, false, L""},
      {"update with an empty user", L"-u,", true, UPDATE_MODE_Update, true, L""},
      {"repair", L"-f", true, UPDATE_MODE_Repair, false, L""},
      {"install with a user", L"-install,777", true, UPDATE_MODE_Install, true, L"777"},
      {"user id with a comma keeps the rest", L"-u,12,34", true, UPDATE_MODE_Update, true,
       L"12,34"},
      {"quoted option", L"\"-f\"", true, UPDATE_MODE_Repair, false, L""},
      {"two options join into none", L"-c -u", false, 0, false, L""},
      {"option behind the comma", L"x,-uf", false, 0, false, L""},
      {"unknown", L"-x", false, 0, false, L""},
      {"empty", L"", false, 0, false, L""},
      {"prefix only", L"-", false, 0, false, L""},
      {"longer option", L"-ufx", false, 0, false, L""},
      {"259 characters fit", L"-u," + std::wstring(256, L'9'), true, UPDATE_MODE_Update, true,
       std::wstring(256, L'9')},
      {"260 characters do not", L"-u," + std::wstring(257, L'9'), false, 0, false, L""},
      {"a huge argument list", std::wstring(40000, L'a'), false, 0, false, L""},
  };
  for (const auto& c : cases) {
    UpdateCommandLine parsed;
    // A marker that shows whether a refused command line wrote to the result. The mode of a
    // refused row is filler and is not compared.
    parsed.userId = L"untouched";
    const bool matched = ParseUpdateCommandLine(JoinedFromCommandLine(c.arguments), &parsed);
    EXPECT_EQ(matched, c.matched) << c.label;
    if (!c.matched) {
      EXPECT_EQ(parsed.userId, L"untouched") << c.label;
      continue;
    }
    EXPECT_EQ(parsed.mode, c.mode) << c.label;
    EXPECT_EQ(parsed.hasUserId, c.hasUserId) << c.label;
    EXPECT_EQ(Narrow(parsed.userId), Narrow(c.userId)) << c.label;
  }
}

// Two steps are tested together: InitNeedsFileCheck says whether the files have to be examined,
// and DecideInitAction takes the outcome of that examination as intact.
TEST(UpdateStartUp, DecisionPerModeAndResult) {
  const struct {
    const char* label;
    int mode;
    bool startOk;
    // For a silent check with intact files, 0 ends the program, 1 relaunches it as an update and
    // another value such as 7 does nothing.
    int needUpdate;
    // Damage outranks a newer version: a silent check with needUpdate 1 and intact false asks for
    // a repair and does not relaunch.
    bool intact;
    // In these rows a silent check needs the files examined whether or not the service answered;
    // check and update need it when the service is down. Install and repair go without it.
    bool needsCheck;
    InitAction action;
  } cases[] = {
      {"install sends reports", UPDATE_MODE_Install, false, 0, false, false,
       InitAction::kSendInstallReports},
      {"repair without service", UPDATE_MODE_Repair, false, 1, true, false,
       InitAction::kNetworkErrorClose},
      {"silent check, service down, intact", UPDATE_MODE_Auto, false, 0, true, true,
       InitAction::kExitNoUpgrade},
      {"silent check, service down, damaged", UPDATE_MODE_Auto, false, 0, false, true,
       InitAction::kAskRepair},
      {"check, service down, intact", UPDATE_MODE_Check, false, 0, true, true,
       InitAction::kExitNoUpgrade},
      {"update copy, service down, intact", UPDATE_MODE_Update, false, 0, true, true,
       InitAction::kExitNoUpgrade},
      {"silent check, current", UPDATE_MODE_Auto, true, 0, true, true, InitAction::kExitNoUpgrade},
      {"silent check, newer", UPDATE_MODE_Auto, true, 1, true, true, InitAction::kRelaunchUpdate},
      {"silent check, newer but damaged", UPDATE_MODE_Auto, true, 1, false, true,
       InitAction::kAskRepair},
      {"silent check, odd flag", UPDATE_MODE_Auto, true, 7, true, true, InitAction::kNothing},
      {"check", UPDATE_MODE_Check, true, 1, false, false, InitAction::kShowSearchPage},
      {"update copy", UPDATE_MODE_Update, true, 1, false, false, InitAction::kShowNewVersionPage},
      {"repair copy", UPDATE_MODE_Repair, true, 0, false, false, InitAction::kRepair},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InitNeedsFileCheck(c.mode, c.startOk), c.needsCheck) << c.label;
    // Compared as numbers so that a failure prints readable values for the enum.
    EXPECT_EQ(static_cast<int>(DecideInitAction(c.mode, c.startOk, c.needUpdate, c.intact)),
              static_cast<int>(c.action))
        << c.label;
  }
}

// The download fills the bar up to 80. The percentage is (finished + done) * 80 / all, so 100
// bytes of a second file after a first of 500 give 600 * 80 / 1000 = 48.
TEST(UpdateProgress, PercentRule) {
  const struct {
    const char* label;
    // done and total come from the current file's notice, finished is the size of the files before
    // it, and all is the size of the whole list. When all is 0 the notice's total is the base and
    // finished is left out: 500 * 80 / 500 = 80, where adding finished would give 160.
    ULONGLONG done, total, finished, all;
    // -1 means that the bar keeps its position: nothing done, no total in the notice, or a result
    // above 80. A small start is raised to 5, as with 25 of 1000 bytes, which works out at 2.
    int expected;
  } cases[] = {
      {"a tenth of 1000 bytes", 100, 1000, 0, 1000, 8},
      {"half", 500, 1000, 0, 1000, 40},
      {"all", 1000, 1000, 0, 1000, 80},
      {"small first step shows 5", 25, 1000, 0, 1000, 5},
      {"nothing done yet", 0, 1000, 0, 1000, -1},
      {"no total in the notice", 10, 0, 0, 1000, -1},
      {"second file counts the first", 100, 500, 500, 1000, 48},
      {"above 80 leaves the bar", 2000, 2000, 0, 1000, -1},
      {"no known total uses the notice's", 250, 1000, 0, 0, 20},
      {"no known total, second file", 500, 500, 500, 0, 80},
      {"beyond 4 GiB", 3000000000ULL, 6000000000ULL, 0, 6000000000ULL, 40},
  };
  // The last row needs 64-bit arithmetic: 3000000000 * 80 does not fit in 32 bits, and neither
  // does the total.
  for (const auto& c : cases)
    EXPECT_EQ(DownloadPercent(c.done, c.total, c.finished, c.all), c.expected) << c.label;
}

}  // namespace
}  // namespace update_app
