// The uninstall wizard on the test screen: every page in this process with pictures for people
// to look at, and setup.exe -ss followed by the real uninstall.exe driven through its pages by
// clicks from outside. Runs only under screenshot_host.sh.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "extra_controls/UIExtraControls.h"
#include "foundation/net/api_settings.h"
#include "foundation/product/product_registry.h"
#include "setup/common/module_controller.h"
#include "setup/common/setup_paths.h"
#include "setup/uninstaller/main_frame.h"
#include "setup/uninstaller/tests/uninstall_test_util.h"
#include "tests/support/api_server_client.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/screenshot.h"
#include "window_base/ui_prompt.h"

using namespace DuiLib;

namespace {

using quenta::net::test::ApiControl;
using quenta::net::test::ApiLog;
using quenta::net::test::ApiScript;
using uninstall_test::FileExists;
using uninstall_test::FolderExists;
using uninstall_test::ScratchInstall;

// Client points of the buttons that the end-to-end test clicks in the real program; the page
// tests check that the skin still puts the buttons there.
const POINT kKeepCheck = {99, 338};
const POINT kNextButton = {368, 338};
const POINT kUninstallButton = {368, 350};
const POINT kFinishButton = {280, 310};

// Shared by all tests in the process; SetUp empties it, so an index into it refers to the running
// test.
std::vector<quenta::ui::PromptRequest>& Prompts() {
  static std::vector<quenta::ui::PromptRequest> prompts;
  return prompts;
}

// Answers OK at once, so no modal box holds up a test that clicks from the same thread.
int RecordPrompt(const quenta::ui::PromptRequest& request) {
  Prompts().push_back(request);
  return IDOK;
}

bool Contains(CControlUI* control, POINT pt) {
  // A control missing from the skin thus fails the caller's expectation instead of crashing.
  // PtInRect leaves out the right and bottom edges.
  if (control == nullptr) return false;
  const RECT rc = control->GetPos();
  return PtInRect(&rc, pt) != FALSE;
}

// Collects the decoded parameters of the logged /statistics requests. The signature and parameter
// checks run on every call, also when a caller polls.
std::vector<std::map<std::string, std::string>> Reports() {
  std::vector<std::map<std::string, std::string>> reports;
  for (const Json::Value& entry : ApiLog()) {
    if (entry["path"].asString() != "/statistics") continue;
    EXPECT_EQ("ok", entry["signature"].asString());
    EXPECT_EQ("ok", entry["param_check"].asString());
    std::map<std::string, std::string> params;
    for (const Json::Value& pair : entry["params"]) params[pair[0].asString()] = pair[1].asString();
    reports.push_back(params);
  }
  return reports;
}

// The first control below `root` that shows `text`.
CControlUI* FindByText(CControlUI* root, const wchar_t* text) {
  if (root == nullptr) return nullptr;
  if (root->GetText() == text) return root;
  auto* container = static_cast<IContainerUI*>(root->GetInterface(L"IContainer"));
  // A control that holds no others has a null container, and the search ends there. Otherwise it
  // goes depth first, so an outer control is found before its children.
  for (int i = 0; container != nullptr && i < container->GetCount(); ++i) {
    if (CControlUI* found = FindByText(container->GetItemAt(i), text)) return found;
  }
  return nullptr;
}

// The leftmost client x that `picture` (drawn unscaled at its control's position) paints in the
// rows `top` to `bottom`; its right edge when it paints nothing there.
int LeftmostPaintedX(CPaintManagerUI* pm, CControlUI* picture, const wchar_t* image, int top,
                     int bottom) {
  const RECT at = picture->GetPos();
  const TImageInfo* info = pm->GetImageEx(image);
  if (info == nullptr || info->pBits == nullptr) return at.left;
  // Starting at the full width gives the right edge when nothing is painted. Each hit also narrows
  // the search in the rows that follow: in a picture at x 300, first painted pixels at 40 and then
  // at 25 give 325.
  int leftmost = info->nX;
  // The client rows are turned into picture rows and cut to its height: with `top` 50 and the
  // picture at 60, it starts at row 0.
  for (int y = std::max(0, top - static_cast<int>(at.top));
       y < std::min(info->nY, bottom - static_cast<int>(at.top)); ++y) {
    for (int x = 0; x < leftmost; ++x) {
      // Four bytes a pixel, the fourth being alpha; a pixel with alpha 0 paints nothing.
      if (info->pBits[(y * info->nX + x) * 4 + 3] != 0) leftmost = x;
    }
  }
  return at.left + leftmost;
}

// Opens the wizard inside the test process with prompts recorded and reports sent to the test
// server. A skip in SetUp also skips the test's body, while TearDown still runs and takes the
// prompt recorder off.
class WizardScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!quenta::test::OnScreenshotHost())
      GTEST_SKIP() << "the wizard is tested on the test screen";
    kit_test::LoadTestSkin();
    RegisterExtraControls();
    quenta::ui::UseControllerSubject<setup::CUIModuleController>();
    ASSERT_GT(quenta::net::test::ApiServerPort(), 0);
    quenta::net::SetApiBaseForTesting(quenta::net::test::ApiServerUrl(L""));
    ASSERT_TRUE(ApiControl(L"/_reset"));
    Prompts().clear();
    quenta::ui::SetPromptFunctionForTesting(&RecordPrompt);
  }
  void TearDown() override { quenta::ui::SetPromptFunctionForTesting(nullptr); }

  // The returned pointer is good only until the window closes, since the frame then deletes
  // itself. Tests keep the window handle and ask IsWindow about it afterwards.
  uninstall::CMFrameWnd* Open(const ScratchInstall& install) {
    auto* frame = new uninstall::CMFrameWnd(install.targets());  // deletes itself
    frame->Create(nullptr, L"Quenta卸载程序",
                  WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, 0, 0, 0,
                  900, 600);
    frame->CenterWindow();
    quenta::test::Pump(300);
    return frame;
  }
  // A picture that cannot be saved is noted, and the test goes on.
  void Shot(uninstall::CMFrameWnd* frame, const wchar_t* name) {
    EXPECT_TRUE(quenta::test::SaveScreenshot(name, quenta::test::AreaAround(*frame, 12)))
        << "picture";
  }
  // The mouse itself, on the named control of the page that shows.
  void RealClickNamed(uninstall::CMFrameWnd* frame, const wchar_t* name, int page) {
    CControlUI* tab = frame->FindCtrl(L"ui.tab");
    CControlUI* pageRoot =
        static_cast<CTabLayoutUI*>(tab->GetInterface(L"TabLayout"))->GetItemAt(page);
    kit_test::RealClick(*frame, frame->FindSubCtrl(pageRoot, name));
    quenta::test::Pump(300);
  }
  // `page` counts from 0, so a button on page 1 is looked up with 0. The short pump lets the frame
  // act on the click before the test looks at the result.
  void ClickNamed(uninstall::CMFrameWnd* frame, const wchar_t* name, int page) {
    // Names repeat across pages: take the one on the page that shows.
    CControlUI* tab = frame->FindCtrl(L"ui.tab");
    CControlUI* pageRoot =
        static_cast<CTabLayoutUI*>(tab->GetInterface(L"TabLayout"))->GetItemAt(page);
    kit_test::Click(*frame, frame->FindSubCtrl(pageRoot, name));
    quenta::test::Pump(100);
  }
};

