// The install wizard in real windows on the test screen: the start page from the registered
// product, the custom install's folder refusal, the licence, progress and finish pages, closing
// while the job runs, and the whole quick install clicked through with the stand-in payload.
// The program carries the installer's resources (skin, stand-in payload, licence, strings).
// Prompts, the folder dialog and the process exit go through the wizard's seams.
#include "setup/installer/wizard_window.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extra_controls/UIExtraControls.h"
#include "foundation/core/process_util.h"
#include "foundation/product/product_registry.h"
#include "setup/common/module_controller.h"
#include "setup/common/setup_paths.h"
#include "setup/installer/folder_security.h"
#include "setup/installer/setup_app.h"
#include "setup/installer/tests/setup_test_util.h"
#include "setup/installer/wizard_rules.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"

namespace setup {
namespace {

using DuiLib::CControlUI;
using quenta::product::kProductView;
using quenta::product::kUninstallRoot;
using quenta::product::ProductUninstallKey;
using quenta::product::WriteRegString;
using quenta::test::ReadFileBytes;
using quenta::test::ScopedTempDir;
using test::FileExists;

struct Prompt {
  std::wstring text;
  std::wstring caption;
  UINT type;
  HWND owner;
};
std::vector<Prompt> g_prompts;
int g_answer = IDYES;
std::vector<UINT> g_exits;

int RecordPrompt(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  g_prompts.push_back({text, caption, type, owner});
  return (type & MB_TYPEMASK) == MB_YESNO ? g_answer : IDOK;
}
void RecordExit(UINT code) { g_exits.push_back(code); }

std::wstring ResourceString(int id) {
  const wchar_t* text = nullptr;
  const int n = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 ? std::wstring(text, n) : std::wstring();
}

// One wizard window as the program makes it; closed (without questions) when it goes.
class Wizard {
 public:
  Wizard() : frame_(new CMFrameWnd()) {
    hwnd_ = frame_->Create(nullptr, L"Quenta安装程序", 0x96C80000, 0, 0, 0, 558, 410);
    if (hwnd_ != nullptr) {
      frame_->CenterWindow();
      quenta::test::Pump(300);
    }
  }
  ~Wizard() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    quenta::test::Pump(50);  // the quit message the window's end posts
  }
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

  bool open() const { return IsWindow(hwnd_) != FALSE; }
  HWND hwnd() const { return hwnd_; }
  CMFrameWnd& frame() { return *frame_; }
  int page() { return frame_->GetTabCurSel(L"ui.tab"); }
  void Click(const wchar_t* name) {
    CControlUI* control = frame_->FindCtrl(name);
    ASSERT_NE(control, nullptr) << quenta::test::Narrow(name);
    kit_test::Click(hwnd_, control);
    quenta::test::Pump(100);
  }
  // The mouse itself on the named control.
  void RealClick(const wchar_t* name) {
    CControlUI* control = frame_->FindCtrl(name);
    ASSERT_NE(control, nullptr) << quenta::test::Narrow(name);
    kit_test::RealClick(hwnd_, control);
    quenta::test::Pump(300);
  }
  void Shot(const wchar_t* name) {
    if (quenta::test::OnScreenshotHost()) {
      EXPECT_TRUE(quenta::test::SaveScreenshot(name, quenta::test::AreaAround(hwnd_, 12)));
    }
  }

