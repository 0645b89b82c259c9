// The road of a new user: the real login window takes an RDP server that answers on a loopback
// port, the entry is saved to the session database and the main window shows its tile.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string>
#include <vector>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/login_frame.h"
#include "rdo/qvrdo/main_frame.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/tests/login_window_access.h"
#include "rdo/qvrdo/tests/scripted_prompt.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/session_store/db_interface.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/loopback.h"
#include "tests/support/test_support.h"

using namespace DuiLib;

namespace mvrdo {
namespace {

TEST(LoginRoad, NewServerIsSavedAndShownAsATile) {
  kit_test::LoadTestSkin();
  RegisterQvrdoControls();
  ASSERT_TRUE(CUIModule::GetInstance()->CreateMessageWindow());
  quenta::test::ScopedTempDir dir;
  ASSERT_TRUE(GetDBInterface()->Init(WideToUtf8(dir.Join(L"rdo"))));
  std::vector<ServerHistoryEntry> history;
  GetDBInterface()->LoadServerHistory(history);
  ASSERT_TRUE(history.empty());

  quenta::test::LoopbackListener listener(4);
  const int port = listener.port();

  // The program's runner: the login window itself.
  ServerHistoryEntry result;
  CLoginFrame* f = nullptr;
  kit_test::Steps steps({[&] {
                           HWND hwnd = ::FindWindowW(L"MLOGINDLG", nullptr);
                           ASSERT_NE(hwnd, nullptr);
                           f = mvrdo_test::FrameOf<CLoginFrame>(hwnd);
                         },
                         [&] {
                           mvrdo_test::SetText(f, _T("ui.edit.rdp.serverip"), L"127.0.0.1");
                           mvrdo_test::SetText(f, _T("ui.edit.rdp.port"), std::to_wstring(port));
                           mvrdo_test::SetText(f, _T("ui.edit.rdp.password"), L"pw");
                           mvrdo_test::SetText(f, _T("ui.edit.rdp.servername"), L"新服务器");
                           mvrdo_test::ClickOn(f, _T("ui.button.rdo.login"));
                         }},
                        150);
  LoginRequest request;
  ASSERT_EQ(RunLoginWindow(request, &result), 1);

  // As the start-up road hands it on: the main window saves and shows it. Its RDP session
  // cannot start here (Wine has no RDP control): the box says so.
  mvrdo_test::g_prompts.clear();
  SetMessageBoxFunctionForTesting(mvrdo_test::ScriptedPrompt);
  auto* frame = new CMainFrame();
  ASSERT_NE(frame->CreateMainWindow(), nullptr);
  quenta::test::Pump(200);
  BOOL handled = FALSE;
  frame->HandleUIMessage(kNotifyOpenSession, 0, NoticeEntries().Put(result), handled);
  quenta::test::Pump(200);
  ASSERT_EQ(frame->server_list().records().size(), 1u);
  const ServerHistoryEntry& shown = frame->server_list().records().begin()->second->entry;
  EXPECT_EQ(shown.GetServerData()->outnet_ip, "127.0.0.1");
  EXPECT_EQ(shown.GetServerData()->nick, WideToUtf8(L"新服务器"));
  history.clear();
  GetDBInterface()->LoadServerHistory(history);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].GetServerData()->port, port);
  EXPECT_EQ(mvrdo_test::PromptTexts(), std::vector<std::wstring>{L"连接服务器失败!"});
  SetMessageBoxFunctionForTesting(nullptr);
  ::DestroyWindow(frame->GetHWND());
  quenta::test::Pump(50);
  GetDBInterface()->Close();
}

}  // namespace
}  // namespace mvrdo
