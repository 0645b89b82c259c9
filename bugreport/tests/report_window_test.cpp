// The report window: built in this process to read what it shows, and the real qvbugreport.exe
// started the way the launcher starts it (through qvbugreport_starter), driven with window
// messages, against the test file service; a screenshot of the window with Chinese text.
#include "bugreport/report_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bugreport/report_app.h"
#include "bugreport/report_controller.h"
#include "bugreport/report_facts.h"
#include "foundation/net/api_settings.h"
#include "foundation/net/winhttp_client.h"
#include "foundation/product/crash_report_args.h"
#include "tests/peers/http/trickle_peer.h"
#include "tests/support/api_server_client.h"
#include "tests/support/kit/fixtures.h"
#include "tests/support/message_pump.h"
#include "tests/support/screenshot.h"
#include "tests/support/silent_peer.h"
#include "tests/support/test_support.h"
#include "window_base/ui_resource_manager.h"

namespace bugreport {
namespace {

using quenta::net::test::ApiControl;
using quenta::net::test::ApiLog;
using quenta::product::CrashReportArgs;
using quenta::test::BuildPath;
using quenta::test::Narrow;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using quenta::test::Widen;
using quenta::test::WriteFileBytes;

// Client points of controls the out-of-process tests press (checked against the layout by
// TheWindowShowsTheDumpAndTheModule).
constexpr POINT kSendButtonAt = {463, 420};
constexpr POINT kContactEditAt = {340, 198};
const wchar_t kContact[] = L"\u5F20\u4E09 13800000000";  // 张三
const wchar_t kDescription[] =
    L"\u6253\u5F00\u8FDC\u7A0B\u684C\u9762\u65F6\u5D29\u6E83\uFF0C\u6BCF\u6B21\u90FD\u80FD"
    L"\u91CD\u73B0\u3002";  // 打开远程桌面时崩溃，每次都能重现。

std::string DumpBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + 5) % 251);
  return bytes;
}

std::string Param(const Json::Value& entry, const std::string& name, bool* found = nullptr) {
  if (found) *found = false;
  for (const Json::Value& pair : entry["params"]) {
    if (pair[0].asString() == name) {
      if (found) *found = true;
      return pair[1].asString();
    }
  }
  return std::string();
}

// ------------------------------------------------------------------ in this process

// The kit and the reporter's skin, as the program sets them up, for a window in this process.
void LoadSkinInThisProcess() {
  DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  DuiLib::CPaintManagerUI::SetResourceDll(GetModuleHandleW(nullptr));
  quenta::ui::UseControllerSubject<CUIModuleController>();
  ASSERT_EQ(quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), L"[Test]::Load xml failed!"),
            quenta::ui::SkinLoad::kLoaded);
}

// The report window in this process, made and shown as the program makes it; null when it
// could not be made. It deletes itself with its window.
CMFrameWnd* OpenReportWindow(const ReportFolders& folders) {
  auto* window = new CMFrameWnd(folders);
  if (window->Create(nullptr, kReportWindowTitle, 0x96C80000, 0, 0, 0, kReportWindowWidth,
                     kReportWindowHeight) == nullptr) {
    delete window;
    return nullptr;
  }
  quenta::test::Pump(200);
  return window;
}