 private:
  CMFrameWnd* frame_;  // deletes itself with its window
  HWND hwnd_ = nullptr;
};

class WizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CUIModuleController::Instance()->Init(GetModuleHandleW(nullptr));
    quenta::ui::UseControllerSubject<CUIModuleController>();
    DuiLib::RegisterExtraControls();
    kit_test::LoadTestSkin();
    SetPromptFunctionForTesting(&RecordPrompt);
    SetExitFunctionForTesting(&RecordExit);
  }
  void SetUp() override {
    g_prompts.clear();
    g_exits.clear();
    g_answer = IDYES;
    default_ = DefaultInstallFolderOf(*CUIModuleController::Instance());
    test::RemoveInstallTraces(default_);
    Reload();
  }
  void TearDown() override { test::RemoveInstallTraces(default_); }

  // The controller reads the registered product again, as the program does at start-up.
  static void Reload() {
    CUIModuleController& controller = *CUIModuleController::Instance();
    *controller.mutable_product() = quenta::product::ProductInfo();
    controller.LoadInstalledProduct();
  }
  // Registers the product "qvpc" in `folder` with `version`; with `client` the folder holds a
  // launcher.
  void RegisterInstalled(const std::wstring& folder, const std::wstring& version, bool client) {
    CreateDirectoryW(folder.c_str(), nullptr);
    if (client) {
      ASSERT_TRUE(quenta::test::WriteFileBytes(folder + L"\\tenrik.exe", "MZ"));
    }
    HKEY key = nullptr;
    const std::wstring path = std::wstring(kUninstallRoot) + L"\\" + ProductUninstallKey;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | kProductView, nullptr, &key, nullptr));
    WriteRegString(key, L"DisplayName", L"Quenta");
    WriteRegString(key, L"DisplayVersion", version);
    WriteRegString(key, L"InstallPath", folder);
    RegCloseKey(key);
    Reload();
  }

  std::wstring default_;
  ScopedTempDir temp_;
};

