// update.exe end to end: the real program (signed with the tests' certificate) runs from a
// scratch install folder that the product's uninstall key points at, against the test API
// server, and the tests answer its windows like a user. Pictures of its pages go to the
// build's screenshot folder when the test runs on the test screen.
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/core/hash.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/product/product_registry.h"
#include "tests/support/api_server_client.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/product_key.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"
#include "update/tests/update_test_util.h"

namespace {

using quenta::test::BuildPath;
using quenta::test::FindProcessWindow;
using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;
namespace product = quenta::product;

constexpr DWORD kExitNoUpgrade = 40;

bool CreateDirectoryPathForTest(const std::wstring& path) {
  return SHCreateDirectoryExW(nullptr, path.c_str(), nullptr) == ERROR_SUCCESS;
}

using quenta::test::Exists;

// The run folders ("qvup_*") in the system's temporary folder.
std::set<std::wstring> RunFolders() {
  wchar_t windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring temp = std::wstring(windows) + L"\\Temp\\";
  std::set<std::wstring> folders;
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((temp + L"qvup_*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return folders;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.insert(temp + found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return folders;
}

// The updater window of a process (of any process when pid is 0), waited for (pumping) up to
// 30 s; null when none showed.
HWND WaitForWindow(DWORD pid) {
  HWND window = nullptr;
  quenta::test::PumpUntil(
      [&] { return (window = FindProcessWindow(pid, L"VRKYYUPDATE")) != nullptr; }, 30000);
  return window;
}
HWND WaitForWindow(HANDLE process) { return WaitForWindow(GetProcessId(process)); }

// A click as the user makes it, at a point of the window's client area (the skin has fixed
// sizes).
void ClickAt(HWND hwnd, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  PostMessageW(hwnd, WM_MOUSEMOVE, 0, at);
  quenta::test::Pump(100);
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  quenta::test::Pump(50);
  PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

// Centres of the buttons of the updater's 320 x 460 window.
constexpr POINT kResultPageButton = {160, 394};  // "升级到最新版" / "重新下载"
constexpr POINT kDonePageButton = {160, 418};    // "确定"

void Shot(const wchar_t* name, HWND hwnd) {
  if (!quenta::test::OnScreenshotHost()) return;
  EXPECT_TRUE(quenta::test::SaveScreenshot(name, quenta::test::AreaAround(hwnd, 0)))
      << Narrow(name);
}

class UpdateProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(update_test::UseTestServer());
    const int port = quenta::net::test::ApiServerPort();
    SetEnvironmentVariableW(L"QUENTA_API_BASE",
                            (L"http://127.0.0.1:" + std::to_wstring(port)).c_str());
    install_ = temp_.Join(L"Quenta");
    ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
    install_ += L"\\qvpc";
    ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(BuildPath(L"update/signing/update_signed.exe").c_str(),
                          (install_ + L"\\update.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(BuildPath(L"update/signing/secure_client").c_str(),
                          (install_ + L"\\secure").c_str(), FALSE));
    ASSERT_TRUE(WriteFileBytes(install_ + L"\\client.dat", "intact"));
    ASSERT_TRUE(WriteFileBytes(install_ + L"\\version.ini", "[config]\r\nversion=2.0.0.0\r\n"));
    ASSERT_TRUE(product_key_.Set(install_, L"2.0.0.0"));
    run_folders_ = RunFolders();
  }

  void TearDown() override {
    for (HANDLE process : started_) {
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
      WaitForSingleObject(process, 5000);
      CloseHandle(process);
    }
    // The relaunched copy, when a test left it running.
    if (HWND left = FindProcessWindow(0, L"VRKYYUPDATE")) PostMessageW(left, WM_CLOSE, 0, 0);
    SetEnvironmentVariableW(L"QUENTA_API_BASE", nullptr);
  }

  std::wstring InstalledVersion() {
    std::wstring version;
    product::ReadUninstallKeyValue(product::ProductUninstallKey, L"DisplayVersion", &version);
    return version;
  }

  // Starts update.exe of the install folder with the arguments; its process handle. In the
  // modes that apply ("-u", "-f") the program moves itself into a run folder and starts the
  // copy there: the handle is then the copy's, once its window shows.
  HANDLE Start(const std::wstring& arguments) {
    HANDLE process =
        quenta::test::StartProgram(L"\"" + install_ + L"\\update.exe\" " + arguments, install_)
            .release();
    if (process == nullptr) return nullptr;
    started_.push_back(process);
    const std::wstring option = arguments.substr(0, arguments.find(L','));
    if (_wcsicmp(option.c_str(), L"-u") != 0 && _wcsicmp(option.c_str(), L"-f") != 0)
      return process;
    if (Finish(process) != 0) return nullptr;
    return CopyProcess();
  }
  // The relaunched copy's process (found by its window), kept for the tear-down.
  HANDLE CopyProcess() {
    const HWND window = WaitForWindow(DWORD{0});
    if (window == nullptr) return nullptr;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE copy =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    if (copy != nullptr) started_.push_back(copy);
    return copy;
  }
  // Run folders in the system's temporary folder that appeared during the test.
  std::vector<std::wstring> NewRunFolders() {
    std::vector<std::wstring> added;
    for (const std::wstring& folder : RunFolders())
      if (run_folders_.count(folder) == 0) added.push_back(folder);
    return added;
  }
  // True when the log of a copy relaunched in this test holds `text`. The copy logs what ends its
  // work just before it shows the page that says so.
  bool CopyLogHas(const std::string& text) {
    for (const std::wstring& folder : NewRunFolders()) {
      if (ReadFileBytes(folder + L"\\qvup.log").find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The exit code, or -1 when the program did not end within ms.
  DWORD Finish(HANDLE process, DWORD ms = 60000) {
    if (process == nullptr) return static_cast<DWORD>(-2);
    return quenta::test::WaitForExit(process, ms);
  }
  DWORD Run(const std::wstring& arguments) { return Finish(Start(arguments)); }

  void Release(const std::string& json) { ASSERT_TRUE(update_test::SetUpdate(json)); }

  ScopedTempDir temp_;
  std::wstring install_;
  std::set<std::wstring> run_folders_;  // before the test
  std::vector<HANDLE> started_;
  quenta::test::ScopedProductKey product_key_;
};

TEST_F(UpdateProgram, SilentCheckWithNothingNewExits40AfterOneSignedQuery) {
  Release(R"({"release": {"version": "2.0.0.0", "isupdate": 0, "updatetype": 3}})");
  EXPECT_EQ(Run(L"-uf"), kExitNoUpgrade);
  const Json::Value queries = update_test::Requests("/updatemgr");
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0]["signature"].asString(), "ok");
  EXPECT_EQ(queries[0]["param_check"].asString(), "ok");
  EXPECT_EQ(update_test::ParamsOf(queries[0])["ver"], "2.0.0.0");
  EXPECT_TRUE(NewRunFolders().empty()) << "nothing relaunched";
}

TEST_F(UpdateProgram, SilentCheckWithTheServiceDownExits40) {
  // A port nobody listens on.
  SetEnvironmentVariableW(L"QUENTA_API_BASE", L"http://127.0.0.1:9");
  EXPECT_EQ(Run(L"-uf"), kExitNoUpgrade);
}

TEST_F(UpdateProgram, DamagedFilesAskForRepairAndNoCloses) {
  Release(R"({"release": {"version": "2.0.0.0", "isupdate": 0}})");
  ASSERT_TRUE(WriteFileBytes(install_ + L"\\client.dat", "damaged"));
  HANDLE process = Start(L"-uf");
  ASSERT_NE(process, nullptr);
  const DWORD pid = GetProcessId(process);
  HWND box = nullptr;
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] { return (box = FindProcessWindow(pid, L"#32770")) != nullptr; }, 30000))
      << "no repair question";
  wchar_t title[32] = {};
  GetWindowTextW(box, title, 32);
  EXPECT_STREQ(title, L"提示");
  Shot(L"update_repair_question", box);
  PostMessageW(box, WM_COMMAND, IDNO, 0);
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(NewRunFolders().empty()) << "a declined repair relaunches nothing";
}

