// The login window on the test screen: filling the pages from entries, the notices that keep
// them consistent, submitting and confirming, the connection check against loopback listeners
// and the VNC test servers, and cancelling while a check runs. Screens.* take the pictures.
#include "rdo/qvrdo/login_frame.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <functional>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"
#include "rdo/qvrdo/tests/login_window_access.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/session_store/db_interface.h"
#include "rdo/vnc/viewer_window.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/loopback.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"
#include "tests/support/vnc_viewer_host.h"

using namespace DuiLib;

namespace mvrdo {
namespace {

using mvrdo_test::Check;
using mvrdo_test::ClickOn;
using mvrdo_test::ComboSel;
using mvrdo_test::Ctrl;
using mvrdo_test::Enabled;
using mvrdo_test::FrameOf;
using mvrdo_test::IsChecked;
using mvrdo_test::Selected;
using mvrdo_test::SetText;
using mvrdo_test::TabPage;
using mvrdo_test::Text;
using mvrdo_test::Type;

// ---- entries

ServerHistoryEntry MakeEntry(int protocol, const char* ip, int port, int ostype = 0) {
  ServerHistoryEntry e;
  // Without an explicit ostype, RDP gives 1 and the other protocols give 2. The VNC test passes 1
  // to get a VNC entry for a Windows server.
  e.ostype = ostype != 0 ? ostype : protocol == kProtocolRdp ? 1 : 2;
  // CreateRecord comes first because the pointers used below are obtained from the record it
  // makes.
  e.CreateRecord(protocol, e.ostype);
  CBaseServerData* base = e.GetServerData();
  base->SetIp(ip);
  base->SetNick(std::string("n-") + ip);
  base->port = port;
  base->SetAccount(protocol == kProtocolRdp ? "admin" : "root");
  base->SetPassword("secret");
  // Both options are set so that the pages show the stored passwords; a test that wants an empty
  // password field clears them again.
  base->options = kOptionRememberPassword | kOptionKeepVncPassword;
  // Not limited to VNC entries: the RDP rows of LoadEntryTable expect port 5901 on the VNC page,
  // and it comes from here.
  if (CVncServerData* vnc = e.GetVncData()) {
    vnc->vnc_port = 5901;
    vnc->SetPassword("vncpw");
  }
  return e;
}

// ---- window access

std::wstring Status(CLoginFrame* f) { return Text(f, _T("ui.label.rpo.errorinfo")); }

// Counts the notices of one type that the window's controls send.
class NoticeCounter : public INotifyUI {
 public:
  explicit NoticeCounter(const wchar_t* type) : type_(type) {}
  void Notify(TNotifyUI& msg) override {
    // Runs for whatever notice the manager passes on, so the type is compared by its text; the
    // sender is ignored.
    if (type_ == msg.sType.GetData()) ++count;
  }
  int count = 0;

