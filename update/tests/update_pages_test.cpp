// The updater window's pages against the real skin archive (the test program carries the
// updater's skin as its "ZIPRES" 129): every control the window uses exists, and each page
// state shows what it should. The window's start-up work is left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/process_util.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/net/api_settings.h"
#include "foundation/product/product_registry.h"
#include "tests/support/message_pump.h"
#include "tests/support/product_key.h"
#include "tests/support/test_support.h"
#include "update/app/package_apply.h"
#include "update/app/update_window.h"
#include "update/modulecontroller/UIModuleController.h"
#include "update/modulecontroller/update_settings.h"
#include "window_base/ui_prompt.h"
#include "window_base/ui_resource_manager.h"

namespace {

using namespace DuiLib;
using quenta::test::Narrow;

// Keeps just the base class's window set-up, so a test reaches a page through its own ShowPage
// calls and no start-up result has changed the controls before.
class PageProbe : public CMFrameWnd {
 public:
  // The window without its start-up work (no service, no registry).
  void OnInitWindow() override { CWindowImplWrap::OnInitWindow(); }
};

// The skin is loaded once for the suite, while each test gets a window of its own, so controls
// that one test shows, hides or disables don't carry over to the next.
class UpdatePages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The module handle must be known before the skin loads: it names this test program, whose own
    // resources hold the archive.
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    ASSERT_EQ(quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), L"[Update]::Load xml failed!"),
              quenta::ui::SkinLoad::kLoaded);
  }
  void SetUp() override {
    UpdateInfo info;
    info.m_strVersion = L"9.0.0.1";
    info.m_vecRemark.push_back(L"修复了若干问题。");
    CUIModuleController::Instance()->SetUpdateInfo(info);
    frame_ = new PageProbe();  // deletes itself with its window
    hwnd_ = frame_->Create(nullptr, L"Quenta更新程序", WS_POPUP, 0, 0, 0, 320, 460);
    // A fatal failure here skips the test body but not TearDown, which then finds hwnd_ null and
    // destroys nothing.
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    // Some tests close the window themselves. It is gone by then and frame_ was deleted with it,
    // so TearDown goes by the handle and leaves frame_ alone.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    quenta::test::Pump(50);
  }
  std::string Text(const wchar_t* name) { return Narrow(frame_->GetCtrlText(name).GetData()); }
  // A control that doesn't exist counts as not visible, so EXPECT_FALSE(Visible(...)) would also
  // pass for a misspelt name. EveryControlTheWindowUsesExists covers that: a name checked here
  // belongs in its list too.
  bool Visible(const wchar_t* name) {
    CControlUI* control = frame_->FindCtrl(name);
    return control != nullptr && control->IsVisible();
  }
  bool Enabled(const wchar_t* name) {
    CControlUI* control = frame_->FindCtrl(name);
    return control != nullptr && control->IsEnabled();
  }
  // The index of the tab item, counted from 0. It isn't the number given to ShowPage: ShowPage(9)
  // selects item 4, and pages 1 and 2 share item 1.
  int Tab() { return frame_->GetTabCurSel(L"ui.tab"); }

  PageProbe* frame_ = nullptr;
  HWND hwnd_ = nullptr;
};

// The replacement functions below are plain functions without state of their own, so what they are
// called with is kept in globals that the test clears first.
std::vector<std::wstring> g_shellStarts;
std::vector<quenta::ui::PromptRequest> g_linkPrompts;
bool Elevated() { return true; }
// Returning false reports that the desktop's shell could not open the page. The file is recorded
// first, so the test can tell a refused attempt from none at all.
bool NoDesktopShell(const std::wstring& file, const std::wstring&) {
  g_shellStarts.push_back(file);
  return false;
}
// Answers at once in place of a message box, which would wait for a user and hold up the test.
int RecordLinkPrompt(const quenta::ui::PromptRequest& request) {
  g_linkPrompts.push_back(request);
  return IDOK;
}