TEST_F(UpdateProgram, NewerVersionRelaunchesAndRunsTheSignedFullPackage) {
  const std::string package = ReadFileBytes(BuildPath(L"update/signing/package_good.exe"));
  ASSERT_FALSE(package.empty());
  ASSERT_TRUE(update_test::ServeFile("/files/qvpc_setup_9.0.0.1.exe", package));
  Release(R"({"release": {"version": "9.0.0.1", "isupdate": 1, "updatetype": 3,
              "remark": "新版本修复了若干问题。", "package": "/files/qvpc_setup_9.0.0.1.exe"},
              "sysdetails": false})");
  EXPECT_EQ(Run(L"-uf,4711"), 0u);

  // The copy shows the new version; the user starts the upgrade.
  const HWND copy = WaitForWindow(DWORD{0});
  ASSERT_NE(copy, nullptr);
  // The installed updater, started elevated, moved itself into a new run folder.
  const std::vector<std::wstring> runs = NewRunFolders();
  ASSERT_EQ(runs.size(), 1u) << "the copy in a run folder";
  EXPECT_TRUE(Exists(runs[0] + L"\\update.exe"));
  EXPECT_NE(ReadFileBytes(runs[0] + L"\\version.ini").find("2.0.0.0"), std::string::npos);
  DWORD copyPid = 0;
  GetWindowThreadProcessId(copy, &copyPid);
  quenta::ScopedHandle copyProcess(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, copyPid));
  quenta::test::Pump(500);
  Shot(L"update_new_version_page", copy);
  ClickAt(copy, kResultPageButton.x, kResultPageButton.y);

  const std::wstring packageDir = install_ + L"\\temp\\package\\";
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return InstalledVersion() == L"9.0.0.1"; }, 60000))
      << "the package did not run";
  const std::string calls = ReadFileBytes(packageDir + L"package.calls.txt");
  EXPECT_NE(calls.find("qvpc_setup_9.0.0.1.exe\" -ss"), std::string::npos) << calls;
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] { return update_test::Requests("/statistics").size() >= 2; }, 30000));
  const Json::Value reports = update_test::Requests("/statistics");
  EXPECT_EQ(update_test::ParamsOf(reports[0])["action"], "update");
  EXPECT_EQ(update_test::ParamsOf(reports[0])["result"], "1");
  EXPECT_EQ(update_test::ParamsOf(reports[0])["new_version"], "9.0.0.1");
  EXPECT_EQ(reports[0]["param_check"].asString(), "ok");
  EXPECT_EQ(update_test::ParamsOf(reports[1])["action"], "checksysdetails");
  quenta::test::Pump(800);
  Shot(L"update_done_page", copy);

  // "确定" starts the launcher (absent here) and ends the copy.
  ClickAt(copy, kDonePageButton.x, kDonePageButton.y);
  ASSERT_TRUE(copyProcess);
  EXPECT_EQ(WaitForSingleObject(copyProcess.get(), 30000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(copyProcess.get(), &code);
  EXPECT_EQ(code, 0u);
  const Json::Value queries = update_test::Requests("/updatemgr");
  ASSERT_GE(queries.size(), 2u);
  EXPECT_EQ(update_test::ParamsOf(queries[0])["userid"], "4711");
}

TEST_F(UpdateProgram, RefusedPackageShowsTheFailurePage) {
  const std::string package = ReadFileBytes(BuildPath(L"update/signing/package_other.exe"));
  ASSERT_TRUE(update_test::ServeFile("/files/qvpc_setup.exe", package));
  Release(R"({"release": {"version": "9.0.0.1", "isupdate": 1, "updatetype": 3,
              "package": "/files/qvpc_setup.exe"}})");
  HANDLE process = Start(L"-u");
  const HWND window = WaitForWindow(process);
  ASSERT_NE(window, nullptr);
  quenta::test::Pump(300);
  ClickAt(window, kResultPageButton.x, kResultPageButton.y);
  // The package of another publisher is deleted, never run, and nothing is reported.
  EXPECT_TRUE(quenta::test::PumpUntil([&] { return CopyLogHas("package refused"); }, 60000));
  const std::wstring packagePath = install_ + L"\\temp\\package\\qvpc_setup.exe";
  EXPECT_TRUE(quenta::test::PumpUntil(
      [&] { return Exists(packagePath + L".temp") && !Exists(packagePath); }, 30000));
  quenta::test::Pump(800);
  Shot(L"update_failure_page", window);
  EXPECT_FALSE(Exists(install_ + L"\\temp\\package\\package.calls.txt"));
  EXPECT_EQ(update_test::Requests("/statistics").size(), 0u);
  EXPECT_EQ(InstalledVersion(), L"2.0.0.0");
  // The close button works again.
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Finish(process), 0u);
}

