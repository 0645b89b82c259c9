// RDP tabs inside the main window against the fake RDP control, registered behind the control's
// class id: opening and its configuration, connect retries (also with a second main window),
// failures, events and reasons, the rebuild after a size change, reconnect, the tab menu, closing
// and exit, and the keyboard.
// Screens.* take the pictures (on the test screen only).
#include "rdo/qvrdo/rdp_tabs.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/string_util.h"
#include "platform/uikit/UIExtendedControls.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/server_texts.h"
#include "rdo/qvrdo/tests/demo_servers.h"
#include "rdo/qvrdo/tests/program_windows_test.h"
#include "rdo/qvrdo/tests/scripted_prompt.h"
#include "rdo/qvrdo/tests/tab_menu_pick.h"
#include "rdo/qvrdo/ui_module.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/rdp/fake_rdp_control.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"

using namespace DuiLib;
using rdpfake::Delivery;
using rdpfake::FakeEvent;
using rdpfake::FakeRdpController;
using rdpfake::FakeRdpInstance;

namespace mvrdo {
namespace {

using DuiLib::CActiveXUI;

// A distinctive text, so that the log test can search whole files for it without chance matches.
const char kPassword[] = "rdp-Geheim-7431";

using mvrdo_test::g_promptAnswer;
using mvrdo_test::g_prompts;
using mvrdo_test::ScriptedPrompt;

// The scale travels in resolution_width as a percentage, not as pixels, and the default 0 means
// unscaled. Port 3390 differs from the usual RDP port, so a put of RDPPort=3390 can have come from
// the entry alone.
ServerHistoryEntry RdpServer(const std::string& ip, int scale = 0, bool shareDisks = false) {
  ServerHistoryEntry entry;
  entry.CreateRecord(kProtocolRdp, 1);
  entry.ostype = 1;
  CRdoServerData* rdp = entry.GetRdpData();
  rdp->SetIp(ip);
  rdp->SetAccount("administrator");
  rdp->SetPassword(kPassword);
  rdp->port = 3390;
  rdp->resolution_width = scale;
  if (shareDisks) rdp->options |= kOptionShareDisks;
  return entry;
}

// The puts on the fake, as "interface.member=value", in order.
std::vector<std::wstring> Puts(const FakeRdpInstance& fake) {
  std::vector<std::wstring> puts;
  // The journal also records calls such as Connect; these are left out so that a test can compare
  // the settings as one exact sequence.
  for (const auto& e : fake.Journal()) {
    if (e.kind == rdpfake::JournalEntry::Kind::kPut) {
      puts.push_back(e.iface + L"." + e.member + L"=" + e.value);
    }
  }
  return puts;
}

// A test opens a tab with Open, takes the control made for it with Last, and plays the server's
// part with Fire. Results are read from the fake's journal, the page state and the scripted
// prompts. Fake, prompts and sink count are shared by the whole process, so SetUp resets the first
// two and TearDown checks that no control or sink is left.
class RdpTabsTest : public mvrdo_test::ProgramWindowsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    ProgramWindowsTest::SetUp();
    // A failed ASSERT in the base's SetUp returns from that function alone, so it has to be
    // checked here before a window is built on it.
    if (HasFatalFailure()) return;
    g_prompts.clear();
    // 1 is IDOK: questions are accepted unless a test sets another answer.
    g_promptAnswer = 1;
    SetMessageBoxFunctionForTesting(ScriptedPrompt);
    FakeRdpController::Reset();
    // The class must be registered before a tab opens, since the control is created through its
    // class id.
    ASSERT_TRUE(FakeRdpController::Register());
    frame_ = new CMainFrame();
    ASSERT_NE(nullptr, frame_->CreateMainWindow());
    quenta::test::Pump(200);
    tabs_ = static_cast<SessionTabs*>(frame_->session_tabs());
  }

  void TearDown() override {
    // frame_ is null when SetUp stopped early or when the exit test has let the window go.
    if (frame_ != nullptr && ::IsWindow(*frame_)) {
      // The tabs go first, while the window that hosts their controls still exists.
      tabs_->CloseAllTabs();
      ::DestroyWindow(*frame_);
    }
    // Handles what closing has queued, so that the counts below are final.
    quenta::test::Pump(50);
    ProgramWindowsTest::TearDown();
    EXPECT_EQ(0, FakeRdpController::OutstandingReferences()) << "a control outlived its tab";
    EXPECT_EQ(0, CMstscaxEvent::LiveCountForTesting()) << "a sink outlived its tab";
    FakeRdpController::Reset();
    ::OleUninitialize();
  }