// The elevated copy on a desktop without the shell that opens pages with the user's rights:
// "前往官网" opens nothing with the copy's own token, and gives the address instead.
TEST_F(UpdatePages, ElevatedWithoutTheDesktopShellOpensNoPage) {
  g_shellStarts.clear();
  g_linkPrompts.clear();
  // Each setter returns the function it replaces. All three are put back right after ShowPage and
  // before the first check, because a failing ASSERT leaves the test at once and would otherwise
  // leave the replacements in place for later tests.
  const ElevationCheck check = SetElevationCheckForTesting(&Elevated);
  const DesktopShellStart shell = SetDesktopShellStartForTesting(&NoDesktopShell);
  const quenta::ui::PromptFunction prompt =
      quenta::ui::SetPromptFunctionForTesting(&RecordLinkPrompt);
  frame_->ShowPage(7);
  SetElevationCheckForTesting(check);
  SetDesktopShellStartForTesting(shell);
  quenta::ui::SetPromptFunctionForTesting(prompt);

  const std::wstring page = update_settings::GetDownloadPageUrl();
  // The count is a fatal check because the next line reads element 0, which an empty vector
  // doesn't have.
  ASSERT_EQ(g_shellStarts.size(), 1u);
  EXPECT_EQ(Narrow(g_shellStarts[0]), Narrow(page));
  ASSERT_EQ(g_linkPrompts.size(), 1u);
  EXPECT_EQ(Narrow(g_linkPrompts[0].text),
            Narrow(L"无法以当前用户的权限打开网页，请在浏览器中访问：" + page));
  EXPECT_EQ(g_linkPrompts[0].parent, hwnd_);
}

TEST_F(UpdatePages, EveryControlTheWindowUsesExists) {
  const wchar_t* names[] = {L"ui.layout.root",
                            L"ui.image.logo",
                            L"ui.text.appname",
                            L"ui.sys.btn.min",
                            L"ui.sys.btn.close",
                            L"ui.tab",
                            L"ui_ctlr_btn_tabpage1_seek",
                            L"ui_ctlr_label_tabpage1_version_failtip",
                            L"ui_ctlr_label_tabpage1_version_tip",
                            L"ui_ctlr_label_tabpage1_version_info_tip",
                            L"ui_ctlr_btn_tabpage1_enter",
                            L"ui_ctlr_tabpage2_bkimge_download",
                            L"ui_ctlr_tabpage2_bkimge_nodownload",
                            L"ui_ctlr_label_tabpage2_version_tip",
                            L"ui_ctlr_label_tabpage2_version_info_tip",
                            L"ui_ctlr_label_tabpage2_version_info_tip1",
                            L"ui_ctlr_layout_download",
                            L"ui_option_tabpage3_manual",
                            L"ui_ctlr_btn_tabpage2_enter",
                            L"ui_ctlr_btn_tabpage2_again",
                            L"ui_ctlr_btn_tabpage2_again_download",
                            L"ui_ctlr_btn_tabpage2_matter",
                            L"ui_ctlr_label_tabpage3_version_tip",
                            L"ui_ctlr_label_tabpage_version_info_tip",
                            L"ui_progress_tabpage3_updata",
                            L"ui_progress_tabpage3_updata_bk",
                            L"ui_label_tabpage3_updataprogress",
                            L"ui_ctlr_label_tabpage4_version_tip",
                            L"ui_ctlr_label_tabpage4_version_info_tip",
                            L"ui_ctlr_btn_tabpage4_enter",
                            L"ui_ctlr_btn_tabpage4_noupdate",
                            L"ui_ctlr_label_tabpage5_version_tip",
                            L"ui_ctlr_richedit_tabpage5_content",
                            L"ui_ctlr_btn_tabpage5_enter",
                            L"ui_ctlr_label_tabpage5_current_version"};
  // A non-fatal check, so one run names all the missing controls instead of stopping at the first.
  for (const wchar_t* name : names) EXPECT_TRUE(frame_->IsCtrlExist(name)) << Narrow(name);
  EXPECT_NE(frame_->FindProgress(L"ui_progress_tabpage3_updata"), nullptr);
  EXPECT_NE(frame_->FindRichEdit(L"ui_ctlr_richedit_tabpage5_content"), nullptr);
  EXPECT_EQ(GetPropW(hwnd_, update_app::kWindowMarker), nullptr) << "set by the start-up only";
  // The end-to-end tests of update.exe find its window by this class name, so changing it breaks
  // them as well.
  wchar_t className[64] = {};
  GetClassNameW(hwnd_, className, 64);
  EXPECT_STREQ(className, L"VRKYYUPDATE");
}

