// The main window's messages from outside and from its own notices: 0x8400 whose lParam another
// program made up or reused, a flood of 0x5553, a request handed over while a login window is
// open, and the box of a request whose save produced no tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/login_frame.h"
#include "rdo/qvrdo/main_frame.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/tests/demo_servers.h"
#include "rdo/qvrdo/tests/login_window_access.h"
#include "rdo/qvrdo/tests/program_windows_test.h"
#include "rdo/qvrdo/tests/recording_tabs.h"
#include "rdo/qvrdo/tests/scripted_prompt.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/session_store/db_interface.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/test_support.h"

using namespace DuiLib;

namespace mvrdo {
namespace {

using mvrdo_test::FrameOf;
using mvrdo_test::g_prompts;
using mvrdo_test::LoginWindows;

// One call of the login runner as the tests check it later; `entry` stays default-constructed when
// the request carried none.
struct LoginSeen {
  bool vnc_allowed;
  ServerHistoryEntry entry;
};
std::vector<LoginSeen> g_logins;
// Stands in for the login window: it notes what was asked and answers 2, the cancel answer,
// without touching the result parameter. The entry is copied because the request only points at
// it, while the tests read g_logins after the call has returned.
int CancellingLogin(const LoginRequest& request, ServerHistoryEntry*) {
  LoginSeen seen{request.vnc_allowed, {}};
  if (request.entry != nullptr) seen.entry = *request.entry;
  g_logins.push_back(std::move(seen));
  return 2;
}

using mvrdo_test::RecordingTabs;
using mvrdo_test::TabLog;

// The record is created before any field is set, since the setters write through GetServerData().
// The ostype matches the second argument of CreateRecord, and no password is given.
ServerHistoryEntry RdpServer(const char* ip) {
  ServerHistoryEntry entry;
  entry.ostype = 1;
  entry.CreateRecord(kProtocolRdp, 1);
  entry.GetServerData()->SetIp(ip);
  entry.GetServerData()->port = 3389;
  entry.GetServerData()->SetAccount("administrator");
  return entry;
}

class MainFrameMessagesTest : public mvrdo_test::ProgramWindowsTest {
 protected:
  void SetUp() override {
    ProgramWindowsTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so the failure has to be looked
    // up here before going on.
    if (HasFatalFailure()) return;
    g_prompts.clear();
    mvrdo_test::g_promptAnswer = 1;
    g_logins.clear();
    SetMessageBoxFunctionForTesting(mvrdo_test::ScriptedPrompt);
    SetLoginRunnerForTesting(CancellingLogin);
    frame_ = new CMainFrame();
    frame_->SetSessionTabs(std::make_unique<RecordingTabs>(&tabs_));
    ASSERT_NE(nullptr, frame_->CreateMainWindow());
    frame_->CenterWindow();
    quenta::test::Pump(300);
  }

  void TearDown() override {
    // LoginWindows() returns a finished list, so destroying windows here cannot disturb the
    // enumeration.
    for (HWND login : LoginWindows()) ::DestroyWindow(login);
    if (::IsWindow(*frame_)) ::DestroyWindow(*frame_);
    // Destroying the main window ends the message loop; pumping here takes up that quit, which
    // would otherwise cut short the next test's pumping.
    quenta::test::Pump(50);
    SetLoginRunnerForTesting(nullptr);
    ProgramWindowsTest::TearDown();
  }

  // Another program posts `count` times; true when it did.
  bool PostFromOutside(UINT message, WPARAM wParam, LPARAM lParam, unsigned count) {
    return quenta::test::PostFromAnotherProcess(*frame_, message, wParam, lParam, count);
  }