TEST_F(WizardTest, StartPageFollowsTheRegisteredProduct) {
  const std::wstring setupVersion = ResourceString(kIdsNewestVersion);
  ASSERT_FALSE(setupVersion.empty());
  struct Case {
    const char* label;
    const wchar_t* version;
    bool client;
    int page;
    bool nextEnabled;
    const wchar_t* shot;
  } cases[] = {
      {"newer installed: refused", L"999.0.0.0", true, kPageVersion, false,
       L"setup_wizard_version_refused"},
      {"older installed: version page", L"0.9.0.1", true, kPageVersion, true,
       L"setup_wizard_version"},
      {"registered path without files", L"0.9.0.1", false, kPageWelcome, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::RemoveInstallTraces(default_);
    const std::wstring folder = temp_.Join(L"installed");
    quenta::test::RemoveTree(folder);
    RegisterInstalled(folder, c.version, c.client);
    Wizard wizard;
    ASSERT_TRUE(wizard.open());
    EXPECT_EQ(c.page, wizard.page());
    if (c.page == kPageVersion) {
      EXPECT_EQ(VersionHintText(c.version, setupVersion, c.nextEnabled),
                std::wstring(wizard.frame().GetCtrlText(L"ui_ctrl_Text_tabpage6_hint")));
      CControlUI* next = wizard.frame().FindCtrl(L"ui.ctrl.tabpage6.btn.next");
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(c.nextEnabled, next->IsEnabled());
      EXPECT_EQ(36, next->GetHeight());
      EXPECT_TRUE(wizard.frame().IsCtrlVisible(L"ui_ctrl_VerticalLayout_tabpage6"));
      // The current product's folder is offered again.
      EXPECT_EQ(folder,
                std::wstring(wizard.frame().GetCtrlText(L"ui_ctlr_edit_tabpage3_installdir")));
      EXPECT_TRUE(wizard.frame().GetRadioCheck(L"ui.setcenter.radio.update.install"));
    } else {
      EXPECT_EQ(default_,
                std::wstring(wizard.frame().GetCtrlText(L"ui_ctlr_edit_tabpage3_installdir")));
    }
    EXPECT_EQ(reinterpret_cast<HANDLE>(kWizardMarkerValue),
              GetPropW(wizard.hwnd(), kWizardMarkerProperty));
    if (c.shot != nullptr) wizard.Shot(c.shot);
  }
}

TEST_F(WizardTest, TheVersionPageRadiosAreOneGroup) {
  const std::wstring folder = temp_.Join(L"installed");
  RegisterInstalled(folder, L"0.9.0.1", true);
  Wizard wizard;
  ASSERT_EQ(kPageVersion, wizard.page());
  wizard.Click(L"ui.setcenter.radio.new.install");
  EXPECT_TRUE(wizard.frame().GetRadioCheck(L"ui.setcenter.radio.new.install"));
  EXPECT_FALSE(wizard.frame().GetRadioCheck(L"ui.setcenter.radio.update.install"));
  wizard.Click(L"ui.setcenter.radio.update.install");
  EXPECT_FALSE(wizard.frame().GetRadioCheck(L"ui.setcenter.radio.new.install"));
  // Confirming the update install keeps the installed folder and locks it.
  wizard.Click(L"ui.ctrl.tabpage6.btn.next");
  EXPECT_EQ(kPageCustom, wizard.page());
  EXPECT_TRUE(wizard.frame().update_install());
  EXPECT_FALSE(wizard.frame().FindCtrl(L"ui_ctlr_edit_tabpage3_installdir")->IsEnabled());
  EXPECT_FALSE(wizard.frame().IsCtrlVisible(L"ui_ctlr_btn_tabpage3_return"));
  EXPECT_TRUE(wizard.frame().IsCtrlVisible(L"ui_ctlr_btn_tabpage3_return_1"));
  wizard.Click(L"ui_ctlr_btn_tabpage3_return_1");
  EXPECT_EQ(kPageVersion, wizard.page());
}

TEST_F(WizardTest, AFolderOnADriveThatIsNotFixedIsRefusedBeforeAnythingHappens) {
  const std::wstring folder = temp_.Join(L"installed");
  RegisterInstalled(folder, L"0.9.0.1", true);
  Wizard wizard;
  ASSERT_EQ(kPageVersion, wizard.page());
  // The fresh install, which replaces the installed folder.
  wizard.Click(L"ui.setcenter.radio.new.install");
  wizard.Click(L"ui.ctrl.tabpage6.btn.next");
  ASSERT_EQ(kPageCustom, wizard.page());
  EXPECT_EQ(default_,
            std::wstring(wizard.frame().GetCtrlText(L"ui_ctlr_edit_tabpage3_installdir")));
  wizard.Shot(L"setup_wizard_custom");
  // The folder's edit and the page's buttons are 36 high, not a line of text.
  for (const wchar_t* name : {L"ui_ctlr_edit_tabpage3_installdir",
                              L"ui_ctlr_btn_tabpage3_browsedir", L"ui_ctlr_btn_tabpage3_return",
                              L"ui_ctlr_btn_tabpage3_return_1", L"ui_ctlr_btn_tabpage3_install"}) {
    SCOPED_TRACE(testing::Message() << name);
    CControlUI* button = wizard.frame().FindCtrl(name);
    ASSERT_NE(button, nullptr);
    if (button->IsVisible()) {
      EXPECT_EQ(36, button->GetHeight());
    }
  }

  struct Case {
    const wchar_t* text;
    const wchar_t* shown;  // the edit afterwards
  } cases[] = {
      {L"X:\\Tools", L"X:\\Tools\\qvpc"},  // no such drive: not a fixed one
      {L"Cache\\qvpc", L"Cache\\qvpc"},    // relative
      {L"C:qvpc", L"C:qvpc"},              // relative to drive C's current folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(quenta::test::Narrow(c.text));
    g_prompts.clear();
    wizard.frame().SetCtrlText(L"ui_ctlr_edit_tabpage3_installdir", c.text);
    wizard.Click(L"ui_ctlr_btn_tabpage3_install");
    ASSERT_EQ(1u, g_prompts.size());
    EXPECT_EQ(L"安装路径错误，请重新选择。", g_prompts[0].text);
    EXPECT_EQ(L"安装提示：", g_prompts[0].caption);
    EXPECT_EQ(wizard.hwnd(), g_prompts[0].owner);
    EXPECT_EQ(c.shown,
              std::wstring(wizard.frame().GetCtrlText(L"ui_ctlr_edit_tabpage3_installdir")));
    // Nothing deleted, nothing started.
    EXPECT_EQ(kPageCustom, wizard.page());
    EXPECT_FALSE(wizard.frame().job_running());
    EXPECT_TRUE(wizard.frame().job().install_folder().empty());
    EXPECT_TRUE(FileExists(folder + L"\\tenrik.exe"));
  }

  // A well-formed folder on a volume without access lists (FAT32, exFAT): said, not installed.
  SetVolumeCheckForTesting(+[](const std::wstring&) { return false; });
  g_prompts.clear();
  wizard.frame().SetCtrlText(L"ui_ctlr_edit_tabpage3_installdir", default_.c_str());
  wizard.Click(L"ui_ctlr_btn_tabpage3_install");
  SetVolumeCheckForTesting(nullptr);
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_EQ(std::wstring(kNoAccessListsMessage), g_prompts[0].text);
  EXPECT_EQ(kPageCustom, wizard.page());
  EXPECT_FALSE(wizard.frame().job_running());
  EXPECT_TRUE(FileExists(folder + L"\\tenrik.exe"));
}

// The fresh install over an installed client: the folder is checked first, the installed folder
// goes only inside the job, and the new one is filled.
TEST_F(WizardTest, AFreshInstallReplacesTheInstalledFolder) {
  const std::wstring folder = temp_.Join(L"installed");
  RegisterInstalled(folder, L"0.9.0.1", true);
  ASSERT_TRUE(quenta::test::WriteFileBytes(folder + L"\\user.db", "old"));
  Wizard wizard;
  ASSERT_EQ(kPageVersion, wizard.page());
  wizard.Click(L"ui.setcenter.radio.new.install");
  wizard.Click(L"ui.ctrl.tabpage6.btn.next");
  ASSERT_EQ(kPageCustom, wizard.page());
  wizard.Click(L"ui_ctrl_check_tabpage3_createtaskbars");  // one option off
  wizard.Click(L"ui_ctlr_btn_tabpage3_install");
  EXPECT_TRUE(g_prompts.empty());
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return wizard.page() == kPageFinish; }, 60000));
  EXPECT_FALSE(test::FolderExists(folder));
  EXPECT_TRUE(FileExists(default_ + L"\\tenrik.exe"));
  EXPECT_EQ(default_, test::ReadProductValue(L"InstallPath"));
  std::wstring quickLaunch;
  ASSERT_TRUE(GetQuickLaunchDir(&quickLaunch));
  EXPECT_FALSE(FileExists(quickLaunch + L"\\User Pinned\\TaskBar\\Quenta.lnk"));
}