// Takes one window through all its pages in order: the choices, the reason, a start refused
// because a program is running, the removal with closing refused, the wait for the report, and the
// end. Each step relies on the page and the choices the step before left behind.
TEST_F(WizardScreens, EveryPageOfARemoval) {
  ScratchInstall install;
  install.WriteTree();
  // Enough files that the removal is still running when the window is told to close.
  for (int i = 0; i < 1500; ++i) {
    quenta::test::WriteFileBytes(install.folder() + L"\\res\\f" + std::to_wstring(i), "x");
  }
  // The report waits a little, so the progress page can be seen.
  ASSERT_TRUE(ApiScript("{\"path\":\"/statistics\",\"delay_ms\":2500,\"body\":\"{}\"}"));
  kit_test::Backdrop backdrop;
  uninstall::CMFrameWnd* frame = Open(install);
  // Kept apart from `frame`, which is gone once the finish button has been clicked.
  const HWND hwnd = *frame;

  // Page 1.
  RECT client = {};
  GetClientRect(hwnd, &client);
  // The fixed click points of the end-to-end test hold only for a client area of this size.
  EXPECT_EQ(560, client.right);
  EXPECT_EQ(380, client.bottom);
  EXPECT_EQ(0, frame->GetTabCurSel(L"ui.tab"));
  // The box starts ticked; it has to be cleared further down before the whole folder, data
  // included, can go.
  EXPECT_TRUE(frame->GetCheckBoxCheck(L"ui_ctrl_check_tabpage1_reserve"));
  EXPECT_TRUE(frame->GetRadioCheck(L"ui_tabpage1_radio_unstall"));
  EXPECT_EQ(uninstall::kWindowMarkerValue,
            reinterpret_cast<INT_PTR>(GetPropW(hwnd, uninstall::kWindowMarkerName)));
  EXPECT_EQ(CDuiString(L"请输入120字以内"),
            frame->GetCtrlText(L"ui_ctlr_Richedit_tabpage2_reason"));
  EXPECT_TRUE(Contains(frame->FindCtrl(L"ui_ctrl_check_tabpage1_reserve"), kKeepCheck));
  // The check box is as high as its box picture is drawn for (2 to 18 of 20), so the box and
  // the vertically centred label share one middle.
  EXPECT_EQ(20, frame->FindCtrl(L"ui_ctrl_check_tabpage1_reserve")->GetHeight());
  EXPECT_TRUE(Contains(frame->FindCtrl(L"ui_ctlr_btn_tabpage1_next"), kNextButton));
  // Each line under a choice ends clear of what the picture beside it paints.
  for (const wchar_t* line :
       {L"试试最新版本，可能会让您满意？", L"修复可解决大部分使用过程中出现的故障。",
        L"我们会继续努力改进产品，期待您再回来！"}) {
    auto* label = static_cast<CLabelUI*>(FindByText(frame->FindCtrl(L"ui.tab"), line));
    ASSERT_TRUE(label) << quenta::test::Narrow(line);
    CPaintManagerUI* pm = frame->GetPaintManager();
    HDC dc = pm->GetPaintDC();
    // The width depends on the font selected into the DC, so the label's own is put in for the
    // measurement. The DC belongs to the paint manager, so its old font goes back afterwards.
    HGDIOBJ old = SelectObject(dc, pm->GetFont(label->GetFont()));
    SIZE extent = {};
    GetTextExtentPoint32W(dc, line, static_cast<int>(wcslen(line)), &extent);
    SelectObject(dc, old);
    const RECT rc = label->GetPos();
    // Where the text really ends, not where its label does. With a left edge of 40, a padding of
    // 10 and a width of 200 it ends at 250.
    const int textRight = rc.left + label->GetTextPadding().left + extent.cx;
    const int painted = LeftmostPaintedX(pm, frame->FindCtrl(L"ui_image_tabpage1_info"),
                                         L"IDB_MFRAME_UNSTALL_INFO", rc.top, rc.bottom);
    // The comparison is with the first painted pixel, because the picture's transparent part may
    // lie under the label. Text ending at 250 needs the paint to begin at 258 or later.
    EXPECT_LE(textRight + 8, painted) << quenta::test::Narrow(line);
  }
  Shot(frame, L"uninstall_page1");

  // Page 2: the reason's colour follows the choice.
  ClickNamed(frame, L"ui_ctlr_btn_tabpage1_next", 0);
  EXPECT_EQ(1, frame->GetTabCurSel(L"ui.tab"));
  EXPECT_TRUE(Contains(frame->FindCtrl(L"ui_ctlr_btn_tabpage2_uninstall"), kUninstallButton));
  CComboUI* combo = frame->FindCombo(L"ui_ctrl_combo_tabpage2_reason");
  ASSERT_TRUE(combo);
  // The rows the combo shows selected: one at any time.
  auto selectedRows = [combo] {
    std::vector<int> rows;
    for (int i = 0; i < combo->GetCount(); ++i) {
      auto* item = static_cast<IListItemUI*>(combo->GetItemAt(i)->GetInterface(L"ListItem"));
      if (item != nullptr && item->IsSelected()) rows.push_back(i);
    }
    return rows;
  };
  // Before any pick: the placeholder the skin marks selected, in grey.
  EXPECT_EQ(0, combo->GetCurSel());
  EXPECT_EQ(CDuiString(L"--请选择--"), combo->GetText());
  EXPECT_EQ(std::vector<int>{0}, selectedRows());
  EXPECT_EQ(0xFF999999u, combo->GetListInfo()->dwSelectedTextColor);
  quenta::test::Pump(100);
  Shot(frame, L"uninstall_page2_start");
  // The order 2, 0, 1 shows the colour turning black for a real reason and grey again for the
  // placeholder. It ends on a real reason, which the rest of the test keeps.
  combo->SelectItem(2);
  EXPECT_EQ(0xFF000000u, combo->GetListInfo()->dwSelectedTextColor);
  EXPECT_EQ(std::vector<int>{2}, selectedRows());
  combo->SelectItem(0);
  EXPECT_EQ(0xFF999999u, combo->GetListInfo()->dwSelectedTextColor);
  combo->SelectItem(1);
  EXPECT_EQ(std::vector<int>{1}, selectedRows());
  // Typed here to show later that it stays on the machine: the report's remark must be empty.
  frame->SetCtrlText(L"ui_ctrl_edit_tabpage2_link", L"13800000000");
  quenta::test::Pump(100);
  Shot(frame, L"uninstall_page2");

  // A suite program running from the folder: the message, and the page stays.
  const std::string standin =
      quenta::test::ReadFileBytes(quenta::test::BuildPath(L"setup/installer/tenrik_standin.exe"));
  // The program has to run from inside the install folder, as the refusal concerns programs found
  // there.
  const std::wstring running = install.folder() + L"\\qvrdo.exe";
  ASSERT_TRUE(quenta::test::WriteFileBytes(running, standin));
  // The folder's name has a space, so the path is quoted. The text sits in its own string because
  // CreateProcessW may write to the buffer it is given.
  std::wstring command = L"\"" + running + L"\" --wait";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(running.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  // Only the process handle is needed later, to end the program and wait for it.
  CloseHandle(process.hThread);
  Sleep(300);
  ClickNamed(frame, L"ui_ctlr_btn_tabpage2_uninstall", 1);
  // Fatal, because the first prompt is read next.
  ASSERT_EQ(1u, Prompts().size());
  EXPECT_EQ(L"Quenta正在运行！", Prompts()[0].text);
  EXPECT_EQ(L"提示：", Prompts()[0].title);
  EXPECT_EQ(1, frame->GetTabCurSel(L"ui.tab"));
  EXPECT_FALSE(frame->removing());
  // The same message as the user sees it.
  quenta::ui::SetPromptFunctionForTesting(nullptr);
  // The real message box is modal, so the click below does not return until the box is closed. The
  // step is therefore set up beforehand; it takes the picture and then presses OK.
  kit_test::Steps steps({[&] {
    HWND box = FindWindowW(nullptr, L"提示：");
    RECT area = {};
    GetWindowRect(box, &area);
    InflateRect(&area, 12, 12);
    EXPECT_TRUE(quenta::test::SaveScreenshot(L"uninstall_running_message", area));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }});
  ClickNamed(frame, L"ui_ctlr_btn_tabpage2_uninstall", 1);
  quenta::ui::SetPromptFunctionForTesting(&RecordPrompt);
  // TerminateProcess returns before the process is gone, and the file of a running program cannot
  // be deleted, hence the wait. With the program still there, the next click on uninstall would be
  // refused again.
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hProcess);
  DeleteFileW(running.c_str());

  // Remove everything; closing is refused while the removal runs.
  frame->SelectTabItem(L"ui.tab", 0);
  // Clears the box, so the removal takes the user's data as well and the folder can disappear.
  ClickNamed(frame, L"ui_ctrl_check_tabpage1_reserve", 0);
  EXPECT_FALSE(frame->GetCheckBoxCheck(L"ui_ctrl_check_tabpage1_reserve"));
  // Goes straight to the second page; the choices made there earlier are still set.
  frame->SelectTabItem(L"ui.tab", 1);
  ClickNamed(frame, L"ui_ctlr_btn_tabpage2_uninstall", 1);
  EXPECT_EQ(2, frame->GetTabCurSel(L"ui.tab"));
  // On a loaded machine the removal can end within the click's pump; closing then would be
  // allowed and end the test's window, so the refusal is checked only while it runs.
  if (frame->removing()) {
    // SendMessageW returns only when the window has handled the message, so IsWindow tells at once
    // whether it refused. Both ways of closing are tried.
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(IsWindow(hwnd)) << "Alt+F4 and WM_CLOSE wait for the removal";
  } else {
    std::printf("the removal ended before the close requests; their refusal was not checked\n");
  }
  // Two waits follow each other: first the files, then the report. The server holds its answer for
  // 2500 ms and only 200 ms are pumped after the removal, so the progress page should still show.
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return !frame->removing(); }, 120000));
  quenta::test::Pump(200);
  EXPECT_EQ(2, frame->GetTabCurSel(L"ui.tab")) << "the report is still on its way";
  EXPECT_EQ(CDuiString(L"正在完成卸载……"),
            frame->GetCtrlText(L"ui_label_tabpage3_installprogress"));
  Shot(frame, L"uninstall_page3");

  // Tab 3 is the fourth page. It comes only after the report has ended.
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return frame->GetTabCurSel(L"ui.tab") == 3; }, 30000));
  EXPECT_TRUE(Contains(frame->FindCtrl(L"ui_ctlr_btn_tabpage4_uninstall_succ"), kFinishButton));
  EXPECT_EQ(CDuiString(L"卸载成功"), frame->GetCtrlText(L"ui_label_tabpage4_title"));
  Shot(frame, L"uninstall_page4");
  EXPECT_FALSE(FolderExists(install.folder()));
  EXPECT_FALSE(install.ProductKeyExists());
  const auto reports = Reports();
  // Exactly one: the two starts refused because of the running program must not have sent a
  // report.
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ("uninstall", reports[0].at("action"));
  EXPECT_EQ("1", reports[0].at("result"));
  EXPECT_EQ("2.0.4.1", reports[0].at("current_version"));
  EXPECT_EQ("", reports[0].at("remark")) << "what the user typed stays here";

  ClickNamed(frame, L"ui_ctlr_btn_tabpage4_uninstall_succ", 3);
  quenta::test::Pump(300);
  EXPECT_FALSE(IsWindow(hwnd));
}