 private:
  std::wstring type_;
};

// Gives each test the skin and the module's message window, and closes a window made by Open
// afterwards. The modal tests do not use Open; their window comes from RunModal and frame_ stays
// null.
class LoginFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_test::LoadTestSkin();
    ASSERT_TRUE(CUIModule::GetInstance()->CreateMessageWindow());
  }
  void TearDown() override {
    // Must tolerate being called twice: some tests call TearDown themselves and the framework
    // calls it again at the end. Clearing frame_ below makes the second call skip the window.
    if (frame_ != nullptr && ::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    frame_ = nullptr;
    quenta::test::Pump(50);
    // The probes capture locals of the test body by reference, and those are gone by now, so none
    // may stay installed for the next test.
    SetPortProbeForTesting(nullptr);
  }

  // A window that is not modal (it deletes itself when destroyed), preset by `preset`.
  CLoginFrame* Open(const std::function<void(CLoginFrame*)>& preset = nullptr) {
    // Overwrites frame_ without closing an earlier window, so a test that opens several calls
    // TearDown between them.
    frame_ = new CLoginFrame();
    // The preset runs before Create so that the entry and vncAllowed are in place when the window
    // fills its pages.
    if (preset) preset(frame_);
    EXPECT_NE(frame_->Create(nullptr, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, 0),
              nullptr);
    frame_->CenterWindow();
    quenta::test::Pump(150);
    return frame_;
  }

  // Not an owner: the object deletes itself with its window, so there is no delete in this class.
  CLoginFrame* frame_ = nullptr;
};

// ---------------------------------------------------------------- filling the pages

TEST_F(LoginFrameTest, LoadEntryTable) {
  {
    SCOPED_TRACE("an empty entry leaves the skin's new-connection state");
    CLoginFrame* f = Open();
    EXPECT_TRUE(Selected(f, _T("ui.radio.windows")));
    EXPECT_EQ(TabPage(f, _T("ui.tab.loginpage")), 0);
    EXPECT_EQ(Text(f, _T("ui.edit.rdp.account")), L"administrator");
    EXPECT_EQ(Text(f, _T("ui.edit.rdp.port")), L"3389");
    EXPECT_EQ(Text(f, _T("ui.edit.ssh.port")), L"22");
    EXPECT_EQ(Text(f, _T("ui.edit.vnc.port")), L"5900");
    EXPECT_EQ(Text(f, _T("ui.label.resolution")), L"100%");
    EXPECT_TRUE(Enabled(f, _T("ui.radio.windows")) && Enabled(f, _T("ui.radio.linux")) &&
                Enabled(f, _T("ui.radio.vnc")));
    // The mask has one bit for each kind. The cases below show which: an RDP entry alone gives 1,
    // with VNC allowed 5, and a VNC entry 4. That leaves 2 for Linux, and 7 is all three.
    EXPECT_EQ(f->kindMask, 7);
    EXPECT_EQ(::GetWindowTextLengthW(f->GetHWND()), 8);  // "远程桌面管理软件"
    TearDown();
  }
  for (bool vncAllowed : {false, true}) {
    SCOPED_TRACE(vncAllowed ? "RDP, port 0, VNC allowed" : "RDP, port 0, VNC not allowed");
    CLoginFrame* f = Open([&](CLoginFrame* w) {
      w->entry = MakeEntry(kProtocolRdp, "10.0.0.5", 0);
      // Width and height hold a percentage here, not pixels: 80 by 80 must select the 80% row of
      // the slider.
      w->entry.GetRdpData()->resolution_width = 80;
      w->entry.GetRdpData()->resolution_height = 80;
      w->vncAllowed = vncAllowed;
    });
    // Port 0 stands for "not set". The default has to reach the entry as well as the edit field,
    // so both are checked.
    EXPECT_EQ(f->entry.GetServerData()->port, 3389) << "the entry itself takes the default";
    EXPECT_EQ(Text(f, _T("ui.edit.rdp.port")), L"3389");
    EXPECT_EQ(Text(f, _T("ui.edit.rdp.serverip")), L"10.0.0.5");
    EXPECT_EQ(Text(f, _T("ui.edit.rdp.account")), L"admin");
    EXPECT_EQ(Text(f, _T("ui.edit.rdp.password")), L"secret");
    EXPECT_TRUE(IsChecked(f, _T("ui.rdo.checkbox.rememberpsw")));
    EXPECT_EQ(Text(f, _T("ui.label.resolution")), L"80%");
    EXPECT_FALSE(Enabled(f, _T("ui.radio.linux")));
    EXPECT_EQ(Enabled(f, _T("ui.radio.vnc")), vncAllowed);
    // With VNC allowed the mask is 1 + 4 = 5; without it the Windows bit alone is left.
    EXPECT_EQ(f->kindMask, vncAllowed ? 5 : 1);
    // The VNC page is filled from an RDP entry too, even while its option is disabled: the IP
    // comes from the shared server data and the port from the VNC data.
    EXPECT_EQ(Text(f, _T("ui.edit.vnc.serverip")), L"10.0.0.5");
    EXPECT_EQ(Text(f, _T("ui.edit.vnc.port")), L"5901");
    TearDown();
  }
  {
    SCOPED_TRACE("SSH with key login and port 0");
    CLoginFrame* f = Open([&](CLoginFrame* w) {
      w->entry = MakeEntry(kProtocolSsh2, "10.0.0.6", 0);
      // Added with |= so that the remember options from MakeEntry stay set.
      w->entry.GetServerData()->options |= kOptionSshKeyLogin;
      w->entry.GetSshData()->SetKeyPath("C:\\keys\\id_rsa.ppk");
    });
    EXPECT_EQ(Text(f, _T("ui.edit.ssh.port")), L"22");
    EXPECT_EQ(TabPage(f, _T("ui.tab.loginpage")), 1);
    EXPECT_TRUE(Selected(f, _T("ui.option.keymode")));
    EXPECT_EQ(TabPage(f, _T("ui.tablayout.ssh.loginmode")), 1);
    // The field shows the file name alone, and the full path goes into the tooltip.
    EXPECT_EQ(Text(f, _T("ui.edit.ssh.secretkey")), L"id_rsa.ppk");
    EXPECT_EQ(std::wstring(Ctrl(f, _T("ui.edit.ssh.secretkey"))->GetToolTip().GetData()),
              L"C:\\keys\\id_rsa.ppk");
    // The protocol combo exists twice, on the password and the key side of the SSH page. Both must
    // show the same row, or switching the login mode would change the protocol.
    EXPECT_EQ(ComboSel(f, _T("ui.combo.codetypeprotocol.1")), 1) << "SSH2";
    EXPECT_EQ(ComboSel(f, _T("ui.combo.codetypeprotocol")), 1);
    EXPECT_EQ(f->GetSshProtocol(), kProtocolSsh2);
    EXPECT_FALSE(Enabled(f, _T("ui.radio.windows")));
    EXPECT_FALSE(Enabled(f, _T("ui.radio.vnc")));
    TearDown();
  }
  {
    SCOPED_TRACE("a VNC entry: only the VNC option, the RDP page filled too");
    // The last argument makes this a Windows server reached by VNC. The RDP page is therefore
    // filled as well, although its option stays disabled.
    CLoginFrame* f =
        Open([&](CLoginFrame* w) { w->entry = MakeEntry(kProtocolVnc, "10.0.0.7", 3389, 1); });
    EXPECT_TRUE(Selected(f, _T("ui.radio.vnc")));
    EXPECT_EQ(TabPage(f, _T("ui.tab.loginpage")), 2);
    EXPECT_FALSE(Enabled(f, _T("ui.radio.windows")));
    EXPECT_FALSE(Enabled(f, _T("ui.radio.linux")));
    EXPECT_EQ(f->kindMask, 4);
    EXPECT_EQ(Text(f, _T("ui.edit.vnc.serverip")), L"10.0.0.7");
    EXPECT_EQ(Text(f, _T("ui.edit.vnc.password")), L"vncpw");
    EXPECT_EQ(Text(f, _T("ui.edit.rdp.serverip")), L"10.0.0.7");
    TearDown();
  }
  {
    SCOPED_TRACE("a resolution that is no row leaves the slider; no remember: no password");
    CLoginFrame* f = Open([&](CLoginFrame* w) {
      w->entry = MakeEntry(kProtocolRdp, "10.0.0.8", 3390);
      // 1024 by 768 matches no percentage row, so the label keeps the skin's 100%.
      w->entry.GetRdpData()->resolution_width = 1024;
      w->entry.GetRdpData()->resolution_height = 768;
      // MakeEntry stored the password "secret"; with the remember option gone it must not appear
      // in the field.
      w->entry.GetServerData()->options = 0;
    });
    EXPECT_EQ(Text(f, _T("ui.label.resolution")), L"100%");
    EXPECT_EQ(Text(f, _T("ui.edit.rdp.port")), L"3390");
    EXPECT_EQ(Text(f, _T("ui.edit.rdp.password")), L"");
    EXPECT_FALSE(IsChecked(f, _T("ui.rdo.checkbox.rememberpsw")));
  }
}

TEST_F(LoginFrameTest, ThePagesKeepTheirButtonsInOnePlace) {
  CLoginFrame* f = Open([](CLoginFrame* w) { w->kindMask = 7; });
  // Set after Open, because filling the window can narrow the mask; EnableKindButtons then applies
  // the new values to the three options.
  f->vncAllowed = true;
  f->EnableKindButtons();
  struct Page {
    LPCTSTR option;
    LPCTSTR button;
  };
  const Page pages[] = {{_T("ui.radio.windows"), _T("ui.button.rdo.login")},
                        {_T("ui.radio.linux"), _T("ui.button.ssh.login")},
                        {_T("ui.radio.vnc"), _T("ui.button.vnc.login")}};
  // Negative means not measured yet. The first page supplies the reference and the following pages
  // are compared with it, so no pixel position is written into the test.
  int top = -1;
  for (const Page& page : pages) {
    ClickOn(f, page.option);
    quenta::test::Pump(100);
    CControlUI* button = Ctrl(f, page.button);
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(button->IsVisible()) << WideToUtf8(page.button);
    // Measured after the page was clicked and pumped, since the button must be visible and laid
    // out before its position means anything.
    if (top < 0) top = button->GetPos().top;
    EXPECT_EQ(top, button->GetPos().top) << WideToUtf8(page.button);
  }
}

TEST_F(LoginFrameTest, NameFollowsIpUntilTheUserNamesIt) {
  CLoginFrame* f = Open();
  const LPCTSTR ip = _T("ui.edit.rdp.serverip");
  const LPCTSTR name = _T("ui.edit.rdp.servername");
  // The last step shortens the address from 192 back to 19: the name has to follow deletions as
  // well as additions.
  for (const wchar_t* step : {L"1", L"19", L"192", L"19"}) {
    Type(f, ip, step);
    EXPECT_EQ(Text(f, name), step);
  }
  // From here the name differs from the address, which is what marks it as the user's own.
  SetText(f, name, L"web");
  Type(f, ip, L"192");
  EXPECT_EQ(Text(f, name), L"web") << "a name of the user's own stays";
  // The other pages follow the same rule.
  Type(f, _T("ui.edit.vnc.serverip"), L"8");
  EXPECT_EQ(Text(f, _T("ui.edit.vnc.servername")), L"8");
}

TEST_F(LoginFrameTest, RememberBoxesAgreeWithoutANoticeStorm) {
  CLoginFrame* f = Open();
  NoticeCounter checks(L"checkchanged");
  // The counter lives on the stack while the manager keeps a pointer to it, so it has to be
  // removed again before the test returns.
  Ctrl(f, _T("ui.tab.loginpage"))->GetManager()->AddNotifier(&checks);
  ClickOn(f, _T("ui.rdo.checkbox.rememberpsw"));
  quenta::test::Pump(100);
  EXPECT_TRUE(IsChecked(f, _T("ui.rdo.checkbox.rememberpsw")));
  EXPECT_TRUE(IsChecked(f, _T("ui.ssh.checkbox.rememberpsw")));
  EXPECT_TRUE(IsChecked(f, _T("ui.vnc.checkbox.rememberpsw")));
  // One click changes three boxes. Were the mirrored ones to send notices too, the count would be
  // 3, and they could go on triggering each other.
  EXPECT_EQ(checks.count, 1) << "the mirrored boxes send nothing";
  Check(f, _T("ui.vnc.checkbox.rememberpsw"), false);
  EXPECT_FALSE(IsChecked(f, _T("ui.rdo.checkbox.rememberpsw")));
  EXPECT_FALSE(IsChecked(f, _T("ui.ssh.checkbox.rememberpsw")));
  // The second change starts from the VNC box and again adds a single notice, 1 + 1 = 2, so the
  // mirroring works from a box other than the RDP one.
  EXPECT_EQ(checks.count, 2);
  Ctrl(f, _T("ui.tab.loginpage"))->GetManager()->RemoveNotifier(&checks);
}

// ---------------------------------------------------------------- checks before a check

TEST_F(LoginFrameTest, SubmitMessagesAndButtonsBack) {
  int probes = 0;
  // Answers "unreachable", but the answer should not matter: the test is about the probe not being
  // called.
  SetPortProbeForTesting([&](const std::string&, int) {
    ++probes;
    return false;
  });
  CLoginFrame* f = Open();
  // Each row spoils one field and keeps the others valid, so the expected message can come from
  // that field alone. In the second row the octet 01 is refused for its leading zero; in the port
  // rows 70000 is above 65535 and 0 is below the valid range.
  const struct {
    const wchar_t* ip;
    const wchar_t* port;
    const wchar_t* account;
    const wchar_t* password;
    const wchar_t* name;
    const wchar_t* message;
  } rows[] = {
      {L"", L"3389", L"administrator", L"pw", L"", kMsgIpEmpty},
      {L"192.168.01.1", L"3389", L"administrator", L"pw", L"", kMsgIpInvalid},
      {L"10.0.0.1", L"3389", L"   ", L"pw", L"", kMsgAccountBlank},
      {L"10.0.0.1", L"3389", L"a.b", L"pw", L"", kMsgAccountInvalid},
      {L"10.0.0.1", L"3389", L"administrator", L"", L"", kMsgPasswordEmpty},
      {L"10.0.0.1", L"", L"administrator", L"pw", L"", kMsgPortEmpty},
      {L"10.0.0.1", L"70000", L"administrator", L"pw", L"", kMsgPortInvalid},
      {L"10.0.0.1", L"0", L"administrator", L"pw", L"", kMsgPortInvalid},
      {L"10.0.0.1", L"3389", L"administrator", L"pw", L"a b", kMsgNameHasBlank},
      {L"10.0.0.1", L"3389", L"administrator", L"pw", L"a/b", kMsgNameInvalid},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.message);
    SetText(f, _T("ui.edit.rdp.serverip"), r.ip);
    SetText(f, _T("ui.edit.rdp.port"), r.port);
    SetText(f, _T("ui.edit.rdp.account"), r.account);
    SetText(f, _T("ui.edit.rdp.password"), r.password);
    SetText(f, _T("ui.edit.rdp.servername"), r.name);
    f->Submit();
    EXPECT_EQ(Status(f), r.message);
    EXPECT_EQ(Text(f, _T("ui.label.vnc.errorinfo")), r.message) << "all four lines agree";
    EXPECT_TRUE(Enabled(f, _T("ui.button.rdo.login")));
    EXPECT_TRUE(Enabled(f, _T("ui.radio.linux")));
    // checkIp is filled while a check is under way, so empty means that Submit stopped before
    // starting one.
    EXPECT_TRUE(f->checkIp.empty());
  }
  EXPECT_EQ(probes, 0) << "nothing reaches the network before the page is valid";
}

