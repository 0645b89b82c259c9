// SSH tabs inside the main window with the "qvputty.exe" stand-in (copied beside this program):
// how the client is started, adoption, its reports, restart and closing, the outstanding starts
// (order, foreign windows, failures, time limit), no client left behind (exit, a killed
// manager), the keyboard after a tab switch and the password in no log. On the test screen.
#include <windows.h>
#include <gtest/gtest.h>
#include <winsock2.h>
// after windows.h
#include <shellapi.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "foundation/log/mvutil_log.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/controls/small_controls.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/server_texts.h"
#include "rdo/qvrdo/ssh_tabs.h"
#include "rdo/qvrdo/tests/demo_servers.h"
#include "rdo/qvrdo/tests/program_windows_test.h"
#include "rdo/qvrdo/tests/tab_menu_pick.h"
#include "rdo/qvrdo/ui_module.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"

using namespace DuiLib;

namespace mvrdo {
namespace {

// The tests steer a scripted client through files beside the program: a script goes in, and a
// record of what each client process saw and did comes out. A test writes the script, opens a tab
// through the frame, then pumps messages until the record or the tab shows the awaited step, since
// the client runs in its own process and reports by window messages. Some tests send those
// messages themselves to reach cases the script does not produce. Message boxes are answered by a
// function that notes them. Script and record are shared by all tests, so two runs from one
// directory would disturb each other.
const char kPassword[] = "pw with \"quote\" and blank\\";

std::vector<std::wstring> g_prompts;
// Takes the place of the message box, which would otherwise wait for a user. It notes the text and
// the type as "text|type" and answers 1, which the question before closing a tab takes as consent.
int ScriptedPrompt(HWND, const std::wstring& content, const std::wstring&, int type) {
  g_prompts.push_back(content + L"|" + std::to_wstring(type));
  return 1;
}

// Keeps the trailing backslash, so file names can be appended directly.
std::wstring HereDir() {
  wchar_t path[MAX_PATH * 2] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  std::wstring dir(path);
  return dir.substr(0, dir.find_last_of(L'\\') + 1);
}
std::wstring RecordPath() { return HereDir() + L"qvputty.record.txt"; }
// Replaces the whole script, so it has to run before the start it is meant for. A failed write
// ends only this function; the calling test goes on.
void WriteScript(const std::string& text) {
  ASSERT_TRUE(quenta::test::WriteFileBytes(HereDir() + L"qvputty.script.txt", text));
}

// One start of the stand-in as its record tells it.
struct Start {
  // Stays -2 until a start line is read. SW_HIDE is 0, so a default of 0 would pass the
  // hidden-start check without any record.
  int show = -2;
  // The command line without the program name, which is why it can be compared directly with what
  // BuildSshCommandLine returns.
  std::wstring raw;
  std::vector<std::wstring> args;
  // The answers the client got to its ready messages, as text: "0" when its window was adopted.
  std::vector<std::wstring> readies;
  std::vector<int> keys;
  bool asked_to_close = false;
  bool exited = false;
};
// Reads the whole record anew at each call and groups its lines by process id. A line is a word,
// the id and the rest: "arg 4120 3 -P" gives the word "arg", id 4120 and the rest "3 -P". The map
// is ordered by process id, which says nothing about which client started first.
std::map<DWORD, Start> ReadRecord() {
  std::map<DWORD, Start> starts;
  const std::wstring text = quenta::test::Widen(quenta::test::ReadFileBytes(RecordPath()));
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(L'\n', at);
    // A last line without a line end is still read, so a poll may see a line before it is
    // complete; waiting callers simply look again.
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(at, end - at);
    at = end + 1;
    const size_t a = line.find(L' ');
    if (a == std::wstring::npos) continue;
    const size_t b = line.find(L' ', a + 1);
    const std::wstring what = line.substr(0, a);
    // _wtoi stops at the first character that is no digit, so the id need not be cut off from the
    // rest.
    const DWORD pid = static_cast<DWORD>(_wtoi(line.substr(a + 1).c_str()));
    const std::wstring rest = b == std::wstring::npos ? L"" : line.substr(b + 1);
    Start& s = starts[pid];
    // The number comes after a prefix of five characters. A rest shorter than that would make
    // substr throw.
    if (what == L"start") s.show = _wtoi(rest.substr(5).c_str());
    if (what == L"raw") s.raw = rest;
    // Drops only the first word of the rest, so an argument that itself contains blanks, such as
    // the password, stays whole.
    if (what == L"arg") s.args.push_back(rest.substr(rest.find(L' ') + 1));
    if (what == L"ready") s.readies.push_back(rest);
    if (what == L"key") s.keys.push_back(_wtoi(rest.c_str()));
    if (what == L"wm_close") s.asked_to_close = true;
    if (what == L"exit") s.exited = true;
  }
  return starts;
}

// An ended process can still be opened while someone holds a handle to it, so opening alone proves
// nothing; the zero wait times out only while the process runs. An id that cannot be opened, 0
// included, counts as not alive.
bool Alive(DWORD pid) {
  quenta::ScopedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
  return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// Splits the built line by the system's rules, to be compared with the arguments the client
// recorded. A line that cannot be parsed gives an empty list.
std::vector<std::wstring> Split(const std::wstring& line) {
  std::vector<std::wstring> args;
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &argc);
  for (int i = 0; argv != nullptr && i < argc; ++i) args.push_back(argv[i]);
  ::LocalFree(argv);
  return args;
}

// The address serves as the key throughout: script lines, recorded arguments and tab items are all
// looked up by it. Servers open in the same test therefore need different addresses.
ServerHistoryEntry SshServer(const std::string& ip, int protocol = kProtocolSsh) {
  ServerHistoryEntry entry;
  entry.CreateRecord(protocol, 2);
  entry.ostype = 2;
  CSshServerData* ssh = entry.GetSshData();
  ssh->SetIp(ip);
  ssh->SetNick("终端 " + ip);
  ssh->SetAccount("root");
  ssh->port = 22;
  // This password has blanks, quotes and a trailing backslash, so it reaches the client intact
  // only if the quoting handles all three.
  ssh->SetPassword(kPassword);
  return entry;
}

// Sends the key as real keyboard input, which goes to whichever window has the focus. That is the
// point: a message sent straight to the terminal would arrive even with the focus elsewhere.
void TypeKey(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(2, in, sizeof(INPUT));
}

// Opens a fresh main window for each test and keeps shortcuts to its tabs and their SSH part. The
// pointers belong to the frame's side and must not be used once the window is destroyed.
class SshTabsTest : public mvrdo_test::ProgramWindowsTest {
 protected:
  void SetUp() override {
    ProgramWindowsTest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    ::DeleteFileW(RecordPath().c_str());
    // Clears what an earlier test wrote, so that its steps cannot drive this test's clients.
    WriteScript("");
    g_prompts.clear();
    // Installed before anything can be opened, because a real box would halt the test.
    SetMessageBoxFunctionForTesting(ScriptedPrompt);
    frame_ = new CMainFrame();
    hwnd_ = frame_->CreateMainWindow();
    ASSERT_NE(nullptr, hwnd_);
    frame_->CenterWindow();
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    quenta::test::Pump(200);
    tabs_ = static_cast<SessionTabs*>(frame_->session_tabs());
    ssh_ = tabs_->SshKind();
    ASSERT_NE(nullptr, ssh_);
  }

