// The main window on a real session database: tiles over pages, saving, editing and deleting
// through the login runner, the search and its history, the relayout timer, the close paths and
// the message box. Screens.* take the pictures (on the test screen only).
#include "rdo/qvrdo/main_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/tests/demo_servers.h"
#include "rdo/qvrdo/tests/program_windows_test.h"
#include "rdo/qvrdo/tests/recording_tabs.h"
#include "rdo/qvrdo/tests/scripted_prompt.h"
#include "rdo/qvrdo/ui_module.h"
#include "tests/support/kit/fixtures.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"

using namespace DuiLib;

namespace mvrdo {
namespace {

// ---- scripted prompts and login windows

using mvrdo_test::g_promptAnswer;
using mvrdo_test::g_prompts;
using mvrdo_test::ScriptedPrompt;

struct LoginSeen {
  bool had_entry;
  std::wstring title;
  bool edit_mode;
  bool vnc_allowed;
  ServerHistoryEntry entry;
};
std::vector<LoginSeen> g_logins;
int g_loginAnswer = 1;
ServerHistoryEntry g_loginResult;

int ScriptedLogin(const LoginRequest& request, ServerHistoryEntry* result) {
  LoginSeen seen{
      request.entry != nullptr, request.title, request.edit_mode, request.vnc_allowed, {}};
  if (request.entry != nullptr) seen.entry = *request.entry;
  g_logins.push_back(std::move(seen));
  if (g_loginAnswer == 1) *result = g_loginResult;
  return g_loginAnswer;
}

using mvrdo_test::RecordingTabs;
using mvrdo_test::TabLog;

ServerHistoryEntry NewServer(const char* nick, const char* ip, int protocol) {
  ServerHistoryEntry entry;
  entry.CreateRecord(protocol, protocol == kProtocolRdp ? 1 : 2);
  entry.ostype = protocol == kProtocolRdp ? 1 : 2;
  entry.GetServerData()->SetNick(nick);
  entry.GetServerData()->SetIp(ip);
  entry.GetServerData()->port = protocol == kProtocolRdp ? 3389 : 22;
  return entry;
}

class MainFrameTest : public mvrdo_test::ProgramWindowsTest {
 protected:
  void SetUp() override {
    ProgramWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    g_prompts.clear();
    g_promptAnswer = 1;
    g_logins.clear();
    g_loginAnswer = 1;
    SetMessageBoxFunctionForTesting(ScriptedPrompt);
    SetLoginRunnerForTesting(ScriptedLogin);
  }

  void TearDown() override {
    if (frame_ != nullptr && ::IsWindow(*frame_)) ::DestroyWindow(*frame_);
    quenta::test::Pump(50);  // the frame's last messages; its WM_QUIT is swallowed here
    SetLoginRunnerForTesting(nullptr);
    ProgramWindowsTest::TearDown();
  }

  // The main window as the program makes it.
  CMainFrame* OpenFrame() {
    frame_ = new CMainFrame();
    frame_->SetSessionTabs(std::make_unique<RecordingTabs>(&tabs_));
    EXPECT_NE(nullptr, frame_->CreateMainWindow());
    frame_->CenterWindow();
    quenta::test::Pump(300);
    return frame_;
  }

  // Tags of the visible tiles of a view, in order (the add tile left out).
  static std::vector<int> VisibleTags(CServerViewUI* view) {
    std::vector<int> tags;
    for (int i = 0; i < view->GetCount(); ++i) {
      CControlUI* tile = view->GetItemAt(i);
      if (tile != view->GetAddTile() && tile->IsVisible())
        tags.push_back(static_cast<int>(tile->GetTag()));
    }
    return tags;
  }

  static CControlUI* TileButton(CMainFrame* frame, int id, LPCTSTR name) {
    CPanelButtonUI* tile =
        frame->server_list().list_view()->FindTileByTag(static_cast<UINT_PTR>(id));
    return tile != nullptr ? frame->GetPaintManager()->FindSubControlByName(tile, name) : nullptr;
  }