TEST(ReportWindow, TheWindowShowsTheDumpAndTheModule) {
  ASSERT_NO_FATAL_FAILURE(LoadSkinInThisProcess());

  ScopedTempDir temp;
  ReportFolders folders;
  folders.reporter_dir = temp.path() + L"\\";
  ASSERT_TRUE(CreateDirectoryW((folders.reporter_dir + L"dump").c_str(), nullptr));
  const std::wstring dump = folders.reporter_dir + L"dump\\20261217_010203.dmp";
  ASSERT_TRUE(WriteFileBytes(dump, "abc"));
  CrashReportArgs record;
  record.dump_time = "2026-12-17 01:02:03";
  record.filepath = Narrow(dump);
  record.appname = Narrow(folders.reporter_dir + L"missing.exe");  // nothing to restart
  record.modelname = Narrow(L"\u6A21\u5757.dll");
  ASSERT_TRUE(CUIModuleController::Instance()->ParseCommandLine(
      quenta::product::CrashReportToJson(record)));

  CMFrameWnd* window = OpenReportWindow(folders);
  ASSERT_NE(window, nullptr);
  const HWND hwnd = window->GetHWND();
  wchar_t className[64] = {};
  GetClassNameW(hwnd, className, 64);
  EXPECT_STREQ(className, L"VRKYYUPDATE");
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(GetPropW(hwnd, L"{38A0CB6E-619F-492F-97D1-C05462255A60}")),
            0x5462Bu);
  RECT client = {};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 560);
  EXPECT_EQ(client.bottom, 450);

  // The error number is the dump's upper-case MD5; the module is the record's.
  EXPECT_EQ(Narrow(window->GetCtrlText(L"ui.ctrl.label.fail.num").GetData()),
            "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(window->GetCtrlText(L"ui.ctrl.label.module"), L"\u6A21\u5757.dll");
  EXPECT_EQ(window->GetCtrlText(L"ui.text.appname"), kReportWindowTitle);
  EXPECT_EQ(window->GetCtrlText(L"ui.ctrl.btn.page1.send"),
            L"\u53D1\u9001\u9519\u8BEF\u62A5\u544A");
  auto* contact = static_cast<DuiLib::CEditUI*>(
      window->FindCtrl(L"ui.ctrl.edit.contact.information")->GetInterface(L"Edit"));
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->GetMaxChar(), kMaxContactChars);
  EXPECT_NE(window->FindRichEdit(L"ui.ctrl.rich.describe"), nullptr);
  EXPECT_FALSE(window->IsCtrlVisible(L"ui.ctrl.btn.fail.info"));

  // Where the other tests press.
  const RECT send = window->FindCtrl(L"ui.ctrl.btn.page1.send")->GetPos();
  EXPECT_TRUE(PtInRect(&send, kSendButtonAt))
      << send.left << "," << send.top << " " << send.right << "," << send.bottom;
  const RECT edit = contact->GetPos();
  EXPECT_TRUE(PtInRect(&edit, kContactEditAt))
      << edit.left << "," << edit.top << " " << edit.right << "," << edit.bottom;

  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  bool quit = false;
  for (int i = 0; i < 50 && !quit; ++i) quit = quenta::test::Pump(50);
  EXPECT_TRUE(quit) << "destroying the window ends the message loop";
  EXPECT_FALSE(IsWindow(hwnd));
  DuiLib::CUIResourceManager::GetInstance()->Release();
}

// A service that answers a byte every 2 s while WinHTTP holds up closing each request (as it
// may while a step still runs): the send still ends within its bound and the window closes
// after it; closed during the send, the window goes at once.
TEST(ReportWindow, ASendIsBoundedEvenWhenClosingARequestBlocks) {
  ASSERT_NO_FATAL_FAILURE(LoadSkinInThisProcess());
  ASSERT_NE(quenta::test::TricklePeerPort(quenta::test::Trickle::kHead), 0);
  quenta::net::SetApiBaseForTesting(quenta::test::TricklePeerUrl(quenta::test::Trickle::kHead));
  quenta::net::WinHttpClient::SetCloseHookForTesting([] { Sleep(40000); });

  ScopedTempDir temp;
  ReportFolders folders;
  folders.reporter_dir = temp.path() + L"\\";
  ASSERT_TRUE(CreateDirectoryW((folders.reporter_dir + L"dump").c_str(), nullptr));
  const std::wstring dump = folders.reporter_dir + L"dump\\20261217_010203.dmp";
  ASSERT_TRUE(WriteFileBytes(dump, DumpBytes(25000)));
  CrashReportArgs record;
  record.filepath = Narrow(dump);
  record.appname = Narrow(folders.reporter_dir + L"missing.exe");  // nothing to restart
  ASSERT_TRUE(CUIModuleController::Instance()->ParseCommandLine(
      quenta::product::CrashReportToJson(record)));

  // Two requests (the first shard fails, so the upload stops), each given up at most the
  // client's slack after its deadline, and room for the worker's start.
  constexpr DWORD kSendBoundMs =
      2 * (kRequestDeadlineMs + quenta::net::WinHttpClient::kAbandonSlackMs) + 5000;
  for (const bool closeDuringSend : {true, false}) {
    SCOPED_TRACE(closeDuringSend ? "closed during the send" : "left to end");
    CMFrameWnd* window = OpenReportWindow(folders);
    ASSERT_NE(window, nullptr);
    const HWND hwnd = window->GetHWND();
    const LPARAM at = MAKELPARAM(kSendButtonAt.x, kSendButtonAt.y);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, at);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
    const ULONGLONG pressed = GetTickCount64();
    ASSERT_FALSE(window->FindCtrl(L"ui.ctrl.btn.page1.send")->IsEnabled())
        << "the send did not start";
    ULONGLONG closing = 0;
    bool quit = false;
    while (!quit && GetTickCount64() - pressed < kSendBoundMs + 30000) {
      quit = quenta::test::Pump(50);
      if (closeDuringSend && closing == 0 && GetTickCount64() - pressed > 4000) {
        ASSERT_TRUE(IsWindow(hwnd)) << "the send ended early";
        closing = GetTickCount64();
        PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    }
    EXPECT_TRUE(quit) << "the window did not end";
    EXPECT_FALSE(IsWindow(hwnd));
    if (closeDuringSend) {
      // The sender itself waits up to 3 s for a worker that does not end.
      EXPECT_LT(GetTickCount64() - closing, 2500u) << "closing waited for the send";
    } else {
      EXPECT_GE(GetTickCount64() - pressed, kRequestDeadlineMs);
      EXPECT_LT(GetTickCount64() - pressed, kSendBoundMs) << "the send outlived its bound";
    }
  }
  quenta::net::WinHttpClient::SetCloseHookForTesting(nullptr);
  quenta::net::SetApiBaseForTesting(L"");
  DuiLib::CUIResourceManager::GetInstance()->Release();
}

