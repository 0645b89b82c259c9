// The package runner with the tests' signed copies of the recording package: what runs, what
// the window is told, and how a stop ends the wait.
#include "update/app/package_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/hash.h"
#include "foundation/core/process_util.h"
#include "foundation/core/string_util.h"
#include "tests/support/test_support.h"

namespace update_app {
namespace {

using quenta::test::BuildPath;
using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;

// Passed to Start as the message to post and used as both ends of the PeekMessageW filter, so
// other messages of the window are never counted as wake-ups.
constexpr UINT kDone = WM_APP + 0x113;

std::wstring Signed(const wchar_t* name) {
  return BuildPath(std::wstring(L"update/signing/") + name);
}

using quenta::test::Exists;

// A message-only window of this thread, for the runner's wake-up.
class MessageWindow {
 public:
  // HWND_MESSAGE keeps the window off the screen and out of broadcasts. Its messages land in the
  // queue of the creating thread, so TakeWakeUps has to run on the thread that built this object.
  MessageWindow()
      : hwnd_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                              nullptr)) {}
  ~MessageWindow() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  }
  HWND get() const { return hwnd_; }

  // Takes the wake-ups that arrive within ms, returning early once `enough` have come.
  int TakeWakeUps(DWORD ms, int enough) {
    // The queue is drained before the clock is read, so a message that is already waiting counts
    // even when the time is up. Draining stops at `enough`; a surplus message stays queued and
    // shows up in the next call, which is how a second wake-up would be found.
    int count = 0;
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
      MSG msg;
      while (count < enough && PeekMessageW(&msg, hwnd_, kDone, kDone, PM_REMOVE)) ++count;
      const ULONGLONG now = GetTickCount64();
      if (count >= enough || now >= end) return count;
      // Sleeps for the time left or until a message is posted. The return above ensures now < end,
      // so the unsigned difference cannot wrap.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_POSTMESSAGE);
    }
  }

 private:
  HWND hwnd_;
};

// A copy of a signed recording package in its own folder, ending with exit code 7 (so it
// writes nothing to the product's key).
std::wstring PlacePackage(const ScopedTempDir& temp, const wchar_t* source, const wchar_t* name) {
  // The recording program looks for its control files beside itself, so the copy and its exit code
  // must share a folder. An empty result means that one of the two could not be written.
  const std::wstring package = temp.Join(name);
  if (!CopyFileW(Signed(source).c_str(), package.c_str(), FALSE)) return std::wstring();
  if (!WriteFileBytes(temp.Join(L"package.exitcode"), "7")) return std::wstring();
  return package;
}