TEST_F(WizardTest, TheLicenceLosesItsMarkAndGetsItsTitle) {
  Wizard wizard;
  ASSERT_EQ(kPageWelcome, wizard.page());
  wizard.Shot(L"setup_wizard_welcome");
  wizard.Click(L"ui_ctlr_btn_protocol_show");
  ASSERT_EQ(kPageLicence, wizard.page());
  DuiLib::CRichEditUI* edit = wizard.frame().FindRichEdit(L"ui_ctlr_richedit_tabpage2_content");
  ASSERT_NE(edit, nullptr);
  const std::wstring text = edit->GetText().GetData();
  ASSERT_FALSE(text.empty());
  EXPECT_NE(0xFEFF, text[0]);
  EXPECT_EQ(0u, text.find(L"用户许可及服务协议"));
  long from = -1, to = -1;
  edit->GetSel(from, to);
  EXPECT_EQ(0, from);  // the caret waits at the start
  EXPECT_EQ(0, to);
  wizard.Shot(L"setup_wizard_licence");
  wizard.Click(L"ui.tabpage2.btn.enter");
  EXPECT_EQ(kPageWelcome, wizard.page());

  // Without the agreement nothing installs.
  wizard.Click(L"ui_ctrl_check_tabpage1_agree");
  EXPECT_FALSE(wizard.frame().GetCheckBoxCheck(L"ui_ctrl_check_tabpage1_agree"));
  wizard.Click(L"ui_ctlr_btn_tabpage1_installnow");
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_EQ(L"请勾选许可协议", g_prompts[0].text);
  EXPECT_EQ(kPageWelcome, wizard.page());
  EXPECT_FALSE(wizard.frame().job_running());
}