// ------------------------------------------------------------------ the real program

// qvbugreport.exe and the recorder (as "tenrik.exe") in an install folder with blanks and
// Chinese characters, a dump of 25000 bytes in its "dump" folder.
class InstalledReporter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Join(L"\u4E91 \u5BA2\u6237\u7AEF") + L"\\";  // 云 客户端
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((dir_ + L"dump").c_str(), nullptr));
    ASSERT_TRUE(Copy(L"bugreport/qvbugreport.exe", dir_ + L"qvbugreport.exe"));
    ASSERT_TRUE(Copy(L"bugreport/restart_recorder.exe", dir_ + L"tenrik.exe"));
    dump_ = dir_ + L"dump\\20261217_010203.dmp";
    ASSERT_TRUE(WriteFileBytes(dump_, DumpBytes(25000)));
    record_.dump_time = "2026-12-17 01:02:03";
    record_.user_id = "u42";
    record_.filepath = Narrow(dump_);
    record_.appname = Narrow(dir_ + L"tenrik.exe");
    record_.modelname = "ui.dll";
    ASSERT_GT(quenta::net::test::ApiServerPort(), 0) << "the test API server is not running";
    ASSERT_TRUE(ApiControl(L"/_reset"));
    UseService(L"http://127.0.0.1:" + std::to_wstring(quenta::net::test::ApiServerPort()));
  }

  void TearDown() override {
    for (HANDLE starter : starters_) {
      if (WaitForSingleObject(starter, 0) != WAIT_OBJECT_0) {
        // A reporter left open: close its window so that it ends.
        HWND window = FindWindowW(kReportWindowClass, nullptr);
        if (window) PostMessageW(window, WM_CLOSE, 0, 0);
        WaitForSingleObject(starter, 20000);
      }
      CloseHandle(starter);
    }
    SetEnvironmentVariableW(L"QUENTA_API_BASE", nullptr);
  }

  // The service the reporter's children reach (the override is read from the environment).
  static void UseService(const std::wstring& base) {
    SetEnvironmentVariableW(L"QUENTA_API_BASE", base.c_str());
  }

  static bool Copy(const std::wstring& built, const std::wstring& to) {
    return CopyFileW(BuildPath(built).c_str(), to.c_str(), FALSE) != FALSE;
  }

  // Starts the reporter through the starter; the index of the starter.
  size_t Start() {
    const std::wstring recordFile =
        temp_.Join(L"record" + std::to_wstring(starters_.size()) + L".json");
    EXPECT_TRUE(WriteFileBytes(recordFile, quenta::product::CrashReportToJson(record_)));
    std::wstring command = L"\"" + BuildPath(L"bugreport/qvbugreport_starter.exe") + L"\" \"" +
                           dir_ + L"qvbugreport.exe\" \"" + recordFile + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    EXPECT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               temp_.path().c_str(), &si, &pi));
    if (pi.hThread) CloseHandle(pi.hThread);
    starters_.push_back(pi.hProcess);
    return starters_.size() - 1;
  }

  // The starter's exit code (the reporter's), or -1 when it did not end in time.
  DWORD ExitCode(size_t starter, DWORD ms = 30000) {
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(starters_[starter], ms) == WAIT_OBJECT_0) {
      GetExitCodeProcess(starters_[starter], &code);
    }
    return code;
  }

  // The report window once it is shown (null after 30 s).
  static HWND WaitForWindow() {
    for (int i = 0; i < 600; ++i) {
      HWND window = FindWindowW(kReportWindowClass, nullptr);
      if (window && IsWindowVisible(window)) {
        Sleep(300);  // the first layout and paint
        return window;
      }
      Sleep(50);
    }
    return nullptr;
  }

  static int CountWindows() {
    int count = 0;
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
          wchar_t name[64] = {};
          GetClassNameW(window, name, 64);
          if (wcscmp(name, kReportWindowClass) == 0) ++*reinterpret_cast<int*>(param);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
  }

  static bool Press(HWND window, POINT at) {
    const LPARAM where = MAKELPARAM(at.x, at.y);
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_MOUSEMOVE, 0, where, SMTO_ABORTIFHUNG, 5000, &result) &&
           SendMessageTimeoutW(window, WM_LBUTTONDOWN, MK_LBUTTON, where, SMTO_ABORTIFHUNG, 5000,
                               &result) &&
           SendMessageTimeoutW(window, WM_LBUTTONUP, 0, where, SMTO_ABORTIFHUNG, 5000, &result);
  }

  // Types the contact and the description into the window's native boxes.
  static void FillIn(HWND window) {
    ASSERT_TRUE(Press(window, kContactEditAt));
    HWND edit = nullptr;
    for (int i = 0; i < 100 && !edit; ++i) {
      edit = FindWindowExW(window, nullptr, L"EditWnd", nullptr);
      if (!edit) Sleep(20);
    }
    ASSERT_NE(edit, nullptr) << "the contact box did not open";
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kContact));
    HWND rich = FindWindowExW(window, nullptr, L"RICHEDIT50W", nullptr);
    if (!rich) rich = FindWindowExW(window, nullptr, L"RichEdit20W", nullptr);
    ASSERT_NE(rich, nullptr) << "no description box";
    SendMessageW(rich, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kDescription));
  }

  // The lines the restarted program wrote (one per start).
  std::string Restarts(const std::wstring& program = L"tenrik.exe") {
    return ReadFileBytes(dir_ + program + L".started.txt");
  }
  static int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
  }

  ScopedTempDir temp_;
  std::wstring dir_;
  std::wstring dump_;
  CrashReportArgs record_;
  std::vector<HANDLE> starters_;  // owned
};

