/*
 * Feeds whole command lines to JoinArguments and compares the arguments it joins, covering quoted
 * program paths, quoted arguments and the length limit.
 */
#include "setup/common/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace setup {
namespace {

TEST(CommandLineTest, JoinArgumentsTable) {
  // One of these fits within 259 characters but two make 300, so the last row keeps just the
  // first.
  const std::wstring long150(150, L'a');
  struct Case {
    std::wstring commandLine;
    std::wstring expected;
  } cases[] = {
      {L"setup.exe", L""},
      {L"\"C:\\a b\\uninstall.exe\"", L""},
      {L"setup.exe -s", L"-s"},
      {L"uninstall.exe -u", L"-u"},
      {L"setup.exe -SS", L"-SS"},
      {L"\"C:\\Program Files\\x\\setup.exe\" -ss", L"-ss"},
      {L"setup.exe -s -ss", L"-s-ss"},
      {L"uninstall.exe -x -y", L"-x-y"},
      {L"setup.exe \"-s\"", L"-s"},
      // The second long argument would pass 259 characters: it and all after it are left out.
      {L"setup.exe " + long150 + L" " + long150 + L" -s", long150},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, JoinArguments(c.commandLine.c_str()))
        << quenta::test::Narrow(c.commandLine);
  }
}

}  // namespace
}  // namespace setup