// All states are shown in turn on one window. A state therefore has to set the controls it shares
// with an earlier one both ways, and the order matters: page 1 must hide the button that page 2
// showed on the same tab item.
TEST_F(UpdatePages, EachStateShowsItsPage) {
  EXPECT_EQ(frame_->ShowPage(0), 1);
  EXPECT_EQ(Tab(), 0);
  EXPECT_FALSE(Enabled(L"ui_ctlr_btn_tabpage1_enter"));
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage1_version_tip"), "获取新版本中......");

  frame_->ShowPage(2);
  EXPECT_EQ(Tab(), 1);
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage2_version_tip"), "您有新版本待更新");
  EXPECT_FALSE(Visible(L"ui_ctlr_label_tabpage2_version_info_tip1"));
  EXPECT_TRUE(Visible(L"ui_ctlr_btn_tabpage2_enter"));

  frame_->ShowPage(9);
  EXPECT_EQ(Tab(), 4);
  EXPECT_EQ(Text(L"ui_ctlr_richedit_tabpage5_content"), "修复了若干问题。");
  // Searching from position 0 backwards can match only at the very start, so the result is 0 when
  // the text begins with the label and npos otherwise. The version after the label is left open.
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage5_current_version").rfind("当前版本：", 0), 0u);

  // Tab item 1 again, now as the failed check: the picture and the buttons change, not the item.
  frame_->ShowPage(1);
  EXPECT_EQ(Tab(), 1);
  EXPECT_FALSE(Visible(L"ui_ctlr_tabpage2_bkimge_download"));
  EXPECT_TRUE(Visible(L"ui_ctlr_tabpage2_bkimge_nodownload"));
  EXPECT_FALSE(Visible(L"ui_ctlr_btn_tabpage2_enter"));
  EXPECT_TRUE(Visible(L"ui_ctlr_btn_tabpage2_again"));
  EXPECT_FALSE(Visible(L"ui_ctlr_btn_tabpage2_matter"));
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage2_version_tip"), "获取新版本失败！");
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage2_version_info_tip1"),
            "您还可以前往官网获取最新版本进行覆盖安装。");

  frame_->ShowPage(10);
  EXPECT_EQ(Tab(), 2);
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage3_version_tip"), "文件损坏，修复中...");
  // Repair (10) and installation (5) share tab item 2 and differ in their texts.
  frame_->ShowPage(5);
  EXPECT_EQ(Tab(), 2);
  EXPECT_EQ(Text(L"ui_label_tabpage3_updataprogress"), "正在安装...");
  EXPECT_EQ(frame_->FindProgress(L"ui_progress_tabpage3_updata")->GetValue(), 0)
      << "the window's progress control is set by its start-up";

  // Pages 3 and 6 share tab item 3 with opposite buttons: "noupdate" shows when there is nothing
  // newer, "enter" when the update is done.
  frame_->ShowPage(3);
  EXPECT_EQ(Tab(), 3);
  EXPECT_FALSE(Visible(L"ui_ctlr_btn_tabpage4_enter"));
  EXPECT_TRUE(Visible(L"ui_ctlr_btn_tabpage4_noupdate"));
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage4_version_tip"), "Quenta已为最新版本");

  // Disabled by hand first, since a button that was enabled all along would prove nothing about
  // page 6.
  frame_->SetCtrlEnabled(L"ui.sys.btn.close", false);
  frame_->ShowPage(6);
  EXPECT_EQ(Tab(), 3);
  EXPECT_TRUE(Enabled(L"ui.sys.btn.close"));
  EXPECT_TRUE(Visible(L"ui_ctlr_btn_tabpage4_enter"));
  EXPECT_FALSE(Visible(L"ui_ctlr_btn_tabpage4_noupdate"));
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage4_version_info_tip"), "版本号：9.0.0.1");

  // Page 6 has just enabled the button, so it is disabled once more to show that the failure page
  // enables it by itself.
  frame_->SetCtrlEnabled(L"ui.sys.btn.close", false);
  // This failure uses the same tab item as page 1 but offers "again_download" where page 1 offers
  // "again". Page 1 left "again" visible, so it has to be hidden here.
  frame_->ShowPage(update_app::kPageDownloadFailed);
  EXPECT_EQ(Tab(), 1);
  EXPECT_TRUE(Enabled(L"ui.sys.btn.close")) << "a failed download can be closed";
  EXPECT_TRUE(Visible(L"ui_ctlr_btn_tabpage2_again_download"));
  EXPECT_TRUE(Visible(L"ui_ctlr_layout_download"));
  EXPECT_TRUE(Visible(L"ui_ctlr_tabpage2_bkimge_nodownload"));
  for (const wchar_t* hidden :
       {L"ui_ctlr_btn_tabpage2_enter", L"ui_ctlr_btn_tabpage2_again",
        L"ui_ctlr_btn_tabpage2_matter", L"ui_ctlr_tabpage2_bkimge_download"})
    EXPECT_FALSE(Visible(hidden)) << Narrow(hidden);
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage2_version_tip"), "软件下载失败！");
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage2_version_info_tip"),
            "请检查本地网络，关闭VPN等重新尝试更新。");
}

