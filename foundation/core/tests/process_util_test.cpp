#include "foundation/core/process_util.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

const std::wstring kHelperName = L"core_test_helper.exe";

std::wstring Helper() { return quenta::test::BuildPath(L"foundation/core/" + kHelperName); }

TEST(ShellExecuteAndWait, ReturnsTheExitCode) {
  EXPECT_EQ(ShellExecuteAndWait(Helper(), L"exit 7", SW_HIDE, INFINITE), 7u);
  EXPECT_EQ(ShellExecuteAndWait(Helper(), L"exit 0", SW_HIDE, 10000), 0u);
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
  for (int i = 0; i < 100 && found.empty(); ++i) {
    FindProcessByName(L"CORE_TEST_HELPER.EXE", &found);  // any case
    if (found.empty()) Sleep(50);
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(FindProcessByName(kHelperName, &found), 2u);  // earlier entries count

  const DWORD pid = found[0].th32ProcessID;
  EXPECT_TRUE(KillProcessById(pid));
  std::vector<PROCESSENTRY32W> after;
  EXPECT_EQ(FindProcessByName(kHelperName, &after), 0u);
  EXPECT_FALSE(KillProcessById(0));
}

}  // namespace