// The job's and the report's messages can come from any program: on page 1, while the removal
// runs, while its report is on its way and after the end they change nothing. Only the window's
// own job and report move it on, and only one report is sent.
TEST_F(WizardScreens, MessagesFromAnotherProgramMoveNothing) {
  ScratchInstall install;
  install.WriteTree();
  for (int i = 0; i < 1500; ++i) {
    quenta::test::WriteFileBytes(install.folder() + L"\\res\\f" + std::to_wstring(i), "x");
  }
  // Taken before any message is posted, to show that a claimed finish removes no file.
  const auto before = ScratchInstall::Listing(install.folder());
  ASSERT_TRUE(ApiScript("{\"path\":\"/statistics\",\"delay_ms\":8000,\"body\":\"{}\"}"));
  kit_test::Backdrop backdrop;
  uninstall::CMFrameWnd* frame = Open(install);
  const HWND hwnd = *frame;
  CProgressUI* bar = frame->FindProgress(L"ui_progress_tabpage3_uninstall");
  ASSERT_TRUE(bar);
  // Posts a progress of 99 out of 100, a successful finish and a sent report, each from another
  // process, and pumps so the window sees them. If believed, they would move the bar or the page.
  // A failing ASSERT in here leaves only the lambda, not the test.
  auto postAll = [&] {
    const UINT removed = static_cast<UINT>(setup::UninstallResult::kRemoved);
    ASSERT_TRUE(quenta::test::PostFromAnotherProcess(hwnd, setup::WM_UNINSTALL_PROGRESS, 99, 100));
    ASSERT_TRUE(quenta::test::PostFromAnotherProcess(hwnd, setup::WM_UNINSTALL_FINISH, removed, 0));
    ASSERT_TRUE(quenta::test::PostFromAnotherProcess(hwnd, uninstall::WM_UNINSTALL_REPORTED, 1, 0));
    quenta::test::Pump(300);
  };

  // First round: nothing has been started, so the bar, the label, the log and the files must be
  // untouched.
  postAll();
  EXPECT_EQ(0, frame->GetTabCurSel(L"ui.tab"));
  EXPECT_EQ(0, bar->GetValue());
  EXPECT_EQ(L"", std::wstring(frame->GetCtrlText(L"ui_label_tabpage3_installprogress")));
  EXPECT_TRUE(Reports().empty()) << "nothing was removed, nothing is reported";
  EXPECT_EQ(before, ScratchInstall::Listing(install.folder()));

  RealClickNamed(frame, L"ui_ctlr_btn_tabpage1_next", 0);
  ASSERT_EQ(1, frame->GetTabCurSel(L"ui.tab"));
  RealClickNamed(frame, L"ui_ctlr_btn_tabpage2_uninstall", 1);
  ASSERT_EQ(2, frame->GetTabCurSel(L"ui.tab"));
  if (frame->removing()) {
    postAll();
    // Asked again because the removal may have ended while the messages were pumped. Its own
    // report could then already be logged, and the check for an empty log would fail for a good
    // reason.
    if (frame->removing()) {
      EXPECT_EQ(2, frame->GetTabCurSel(L"ui.tab"));
      EXPECT_TRUE(Reports().empty());
    }
  } else {
    std::printf("the removal ended before the posts; only the report's wait was checked\n");
  }
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return !frame->removing(); }, 120000));
  quenta::test::Pump(200);
  // The report waits at the service: its end is the frame's own word, not a message's.
  ASSERT_EQ(2, frame->GetTabCurSel(L"ui.tab"));
  // Second stage: the server holds its answer for 8000 ms, which leaves time to post a false
  // finish and a false report result while the real one is awaited.
  postAll();
  EXPECT_EQ(2, frame->GetTabCurSel(L"ui.tab"));
  EXPECT_EQ(CDuiString(L"正在完成卸载……"),
            frame->GetCtrlText(L"ui_label_tabpage3_installprogress"));

  ASSERT_TRUE(quenta::test::PumpUntil([&] { return frame->GetTabCurSel(L"ui.tab") == 3; }, 30000));
  // Last round, on the final page: a late message must neither change the title nor start another
  // report.
  postAll();
  EXPECT_EQ(3, frame->GetTabCurSel(L"ui.tab"));
  EXPECT_EQ(CDuiString(L"卸载成功"), frame->GetCtrlText(L"ui_label_tabpage4_title"));
  // Gives a second report, if one was wrongly started, time to reach the log before the count.
  quenta::test::Pump(500);
  EXPECT_EQ(1u, Reports().size()) << "one removal, one report";
  frame->CloseFrame(IDCANCEL);
  quenta::test::Pump(300);
  EXPECT_FALSE(IsWindow(hwnd));
}