TEST_F(UpdateProgram, FailedDownloadShowsTheFailurePage) {
  ASSERT_TRUE(update_test::ServeFile("/files/qvpc_setup.exe", "x"));
  ASSERT_TRUE(quenta::net::test::ApiScript(
      R"({"path": "/files/qvpc_setup.exe", "status": 404, "times": 0, "body": "gone"})"));
  Release(R"({"release": {"version": "9.0.0.1", "isupdate": 1, "updatetype": 3,
              "package": "/files/qvpc_setup.exe"}})");
  HANDLE process = Start(L"-u");
  const HWND window = WaitForWindow(process);
  ASSERT_NE(window, nullptr);
  quenta::test::Pump(300);
  ClickAt(window, kResultPageButton.x, kResultPageButton.y);
  EXPECT_TRUE(quenta::test::PumpUntil([&] { return CopyLogHas("download failed"); }, 30000));
  quenta::test::Pump(500);
  // Closing works: the failure page enabled the close button again.
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Finish(process, 20000), 0u) << "the window kept waiting after a failed download";
}

TEST_F(UpdateProgram, RepairWithSingleFilesInstallsThemUnderTheirNames) {
  // A program file of a repair carries the publisher's signature.
  const std::string launcher = ReadFileBytes(BuildPath(L"update/signing/package_good.exe"));
  ASSERT_FALSE(launcher.empty());
  ASSERT_TRUE(update_test::ServeFile("/files/a.bin", launcher));
  ASSERT_TRUE(update_test::ServeFile("/files/b.bin", std::string(300000, 'b')));
  Release(R"({"release": {"version": "2.0.0.0", "isupdate": 0, "updatetype": 1},
              "description": [{"name": "tenrik.exe", "path": "/files/a.bin"},
                              {"name": "res/界面.dat", "path": "/files/b.bin"}]})");
  // The second file comes slowly: the progress page can be seen meanwhile.
  const std::string slow = std::string(300000, 'b');
  std::string b64;
  {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < slow.size(); i += 3) {
      const unsigned v =
          (static_cast<unsigned char>(slow[i]) << 16) |
          ((i + 1 < slow.size() ? static_cast<unsigned char>(slow[i + 1]) : 0) << 8) |
          (i + 2 < slow.size() ? static_cast<unsigned char>(slow[i + 2]) : 0);
      b64 += table[(v >> 18) & 63];
      b64 += table[(v >> 12) & 63];
      b64 += i + 1 < slow.size() ? table[(v >> 6) & 63] : '=';
      b64 += i + 2 < slow.size() ? table[v & 63] : '=';
    }
  }
  ASSERT_TRUE(quenta::net::test::ApiScript(
      R"({"path": "/files/b.bin", "delay_ms": 4000, "body_b64": ")" + b64 + R"("})"));
  HANDLE process = Start(L"-f");
  const HWND window = WaitForWindow(process);
  ASSERT_NE(window, nullptr);
  quenta::test::Pump(1500);
  Shot(L"update_progress_page", window);
  // The application ends with the downloaded tree deleted.
  ASSERT_TRUE(
      quenta::test::PumpUntil([&] { return !Exists(install_ + L"\\temp\\update\\qvpc"); }, 30000))
      << "the downloaded tree is gone";
  EXPECT_EQ(ReadFileBytes(install_ + L"\\tenrik.exe"), launcher);
  EXPECT_EQ(ReadFileBytes(install_ + L"\\res\\界面.dat"), slow);
  EXPECT_FALSE(Exists(install_ + L"\\tenrik.exe.temp"));
  EXPECT_FALSE(Exists(install_ + L"\\res\\界面.dat.temp"));
  quenta::test::Pump(800);
  Shot(L"update_repaired_page", window);
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Finish(process), 0u);
  const Json::Value queries = update_test::Requests("/updatemgr");
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(update_test::ParamsOf(queries[0])["status"], "1") << "a repair says so";
}