TEST_F(InstalledReporter, SendUploadsRegistersRestartsAndEnds) {
  const size_t starter = Start();
  const HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(FillIn(window));
  ASSERT_TRUE(Press(window, kSendButtonAt));
  EXPECT_EQ(ExitCode(starter), 0u);
  EXPECT_EQ(Lines(Restarts()), 1) << Restarts();

  const Json::Value log = ApiLog();
  ASSERT_EQ(log.size(), 4u) << log.toStyledString();
  const std::string bytes = DumpBytes(25000);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(log[i]["method"].asString(), "POST");
    EXPECT_EQ(log[i]["signature"].asString(), "ok");
    EXPECT_EQ(Param(log[i], "shard_num"), std::to_string(i + 1));
  }
  const Json::Value& registration = log[3];
  EXPECT_EQ(Param(registration, "action"), "updateDumpInfo");
  EXPECT_EQ(Param(registration, "id"), "dfs-1");
  EXPECT_EQ(Param(registration, "file_size"), "25000");
  EXPECT_EQ(Param(registration, "file_name"), "20261217_010203.dmp");
  EXPECT_EQ(Param(registration, "file_md5"), DumpErrorNumber(dump_));
  EXPECT_EQ(Param(registration, "user_id"), "u42");
  EXPECT_EQ(Param(registration, "module"), "tenrik.exe");
  EXPECT_EQ(Param(registration, "contact"), Narrow(kContact));
  EXPECT_EQ(Param(registration, "descript"), Narrow(kDescription));
  // UTF-8 on the wire, percent-encoded.
  EXPECT_NE(registration["query"].asString().find("contact=%E5%BC%A0%E4%B8%89"), std::string::npos);
}

