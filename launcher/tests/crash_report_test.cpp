// A crash of the launcher end to end with the real error reporter: tenrik.exe crashes inside
// the stand-in UI library, writes its dump and starts qvbugreport.exe; the report window sends
// the dump to the test file service and starts tenrik.exe again.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/hash.h"
#include "foundation/core/string_util.h"
#include "tests/support/api_server_client.h"
#include "tests/support/test_support.h"

namespace launcher {
namespace {

using quenta::net::test::ApiControl;
using quenta::net::test::ApiLog;
using quenta::test::BuildPath;
using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;

// The report window's class and the client point of its send button (pinned by the
// reporter's own window test).
constexpr wchar_t kReportWindowClass[] = L"VRKYYUPDATE";
constexpr POINT kSendButtonAt = {463, 420};

std::string Param(const Json::Value& entry, const std::string& name) {
  for (const Json::Value& pair : entry["params"]) {
    if (pair[0].asString() == name) return pair[1].asString();
  }
  return std::string();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

HWND WaitForReportWindow(DWORD ms) {
  for (DWORD waited = 0; waited < ms; waited += 100) {
    HWND window = FindWindowW(kReportWindowClass, nullptr);
    if (window && IsWindowVisible(window)) return window;
    Sleep(100);
  }
  return nullptr;
}

TEST(LauncherCrashReport, CrashEndsWithTheReportSentAndTheLauncherStartedAgain) {
  ASSERT_GT(quenta::net::test::ApiServerPort(), 0) << "the test API server is not running";
  ASSERT_TRUE(ApiControl(L"/_reset"));
  ScopedTempDir temp;
  std::wstring dir = temp.Join(L"\u4E91 \u5BA2\u6237\u7AEF") + L"\\";  // 云 客户端
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  const struct {
    const wchar_t* built;
    const wchar_t* name;
  } files[] = {{L"launcher/tenrik.exe", L"tenrik.exe"},
               {L"tests/standins/standin_update.exe", L"update.exe"},
               {L"tests/standins/standin_ui.dll", L"ui.dll"},
               {L"bugreport/qvbugreport.exe", L"qvbugreport.exe"}};
  for (const auto& f : files) {
    ASSERT_TRUE(CopyFileW(BuildPath(f.built).c_str(), (dir + f.name).c_str(), FALSE))
        << Narrow(f.name);
  }
  ASSERT_TRUE(
      WriteFileBytes(dir + L"ui.script.txt", "callback {\"user_id\":\"u7\"}\ncrash access\n"));
  // The reporter (started by the launcher) inherits the service address.
  const std::wstring base =
      L"http://127.0.0.1:" + std::to_wstring(quenta::net::test::ApiServerPort());
  SetEnvironmentVariableW(L"QUENTA_API_BASE", base.c_str());

  std::wstring command = L"\"" + dir + L"tenrik.exe\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                             &si, &pi));
  CloseHandle(pi.hThread);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(pi.hProcess);
  EXPECT_NE(ReadFileBytes(dir + L"ui.calls.txt").find("crashing"), std::string::npos);

  const HWND window = WaitForReportWindow(30000);
  ASSERT_NE(window, nullptr) << "no report window";
  // The launcher started again runs its UI library without crashing.
  ASSERT_TRUE(WriteFileBytes(dir + L"ui.script.txt", ""));
  Sleep(500);  // the first layout
  const LPARAM at = MAKELPARAM(kSendButtonAt.x, kSendButtonAt.y);
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_MOUSEMOVE, 0, at, SMTO_ABORTIFHUNG, 5000, &result));
  ASSERT_TRUE(
      SendMessageTimeoutW(window, WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_ABORTIFHUNG, 5000, &result));
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_LBUTTONUP, 0, at, SMTO_ABORTIFHUNG, 5000, &result));

  // The window ends, and the launcher runs again up to its UI library.
  for (int i = 0; i < 300 && IsWindow(window); ++i) Sleep(100);
  EXPECT_FALSE(IsWindow(window));
  std::string calls;
  for (int i = 0; i < 600; ++i) {
    calls = ReadFileBytes(dir + L"ui.calls.txt");
    if (Count(calls, "entry ") >= 2) break;
    Sleep(100);
  }
  EXPECT_EQ(Count(calls, "entry "), 2) << calls;
  EXPECT_EQ(Count(calls, "crashing"), 1) << calls;

  // The dump went out in shards and was registered.
  std::wstring dump;
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((dir + L"dump\\*.dmp").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE) << "no dump";
  dump = dir + L"dump\\" + found.cFileName;
  FindClose(find);
  const std::string bytes = ReadFileBytes(dump);
  ASSERT_GT(bytes.size(), 0u);
  const size_t shards = (bytes.size() + 10239) / 10240;
  const Json::Value log = ApiLog();
  ASSERT_EQ(log.size(), shards + 1) << log.toStyledString();
  for (size_t i = 0; i < shards; ++i) {
    EXPECT_EQ(log[static_cast<int>(i)]["method"].asString(), "POST");
    EXPECT_EQ(Param(log[static_cast<int>(i)], "action"), "uploadDfsFile");
  }
  const Json::Value& registration = log[static_cast<int>(shards)];
  EXPECT_EQ(Param(registration, "action"), "updateDumpInfo");
  EXPECT_EQ(registration["signature"].asString(), "ok");
  EXPECT_EQ(Param(registration, "user_id"), "u7");
  EXPECT_EQ(Param(registration, "module"), "tenrik.exe");
  EXPECT_EQ(Param(registration, "file_name"), Narrow(found.cFileName));
  EXPECT_EQ(Param(registration, "file_size"), std::to_string(bytes.size()));
  std::string md5 = UnicodeToUtf8(GetFileMd5Hex(dump));
  for (char& c : md5) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Param(registration, "file_md5"), md5);
  EXPECT_EQ(Param(registration, "id"), "dfs-1");

  SetEnvironmentVariableW(L"QUENTA_API_BASE", nullptr);
  Sleep(1000);  // the restarted launcher lets go of its folder
}

}  // namespace
}  // namespace launcher