// Waits for the repair copy's window and the end of its download run: the failure page
// (the close button works again) or the applied tree. True when the copy then ends with 0.
bool CloseWhenSettled(HANDLE process, DWORD settleMs) {
  const HWND window = WaitForWindow(process);
  if (window == nullptr) return false;
  quenta::test::Pump(settleMs);
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  return WaitForSingleObject(process, 20000) == WAIT_OBJECT_0;
}

// Code in a repair: the description is unsigned and its digests come with it, so a program
// file is installed only with the publisher's signature; without it nothing is installed.
TEST_F(UpdateProgram, RepairInstallsOnlyCodeOfThePublisher) {
  const struct {
    const char* label;
    const wchar_t* launcher;
    bool installed;
  } cases[] = {
      {"unsigned", L"package_unsigned.exe", false},
      {"another publisher", L"package_other.exe", false},
      {"the publisher", L"package_good.exe", true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(update_test::UseTestServer());
    const std::string launcher =
        ReadFileBytes(BuildPath(std::wstring(L"update/signing/") + c.launcher));
    ASSERT_FALSE(launcher.empty()) << c.label;
    ASSERT_TRUE(update_test::ServeFile("/files/tenrik.bin", launcher));
    ASSERT_TRUE(update_test::ServeFile("/files/data.bin", "data"));
    Release(R"({"release": {"version": "2.0.0.0", "isupdate": 0, "updatetype": 1},
                "description": [{"name": "data.dat", "path": "/files/data.bin"},
                                {"name": "tenrik.exe", "path": "/files/tenrik.bin"}]})");
    HANDLE process = Start(L"-f");
    ASSERT_NE(process, nullptr) << c.label;
    ASSERT_TRUE(CloseWhenSettled(process, 4000)) << c.label;
    EXPECT_EQ(Exists(install_ + L"\\tenrik.exe"), c.installed) << c.label;
    if (c.installed) {
      EXPECT_EQ(ReadFileBytes(install_ + L"\\tenrik.exe"), launcher) << c.label;
    }
    EXPECT_EQ(Exists(install_ + L"\\data.dat"), c.installed) << c.label << ": all or nothing";
    EXPECT_FALSE(Exists(install_ + L"\\tenrik.exe.temp")) << c.label;
    DeleteFileW((install_ + L"\\tenrik.exe").c_str());
    DeleteFileW((install_ + L"\\data.dat").c_str());
  }
}

