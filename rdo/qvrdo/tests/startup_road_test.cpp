// The start-up road's windows on the test screen, as a new user meets them: the login window
// first (empty history), then the main window. The first server, added without "记住登录凭据",
// connects to the real VNC test server (password "pass1234") with what the user typed, and
// nothing unremembered is stored; the main window opens where the user left the login window; a
// second start of the program while the login window shows loads its server into the form.
// Runs under the screenshot host.
#include "rdo/qvrdo/startup_road.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/login_frame.h"
#include "rdo/qvrdo/main_frame.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/server_texts.h"
#include "rdo/qvrdo/session_tabs.h"
#include "rdo/qvrdo/single_instance.h"
#include "rdo/qvrdo/tests/demo_servers.h"
#include "rdo/qvrdo/tests/login_window_access.h"
#include "rdo/qvrdo/tests/program_windows_test.h"
#include "rdo/qvrdo/tests/scripted_prompt.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/session_store/db_interface.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/loopback.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"
#include "tests/support/vnc_viewer_host.h"

using namespace DuiLib;

namespace mvrdo {
namespace {

using mvrdo_test::ClickOn;
using mvrdo_test::FrameOf;
using mvrdo_test::IsChecked;
using mvrdo_test::SetText;
using mvrdo_test::Text;

// The midpoint is in screen coordinates and is rounded by integer division, so windows of
// different sizes can be compared by centre: edges 500 and 901 give 1401 / 2 = 700.
POINT CentreOf(HWND hwnd) {
  RECT rc = {};
  ::GetWindowRect(hwnd, &rc);
  return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// Each test hands RunRoad a script of steps, and the steps leave what they saw in the test's local
// variables. The checks on those come after the road has returned, when its windows are gone.
class StartupRoadTest : public mvrdo_test::ProgramWindowsTest {
 protected:
  void SetUp() override {
    ProgramWindowsTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the set-up goes on.
    if (HasFatalFailure()) return;
    // The prompt list is a global shared by the tests; prompts left from an earlier one must not
    // count in this one.
    mvrdo_test::g_prompts.clear();
    SetMessageBoxFunctionForTesting(mvrdo_test::ScriptedPrompt);
  }

  // Runs the road with `steps` (`intervalMs` apart) while it shows its windows; a watchdog ends
  // whatever is still open after `limitMs`.
  void RunRoad(const CommandLineRecord& record, std::vector<std::function<void()>> steps,
               UINT intervalMs, UINT limitMs) {
    kit_test::Steps script(std::move(steps), intervalMs);
    // The watchdog is a script of one step, so its interval serves as the time limit. It closes
    // whichever of the two windows is open, because RunStartupWindows returns only when its
    // windows have ended.
    kit_test::Steps watchdog({[] {
                               ADD_FAILURE() << "the road did not end in time";
                               if (auto* login = FrameOf<CLoginFrame>(L"MLOGINDLG")) {
                                 login->CloseFrame(2);
                               }
                               if (HWND main = ::FindWindowW(L"MAINFRAME", nullptr)) {
                                 ::DestroyWindow(main);
                               }
                             }},
                             limitMs);
    RunStartupWindows(record, false);
    // Messages still queued when the road returns are handled here, while both scripts and the
    // variables their steps refer to still exist.
    quenta::test::Pump(100);
  }
};

TEST_F(StartupRoadTest, TheFirstServerConnectsWithWhatWasTypedAndKeepsNoUnrememberedPassword) {
  if (!quenta::test::OnScreenshotHost()) GTEST_SKIP() << "runs on the test screen";
  const UINT16 port = vnc_test::PeerPort("auth");
  ASSERT_NE(0, port) << "the VNC peers are not running";
  kit_test::Backdrop backdrop;
  CLoginFrame* login = nullptr;
  // The results start with values that the checks at the end reject, so a step that never ran
  // cannot pass for a success: remembered starts true, and the passwords start as "(not read)"
  // where "" is expected.
  bool remembered = true;
  bool connected = false;
  bool acted = false;
  std::string storedPassword = "(not read)";
  std::string listedPassword = "(not read)";
  std::vector<std::function<void()>> steps = {
      [&] { login = FrameOf<CLoginFrame>(L"MLOGINDLG"); },
      [&] {
        ASSERT_NE(nullptr, login);
        ClickOn(login, L"ui.radio.vnc");
      },
      [&] {
        SetText(login, L"ui.edit.vnc.serverip", L"127.0.0.1");
        SetText(login, L"ui.edit.vnc.port", std::to_wstring(port));
        SetText(login, L"ui.edit.vnc.password", L"pass1234");
        // The box is read before the click on login, while the form is sure to be there.
        remembered = IsChecked(login, L"ui.vnc.checkbox.rememberpsw");
        ClickOn(login, L"ui.button.vnc.login");
      }};
  // Polled from the loops themselves: the login window's check, then the main window.
  for (int i = 0; i < 100; ++i) {
    steps.push_back([&] {
      auto* frame = FrameOf<CMainFrame>(L"MAINFRAME");
      if (acted || frame == nullptr) return;
      // Set before the pumping below, which handles messages and can let later polls run inside
      // this one; they then return at once, and the work is done a single time.
      acted = true;
      auto* tabs = static_cast<SessionTabs*>(frame->session_tabs());
      connected = quenta::test::PumpUntil(
          [&] {
            // The connection is read from the strip: the first child of the tab's item carries an
            // icon name as user data, and it must equal the name FormatKindIconSmall gives for the
            // connected state.
            if (tabs->tabs().size() != 1) return false;
            CControlUI* item = frame->tab_strip()->FindTabItem(L"127.0.0.1");
            if (item == nullptr) return false;
            auto* option = static_cast<CContainerUI*>(item)->GetItemAt(0);
            return option->GetUserData() ==
                   FormatKindIconSmall(tabs->tabs()[0]->entry, true).c_str();
          },
          20000);
      quenta::test::Pump(1500);  // the first picture
      quenta::test::SaveScreenshot(L"qvrdo_startup_first_server",
                                   quenta::test::AreaAround(frame->GetHWND(), 8));
      // The password is looked for in two places, the database and the main window's server list
      // in memory, since either could keep it without the other.
      ServerHistoryEntry stored;
      if (GetDBInterface()->GetServerByIp("127.0.0.1", stored) && stored.GetVncData() != nullptr) {
        storedPassword = stored.GetVncData()->vnc_pwd;
      }
      for (const auto& [id, record] : frame->server_list().records()) {
        if (record->entry.GetVncData() != nullptr)
          listedPassword = record->entry.GetVncData()->vnc_pwd;
      }
      // The session is closed and given half a second of messages before its window is destroyed.
      tabs->CloseAllTabs();
      quenta::test::Pump(500);
      ::DestroyWindow(frame->GetHWND());  // the last thing: the loop ends with it
    });
  }
  // The limit leaves room for the slowest good run: about 15 s of polls, up to 20 s for the
  // connection and 2 s of fixed pumping stay well below 90 s.
  RunRoad(CommandLineRecord(), std::move(steps), 150, 90000);
  EXPECT_FALSE(remembered) << "the box is unticked for a new server";
  EXPECT_TRUE(acted) << "no main window";
  EXPECT_TRUE(connected) << "the session did not connect with the typed password";
  EXPECT_EQ("", storedPassword);
  EXPECT_EQ("", listedPassword);
}

TEST_F(StartupRoadTest, TheMainWindowOpensWhereTheUserLeftTheLoginWindow) {
  quenta::test::LoopbackListener listener(4);
  const int port = listener.port();

  CLoginFrame* login = nullptr;
  POINT left = {0, 0};
  POINT opened = {0, 0};
  bool acted = false;
  std::vector<std::function<void()>> steps = {
      [&] { login = FrameOf<CLoginFrame>(L"MLOGINDLG"); },
      [&] {
        ASSERT_NE(nullptr, login);
        // The user drags the window away from the middle of the screen.
        RECT rc = {};
        ::GetWindowRect(login->GetHWND(), &rc);
        ::SetWindowPos(login->GetHWND(), nullptr, 700 - (rc.right - rc.left) / 2,
                       440 - (rc.bottom - rc.top) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The centre is measured after the move, not assumed. Subtracting half the width keeps it
        // exact for odd sizes too: a width of 401 puts the left edge at 500, the right at 901 and
        // the centre at 700.
        left = CentreOf(login->GetHWND());
        SetText(login, L"ui.edit.rdp.serverip", L"127.0.0.1");
        SetText(login, L"ui.edit.rdp.port", std::to_wstring(port));
        SetText(login, L"ui.edit.rdp.password", L"pw");
        ClickOn(login, L"ui.button.rdo.login");
      }};
  for (int i = 0; i < 60; ++i) {
    steps.push_back([&] {
      HWND main = ::FindWindowW(L"MAINFRAME", nullptr);
      if (acted || main == nullptr) return;
      acted = true;
      // The position must be taken before the window is destroyed; destroying it is also what ends
      // the road.
      opened = CentreOf(main);
      ::DestroyWindow(main);
    });
  }
  RunRoad(CommandLineRecord(), std::move(steps), 150, 60000);
  // Without a main window, opened would still be (0, 0) and the comparisons below would say
  // nothing about placement.
  ASSERT_TRUE(acted) << "no main window";
  EXPECT_EQ(700, left.x);
  EXPECT_EQ(440, left.y);
  EXPECT_EQ(left.x, opened.x);
  EXPECT_EQ(left.y, opened.y);
}

TEST_F(StartupRoadTest, ASecondStartWhileTheLoginWindowShowsLoadsItsServerIntoTheForm) {
  // The test process takes the place of the first instance before the road starts, so the
  // qvrdo.exe launched later finds itself second.
  ASSERT_EQ(InstanceCheck::kFirst, CheckSingleInstance(L""));
  CLoginFrame* login = nullptr;
  bool marked = false;
  // A value other than the expected 0, so a process that could not be started fails the check at
  // the end.
  DWORD exitCode = 0xFFFFFFFF;
  std::wstring ip, port, account;
  bool mainOpened = false;
  std::vector<std::function<void()>> steps = {
      [&] { login = FrameOf<CLoginFrame>(L"MLOGINDLG"); },
      [&] {
        ASSERT_NE(nullptr, login);
        // Checked before the launch: the login window itself must be the one FindInstanceWindow
        // returns, as that is where a second start looks.
        marked = FindInstanceWindow() == login->GetHWND();
        const std::wstring exe = quenta::test::BuildPath(L"rdo/qvrdo/qvrdo.exe");
        // CreateProcessW may write into its command line, so the text is kept in a modifiable
        // string and not passed as a literal.
        std::wstring command =
            L"\"" + exe +
            LR"(" {"info":{"showlogin":"true"},"server":{"ip":"10.6.6.6","port":3390,"protocol":1,"type":1}})";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &si, &pi));
        quenta::ScopedHandle process(pi.hProcess), thread(pi.hThread);
        // The wait polls with a zero timeout and keeps pumping, because the login window lives on
        // this thread and has to handle messages while the second process runs. If 30 s pass, the
        // exit code reads as still active, not 0, and the test fails.
        quenta::test::PumpUntil(
            [&] { return ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 30000);
        ::GetExitCodeProcess(pi.hProcess, &exitCode);
      },
      [&] {
        // Read in a step of its own, 300 ms after the second process was waited for, which gives
        // the form time to take the values.
        ip = Text(login, L"ui.edit.rdp.serverip");
        port = Text(login, L"ui.edit.rdp.port");
        account = Text(login, L"ui.edit.rdp.account");
        quenta::test::SaveScreenshot(L"qvrdo_startup_handover",
                                     quenta::test::AreaAround(login->GetHWND(), 8));
      },
      [&] {
        // Looked up while the login window is still open, so a main window opened by the hand-over
        // is told apart from one opened after the cancel, which is checked after the road.
        mainOpened = ::FindWindowW(L"MAINFRAME", nullptr) != nullptr;
        ClickOn(login, L"ui.login.btn.close");
      }};
  RunRoad(CommandLineRecord(), std::move(steps), 300, 60000);
  EXPECT_TRUE(marked) << "the first login window takes no hand-over";
  EXPECT_EQ(0u, exitCode);
  EXPECT_EQ(L"10.6.6.6", ip);
  EXPECT_EQ(L"3390", port);
  // The JSON names no account, so this value comes from the form and not from the second start.
  EXPECT_EQ(L"administrator", account);
  EXPECT_FALSE(mainOpened);
  EXPECT_EQ(nullptr, ::FindWindowW(L"MAINFRAME", nullptr)) << "cancelled: no main window";
  EXPECT_EQ(nullptr, FindInstanceWindow());
}

}  // namespace
}  // namespace mvrdo