// The job's messages can come from any program: without a running job, and after the job
// ended, they change nothing; the finish page shows the job's own result.
TEST_F(WizardTest, ProgressAndFailurePages) {
  Wizard wizard;
  DuiLib::CProgressUI* bar = wizard.frame().FindProgress(L"ui_progress_tabpage4_install");
  ASSERT_NE(bar, nullptr);
  const std::wstring idleLabel(wizard.frame().GetCtrlText(L"ui_label_tabpage4_installprogress"));
  ASSERT_TRUE(quenta::test::PostFromAnotherProcess(wizard.hwnd(), WM_INSTALL_PROGRESS, 2, 3));
  ASSERT_TRUE(quenta::test::PostFromAnotherProcess(wizard.hwnd(), WM_INSTALL_FINISH, 0, 0));
  ASSERT_TRUE(quenta::test::PostFromAnotherProcess(wizard.hwnd(), WM_INSTALL_FINISH, 1, 0));
  quenta::test::Pump(200);
  EXPECT_EQ(kPageWelcome, wizard.page());
  EXPECT_EQ(0, bar->GetValue());
  EXPECT_EQ(idleLabel,
            std::wstring(wizard.frame().GetCtrlText(L"ui_label_tabpage4_installprogress")));

  // A real job that fails: an installed file (the payload's fourth) is held open, so the
  // upgrade cannot replace it. It ends on the failure page, without the way into the product.
  const std::wstring folder = temp_.Join(L"held");
  RegisterInstalled(folder, L"1.0.0.1", true);
  ASSERT_TRUE(quenta::test::WriteFileBytes(folder + L"\\secure", "old"));
  HANDLE held = CreateFileW((folder + L"\\secure").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  wizard.frame().SetCtrlText(L"ui_ctlr_edit_tabpage3_installdir", folder.c_str());
  kit_test::Click(wizard.hwnd(), wizard.frame().FindCtrl(L"ui_ctlr_btn_tabpage1_installnow"));
  ASSERT_TRUE(wizard.frame().job_running());
  // Every message but the job's end is handled, so the progress page shows where it got to.
  MSG finish = {};
  const ULONGLONG until = GetTickCount64() + 60000;
  while (GetTickCount64() < until) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    if (msg.hwnd == wizard.hwnd() && msg.message == WM_INSTALL_FINISH) {
      finish = msg;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  CloseHandle(held);
  ASSERT_EQ(finish.message, WM_INSTALL_FINISH);
  EXPECT_EQ(kPageProgress, wizard.page());
  EXPECT_GT(bar->GetValue(), 0) << "the job's own progress arrived";
  EXPECT_EQ(0u, std::wstring(wizard.frame().GetCtrlText(L"ui_label_tabpage4_installprogress"))
                    .find(L"安装进度："));
  wizard.Shot(L"setup_wizard_progress");
  DispatchMessageW(&finish);
  EXPECT_EQ(kPageFinish, wizard.page());
  auto failurePage = [&] {
    EXPECT_EQ(L"安装未能完成",
              std::wstring(wizard.frame().GetCtrlText(L"ui_label_tabpage5_result")));
    EXPECT_FALSE(wizard.frame().IsCtrlVisible(L"ui_ctlr_btn_tabpage5_confirm"));
    EXPECT_TRUE(wizard.frame().IsCtrlVisible(L"ui_ctlr_btn_tabpage5_close"));
  };
  failurePage();
  // A success posted after the end is stale: the page stays as the job left it.
  ASSERT_TRUE(quenta::test::PostFromAnotherProcess(wizard.hwnd(), WM_INSTALL_FINISH, 0, 0));
  quenta::test::Pump(200);
  failurePage();
  wizard.Shot(L"setup_wizard_failure");
  wizard.Click(L"ui_ctlr_btn_tabpage5_close");
  EXPECT_TRUE(quenta::test::PumpUntil([&] { return !wizard.open(); }, 2000));
  EXPECT_TRUE(g_prompts.empty());  // the finish page closes without asking
}

TEST_F(WizardTest, ClosingAsksAndWaitsForARunningJob) {
  Wizard wizard;
  ASSERT_EQ(kPageWelcome, wizard.page());
  // Alt+F4 asks as the close button does; "no" keeps the wizard.
  g_answer = IDNO;
  SendMessageW(wizard.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_EQ(L"是否退出安装程序", g_prompts[0].text);
  EXPECT_EQ(L"提示", g_prompts[0].caption);
  EXPECT_TRUE(wizard.open());

  // While the job extracts, "yes" lets the job end first: the window stays until it finished.
  g_answer = IDYES;
  wizard.Click(L"ui_ctlr_btn_tabpage1_installnow");
  ASSERT_TRUE(wizard.frame().job_running());
  SendMessageW(wizard.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(2u, g_prompts.size());
  EXPECT_TRUE(wizard.open());
  EXPECT_TRUE(quenta::test::PumpUntil([&] { return !wizard.open(); }, 60000));
  EXPECT_TRUE(FileExists(default_ + L"\\tenrik.exe"));
  EXPECT_EQ(default_, test::ReadProductValue(L"InstallPath"));
}

// A folder the job refuses (here: its volume keeps no access lists) is named in a box, and the
// install ends on the failure page with nothing extracted.
TEST_F(WizardTest, ARefusedInstallFolderIsExplainedInABox) {
  Wizard wizard;
  ASSERT_EQ(kPageWelcome, wizard.page());
  g_prompts.clear();
  SetVolumeCheckForTesting(+[](const std::wstring&) { return false; });
  wizard.Click(L"ui_ctlr_btn_tabpage1_installnow");
  EXPECT_EQ(default_, wizard.frame().job().install_folder());
  const bool finished =
      quenta::test::PumpUntil([&] { return wizard.page() == kPageFinish; }, 60000);
  SetVolumeCheckForTesting(nullptr);
  ASSERT_TRUE(finished);
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_EQ(std::wstring(kNoAccessListsMessage), g_prompts[0].text);
  EXPECT_EQ(wizard.hwnd(), g_prompts[0].owner);
  EXPECT_EQ(L"安装未能完成", std::wstring(wizard.frame().GetCtrlText(L"ui_label_tabpage5_result")));
  EXPECT_EQ(L"安装目录未能通过安全检查，请重新运行安装程序并选择其他文件夹。",
            std::wstring(wizard.frame().GetCtrlText(L"ui_label_tabpage5_hint")));
  // Nothing registered (an earlier test's files may still lie in the folder).
  EXPECT_EQ(L"<missing>", test::ReadProductValue(L"DisplayName"));
  wizard.Shot(L"setup_wizard_refused_folder");
}

TEST_F(WizardTest, QuickInstallClickedThrough) {
  Wizard wizard;
  ASSERT_EQ(kPageWelcome, wizard.page());
  wizard.Click(L"ui_ctlr_btn_tabpage1_installnow");
  EXPECT_TRUE(wizard.frame().job_running());
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return wizard.page() == kPageFinish; }, 60000));
  EXPECT_EQ(L"安装进度：100%",
            std::wstring(wizard.frame().GetCtrlText(L"ui_label_tabpage4_installprogress")));
  EXPECT_EQ(L"恭喜您已安装成功",
            std::wstring(wizard.frame().GetCtrlText(L"ui_label_tabpage5_result")));
  wizard.Shot(L"setup_wizard_finish");

  // What the silent road gives: files, registration, shortcuts, autorun.
  const std::wstring launcher = default_ + L"\\tenrik.exe";
  EXPECT_TRUE(FileExists(launcher));
  EXPECT_TRUE(FileExists(default_ + L"\\uninstall.exe"));
  EXPECT_TRUE(FileExists(default_ + L"\\secure"));
  EXPECT_TRUE(FileExists(default_ + L"\\LICENSE\\licence.txt"));
  EXPECT_EQ(L"Quenta", test::ReadProductValue(L"DisplayName"));
  EXPECT_EQ(ResourceString(kIdsNewestVersion), test::ReadProductValue(L"DisplayVersion"));
  EXPECT_EQ(default_, test::ReadProductValue(L"InstallPath"));
  EXPECT_EQ(launcher, test::ReadProductValue(L"DisplayIcon"));
  EXPECT_EQ(L"\"" + launcher + L"\"", test::ReadRunValue(L"tenrik"));
  std::wstring desktop, programs;
  ASSERT_TRUE(GetDesktopDir(&desktop));
  ASSERT_TRUE(GetCommonProgramsDir(&programs));
  EXPECT_EQ(launcher, test::ShortcutTarget(desktop + L"\\Quenta.lnk"));
  EXPECT_EQ(launcher, test::ShortcutTarget(programs + L"\\Quenta\\Quenta.lnk"));
  EXPECT_EQ(default_ + L"\\uninstall.exe",
            test::ShortcutTarget(programs + L"\\Quenta\\卸载Quenta.lnk"));

  const std::string log = ReadFileBytes(default_ + L"\\log\\setup.log");
  EXPECT_NE(log.find("installing into"), std::string::npos) << log;

  // The updater was asked for the install report.
  const std::wstring report = default_ + L"\\update.exe.started.txt";
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return FileExists(report); }, 20000));
  const std::string bytes = ReadFileBytes(report);
  const std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()),
                          bytes.size() / sizeof(wchar_t));
  EXPECT_NE(std::wstring::npos, line.find(L"-install")) << quenta::test::Narrow(line);
  EXPECT_FALSE(FileExists(default_ + L"\\started.txt"));

  // "立即体验" starts the launcher and ends the program.
  wizard.Click(L"ui_ctlr_btn_tabpage5_confirm");
  ASSERT_EQ(1u, g_exits.size());
  EXPECT_EQ(0u, g_exits[0]);
  EXPECT_TRUE(
      quenta::test::PumpUntil([&] { return FileExists(default_ + L"\\started.txt"); }, 20000));
  EXPECT_TRUE(g_prompts.empty());
}