TEST_F(InstalledReporter, EveryWayOutRestartsOnceWithoutARequest) {
  const struct {
    const char* label;
    UINT message;
    WPARAM wParam;
  } cases[] = {
      {"close button", 0, 0},
      {"Alt+F4", WM_SYSCOMMAND, SC_CLOSE},
      {"WM_CLOSE from outside", WM_CLOSE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DeleteFileW((dir_ + L"tenrik.exe.started.txt").c_str());
    ASSERT_TRUE(ApiControl(L"/_reset"));
    const size_t starter = Start();
    const HWND window = WaitForWindow();
    ASSERT_NE(window, nullptr);
    if (c.message == 0) {
      RECT rc = {};
      GetClientRect(window, &rc);
      ASSERT_TRUE(Press(window, POINT{rc.right - 1 - 4 - 13, 16}));  // the close button
    } else {
      PostMessageW(window, c.message, c.wParam, 0);
    }
    EXPECT_EQ(ExitCode(starter), 0u);
    EXPECT_EQ(Lines(Restarts()), 1) << Restarts();
    EXPECT_EQ(ApiLog().size(), 0u);
  }
}

TEST_F(InstalledReporter, ProgramsTheGuardRefusesAreNotStarted) {
  ScopedTempDir elsewhere;
  ASSERT_TRUE(Copy(L"bugreport/restart_recorder.exe", elsewhere.Join(L"tenrik.exe")));
  // A batch file beside the reporter that would leave a mark.
  const std::wstring mark = dir_ + L"batch-ran.txt";
  ASSERT_TRUE(WriteFileBytes(dir_ + L"tenrik.bat", "echo ran > \"" + Narrow(mark) + "\"\r\n"));
  const struct {
    const char* label;
    std::wstring appname;
  } cases[] = {
      {"batch file", dir_ + L"tenrik.bat"},
      {"outside the reporter's folder", elsewhere.Join(L"tenrik.exe")},
      {"climbing out", dir_ + L"..\\tenrik.exe"},
      {"empty", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    record_.appname = Narrow(c.appname);
    const size_t starter = Start();
    const HWND window = WaitForWindow();
    ASSERT_NE(window, nullptr);
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(ExitCode(starter), 0u);
  }
  Sleep(1000);  // anything wrongly started has had time to run
  EXPECT_EQ(ReadFileBytes(elsewhere.Join(L"tenrik.exe.started.txt")), "");
  EXPECT_EQ(Restarts(), "");
  EXPECT_EQ(ReadFileBytes(mark), "");
}

TEST_F(InstalledReporter, ASecondReporterEndsAtOnceWithoutAWindow) {
  const size_t first = Start();
  const HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  const size_t second = Start();
  EXPECT_EQ(ExitCode(second), 0u);
  EXPECT_EQ(CountWindows(), 1);
  EXPECT_EQ(WaitForSingleObject(starters_[first], 0), static_cast<DWORD>(WAIT_TIMEOUT));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(first), 0u);
  EXPECT_EQ(Lines(Restarts()), 1);
}

TEST_F(InstalledReporter, NoRecordMeansNoWindow) {
  const struct {
    const char* label;
    const wchar_t* arguments;
  } cases[] = {{"no arguments", L""}, {"not JSON", L" not-json"}, {"empty object", L" {}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::wstring command = L"\"" + dir_ + L"qvbugreport.exe\"" + c.arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               dir_.c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(pi.hProcess, &code);
    }
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
  }
  EXPECT_EQ(Restarts(), "");
}

// A service that takes the request and never answers: the window keeps answering messages
// while it sends, and closing it still restarts the program and ends the reporter.
TEST_F(InstalledReporter, ASilentServiceDoesNotFreezeTheWindow) {
  quenta::test::SilentPeer peer;
  ASSERT_NE(peer.port(), 0);
  UseService(L"http://127.0.0.1:" + std::to_wstring(peer.port()));
  const size_t starter = Start();
  const HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Press(window, kSendButtonAt));
  ASSERT_TRUE(peer.WaitForRequest(15000));
  for (int i = 0; i < 5; ++i) {
    DWORD_PTR result = 0;
    const DWORD start = GetTickCount();
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result));
    EXPECT_LT(GetTickCount() - start, 1000u);
    Sleep(200);
  }
  const DWORD closing = GetTickCount();
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(ExitCode(starter), 0u);
  EXPECT_LT(GetTickCount() - closing, 10000u) << "closing waits a bounded time for the send";
  EXPECT_EQ(Lines(Restarts()), 1);
}