// The registered folder is the parent of the client's folder. The job must refuse it, the wizard
// must end on its failure page, and the failure must still be reported.
TEST_F(WizardScreens, ARefusedFolderEndsWithAFailureAndAFailedReport) {
  ScratchInstall install;
  install.WriteTree();
  // Taken from the scratch root, so it covers the desktop, start-menu and Quick Launch shortcuts
  // as well as the client's files. The equal listing at the end shows that a refusal removes none
  // of them.
  const auto before = ScratchInstall::Listing(install.root());
  // Must come before the window is opened, so that the wizard works with this path.
  install.Register(install.root());  // holds no program of the product
  kit_test::Backdrop backdrop;
  uninstall::CMFrameWnd* frame = Open(install);
  const HWND hwnd = *frame;
  ClickNamed(frame, L"ui_ctlr_btn_tabpage1_next", 0);
  ClickNamed(frame, L"ui_ctlr_btn_tabpage2_uninstall", 1);
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return frame->GetTabCurSel(L"ui.tab") == 3; }, 30000));
  EXPECT_EQ(setup::UninstallResult::kUnsafeFolder, frame->result());
  EXPECT_EQ(CDuiString(L"卸载失败"), frame->GetCtrlText(L"ui_label_tabpage4_title"));
  Shot(frame, L"uninstall_page4_refused");
  EXPECT_EQ(before, ScratchInstall::Listing(install.root()));
  const auto reports = Reports();
  ASSERT_EQ(1u, reports.size());
  // A refused removal is reported too, with the result 0.
  EXPECT_EQ("0", reports[0].at("result"));
  frame->CloseFrame(IDCANCEL);
  quenta::test::Pump(300);
  EXPECT_FALSE(IsWindow(hwnd));
}