  void TearDown() override {
    // A test may already have ended the application. If the window still exists, the tabs are
    // closed first, while the frame that owns them is alive.
    if (::IsWindow(hwnd_)) {
      tabs_->CloseAllTabs();
      ::DestroyWindow(hwnd_);
    }
    quenta::test::Pump(50);
    // Both settings are static and outlive the fixture, so they are put back here before another
    // test can meet them.
    SshSessionKind::SetStartTimeoutForTesting(0);
    SshSessionKind::SetClientProgramForTesting(L"");
    ProgramWindowsTest::TearDown();
    // Checks every process in the record, those replaced by a restart included, so a test need not
    // list the clients it started.
    for (const auto& [pid, start] : ReadRecord()) {
      EXPECT_FALSE(Alive(pid)) << "stand-in " << pid << " outlived its test";
    }
  }

  // Returns the new tab, or null when the number of tabs did not grow, as after a failed start.
  // The tab exists as soon as the client is started, before it has a page. The pointer is good
  // only until the tab closes.
  SessionTab* Open(const std::string& ip, int protocol = kProtocolSsh) {
    const size_t before = tabs_->tabs().size();
    ServerHistoryEntry entry = SshServer(ip, protocol);
    frame_->OpenSession(entry);
    return tabs_->tabs().size() > before ? tabs_->tabs().back().get() : nullptr;
  }
  // The page is made when the client's window is taken in and is kept through a restart. After a
  // restart, wait on ClientWindowOf instead.
  bool Adopted(SessionTab* tab) { return tab->page != nullptr; }
  CControlUI* Item(const std::string& ip) {
    return frame_->tab_strip()->FindTabItem(Utf8ToWide(ip).c_str());
  }
  // The picture is read from the user data of the item's first child; without an item the result
  // is empty, which makes it usable in a polling condition.
  std::wstring Icon(const std::string& ip) {
    CControlUI* item = Item(ip);
    return item != nullptr ? static_cast<CContainerUI*>(item)->GetItemAt(0)->GetUserData().GetData()
                           : L"";
  }
  // Searches inside the tab's page, so the tab must have been adopted first.
  CControlUI* Find(SessionTab* tab, LPCTSTR name) { return tabs_->FindInPage(tab->page, name); }
  // The stand-in's start for `ip` (the last one when there are several).
  // A client started for `ip` other than `except` (records are ordered by process id, not by
  // start); 0 when there is none.
  DWORD PidFor(const std::string& ip, DWORD except = 0) {
    DWORD found = 0;
    for (const auto& [pid, start] : ReadRecord()) {
      for (const std::wstring& arg : start.args) {
        if (arg == Utf8ToWide(ip) && pid != except) found = pid;
      }
    }
    return found;
  }
  // Plays the client's side of a report: the bytes go first by WM_COPYDATA, then a second message
  // names the window they belong to. Both are sent, not posted, so the buffer is still alive while
  // it is read and the effect can be checked on return.
  void SendText(HWND window, int code, const std::string& bytes) {
    COPYDATASTRUCT data = {};
    std::string copy = bytes;
    // The length includes the terminating zero.
    data.cbData = static_cast<DWORD>(copy.size() + 1);
    data.lpData = &copy[0];
    ::SendMessageW(hwnd_, WM_COPYDATA, code, reinterpret_cast<LPARAM>(&data));
    ::SendMessageW(hwnd_, MSG_TERMINAL_TEXT, code, reinterpret_cast<LPARAM>(window));
  }