std::vector<std::wstring> g_shellStarts;
bool Elevated() { return true; }
bool NoDesktopShell(const std::wstring& file, const std::wstring&) {
  g_shellStarts.push_back(file);
  return false;
}

// An elevated wizard on a desktop without the shell that starts things with the user's rights:
// the release notes and "立即体验" start nothing with the wizard's own token, and say so.
TEST_F(WizardTest, ElevatedWithoutTheDesktopShellStartsNothing) {
  Wizard wizard;
  wizard.Click(L"ui_ctlr_btn_tabpage1_installnow");
  ASSERT_TRUE(quenta::test::PumpUntil([&] { return wizard.page() == kPageFinish; }, 60000));
  ASSERT_TRUE(g_prompts.empty());
  g_shellStarts.clear();
  const ElevationCheck check = SetElevationCheckForTesting(&Elevated);
  const DesktopShellStart shell = SetDesktopShellStartForTesting(&NoDesktopShell);
  wizard.Click(L"ui_ctlr_btn_tabpage5_newinfo");
  wizard.Click(L"ui_ctlr_btn_tabpage5_confirm");
  SetElevationCheckForTesting(check);
  SetDesktopShellStartForTesting(shell);

  const std::wstring launcher = default_ + L"\\tenrik.exe";
  ASSERT_EQ(2u, g_shellStarts.size());
  const std::wstring page = g_shellStarts[0];
  EXPECT_EQ(0u, page.find(L"http")) << quenta::test::Narrow(page);
  EXPECT_EQ(L"/logs", page.substr(page.size() - 5));
  EXPECT_EQ(launcher, g_shellStarts[1]);
  ASSERT_EQ(2u, g_prompts.size());
  EXPECT_EQ(L"无法以当前用户的权限打开网页，请在浏览器中访问：" + page, g_prompts[0].text);
  EXPECT_EQ(L"无法以当前用户的权限启动Quenta，请从桌面或开始菜单启动Quenta。", g_prompts[1].text);
  EXPECT_EQ(wizard.hwnd(), g_prompts[1].owner);
  ASSERT_EQ(1u, g_exits.size());
  quenta::test::Pump(1500);
  EXPECT_FALSE(FileExists(default_ + L"\\started.txt")) << "the launcher ran with our token";
  const std::string log = ReadFileBytes(default_ + L"\\log\\setup.log");
  EXPECT_NE(log.find("not starting"), std::string::npos) << log;
}

