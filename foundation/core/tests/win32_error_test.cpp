/*
 * Checks how Windows error codes are turned into text, and that ThreadOwnerCheck follows its owner
 * through Rebind and ends the process on a wrong thread.
 */
#include "foundation/core/win32_error.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/core/thread_check.h"

namespace {

TEST(Win32ErrorText, CodeThenSystemTextWithoutLineBreak) {
  const std::wstring text = Win32ErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(text.rfind(L"2 (", 0), 0u) << text;
  EXPECT_EQ(text.back(), L')');
  EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos);
  // Without system text the result would be "2 ()", 4 characters; more than 5 means at least two
  // characters between the brackets.
  EXPECT_GT(text.size(), 5u);
  EXPECT_EQ(Win32ErrorTextUtf8(ERROR_FILE_NOT_FOUND).rfind("2 (", 0), 0u);
}

TEST(Win32ErrorText, UnknownCodeIsTheNumberAlone) {
  EXPECT_EQ(Win32ErrorText(0x3fffffffu), L"1073741823");
}

TEST(ThreadOwnerCheck, OwnerIsTheMakerUntilRebound) {
  ThreadOwnerCheck check;
  EXPECT_TRUE(check.OnOwnerThread());
  bool elsewhere = true;
  // Joining first makes the plain bool written by the other thread ready to read.
  std::thread([&] { elsewhere = check.OnOwnerThread(); }).join();
  EXPECT_FALSE(elsewhere);
  std::thread([&] {
    check.Rebind();
    elsewhere = check.OnOwnerThread();
  }).join();
  EXPECT_TRUE(elsewhere);
  EXPECT_FALSE(check.OnOwnerThread());
}

TEST(ThreadOwnerCheckDeathTest, WrongThreadEndsTheProcess) {
  ASSERT_TRUE(QUENTA_THREAD_CHECKS_ON) << "the test build checks owner threads";
  ThreadOwnerCheck check;
  EXPECT_DEATH(std::thread([&] { QUENTA_CHECK_OWNER_THREAD(check); }).join(), "owned by thread");
}

}  // namespace
