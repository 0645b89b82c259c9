// The session tabs and the VNC viewer control inside the main window, with a fake VNC connector
// behind the viewer's header: limits and numbering, the VNC notices, a refused start, closing,
// the reconnect walk and its time limit (also with a second main window), the tab menu and the
// control's window placement.
#include "rdo/qvrdo/session_tabs.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <string>
#include <vector>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/server_texts.h"
#include "rdo/qvrdo/tests/demo_servers.h"
#include "rdo/qvrdo/tests/fake_vnc_connector.h"
#include "rdo/qvrdo/tests/program_windows_test.h"
#include "rdo/qvrdo/tests/scripted_prompt.h"
#include "rdo/qvrdo/tests/tab_menu_pick.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/qvrdo/vnc_control.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/test_support.h"

using namespace DuiLib;

namespace mvrdo {
namespace {

using mvrdo_test::g_promptAnswer;
using mvrdo_test::g_prompts;
using mvrdo_test::LastTabMenu;
using mvrdo_test::PickFromTabMenu;
using mvrdo_test::ScriptedPrompt;

ServerHistoryEntry VncServer(const std::string& ip, const char* nick = "") {
  ServerHistoryEntry entry;
  entry.CreateRecord(kProtocolVnc, 2);
  entry.ostype = 2;
  entry.GetServerData()->SetIp(ip);
  entry.GetServerData()->SetNick(nick);
  entry.GetVncData()->vnc_port = 5901;
  entry.GetVncData()->SetPassword("vnc-secret");
  return entry;
}

std::string Ip(int i) { return "10.9.0." + std::to_string(i); }

class SessionTabsTest : public mvrdo_test::ProgramWindowsTest {
 protected:
  void SetUp() override {
    ProgramWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    g_prompts.clear();
    g_promptAnswer = 1;
    SetMessageBoxFunctionForTesting(ScriptedPrompt);
    vnc_fake::Reset();
    frame_ = new CMainFrame();
    ASSERT_NE(nullptr, frame_->CreateMainWindow());
    quenta::test::Pump(200);
    tabs_ = static_cast<SessionTabs*>(frame_->session_tabs());
  }

  void TearDown() override {
    if (frame_ != nullptr && ::IsWindow(*frame_)) {
      tabs_->CloseAllTabs();
      ::DestroyWindow(*frame_);
    }
    quenta::test::Pump(50);
    SessionTabs::SetReconnectTimeoutForTesting(0);
    ProgramWindowsTest::TearDown();
    EXPECT_EQ(0, vnc_fake::State().live_sessions) << "a session outlived its tab";
  }

  SessionTab* Open(const std::string& ip) {
    const size_t before = tabs_->tabs().size();
    frame_->session_tabs()->OpenSessionTab(VncServer(ip));
    return tabs_->tabs().size() > before ? tabs_->tabs().back().get() : nullptr;
  }
  CControlUI* StripItem(const std::string& ip) {
    return frame_->tab_strip()->FindTabItem(Utf8ToWide(ip).c_str());
  }
  CControlUI* Find(SessionTab* tab, LPCTSTR name) { return tabs_->FindInPage(tab->page, name); }
  int State(SessionTab* tab) { return tabs_->StateLayout(tab->page)->GetCurSel(); }
  CVncControlUI* Viewer(SessionTab* tab) { return VncControlOf(*tabs_, *tab); }
  void Notice(const std::string& ip, int code) {
    vnc_fake::PostNotice(*frame_, ip, code);
    quenta::test::Pump(100);
  }
  // The close button path: the strip posts 0x5552 with the item.
  void CloseByStrip(const std::string& ip) {
    ::SendMessageW(*frame_, MSG_CLOSE_TAB, reinterpret_cast<WPARAM>(StripItem(ip)), 0);
  }
  void ClickReconnect(SessionTab* tab) {
    TNotifyUI click;
    click.sType = L"click";
    click.pSender = Find(tab, L"ui.error.tab.connect.again");
    frame_->OnBNClick(click);
  }