// "开始升级" after an answer that holds no update: nothing comes, so the failure page shows
// with the close button back instead of a progress page that waits for ever.
TEST_F(UpdatePages, StartingWithoutAnUpdateShowsTheFailurePage) {
  frame_->ShowPage(9);  // the release notes, "开始升级"
  // The precondition of the test: SetUp never sets this field. If its default changed, page 4
  // would have an update to start and the checks below would mean something else.
  ASSERT_EQ(CUIModuleController::Instance()->GetUpdateInfo().m_bNeedUpdate, 0);
  frame_->ShowPage(4);
  EXPECT_EQ(Tab(), 1);
  EXPECT_TRUE(Enabled(L"ui.sys.btn.close"));
  EXPECT_EQ(Text(L"ui_ctlr_label_tabpage2_version_tip"), "软件下载失败！");
  EXPECT_TRUE(Visible(L"ui_ctlr_btn_tabpage2_again_download"));
  // A system close is ignored while the close button is disabled, so the window going away also
  // shows that the button really works.
  SendMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  quenta::test::Pump(200);
  EXPECT_FALSE(IsWindow(hwnd_)) << "the window can be closed";
}

// The window's own start-up on a damaged install with no service: the repair question, then
// the hand-over to the elevated updater. A declined elevation says so, exits with a failure
// and changes nothing.
struct HandOverScript {
  // What the start-up asked and started, in order, and the answer it gets. The default
  // ERROR_SUCCESS stands for an accepted elevation; a test that wants a refusal sets another code
  // before it runs the window.
  std::vector<std::wstring> prompts;
  int elevations = 0;
  std::wstring elevatedFile, elevatedParameters;
  DWORD elevationAnswer = ERROR_SUCCESS;
};
HandOverScript g_script;

