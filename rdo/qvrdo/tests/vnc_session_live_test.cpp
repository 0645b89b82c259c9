// The whole road against the real VNC test server (password "pass1234"): the main window on a
// database that holds the server, opened from its tile with the mouse; the session draws inside
// its tab (screenshot), a key typed next reaches the server, so does one after the home page and
// back (clicked in the strip) and one after the connect dialog opened by "+"; closing the tab
// ends the connection and leaves no viewer window or thread.
// Runs on the test screen under the screenshot host.
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/login_frame.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/server_texts.h"
#include "rdo/qvrdo/session_tabs.h"
#include "rdo/qvrdo/tests/demo_servers.h"
#include "rdo/qvrdo/tests/scripted_prompt.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/qvrdo/vnc_control.h"
#include "rdo/vnc/viewer_instance.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"
#include "tests/support/vnc_viewer_host.h"

using namespace DuiLib;

namespace mvrdo {
namespace {

std::string ServerLog() {
  return quenta::test::ReadFileBytes(
      quenta::test::BuildPath(quenta::test::GetEnv(L"VNC_PEERS_DIR") + L"/engine/auth/events.log"));
}
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool FocusInside(HWND window) {
  HWND focus = ::GetFocus();
  return focus != nullptr && (focus == window || ::IsChild(window, focus));
}

void TypeKey(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(2, in, sizeof(INPUT));
}

// A VNC server on 127.0.0.1 (any password serves a server that asks for none).
ServerHistoryEntry LocalVncServer(const char* nick, UINT16 port, const char* password) {
  ServerHistoryEntry server;
  server.CreateRecord(kProtocolVnc, 2);
  server.ostype = 2;
  server.GetServerData()->SetIp("127.0.0.1");
  server.GetServerData()->SetNick(nick);
  server.GetServerData()->port = 22;
  server.GetServerData()->options |= kOptionRememberPassword;
  server.GetVncData()->vnc_port = port;
  server.GetVncData()->SetPassword(password);
  server.GetServerData()->StampTimes();
  return server;
}

// A key typed on the keyboard reaches the "auth" server (its event log grows by one).
bool TypedKeyReachesServer() {
  const size_t before = Count(ServerLog(), "key 1 0x71");
  TypeKey('Q');
  return quenta::test::PumpUntil([&] { return Count(ServerLog(), "key 1 0x71") > before; }, 5000);
}

// The clickable part of a tab in the strip.
CControlUI* TabOption(CMainFrame* frame, const wchar_t* ip) {
  auto* item = static_cast<CContainerUI*>(frame->tab_strip()->FindTabItem(ip));
  return item != nullptr ? item->GetItemAt(0) : nullptr;
}

// The connect dialog as a user fills it: the real login window, shown over the main window with
// the server already in it (edit mode, no check), and its "确定" clicked with the mouse.
ServerHistoryEntry g_dialogEntry;
int g_dialogs = 0;
int ConfirmingLogin(const LoginRequest& request, ServerHistoryEntry* result) {
  ++g_dialogs;
  CLoginFrame dialog;
  dialog.entry = g_dialogEntry;
  dialog.editMode = 1;
  dialog.vncAllowed = true;
  kit_test::Steps steps({[&] {
                           if (CControlUI* ok = dialog.FindCtrl(L"ui.btn.vnc.enter")) {
                             kit_test::RealClick(dialog.GetHWND(), ok);
                           }
                         },
                         [&] {
                           // Not taken: the test fails on the missing tab, not by hanging.
                           if (::IsWindow(dialog.GetHWND())) dialog.CloseFrame(2);
                         }},
                        1000);
  const UINT answer = dialog.ShowModalFrame(request.parent);
  if (answer == 1 && result != nullptr) *result = dialog.entry;
  return static_cast<int>(answer);
}

CPanelButtonUI* TileOf(CMainFrame* frame, const std::string& ip) {
  for (const auto& [id, record] : frame->server_list().records()) {
    if (record->entry.GetServerData()->outnet_ip == ip) return record->tile;
  }
  return nullptr;
}

TEST(VncSessionLive, OpenWorkSwitchAndCloseInsideTheManager) {
  if (!quenta::test::OnScreenshotHost()) GTEST_SKIP() << "runs on the test screen";
  const UINT16 port = vnc_test::PeerPort("auth");
  ASSERT_NE(0, port) << "the VNC peers are not running";
  kit_test::LoadTestSkin();
  RegisterQvrdoControls();
  ASSERT_TRUE(CUIModule::GetInstance()->CreateMessageWindow());
  quenta::test::ScopedTempDir dir;
  ASSERT_TRUE(mvrdo_test::OpenFreshDb(WideToUtf8(dir.Join(L"rdo"))));
  ASSERT_TRUE(mvrdo_test::AddDemoServers(3));
  ServerHistoryEntry server = LocalVncServer("测试桌面", port, "pass1234");
  ASSERT_TRUE(GetDBInterface()->InsertServer(server));
  SetMessageBoxFunctionForTesting(mvrdo_test::ScriptedPrompt);

  kit_test::Backdrop backdrop;
  auto* frame = new CMainFrame();  // deletes itself with its window
  HWND hwnd = frame->CreateMainWindow();
  ASSERT_NE(nullptr, hwnd);
  frame->CenterWindow();
  ::SetForegroundWindow(hwnd);
  quenta::test::Pump(400);
  auto* tabs = static_cast<SessionTabs*>(frame->session_tabs());

  // The server's tile, clicked with the mouse.
  CPanelButtonUI* tile = TileOf(frame, "127.0.0.1");
  ASSERT_NE(nullptr, tile);
  kit_test::RealClick(hwnd, tile);
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return tabs->tabs().size() == 1; }, 3000));
  SessionTab* tab = tabs->tabs()[0].get();
  CControlUI* item = frame->tab_strip()->FindTabItem(L"127.0.0.1");
  ASSERT_NE(nullptr, item);
  auto* option = static_cast<CContainerUI*>(item)->GetItemAt(0);
  const std::wstring connectedIcon = FormatKindIconSmall(tab->entry, true);
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] { return option->GetUserData() == connectedIcon.c_str(); }, 20000))
      << "no connected notice";
  EXPECT_EQ(2, tabs->StateLayout(tab->page)->GetCurSel());
  CVncControlUI* viewer = VncControlOf(*tabs, *tab);
  ASSERT_NE(nullptr, viewer);
  HWND view = viewer->connector().GetViewWindow();
  ASSERT_TRUE(::IsWindow(view));
  EXPECT_TRUE(::IsWindowVisible(view));
  EXPECT_EQ(hwnd, ::GetParent(view));
  RECT placed;
  ::GetWindowRect(view, &placed);
  ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(viewer->GetPos().left, placed.left);
  EXPECT_EQ(viewer->GetPos().top, placed.top);
  EXPECT_EQ(viewer->GetPos().right, placed.right);
  EXPECT_EQ(viewer->GetPos().bottom, placed.bottom);
  quenta::test::Pump(1500);  // the first frame buffer update
  EXPECT_TRUE(
      quenta::test::SaveScreenshot(L"qvrdo_vnc_session", quenta::test::AreaAround(hwnd, 8)));

  // A key typed next, with nothing clicked in between, reaches the server.
  EXPECT_TRUE(FocusInside(view)) << "after the tile, focus is on " << ::GetFocus();
  EXPECT_TRUE(TypedKeyReachesServer()) << "the key after the tile did not reach the server";

  // Home page ("+" of the strip) and back (the tab), clicked: the session has the keyboard.
  kit_test::RealClick(hwnd, frame->tab_strip()->GetNewTabOption());
  quenta::test::Pump(300);
  EXPECT_FALSE(::IsWindowVisible(view));
  kit_test::RealClick(hwnd, TabOption(frame, L"127.0.0.1"));
  quenta::test::Pump(300);
  EXPECT_TRUE(::IsWindowVisible(view));
  EXPECT_TRUE(FocusInside(view)) << "after the switch, focus is on " << ::GetFocus();
  EXPECT_TRUE(TypedKeyReachesServer()) << "the key after the switch did not reach the server";

  // Closing the tab ends the connection, on the server's side too.
  const size_t goneBefore = Count(ServerLog(), "gone");
  ::SendMessageW(hwnd, MSG_CLOSE_TAB, reinterpret_cast<WPARAM>(item), 0);
  EXPECT_TRUE(tabs->tabs().empty());
  EXPECT_EQ(nullptr, frame->tab_strip()->FindTabItem(L"127.0.0.1"));
  EXPECT_TRUE(
      quenta::test::PumpUntil([&] { return Count(ServerLog(), "gone") > goneBefore; }, 10000))
      << "the server still has the client";
  EXPECT_TRUE(quenta::test::PumpUntil(
      [] {
        return vnc::VncConnector::PendingTeardownsForTesting() == 0 &&
               vnc::ViewerInstance::engineThreadCountForTesting() == 0;
      },
      10000))
      << "viewer threads left";
  EXPECT_EQ(0, vnc_test::CountViewerWindows());
  EXPECT_FALSE(::IsWindow(view));
  ASSERT_EQ(1u, mvrdo_test::g_prompts.size());
  EXPECT_EQ(L"是否确认关闭此标签？", mvrdo_test::g_prompts[0].content);
  EXPECT_TRUE(quenta::test::SaveScreenshot(L"qvrdo_vnc_closed", quenta::test::AreaAround(hwnd, 8)));

  // "+" on the home page: the dialog (confirmed with the mouse) opens the session, which has
  // the keyboard.
  g_dialogEntry = LocalVncServer("测试桌面", port, "pass1234");
  SetLoginRunnerForTesting(ConfirmingLogin);
  kit_test::RealClick(hwnd, frame->tab_strip()->GetNewTabOption());
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return tabs->tabs().size() == 1; }, 10000))
      << "no tab after the dialog";
  SetLoginRunnerForTesting(nullptr);
  EXPECT_EQ(1, g_dialogs);
  SessionTab* added = tabs->tabs()[0].get();
  const std::wstring addedIcon = FormatKindIconSmall(added->entry, true);
  CControlUI* addedOption = TabOption(frame, L"127.0.0.1");
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] { return addedOption->GetUserData() == addedIcon.c_str(); }, 20000))
      << "no connected notice";
  HWND addedView = VncControlOf(*tabs, *added)->connector().GetViewWindow();
  EXPECT_TRUE(FocusInside(addedView)) << "after the dialog, focus is on " << ::GetFocus();
  EXPECT_TRUE(TypedKeyReachesServer()) << "the key after the dialog did not reach the server";
  tabs->CloseAllTabs();

  // One tab per address, all on 127.0.0.1: one after the other, a server that drops the client
  // after 1.5 s (the error page), then a desktop-like one.
  ServerHistoryEntry closing = LocalVncServer("会断开的桌面", vnc_test::PeerPort("closing"), "x");
  frame->OpenSession(closing);
  ASSERT_EQ(1u, tabs->tabs().size());
  SessionTab* dropped = tabs->tabs()[0].get();
  EXPECT_TRUE(quenta::test::PumpUntil(
      [&] { return tabs->StateLayout(dropped->page)->GetCurSel() == 1; }, 20000))
      << "no error page after the server dropped the client";
  EXPECT_EQ(L"网络异常服务器断开连接.",
            std::wstring(tabs->FindInPage(dropped->page, L"ui.tab.error.tip")->GetText()));
  quenta::test::Pump(300);
  EXPECT_TRUE(
      quenta::test::SaveScreenshot(L"qvrdo_vnc_error_page", quenta::test::AreaAround(hwnd, 8)));
  tabs->CloseAllTabs();

  ServerHistoryEntry desktop = LocalVncServer("演示桌面", vnc_test::PeerPort("desktop"), "x");
  frame->OpenSession(desktop);
  ASSERT_EQ(1u, tabs->tabs().size());
  auto* desktopOption =
      static_cast<CContainerUI*>(frame->tab_strip()->FindTabItem(L"127.0.0.1"))->GetItemAt(0);
  const std::wstring desktopIcon = FormatKindIconSmall(tabs->tabs()[0]->entry, true);
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] { return desktopOption->GetUserData() == desktopIcon.c_str(); }, 20000));
  quenta::test::Pump(1500);
  EXPECT_TRUE(
      quenta::test::SaveScreenshot(L"qvrdo_vnc_desktop", quenta::test::AreaAround(hwnd, 8)));

  // The program's exit closes every tab without asking.
  tabs->CloseAllTabs();
  EXPECT_TRUE(quenta::test::PumpUntil(
      [] {
        return vnc::VncConnector::PendingTeardownsForTesting() == 0 &&
               vnc::ViewerInstance::engineThreadCountForTesting() == 0;
      },
      10000));
  EXPECT_EQ(0, vnc_test::CountViewerWindows());
  EXPECT_EQ(1u, mvrdo_test::g_prompts.size());

  ::DestroyWindow(hwnd);
  quenta::test::Pump(50);
  SetMessageBoxFunctionForTesting(nullptr);
  GetDBInterface()->Close();
}

}  // namespace
}  // namespace mvrdo