  CMainFrame* frame_ = nullptr;  // deletes itself with its window
  TabLog tabs_;
};

TEST_F(MainFrameMessagesTest, SessionNoticesWithMadeUpOrStaleIdsOpenNothing) {
  // A genuine notice comes first. It proves that this road does open a session, and gives the
  // later checks a baseline of one tab and one record.
  ASSERT_TRUE(PostSessionNotice(kNotifyOpenSession, RdpServer("10.40.0.1")));
  quenta::test::Pump(200);
  ASSERT_EQ(std::vector<std::string>{"10.40.0.1"}, tabs_.opened);
  ASSERT_EQ(1u, frame_->server_list().records().size());
  // Put hands out a real id and Take removes its entry at once, so `stale` was valid a moment ago
  // but no longer has anything behind it.
  const LPARAM stale = NoticeEntries().Put(RdpServer("10.40.0.2"));
  ASSERT_TRUE(NoticeEntries().Take(stale, nullptr));

  // Only the lParam is wrong, the message and wParam being those of a genuine notice. Five values
  // posted three times each make 15 messages, none of which may add a tab, a record, a login or a
  // prompt.
  const LPARAM values[] = {0x12345678, 1, stale, -1, 0};
  for (LPARAM value : values) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(PostFromOutside(kMsgSubjectNotify, kNotifyOpenSession, value, 3));
  }
  quenta::test::Pump(200);
  EXPECT_TRUE(::IsWindow(*frame_));
  EXPECT_EQ(std::vector<std::string>{"10.40.0.1"}, tabs_.opened);
  EXPECT_EQ(1u, frame_->server_list().records().size());
  EXPECT_TRUE(g_logins.empty());
  EXPECT_TRUE(g_prompts.empty());
}

// Polls from the login window's own loop: counts the login windows while they show, then closes
// them all.
std::vector<std::function<void()>> CountThenClose(size_t* most) {
  // Each step holds its own copy of the pointer, so all of them count in one place, and the
  // counter lives on after this function returns.
  auto seen = std::make_shared<int>(0);
  std::vector<std::function<void()>> steps;
  for (int i = 0; i < 60; ++i) {
    steps.push_back([most, seen] {
      const std::vector<HWND> open = LoginWindows();
      if (open.empty()) return;
      *most = std::max(*most, open.size());
      // Polls that find no window are not counted. If the first two find none, the windows close
      // at the sixth poll, the fourth that saw one; the wait gives queued messages time to open
      // more. The count then moves past 4, so one list of steps closes windows only once, and a
      // window opened later would stay and fail the caller's wait.
      if (++*seen != 4) return;
      for (HWND login : open) FrameOf<CLoginFrame>(login)->CloseFrame(2);
    });
  }
  return steps;
}

TEST_F(MainFrameMessagesTest, AFloodOfNewServerMessagesLeavesOneLoginWindow) {
  SetLoginRunnerForTesting(nullptr);  // the real login window
  size_t most = 0;
  {
    kit_test::Steps steps(CountThenClose(&most), 150);
    ASSERT_TRUE(PostFromOutside(MSG_NEW_SERVER, 0, 0, 40));
    // No login window is open before the first message is handled either, so `most > 0` keeps the
    // wait from ending too early.
    ASSERT_TRUE(quenta::test::PumpUntil([&] { return most > 0 && LoginWindows().empty(); }, 20000));
  }
  EXPECT_EQ(1u, most);
  EXPECT_TRUE(::IsWindow(*frame_));
  // Afterwards the message opens the window again.
  most = 0;
  // A fresh list is needed: the first one's counter has already passed 4 and would never close
  // this window.
  kit_test::Steps again(CountThenClose(&most), 150);
  ::PostMessageW(*frame_, MSG_NEW_SERVER, 0, 0);
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return most > 0 && LoginWindows().empty(); }, 20000));
  EXPECT_EQ(1u, most);
}

TEST_F(MainFrameMessagesTest, ARequestHandedOverWhileALoginWindowIsOpenOpensTheRequestInstead) {
  SetLoginRunnerForTesting(nullptr);  // the real login window
  HWND first = nullptr;
  HWND second = nullptr;
  std::wstring ip, port;
  const char request[] = R"({"server":{"ip":"10.8.8.8","port":3390,"protocol":1,"type":1}})";
  kit_test::Steps steps({[&] {
                           // An ASSERT in a step leaves only that step; the checks after the loop
                           // still run and report a handle or text that was never filled in.
                           ASSERT_EQ(1u, LoginWindows().size());
                           first = LoginWindows()[0];
                           // The length leaves out the closing zero, so the receiver must go by
                           // cbData. SendMessageW returns only after the message is handled, which
                           // keeps this local struct valid long enough.
                           COPYDATASTRUCT data = {0, static_cast<DWORD>(sizeof(request) - 1),
                                                  const_cast<char*>(request)};
                           ::SendMessageW(*frame_, WM_COPYDATA, kMsgForwardedRequest,
                                          reinterpret_cast<LPARAM>(&data));
                         },
                         [&] {
                           ASSERT_EQ(1u, LoginWindows().size());
                           second = LoginWindows()[0];
                           CLoginFrame* login = FrameOf<CLoginFrame>(second);
                           ip = login->FindCtrl(L"ui.edit.rdp.serverip")->GetText().GetData();
                           port = login->FindCtrl(L"ui.edit.rdp.port")->GetText().GetData();
                           login->CloseFrame(2);
                         }},
                        400);
  ::PostMessageW(*frame_, MSG_NEW_SERVER, 0, 0);
  // Both conditions are needed, because there may be no login window for a moment between the
  // first one closing and the second one opening.
  ASSERT_TRUE(
      quenta::test::PumpUntil([&] { return steps.done() && LoginWindows().empty(); }, 20000));
  // Without this check the next one would pass even if the first step had never found a window.
  EXPECT_NE(nullptr, first);
  EXPECT_NE(first, second) << "the open login window did not make way for the request";
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_EQ(L"10.8.8.8", ip);
  // 3390 is not the RDP default of 3389, so this value can only have come from the request.
  EXPECT_EQ(L"3390", port);
  EXPECT_TRUE(ForwardedRequestText().empty());
}