// Every single file is checked: one listed without a digest fails the update as a failed
// download, and nothing of it reaches the install folder.
TEST_F(UpdateProgram, RepairWithAFileWithoutDigestInstallsNothing) {
  ASSERT_TRUE(update_test::ServeFile("/files/a.bin", "a"));
  ASSERT_TRUE(update_test::ServeFile("/files/b.bin", "b"));
  Release(R"({"release": {"version": "2.0.0.0", "isupdate": 0, "updatetype": 1},
              "description": [{"name": "a.dat", "path": "/files/a.bin"},
                              {"name": "b.dat", "path": "/files/b.bin", "md5": ""}]})");
  HANDLE process = Start(L"-f");
  ASSERT_NE(process, nullptr);
  const HWND window = WaitForWindow(process);
  ASSERT_NE(window, nullptr);
  // The file without a digest is refused: the copy logs it, then shows the failure page.
  EXPECT_TRUE(quenta::test::PumpUntil([&] { return CopyLogHas("refused"); }, 30000));
  quenta::test::Pump(800);
  Shot(L"update_repair_refused_page", window);
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Finish(process, 20000), 0u) << "the failure page can be closed";
  for (const wchar_t* name : {L"a.dat", L"b.dat", L"a.dat.temp", L"b.dat.temp"})
    EXPECT_FALSE(Exists(install_ + L"\\" + name)) << Narrow(name);
  EXPECT_TRUE(update_test::Requests("/files/b.bin").empty()) << "not even downloaded";
}