// Another program enumerates the reporter's windows from its first moment to its last, reading
// their texts (WM_GETTEXT) and sending WM_NULL: every start shows the window and every close
// ends the reporter cleanly.
TEST_F(InstalledReporter, StartsAndEndsWhileAnotherProgramProbesItsWindows) {
  const int starts = _wtoi(quenta::test::GetEnv(L"QUENTA_PROBED_STARTS").c_str());
  // A few starts in every run; QUENTA_PROBED_STARTS asks for more when hunting.
  for (int i = 0; i < (starts > 0 ? starts : 4); ++i) {
    SCOPED_TRACE("start " + std::to_string(i));
    std::wstring command =
        L"\"" + BuildPath(L"bugreport/window_prober.exe") + L"\" qvbugreport.exe 10";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION prober = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &prober));
    CloseHandle(prober.hThread);
    const size_t starter = Start();
    const HWND window = WaitForWindow();
    EXPECT_NE(window, nullptr);
    Sleep(static_cast<DWORD>(200 * (i % 5)));
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(starter), 0u) << "the reporter did not end cleanly";
    WaitForSingleObject(prober.hProcess, 20000);
    CloseHandle(prober.hProcess);
  }
}

// A service that answers one byte every 2 s never lets a read time out. Left alone, the send
// still ends within its bound (the upload's first request and the registration, each held to
// its deadline) and the window closes after it; closed during the send, the window goes at
// once.
TEST_F(InstalledReporter, ATricklingServiceHoldsTheSendToItsBound) {
  // Two requests (the first shard fails, so the upload stops) at their deadline each, with
  // room for the worker's start and the window's end.
  constexpr DWORD kSendBoundMs = 2 * kRequestDeadlineMs + 8000;
  const struct {
    const char* label;
    quenta::test::Trickle trickle;
    bool closeDuringSend;
  } cases[] = {
      {"head never ends, closed during the send", quenta::test::Trickle::kHead, true},
      {"body a byte at a time, left to end", quenta::test::Trickle::kBody, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DeleteFileW((dir_ + L"tenrik.exe.started.txt").c_str());
    ASSERT_NE(quenta::test::TricklePeerPort(c.trickle), 0) << "the trickle peer is not running";
    UseService(quenta::test::TricklePeerUrl(c.trickle));
    const size_t starter = Start();
    const HWND window = WaitForWindow();
    ASSERT_NE(window, nullptr);
    // The send has begun once the service has the first request.
    const int before = quenta::test::TricklePeerRequests(c.trickle);
    ASSERT_TRUE(Press(window, kSendButtonAt));
    const DWORD pressed = GetTickCount();
    while (quenta::test::TricklePeerRequests(c.trickle) == before &&
           GetTickCount() - pressed < 10000)
      Sleep(50);
    ASSERT_GT(quenta::test::TricklePeerRequests(c.trickle), before) << "the send did not begin";
    if (c.closeDuringSend) {
      Sleep(4000);  // the first request is in the middle of its reply
      ASSERT_TRUE(IsWindow(window)) << "the send ended early";
      const DWORD closing = GetTickCount();
      PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      EXPECT_EQ(ExitCode(starter, kSendBoundMs), 0u);
      EXPECT_LT(GetTickCount() - closing, 5000u) << "closing waits for the service";
    } else {
      EXPECT_EQ(ExitCode(starter, kSendBoundMs + 60000), 0u);
      const DWORD took = GetTickCount() - pressed;
      EXPECT_GE(took, kRequestDeadlineMs);
      EXPECT_LT(took, kSendBoundMs) << "the send outlived its bound";
    }
    EXPECT_EQ(Lines(Restarts()), 1);
    // A reporter left over would turn the next one away as a second instance.
    for (int i = 0; i < 400 && IsWindow(window); ++i) {
      PostMessageW(window, WM_CLOSE, 0, 0);
      Sleep(50);
    }
  }
}

// Another program posts the message that ends a send: before any send, and while a send waits
// on a silent service, it ends nothing; only the send's own end closes the window.
TEST_F(InstalledReporter, AnEndOfSendPostedByAnotherProgramEndsNothing) {
  constexpr UINT kSendFinished = WM_APP + 0x24;
  quenta::test::SilentPeer silent;
  ASSERT_NE(silent.port(), 0);
  for (const bool sending : {false, true}) {
    SCOPED_TRACE(sending ? "during a send" : "before a send");
    DeleteFileW((dir_ + L"tenrik.exe.started.txt").c_str());
    if (sending) UseService(silent.Url(L""));
    const size_t starter = Start();
    const HWND window = WaitForWindow();
    ASSERT_NE(window, nullptr);
    if (sending) {
      ASSERT_TRUE(Press(window, kSendButtonAt));
      ASSERT_TRUE(silent.WaitForRequest(15000));
    }
    for (const WPARAM result : {WPARAM{0}, WPARAM{1}}) {
      ASSERT_TRUE(quenta::test::PostFromAnotherProcess(window, kSendFinished, result, result, 3));
    }
    Sleep(1500);
    EXPECT_TRUE(IsWindow(window)) << "a post from outside closed the window";
    EXPECT_EQ(WaitForSingleObject(starters_[starter], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(Restarts(), "");
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(starter), 0u);
    EXPECT_EQ(Lines(Restarts()), 1);
  }
}

// ------------------------------------------------------------------ screenshot

// A light backdrop over the (black) test screen, so that the shadow shows as on a desktop.
class Backdrop {
 public:
  Backdrop() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = CreateSolidBrush(RGB(0xE9, 0xEE, 0xF2));
    wc.lpszClassName = L"BugreportTestBackdrop";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"",
                            WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                            GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    quenta::test::Pump(200);
  }
  ~Backdrop() {
    if (hwnd_) DestroyWindow(hwnd_);
  }

 private:
  HWND hwnd_ = nullptr;
};

TEST_F(InstalledReporter, ScreenshotWithChineseText) {
  if (quenta::test::GetEnv(L"QUENTA_SCREEN") != L"1") GTEST_SKIP() << "needs the test screen";
  Backdrop backdrop;
  record_.modelname = "ui.dll";
  const size_t starter = Start();
  const HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(FillIn(window));
  // Leave the description box with the caret, so the contact box shows its text.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(800);
  RECT rc = {};
  GetWindowRect(window, &rc);
  InflateRect(&rc, 12, 12);
  EXPECT_TRUE(quenta::test::SaveScreenPng(rc, quenta::test::ScreenshotPath(L"qvbugreport.png")));

  // The Chinese texts are drawn: pixels of their text colour inside their labels (client
  // coordinates from the layout; the two pressing points are checked by the layout test). A
  // label whose text came out empty, or as a row of "?", has far fewer.
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  RECT client = {};
  GetClientRect(window, &client);
  kit_test::Canvas shot(client.right, client.bottom);
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(
      BitBlt(shot.dc(), 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY));
  ReleaseDC(nullptr, screen);
  auto count = [&](RECT area, bool dark) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        const uint32_t c = shot.Rgb(x, y);
        const int low = std::min({kit_test::R(c), kit_test::G(c), kit_test::B(c)});
        const int high = std::max({kit_test::R(c), kit_test::G(c), kit_test::B(c)});
        n += dark ? high < 0x90 : low > 0xE8;
      }
    }
    return n;
  };
  struct Label {
    const char* text;
    RECT area;
    bool dark;  // dark text (#333333) on white; else white text on the button
    int least;
  };
  const Label labels[] = {
      {"联系方式：", {28, kContactEditAt.y - 12, 28 + 76, kContactEditAt.y + 12}, true, 40},
      {"发送错误报告",
       {kSendButtonAt.x - 50, kSendButtonAt.y - 10, kSendButtonAt.x + 50, kSendButtonAt.y + 10},
       false,
       60},
  };
  for (const Label& label : labels) {
    EXPECT_GE(count(label.area, label.dark), label.least) << label.text;
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(starter), 0u);
}

}  // namespace
}  // namespace bugreport
