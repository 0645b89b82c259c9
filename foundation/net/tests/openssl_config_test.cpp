// libcrypto must never read a configuration file at start: its built-in configuration folder
// names a path on the current drive (the build machine's folder) that any user can create.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/file_util.h"
#include "foundation/core/scoped_handle.h"
#include "tests/support/test_support.h"

namespace {

using quenta::ScopedHandle;
using quenta::test::BuildPath;
using quenta::test::Widen;

// Runs the probe with `argument` in `folder`; its standard output, or "exit N" on failure.
std::string RunProbe(const std::string& argument, const std::wstring& folder) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  ScopedHandle read, write;
  if (!CreatePipe(read.receive(), write.receive(), &inherit, 0)) return "no pipe";
  SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write.get();
  startup.hStdError = write.get();
  PROCESS_INFORMATION info = {};
  std::wstring command =
      L"\"" + BuildPath(L"foundation/net/openssl_config_probe.exe") + L"\" " + Widen(argument);
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      folder.c_str(), &startup, &info)) {
    return "not started";
  }
  ScopedHandle process(info.hProcess), thread(info.hThread);
  write.reset();
  std::string output;
  char buffer[512];
  DWORD got = 0;
  while (ReadFile(read.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    output.append(buffer, got);
  }
  WaitForSingleObject(process.get(), 30000);
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  if (code != 0) return "exit " + std::to_string(code) + ": " + output;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

TEST(OpenSslConfiguration, APlantedConfigurationFileIsNeverRead) {
  // The folder as built, e.g. OPENSSLDIR: "/root/.cache/.../ssl": on Windows a path on the
  // current drive.
  const std::string line = RunProbe("dir", L"C:\\");
  const size_t open = line.find('"'), close = line.rfind('"');
  ASSERT_TRUE(open != std::string::npos && close > open) << line;
  std::wstring folder = L"C:" + Widen(line.substr(open + 1, close - open - 1));
  for (auto& c : folder) {
    if (c == L'/') c = L'\\';
  }
  ASSERT_TRUE(CreateDirectoryPath(folder)) << line;
  // A configuration that leaves no algorithm to fetch: read, it would break every digest.
  const std::wstring planted = folder + L"\\openssl.cnf";
  ASSERT_TRUE(
      quenta::test::WriteFileBytes(planted,
                                   "openssl_conf = planted\n[planted]\nalg_section = algorithms\n"
                                   "[algorithms]\ndefault_properties = fips=yes\n"));
  const std::string hmac = RunProbe("hmac", L"C:\\");
  DeleteFileW(planted.c_str());
  // RFC 2202, test case 1.
  EXPECT_EQ(hmac, "b617318655057264e28bc0b6fb378c8ef146be00");
}

}  // namespace