// Another program on the desktop posts the window's private messages with made-up values: a
// pointer or unknown id as notice 4, a package end, download ends and a check notice. The
// program lives, and nothing happens.
TEST_F(UpdateProgram, MessagesFromAnotherProgramChangeNothing) {
  const std::string package = ReadFileBytes(BuildPath(L"update/signing/package_good.exe"));
  ASSERT_TRUE(update_test::ServeFile("/files/qvpc_setup.exe", package));
  Release(R"({"release": {"version": "9.0.0.1", "isupdate": 1, "updatetype": 3,
              "package": "/files/qvpc_setup.exe"}})");
  HANDLE process = Start(L"-u");
  ASSERT_NE(process, nullptr);
  const HWND window = WaitForWindow(process);
  ASSERT_NE(window, nullptr);
  quenta::test::Pump(500);
  const size_t queries = update_test::Requests("/updatemgr").size();
  const UINT kNotice = 0x8400;
  const UINT kApp = 0x8000;  // WM_APP
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } posts[] = {
      {kNotice, MAKEWPARAM(4, 0), static_cast<LPARAM>(0x41414140)},  // a pointer to nowhere
      {kNotice, MAKEWPARAM(4, 0), 1},                                // ids never queued
      {kNotice, MAKEWPARAM(4, 0), 2},
      {kNotice, MAKEWPARAM(6, 0), 0},  // a check nobody asked for
      {kApp + 0x113, 0, 0},            // "the package ran and ended with 0"
      {kApp + 0x111, 1, 0},            // download ends of tasks never started
      {kApp + 0x112, 1, 0},
      {kApp + 0x110, 500, 1000},  // progress
  };
  for (const auto& post : posts) {
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(PostMessageW(window, post.message, post.wParam, post.lParam));
  }
  quenta::test::Pump(2000);
  EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the program ended";
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(update_test::Requests("/statistics").size(), 0u) << "no report of a package run";
  EXPECT_EQ(update_test::Requests("/updatemgr").size(), queries) << "no check";
  EXPECT_TRUE(update_test::Requests("/files/qvpc_setup.exe").empty()) << "no download";
  EXPECT_FALSE(Exists(install_ + L"\\temp\\package\\package.calls.txt"));
  EXPECT_EQ(InstalledVersion(), L"2.0.0.0");
  Shot(L"update_after_foreign_messages", window);
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Finish(process), 0u);
}

TEST_F(UpdateProgram, CheckShowsTheSearchPageThenTheNewestVersion) {
  ASSERT_TRUE(quenta::net::test::ApiScript(
      R"([{"path": "/updatemgr", "body": {"code": 0, "data": {"version": "2.0.0.0"}}},
          {"path": "/updatemgr", "delay_ms": 4000,
           "body": {"code": 0, "data": {"version": "2.0.0.0"}}}])"));
  HANDLE process = Start(L"-c");
  const HWND window = WaitForWindow(process);
  ASSERT_NE(window, nullptr);
  quenta::test::Pump(1000);
  Shot(L"update_check_page", window);
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] { return update_test::Requests("/updatemgr").size() == 2; }, 20000));
  quenta::test::Pump(5000);
  Shot(L"update_newest_page", window);
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(NewRunFolders().empty());
}

TEST_F(UpdateProgram, InstallModeSendsTheInstallReports) {
  Release(R"({"sysdetails": true})");
  EXPECT_EQ(Run(L"-install,777"), 0u);
  const Json::Value reports = update_test::Requests("/statistics");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(update_test::ParamsOf(reports[0])["action"], "install");
  EXPECT_EQ(update_test::ParamsOf(reports[0])["user_id"], "777");
  EXPECT_EQ(update_test::ParamsOf(reports[1])["action"], "sysdetails");
  for (const Json::Value& report : reports) {
    EXPECT_EQ(report["signature"].asString(), "ok");
    EXPECT_EQ(report["param_check"].asString(), "ok");
  }
  EXPECT_EQ(update_test::Requests("/updatemgr").size(), 0u) << "no version query";
}