// Says yes to whatever is asked, so the notice after a declined elevation is recorded and answered
// in the same way as the repair question.
int AnswerYes(const quenta::ui::PromptRequest& request) {
  g_script.prompts.push_back(request.text);
  return IDYES;
}

// Starts no process: it notes the command and returns the scripted Windows error code as the
// result of the elevation.
DWORD AnswerElevation(const std::wstring& file, const std::wstring& parameters) {
  ++g_script.elevations;
  g_script.elevatedFile = file;
  g_script.elevatedParameters = parameters;
  return g_script.elevationAnswer;
}

// Unlike UpdatePages, this fixture creates the real CMFrameWnd with its start-up, so the prompt,
// the elevated start, the install path and the service address are all replaced before a window
// exists.
class UpdateHandOver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    ASSERT_EQ(quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), L"[Update]::Load xml failed!"),
              quenta::ui::SkinLoad::kLoaded);
  }
  void SetUp() override {
    install_ = dir_.Join(L"qvpc");
    ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
    // The one file in the install folder. InstallFiles must find it alone again after a run that
    // changes nothing.
    ASSERT_TRUE(quenta::test::WriteFileBytes(install_ + L"\\version.ini",
                                             "[config]\r\nversion=2.0.0.0\r\n"));
    ASSERT_TRUE(productKey_.SetInstallPath(install_));
    quenta::net::SetApiBaseForTesting(L"http://127.0.0.1:9");  // nobody answers
    previousPrompt_ = quenta::ui::SetPromptFunctionForTesting(&AnswerYes);
    previousStarter_ = update_app::SetElevatedStarterForTesting(&AnswerElevation);
    g_script = HandOverScript();
    // The exit code belongs to the whole process, so a failure left by an earlier test is cleared
    // before the next run.
    update_app::SetProgramExitCode(update_app::kExitDone);
  }
  void TearDown() override {
    quenta::ui::SetPromptFunctionForTesting(previousPrompt_);
    update_app::SetElevatedStarterForTesting(previousStarter_);
  }
  // Runs the window's start-up in the silent-check mode until the window has gone.
  void RunSilentCheck() {
    UpdateInfo info;
    info.m_nMode = UPDATE_MODE_Auto;
    // Set before Create, because creating the window runs the start-up, which works by this mode.
    CUIModuleController::Instance()->SetUpdateInfo(info);
    auto* frame = new CMFrameWnd();  // deletes itself with its window
    const HWND hwnd = frame->Create(nullptr, L"Quenta更新程序", WS_POPUP, 0, 0, 0, 320, 460);
    // A failure here leaves only this helper and the calling test goes on, so the tests check the
    // recorded calls themselves.
    ASSERT_NE(hwnd, nullptr);
    // Waits at most 200 x 50 ms, about 10 s, and stops as soon as the window is gone.
    for (int i = 0; i < 200 && IsWindow(hwnd); ++i) quenta::test::Pump(50);
    EXPECT_FALSE(IsWindow(hwnd)) << "the window ends the program";
  }
  // The names are relative to install_, whatever the field is called: a file directly in the
  // folder comes back as plain "version.ini".
  std::vector<std::string> InstallFiles() {
    std::vector<UpdateFileItem> files;
    update_app::ListFiles(install_, files);
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(Narrow(f.m_strFullPathName));
    return names;
  }

  // Members are destroyed in reverse order, so productKey_ goes before the folder it points at is
  // removed.
  quenta::test::ScopedTempDir dir_;
  std::wstring install_;
  quenta::test::ScopedProductKey productKey_;  // the installed product points at install_
  quenta::ui::PromptFunction previousPrompt_ = nullptr;
  update_app::ElevatedStarter previousStarter_ = nullptr;
};