  CMainFrame* frame_ = nullptr;  // deletes itself with its window
  HWND hwnd_ = nullptr;
  SessionTabs* tabs_ = nullptr;  // owned by the frame
  SshSessionKind* ssh_ = nullptr;
};

// Follows one tab through its whole life. The 300 ms pause in the script separates the window's
// arrival from the connected report.
TEST_F(SshTabsTest, StartAdoptReportRestartAndClose) {
  WriteScript("10.8.0.1 ready\n10.8.0.1 sleep 300\n10.8.0.1 connected\n");
  SessionTab* tab = Open("10.8.0.1");
  ASSERT_NE(nullptr, tab);
  EXPECT_EQ(1u, ssh_->outstanding_starts());
  EXPECT_EQ(nullptr, tab->page) << "no page before the window comes";
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return Adopted(tab); }, 10000))
      << "the window was not adopted";

  // Started hidden, with the arguments as built.
  const DWORD pid = PidFor("10.8.0.1");
  ASSERT_NE(0u, pid);
  // Copied out, because the map returned by ReadRecord is gone at the end of the statement.
  Start start = ReadRecord()[pid];
  EXPECT_EQ(SW_HIDE, start.show);
  std::wstring built = BuildSshCommandLine(*tab->entry.GetSshData(), kProtocolSsh, hwnd_);
  EXPECT_EQ(built, start.raw);
  EXPECT_EQ(Split(built), start.args);
  // The order is -ssh, -l, root, -P, 22, address, -pw, password, which puts the password at index
  // 7.
  EXPECT_EQ(Utf8ToWide(kPassword), start.args[7]);
  // The stand-in records the answer once its send returns, after the window was adopted.
  EXPECT_TRUE(quenta::test::PumpUntil(
      [&] { return ReadRecord()[pid].readies == std::vector<std::wstring>{L"0"}; }, 5000))
      << "ready was not answered 0";

  // The page, its number and item; the window a visible child at the control's place.
  EXPECT_EQ(1, tab->number);
  // The number at the end of the page's name is the tab's number.
  EXPECT_EQ(L"ui.childwindow.putty1", std::wstring(tab->page->GetName().GetData()));
  EXPECT_EQ(tab->page, frame_->tab_layout()->GetItemAt(frame_->tab_layout()->GetCurSel()));
  ASSERT_NE(nullptr, Item("10.8.0.1"));
  HWND window = ssh_->ClientWindowOf(tab);
  ASSERT_TRUE(::IsWindow(window));
  DWORD windowPid = 0;
  ::GetWindowThreadProcessId(window, &windowPid);
  EXPECT_EQ(pid, windowPid);
  // The client's window belongs to another process but must be a direct child of the main window.
  EXPECT_EQ(hwnd_, ::GetAncestor(window, GA_PARENT));
  quenta::test::Pump(200);
  EXPECT_TRUE(::IsWindowVisible(window));
  RECT placed;
  ::GetWindowRect(window, &placed);
  ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&placed), 2);
  // The page's place is in client coordinates of the main window, so the window's screen rectangle
  // was converted before the two are compared.
  const RECT pos = tab->page->GetPos();
  EXPECT_EQ(pos.left, placed.left);
  EXPECT_EQ(pos.top, placed.top);
  EXPECT_EQ(pos.right, placed.right);
  EXPECT_EQ(pos.bottom, placed.bottom);

  // Connected: the icon.
  const std::wstring connected = FormatKindIconSmall(tab->entry, true);
  EXPECT_TRUE(quenta::test::PumpUntil([&] { return Icon("10.8.0.1") == connected; }, 5000));
  ::RedrawWindow(hwnd_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  quenta::test::Pump(300);
  EXPECT_TRUE(quenta::test::SaveScreenshot(L"qvrdo_ssh_tab", quenta::test::AreaAround(hwnd_, 8)));

  // A key typed after the home page ("+" of the strip) and back (the tab), both clicked with
  // the mouse, reaches the terminal.
  kit_test::RealClick(hwnd_, frame_->tab_strip()->GetNewTabOption());
  quenta::test::Pump(200);
  EXPECT_FALSE(::IsWindowVisible(window));
  kit_test::RealClick(hwnd_, static_cast<CContainerUI*>(Item("10.8.0.1"))->GetItemAt(0));
  quenta::test::Pump(200);
  EXPECT_TRUE(::IsWindowVisible(window));
  // The focus was left to the two clicks, so the key arrives only if switching back to the tab
  // hands the focus to the client's window.
  TypeKey('Q');
  EXPECT_TRUE(quenta::test::PumpUntil([&] { return !ReadRecord()[pid].keys.empty(); }, 5000))
      << "the key did not reach the terminal; focus is on " << ::GetFocus();

  // Restart: the old client goes, the same page, number and item take the new window.
  CControlUI* page = tab->page;
  CControlUI* item = Item("10.8.0.1");
  TNotifyUI click;
  click.sType = L"click";
  click.pSender = Find(tab, L"ui.error.tab.connect.again");
  ASSERT_NE(nullptr, click.pSender);
  EXPECT_EQ(L"10.8.0.1", std::wstring(click.pSender->GetUserData().GetData()));
  // The click is handed straight to the frame's handler, so its work is done when the call
  // returns; the old client must be gone by the next line.
  frame_->OnBNClick(click);
  EXPECT_FALSE(Alive(pid));
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return ssh_->ClientWindowOf(tab) != nullptr; }, 10000));
  // The first client's lines remain in the record, so its id has to be excluded.
  const DWORD second = PidFor("10.8.0.1", pid);
  EXPECT_NE(0u, second);
  EXPECT_EQ(second, ssh_->ClientProcessIdOf(tab));
  EXPECT_EQ(page, tab->page);
  EXPECT_EQ(1, tab->number);
  EXPECT_EQ(item, Item("10.8.0.1"));
  EXPECT_EQ(1u, tabs_->tabs().size());
  EXPECT_EQ(L"ui.childwindow.putty1", std::wstring(tab->page->GetName().GetData()));
  // The first window went with its process; the reports below must name the new one.
  window = ssh_->ClientWindowOf(tab);
  EXPECT_EQ(hwnd_, ::GetAncestor(window, GA_PARENT));

  // An error report: the window hides, the page shows the split text.
  SendText(window, TERMINAL_TEXT_ERROR, u8"服务器拒绝了连接，错误码:10061");
  EXPECT_FALSE(::IsWindowVisible(window));
  EXPECT_EQ(FormatKindIconSmall(tab->entry, false), Icon("10.8.0.1"));
  CControlUI* tip = Find(tab, L"ui.tab.error.tip");
  CControlUI* code = Find(tab, L"ui.tab.error.code");
  EXPECT_EQ(L"服务器拒绝了连接", std::wstring(tip->GetText().GetData()));
  EXPECT_EQ(L"服务器拒绝了连接", std::wstring(tip->GetToolTip().GetData()));
  EXPECT_TRUE(code->IsVisible());
  EXPECT_EQ(L"错误码:10061", std::wstring(code->GetText().GetData()));
  // The text was taken out when its second message was handled; none stays waiting.
  EXPECT_EQ(0u, frame_->terminal_text_count());
  quenta::test::Pump(300);
  EXPECT_TRUE(
      quenta::test::SaveScreenshot(L"qvrdo_ssh_error_page", quenta::test::AreaAround(hwnd_, 8)));
  // Another code is consumed without effect; a text without code hides the code label.
  SendText(window, 0x12, "ignored");
  EXPECT_EQ(L"服务器拒绝了连接", std::wstring(tip->GetText().GetData()));
  SendText(window, TERMINAL_TEXT_ERROR, "network unreachable");
  EXPECT_EQ(L"network unreachable", std::wstring(tip->GetText().GetData()));
  EXPECT_FALSE(code->IsVisible());

  // The client ends: tab, item and page go.
  const int pages = frame_->tab_layout()->GetCount();
  ::SendMessageW(hwnd_, MSG_TERMINAL_CLOSED, reinterpret_cast<WPARAM>(window), 0);
  EXPECT_TRUE(tabs_->tabs().empty());
  EXPECT_EQ(nullptr, Item("10.8.0.1"));
  EXPECT_EQ(pages - 1, frame_->tab_layout()->GetCount());
  EXPECT_FALSE(Alive(second));
  // When the client reports its own end, the tab closes without a question.
  EXPECT_TRUE(g_prompts.empty());
}