TEST_F(LoginFrameTest, ProxyIsNeverWrittenHalf) {
  CLoginFrame* f = Open([](CLoginFrame* w) {
    w->entry = MakeEntry(kProtocolSsh, "10.0.0.9", 22);
    CSshServerData* ssh = w->entry.GetSshData();
    // This bit switches the proxy on; the page shows it as a ticked box, which in turn enables the
    // address fields.
    ssh->fun_mark |= 2;
    ssh->SetAgentIp("10.1.1.1");
    ssh->SetAgentPassword("old");
    ssh->SetAgentAccount("olduser");
    ssh->agent_port = 1080;
  });
  f->ShowSshAdvanced();
  EXPECT_EQ(TabPage(f, _T("ui.tablayout.ssh.main")), 1);
  EXPECT_FALSE(Enabled(f, _T("ui.radio.windows")));
  EXPECT_EQ(Text(f, _T("ui.edt.ssh.adv.agent.ip")), L"10.1.1.1");
  EXPECT_TRUE(Enabled(f, _T("ui.edt.ssh.adv.agent.ip"))) << "the proxy box enables its fields";
  // A new valid IP but no password: the check fails and nothing of it is written.
  SetText(f, _T("ui.edt.ssh.adv.agent.ip"), L"10.2.2.2");
  SetText(f, _T("ui.edt.ssh.adv.agent.pwd"), L"");
  // Collecting goes into a separate entry, so the test can look at exactly what CollectSshAdvanced
  // wrote when it failed.
  ServerHistoryEntry target = f->entry;
  EXPECT_FALSE(f->CollectSshAdvanced(target));
  EXPECT_EQ(Text(f, _T("ui.label.ssh.adv.errorinfo")), kMsgProxyPasswordEmpty);
  EXPECT_EQ(target.GetSshData()->agent_ip, "10.1.1.1");
  EXPECT_EQ(target.GetSshData()->GetAgentPassword(), "old");
  // OK stays on the page; the login road stops too, with the entry untouched.
  f->OnSshAdvancedOk();
  EXPECT_EQ(TabPage(f, _T("ui.tablayout.ssh.main")), 1);
  // The scratch entry receives the page when OK succeeds; no data in it shows that the failed OK
  // stored nothing.
  EXPECT_EQ(f->scratchEntry.GetServerData(), nullptr);
  f->OnSshAdvancedCancel();
  EXPECT_EQ(TabPage(f, _T("ui.tablayout.ssh.main")), 0);
  EXPECT_EQ(Text(f, _T("ui.label.ssh.errorinfo")), kMsgProxyPasswordEmpty) << "cancel keeps it";
  int probes = 0;
  SetPortProbeForTesting([&](const std::string&, int) { return ++probes, false; });
  // Submitting from the main SSH page still reads the hidden advanced page, whose fields hold the
  // half-changed proxy, so it stops with the same message.
  f->Submit();
  EXPECT_EQ(Text(f, _T("ui.label.ssh.errorinfo")), kMsgProxyPasswordEmpty);
  EXPECT_EQ(f->entry.GetSshData()->agent_ip, "10.1.1.1");
  EXPECT_TRUE(Enabled(f, _T("ui.button.ssh.login")));
  // Gives a check that was started by mistake time to reach the probe before the count is read.
  quenta::test::Pump(100);
  EXPECT_EQ(probes, 0);
  // Made whole, OK keeps it in the scratch entry and leaves the page.
  SetText(f, _T("ui.edt.ssh.adv.agent.pwd"), L"new");
  f->ShowSshAdvanced();
  // Both fields are typed again once the page is open, so the result does not depend on what
  // showing the page loads into them.
  SetText(f, _T("ui.edt.ssh.adv.agent.ip"), L"10.2.2.2");
  SetText(f, _T("ui.edt.ssh.adv.agent.pwd"), L"new");
  f->OnSshAdvancedOk();
  EXPECT_EQ(TabPage(f, _T("ui.tablayout.ssh.main")), 0);
  ASSERT_NE(f->scratchEntry.GetSshData(), nullptr);
  EXPECT_EQ(f->scratchEntry.GetSshData()->agent_ip, "10.2.2.2");
  // Status reads the RDP page's line. The lines of the pages agree, so the successful OK has
  // cleared the message there as well.
  EXPECT_EQ(Status(f), L"");
}