// --- setup.exe -ss, then the installed uninstall.exe through its pages ---

struct WizardWindow {
  HWND hwnd = nullptr;
  DWORD pid = 0;
};

// EnumWindows goes on while this returns TRUE, so FALSE stops it at the first visible window of
// the wizard's class. When none fits, the structure keeps its null handle, and the caller takes
// that as a sign to try again.
BOOL CALLBACK FindWizard(HWND hwnd, LPARAM lParam) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (wcscmp(name, L"MVINSTALL") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  auto* found = reinterpret_cast<WizardWindow*>(lParam);
  found->hwnd = hwnd;
  GetWindowThreadProcessId(hwnd, &found->pid);
  return FALSE;
}

// Posts a click at a client point of a window in another process. The caller cannot pump that
// window's messages, so a fixed pause gives it time to act and to change its page before the next
// click.
void ClickAt(HWND hwnd, POINT pt) {
  const LPARAM at = MAKELPARAM(pt.x, pt.y);
  PostMessageW(hwnd, WM_MOUSEMOVE, 0, at);
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
  Sleep(700);
}

// Returns the program's exit code, 0xFFFFFFFF when it could not be started, and STILL_ACTIVE (259)
// when it is still running after `ms`. It is not ended in that case. Callers compare with 0, so
// both failures show.
DWORD RunAndWait(const std::wstring& program, const std::wstring& arguments, DWORD ms) {
  std::wstring command = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 0xFFFFFFFF;
  }
  CloseHandle(process.hThread);
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, ms) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  }
  CloseHandle(process.hProcess);
  return code;
}