TEST_F(MainFrameMessagesTest, ARequestWhoseSaveMakesNoTileSaysSoAndOpensTheLoginWindow) {
  // The window has already loaded its list, so only the store fails from here on. The insert is
  // refused with one prompt, a second reports the database error, and the login window is then
  // asked with the same entry.
  GetDBInterface()->Close();  // nothing can be stored
  ASSERT_TRUE(PostSessionNotice(kNotifyOpenSession, RdpServer("10.40.0.7")));
  quenta::test::Pump(300);
  ASSERT_EQ(2u, g_prompts.size());
  EXPECT_EQ(L"插入服务器信息失败！", g_prompts[0].content);
  EXPECT_EQ(L"数据库错误：写入失败.", g_prompts[1].content);
  EXPECT_EQ(L"温馨提示", g_prompts[1].title);
  // The type that main_frame_test.cpp shows with the information icon and no cancel button.
  EXPECT_EQ(0x21, g_prompts[1].type);
  ASSERT_EQ(1u, g_logins.size());
  EXPECT_TRUE(g_logins[0].vnc_allowed);
  ASSERT_NE(nullptr, g_logins[0].entry.GetServerData());
  EXPECT_EQ("10.40.0.7", g_logins[0].entry.GetServerData()->GetIp());
  EXPECT_TRUE(tabs_.opened.empty());
  EXPECT_TRUE(frame_->server_list().records().empty());
}

// The forwarded request's own port stays; only a stored 22 or 3389 counts as "no choice".
TEST_F(MainFrameMessagesTest, AForwardedRequestKeepsThePortItGives) {
  // A port in the request wins even when it is another protocol's usual one: RDP asked on 22 stays
  // on 22. With no port, or port 0, a stored 3390 is kept, while a stored SSH 22 asked for as RDP
  // becomes 3389.
  const struct {
    const char* label;
    int storedProtocol;  // 0: not stored
    int storedPort;
    const char* server;  // the request's "server" members after "ip"
    int protocol;
    int port;
  } rows[] = {
      {"rdp asked on 22", 0, 0, R"("protocol":1,"type":1,"port":22)", kProtocolRdp, 22},
      {"ssh asked on 3389", 0, 0, R"("protocol":4,"type":2,"port":3389)", kProtocolSsh, 3389},
      {"vnc asked on 3389", 0, 0, R"("protocol":2,"type":2,"port":3389)", kProtocolVnc, 3389},
      {"no port, new rdp", 0, 0, R"("protocol":1,"type":1)", kProtocolRdp, 3389},
      {"no port, new ssh", 0, 0, R"("protocol":4,"type":2)", kProtocolSsh, 22},
      {"port 0, stored 3389", kProtocolRdp, 3389, R"("protocol":1,"type":1,"port":0)", kProtocolRdp,
       3389},
      {"no port, stored 3390", kProtocolRdp, 3390, R"("protocol":1,"type":1)", kProtocolRdp, 3390},
      {"stored 3389, asked 3391", kProtocolRdp, 3389, R"("protocol":1,"type":1,"port":3391)",
       kProtocolRdp, 3391},
      {"stored ssh 22 asked as rdp", kProtocolSsh, 22, R"("protocol":1,"type":1)", kProtocolRdp,
       3389},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Every row gets its own address, so a server stored for one row cannot be found by a later
    // one.
    const std::string ip = "10.50.0." + std::to_string(++n);
    if (row.storedProtocol != 0) {
      ServerHistoryEntry stored = RdpServer(ip.c_str());
      stored.ostype = row.storedProtocol == kProtocolRdp ? 1 : 2;
      // The record is made again for the row's protocol, so address and port are written after it
      // through a newly fetched GetServerData().
      stored.CreateRecord(row.storedProtocol, stored.ostype);
      stored.GetServerData()->SetIp(ip);
      stored.GetServerData()->port = row.storedPort;
      ASSERT_TRUE(GetDBInterface()->InsertServer(stored));
    }
    ForwardedRequestText() = R"({"server":{"ip":")" + ip + R"(",)" + row.server + "}}";
    ServerHistoryEntry entry;
    ApplyForwardedRequest(entry);
    ASSERT_NE(nullptr, entry.GetServerData());
    EXPECT_EQ(ip, entry.GetServerData()->GetIp());
    EXPECT_EQ(row.protocol, entry.protocol);
    EXPECT_EQ(row.port, entry.GetServerData()->port);
    EXPECT_TRUE(ForwardedRequestText().empty());
  }
}

}  // namespace
}  // namespace mvrdo