// The error arrives as bytes in the ANSI code page. The pause of 1500 ms before the close leaves
// time to read the error page, which disappears with the tab.
TEST_F(SshTabsTest, ScriptedErrorInTheAnsiCodePageThenClose) {
  WriteScript(
      "10.8.0.2 ready\n10.8.0.2 error ansi 主机密钥不匹配，错误码:7\n10.8.0.2 sleep 1500\n"
      "10.8.0.2 close\n");
  SessionTab* tab = Open("10.8.0.2", kProtocolSsh2);
  ASSERT_NE(nullptr, tab);
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] {
        CControlUI* code = Adopted(tab) ? Find(tab, L"ui.tab.error.code") : nullptr;
        return code != nullptr && code->IsVisible();
      },
      10000));
  EXPECT_EQ(L"主机密钥不匹配", std::wstring(Find(tab, L"ui.tab.error.tip")->GetText().GetData()));
  EXPECT_EQ(L"错误码:7", std::wstring(Find(tab, L"ui.tab.error.code")->GetText().GetData()));
  const Start start = ReadRecord()[PidFor("10.8.0.2")];
  // The second protocol adds -2 followed by two blanks; the exact spacing is part of what is
  // checked.
  EXPECT_NE(std::wstring::npos, start.raw.find(L" -2  -parent "));
  EXPECT_TRUE(quenta::test::PumpUntil([&] { return tabs_->tabs().empty(); }, 10000))
      << "closed did not close";
  EXPECT_EQ(nullptr, Item("10.8.0.2"));
}