struct ProgramWindow {
  DWORD pid = 0;
  HWND hwnd = nullptr;
};

BOOL CALLBACK FindProgramWindow(HWND hwnd, LPARAM lParam) {
  auto* found = reinterpret_cast<ProgramWindow*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (pid != found->pid || wcscmp(name, L"MVINSTALL") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  found->hwnd = hwnd;
  return FALSE;
}

// "保存配置文件" on the road a user takes: a custom install, servers saved, the real uninstaller
// keeping the data, and the next setup offering the same folder, where the servers still are.
// Last in this file: its installs leave the process's setup log in its own folder.
TEST_F(WizardTest, AnUninstallThatKeptTheServersLeadsTheNextSetupBackToThem) {
  const std::wstring folder = temp_.Join(L"My Tools") + L"\\qvpc";
  auto waitForUpdater = [&] {
    // The stand-in updater the finish starts writes beside itself; it runs from the folder.
    EXPECT_TRUE(quenta::test::PumpUntil(
        [&] { return FileExists(folder + L"\\update.exe.started.txt"); }, 20000));
    DeleteFileW((folder + L"\\update.exe.started.txt").c_str());
    quenta::test::Pump(300);
  };
  {
    Wizard wizard;
    ASSERT_EQ(kPageWelcome, wizard.page());
    wizard.RealClick(L"ui.tabpage1.btn.custom");
    ASSERT_EQ(kPageCustom, wizard.page());
    wizard.frame().SetCtrlText(L"ui_ctlr_edit_tabpage3_installdir",
                               temp_.Join(L"My Tools").c_str());
    wizard.RealClick(L"ui_ctlr_btn_tabpage3_install");
    ASSERT_TRUE(quenta::test::PumpUntil([&] { return wizard.page() == kPageFinish; }, 60000));
    waitForUpdater();
  }
  ASSERT_EQ(folder, test::ReadProductValue(L"InstallPath"));
  ASSERT_TRUE(quenta::test::WriteFileBytes(folder + L"\\rdo", "saved servers"));
  ASSERT_TRUE(quenta::test::WriteFileBytes(folder + L"\\rdo-journal", "journal"));

  // The real uninstaller, "保存配置文件" left ticked; its report finds no service at once.
  SetEnvironmentVariableW(L"QUENTA_API_BASE", L"http://127.0.0.1:1");
  const std::wstring uninstaller = quenta::test::BuildPath(L"setup/uninstaller/uninstall.exe");
  std::wstring command = L"\"" + uninstaller + L"\" -u";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(uninstaller.c_str(), &command[0], nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(L"QUENTA_API_BASE", nullptr);
  ASSERT_TRUE(started);
  CloseHandle(process.hThread);
  ProgramWindow window;
  window.pid = process.dwProcessId;
  for (int waited = 0; waited < 30000 && !window.hwnd; waited += 100) {
    Sleep(100);
    EnumWindows(FindProgramWindow, reinterpret_cast<LPARAM>(&window));
  }
  ASSERT_TRUE(window.hwnd);
  Sleep(800);
  kit_test::RealClickAt(window.hwnd, {368, 338});  // 下一步
  Sleep(700);
  kit_test::RealClickAt(window.hwnd, {368, 350});  // 卸载
  for (int waited = 0; waited < 60000 && FileExists(folder + L"\\tenrik.exe"); waited += 200) {
    Sleep(200);
  }
  // 卸载完成, once the last page shows.
  for (int waited = 0; waited < 30000 && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
       waited += 1000) {
    kit_test::RealClickAt(window.hwnd, {280, 310});
    Sleep(1000);
  }
  const bool ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hProcess);
  ASSERT_TRUE(ended) << "the uninstaller reached its last page";

  EXPECT_FALSE(FileExists(folder + L"\\tenrik.exe"));
  EXPECT_EQ("saved servers", ReadFileBytes(folder + L"\\rdo"));
  // What is left on record is the folder, and no uninstall entry.
  EXPECT_EQ(folder, test::ReadProductValue(L"InstallPath"));
  EXPECT_EQ(L"<missing>", test::ReadProductValue(L"DisplayName"));
  EXPECT_EQ(L"<missing>", test::ReadProductValue(L"UninstallString"));

  Reload();
  {
    Wizard wizard;
    EXPECT_EQ(kPageWelcome, wizard.page()) << "no product is installed";
    EXPECT_EQ(folder,
              std::wstring(wizard.frame().GetCtrlText(L"ui_ctlr_edit_tabpage3_installdir")));
    wizard.RealClick(L"ui.tabpage1.btn.custom");
    ASSERT_EQ(kPageCustom, wizard.page());
    EXPECT_EQ(folder,
              std::wstring(wizard.frame().GetCtrlText(L"ui_ctlr_edit_tabpage3_installdir")));
    wizard.Shot(L"setup_wizard_kept_folder");
    wizard.RealClick(L"ui_ctlr_btn_tabpage3_return");
    ASSERT_EQ(kPageWelcome, wizard.page());
    wizard.RealClick(L"ui_ctlr_btn_tabpage1_installnow");
    ASSERT_TRUE(quenta::test::PumpUntil([&] { return wizard.page() == kPageFinish; }, 60000));
    waitForUpdater();
  }
  EXPECT_TRUE(FileExists(folder + L"\\tenrik.exe"));
  EXPECT_EQ(L"Quenta", test::ReadProductValue(L"DisplayName"));
  EXPECT_EQ(folder, test::ReadProductValue(L"InstallPath"));
  EXPECT_EQ("saved servers", ReadFileBytes(folder + L"\\rdo"));
  EXPECT_EQ("journal", ReadFileBytes(folder + L"\\rdo-journal"));
}

}  // namespace
}  // namespace setup