  SessionTab* Open(const ServerHistoryEntry& entry) {
    const size_t before = tabs_->tabs().size();
    frame_->session_tabs()->OpenSessionTab(entry);
    // A refused opening adds no tab and gives null. A new tab is the last one in the list, and the
    // pointer stays owned by tabs_. Nothing is pumped here, so a caller sees the state before any
    // timer or posted event has run.
    return tabs_->tabs().size() > before ? tabs_->tabs().back().get() : nullptr;
  }
  SessionTab* Open(const std::string& ip) { return Open(RdpServer(ip)); }
  CControlUI* StripItem(const std::string& ip) {
    return frame_->tab_strip()->FindTabItem(Utf8ToWide(ip).c_str());
  }
  // The icon's text is kept as the user data of the item's first child.
  std::wstring StripIcon(const std::string& ip) {
    auto* item = static_cast<CContainerUI*>(StripItem(ip));
    return item != nullptr ? item->GetItemAt(0)->GetUserData().GetData() : L"";
  }
  CControlUI* Find(SessionTab* tab, LPCTSTR name) { return tabs_->FindInPage(tab->page, name); }
  // 0 is the session page, 1 the error page with the reconnect button.
  int State(SessionTab* tab) { return tabs_->StateLayout(tab->page)->GetCurSel(); }
  // The page's host control, by its tab's name.
  CActiveXUI* Host(SessionTab* tab) {
    const std::wstring name = L"ui.activex.rdp" + std::to_wstring(tab->number);
    CControlUI* found = Find(tab, name.c_str());
    return found != nullptr ? static_cast<CActiveXUI*>(found->GetInterface(L"ActiveX")) : nullptr;
  }
  // The control created most recently, even one whose opening or rebuild failed later. At least
  // one must have been made since the last Reset, or the index wraps below zero.
  FakeRdpInstance& Last() {
    return FakeRdpController::Instance(FakeRdpController::InstanceCount() - 1);
  }
  // The event is posted, so it arrives only while the pump runs. reason is the event's own
  // argument; the extended reason that picks the message text is set on the fake separately.
  void Fire(FakeRdpInstance& fake, DISPID id, long reason = 0) {
    fake.Fire(FakeEvent{id, reason}, Delivery::kPosted);
    quenta::test::Pump(100);
  }
  // Page count of the tab layout and strip items: unchanged by a refused opening.
  int Pages() { return frame_->tab_layout()->GetCount(); }
  int Items() {
    // Tabs that don't fit in the strip are counted too, so the sum doesn't depend on the window's
    // width.
    return frame_->tab_strip()->GetTabItemCount() + frame_->tab_strip()->GetHiddenItemCount();
  }
  void Resize(int width, int height) {
    ::SetWindowPos(*frame_, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The strip item's own menu, as the user picks from it.
  void Menu(const wchar_t* name, const std::string& ip) {
    // A failure here ends this helper but not the calling test.
    ASSERT_TRUE(mvrdo_test::PickFromTabMenu(frame_, ip, name));
  }

  CMainFrame* frame_ = nullptr;  // deletes itself with its window
  SessionTabs* tabs_ = nullptr;  // owned by the frame
};

TEST_F(RdpTabsTest, OpensConfiguresAndConnectsTheControl) {
  // A width the test screen holds (the scale table itself is tested without a window).
  Resize(1000, 706);
  quenta::test::Pump(400);
  // The second round opens its tab while the first is still there, so number, host name and
  // control must belong to the new tab.
  for (const bool shareDisks : {false, true}) {
    SCOPED_TRACE(shareDisks ? "share disks" : "no share disks");
    const std::string ip = shareDisks ? "10.8.0.2" : "10.8.0.1";
    // Read before opening, because the new tab takes the current value as its number.
    const int number = SessionTabCounter();
    SessionTab* tab = Open(RdpServer(ip, 80, shareDisks));
    ASSERT_NE(nullptr, tab);
    FakeRdpInstance& fake = Last();
    EXPECT_EQ(number, tab->number);
    ASSERT_NE(nullptr, Host(tab));
    // The host answers to its numbered name, so the page has no control under this one.
    EXPECT_EQ(nullptr, Find(tab, L"ui.activex.show"));
    EXPECT_EQ(tab->page, frame_->tab_layout()->GetItemAt(frame_->tab_layout()->GetCurSel()));
    EXPECT_EQ(0, State(tab));
    EXPECT_EQ(FormatKindIconSmall(tab->entry, false), StripIcon(ip));

    const std::wstring adv = L"IMsRdpClientAdvancedSettings.";
    // The comparison covers order as well as values. The desktop size is put through two
    // interfaces: (1000 - 2) x 0.8 = 798.4 and (706 - 72) x 0.8 = 507.2, both truncated. The -1
    // values are COM's true, while the switches written as 1 are plain numbers.
    std::vector<std::wstring> expected = {
        L"IMsRdpClientNonScriptable2.UIParentWindowHandle=0x0",
        L"IMsRdpClientNonScriptable3.EnableCredSspSupport=-1",
        L"IMsRdpClientNonScriptable3.PromptForCredentials=0",
        L"IMsTscAx.Server=" + Utf8ToWide(ip),
        L"IMsTscAx.UserName=administrator",
        L"IMsTscAx.ConnectingText=请稍后...",
        L"IMsTscAx.DesktopWidth=798",  // 1000 x 706 at 80 %
        L"IMsTscAx.DesktopHeight=507",
        L"IMsRdpClient.DesktopWidth=798",
        L"IMsRdpClient.DesktopHeight=507",
        L"IMsTscAx.StartConnected=1",
        L"IMsRdpClient.ColorDepth=32",
        adv + L"RDPPort=3390",
        adv + L"ClearTextPassword=" + Utf8ToWide(kPassword),
        adv + L"GrabFocusOnConnect=-1",
    };
    // Drives come between the focus and the printer setting, which is why the expected list is
    // built in two parts.
    if (shareDisks) expected.push_back(adv + L"RedirectDrives=-1");
    const std::vector<std::wstring> rest = {
        adv + L"RedirectPrinters=-1",
        adv + L"singleConnectionTimeout=30",
        adv + L"DisableCtrlAltDel=1",
        adv + L"keepAliveInterval=1",
        adv + L"DoubleClickDetect=1",
        L"IMsRdpClientSecuredSettings.KeyboardHookMode=2",
        L"IMsRdpClientSecuredSettings.AudioRedirectionMode=0",
        L"IMsTscAdvancedSettings.Compress=1",
        L"IMsTscAdvancedSettings.BitmapPeristence=1",
        L"IMsRdpClientAdvancedSettings2.EnableAutoReconnect=-1",
        L"IMsRdpClientAdvancedSettings2.MaxReconnectAttempts=3",
        L"IMsRdpClientAdvancedSettings4.AuthenticationLevel=2",
        L"IMsRdpClientAdvancedSettings5.RedirectClipboard=-1",
        L"IMsRdpClientAdvancedSettings5.PublicMode=-1",
        L"IMsRdpClientAdvancedSettings5.RedirectDevices=-1",
        L"IMsRdpClientAdvancedSettings5.RedirectPOSDevices=-1",
        L"IMsRdpClientAdvancedSettings5.BitmapVirtualCache32BppSize=48",
        L"IMsRdpClientAdvancedSettings6.ConnectToAdministerServer=-1",
        L"IMsRdpClientAdvancedSettings8.BandwidthDetection=-1",
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(expected, Puts(fake));
    EXPECT_EQ(1u, fake.Count(L"Connect"));
    // Without the share-disk bit the drives keep the control's own default: never put.
    std::wstring drives;
    EXPECT_EQ(shareDisks,
              fake.LastPut(L"IMsRdpClientAdvancedSettings", L"RedirectDrives", &drives));

    CRdoServerData* rdp = tab->entry.GetRdpData();
    ASSERT_NE(nullptr, rdp->tsc_ax);
    ASSERT_NE(nullptr, rdp->rdp_client);
    ASSERT_NE(nullptr, rdp->event_sink);
    // The entry keeps the host under another pointer type, so it is cast back to compare the
    // address.
    EXPECT_EQ(Host(tab), reinterpret_cast<CActiveXUI*>(rdp->ax_control));
    // Compares the object behind the interface pointer, which shows that the entry holds the
    // control just configured and not the one of the first round.
    EXPECT_EQ(&fake, FakeRdpController::InstanceOf(rdp->tsc_ax));
    EXPECT_EQ(1u, fake.SinkCount());
  }
  EXPECT_TRUE(g_prompts.empty());
}

TEST_F(RdpTabsTest, MissingOptionalInterfacesSkipTheirRows) {
  // These interfaces are optional: a refusal drops the settings that go through them, and the
  // opening goes on to Connect. IMsRdpClient, by contrast, is required, as the next test shows.
  FakeRdpController::RefuseInterface(kIidMsRdpClientNonScriptable3);
  FakeRdpController::RefuseInterface(kIidMsRdpClientAdvancedSettings6);
  FakeRdpController::RefuseInterface(kIidMsRdpClientAdvancedSettings8);
  // A failing optional setting is logged and skipped.
  FakeRdpController::SetResult(L"ColorDepth", E_FAIL);
  SessionTab* tab = Open("10.8.0.3");
  ASSERT_NE(nullptr, tab);
  const std::vector<std::wstring> puts = Puts(Last());
  auto has = [&](const std::wstring& prefix) {
    // rfind with position 0 can match at the start only, so this tests for a prefix.
    return std::any_of(puts.begin(), puts.end(),
                       [&](const std::wstring& p) { return p.rfind(prefix, 0) == 0; });
  };
  EXPECT_TRUE(has(L"IMsRdpClientNonScriptable2.UIParentWindowHandle"));
  EXPECT_FALSE(has(L"IMsRdpClientNonScriptable3."));
  EXPECT_FALSE(has(L"IMsRdpClientAdvancedSettings6."));
  EXPECT_FALSE(has(L"IMsRdpClientAdvancedSettings8."));
  EXPECT_TRUE(has(L"IMsRdpClientAdvancedSettings5.BitmapVirtualCache32BppSize=48"));
  EXPECT_EQ(1u, Last().Count(L"Connect"));
  EXPECT_TRUE(g_prompts.empty());
}

// Each row breaks one step that an opening can't do without: creating the control, a required
// interface, a required setting or Connect itself. The user gets one message, and pages, strip
// items, tab list and tab number stay as they were. Controls and sinks made on the way must be
// released too.
TEST_F(RdpTabsTest, RefusedOpeningLeavesNothingBehind) {
  struct Row {
    const char* label;
    void (*script)();
  } rows[] = {
      {"nothing registered", [] { FakeRdpController::SetCreateResult(REGDB_E_CLASSNOTREG); }},
      {"IMsRdpClient refused", [] { FakeRdpController::RefuseInterface(kIidMsRdpClient); }},
      {"RDPPort refused", [] { FakeRdpController::SetResult(L"RDPPort", E_INVALIDARG); }},
      {"Server refused", [] { FakeRdpController::SetResult(L"Server", E_FAIL); }},
      {"negative Connect", [] { FakeRdpController::SetConnectResults({E_FAIL}); }},
  };
  const int pages = Pages();
  const int items = Items();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Clears the previous row's script, so that exactly one step fails in each round.
    FakeRdpController::Reset();
    ASSERT_TRUE(FakeRdpController::Register());
    row.script();
    g_prompts.clear();
    const int counter = SessionTabCounter();
    EXPECT_EQ(nullptr, Open("10.8.0.4"));
    // Stops before the first prompt is read from an empty list.
    ASSERT_EQ(1u, g_prompts.size());
    EXPECT_EQ(L"连接服务器失败!", g_prompts[0].content);
    EXPECT_EQ(L"错误", g_prompts[0].title);
    EXPECT_EQ(0x29, g_prompts[0].type);
    EXPECT_EQ(pages, Pages());
    EXPECT_EQ(items, Items());
    EXPECT_TRUE(tabs_->tabs().empty());
    // A refused opening uses up no number; the next tab gets this one.
    EXPECT_EQ(counter, SessionTabCounter());
    // Lets queued clean-up run before the references are counted.
    quenta::test::Pump(50);
    EXPECT_EQ(0, FakeRdpController::OutstandingReferences());
    EXPECT_EQ(0, CMstscaxEvent::LiveCountForTesting());
  }
  // A failing bandwidth setting only logs.
  FakeRdpController::Reset();
  ASSERT_TRUE(FakeRdpController::Register());
  FakeRdpController::SetResult(L"BandwidthDetection", E_FAIL);
  g_prompts.clear();
  EXPECT_NE(nullptr, Open("10.8.0.4"));
  EXPECT_TRUE(g_prompts.empty());
}

// Posted to the frame between the first and the second Connect: it must be handled in between.
UINT g_probeMessage = 0;
size_t g_connectsWhenProbed = 0;
// Notes how many times the first control had been told to connect when the probe message was
// handled. Marking the message handled keeps it from going further.
class ProbeFilter : public IMessageFilterUI {
 public:
  LRESULT MessageHandler(UINT msg, WPARAM, LPARAM, bool& handled) override {
    if (msg == g_probeMessage) {
      g_connectsWhenProbed = FakeRdpController::Instance(0).Count(L"Connect");
      handled = true;
    }
    return 0;
  }
};

// S_FALSE from Connect means try again later, unlike a negative result, which refuses the opening.
// One call is made while opening and up to three follow from a timer, so the script's S_OK is
// reached on the fourth.
TEST_F(RdpTabsTest, ConnectRetriesRunFromATimer) {
  g_probeMessage = ::RegisterWindowMessageW(L"qvrdo.test.probe");
  ProbeFilter probe;
  frame_->GetPaintManager()->AddMessageFilter(&probe);
  FakeRdpController::SetConnectResults({S_FALSE, S_FALSE, S_FALSE, S_OK});
  SessionTab* tab = Open("10.8.0.5");
  ASSERT_NE(nullptr, tab);  // the tab is there while the retries run
  EXPECT_EQ(1u, Last().Count(L"Connect"));
  // The probe is in the queue before the pump starts, and Windows delivers timer messages after
  // posted ones, so it should see a single Connect. Retries made in one blocking run would give a
  // higher number.
  g_connectsWhenProbed = 0;
  ::PostMessageW(*frame_, g_probeMessage, 0, 0);
  quenta::test::Pump(2500);
  EXPECT_EQ(1u, g_connectsWhenProbed);
  EXPECT_EQ(4u, Last().Count(L"Connect"));
  // The filter is a local object, so the paint manager must drop it before the test returns.
  frame_->GetPaintManager()->RemoveMessageFilter(&probe);

  // Never S_OK: four calls and no fifth.
  FakeRdpController::SetConnectResults({S_FALSE, S_FALSE, S_FALSE, S_FALSE, S_FALSE});
  ASSERT_NE(nullptr, Open("10.8.0.6"));
  quenta::test::Pump(3000);
  EXPECT_EQ(4u, Last().Count(L"Connect"));

  // Closing the tab ends its retries.
  FakeRdpController::SetConnectResults({S_FALSE, S_FALSE, S_FALSE, S_FALSE});
  SessionTab* closing = Open("10.8.0.7");
  ASSERT_NE(nullptr, closing);
  // The fake's record stays readable after its control has gone, so its calls can still be counted
  // after the close.
  FakeRdpInstance& third = Last();
  Menu(L"ui.menu.tabclose", "10.8.0.7");
  quenta::test::Pump(1500);
  EXPECT_EQ(1u, third.Count(L"Connect"));
  EXPECT_FALSE(third.Alive());
}

// A second main window made later: the retries of this window's tab still reach its control.
TEST_F(RdpTabsTest, ConnectRetriesStayWithTheirOwnWindow) {
  // This window is the newest when the tab opens in frame_, so a retry sent to the latest window
  // would miss the tab. Two S_FALSE and one S_OK make three calls.
  auto* other = new CMainFrame();  // deletes itself with its window
  ASSERT_NE(nullptr, other->CreateMainWindow());
  quenta::test::Pump(100);
  FakeRdpController::SetConnectResults({S_FALSE, S_FALSE, S_OK});
  ASSERT_NE(nullptr, Open("10.8.0.5"));
  quenta::test::Pump(2000);
  EXPECT_EQ(3u, Last().Count(L"Connect"));
  ::DestroyWindow(*other);
  // The second window finishes its own destruction before TearDown takes down what both windows
  // use.
  quenta::test::Pump(50);
}

// Connecting shows the cover layer and hides the control, login swaps them and stamps the times,
// and a disconnect brings the error page. The box depends on the control's extended reason: a code
// without a text changes the page silently.
TEST_F(RdpTabsTest, EventsChangeThePageIconAndTimes) {
  SessionTab* tab = Open("10.8.0.8");
  ASSERT_NE(nullptr, tab);
  FakeRdpInstance& fake = Last();
  CActiveXUI* host = Host(tab);
  CControlUI* layer = Find(tab, L"ui.activex.bkimage");

  Fire(fake, kDispidOnConnecting);
  EXPECT_TRUE(layer->IsVisible());
  EXPECT_FALSE(host->IsVisible());
  // The host control and its native window have separate visibility; if the window stayed visible,
  // it would cover the layer.
  EXPECT_FALSE(::IsWindowVisible(host->GetHostWindow()));

  const int64_t stamped = tab->entry.GetServerData()->last_login_dtime;
  Fire(fake, kDispidOnLoginComplete);
  EXPECT_EQ(0, State(tab));
  EXPECT_FALSE(layer->IsVisible());
  EXPECT_TRUE(host->IsVisible());
  EXPECT_TRUE(::IsWindowVisible(host->GetHostWindow()));
  EXPECT_EQ(FormatKindIconSmall(tab->entry, true), StripIcon("10.8.0.8"));
  EXPECT_GT(tab->entry.GetServerData()->last_login_dtime, stamped);
  EXPECT_NE(0, tab->entry.GetServerData()->update_dtime);
  EXPECT_TRUE(g_prompts.empty());

  struct Row {
    long reason;
    const wchar_t* text;  // null: no box
  } rows[] = {
      {1, L"应用程序启动断开连接"},
      {8, L"为安全起见，服务器拒绝了连接"},
      {9, L"为安全起见，服务器拒绝了连接"},
      {768, L"遇到无效的凭据"},
      {4096, L"开始内部协议错误的范围,检查服务器事件日志以获取更多详细信息"},
      {32767, L"结束内部协议错误的范围"},
      {0, nullptr},
      {7777, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // Each row starts from a connected page, so state 1 below comes from this row's disconnect and
    // not from the previous one.
    Fire(fake, kDispidOnLoginComplete);
    ASSERT_EQ(0, State(tab));
    g_prompts.clear();
    fake.SetExtendedDisconnectReason(row.reason);
    // 99 differs from the row's code, so a handler that used the event's argument would pick the
    // wrong text.
    Fire(fake, kDispidOnDisconnected, 99);  // the event's own reason is not used
    EXPECT_EQ(1, State(tab));
    EXPECT_EQ(FormatKindIconSmall(tab->entry, false), StripIcon("10.8.0.8"));
    if (row.text == nullptr) {
      EXPECT_TRUE(g_prompts.empty());
    } else {
      ASSERT_EQ(1u, g_prompts.size());
      EXPECT_EQ(row.text, g_prompts[0].content);
      EXPECT_EQ(L"温馨提示", g_prompts[0].title);
      EXPECT_EQ(0x21, g_prompts[0].type);
    }
  }

  // Through another pointer of the same object: still this tab.
  Fire(fake, kDispidOnLoginComplete);
  g_prompts.clear();
  fake.SetExtendedDisconnectReason(1);
  // One COM object may hand out different pointers for the same interface, so the tab has to be
  // found by object identity. Comparing raw addresses would lose this event.
  IMsTscAx* other = fake.OtherTscAxPointer();
  ASSERT_NE(nullptr, other);
  auto* sink = dynamic_cast<CMstscaxEvent*>(tab->entry.GetRdpData()->event_sink);
  ASSERT_NE(nullptr, sink);
  sink->handler()->OnDisconnected(other, 1);  // takes the caller's reference
  EXPECT_EQ(1, State(tab));
  EXPECT_EQ(1u, g_prompts.size());
}

TEST_F(RdpTabsTest, AnEventOfAControlNoTabHoldsChangesNothing) {
  SessionTab* tab = Open("10.8.0.9");
  ASSERT_NE(nullptr, tab);
  Fire(Last(), kDispidOnLoginComplete);
  // A control outside every tab, reported to the tabs' handler.
  IMsTscAx* stray = nullptr;
  // The fake stands behind this class id, so this makes another fake control, and Last below is
  // the stray one, not the tab's.
  ASSERT_EQ(S_OK, ::CoCreateInstance(kClsidMsRdpClientControl, nullptr, CLSCTX_INPROC_SERVER,
                                     kIidMsTscAx, reinterpret_cast<void**>(&stray)));
  FakeRdpInstance& strayFake = Last();
  strayFake.SetExtendedDisconnectReason(1);
  auto* sink = dynamic_cast<CMstscaxEvent*>(tab->entry.GetRdpData()->event_sink);
  ASSERT_NE(nullptr, sink);
  const LONG before = strayFake.References();
  for (DISPID id : {kDispidOnConnecting, kDispidOnLoginComplete, kDispidOnDisconnected}) {
    // Without this the handler's release would use up the test's own reference, and the stray
    // control could die before the loop ends.
    stray->AddRef();  // the handler's own, which it releases
    if (id == kDispidOnConnecting) sink->handler()->OnConnecting(stray);
    if (id == kDispidOnLoginComplete) sink->handler()->OnLoginComplete(stray);
    if (id == kDispidOnDisconnected) sink->handler()->OnDisconnected(stray, 1);
  }
  // Even when no tab matches, the handler must release the reference it was given, or the control
  // would leak.
  EXPECT_EQ(before, strayFake.References());
  EXPECT_EQ(0, State(tab));
  EXPECT_TRUE(g_prompts.empty());
  // The connecting event would have hidden this host if it had been applied to the open tab.
  EXPECT_TRUE(Host(tab)->IsVisible());
  // Gives back the reference from CoCreateInstance; TearDown counts it otherwise.
  stray->Release();
}

// Closing and rebuilding both call Disconnect, and the control answers with an event that looks
// like a lost connection. It must bring neither a message nor the error page, whether it arrives
// inside the call or later from the queue. A disconnect picked from the menu is different: its
// reason is shown.
TEST_F(RdpTabsTest, OurOwnDisconnectReportsNothing) {
  // The control fires its disconnect event inside Disconnect, at once and posted.
  for (const Delivery delivery : {Delivery::kSynchronous, Delivery::kPosted}) {
    SCOPED_TRACE(delivery == Delivery::kSynchronous ? "synchronous" : "posted");
    FakeRdpController::SetEventInsideDisconnect(FakeEvent{kDispidOnDisconnected, 1}, delivery);
    FakeRdpController::SetExtendedDisconnectReason(1);
    Resize(900, 600);
    // Lets the size change settle before a tab is open, so that it can't count as a rebuild later.
    quenta::test::Pump(400);
    // Closing.
    SessionTab* tab = Open("10.8.0.10");
    ASSERT_NE(nullptr, tab);
    FakeRdpInstance& closed = Last();
    Fire(closed, kDispidOnLoginComplete);
    g_prompts.clear();
    Menu(L"ui.menu.tabclose", "10.8.0.10");
    quenta::test::Pump(100);
    EXPECT_EQ(1u, closed.Count(L"Disconnect"));
    // A second prompt would be the text for reason 1, meaning that the close had been reported as
    // a disconnect.
    ASSERT_EQ(1u, g_prompts.size());  // the close question only
    EXPECT_EQ(L"是否确认关闭此标签？", g_prompts[0].content);
    EXPECT_TRUE(tabs_->tabs().empty());

    // Rebuilding.
    tab = Open("10.8.0.11");
    ASSERT_NE(nullptr, tab);
    Fire(Last(), kDispidOnLoginComplete);
    g_prompts.clear();
    const size_t made = FakeRdpController::InstanceCount();
    Resize(860, 600);
    quenta::test::Pump(600);
    // Exactly one new control shows that the rebuild took place; otherwise the silence checked
    // below would prove nothing.
    EXPECT_EQ(made + 1, FakeRdpController::InstanceCount());
    EXPECT_EQ(0, State(tab));
    EXPECT_TRUE(g_prompts.empty());
    tabs_->CloseAllTabs();
  }
  // The menu's own disconnect still reports.
  FakeRdpController::SetEventInsideDisconnect(FakeEvent{kDispidOnDisconnected, 1},
                                              Delivery::kPosted);
  SessionTab* tab = Open("10.8.0.12");
  ASSERT_NE(nullptr, tab);
  Fire(Last(), kDispidOnLoginComplete);
  g_prompts.clear();
  Menu(L"ui.menu.tabdisconnect", "10.8.0.12");
  quenta::test::Pump(100);
  // First the question, which the scripted answer accepts, then the text for extended reason 1,
  // still set from the loop.
  ASSERT_EQ(2u, g_prompts.size());
  EXPECT_EQ(L"是否确认断开此连接？", g_prompts[0].content);
  EXPECT_EQ(7, g_prompts[0].type);
  EXPECT_EQ(L"应用程序启动断开连接", g_prompts[1].content);
  EXPECT_EQ(1, State(tab));
}

// A rebuild needs a connected session and a size change of at least 5 pixels, and it waits until a
// burst of changes has ended. The old control is disconnected, unadvised and released, and a new
// one takes its place in the same tab. If that fails, the tab stays open on its error page without
// a control.
TEST_F(RdpTabsTest, ASizeChangeRebuildsConnectedControlsOnce) {
  Resize(900, 600);
  quenta::test::Pump(400);
  SessionTab* tab = Open(RdpServer("10.8.0.13", 55));
  ASSERT_NE(nullptr, tab);
  FakeRdpInstance& first = Last();
  // (900 - 2) x 0.55 = 493.9 and (600 - 72) x 0.55 = 290.4, truncated.
  EXPECT_EQ(493, first.DesktopWidth());  // 55 % scales when opening: 898 x 0.55
  EXPECT_EQ(290, first.DesktopHeight());

  // Not connected: nothing, whatever the size.
  Resize(800, 560);
  quenta::test::Pump(500);
  EXPECT_EQ(1u, FakeRdpController::InstanceCount());

  // Connected: a burst of size changes rebuilds once, unscaled (55 counts as 100 % now).
  Fire(first, kDispidOnLoginComplete);
  // Taken before the rebuild, to check later that the sink is unadvised with the very cookie its
  // Advise returned.
  const DWORD firstCookie = first.AdvisedCookies().at(0);
  // Ends at 940 x 620. The one rebuild must use that last size: 938 x 548 after the frame is taken
  // off.
  for (int i = 1; i <= 4; ++i) Resize(900 + 10 * i, 600 + 5 * i);
  quenta::test::Pump(700);
  ASSERT_EQ(2u, FakeRdpController::InstanceCount());
  FakeRdpInstance& second = Last();
  EXPECT_EQ(1u, first.Count(L"Disconnect"));
  EXPECT_EQ(1u, first.Count(L"RequestClose"));
  EXPECT_EQ(std::vector<DWORD>{firstCookie}, first.UnadvisedCookies());
  EXPECT_EQ(0, first.BadUnadviseCount());
  EXPECT_FALSE(first.Alive());
  EXPECT_EQ(0, first.References());
  std::wstring text;
  ASSERT_TRUE(second.LastPut(L"IMsTscAx", L"ConnectingText", &text));
  EXPECT_EQ(L"画面调整中...", text);
  EXPECT_EQ(938, second.DesktopWidth());
  EXPECT_EQ(548, second.DesktopHeight());
  EXPECT_EQ(1u, second.Count(L"Connect"));
  ASSERT_NE(nullptr, Host(tab));  // the host keeps its name
  // Anything the old control left in the queue gets time to arrive; it must not close or hide the
  // new one.
  quenta::test::Pump(300);
  EXPECT_TRUE(second.Alive());  // nothing queued reaches the new control
  EXPECT_TRUE(::IsWindowVisible(Host(tab)->GetHostWindow()));
  EXPECT_EQ(&second, FakeRdpController::InstanceOf(tab->entry.GetRdpData()->tsc_ax));

  // Less than 5 pixels: nothing.
  Fire(second, kDispidOnLoginComplete);
  // 4 pixels wider and 3 higher than 940 x 620.
  Resize(944, 623);
  quenta::test::Pump(500);
  EXPECT_EQ(2u, FakeRdpController::InstanceCount());

  // A failed rebuild: error page, nothing half-made; the reconnect button makes it again.
  FakeRdpController::RefuseInterface(kIidMsRdpClient);
  Resize(900, 600);
  quenta::test::Pump(500);
  // The refused control was created before it was asked for the interface, so it counts as the
  // third although it is not alive.
  ASSERT_EQ(3u, FakeRdpController::InstanceCount());
  EXPECT_EQ(1, State(tab));
  EXPECT_EQ(nullptr, tab->entry.GetRdpData()->tsc_ax);
  EXPECT_FALSE(second.Alive());
  EXPECT_FALSE(Last().Alive());
  EXPECT_TRUE(g_prompts.empty());
  // Lifts the refusal and starts the list of instances anew, which is why the count below is 1 and
  // not 4. References to earlier fakes are not used after this.
  FakeRdpController::Reset();
  ASSERT_TRUE(FakeRdpController::Register());
  TNotifyUI click;
  click.sType = L"click";
  // The button is looked up in this tab's page, so the click is about this tab.
  click.pSender = Find(tab, L"ui.error.tab.connect.again");
  frame_->OnBNClick(click);
  ASSERT_EQ(1u, FakeRdpController::InstanceCount());
  EXPECT_EQ(0, State(tab));
  EXPECT_EQ(1u, Last().Count(L"Connect"));
  // The window is 900 x 600 again and the opening rule applies, so 55 scales; the rebuild rule
  // would have given 898.
  EXPECT_EQ(493, Last().DesktopWidth());  // made as when opening
}

// The click goes straight to the frame's handler, so it is tried even while the error page with
// its button is hidden. A connected session has to ignore it, since a second Connect would disturb
// it.
TEST_F(RdpTabsTest, ReconnectAndMenuConnectOnlyWhenDisconnected) {
  SessionTab* tab = Open("10.8.0.14");
  ASSERT_NE(nullptr, tab);
  FakeRdpInstance& fake = Last();
  Fire(fake, kDispidOnLoginComplete);
  TNotifyUI click;
  click.sType = L"click";
  click.pSender = Find(tab, L"ui.error.tab.connect.again");
  // Connected: neither the button nor the menu connects.
  frame_->OnBNClick(click);
  Menu(L"ui.menu.tabconnect", "10.8.0.14");
  EXPECT_EQ(1u, fake.Count(L"Connect"));
  // Disconnected: each connects once, back on the session page.
  Fire(fake, kDispidOnDisconnected);
  ASSERT_EQ(1, State(tab));
  frame_->OnBNClick(click);
  EXPECT_EQ(0, State(tab));
  EXPECT_EQ(2u, fake.Count(L"Connect"));
  // Sets the control itself back to unconnected after the button's Connect; no disconnect event is
  // fired, so the page stays as it is.
  fake.SetConnected(0);
  Menu(L"ui.menu.tabconnect", "10.8.0.14");
  EXPECT_EQ(3u, fake.Count(L"Connect"));
  // A refused disconnect question changes nothing.
  Fire(fake, kDispidOnLoginComplete);
  // 2 is IDCANCEL: the user declines, so neither the control nor the page may change.
  g_promptAnswer = 2;
  Menu(L"ui.menu.tabdisconnect", "10.8.0.14");
  EXPECT_EQ(0u, fake.Count(L"Disconnect"));
  EXPECT_EQ(0, State(tab));
}

TEST_F(RdpTabsTest, ASavedEditKeepsTheOpenTabsControl) {
  SessionTab* tab = Open("10.8.0.17");
  ASSERT_NE(nullptr, tab);
  FakeRdpInstance& fake = Last();
  // A fresh entry as the edit dialog would give it, with no control, client or sink. Copying it
  // whole over the tab's entry would lose the running session's pointers, so these must survive
  // while the new nick is taken over.
  ServerHistoryEntry edited = RdpServer("10.8.0.17");
  edited.GetServerData()->SetNick("改名");
  frame_->session_tabs()->RefreshOpenTab(edited);
  CRdoServerData* rdp = tab->entry.GetRdpData();
  EXPECT_EQ("改名", rdp->nick);
  EXPECT_EQ(&fake, FakeRdpController::InstanceOf(rdp->tsc_ax));
  EXPECT_NE(nullptr, rdp->rdp_client);
  EXPECT_NE(nullptr, rdp->event_sink);
  EXPECT_EQ(Host(tab), reinterpret_cast<CActiveXUI*>(rdp->ax_control));
  // Events still reach the tab.
  Fire(fake, kDispidOnDisconnected);
  EXPECT_EQ(1, State(tab));
}

TEST_F(RdpTabsTest, ExitWithThreeTabsLeavesNoControlOrSink) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(nullptr, Open("10.8.1." + std::to_string(i)));
    Fire(Last(), kDispidOnLoginComplete);
  }
  EXPECT_EQ(3, CMstscaxEvent::LiveCountForTesting());
  // Leaves with the tabs still open, so the exit path has to disconnect and release their controls
  // itself.
  frame_->ExitApplication();
  EXPECT_TRUE(quenta::test::Pump(200)) << "the main window ends the loop";
  // The frame has deleted itself with its window, so TearDown must not touch it.
  frame_ = nullptr;
  for (size_t i = 0; i < FakeRdpController::InstanceCount(); ++i) {
    EXPECT_FALSE(FakeRdpController::Instance(i).Alive()) << i;
    // Once each: exit and window destruction must not both disconnect the same control.
    EXPECT_EQ(1u, FakeRdpController::Instance(i).Count(L"Disconnect")) << i;
  }
  EXPECT_EQ(0, FakeRdpController::OutstandingReferences());
  EXPECT_EQ(0, CMstscaxEvent::LiveCountForTesting());
}

TEST_F(RdpTabsTest, TypingReachesTheSessionAfterASwitchHomeAndBack) {
  SessionTab* tab = Open("10.8.0.15");
  ASSERT_NE(nullptr, tab);
  FakeRdpInstance& fake = Last();
  Fire(fake, kDispidOnLoginComplete);
  ::SetForegroundWindow(*frame_);
  // The home page ("+" of the strip) and back (the tab), clicked with the mouse.
  kit_test::RealClick(*frame_, frame_->tab_strip()->GetNewTabOption());
  quenta::test::Pump(200);
  EXPECT_NE(tab->page, frame_->tab_layout()->GetItemAt(frame_->tab_layout()->GetCurSel()));
  auto* item = static_cast<CContainerUI*>(StripItem("10.8.0.15"));
  ASSERT_NE(nullptr, item);
  // The click goes to the item's first child, the icon, so it selects the tab without touching the
  // item's other parts.
  kit_test::RealClick(*frame_, item->GetItemAt(0));
  quenta::test::Pump(200);
  ASSERT_EQ(tab->page, frame_->tab_layout()->GetItemAt(frame_->tab_layout()->GetCurSel()));
  // The control's own window must have the focus, not merely the main window, or the key below
  // would not reach the session.
  ASSERT_EQ(fake.Window(), ::GetFocus());
  // A key typed on the keyboard.
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = 'Q';
  // The second input releases the key; without it Windows would go on treating Q as held down. No
  // shift is pressed, so the session receives a lower-case q.
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(2, in, sizeof(INPUT));
  quenta::test::Pump(200);
  EXPECT_EQ(L"q", fake.Keys());
}

TEST_F(RdpTabsTest, ThePasswordReachesNoLogFile) {
  const std::wstring logs = dir_.Join(L"logs");
  ::CreateDirectoryW(logs.c_str(), nullptr);
  InitManagerLog(logs + L"\\", L"qvrdo.log");
  // The put that carries the password fails, so the opening takes its error path, where a log line
  // might include the value. The second opening covers the successful path.
  FakeRdpController::SetResult(L"ClearTextPassword", E_INVALIDARG);
  EXPECT_EQ(nullptr, Open("10.8.0.16"));
  FakeRdpController::Reset();
  ASSERT_TRUE(FakeRdpController::Register());
  ASSERT_NE(nullptr, Open("10.8.0.16"));
  tabs_->CloseAllTabs();
  // Must come before the files are read, or lines still waiting to be written would escape the
  // search.
  mvutil_uninit_log();  // every line written and the file closed
  namespace fs = std::filesystem;
  int files = 0;
  for (const fs::path& root : {fs::path(logs)}) {
    std::error_code error;
    // The error code form ends the walk on a failure where the plain form would throw.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
      if (!it->is_regular_file() || it->path().extension() != L".log") continue;
      ++files;
      std::ifstream in(it->path(), std::ios::binary);
      // The extra parentheses make this a variable; without them the line would declare a
      // function.
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      EXPECT_EQ(std::string::npos, text.find(kPassword)) << it->path().string();
      // The log might hold wide text, in which the narrow bytes would not be found, so the
      // password's wide bytes are searched for as well.
      const std::wstring wide = Utf8ToWide(kPassword);
      const std::string wideBytes(reinterpret_cast<const char*>(wide.data()),
                                  wide.size() * sizeof(wchar_t));
      EXPECT_EQ(std::string::npos, text.find(wideBytes)) << it->path().string();
    }
  }
  // With no file found the loop would check nothing and the test would pass for no reason.
  EXPECT_GT(files, 0) << "no log file was written";
}