// The first client waits 1500 ms before it reports, so the windows come in the opposite order to
// the starts. Matching them by order would swap the tabs.
TEST_F(SshTabsTest, EachWindowGoesToItsOwnServersTab) {
  WriteScript("10.8.0.3 sleep 1500\n10.8.0.3 ready\n10.8.0.4 ready\n");
  SessionTab* first = Open("10.8.0.3");
  SessionTab* second = Open("10.8.0.4");
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(2u, ssh_->outstanding_starts());
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return Adopted(first) && Adopted(second); }, 10000));
  EXPECT_EQ(PidFor("10.8.0.3"), ssh_->ClientProcessIdOf(first));
  EXPECT_EQ(PidFor("10.8.0.4"), ssh_->ClientProcessIdOf(second));
  for (SessionTab* tab : {first, second}) {
    wchar_t title[64] = {};
    ::GetWindowTextW(ssh_->ClientWindowOf(tab), title, 64);
    EXPECT_EQ(L"qvputty " + Utf8ToWide(tab->entry.GetServerData()->outnet_ip), title);
  }
  // The later one was adopted first: it has the lower number.
  EXPECT_EQ(1, second->number);
  EXPECT_EQ(2, first->number);
}

TEST_F(SshTabsTest, ReadyForAnotherProgramsWindowAdoptsNothing) {
  WriteScript("10.8.0.5 never-ready\n");
  SessionTab* tab = Open("10.8.0.5");
  ASSERT_NE(nullptr, tab);
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return PidFor("10.8.0.5") != 0; }, 5000));
  // The main window belongs to the test's own process, not to the client that was started. The
  // answer is 1, where an adopted window gets 0, and the start stays outstanding.
  EXPECT_EQ(1, ::SendMessageW(hwnd_, MSG_TERMINAL_READY, reinterpret_cast<WPARAM>(hwnd_), 0));
  EXPECT_EQ(1, ::SendMessageW(hwnd_, MSG_TERMINAL_READY, 0, 0));
  EXPECT_EQ(nullptr, tab->page);
  EXPECT_EQ(1u, ssh_->outstanding_starts());
  EXPECT_EQ(hwnd_, ::GetAncestor(hwnd_, GA_ROOT));
  // Messages for windows no tab hosts change nothing.
  ::SendMessageW(hwnd_, MSG_TERMINAL_CONNECTED, reinterpret_cast<WPARAM>(hwnd_), 0);
  ::SendMessageW(hwnd_, MSG_TERMINAL_CLOSED, reinterpret_cast<WPARAM>(hwnd_), 0);
  EXPECT_EQ(1u, tabs_->tabs().size());
}