// ---------------------------------------------------------------- the modal roads

// Runs the window modal with `steps` inside its loop.
int RunModal(const LoginRequest& request, ServerHistoryEntry* result, CLoginFrame** seen,
             std::vector<std::function<void()>> steps) {
  // A window that a failed step left open is closed after a while, so no test hangs.
  steps.resize(steps.size() + 80);
  // The resize added empty functions, and calling one would throw, so they become steps that do
  // nothing. At 150 ms each, the 80 steps give the window about 12 seconds to close by itself.
  for (auto& step : steps) {
    if (!step) step = [] {};
  }
  // Runs last. A window still open at this point is a failure, and closing it ends the modal loop
  // so that RunLoginFrame can return.
  steps.push_back([] {
    if (CLoginFrame* open = FrameOf<CLoginFrame>(L"MLOGINDLG")) {
      ADD_FAILURE() << "the window was still open: " << WideToUtf8(Status(open))
                    << (open->vnc_check_running() ? " (VNC check running)" : "");
      open->CloseFrame(IDCANCEL);
    }
  });
  // Must be created before the call below, which blocks until the window closes: the steps run
  // from inside that modal loop. The lambdas may capture the caller's locals by reference because
  // the caller waits here too.
  kit_test::Steps runner(std::move(steps), 150);
  return RunLoginFrame(request, result);
}

TEST_F(LoginFrameTest, ReachableRdpServerClosesWithTheEntry) {
  quenta::test::LoopbackListener open;
  ServerHistoryEntry result;
  CLoginFrame* f = nullptr;
  DWORD clicked = 0;
  const int answer = RunModal(LoginRequest{}, &result, &f,
                              {[&] { f = FrameOf<CLoginFrame>(L"MLOGINDLG"); },
                               [&] {
                                 ASSERT_NE(f, nullptr);
                                 SetText(f, _T("ui.edit.rdp.serverip"), L"127.0.0.1");
                                 SetText(f, _T("ui.edit.rdp.port"), std::to_wstring(open.port()));
                                 SetText(f, _T("ui.edit.rdp.password"), L"pw");
                                 // Outer blanks are trimmed, so the result holds the bare name. A
                                 // blank inside the name is refused instead, as the "a b" row
                                 // above shows.
                                 SetText(f, _T("ui.edit.rdp.servername"), L"  本机  ");
                                 Check(f, _T("ui.rdo.checkbox.rememberpsw"), true);
                                 // Taken just before the click. The limit of 3 seconds below is
                                 // far under the 12 seconds of spare steps, so a window closed by
                                 // the last step cannot pass for a finished check.
                                 clicked = GetTickCount();
                                 ClickOn(f, _T("ui.button.rdo.login"));
                               },
                               [&] {
                                 // While the check runs the login buttons and kinds wait; cancel
                                 // does not.
                                 if (::IsWindow(f->GetHWND())) {
                                   EXPECT_TRUE(Enabled(f, _T("ui.button.cancel")));
                                 }
                               }});
  // 1 means closed with an entry in the result; 2, in the tests below, means closed without one.
  EXPECT_EQ(answer, 1);
  EXPECT_LT(GetTickCount() - clicked, 3000u);
  ASSERT_NE(result.GetRdpData(), nullptr);
  EXPECT_EQ(result.protocol, kProtocolRdp);
  EXPECT_EQ(result.GetServerData()->outnet_ip, "127.0.0.1");
  EXPECT_EQ(result.GetServerData()->port, open.port());
  EXPECT_EQ(result.GetServerData()->nick, WideToUtf8(L"本机"));
  EXPECT_EQ(result.GetServerData()->acc, "administrator");
  EXPECT_EQ(result.GetServerData()->GetPassword(), "pw");
  // The page has a single remember box, and ticking it must set both options, for the server
  // password and for the VNC password.
  EXPECT_EQ(result.GetServerData()->options & (kOptionRememberPassword | kOptionKeepVncPassword),
            kOptionRememberPassword | kOptionKeepVncPassword);
  EXPECT_EQ(result.GetRdpData()->resolution_width, 100);
  // The user did not visit the VNC page, yet its default port is collected with the rest.
  EXPECT_EQ(result.GetVncData()->vnc_port, 5900);
}