class Screens : public RdpTabsTest {
 protected:
  void SetUp() override {
    // A skip returns from SetUp at once, so on other machines no window or database is made for
    // these tests.
    if (!quenta::test::OnScreenshotHost()) GTEST_SKIP() << "pictures are taken on the test screen";
    backdrop_ = std::make_unique<kit_test::Backdrop>();  // under the window made next
    RdpTabsTest::SetUp();
  }
  std::unique_ptr<kit_test::Backdrop> backdrop_;
};

TEST_F(Screens, ConnectedTabConnectingLayerAndErrorBox) {
  ServerHistoryEntry entry = RdpServer("10.8.0.20", 80);
  entry.GetServerData()->SetNick("财务服务器");
  SessionTab* tab = Open(entry);
  ASSERT_NE(nullptr, tab);
  FakeRdpInstance& fake = Last();
  Fire(fake, kDispidOnConnecting);
  quenta::test::Pump(400);
  EXPECT_TRUE(
      quenta::test::SaveScreenshot(L"qvrdo_rdp_connecting", quenta::test::AreaAround(*frame_, 8)));
  Fire(fake, kDispidOnLoginComplete);
  quenta::test::Pump(400);
  EXPECT_TRUE(
      quenta::test::SaveScreenshot(L"qvrdo_rdp_connected", quenta::test::AreaAround(*frame_, 8)));

  // The real message box is needed for the picture, so the scripted one is taken out.
  SetMessageBoxFunctionForTesting(nullptr);
  fake.SetExtendedDisconnectReason(3);
  // Prepared before the event is fired, because the box blocks that call until it is closed. After
  // 600 ms the step takes the picture, then posts Return and a close request so that the box goes
  // away without a user.
  kit_test::Steps steps({[&] {
                          HWND box = ::GetForegroundWindow();
                          EXPECT_TRUE(quenta::test::SaveScreenshot(
                              L"qvrdo_rdp_error_box", quenta::test::AreaAround(*frame_, 8)));
                          ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
                          ::PostMessageW(box, WM_CLOSE, 0, 0);
                        }},
                        600);
  // Delivered synchronously, so this returns after the step above has closed the box, and the page
  // state can be checked.
  fake.Fire(FakeEvent{kDispidOnDisconnected, 3}, Delivery::kSynchronous);
  quenta::test::Pump(200);
  EXPECT_EQ(1, State(tab));
}

}  // namespace
}  // namespace mvrdo
