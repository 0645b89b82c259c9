// Every program finds its log in an install folder whose name the ANSI code page cannot hold:
// the programs run from such a folder (Chinese and Thai characters) under code page 1252, and
// each log must be there, under its wide name, with the program's first lines.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/scoped_handle.h"
#include "foundation/product/product_registry.h"
#include "tests/support/product_key.h"
#include "tests/support/run_program.h"
#include "tests/support/test_support.h"

namespace {

using quenta::test::BuildPath;
using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;
namespace product = quenta::product;

class ProgramLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 1252u) << "the test runs under code page 1252";
    install_ = temp_.Join(L"安装测试ไทย");
    ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
    install_ += L"\\";
    const struct {
      const wchar_t* built;
      const wchar_t* name;
    } files[] = {
        {L"update/update.exe", L"update.exe"},        {L"launcher/tenrik.exe", L"tenrik.exe"},
        {L"rdo/qvrdo/qvrdo.exe", L"qvrdo.exe"},       {L"tests/standins/standin_ui.dll", L"ui.dll"},
        {L"update/signing/secure_client", L"secure"},
    };
    for (const auto& f : files) {
      ASSERT_TRUE(CopyFileW(BuildPath(f.built).c_str(), (install_ + f.name).c_str(), FALSE))
          << Narrow(f.built);
    }
    ASSERT_TRUE(WriteFileBytes(install_ + L"client.dat", "intact"));
    ASSERT_TRUE(WriteFileBytes(install_ + L"version.ini", "[config]\r\nversion=2.0.0.0\r\n"));
    // The updater checks the folder the product key names; no service answers.
    SetEnvironmentVariableW(L"QUENTA_API_BASE", L"http://127.0.0.1:9");
    ASSERT_TRUE(product_key_.Set(install_.substr(0, install_.size() - 1), L"2.0.0.0"));
  }
  void TearDown() override { SetEnvironmentVariableW(L"QUENTA_API_BASE", nullptr); }
  // Starts a program of the folder; its process.
  quenta::ScopedHandle Start(const wchar_t* name, const std::wstring& arguments) {
    return quenta::test::StartProgram(L"\"" + install_ + name + L"\" " + arguments, install_);
  }
  // Waits until the file holds the text (or ms passed); the file's text.
  std::string WaitForText(const std::wstring& file, const std::string& text, DWORD ms) {
    std::string content;
    for (DWORD waited = 0; waited <= ms; waited += 100) {
      content = ReadFileBytes(install_ + file);
      if (content.find(text) != std::string::npos) break;
      Sleep(100);
    }
    return content;
  }

  ScopedTempDir temp_;
  std::wstring install_;
  quenta::test::ScopedProductKey product_key_;
};

TEST_F(ProgramLogs, EachProgramWritesItsLogInTheFolder) {
  // The updater's silent check: intact and nothing newer, exit 40.
  quenta::ScopedHandle update = Start(L"update.exe", L"-uf");
  ASSERT_TRUE(update);
  ASSERT_EQ(WaitForSingleObject(update.get(), 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(update.get(), &code);
  EXPECT_EQ(code, 40u);
  EXPECT_NE(WaitForText(L"qvup.log", "start up at", 0).find("start up at"), std::string::npos)
      << "update.exe wrote no qvup.log";

  // The launcher runs that updater, then the UI library.
  quenta::ScopedHandle launcher = Start(L"tenrik.exe", L"");
  ASSERT_TRUE(launcher);
  EXPECT_EQ(WaitForSingleObject(launcher.get(), 60000), WAIT_OBJECT_0);
  EXPECT_NE(WaitForText(L"log\\app.log", "start up at", 0).find("start up at"), std::string::npos)
      << "tenrik.exe wrote no log\\app.log";

  // qvrdo logs the RDP client setting it changes at start-up, then waits in its login window.
  quenta::ScopedRegKey client;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Terminal Server Client", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, client.receive(), nullptr),
            ERROR_SUCCESS);
  quenta::ScopedHandle manager = Start(L"qvrdo.exe", L"");
  ASSERT_TRUE(manager);
  const std::string log = WaitForText(L"qvrdo.log", "AuthenticationLevelOverride", 30000);
  TerminateProcess(manager.get(), 0);
  WaitForSingleObject(manager.get(), 10000);
  EXPECT_NE(log.find("AuthenticationLevelOverride"), std::string::npos)
      << "qvrdo.exe wrote no qvrdo.log";
}

}  // namespace