TEST_F(LoginFrameTest, ClosedPortShowsTheMessageAndGivesTheButtonsBack) {
  // Opened first to obtain a free port number, then closed, so that a connection to that port is
  // refused at once instead of waiting for a timeout.
  quenta::test::LoopbackListener closed;
  closed.Close();  // its port refuses
  CLoginFrame* f = nullptr;
  bool sawMessage = false;
  bool buttonsBack = false;
  const int answer = RunModal(
      LoginRequest{}, nullptr, &f,
      {[&] { f = FrameOf<CLoginFrame>(L"MLOGINDLG"); },
       [&] {
         ASSERT_NE(f, nullptr);
         // The kind is switched in a step of its own, so the modal loop can change the page before
         // the next step fills it in.
         ClickOn(f, _T("ui.radio.linux"));
       },
       [&] {
         EXPECT_EQ(TabPage(f, _T("ui.tab.loginpage")), 1);
         SetText(f, _T("ui.edit.ssh.serverip"), L"127.0.0.1");
         SetText(f, _T("ui.edit.ssh.port"), std::to_wstring(closed.port()));
         SetText(f, _T("ui.edit.ssh.password"), L"pw");
         ClickOn(f, _T("ui.button.ssh.login"));
       },
       [&] {
         sawMessage = quenta::test::PumpUntil([&] { return Status(f) == kMsgUnreachable; }, 5000);
         EXPECT_TRUE(sawMessage) << WideToUtf8(Status(f));
         // Both the login button and the other kinds are locked during a check, and both have to
         // come back after a failure so that the user can correct the page.
         buttonsBack = Enabled(f, _T("ui.button.ssh.login")) && Enabled(f, _T("ui.radio.vnc"));
         EXPECT_TRUE(f->checkIp.empty());
         ClickOn(f, _T("ui.login.btn.close"));
       }});
  EXPECT_EQ(answer, 2);
  EXPECT_TRUE(sawMessage);
  EXPECT_TRUE(buttonsBack);
}

// Fills in an RDP server on this machine with a password and presses "login": the check starts.
void LogInToLoopbackRdp(CLoginFrame* f) {
  // The port stays at the page's default. The callers install a HeldProbe first, so no RDP server
  // has to listen there.
  SetText(f, _T("ui.edit.rdp.serverip"), L"127.0.0.1");
  SetText(f, _T("ui.edit.rdp.password"), L"pw");
  ClickOn(f, _T("ui.button.rdo.login"));
}

// A port probe that waits (at most 10 s) until it is released, then answers `reachable`.
class HeldProbe {
 public:
  // A manual-reset event: once released it stays set, so a probe that begins later does not wait
  // and a second Release does no harm.
  explicit HeldProbe(bool reachable) : release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    SetPortProbeForTesting([this, reachable](const std::string&, int) {
      // Set before the wait, so WaitUntilProbing can tell that the check's thread is now inside
      // the probe and held there.
      probing_ = true;
      ::WaitForSingleObject(release_.get(), 10000);
      return reachable;
    });
  }
  // Lets a waiting thread go on when a test leaves early; it would otherwise sit out the 10
  // seconds.
  ~HeldProbe() { Release(); }
  HeldProbe(const HeldProbe&) = delete;
  HeldProbe& operator=(const HeldProbe&) = delete;
  bool WaitUntilProbing() {
    return quenta::test::PumpUntil([&] { return probing_.load(); }, 3000);
  }
  void Release() { ::SetEvent(release_.get()); }

 private:
  quenta::ScopedHandle release_;
  // Atomic because the probe writes it on the check's thread while the test polls it from the UI
  // thread.
  std::atomic<bool> probing_{false};
};

TEST_F(LoginFrameTest, CancelDuringTheTcpTestLeavesTheThreadNothingToTouch) {
  HeldProbe probe(true);
  // The counters run on through the whole process, so the test compares with their values at the
  // start, not with zero.
  const int dropped = DroppedResultsForTesting();
  const int posted = PostedResultsForTesting();
  CLoginFrame* f = nullptr;
  const int answer = RunModal(LoginRequest{}, nullptr, &f,
                              {[&] { f = FrameOf<CLoginFrame>(L"MLOGINDLG"); },
                               [&] {
                                 ASSERT_NE(f, nullptr);
                                 LogInToLoopbackRdp(f);
                               },
                               [&] {
                                 // Closing before the thread is in the probe would test a
                                 // different case; the wait makes sure that the check is really
                                 // under way.
                                 EXPECT_TRUE(probe.WaitUntilProbing());
                                 EXPECT_FALSE(Enabled(f, _T("ui.button.rdo.login")));
                                 ClickOn(f, _T("ui.login.btn.close"));
                               }});
  EXPECT_EQ(answer, 2);
  // The window and its object are gone; now the probe answers "reachable".
  probe.Release();
  // The counters are settled only once the thread has ended, so this wait has to come before they
  // are compared.
  EXPECT_TRUE(quenta::test::PumpUntil([] { return RunningChecksForTesting() == 0; }, 5000));
  // The late "reachable" is counted as dropped and not as posted: the thread noticed that its
  // window had gone and sent nothing to the old handle.
  EXPECT_EQ(DroppedResultsForTesting(), dropped + 1);
  EXPECT_EQ(PostedResultsForTesting(), posted);
}