std::wstring RunValue(const wchar_t* name) {
  quenta::ScopedRegKey run;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, quenta::product::kRunKey, 0,
                    KEY_READ | quenta::product::kProductView, run.receive()) != ERROR_SUCCESS) {
    return L"<none>";
  }
  std::wstring value;
  return ReadRegString(run.get(), name, &value) ? value : L"<none>";
}

// Installs and removes the real product on this machine, using its own registry key and the user's
// actual desktop and menu folders. It therefore runs only on the test screen. The steps build on
// each other: install, start the uninstaller, click through its pages, then look for remains.
TEST(WizardEndToEnd, SetupThenUninstallLeavesNothingBehind) {
  if (!quenta::test::OnScreenshotHost()) GTEST_SKIP() << "the wizard is tested on the test screen";
  ASSERT_GT(quenta::net::test::ApiServerPort(), 0);
  ASSERT_TRUE(ApiControl(L"/_reset"));
  // The programs reach the test server through the documented override.
  SetEnvironmentVariableW(L"QUENTA_API_BASE", quenta::net::test::ApiServerUrl(L"").c_str());

  // Started after the variable is set, because a child process takes its copy of the environment
  // when it starts. The uninstaller further down gets the address the same way.
  ASSERT_EQ(0u, RunAndWait(quenta::test::BuildPath(L"setup/installer/setup.exe"), L"-ss", 120000));
  std::wstring folder;
  // The folder is read from the registry and not assumed, so the later checks look where setup
  // really installed.
  ASSERT_TRUE(quenta::product::ReadUninstallKeyValue(L"qvpc", L"InstallPath", &folder));
  ASSERT_TRUE(FileExists(folder + L"\\uninstall.exe"));
  std::wstring uninstallString;
  quenta::product::ReadUninstallKeyValue(L"qvpc", L"UninstallString", &uninstallString);
  EXPECT_EQ(L"\"" + folder + L"\\uninstall.exe\"", uninstallString);
  std::wstring desktop, programs, quickLaunch;
  ASSERT_TRUE(setup::GetDesktopDir(&desktop));
  ASSERT_TRUE(setup::GetCommonProgramsDir(&programs));
  ASSERT_TRUE(setup::GetQuickLaunchDir(&quickLaunch));
  // These checks give the ones at the end their meaning: what is missing afterwards was there
  // before.
  EXPECT_TRUE(FileExists(desktop + L"\\Quenta.lnk"));
  EXPECT_TRUE(FolderExists(programs + L"\\Quenta"));
  EXPECT_NE(L"<none>", RunValue(L"tenrik"));

  // The started program ends while the wizard's window belongs to another process. A running
  // program's file cannot be deleted, so the wizard must not run from the folder it removes. That
  // is why the window is searched for by its class below and not through the first process.
  EXPECT_EQ(0u, RunAndWait(folder + L"\\uninstall.exe", L"", 30000)) << "relocates and ends";
  WizardWindow wizard;
  for (int waited = 0; waited < 30000 && !wizard.hwnd; waited += 100) {
    Sleep(100);
    EnumWindows(FindWizard, reinterpret_cast<LPARAM>(&wizard));
  }
  ASSERT_TRUE(wizard.hwnd);
  // Opened while the wizard is still running, so that its end can be waited for later; by then the
  // process id may no longer be valid. Waiting needs only SYNCHRONIZE.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, wizard.pid);
  Sleep(800);
  ClickAt(wizard.hwnd, kKeepCheck);  // remove everything
  ClickAt(wizard.hwnd, kNextButton);
  ClickAt(wizard.hwnd, kUninstallButton);
  // The wizard runs on its own, so its progress is seen by polling: up to 60 s until the folder is
  // gone. A folder that stays ends the loop too and fails the check below.
  for (int waited = 0; waited < 60000 && FolderExists(folder); waited += 200) Sleep(200);
  EXPECT_FALSE(FolderExists(folder));
  // The report follows the removal, so the log is asked until the first one appears, for up to 30
  // s.
  size_t reports = 0;
  for (int waited = 0; waited < 30000 && reports == 0; waited += 200) {
    Sleep(200);
    reports = Reports().size();
  }
  // The log entry shows only that the request arrived. The pause lets the wizard take the answer
  // and show its last page, which both the picture and the finish click need.
  Sleep(1000);
  RECT area = {};
  GetWindowRect(wizard.hwnd, &area);
  InflateRect(&area, 12, 12);
  EXPECT_TRUE(quenta::test::SaveScreenshot(L"uninstall_real_program_finished", area));
  ClickAt(wizard.hwnd, kFinishButton);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 20000)) << "卸载完成 ends the program";
  CloseHandle(process);

  // Looked at only after the process has ended, when the uninstaller can change nothing more.
  EXPECT_FALSE(FileExists(desktop + L"\\Quenta.lnk"));
  EXPECT_FALSE(FolderExists(programs + L"\\Quenta"));
  EXPECT_FALSE(FileExists(quickLaunch + L"\\User Pinned\\TaskBar\\Quenta.lnk"));
  EXPECT_FALSE(quenta::product::OpenUninstallKey(L"qvpc", KEY_READ).valid());
  EXPECT_EQ(L"<none>", RunValue(L"tenrik"));
  EXPECT_EQ(L"<none>", RunValue(L"qvpc"));
  const auto sent = Reports();
  // Counted again at the end, since the polling stopped at the first report and a second one would
  // have gone unnoticed.
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("uninstall", sent[0].at("action"));
  EXPECT_EQ("1", sent[0].at("result"));
  EXPECT_EQ("2.0.4.1", sent[0].at("current_version"));
  // Removes the override, so programs started by later tests do not inherit it.
  SetEnvironmentVariableW(L"QUENTA_API_BASE", nullptr);
}

}  // namespace