// Seventeen failures in a row must leave room for the next tab. Each shows one box and leaves no
// tab behind.
TEST_F(SshTabsTest, FailedStartsHoldNoTabSlot) {
  SshSessionKind::SetClientProgramForTesting(dir_.Join(L"missing\\qvputty.exe"));
  for (int i = 1; i <= 17; ++i) {
    Open("10.8.1." + std::to_string(i));
  }
  EXPECT_TRUE(tabs_->tabs().empty());
  ASSERT_EQ(17u, g_prompts.size());
  for (const std::wstring& prompt : g_prompts) EXPECT_EQ(L"连接服务器失败!|41", prompt);
  SshSessionKind::SetClientProgramForTesting(L"");
  WriteScript("10.8.1.18 ready\n");
  SessionTab* tab = Open("10.8.1.18");
  ASSERT_NE(nullptr, tab);
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return Adopted(tab); }, 10000));
  EXPECT_EQ(17u, g_prompts.size());

  // A restart that cannot start leaves the tab on its error page, with the box.
  const DWORD pid = ssh_->ClientProcessIdOf(tab);
  SshSessionKind::SetClientProgramForTesting(dir_.Join(L"missing\\qvputty.exe"));
  TNotifyUI click;
  click.sType = L"click";
  click.pSender = Find(tab, L"ui.error.tab.connect.again");
  frame_->OnBNClick(click);
  // The old client is ended even though no new one could be started; the tab then stays without a
  // client.
  EXPECT_FALSE(Alive(pid));
  ASSERT_EQ(18u, g_prompts.size());
  EXPECT_EQ(L"连接服务器失败!|41", g_prompts.back());
  EXPECT_EQ(1u, tabs_->tabs().size());
  EXPECT_EQ(0u, ssh_->outstanding_starts());
  CControlUI* state = Find(tab, L"ui.ctrl.tab.connect.state");
  ASSERT_NE(nullptr, state);
  EXPECT_TRUE(state->IsVisible());
  // Page 1 of the state layout is the error page.
  EXPECT_EQ(1, static_cast<CTabLayoutUI*>(state->GetInterface(L"TabLayout"))->GetCurSel());
}

// Covers both ways of never reporting: one client keeps running, the other exits by itself after
// 200 ms. Each ends in a box and a removed tab, and the one still running has to be ended by the
// manager.
TEST_F(SshTabsTest, StartsThatNeverReportAreEndedAfterTheLimit) {
  SshSessionKind::SetStartTimeoutForTesting(1500);
  WriteScript("10.8.0.6 never-ready\n10.8.0.7 sleep 200\n10.8.0.7 exit\n");
  ASSERT_NE(nullptr, Open("10.8.0.6"));
  ASSERT_NE(nullptr, Open("10.8.0.7"));
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return g_prompts.size() == 2; }, 10000));
  EXPECT_EQ(L"连接服务器失败!|41", g_prompts[0]);
  EXPECT_TRUE(tabs_->tabs().empty());
  EXPECT_EQ(0u, ssh_->outstanding_starts());
  EXPECT_FALSE(Alive(PidFor("10.8.0.6")));
  EXPECT_FALSE(Alive(PidFor("10.8.0.7")));
}

