/*
 * Checks that environment variables replace the service base address and the access key id. The
 * one test runs in two processes: the parent sets the variables and starts this same program
 * through RunSelfWith, and the child, which knows its role by kChildMark, does the comparing. The
 * child's exit code carries the result back.
 */
#include "foundation/net/api_settings.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

namespace quenta::net {
namespace {

// The variables are read once per process, so a child run of this program checks them.
constexpr wchar_t kChildMark[] = L"QUENTA_API_SETTINGS_CHILD";

DWORD RunSelfWith(const wchar_t* filter) {
  wchar_t self[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return ~0u;
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + filter;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // The null environment block makes the child inherit the variables set by the parent.
  // CreateProcessW may write into the command line, so it gets a modifiable buffer.
  if (!CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return ~0u;
  }
  CloseHandle(process.hThread);
  // Stays ~0u if the child has not ended after 60 seconds, so a hang fails the parent's check.
  DWORD code = ~0u;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  }
  CloseHandle(process.hProcess);
  return code;
}

TEST(ApiSettingsTest, EnvironmentOverridesTheServiceBaseAndKeyId) {
  if (GetEnvironmentVariableW(kChildMark, nullptr, 0) != 0) {
    const struct {
      ApiService service;
      const wchar_t* url;
    } cases[] = {
        {ApiService::kUpdateMgr, L"http://127.0.0.1:8123/updatemgr?"},
        {ApiService::kStatistics, L"http://127.0.0.1:8123/statistics?"},
        {ApiService::kDfsFileMgr, L"http://127.0.0.1:8123/dfsfilemgr?"},
        {ApiService::kUpdateDescription, L"http://127.0.0.1:8123/update_tst/updatedesc.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.url, GetServiceUrl(c.service));
    EXPECT_EQ("QTEST1", GetApiCredentials().accessKeyId);
    return;
  }
  SetEnvironmentVariableW(kChildMark, L"1");
  // Both trailing slashes must go: the child expects exactly one before "updatemgr".
  SetEnvironmentVariableW(L"QUENTA_API_BASE", L"http://127.0.0.1:8123//");
  SetEnvironmentVariableW(L"QUENTA_API_KEY_ID", L"QTEST1");
  // The filter must spell this test's own name, since by default googletest also exits with 0 when
  // no test matches.
  const DWORD code = RunSelfWith(L"ApiSettingsTest.EnvironmentOverridesTheServiceBaseAndKeyId");
  SetEnvironmentVariableW(kChildMark, nullptr);
  SetEnvironmentVariableW(L"QUENTA_API_BASE", nullptr);
  SetEnvironmentVariableW(L"QUENTA_API_KEY_ID", nullptr);
  EXPECT_EQ(0u, code);
}

}  // namespace
}  // namespace quenta::net