// A refused package still gives one wake-up and an outcome; its exit code then stays STILL_ACTIVE,
// because no process ever supplied one.
TEST(PackageRunner, RunsOnlyACheckedPackageAndTellsTheWindowOnce) {
  const struct {
    const char* label;
    const wchar_t* package;
    bool wrongCrc;
    PackageVerdict verdict;
    DWORD exitCode;
  } cases[] = {
      {"the publisher's package", L"package_good.exe", false, PackageVerdict::kOk, 7},
      {"another publisher", L"package_other.exe", false, PackageVerdict::kOtherPublisher,
       STILL_ACTIVE},
      {"CRC mismatch", L"package_good.exe", true, PackageVerdict::kCrcMismatch, STILL_ACTIVE},
  };
  for (const auto& c : cases) {
    ScopedTempDir temp;
    MessageWindow window;
    ASSERT_NE(window.get(), nullptr);
    const std::wstring package = PlacePackage(temp, c.package, L"setup.exe");
    ASSERT_FALSE(package.empty()) << c.label;
    // The checksum is passed as decimal text and taken from the copy, so the other publisher's
    // package has a matching CRC and can be refused for its signer alone. Appending a digit turns,
    // say, 123 into 1231, which no longer matches.
    std::wstring crc = UIntToString(FileCrc32(package));
    if (c.wrongCrc) crc += L"1";

    PackageRunner runner;
    PackageOutcome outcome;
    EXPECT_FALSE(runner.TakeOutcome(&outcome)) << c.label << ": nothing has run";
    runner.Start(window.get(), kDone, package, crc, Signed(L"update_signed.exe"));
    // The minute is an upper bound, as the call returns at the first message. The outcome is taken
    // after the wake-up, in the order a real window would follow.
    ASSERT_EQ(window.TakeWakeUps(60000, 1), 1) << c.label;
    ASSERT_TRUE(runner.TakeOutcome(&outcome)) << c.label;
    EXPECT_EQ(Narrow(PackageVerdictText(outcome.verdict)), Narrow(PackageVerdictText(c.verdict)))
        << c.label;
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.label;
    EXPECT_FALSE(runner.TakeOutcome(&outcome)) << c.label << ": an outcome is taken once";
    EXPECT_EQ(window.TakeWakeUps(300, 1), 0) << c.label << ": one wake-up per run";

    // A package that runs creates this file before anything else, so an empty text means that it
    // was not started. The quote before -ss shows that the path is quoted and the switch stands
    // outside it.
    const std::string calls = ReadFileBytes(temp.Join(L"package.calls.txt"));
    if (c.verdict == PackageVerdict::kOk) {
      EXPECT_NE(calls.find("setup.exe\" -ss"), std::string::npos) << c.label << ": " << calls;
    } else {
      EXPECT_TRUE(calls.empty()) << c.label << ": a refused package never runs";
    }
  }
}

TEST(PackageRunner, StopEndsTheWaitAndLeavesThePackageRunning) {
  // A name of its own, because the search and the clean-up at the end go by process name and must
  // not meet another test's setup.exe.
  const std::wstring name = L"runner_sleeper.exe";
  ScopedTempDir temp;
  MessageWindow window;
  ASSERT_NE(window.get(), nullptr);
  const std::wstring package = PlacePackage(temp, L"package_good.exe", name.c_str());
  ASSERT_FALSE(package.empty());
  // The package sleeps for a minute after recording its call, far beyond the ten seconds allowed
  // for Stop, so a Stop that waited for the package would fail the test.
  ASSERT_TRUE(WriteFileBytes(temp.Join(L"package.sleepms"), "60000"));

  PackageRunner runner;
  runner.Start(window.get(), kDone, package, UIntToString(FileCrc32(package)),
               Signed(L"update_signed.exe"));
  const ULONGLONG startWait = GetTickCount64();
  // Stop must come while the package is running. The calls file is written just before the sleep,
  // so its appearance marks that moment.
  while (!Exists(temp.Join(L"package.calls.txt")) && GetTickCount64() - startWait < 60000)
    Sleep(50);
  ASSERT_TRUE(Exists(temp.Join(L"package.calls.txt"))) << "the package did not start";

  const ULONGLONG before = GetTickCount64();
  runner.Stop();
  EXPECT_LT(GetTickCount64() - before, 10000u) << "the stop waits for the package";

  // The ended run still tells what it knows: the package passed and has no exit code yet.
  PackageOutcome outcome;
  ASSERT_TRUE(runner.TakeOutcome(&outcome));
  EXPECT_EQ(outcome.verdict, PackageVerdict::kOk);
  EXPECT_EQ(outcome.exitCode, static_cast<DWORD>(STILL_ACTIVE));
  // Asking for two makes the call use its full 300 ms, so a second wake-up would be counted
  // instead of left in the queue.
  EXPECT_EQ(window.TakeWakeUps(300, 2), 1) << "the ended run's one wake-up";

  std::vector<PROCESSENTRY32W> running;
  EXPECT_EQ(FindProcessByName(name, &running), 1u) << "the package is left running";
  // Ends the sleeper now; a running program keeps its file locked, and the temporary folder could
  // not be removed.
  EXPECT_TRUE(EndProcessesNamed({name}));
}

}  // namespace
}  // namespace update_app