// The client exits without a closed message. Unlike a reported end, which removes the tab, this
// keeps it with the error page, from where it can be connected again.
TEST_F(SshTabsTest, ClientThatEndsWithoutSayingSoLeavesTheErrorPage) {
  WriteScript("10.8.0.8 ready\n10.8.0.8 connected\n10.8.0.8 sleep 500\n10.8.0.8 exit\n");
  SessionTab* tab = Open("10.8.0.8");
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return Adopted(tab); }, 10000));
  auto* control = static_cast<DuiLib::CChildWndContainerUI*>(tab->page);
  EXPECT_TRUE(quenta::test::PumpUntil(
      [&] { return Icon("10.8.0.8") == FormatKindIconSmall(tab->entry, true); }, 5000));
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return !Alive(PidFor("10.8.0.8")); }, 10000));
  // Waited for separately, as the manager may notice the end a little after the process is gone.
  EXPECT_TRUE(quenta::test::PumpUntil(
      [&] { return Icon("10.8.0.8") == FormatKindIconSmall(tab->entry, false); }, 5000));
  EXPECT_EQ(1u, tabs_->tabs().size());
  CControlUI* state = Find(tab, L"ui.ctrl.tab.connect.state");
  ASSERT_NE(nullptr, state);
  EXPECT_EQ(1, static_cast<CTabLayoutUI*>(state->GetInterface(L"TabLayout"))->GetCurSel());
  EXPECT_TRUE(state->IsVisible());
  // Either no child window is left or it is hidden; both leave the error page uncovered.
  EXPECT_FALSE(control->GetChildWindow() != nullptr &&
               ::IsWindowVisible(control->GetChildWindow()));
}

// The window handle and process id are noted before the tab closes, because the tab can no longer
// be asked afterwards. The late message then names a window that no tab hosts.
TEST_F(SshTabsTest, ClosedAfterTheTabClosedChangesNothing) {
  WriteScript("10.8.0.9 ready\n");
  SessionTab* tab = Open("10.8.0.9");
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return Adopted(tab); }, 10000));
  HWND window = ssh_->ClientWindowOf(tab);
  const DWORD pid = ssh_->ClientProcessIdOf(tab);
  ::SendMessageW(hwnd_, MSG_CLOSE_TAB, reinterpret_cast<WPARAM>(Item("10.8.0.9")), 0);
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_EQ(L"是否确认关闭此标签？|7", g_prompts[0]);
  EXPECT_TRUE(tabs_->tabs().empty());
  EXPECT_FALSE(Alive(pid));
  // Counted after the tab is gone, so a second removal by the late message would show.
  const int pages = frame_->tab_layout()->GetCount();
  ::SendMessageW(hwnd_, MSG_TERMINAL_CLOSED, reinterpret_cast<WPARAM>(window), 0);
  EXPECT_EQ(pages, frame_->tab_layout()->GetCount());
  // The tab menu closes an SSH tab too, after asking.
  WriteScript("10.8.0.10 ready\n");
  SessionTab* other = Open("10.8.0.10");
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return Adopted(other); }, 10000));
  ASSERT_TRUE(mvrdo_test::PickFromTabMenu(frame_, "10.8.0.10", L"ui.menu.tabclose"));
  EXPECT_EQ(2u, g_prompts.size());
  EXPECT_TRUE(tabs_->tabs().empty());
}

TEST_F(SshTabsTest, ExitEndsAdoptedClientsAndOutstandingRestarts) {
  WriteScript("10.8.0.11 ready\n");
  SessionTab* tab = Open("10.8.0.11");
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return Adopted(tab); }, 10000));
  const DWORD adopted = ssh_->ClientProcessIdOf(tab);
  // Written only after the first client was adopted: the restarted client gets no ready step and
  // stays outstanding until the exit.
  WriteScript("10.8.0.11 never-ready\n10.8.0.12 never-ready\n");
  TNotifyUI click;
  click.sType = L"click";
  click.pSender = Find(tab, L"ui.error.tab.connect.again");
  frame_->OnBNClick(click);
  ASSERT_NE(nullptr, Open("10.8.0.12"));
  // Both clients must be in the record before the exit; otherwise their ids would be 0 and the
  // checks at the end would prove nothing.
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] { return PidFor("10.8.0.12") != 0 && PidFor("10.8.0.11", adopted) != 0; }, 5000));
  const DWORD restarted = PidFor("10.8.0.11", adopted);
  EXPECT_EQ(2u, ssh_->outstanding_starts());
  frame_->ExitApplication();
  quenta::test::Pump(100);
  for (DWORD pid : {adopted, restarted, PidFor("10.8.0.12")}) EXPECT_FALSE(Alive(pid)) << pid;
}