// Another program posts the "reachable" message with the running check's serial (they count
// from 1): the window waits for the check itself, which then says the server is unreachable.
TEST_F(LoginFrameTest, AResultPostedByAnotherProgramDecidesNothing) {
  // The real answer is "unreachable", so a window that closes with 1 can only have believed the
  // posted message.
  HeldProbe probe(false);
  CLoginFrame* f = nullptr;
  bool posted = false;
  bool stillChecking = false;
  bool sawMessage = false;
  const int answer = RunModal(
      LoginRequest{}, nullptr, &f,
      {[&] { f = FrameOf<CLoginFrame>(L"MLOGINDLG"); },
       [&] {
         ASSERT_NE(f, nullptr);
         LogInToLoopbackRdp(f);
       },
       [&] {
         ASSERT_TRUE(probe.WaitUntilProbing());
         posted = true;
         for (WPARAM serial : {WPARAM(1), WPARAM(2)}) {
           // The call stands left of &&, so the second serial is posted even if the first failed;
           // the old value on the right keeps that failure.
           posted = quenta::test::PostFromAnotherProcess(f->GetHWND(), kLoginCheckReachable, serial,
                                                         0, 2) &&
                    posted;
         }
       },
       [&] {
         // Had the posted message been believed, the window would have closed and f would point to
         // a deleted object, so it is looked up again before f is used.
         if (FrameOf<CLoginFrame>(L"MLOGINDLG") == nullptr) return;
         // Two signs that the check still runs: the login button is locked and checkIp is filled.
         // They are read before the release, since the real answer would change both.
         stillChecking = !Enabled(f, _T("ui.button.rdo.login")) && !f->checkIp.empty();
         probe.Release();
       },
       [&] {
         if (FrameOf<CLoginFrame>(L"MLOGINDLG") == nullptr) return;
         sawMessage = quenta::test::PumpUntil([&] { return Status(f) == kMsgUnreachable; }, 5000);
         ClickOn(f, _T("ui.login.btn.close"));
       }});
  // Repeated for the case that the step above returned early, so the thread does not hold up the
  // wait below.
  probe.Release();
  EXPECT_TRUE(posted);
  EXPECT_EQ(answer, 2);
  EXPECT_TRUE(stillChecking);
  EXPECT_TRUE(sawMessage);
  EXPECT_TRUE(quenta::test::PumpUntil([] { return RunningChecksForTesting() == 0; }, 5000));
}

TEST_F(LoginFrameTest, EditModeConfirmsWithoutACheckAndForgetsSecrets) {
  int probes = 0;
  // Would answer "reachable", so a check started by mistake would also close the window with 1;
  // the count is what tells the two apart.
  SetPortProbeForTesting([&](const std::string&, int) { return ++probes, true; });
  ServerHistoryEntry preset = MakeEntry(kProtocolSsh, "10.0.0.10", 22);
  preset.GetSshData()->SetKeyPassword("phrase");
  preset.GetSshData()->fun_mark |= 2;
  preset.GetSshData()->SetAgentIp("10.1.1.1");
  preset.GetSshData()->SetAgentAccount("u");
  preset.GetSshData()->SetAgentPassword("proxypw");
  LoginRequest request;
  // The request holds a pointer to the preset, which therefore has to live until RunModal returns.
  request.entry = &preset;
  request.title = L"编辑";
  request.edit_mode = true;
  ServerHistoryEntry result;
  CLoginFrame* f = nullptr;
  const int answer = RunModal(request, &result, &f,
                              {[&] { f = FrameOf<CLoginFrame>(L"MLOGINDLG"); },
                               [&] {
                                 ASSERT_NE(f, nullptr);
                                 EXPECT_EQ(Text(f, _T("ui.text.appname")), L"编辑");
                                 // Edit mode swaps the login button for a confirm button, which
                                 // validates the page but starts no connection check.
                                 EXPECT_TRUE(Ctrl(f, _T("ui.btn.ssh.enter"))->IsVisible());
                                 EXPECT_FALSE(Ctrl(f, _T("ui.button.ssh.login"))->IsVisible());
                                 // An invalid port first: confirming must still validate, show the
                                 // message and leave the window open for the next step.
                                 SetText(f, _T("ui.edit.ssh.port"), L"70000");
                                 ClickOn(f, _T("ui.btn.ssh.enter"));
                               },
                               [&] {
                                 EXPECT_EQ(Text(f, _T("ui.label.ssh.errorinfo")), kMsgPortInvalid);
                                 SetText(f, _T("ui.edit.ssh.port"), L"2222");
                                 // Unticked on the SSH page, and the box stands for the secrets of
                                 // all pages: the passwords for server, key, VNC and proxy are
                                 // expected to be empty below.
                                 Check(f, _T("ui.ssh.checkbox.rememberpsw"), false);
                                 ClickOn(f, _T("ui.btn.ssh.enter"));
                               }});
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(probes, 0);
  ASSERT_NE(result.GetSshData(), nullptr);
  EXPECT_EQ(result.GetServerData()->port, 2222);
  // Reads the stored field itself rather than the getter, so it shows that nothing at all is kept.
  EXPECT_EQ(result.GetServerData()->pwd, "");
  EXPECT_EQ(result.GetSshData()->key_pwd, "");
  EXPECT_EQ(result.GetVncData()->vnc_pwd, "");
  EXPECT_EQ(result.GetSshData()->agent_pwd, "") << "the proxy password goes with the others";
  // The address is no secret: only the proxy's password is dropped, not its settings.
  EXPECT_EQ(result.GetSshData()->agent_ip, "10.1.1.1");
}

TEST_F(LoginFrameTest, ForwardedRequestGoesToTheOwnerAndLeavesTheSubject) {
  kit_test::Backdrop owner;  // any window will do as the owner
  HWND ownerHwnd = ::GetForegroundWindow();
  CSubject& subject = CUIModule::GetInstance()->subject();
  size_t attachedWhileOpen = 0;
  // Other observers may be attached already, so the test compares with this number: one more while
  // the window is open, the same again afterwards.
  const size_t before = subject.size();
  // The owner is a plain top-level window here: the window must close with 2 and leave.
  HWND plain =
      ::CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  LoginRequest request;
  request.parent = plain;
  CLoginFrame* f = nullptr;
  const int answer = RunModal(request, nullptr, &f,
                              {[&] { f = FrameOf<CLoginFrame>(L"MLOGINDLG"); },
                               [&] {
                                 attachedWhileOpen = subject.size();
                                 // The message carries no data. The text waits in this shared
                                 // string, so it must be set before the message is posted.
                                 ForwardedRequestText() = "{\"server\":{\"ip\":\"10.3.3.3\"}}";
                                 ::PostMessageW(f->GetHWND(), kMsgForwardedRequest, 0, 0);
                               }});
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(attachedWhileOpen, before + 1);
  EXPECT_EQ(subject.size(), before);
  MSG msg;
  // The window passed the request on by posting to its owner. A plain STATIC window would ignore
  // it, so the test takes it straight from the queue.
  EXPECT_TRUE(::PeekMessageW(&msg, plain, kMsgForwardedRequest, kMsgForwardedRequest, PM_REMOVE))
      << "the owner takes the request";
  ::DestroyWindow(plain);
  (void)ownerHwnd;
  // Nobody consumed the text here; left in place, it would reach the next test that handles a
  // request.
  ForwardedRequestText().clear();
}