TEST_F(UpdateProgram, UnknownOptionEndsAtOnce) {
  EXPECT_EQ(Run(L"-c -u"), 0u);
  EXPECT_EQ(Run(L""), 0u);
  EXPECT_EQ(quenta::net::test::ApiLog().size(), 0u);
}

TEST_F(UpdateProgram, FailingFullPackageKeepsItAndReportsNothing) {
  const std::string package = ReadFileBytes(BuildPath(L"update/signing/package_good.exe"));
  ASSERT_TRUE(update_test::ServeFile("/files/qvpc_setup.exe", package));
  Release(R"({"release": {"version": "9.0.0.1", "isupdate": 1, "updatetype": 3,
              "package": "/files/qvpc_setup.exe"}})");
  // The package stand-in ends with 5, as a failed silent install does.
  const std::wstring packageDir = install_ + L"\\temp\\package";
  ASSERT_TRUE(CreateDirectoryPathForTest(packageDir));
  ASSERT_TRUE(WriteFileBytes(packageDir + L"\\package.exitcode", "5"));
  HANDLE process = Start(L"-u");
  const HWND window = WaitForWindow(process);
  ASSERT_NE(window, nullptr);
  quenta::test::Pump(300);
  ClickAt(window, kResultPageButton.x, kResultPageButton.y);
  ASSERT_TRUE(
      quenta::test::PumpUntil([&] { return Exists(packageDir + L"\\package.calls.txt"); }, 30000));
  EXPECT_TRUE(
      quenta::test::PumpUntil([&] { return CopyLogHas("the package ended with 5"); }, 30000));
  quenta::test::Pump(500);
  EXPECT_EQ(update_test::Requests("/statistics").size(), 0u) << "no success report";
  EXPECT_TRUE(Exists(packageDir + L"\\qvpc_setup.exe")) << "kept for a retry";
  EXPECT_EQ(InstalledVersion(), L"2.0.0.0");
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Finish(process, 20000), 0u) << "the failure page can be closed";
}

TEST_F(UpdateProgram, ClosingDuringADownloadEndsCleanly) {
  ASSERT_TRUE(update_test::ServeFile("/files/a.bin", "slow"));
  ASSERT_TRUE(quenta::net::test::ApiScript(
      R"({"path": "/files/a.bin", "delay_ms": 8000, "body": "slow"})"));
  Release(R"({"release": {"version": "2.0.0.0", "updatetype": 1},
              "description": [{"name": "tenrik.exe", "path": "/files/a.bin"}]})");
  HANDLE process = Start(L"-f");
  const HWND window = WaitForWindow(process);
  ASSERT_NE(window, nullptr);
  quenta::test::Pump(1000);
  // The close button is disabled meanwhile; a close from outside still ends the program
  // without a crash while the transfer is under way.
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  quenta::test::Pump(500);
  EXPECT_TRUE(IsWindow(window)) << "Alt+F4 is the disabled close button";
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(Finish(process, 20000), 0u);
  EXPECT_FALSE(Exists(install_ + L"\\tenrik.exe"));
}

