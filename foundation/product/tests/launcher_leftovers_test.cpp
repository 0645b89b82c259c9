/*
 * Checks the name rule alone, without touching the disk: case, the bounds of one and four
 * characters after the prefix, and near misses such as an added extension.
 */
#include "foundation/product/launcher_leftovers.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

TEST(LauncherLeftovers, NamesOfEarlierLaunchers) {
  struct Case {
    const wchar_t* name;
    bool leftover;
  } cases[] = {
      {L"mvpc.log", true},        {L"MVUP.LOG", true},      {L"mvrdo.log", true},
      {L"secure - 1", true},      {L"Secure - abcd", true}, {L"secure - ", false},
      {L"secure - abcde", false}, {L"secure", false},       {L"qvup.log", false},
      {L"mvpc.log.bak", false},   {L"app.log", false},      {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.leftover, quenta::product::IsLauncherLeftover(c.name))
        << quenta::test::Narrow(c.name);
  }
}

}  // namespace