// The manager here is a separate program, since the test could not survive killing its own
// process. That program appends its process id to its database's name, which lets the test delete
// the file.
TEST_F(SshTabsTest, KilledManagerLeavesNoClient) {
  WriteScript("10.8.0.13 ready\n");
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
  // changed.
  std::wstring line = L"qvrdo_ssh_child.exe 10.8.0.13";
  ASSERT_TRUE(::CreateProcessW((HereDir() + L"qvrdo_ssh_child.exe").c_str(), &line[0], nullptr,
                               nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  quenta::ScopedHandle child(info.hProcess);
  quenta::ScopedHandle thread(info.hThread);
  // The limit is longer than elsewhere because the other program must first start and open its
  // main window. The answer "0" shows that the client was adopted.
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] {
        const DWORD pid = PidFor("10.8.0.13");
        return pid != 0 && ReadRecord()[pid].readies == std::vector<std::wstring>{L"0"};
      },
      20000))
      << "the child's tab did not adopt its terminal";
  const DWORD client = PidFor("10.8.0.13");
  EXPECT_TRUE(Alive(client));
  // A process ended this way runs none of its own closing code, so the client's end cannot depend
  // on the manager's normal exit.
  ASSERT_TRUE(::TerminateProcess(child.get(), 9));
  ::WaitForSingleObject(child.get(), 5000);
  EXPECT_TRUE(quenta::test::PumpUntil([&] { return !Alive(client); }, 5000))
      << "the terminal outlived qvrdo";
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  ::DeleteFileW(
      (std::wstring(temp) + L"qvrdo_ssh_child_" + std::to_wstring(info.dwProcessId) + L".db")
          .c_str());
}

// The whole road with the manager's log on: the password is in no log line.
TEST_F(SshTabsTest, PasswordIsInNoLog) {
  quenta::test::ScopedTempDir logs;
  InitManagerLog(logs.path() + L"\\", L"qvrdo.log");
  WriteScript("10.8.0.14 ready\n10.8.0.14 error utf8 认证失败，错误码:1\n");
  SessionTab* tab = Open("10.8.0.14");
  // The error comes after the window: the log is read once it was shown.
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] {
        CControlUI* code = Adopted(tab) ? Find(tab, L"ui.tab.error.code") : nullptr;
        return code != nullptr && code->IsVisible();
      },
      10000));
  // The next start fails, so what is logged on that road is searched as well.
  SshSessionKind::SetClientProgramForTesting(dir_.Join(L"missing.exe"));
  Open("10.8.0.15");
  tabs_->CloseAllTabs();
  // The log is shut down before its files are read.
  mvutil_uninit_log();
  std::string all;
  WIN32_FIND_DATAW found;
  quenta::ScopedFindHandle find(::FindFirstFileW((logs.path() + L"\\*").c_str(), &found));
  ASSERT_TRUE(find.valid());
  do {
    // In this kind of loop, continue jumps to the condition, so the next entry is still fetched.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    all += quenta::test::ReadFileBytes(logs.path() + L"\\" + found.cFileName);
  } while (::FindNextFileW(find.get(), &found));
  // Shows that a command line was logged at all; with an empty log the two searches for the
  // password would pass without meaning.
  EXPECT_NE(std::string::npos, all.find("-pw ***")) << all;
  // The terminal's error is logged with the server it was for.
  EXPECT_NE(std::string::npos, all.find("SSH connection to 10.8.0.14:22 failed: ")) << all;
  // Pieces of the password are searched for, not the whole, because quoting puts backslashes
  // before its inner quotes and a search for the plain password would miss that form.
  EXPECT_EQ(std::string::npos, all.find("quote")) << all;
  EXPECT_EQ(std::string::npos, all.find("pw with")) << all;
}

}  // namespace
}  // namespace mvrdo
