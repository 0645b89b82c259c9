/*
 * Runs the process functions against real child processes: a helper program from the build folder
 * is started, waited for, found by name and killed. The rest checks how a program or an address is
 * started with the user's rights. There the fixture puts in its own elevation check and desktop
 * shell start, which answer from static state, so a test sets the answers it needs before its
 * call. Whether a program really ran is judged by the mark its copy leaves on disk.
 */
#include "foundation/core/process_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const std::wstring kHelperName = L"core_test_helper.exe";

std::wstring Helper() { return quenta::test::BuildPath(L"foundation/core/" + kHelperName); }

TEST(ShellExecuteAndWait, ReturnsTheExitCode) {
  EXPECT_EQ(ShellExecuteAndWait(Helper(), L"exit 7", SW_HIDE, INFINITE), 7u);
  EXPECT_EQ(ShellExecuteAndWait(Helper(), L"exit 0", SW_HIDE, 10000), 0u);
  // A start that fails gives STILL_ACTIVE, the same value as a wait that ran out, so the result
  // alone does not tell the two apart.
  EXPECT_EQ(ShellExecuteAndWait(Helper() + L".missing", L"", SW_HIDE, 1000),
            static_cast<DWORD>(STILL_ACTIVE));
}

TEST(Processes, StillRunningFoundAndKilled) {
  std::vector<PROCESSENTRY32W> before;
  FindProcessByName(kHelperName, &before);
  ASSERT_TRUE(before.empty()) << "a helper from an earlier run is still alive";

  // Wait time 0: the process is still starting.
  EXPECT_EQ(ShellExecuteAndWait(Helper(), L"sleep 20000", SW_HIDE, 0),
            static_cast<DWORD>(STILL_ACTIVE));
  std::vector<PROCESSENTRY32W> found;
  // Polls for about 5 s (100 times 50 ms) and stops at the first match, because a further search
  // would append the same process again.
  for (int i = 0; i < 100 && found.empty(); ++i) {
    FindProcessByName(L"CORE_TEST_HELPER.EXE", &found);  // any case
    if (found.empty()) Sleep(50);
  }
  ASSERT_EQ(found.size(), 1u);
  // The result is the size of the whole list: one entry kept from the loop plus the same process
  // found again gives 2.
  EXPECT_EQ(FindProcessByName(kHelperName, &found), 2u);  // earlier entries count

  const DWORD pid = found[0].th32ProcessID;
  EXPECT_TRUE(KillProcessById(pid));
  std::vector<PROCESSENTRY32W> after;
  // Searched at once, without a pause: the process must be out of the process list by the time
  // KillProcessById returns.
  EXPECT_EQ(FindProcessByName(kHelperName, &after), 0u);
  EXPECT_FALSE(KillProcessById(0));
}

// The starts with the user's rights, with the elevation and the desktop shell replaced: a copy
// of the helper leaves "<copy>.ran" when it runs (with its own token, the direct road).
class StartAsUser : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = temp_.Join(L"started.exe");
    ASSERT_TRUE(CopyFileW(Helper().c_str(), program_.c_str(), FALSE));
    shellCalls().clear();
    // Each setter hands back the hook it replaced; TearDown puts these back so that later tests do
    // not run with the fakes.
    previousCheck_ = SetElevationCheckForTesting(&Elevated);
    previousShell_ = SetDesktopShellStartForTesting(&Shell);
  }
  void TearDown() override {
    SetElevationCheckForTesting(previousCheck_);
    SetDesktopShellStartForTesting(previousShell_);
  }

  // True when the copy ran within waitMs.
  bool Ran(DWORD waitMs) const {
    const std::wstring mark = program_ + L".ran";
    // Looks before checking the time, so a wait of 0 still looks once. A mark ends the wait early,
    // while its absence costs the whole of waitMs.
    for (DWORD waited = 0;; waited += 100) {
      if (GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
      if (waited >= waitMs) return false;
      Sleep(100);
    }
  }

  // Static because the hooks are plain functions with no fixture to reach. The values outlive a
  // test, so none may count on the initial false.
  static bool& elevated() {
    static bool value = false;
    return value;
  }
  static bool& shellWorks() {
    static bool value = false;
    return value;
  }
  static std::vector<std::wstring>& shellCalls() {
    static std::vector<std::wstring> calls;
    return calls;
  }
  static bool Elevated() { return elevated(); }
  static bool Shell(const std::wstring& file, const std::wstring&) {
    shellCalls().push_back(file);
    return shellWorks();
  }

  quenta::test::ScopedTempDir temp_;
  std::wstring program_;
  ElevationCheck previousCheck_ = nullptr;
  DesktopShellStart previousShell_ = nullptr;
};

TEST_F(StartAsUser, ElevatedStartsOnlyThroughTheDesktopShell) {
  const struct {
    const char* label;
    bool elevated;
    bool shellWorks;
    bool started;
    UserStartRoad road;
    bool ranDirectly;
    size_t shellCalls;
  } cases[] = {
      {"not elevated: direct", false, true, true, UserStartRoad::kDirect, true, 0},
      {"elevated, shell works", true, true, true, UserStartRoad::kDesktopShell, false, 1},
      {"elevated, no shell: nothing", true, false, false, UserStartRoad::kRefusedElevated, false,
       1},
  };
  for (const auto& c : cases) {
    for (bool url : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (url ? " (address)" : " (program)"));
      // A mark left by an earlier direct start would make a refused or shell start look as if the
      // copy had run.
      DeleteFileW((program_ + L".ran").c_str());
      shellCalls().clear();
      elevated() = c.elevated;
      shellWorks() = c.shellWorks;
      // No row expects kFailed, so a call that forgets to report its road is caught.
      UserStartRoad road = UserStartRoad::kFailed;
      const bool started =
          url ? OpenUrlAsUser(program_, &road) : StartProgramAsUser(program_, L"", &road);
      EXPECT_EQ(c.started, started);
      EXPECT_EQ(static_cast<int>(c.road), static_cast<int>(road));
      // Fatal, because the next check reads element 0.
      ASSERT_EQ(c.shellCalls, shellCalls().size());
      if (c.shellCalls != 0) {
        EXPECT_EQ(program_, shellCalls()[0]);
      }
      // The long limit is rarely used up, since Ran returns at the mark; the four runs that expect
      // no mark each spend the full 1.5 s.
      EXPECT_EQ(c.ranDirectly, Ran(c.ranDirectly ? 10000 : 1500));
    }
  }
}

TEST_F(StartAsUser, AFailedDirectStartSaysSo) {
  elevated() = false;
  // Starts as kDirect so that kFailed can only come from the call.
  UserStartRoad road = UserStartRoad::kDirect;
  EXPECT_FALSE(StartProgramAsUser(program_ + L".missing", L"", &road));
  EXPECT_EQ(static_cast<int>(UserStartRoad::kFailed), static_cast<int>(road));
}

}  // namespace