TEST_F(LoginFrameTest, ForwardedRequestFillsAWindowWithoutOwner) {
  quenta::test::ScopedTempDir dir;
  ASSERT_TRUE(GetDBInterface()->Init(WideToUtf8(dir.Join(L"rdo"))));
  CLoginFrame* f = Open();
  // Protocol 4 with type 2 leads to the Linux page. The request names no account, so "root" below
  // is a default.
  ForwardedRequestText() = "{\"server\":{\"ip\":\"10.4.4.4\",\"protocol\":4,\"type\":2}}";
  ::PostMessageW(f->GetHWND(), kMsgForwardedRequest, 0, 0);
  quenta::test::Pump(200);
  EXPECT_TRUE(Selected(f, _T("ui.radio.linux")));
  EXPECT_EQ(Text(f, _T("ui.edit.ssh.serverip")), L"10.4.4.4");
  EXPECT_EQ(Text(f, _T("ui.edit.ssh.account")), L"root");
  EXPECT_TRUE(Enabled(f, _T("ui.radio.vnc"))) << "a request may be opened as VNC";
  // Handling a request empties the shared text, so the same one is not applied twice.
  EXPECT_TRUE(ForwardedRequestText().empty());
  // Not JSON: nothing changes.
  ForwardedRequestText() = "not json";
  ::PostMessageW(f->GetHWND(), kMsgForwardedRequest, 0, 0);
  quenta::test::Pump(200);
  EXPECT_EQ(Text(f, _T("ui.edit.ssh.serverip")), L"10.4.4.4");
  ForwardedRequestText().clear();
  // Order matters: the window goes while the database is still open, and the database is closed
  // before dir is destroyed, because Windows does not delete a file that is held open.
  TearDown();
  GetDBInterface()->Close();
}

// ---------------------------------------------------------------- the VNC service test

class VncCheckTest : public LoginFrameTest {
 protected:
  // Submits the VNC page against 127.0.0.1:port and returns the modal result; `during` runs
  // once the outcome is visible (before the window closes, when it stays open).
  // `whileChecking` (when given) runs once, as soon as the VNC check runs.
  int SubmitVnc(int port, const wchar_t* password, std::wstring* status,
                const std::function<bool(CLoginFrame*)>& settled, DWORD waitMs,
                const std::function<void(CLoginFrame*)>& whileChecking = nullptr) {
    CLoginFrame* f = nullptr;
    ServerHistoryEntry result;
    // acted and poked make their branches run once, since the polling step below is queued many
    // times over.
    bool acted = false;
    bool poked = false;
    std::vector<std::function<void()>> steps = {
        [&] { f = FrameOf<CLoginFrame>(L"MLOGINDLG"); },
        [&] {
          ASSERT_NE(f, nullptr);
          ClickOn(f, _T("ui.radio.vnc"));
        },
        [&] {
          SetText(f, _T("ui.edit.vnc.serverip"), L"127.0.0.1");
          SetText(f, _T("ui.edit.vnc.port"), std::to_wstring(port));
          SetText(f, _T("ui.edit.vnc.password"), password);
          ClickOn(f, _T("ui.button.vnc.login"));
        }};
    // Polled from the modal loop itself (a nested pump would swallow the window's end).
    for (DWORD waited = 0; waited < waitMs; waited += 150) {
      steps.push_back([&] {
        // The window is looked up before f is used, because a successful check closes it and
        // deletes the object between two steps.
        if (whileChecking && !poked && FrameOf<CLoginFrame>(L"MLOGINDLG") != nullptr &&
            f->vnc_check_running()) {
          poked = true;
          whileChecking(f);
          return;
        }
        // Stays idle until the outcome shows. When the window closes by itself nothing is
        // recorded, and status remains as the caller passed it.
        if (acted || FrameOf<CLoginFrame>(L"MLOGINDLG") == nullptr || !settled(f)) return;
        acted = true;
        *status = Status(f);
        EXPECT_TRUE(Enabled(f, _T("ui.button.vnc.login")));
        // An ended check has to give up its VNC session as well as unlock the buttons.
        EXPECT_FALSE(f->vnc_check_running()) << "the session was ended";
        ClickOn(f, _T("ui.login.btn.close"));
      });
    }
    return RunModal(LoginRequest{}, &result, &f, std::move(steps));
  }
};

TEST_F(VncCheckTest, RightPasswordClosesWithOne) {
  const int port = vnc_test::PeerPort("auth");
  // Port 0 means that there is no test server to talk to, so the test stops here.
  ASSERT_NE(port, 0);
  std::wstring status;
  // The settled function answers false throughout, so no step clicks "close": a result of 1 can
  // only come from the check itself.
  EXPECT_EQ(SubmitVnc(
                port, L"pass1234", &status, [](CLoginFrame*) { return false; }, 8000),
            1);
}

TEST_F(VncCheckTest, WrongPasswordShowsTheConnectorsText) {
  const int port = vnc_test::PeerPort("auth");
  ASSERT_NE(port, 0);
  std::wstring status;
  // The message text belongs to the connector and is not known here, so the unlocked login button
  // serves as the sign that the check has ended.
  EXPECT_EQ(SubmitVnc(
                port, L"wrong", &status,
                [](CLoginFrame* f) { return Enabled(f, _T("ui.button.vnc.login")); }, 8000),
            2);
  EXPECT_FALSE(status.empty());
  // The text must differ from the window's own messages for a silent or unreachable server, and
  // from the progress text, or the user would not learn that the server refused the login.
  EXPECT_NE(status, kMsgVncSilent);
  EXPECT_NE(status, kMsgUnreachable);
  EXPECT_EQ(status.find(L"正在检测"), std::wstring::npos);
}