// The service sends the description's headers and then nothing, longer than every attempt's
// wait together: the repair's window shows and keeps answering meanwhile, and closes at once.
TEST_F(UpdateProgram, TheWindowAnswersAndClosesWhileTheDescriptionStalls) {
  ASSERT_TRUE(update_test::ServeFile("/files/a.bin", "a"));
  Release(R"({"release": {"version": "2.0.0.0", "isupdate": 0, "updatetype": 1},
              "description": [{"name": "a.dat", "path": "/files/a.bin"}]})");
  ASSERT_TRUE(quenta::net::test::ApiScript(
      R"({"path": "/update_tst/updatedesc.xml", "stall_ms": 30000, "times": 0,
          "body": "<files/>"})"));
  const ULONGLONG began = GetTickCount64();
  HANDLE process = Start(L"-f");  // returns once the copy's window shows
  ASSERT_NE(process, nullptr);
  const HWND window = WaitForWindow(process);
  ASSERT_NE(window, nullptr);
  // One attempt alone waits 5 s for the silent service.
  EXPECT_LT(GetTickCount64() - began, 5000u) << "the window showed only after the silence";
  ASSERT_TRUE(quenta::test::PumpUntil(
      [] { return !update_test::Requests("/update_tst/updatedesc.xml").empty(); }, 5000));
  // Longer than one attempt's wait (5 s): every question is answered within a second.
  for (int waited = 0; waited < 7000; waited += 500) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) {
      ADD_FAILURE() << "the window did not answer " << waited << " ms into the stall";
      break;
    }
    quenta::test::Pump(500);
  }
  Shot(L"update_waiting_for_the_file_list", window);
  const ULONGLONG asked = GetTickCount64();
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(Finish(process, 20000), 0u);
  EXPECT_LT(GetTickCount64() - asked, 3000u) << "the close waited for the service";
  EXPECT_TRUE(update_test::Requests("/files/a.bin").empty()) << "nothing downloaded";
  EXPECT_FALSE(Exists(install_ + L"\\a.dat"));
}

// Another user made a folder named like a run folder in the system's temporary folder and put
// the genuine updater and his own version.ini there. Started from there to apply, the updater
// trusts nothing of it: it moves to a fresh folder of its own with the installed version.ini.
TEST_F(UpdateProgram, AUserMadeRunFolderIsLeftForAFreshOne) {
  Release(R"({"release": {"version": "2.0.0.0", "isupdate": 0, "updatetype": 3}})");
  wchar_t windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring planted =
      std::wstring(windows) + L"\\Temp\\qvup_planted" + std::to_wstring(GetTickCount64());
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(BuildPath(L"update/signing/update_signed.exe").c_str(),
                        (planted + L"\\update.exe").c_str(), FALSE));
  ASSERT_TRUE(WriteFileBytes(planted + L"\\version.ini", "[config]\r\nversion=9.9.9.9\r\n"));
  run_folders_ = RunFolders();

  HANDLE user =
      quenta::test::StartProgram(L"\"" + planted + L"\\update.exe\" -u", planted).release();
  ASSERT_NE(user, nullptr);
  started_.push_back(user);
  EXPECT_EQ(Finish(user, 20000), 0u) << "it stayed in the user's folder";
  const HANDLE copy = CopyProcess();
  ASSERT_NE(copy, nullptr);
  const std::vector<std::wstring> runs = NewRunFolders();
  ASSERT_EQ(runs.size(), 1u) << "one fresh run folder";
  wchar_t image[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  ASSERT_TRUE(QueryFullProcessImageNameW(copy, 0, image, &length));
  EXPECT_EQ(0, _wcsicmp((runs[0] + L"\\update.exe").c_str(), image)) << Narrow(image);
  EXPECT_NE(ReadFileBytes(runs[0] + L"\\version.ini").find("2.0.0.0"), std::string::npos);
  if (HWND window = WaitForWindow(copy)) PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(Finish(copy), 0u);
  for (const wchar_t* name : {L"update.exe", L"version.ini", L"qvup.log"})
    DeleteFileW((planted + L"\\" + name).c_str());
  RemoveDirectoryW(planted.c_str());
}

TEST_F(UpdateProgram, NoInstallPathShowsTheFailureAndCloses) {
  {
    quenta::ScopedRegKey key =
        product::OpenUninstallKey(product::ProductUninstallKey, KEY_SET_VALUE);
    ASSERT_TRUE(key);
    ASSERT_EQ(RegDeleteValueW(key.get(), L"InstallPath"), ERROR_SUCCESS);
  }
  HANDLE process = Start(L"-uf");
  HWND box = nullptr;
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] { return (box = FindProcessWindow(GetProcessId(process), L"#32770")) != nullptr; },
      30000));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(Finish(process), 0u) << "not 40: nothing was checked";
  EXPECT_EQ(update_test::Requests("/updatemgr").size(), 0u);
}

}  // namespace