TEST_F(UpdateHandOver, DeclinedElevationSaysSoAndChangesNothing) {
  // The code Windows gives when the user turns down the elevation question.
  g_script.elevationAnswer = ERROR_CANCELLED;
  RunSilentCheck();
  ASSERT_EQ(g_script.elevations, 1);
  // The expected path joins the install folder with the running program's own file name, here that
  // of the test program, and so not "update.exe".
  EXPECT_EQ(Narrow(g_script.elevatedFile),
            Narrow(install_ + L"\\" + GetLastPathPart(GetModulePath())))
      << "the installed updater, never a copy where the user can write";
  EXPECT_EQ(Narrow(g_script.elevatedParameters), "-f");
  ASSERT_EQ(g_script.prompts.size(), 2u);
  EXPECT_EQ(Narrow(g_script.prompts[0]), "检测到程序有部分文件已经损坏，请立即修复程序！");
  EXPECT_NE(Narrow(g_script.prompts[1]).find("管理员权限"), std::string::npos);
  EXPECT_EQ(update_app::ProgramExitCode(), update_app::kExitFailed);
  EXPECT_EQ(InstallFiles(), std::vector<std::string>{"version.ini"});
}

TEST_F(UpdateHandOver, AcceptedElevationEndsTheCheck) {
  RunSilentCheck();
  EXPECT_EQ(g_script.elevations, 1);
  EXPECT_EQ(Narrow(g_script.elevatedParameters), "-f");
  EXPECT_EQ(g_script.prompts.size(), 1u) << "nothing more to say";
  EXPECT_EQ(update_app::ProgramExitCode(), update_app::kExitDone);
}

TEST_F(UpdatePages, ManualOptionAppearsAtTheFourthTick) {
  frame_->ShowPage(10);  // the progress page
  // Two options carry the name; the progress page's is the one the timer shows.
  auto* tab = static_cast<CTabLayoutUI*>(frame_->FindCtrl(L"ui.tab")->GetInterface(L"TabLayout"));
  ASSERT_NE(tab, nullptr);
  // Item 2 is the tab item that page 10 shows. Searching below it skips the option of the same
  // name that a search of the whole window finds first, as the check after next confirms.
  CControlUI* option = frame_->FindSubCtrl(tab->GetItemAt(2), L"ui_option_tabpage3_manual");
  ASSERT_NE(option, nullptr);
  ASSERT_NE(option, frame_->FindCtrl(L"ui_option_tabpage3_manual"));
  // In the first round the counter goes from 0 to 4 and the fourth message shows the option. It
  // then stands at 1, so in the second round three messages bring it to 4 again.
  for (int round = 0; round < 2; ++round) {
    option->SetVisible(false);
    const int ticks = round == 0 ? 4 : 3;  // the counter stands at 1 after the first round
    for (int tick = 1; tick <= ticks; ++tick) {
      // Checked before the message goes out, so the last pass still finds the option hidden after
      // one tick too few.
      EXPECT_FALSE(option->IsVisible()) << round << "/" << tick;
      // SendMessageW returns after the window has handled the message, so the test needs neither a
      // running timer nor a wait.
      SendMessageW(hwnd_, WM_TIMER, update_app::kManualOptionTimer, 0);
    }
    EXPECT_TRUE(option->IsVisible()) << round;
  }
}

TEST_F(UpdatePages, SystemCloseFollowsTheCloseButton) {
  frame_->ShowPage(10);
  frame_->SetCtrlEnabled(L"ui.sys.btn.close", false);
  SendMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Gives a close that was wrongly let through the time to take effect before the window is
  // checked.
  quenta::test::Pump(100);
  EXPECT_TRUE(IsWindow(hwnd_)) << "Alt+F4 while repairing must not end the program";
  // Page 6 enables the close button, and the same system command that was ignored above now ends
  // the window.
  frame_->ShowPage(6);
  SendMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  quenta::test::Pump(200);
  EXPECT_FALSE(IsWindow(hwnd_));
}

}  // namespace