TEST_F(VncCheckTest, SilentServerTimesOutAfterFiveSeconds) {
  quenta::test::LoopbackListener silent;  // takes the connection, says nothing
  std::wstring status;
  // Taken before the window opens, so the measured time includes the opening steps. It can prove
  // that the wait lasted long enough, but gives no exact duration.
  const DWORD start = GetTickCount();
  // The 9000 ms of polling must outlast the opening steps and the five-second timeout together;
  // with less, the window could be closed before the message appears.
  EXPECT_EQ(SubmitVnc(
                silent.port(), L"pw", &status,
                [](CLoginFrame* f) { return Status(f) == kMsgVncSilent; }, 9000),
            2);
  EXPECT_EQ(status, kMsgVncSilent);
  EXPECT_GE(GetTickCount() - start, 5000u);
}

// While the check waits for a silent server, another program posts the viewer's "connected" or
// "error" notice with the check's tag: only the check's own session decides, and it times out.
TEST_F(VncCheckTest, NoticesPostedByAnotherProgramDecideNothing) {
  // Each code gets a listener and a window of its own. A believed "connected" would return 1, and
  // a believed "error" would show another text than the timeout message.
  for (const WPARAM code : {WPARAM(vnc::kVncNotifyConnected), WPARAM(vnc::kVncNotifyError)}) {
    SCOPED_TRACE(code);
    quenta::test::LoopbackListener silent;
    std::wstring status;
    bool posted = false;
    EXPECT_EQ(SubmitVnc(
                  silent.port(), L"pw", &status,
                  [](CLoginFrame* f) { return Status(f) == kMsgVncSilent; }, 9000,
                  [&](CLoginFrame* f) {
                    // InternTag gives one pointer for equal texts, so this is the very address
                    // that a genuine notice would carry. It is sent as a plain number and has
                    // meaning in this process alone.
                    const LPARAM tag = reinterpret_cast<LPARAM>(vnc::InternTag(""));
                    posted = quenta::test::PostFromAnotherProcess(f->GetHWND(), kLoginVncNotice,
                                                                  code, tag, 3);
                  }),
              2);
    // Without this check a failed post would look just like a notice that was rightly ignored.
    EXPECT_TRUE(posted);
    EXPECT_EQ(status, kMsgVncSilent);
  }
}

// ---------------------------------------------------------------- pictures

class Screens : public LoginFrameTest {
 protected:
  void SetUp() override {
    // A skip returns from SetUp before the base class has prepared anything. TearDown still runs
    // after it and copes because frame_ is null.
    if (!quenta::test::OnScreenshotHost()) GTEST_SKIP() << "pictures are taken on the test screen";
    LoginFrameTest::SetUp();
  }
};

TEST_F(Screens, ThreePagesAndTheAdvancedPage) {
  kit_test::Backdrop backdrop;
  CLoginFrame* f = Open([](CLoginFrame* w) {
    w->entry = MakeEntry(kProtocolRdp, "192.168.10.21", 3389);
    w->entry.GetServerData()->SetNick(WideToUtf8(L"生产服务器"));
    w->entry.GetRdpData()->resolution_width = 85;
    w->entry.GetRdpData()->resolution_height = 85;
    w->vncAllowed = true;
    w->kindMask = 7;
  });
  // All three kinds usable for the pictures.
  f->kindMask = 7;
  f->EnableKindButtons();
  // What a user sees after a mistyped address and a click on "登录".
  Type(f, _T("ui.edit.rdp.serverip"), L"192.168.10.256");
  SetText(f, _T("ui.edit.rdp.password"), L"secret");
  ClickOn(f, _T("ui.button.rdo.login"));
  quenta::test::Pump(300);
  EXPECT_EQ(kMsgIpInvalid, Status(f));
  EXPECT_TRUE(
      quenta::test::SaveScreenshot(L"qvrdo_login_rdp", quenta::test::AreaAround(f->GetHWND(), 8)));

  ClickOn(f, _T("ui.radio.linux"));
  Type(f, _T("ui.edit.ssh.serverip"), L"10.8.0.3");
  SetText(f, _T("ui.edit.ssh.servername"), L"开发机-01");
  // Set by hand: no check runs, so the picture does not depend on the network or on timing.
  f->ShowStatusText(L"正在检测连接可用性...", CheckGreen);
  quenta::test::Pump(300);
  EXPECT_TRUE(
      quenta::test::SaveScreenshot(L"qvrdo_login_ssh", quenta::test::AreaAround(f->GetHWND(), 8)));

  f->ShowSshAdvanced();
  Check(f, _T("ui.opt.ssh.adv.useagent"), true);
  // Open the proxy section through its header box, as a click does.
  CControlUI* agentSection = Ctrl(f, _T("ui.vlayou.ssh.adv.agent"));
  ASSERT_NE(agentSection, nullptr);
  auto* body = static_cast<CContainerUI*>(agentSection->GetParent()->GetInterface(_T("Container")));
  ASSERT_NE(body, nullptr);
  // The header has no name to look up, but it is the item directly before its section in the same
  // container, so it is found by position.
  CControlUI* header = body->GetItemAt(body->GetItemIndex(agentSection) - 1);
  auto* headerBox = static_cast<CCheckBoxUI*>(header->GetInterface(_T("CheckBox")));
  ASSERT_NE(headerBox, nullptr);
  // The box works inversely: unchecked means that the section is open.
  headerBox->SetCheck(false, true);
  EXPECT_TRUE(agentSection->IsVisible()) << "an unchecked header shows its section";
  SetText(f, _T("ui.edt.ssh.adv.agent.ip"), L"10.8.0.1");
  SetText(f, _T("ui.edt.ssh.adv.agent.port"), L"1080");
  SetText(f, _T("ui.edt.ssh.adv.agent.account"), L"代理用户");
  f->ShowStatusText(L"", kKeepColour);
  quenta::test::Pump(300);
  EXPECT_TRUE(quenta::test::SaveScreenshot(L"qvrdo_login_ssh_advanced",
                                           quenta::test::AreaAround(f->GetHWND(), 8)));
  // The kinds are disabled while the advanced page is open, so it has to be left before the VNC
  // option can be clicked.
  f->OnSshAdvancedCancel();

  ClickOn(f, _T("ui.radio.vnc"));
  SetText(f, _T("ui.edit.vnc.servername"), L"测试VNC");
  // Shows the timeout message directly, without waiting five seconds for a silent server.
  f->ShowStatusText(kMsgVncSilent, ErrorRed);
  quenta::test::Pump(300);
  EXPECT_TRUE(
      quenta::test::SaveScreenshot(L"qvrdo_login_vnc", quenta::test::AreaAround(f->GetHWND(), 8)));
}

}  // namespace
}  // namespace mvrdo