  CMainFrame* frame_ = nullptr;  // deletes itself with its window
  SessionTabs* tabs_ = nullptr;  // owned by the frame
};

TEST_F(SessionTabsTest, OpensAVncTabOnItsViewerPage) {
  SessionTab* tab = Open("10.9.0.1");
  ASSERT_NE(nullptr, tab);
  EXPECT_EQ(1, tab->number);
  EXPECT_EQ(L"ui.error.tab1", std::wstring(tab->page->GetName().GetData()));
  EXPECT_EQ(tab->page, frame_->tab_layout()->GetItemAt(frame_->tab_layout()->GetCurSel()));
  EXPECT_EQ(2, State(tab));
  ASSERT_EQ(1u, vnc_fake::State().connects.size());
  const vnc_fake::ConnectCall& call = vnc_fake::State().connects[0];
  EXPECT_EQ(L"10.9.0.1:5901", call.host);
  EXPECT_EQ(L"vnc-secret", call.password);
  EXPECT_EQ(static_cast<HWND>(*frame_), call.parent);
  EXPECT_EQ("10.9.0.1", call.tag);
  EXPECT_EQ(1, vnc_fake::State().init_calls);
  // The record knows its viewer control; the strip item shows the IP with the idle icon.
  ASSERT_NE(nullptr, tab->entry.GetVncData()->control);
  EXPECT_EQ(Viewer(tab)->placement(), tab->entry.GetVncData()->control);
  EXPECT_EQ(L"10.9.0.1", std::wstring(Find(tab, L"ui.error.tab.connect.again")->GetUserData()));
  ASSERT_NE(nullptr, StripItem("10.9.0.1"));
  auto* option = static_cast<CContainerUI*>(StripItem("10.9.0.1"))->GetItemAt(0);
  EXPECT_EQ(L"10.9.0.1", std::wstring(option->GetText().GetData()));
  EXPECT_EQ(FormatKindIconSmall(tab->entry, false), option->GetUserData().GetData());
  EXPECT_TRUE(g_prompts.empty());
  EXPECT_TRUE(frame_->session_tabs()->HasTabForIp("10.9.0.1"));
}

TEST_F(SessionTabsTest, SeventeenthTabIsRefusedAndNumbersAreNeverReused) {
  for (int i = 1; i <= 16; ++i) ASSERT_NE(nullptr, Open(Ip(i))) << i;
  const int pages = frame_->tab_layout()->GetCount();
  const int items =
      frame_->tab_strip()->GetTabItemCount() + frame_->tab_strip()->GetHiddenItemCount();
  EXPECT_EQ(nullptr, Open(Ip(17)));
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_EQ(L"只能显示16个标签页！", g_prompts[0].content);
  EXPECT_EQ(L"提示", g_prompts[0].title);
  EXPECT_EQ(0x29, g_prompts[0].type);
  EXPECT_EQ(16u, tabs_->tabs().size());
  EXPECT_EQ(pages, frame_->tab_layout()->GetCount());
  EXPECT_EQ(items,
            frame_->tab_strip()->GetTabItemCount() + frame_->tab_strip()->GetHiddenItemCount());
  EXPECT_EQ(16u, vnc_fake::State().connects.size());
  EXPECT_EQ(17, SessionTabCounter());

  // After one closes a new one opens, with the next number; the closed server reopens higher.
  CloseByStrip(Ip(3));
  SessionTab* next = Open(Ip(17));
  ASSERT_NE(nullptr, next);
  EXPECT_EQ(17, next->number);
  CloseByStrip(Ip(17));
  SessionTab* again = Open(Ip(3));
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(L"ui.error.tab18", std::wstring(again->page->GetName().GetData()));

  // The pages-per-run limit: no page beyond number 1000.
  CloseByStrip(Ip(3));
  g_prompts.clear();
  SessionTabCounter() = 1001;
  EXPECT_EQ(nullptr, Open(Ip(3)));
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_EQ(L"只能显示16个标签页！", g_prompts[0].content);
}

TEST_F(SessionTabsTest, VncNoticesSwitchThePage) {
  vnc_fake::State().last_error = L"认证失败：密码错误";
  const std::wstring tipText = L"很抱歉 ，连接已断开...";
  struct Row {
    const char* label;
    int code;
    int state;
    const wchar_t* tip;  // the error tip afterwards
    bool box;
    bool connected_icon;
  } rows[] = {
      {"connected", 85, 2, tipText.c_str(), false, true},
      {"window closed", 81, 1, L"网络异常服务器断开连接.", false, false},
      {"disconnected", 82, 1, L"网络异常服务器断开连接.", false, false},
      {"authentication", 83, 1, tipText.c_str(), true, false},
      {"error", 84, 1, tipText.c_str(), true, false},
      {"unknown code", 86, 2, tipText.c_str(), false, false},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string ip = Ip(++n);
    SessionTab* tab = Open(ip);
    ASSERT_NE(nullptr, tab);
    CControlUI* button = Find(tab, L"ui.error.tab.connect.again");
    button->SetEnabled(false);  // as after a reconnect
    g_prompts.clear();
    Notice(ip, row.code);
    EXPECT_EQ(row.state, State(tab));
    EXPECT_EQ(std::wstring(row.tip), Find(tab, L"ui.tab.error.tip")->GetText().GetData());
    if (row.state == 1) {
      EXPECT_TRUE(button->IsEnabled());
      EXPECT_EQ(L"重新连接", std::wstring(button->GetText().GetData()));
    }
    if (row.box) {
      ASSERT_EQ(1u, g_prompts.size());
      EXPECT_EQ(L"认证失败：密码错误", g_prompts[0].content);
      EXPECT_EQ(L"温馨提示", g_prompts[0].title);
      EXPECT_EQ(0, g_prompts[0].type);
    } else {
      EXPECT_TRUE(g_prompts.empty());
    }
    auto* option = static_cast<CContainerUI*>(StripItem(ip))->GetItemAt(0);
    EXPECT_EQ(FormatKindIconSmall(tab->entry, row.connected_icon), option->GetUserData().GetData());
  }
}

TEST_F(SessionTabsTest, NoticeForAClosedOrUnknownTabChangesNothing) {
  SessionTab* kept = Open("10.9.0.1");
  ASSERT_NE(nullptr, Open("10.9.0.2"));
  // Queued, then the tab closes before the notice is pumped.
  vnc_fake::PostNotice(*frame_, "10.9.0.2", 83);
  vnc_fake::PostNotice(*frame_, "10.9.0.2", 85);
  CloseByStrip("10.9.0.2");
  g_prompts.clear();
  quenta::test::Pump(150);
  // A tag no tab has, and a null tag.
  Notice("10.9.0.77", 84);
  ::PostMessageW(*frame_, kMsgVncNotice, 84, 0);
  quenta::test::Pump(100);
  EXPECT_TRUE(g_prompts.empty());
  ASSERT_EQ(1u, tabs_->tabs().size());
  EXPECT_EQ(2, State(kept));
}

TEST_F(SessionTabsTest, RefusedConnectShowsTheErrorPageAtOnce) {
  vnc_fake::State().connect_result = false;
  SessionTab* tab = Open("10.9.0.5");
  ASSERT_NE(nullptr, tab);
  EXPECT_EQ(1, State(tab));
  CControlUI* button = Find(tab, L"ui.error.tab.connect.again");
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_EQ(L"重新连接", std::wstring(button->GetText().GetData()));
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_EQ(L"温馨提示", g_prompts[0].title);
  EXPECT_FALSE(g_prompts[0].content.empty());
}

TEST_F(SessionTabsTest, CloseAsksThenEndsTheSessionAndDropsItemAndPage) {
  SessionTab* tab = Open("10.9.0.1");
  ASSERT_NE(nullptr, Open("10.9.0.2"));
  HWND view = vnc_fake::ViewWindowOf(&Viewer(tab)->connector());
  ASSERT_NE(nullptr, view);

  g_promptAnswer = 2;
  CloseByStrip("10.9.0.1");
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_EQ(L"是否确认关闭此标签？", g_prompts[0].content);
  EXPECT_EQ(7, g_prompts[0].type);
  EXPECT_EQ(2u, tabs_->tabs().size());
  EXPECT_NE(nullptr, StripItem("10.9.0.1"));
  EXPECT_EQ(0, vnc_fake::State().disconnects);
  EXPECT_TRUE(::IsWindow(view));

  g_promptAnswer = 1;
  CloseByStrip("10.9.0.1");
  EXPECT_EQ(1, vnc_fake::State().disconnects);
  EXPECT_FALSE(::IsWindow(view));
  EXPECT_EQ(nullptr, StripItem("10.9.0.1"));
  EXPECT_EQ(nullptr, frame_->GetPaintManager()->FindControl(L"ui.error.tab1"));
  ASSERT_EQ(1u, tabs_->tabs().size());
  EXPECT_EQ("10.9.0.2", tabs_->tabs()[0]->entry.GetServerData()->outnet_ip);
  // A stale item (already gone) asks nothing.
  g_prompts.clear();
  ::SendMessageW(*frame_, MSG_CLOSE_TAB, 0, 0);
  EXPECT_TRUE(g_prompts.empty());

  // At exit every tab goes without a question.
  tabs_->CloseAllTabs();
  EXPECT_TRUE(tabs_->tabs().empty());
  EXPECT_TRUE(g_prompts.empty());
  EXPECT_EQ(0, vnc_fake::State().live_sessions);
}

TEST_F(SessionTabsTest, CloseMessageFromAnotherProgramReadsNoForeignPointer) {
  ASSERT_NE(nullptr, Open("10.9.0.1"));
  CControlUI* button = Find(tabs_->tabs()[0].get(), L"ui.error.tab.connect.again");
  // Its user data is the tab's IP, as an item's is: still not an item of the strip.
  ASSERT_NE(nullptr, button);
  struct Case {
    const char* label;
    WPARAM wParam;
  };
  const Case cases[] = {
      {"small number", 1},
      {"unmapped address", static_cast<WPARAM>(0x7FFE0000u) + 0x10000},
      {"all bits", ~static_cast<WPARAM>(0)},
      {"another control", reinterpret_cast<WPARAM>(button)},
  };
  for (const Case& c : cases) {
    ::PostMessageW(*frame_, MSG_CLOSE_TAB, c.wParam, 0);
    quenta::test::Pump(50);
    EXPECT_TRUE(g_prompts.empty()) << c.label;
    EXPECT_EQ(1u, tabs_->tabs().size()) << c.label;
  }
  ASSERT_TRUE(::IsWindow(*frame_));
  // The strip's own item still closes its tab.
  CloseByStrip("10.9.0.1");
  EXPECT_TRUE(tabs_->tabs().empty());
}

TEST_F(SessionTabsTest, FailedConnectionsAreLoggedWithoutThePassword) {
  quenta::test::ScopedTempDir logs;
  InitManagerLog(logs.path() + L"\\", L"qvrdo.log");
  vnc_fake::State().last_error = L"password check failed!";
  ASSERT_NE(nullptr, Open("10.9.0.1"));
  ASSERT_NE(nullptr, Open("10.9.0.2"));
  Notice("10.9.0.1", kVncAuthFailed);
  Notice("10.9.0.2", kVncDisconnected);
  vnc_fake::State().connect_result = false;
  ASSERT_NE(nullptr, Open("10.9.0.3"));  // refused at once
  tabs_->CloseAllTabs();
  mvutil_uninit_log();
  std::string all;
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((logs.path() + L"\\*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      all += quenta::test::ReadFileBytes(logs.path() + L"\\" + found.cFileName);
    }
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  const char* lines[] = {
      "VNC connection to 10.9.0.1:5901 failed: password check failed!",
      "VNC connection to 10.9.0.2:5901 failed: ",
      "VNC connection to 10.9.0.3:5901 failed: the session was not started",
  };
  for (const char* line : lines)
    EXPECT_NE(std::string::npos, all.find(line)) << line << "\n" << all;
  EXPECT_EQ(std::string::npos, all.find("vnc-secret")) << all;
}

TEST_F(SessionTabsTest, ReconnectWalkAndItsTimeLimit) {
  SessionTab* first = Open("10.9.0.1");
  SessionTab* second = Open("10.9.0.2");
  Notice("10.9.0.2", 82);
  ClickReconnect(second);
  EXPECT_EQ(1, vnc_fake::State().reconnects);
  CControlUI* button = Find(second, L"ui.error.tab.connect.again");
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_EQ(L"正在连接", std::wstring(button->GetText().GetData()));
  EXPECT_EQ(1, State(second)) << "the page waits for the next notice";
  EXPECT_TRUE(Find(first, L"ui.error.tab.connect.again")->IsEnabled());
  // The next notice gives the button back.
  Notice("10.9.0.2", 85);
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_EQ(2, State(second));

  // A reconnect whose failure was swallowed: no notice ever comes, the time limit frees it.
  SessionTabs::SetReconnectTimeoutForTesting(200);
  Notice("10.9.0.2", 84);
  ClickReconnect(second);
  EXPECT_FALSE(button->IsEnabled());
  quenta::test::Pump(500);
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_EQ(L"重新连接", std::wstring(button->GetText().GetData()));
}

// Two main windows whose tabs share a number: each window's time limit frees its own button.
TEST_F(SessionTabsTest, ReconnectTimeLimitStaysWithItsOwnWindow) {
  SessionTab* mine = Open("10.9.0.1");
  ASSERT_NE(nullptr, mine);
  auto* other = new CMainFrame();  // made after this test's window; deletes itself
  ASSERT_NE(nullptr, other->CreateMainWindow());
  quenta::test::Pump(100);
  auto* otherTabs = static_cast<SessionTabs*>(other->session_tabs());
  otherTabs->OpenSessionTab(VncServer("10.9.0.2"));
  ASSERT_EQ(1u, otherTabs->tabs().size());
  EXPECT_EQ(mine->number, otherTabs->tabs()[0]->number);

  SessionTabs::SetReconnectTimeoutForTesting(200);
  Notice("10.9.0.1", 84);
  ClickReconnect(mine);
  CControlUI* button = Find(mine, L"ui.error.tab.connect.again");
  EXPECT_FALSE(button->IsEnabled());
  quenta::test::Pump(500);
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_EQ(L"重新连接", std::wstring(button->GetText().GetData()));

  otherTabs->CloseAllTabs();
  ::DestroyWindow(*other);
  quenta::test::Pump(50);
}

TEST_F(SessionTabsTest, TabMenuCommands) {
  ASSERT_NE(nullptr, Open("10.9.0.1"));
  ASSERT_NE(nullptr, Open("10.9.0.2"));
  EXPECT_TRUE(static_cast<CContainerUI*>(StripItem("10.9.0.2"))->GetItemAt(0)->IsContextMenuUsed());
  // Disconnect means nothing to a VNC tab, and its menu offers no RDP commands.
  LastTabMenu().rdp = true;
  ASSERT_TRUE(PickFromTabMenu(frame_, "10.9.0.1", L"ui.menu.tabdisconnect"));
  EXPECT_EQ(1, LastTabMenu().shown);
  EXPECT_FALSE(LastTabMenu().rdp) << "a VNC tab offers no RDP commands";
  EXPECT_TRUE(g_prompts.empty());
  EXPECT_EQ(2u, tabs_->tabs().size());
  // Close, refused and then confirmed: only the tab of the item whose menu was shown.
  g_promptAnswer = 2;
  ASSERT_TRUE(PickFromTabMenu(frame_, "10.9.0.1", L"ui.menu.tabclose"));
  EXPECT_EQ(2u, tabs_->tabs().size());
  g_promptAnswer = 1;
  ASSERT_TRUE(PickFromTabMenu(frame_, "10.9.0.1", L"ui.menu.tabclose"));
  ASSERT_EQ(1u, tabs_->tabs().size());
  EXPECT_EQ(2u, g_prompts.size());
  EXPECT_EQ(nullptr, StripItem("10.9.0.1"));
  EXPECT_NE(nullptr, StripItem("10.9.0.2"));
  EXPECT_EQ(1, vnc_fake::State().disconnects);
  ASSERT_TRUE(PickFromTabMenu(frame_, "10.9.0.2", L"ui.menu.tabclose"));
  EXPECT_TRUE(tabs_->tabs().empty());
  EXPECT_EQ(3u, g_prompts.size());
}

// The menu's ids and a tab's address in WM_COMMAND from another program (or sent by anyone but
// the menu) close, connect and disconnect nothing, and ask nothing; the menu still works after.
TEST_F(SessionTabsTest, TabMenuIdsFromOutsideDoNothing) {
  ASSERT_NE(nullptr, Open("10.9.0.1"));
  ASSERT_NE(nullptr, Open("10.9.0.2"));
  g_promptAnswer = 1;
  for (const wchar_t* name :
       {L"ui.menu.tabclose", L"ui.menu.tabconnect", L"ui.menu.tabdisconnect"}) {
    const UINT id = ::RegisterWindowMessageW(name);
    for (const char* ip : {"10.9.0.1", "10.9.0.2", "10.9.0.9"}) {
      SCOPED_TRACE(ip);
      const LPARAM address = static_cast<LPARAM>(inet_addr(ip));
      ASSERT_TRUE(quenta::test::PostFromAnotherProcess(*frame_, WM_COMMAND, id, address, 2));
      ::SendMessageW(*frame_, WM_COMMAND, id, address);
    }
  }
  quenta::test::Pump(300);
  EXPECT_TRUE(g_prompts.empty());
  EXPECT_EQ(2u, tabs_->tabs().size());
  EXPECT_EQ(0, vnc_fake::State().disconnects);
  EXPECT_NE(nullptr, StripItem("10.9.0.1"));
  ASSERT_TRUE(PickFromTabMenu(frame_, "10.9.0.1", L"ui.menu.tabclose"));
  EXPECT_EQ(1u, g_prompts.size());
  EXPECT_EQ(1u, tabs_->tabs().size());
}

TEST_F(SessionTabsTest, ViewerWindowFollowsTheControl) {
  SessionTab* tab = Open("10.9.0.1");
  quenta::test::Pump(100);
  CVncControlUI* viewer = Viewer(tab);
  HWND view = vnc_fake::ViewWindowOf(&viewer->connector());
  ASSERT_NE(nullptr, view);
  RECT pos = viewer->GetPos();
  ASSERT_GT(pos.right - pos.left, 100);
  RECT r;
  ::GetWindowRect(view, &r);
  ::MapWindowPoints(nullptr, *frame_, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(pos.left, r.left);
  EXPECT_EQ(pos.top, r.top);
  EXPECT_EQ(pos.right - pos.left, r.right - r.left);
  EXPECT_TRUE(::IsWindowVisible(view));

  // The home page hides the viewer window; back to the tab shows it again at the same place.
  CControlUI* home = frame_->tab_layout()->GetItemAt(frame_->tab_layout()->GetCount() - 1);
  frame_->tab_layout()->SelectItem(home);
  quenta::test::Pump(100);
  EXPECT_FALSE(::IsWindowVisible(view));
  frame_->tab_layout()->SelectItem(tab->page);
  quenta::test::Pump(100);
  EXPECT_TRUE(::IsWindowVisible(view));
  ::GetWindowRect(view, &r);
  EXPECT_EQ(pos.right - pos.left, r.right - r.left);
  EXPECT_EQ(pos.bottom - pos.top, r.bottom - r.top);

  // Focus goes to the viewer window.
  viewer->SetFocus();
  EXPECT_EQ(view, ::GetFocus());
  // The record's placement moves the window along with the control.
  ::SetWindowPos(view, nullptr, 0, 0, 10, 10, SWP_NOZORDER);
  tab->entry.GetVncData()->RefreshControlPos();
  ::GetWindowRect(view, &r);
  EXPECT_EQ(pos.right - pos.left, r.right - r.left);
}

TEST_F(SessionTabsTest, SwitchingBackRedrawsTheViewerAndGivesItTheKeyboard) {
  ::SetForegroundWindow(*frame_);
  SessionTab* tab = Open("10.9.0.1");
  ASSERT_NE(nullptr, tab);
  quenta::test::Pump(100);
  HWND view = vnc_fake::ViewWindowOf(&Viewer(tab)->connector());
  ASSERT_NE(nullptr, view);
  ASSERT_EQ(static_cast<HWND>(*frame_), ::GetActiveWindow());
  CControlUI* home = frame_->tab_layout()->GetItemAt(frame_->tab_layout()->GetCount() - 1);

  // Home page and back, the keyboard with the frame as the kit's mouse-down leaves it.
  frame_->tab_layout()->SelectItem(home);
  quenta::test::Pump(100);
  ::SetFocus(*frame_);
  frame_->tab_layout()->SelectItem(tab->page);
  RECT dirty = {};
  EXPECT_TRUE(::GetUpdateRect(view, &dirty, FALSE)) << "the viewer keeps what the frame drew";
  EXPECT_EQ(view, ::GetFocus());
  quenta::test::Pump(100);

  // The viewer shows itself when it has connected; on the home page the tab puts it away again
  // and leaves the keyboard where it is.
  frame_->tab_layout()->SelectItem(home);
  quenta::test::Pump(50);
  ::SetFocus(*frame_);
  ::ShowWindow(view, SW_SHOW);
  Notice("10.9.0.1", 85);
  EXPECT_FALSE(::IsWindowVisible(view));
  EXPECT_EQ(static_cast<HWND>(*frame_), ::GetFocus());
  // On its own page the connected session takes the keyboard.
  frame_->tab_layout()->SelectItem(tab->page);
  ::SetFocus(*frame_);
  Notice("10.9.0.1", 85);
  EXPECT_TRUE(::IsWindowVisible(view));
  EXPECT_EQ(view, ::GetFocus());
}

TEST(VncControl, WithoutSessionOrManagerOnlyTheControlChanges) {
  vnc_fake::Reset();
  CVncControlUI control;
  EXPECT_STREQ(L"Vnc", control.GetClass());
  EXPECT_EQ(&control, control.GetInterface(L"vnc"));
  EXPECT_EQ(&control, control.GetInterface(L"CONTROL"));
  EXPECT_EQ(nullptr, control.GetInterface(L"Button"));
  EXPECT_EQ(static_cast<UINT>(UIFLAG_TABSTOP), control.GetControlFlags());
  control.SetPos(RECT{1, 2, 30, 40});
  control.SetVisible(false);
  control.SetInternVisible(true);
  EXPECT_EQ(29, control.GetPos().right - control.GetPos().left);
  EXPECT_FALSE(control.IsVisible());
  // No paint manager: no parent, and the process-wide set-up is not run.
  EXPECT_FALSE(control.Connect(L"127.0.0.1:5901", L"", "t"));
  ASSERT_EQ(1u, vnc_fake::State().connects.size());
  EXPECT_EQ(nullptr, vnc_fake::State().connects[0].parent);
  EXPECT_EQ(0, vnc_fake::State().init_calls);
  EXPECT_EQ(nullptr, CreateSessionControl(L"Button"));
  CControlUI* made = CreateSessionControl(L"VNC");
  ASSERT_NE(nullptr, made);
  EXPECT_STREQ(L"Vnc", made->GetClass());
  delete made;
}

}  // namespace
}  // namespace mvrdo