  CMainFrame* frame_ = nullptr;  // deletes itself with its window
  TabLog tabs_;
};

TEST_F(MainFrameTest, TwentyFiveServersShowOverPagesOldestFirst) {
  ASSERT_TRUE(mvrdo_test::AddDemoServers(25));
  CMainFrame* frame = OpenFrame();
  CServerViewUI* view = frame->server_list().list_view();
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(25u, frame->server_list().records().size());
  EXPECT_EQ(25, view->GetTileCount());
  const int perPage = view->GetPageSize() - 1;  // the add tile closes every page
  ASSERT_GT(perPage, 0);
  ASSERT_LT(perPage, 25);
  EXPECT_EQ((25 + perPage - 1) / perPage, view->GetPageCount());
  EXPECT_TRUE(frame->server_list().paging()->IsVisible());

  // Page 1: the servers updated longest ago (ids 1, 2, ...), then the add tile.
  std::vector<int> expected;
  for (int id = 1; id <= perPage; ++id) expected.push_back(id);
  EXPECT_EQ(expected, VisibleTags(view));
  EXPECT_TRUE(view->GetAddTile()->IsVisible());

  frame->server_list().paging()->SelectPage(1);  // "pagechange" reaches the window
  quenta::test::Pump(100);
  expected.clear();
  for (int id = perPage + 1; id <= std::min(25, 2 * perPage); ++id) expected.push_back(id);
  EXPECT_EQ(2, view->GetCurrentPage());
  EXPECT_EQ(expected, VisibleTags(view));

  // A tile shows the server's name and address.
  CPanelButtonUI* tile = view->FindTileByTag(2);
  ASSERT_NE(nullptr, tile);
  CControlUI* name = frame->GetPaintManager()->FindSubControlByName(tile, L"ui.label.servername");
  ASSERT_NE(nullptr, name);
  EXPECT_EQ(Utf8ToWide(mvrdo_test::DemoServerName(2)), name->GetText().GetData());
}

TEST_F(MainFrameTest, TileClickOpensDirectlyOnlyWithWhatTheSessionNeeds) {
  struct Case {
    const char* label;
    int protocol;
    bool remembered;
    const char* password;  // the kind's own password ("" none)
    bool keyLogin;
    const char* keyPath;
    bool direct;  // true: the session opens; false: the login window asks
  };
  const Case cases[] = {
      {"RDP remembered password", kProtocolRdp, true, "pw", false, "", true},
      {"RDP remembered, no password", kProtocolRdp, true, "", false, "", false},
      {"RDP password not remembered", kProtocolRdp, false, "pw", false, "", false},
      {"SSH remembered password", kProtocolSsh, true, "pw", false, "", true},
      {"SSH key file, nothing remembered", kProtocolSsh, false, "", true, "C:\\k\\id.ppk", true},
      {"SSH2 key file", kProtocolSsh2, false, "", true, "C:\\k\\id.ppk", true},
      {"SSH key login without a file", kProtocolSsh, true, "pw", true, "", false},
      {"VNC remembered password", kProtocolVnc, true, "pw", false, "", true},
      {"VNC remembered, no password", kProtocolVnc, true, "", false, "", false},
      {"VNC password not remembered", kProtocolVnc, false, "pw", false, "", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string ip = "10.7.0." + std::to_string(++n);
    ServerHistoryEntry entry = NewServer(c.label, ip.c_str(), c.protocol);
    CBaseServerData* base = entry.GetServerData();
    if (c.remembered) base->options |= kOptionRememberPassword;
    if (c.keyLogin) base->options |= kOptionSshKeyLogin;
    if (c.protocol == kProtocolVnc) {
      entry.GetVncData()->SetPassword(c.password);
    } else {
      base->SetPassword(c.password);
    }
    if (CSshServerData* ssh = entry.GetSshData()) ssh->SetKeyPath(c.keyPath);
    base->StampTimes();
    ASSERT_TRUE(GetDBInterface()->InsertServer(entry)) << c.label;
  }
  CMainFrame* frame = OpenFrame();
  ASSERT_EQ(std::size(cases), frame->server_list().records().size());
  g_loginAnswer = 2;  // every dialog is cancelled: only the direct road opens a tab
  n = 0;
  for (const Case& c : cases) {
    const std::string ip = "10.7.0." + std::to_string(++n);
    CPanelButtonUI* tile = nullptr;
    for (const auto& [id, record] : frame->server_list().records()) {
      if (record->entry.GetServerData()->outnet_ip == ip) tile = record->tile;
    }
    ASSERT_NE(nullptr, tile) << c.label;
    tabs_.opened.clear();
    g_logins.clear();
    TNotifyUI click;
    click.sType = L"click";
    click.pSender = tile;
    frame->OnBNClick(click);
    EXPECT_EQ(c.direct ? std::vector<std::string>{ip} : std::vector<std::string>{}, tabs_.opened)
        << c.label;
    EXPECT_EQ(c.direct ? 0u : 1u, g_logins.size()) << c.label;
  }
}

TEST_F(MainFrameTest, SearchBoxShowsItsHint) {
  CMainFrame* frame = OpenFrame();
  ASSERT_NE(nullptr, frame->server_list().search_box());
  CEditUI* edit = frame->server_list().search_box()->GetEdit();
  ASSERT_NE(nullptr, edit);
  EXPECT_EQ(L"请输入服务器名称，IP地址等信息.", std::wstring(edit->GetTipText().GetData()));
  EXPECT_EQ(0xff999999u, edit->GetTipTextColor());
}

// The first and last pixel rows of the search box that hold ink (any channel below 0xC8) between
// the columns `left` and `right`, the box painted by itself onto white; {-1, -1} when none.
std::pair<int, int> InkRows(CControlUI* box, LONG left, LONG right) {
  const RECT pos = box->GetPos();
  const int width = static_cast<int>(pos.right - pos.left);
  const int height = static_cast<int>(pos.bottom - pos.top);
  const int from = std::max(static_cast<int>(left - pos.left), 1);
  const int to = std::min(static_cast<int>(right - pos.left), width - 1);
  kit_test::Canvas canvas(width, height);
  ::SetViewportOrgEx(canvas.dc(), -pos.left, -pos.top, nullptr);
  box->DoPaint(canvas.dc(), pos);
  int first = -1;
  int last = -1;
  // The border's rows and columns are not ink.
  for (int y = 1; y < height - 1; ++y) {
    for (int x = from; x < to; ++x) {
      const uint32_t c = canvas.Rgb(x, y);
      if (std::min({kit_test::R(c), kit_test::G(c), kit_test::B(c)}) < 0xC8) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

// The hint and a typed text sit in the middle of the box, as the magnifier beside them does.
TEST_F(MainFrameTest, SearchBoxTextSitsInTheMiddleOfTheBox) {
  CMainFrame* frame = OpenFrame();
  CSearchUI* box = frame->server_list().search_box();
  ASSERT_NE(nullptr, box);
  CEditUI* edit = box->GetEdit();
  const RECT pos = box->GetPos();
  const RECT text = edit->GetPos();
  const double middle = (pos.bottom - pos.top - 1) / 2.0;
  const std::pair<int, int> magnifier = InkRows(box, pos.left, text.left);
  EXPECT_NEAR(middle, (magnifier.first + magnifier.second) / 2.0, 1.0)
      << magnifier.first << "-" << magnifier.second;
  for (const wchar_t* typed : {L"", L"数据库服务器", L"web-01 10.0.0.1"}) {
    SCOPED_TRACE(WideToUtf8(typed));
    edit->SetText(typed);
    const std::pair<int, int> ink = InkRows(box, text.left, text.right);
    ASSERT_GE(ink.first, 0);
    EXPECT_NEAR(middle, (ink.first + ink.second) / 2.0, 1.5) << ink.first << "-" << ink.second;
  }
}

TEST_F(MainFrameTest, SaveEditAndDeleteReachTheDatabaseAndTheTiles) {
  ASSERT_TRUE(mvrdo_test::AddDemoServers(3));
  CMainFrame* frame = OpenFrame();
  CServerViewUI* view = frame->server_list().list_view();

  // A new server through the login runner: stored, its tile first, its session opened.
  g_loginResult = NewServer("新的服务器", "192.168.7.7", kProtocolSsh);
  frame->ConnectWithDialog(nullptr, false);
  ASSERT_EQ(1u, g_logins.size());
  EXPECT_FALSE(g_logins[0].had_entry);
  ServerHistoryEntry stored;
  ASSERT_TRUE(GetDBInterface()->GetServerByIp("192.168.7.7", stored));
  EXPECT_EQ("新的服务器", stored.GetServerData()->GetNick());
  EXPECT_EQ(4u, frame->server_list().records().size());
  EXPECT_EQ(static_cast<UINT_PTR>(stored.id), view->GetItemAt(0)->GetTag());
  EXPECT_EQ(std::vector<std::string>{"192.168.7.7"}, tabs_.opened);

  // Edit: the runner sees the server in edit mode; the new name reaches row and tile.
  CControlUI* edit = TileButton(frame, stored.id, L"ui.btn.editserver");
  ASSERT_NE(nullptr, edit);
  g_loginResult = stored;
  g_loginResult.GetServerData()->SetNick("改过的名字");
  TNotifyUI click;
  click.sType = L"click";
  click.pSender = edit;
  frame->OnBNClick(click);
  ASSERT_EQ(2u, g_logins.size());
  EXPECT_TRUE(g_logins[1].edit_mode);
  EXPECT_EQ(L"编辑", g_logins[1].title);
  ServerHistoryEntry edited;
  ASSERT_TRUE(GetDBInterface()->GetServerByIp("192.168.7.7", edited));
  EXPECT_EQ("改过的名字", edited.GetServerData()->GetNick());
  EXPECT_EQ(stored.id, edited.id);
  CControlUI* name = frame->GetPaintManager()->FindSubControlByName(
      view->FindTileByTag(static_cast<UINT_PTR>(stored.id)), L"ui.label.servername");
  EXPECT_STREQ(L"改过的名字", name->GetText());
  // The search box's entry of that server (found by its row id) follows the new name.
  int named = 0;
  for (const SearchHistoryEntry& entry : frame->server_list().search_box()->GetServerEntries()) {
    if (entry.id == stored.id) {
      EXPECT_STREQ(L"改过的名字", entry.show_text);
      ++named;
    }
  }
  EXPECT_EQ(1, named);

  // Delete, cancelled: nothing changes.
  g_promptAnswer = 2;
  click.pSender = TileButton(frame, stored.id, L"ui.btn.deleteserver");
  frame->OnBNClick(click);
  EXPECT_EQ(L"是否确认删除服务器信息？", g_prompts.back().content);
  EXPECT_EQ(4u, frame->server_list().records().size());
  // Confirmed: row, record and tile go.
  g_promptAnswer = 1;
  click.pSender = TileButton(frame, stored.id, L"ui.btn.deleteserver");
  frame->OnBNClick(click);
  ServerHistoryEntry gone;
  EXPECT_FALSE(GetDBInterface()->GetServerByIp("192.168.7.7", gone));
  EXPECT_EQ(3u, frame->server_list().records().size());
  EXPECT_EQ(nullptr, view->FindTileByTag(static_cast<UINT_PTR>(stored.id)));
  EXPECT_EQ(3, view->GetTileCount());

  // A cancelled dialog stores nothing.
  g_loginAnswer = 2;
  g_loginResult = NewServer("x", "192.168.7.8", kProtocolRdp);
  frame->ConnectWithDialog(nullptr, false);
  EXPECT_FALSE(GetDBInterface()->GetServerByIp("192.168.7.8", gone));
}

TEST_F(MainFrameTest, AStoreThatRefusesShowsItsWarningAndLeavesTheList) {
  ASSERT_TRUE(mvrdo_test::AddDemoServers(2));
  CMainFrame* frame = OpenFrame();
  CServerViewUI* view = frame->server_list().list_view();
  const int id = frame->server_list().records().begin()->first;
  const std::string nick =
      frame->server_list().records().begin()->second->entry.GetServerData()->GetNick();
  GetDBInterface()->Close();  // every write fails from here

  // An edit: the update is refused; record and tile keep the old name.
  g_loginResult = frame->server_list().records().begin()->second->entry;
  g_loginResult.GetServerData()->SetNick("refused");
  TNotifyUI click;
  click.sType = L"click";
  click.pSender = TileButton(frame, id, L"ui.btn.editserver");
  frame->OnBNClick(click);
  ASSERT_FALSE(g_prompts.empty());
  EXPECT_EQ(L"更新服务器信息失败！", g_prompts.back().content);
  EXPECT_EQ(0x29, g_prompts.back().type);
  EXPECT_EQ(nick, frame->server_list().records().at(id)->entry.GetServerData()->GetNick());

  // A new server: the insert is refused; no record, no tile.
  g_loginResult = NewServer("new", "192.168.9.9", kProtocolRdp);
  frame->ConnectWithDialog(nullptr, false);
  EXPECT_EQ(L"插入服务器信息失败！", g_prompts.back().content);
  EXPECT_EQ(2u, frame->server_list().records().size());
  EXPECT_EQ(2, view->GetTileCount());

  // A confirmed delete: refused; the tile stays.
  g_promptAnswer = 1;
  click.pSender = TileButton(frame, id, L"ui.btn.deleteserver");
  frame->OnBNClick(click);
  EXPECT_EQ(L"删除服务器信息失败！", g_prompts.back().content);
  EXPECT_EQ(2u, frame->server_list().records().size());
  EXPECT_NE(nullptr, view->FindTileByTag(static_cast<UINT_PTR>(id)));
}

TEST_F(MainFrameTest, SearchMatchesNamesAndAddressesInAnyScriptAndKeepsItsHistory) {
  // A code page without Chinese characters: a match through it would turn every one into "?".
  ASSERT_NE(936u, GetACP());
  ASSERT_TRUE(mvrdo_test::AddDemoServers(16));
  CMainFrame* frame = OpenFrame();
  CServerViewUI* results = frame->server_list().result_view();

  struct Case {
    const wchar_t* text;
    std::set<int> ids;
  };
  // Names 1 "数据库服务器", 2 "web-01", 3 "网站前端", 13 "备份服务器"; IPs 10.0.0.<i>.
  const Case cases[] = {
      {L"WEB", {2}},   // ASCII, any case
      {L"数据", {1}},  // CJK on a non-Chinese system code page: no "?" matches
      {L"服务器", {1, 13}},
      {L"10.0.0.1", {1, 10, 11, 12, 13, 14, 15, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    frame->server_list().Search(c.text);
    EXPECT_TRUE(results->IsVisible());
    EXPECT_FALSE(frame->server_list().list_view()->IsVisible());
    std::set<int> found;
    for (int i = 0; i < results->GetCount(); ++i) {
      found.insert(static_cast<int>(results->GetItemAt(i)->GetTag()));
    }
    EXPECT_EQ(c.ids, found);
  }
  frame->server_list().Search(L"nothing-like-this");
  EXPECT_FALSE(results->IsVisible());
  EXPECT_TRUE(frame->server_list().no_result_page()->IsVisible());

  // The history: searched texts stored lower-cased, once each.
  std::vector<SearchHistoryEntry> history;
  ASSERT_TRUE(GetDBInterface()->LoadSearchHistory(history));
  std::set<std::wstring> texts;
  for (const SearchHistoryEntry& entry : history) texts.insert(entry.search_text.GetData());
  EXPECT_EQ(5u, history.size());
  EXPECT_EQ(1u, texts.count(L"web"));
  EXPECT_EQ(1u, texts.count(L"数据"));
  frame->server_list().Search(L"Web");  // the same letters again: no second row
  history.clear();
  GetDBInterface()->LoadSearchHistory(history);
  EXPECT_EQ(5u, history.size());

  // Removing a history entry deletes its row.
  SearchHistoryEntry web;
  web.search_text = L"web";
  web.show_icon = L"images/system/icon_search_text.png";
  frame->server_list().search_box()->RemoveHistory(true, web);
  SearchHistoryEntry row;
  EXPECT_FALSE(GetDBInterface()->GetSearchEntry("web", row));
}

TEST_F(MainFrameTest, ABurstOfSizeChangesRelaysOutOnce) {
  CMainFrame* frame = OpenFrame();
  quenta::test::Pump(400);
  const int before = frame->relayout_count();
  for (int i = 0; i < 6; ++i) {
    ::SetWindowPos(*frame, nullptr, 0, 0, 1000 + i * 10, 700, SWP_NOMOVE | SWP_NOZORDER);
    quenta::test::Pump(30);
  }
  EXPECT_EQ(before, frame->relayout_count());
  quenta::test::Pump(500);
  EXPECT_EQ(before + 1, frame->relayout_count());
  EXPECT_EQ(frame->relayout_count(), tabs_.resized);
}

TEST_F(MainFrameTest, AltF4AsksFirstAndLeavesThroughTheExitPath) {
  CMainFrame* frame = OpenFrame();
  HWND hwnd = *frame;
  g_promptAnswer = 2;
  ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(quenta::test::Pump(100)) << "no quit while the user says no";
  ASSERT_TRUE(::IsWindow(hwnd));
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_EQ(L"是否确认退出Quenta远程桌面管理程序？", g_prompts[0].content);
  EXPECT_EQ(7, g_prompts[0].type);

  g_promptAnswer = 1;
  ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(quenta::test::Pump(200)) << "the main window ends the loop";
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(1, tabs_.closed_all);
  frame_ = nullptr;
  EXPECT_FALSE(GetDBInterface()->connection().isOpen()) << "the database closes on the way out";
}

TEST_F(MainFrameTest, TextsHandedOverKeepTheFirstAndStayBounded) {
  CMainFrame* frame = OpenFrame();
  auto send = [&](WPARAM code, const char* text) {
    COPYDATASTRUCT data = {0, static_cast<DWORD>(strlen(text)), const_cast<char*>(text)};
    ::SendMessageW(*frame, WM_COPYDATA, code, reinterpret_cast<LPARAM>(&data));
  };
  send(0x900, "first");
  send(0x900, "second");
  EXPECT_EQ(1u, frame->terminal_text_count());
  for (int code = 1; code < 200; ++code) send(0x1000 + code, "x");
  EXPECT_EQ(kMaxTerminalTexts, frame->terminal_text_count());
}

TEST_F(MainFrameTest, ForwardedRequestOpensTheDialogPrefilled) {
  CMainFrame* frame = OpenFrame();
  g_loginAnswer = 2;
  const char request[] = R"({"info":{"id":"1"},"server":{"ip":"10.9.9.9","port":"x"}})";
  COPYDATASTRUCT data = {0, static_cast<DWORD>(sizeof(request) - 1), const_cast<char*>(request)};
  ::SendMessageW(*frame, WM_COPYDATA, kMsgForwardedRequest, reinterpret_cast<LPARAM>(&data));
  quenta::test::Pump(100);
  ASSERT_EQ(1u, g_logins.size());
  ASSERT_TRUE(g_logins[0].had_entry);
  EXPECT_TRUE(g_logins[0].vnc_allowed);
  const ServerHistoryEntry& entry = g_logins[0].entry;
  EXPECT_EQ(kProtocolRdp, entry.protocol);
  EXPECT_EQ("10.9.9.9", entry.GetServerData()->GetIp());
  EXPECT_EQ(3389, entry.GetServerData()->port);  // the mistyped port counts as missing
  EXPECT_EQ("administrator", entry.GetServerData()->GetAccount());
  EXPECT_EQ(5900, entry.GetVncData()->vnc_port);
  EXPECT_TRUE(ForwardedRequestText().empty());
}

// ---- the message box

struct BoxCase {
  const char* label;
  int type;
  const wchar_t* content;
  const wchar_t* icon;
  bool cancel;
  bool rich;
};

TEST_F(MainFrameTest, MessageBoxShowsItsIconButtonsAndTextAndAltF4ClosesOnlyIt) {
  SetMessageBoxFunctionForTesting(nullptr);
  CMainFrame* frame = OpenFrame();
  const BoxCase cases[] = {
      {"question with cancel", 7, L"是否确认删除服务器信息？", L"ui.image.msgbox.question", true,
       false},
      {"error with both buttons", 0x12, L"连接失败", L"ui.image.msgbox.error", true, false},
      {"warning without cancel", 0x29, L"更新服务器信息失败！", L"ui.image.msgbox.warning", false,
       false},
      {"information, long text", 0x21,
       L"数据库错误：写入失败。服务器信息没有保存到本地的会话数据库中，请检查程序所在的文件夹是否"
       L"可以写入，然后再试一次。",
       L"ui.image.msgbox.info", false, true},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.label);
    CMessageBox box;
    bool checked = false;
    kit_test::Steps steps({[&] {
      for (LPCTSTR icon : {L"ui.image.msgbox.question", L"ui.image.msgbox.warning",
                           L"ui.image.msgbox.error", L"ui.image.msgbox.info"}) {
        EXPECT_EQ(_tcscmp(icon, c.icon) == 0, box.IsCtrlVisible(icon)) << WideToUtf8(icon);
      }
      EXPECT_EQ(c.cancel, box.IsCtrlVisible(L"ui.button.cancel"));
      EXPECT_EQ(c.rich, box.IsCtrlVisible(L"ui.richedit.content"));
      EXPECT_EQ(!c.rich, box.IsCtrlVisible(L"ui.text.content"));
      // The icon stands beside the first line of the text (no band between them).
      const RECT icon = box.FindCtrl(c.icon)->GetPos();
      const RECT text =
          box.FindCtrl(c.rich ? L"ui.richedit.content" : L"ui.text.content")->GetPos();
      EXPECT_LE(std::abs(icon.top - text.top), 12) << icon.top << " " << text.top;
      checked = true;
      // Alt+F4 on the box: the box answers 2, nothing else ends.
      ::SendMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    }});
    EXPECT_EQ(2u, box.ShowModalBox(*frame, c.content, L"提示", c.type));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(quenta::test::Pump(50)) << "the program goes on";
    EXPECT_TRUE(::IsWindow(*frame));
  }
}

// ---- pictures

class Screens : public MainFrameTest {
 protected:
  void SetUp() override {
    if (!quenta::test::OnScreenshotHost()) GTEST_SKIP() << "pictures are taken on the test screen";
    MainFrameTest::SetUp();
  }
};

TEST_F(Screens, MainWindowSearchPopupAndMessageBox) {
  ASSERT_TRUE(mvrdo_test::AddDemoServers(14));
  kit_test::Backdrop backdrop;
  CMainFrame* frame = OpenFrame();
  quenta::test::Pump(500);
  EXPECT_TRUE(
      quenta::test::SaveScreenshot(L"qvrdo_mainframe_tiles", quenta::test::AreaAround(*frame, 8)));

  // The popup: the history while the edit is empty, then the servers matching a text.
  frame->server_list().Search(L"服务器");
  frame->server_list().Search(L"web");
  TNotifyUI empty;
  empty.pSender = frame->server_list().search_box();
  frame->OnSearchEmpty(empty);
  frame->server_list().search_box()->Activate();
  quenta::test::Pump(400);
  EXPECT_TRUE(quenta::test::SaveScreenshot(L"qvrdo_mainframe_search_history",
                                           quenta::test::AreaAround(*frame, 8)));
  frame->server_list().search_box()->GetEdit()->SetText(L"服务");
  frame->server_list().search_box()->FilterServerEntries();
  quenta::test::Pump(400);
  EXPECT_TRUE(quenta::test::SaveScreenshot(L"qvrdo_mainframe_search_popup",
                                           quenta::test::AreaAround(*frame, 8)));
  // The search button, clicked: the popup goes, the results show.
  CControlUI* searchButton = frame->GetPaintManager()->FindSubControlByName(
      frame->server_list().search_box(), L"ui.search.btn.search");
  ASSERT_NE(nullptr, searchButton);
  kit_test::RealClick(*frame, searchButton);
  quenta::test::Pump(400);
  EXPECT_TRUE(frame->server_list().result_view()->IsVisible());
  EXPECT_TRUE(quenta::test::SaveScreenshot(L"qvrdo_mainframe_search_results",
                                           quenta::test::AreaAround(*frame, 8)));

  SetMessageBoxFunctionForTesting(nullptr);
  CMessageBox box;
  kit_test::Steps steps({[&] {
                          EXPECT_TRUE(quenta::test::SaveScreenshot(
                              L"qvrdo_mainframe_message_box", quenta::test::AreaAround(box, 12)));
                          box.CloseFrame(1);
                        }},
                        400);
  box.ShowModalBox(*frame, L"是否确认删除服务器信息？", L"提示", 7);
}

// The search as a user works it in the program's own window: clicks and keys through the input
// queue, so every message the box's native edit sends on the way reaches it as it would.
TEST_F(Screens, SearchByKeyboardFiltersSearchesAndClears) {
  ASSERT_TRUE(mvrdo_test::AddDemoServers(16));
  kit_test::Backdrop backdrop;
  CMainFrame* frame = OpenFrame();
  ::SetForegroundWindow(*frame);
  quenta::test::Pump(300);
  ServerList& list = frame->server_list();
  CSearchUI* box = list.search_box();
  ASSERT_NE(nullptr, box);
  CEditUI* edit = box->GetEdit();
  CControlUI* searchButton =
      frame->GetPaintManager()->FindSubControlByName(box, L"ui.search.btn.search");
  CControlUI* clearButton =
      frame->GetPaintManager()->FindSubControlByName(box, L"ui.search.btn.clear");
  ASSERT_NE(nullptr, searchButton);
  ASSERT_NE(nullptr, clearButton);
  const std::vector<int> allTiles = VisibleTags(list.list_view());
  auto shot = [&](const wchar_t* name) {
    EXPECT_TRUE(quenta::test::SaveScreenshot(name, quenta::test::AreaAround(*frame, 8)));
  };
  // The texts the popup shows, in code order.
  auto popupTexts = [&] {
    std::vector<std::wstring> texts;
    CSearchWnd* popup = box->GetPopup();
    if (popup == nullptr || popup->GetRoot() == nullptr) return texts;
    std::function<void(CControlUI*)> walk = [&](CControlUI* control) {
      auto* container = static_cast<IContainerUI*>(control->GetInterface(L"IContainer"));
      if (container != nullptr && container->GetCount() > 0) {
        for (int i = 0; i < container->GetCount(); ++i) walk(container->GetItemAt(i));
      } else if (!control->GetText().IsEmpty()) {
        texts.emplace_back(control->GetText().GetData());
      }
    };
    walk(popup->GetRoot());
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  auto typed = [&](const wchar_t* text) {
    return quenta::test::PumpUntil([&] { return edit->GetText() == text; }, 3000);
  };

  // Into the box, then typing: the popup lists the servers whose name holds the text.
  kit_test::RealClick(*frame, edit);
  ASSERT_TRUE(quenta::test::PumpUntil(
      [&] { return box->GetPopup() != nullptr && edit->GetNativeWindow() != nullptr; }, 3000));
  kit_test::RealType(L"服务器");
  ASSERT_TRUE(typed(L"服务器")) << WideToUtf8(edit->GetText().GetData());
  quenta::test::Pump(300);
  EXPECT_EQ((std::vector<std::wstring>{L"备份服务器", L"数据库服务器"}), popupTexts());
  EXPECT_TRUE(clearButton->IsVisible());
  EXPECT_EQ(allTiles, VisibleTags(list.list_view())) << "typing alone searches nothing";
  shot(L"qvrdo_search_typed");

  // Return: the popup goes, the text stays, nothing is searched.
  kit_test::RealKey(VK_RETURN);
  EXPECT_TRUE(quenta::test::PumpUntil([&] { return box->GetPopup() == nullptr; }, 3000));
  quenta::test::Pump(200);
  EXPECT_EQ(L"服务器", std::wstring(edit->GetText().GetData()));
  EXPECT_TRUE(list.list_view()->IsVisible());
  shot(L"qvrdo_search_return");

  // The magnifier: the matching tiles, the typed text kept.
  kit_test::RealClick(*frame, searchButton);
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return list.result_view()->IsVisible(); }, 3000));
  quenta::test::Pump(300);
  EXPECT_EQ((std::vector<int>{13, 1}), VisibleTags(list.result_view()));
  EXPECT_FALSE(list.list_view()->IsVisible());
  EXPECT_EQ(L"服务器", std::wstring(edit->GetText().GetData()));
  shot(L"qvrdo_search_results");

  // More letters that match nothing (a click selects the whole text: End first): the popup
  // says so, and so does the magnifier.
  kit_test::RealClick(*frame, edit);
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return edit->GetNativeWindow() != nullptr; }, 3000));
  kit_test::RealKey(VK_END);
  kit_test::RealType(L"xyz");
  ASSERT_TRUE(typed(L"服务器xyz")) << WideToUtf8(edit->GetText().GetData());
  quenta::test::Pump(300);
  EXPECT_EQ((std::vector<std::wstring>{L"暂无搜索结果"}), popupTexts());
  shot(L"qvrdo_search_typed_no_match");
  kit_test::RealClick(*frame, searchButton);
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return list.no_result_page()->IsVisible(); }, 3000));
  quenta::test::Pump(300);
  EXPECT_FALSE(list.result_view()->IsVisible());
  shot(L"qvrdo_search_no_result");

  // The clear button: an empty box and every server again.
  ASSERT_TRUE(clearButton->IsVisible());
  kit_test::RealClick(*frame, clearButton);
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return list.list_view()->IsVisible(); }, 3000));
  quenta::test::Pump(300);
  EXPECT_TRUE(edit->GetText().IsEmpty());
  EXPECT_FALSE(clearButton->IsVisible());
  EXPECT_FALSE(list.no_result_page()->IsVisible());
  EXPECT_EQ(allTiles, VisibleTags(list.list_view()));
  shot(L"qvrdo_search_cleared");

  // Typing after a clear starts afresh; erasing every letter by key brings the history back.
  kit_test::RealClick(*frame, edit);
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return edit->GetNativeWindow() != nullptr; }, 3000));
  kit_test::RealType(L"WEB");
  ASSERT_TRUE(typed(L"WEB"));
  quenta::test::Pump(300);
  EXPECT_EQ((std::vector<std::wstring>{L"web-01"}), popupTexts());
  for (int i = 0; i < 3; ++i) kit_test::RealKey(VK_BACK);
  ASSERT_TRUE(typed(L""));
  quenta::test::Pump(300);
  const std::vector<std::wstring> history = popupTexts();
  EXPECT_NE(history.end(), std::find(history.begin(), history.end(), L"服务器"));
  EXPECT_FALSE(clearButton->IsVisible());
  shot(L"qvrdo_search_history_after_typing");
}

}  // namespace
}  // namespace mvrdo
