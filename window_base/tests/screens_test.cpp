// Pictures of the windows of this library, with Chinese texts, for people to look at: a sample
// frame on the window base with its drop shadow, a message box of each kind and the tip. They
// run only under screenshot_host.sh on the test screen.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/kit/program_windows.h"
#include "tests/support/screenshot.h"
#include "window_base/message_box.h"

using namespace DuiLib;

namespace {

// The smallest window that can be shown: it names its layout by id and drops the subject's
// messages, so nothing but the layout affects the picture.
class Frame : public CWindowImplWrap {
 public:
  CDuiString GetSkinFile() override { return L"IDX_MAINFRAME"; }
  void HandleUIMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
};

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so on other machines the skin is not loaded and the test body
    // does not run.
    if (!quenta::test::OnScreenshotHost()) GTEST_SKIP() << "pictures are taken on the test screen";
    kit_test::LoadTestSkin();
  }
};

TEST_F(Screens, SampleFrameWithItsShadow) {
  kit_test::Backdrop backdrop;
  Frame frame;
  // The steps are prepared before ShowModalFrame because that call does not return until the
  // window closes. They work on a window that exists only while it waits.
  kit_test::Steps steps({
      [&] {
        GKestrelLib::CShadowWindow::RegisterShadowClass(CPaintManagerUI::GetInstance());
        // The shadow needs the frame's native window, so it is created in a step. The picture is
        // taken in a later one, with time to paint between them.
        frame.shadow_window().Create(frame);
      },
      [&] {
        EXPECT_TRUE(quenta::test::SaveScreenshot(L"window_base_sample_frame",
                                                 quenta::test::AreaAround(frame, 16)));
        // Ends ShowModalFrame. Without it the test would go on waiting.
        frame.CloseFrame(1);
      },
  });
  frame.ShowModalFrame(nullptr);
}

TEST_F(Screens, MessageBoxOfEachKind) {
  struct Shot {
    const wchar_t* name;
    int type;
    const wchar_t* title;
    const wchar_t* content;
  };
  // The types and texts vary together; the last shot pairs an empty title with the longest text.
  const Shot shots[] = {
      {L"window_base_msgbox_success", 0x20, L"更新完成", L"已成功更新到最新版本。"},
      {L"window_base_msgbox_error", 0x12, L"连接失败", L"无法连接到服务器，请检查网络后重试。"},
      {L"window_base_msgbox_question", 0x06, L"删除服务器", L"确定要删除这台服务器吗？"},
      {L"window_base_msgbox_warning", 0x08, L"",
       L"磁盘空间不足，下载的更新包可能无法保存。请清理磁盘后再试一次，或者选择其他的安装位置。"},
  };
  kit_test::Backdrop backdrop;
  auto* owner = new Frame();  // deletes itself with its window
  owner->Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 200);
  owner->CenterWindow();
  for (const Shot& shot : shots) {
    // A new box for each shot. Title, content and type are set before ShowModal brings the box up.
    CMessageBox box;
    box.SetTitle(shot.title);
    box.SetContent(shot.content);
    box.SetType(shot.type);
    kit_test::Steps steps({[&] {
      // EXPECT rather than ASSERT, because a fatal failure would leave the lambda before
      // CloseFrame and ShowModal would not come back.
      EXPECT_TRUE(quenta::test::SaveScreenshot(shot.name, quenta::test::AreaAround(box, 12)));
      box.CloseFrame(1);
    }});
    box.ShowModal(*owner);
  }
  owner->CloseFrame(1);
  // Gives the owner the messages it needs to close and delete itself before the backdrop goes.
  quenta::test::Pump(50);
}

TEST_F(Screens, Tip) {
  kit_test::Backdrop backdrop;
  auto* owner = new Frame();  // deletes itself with its window
  owner->Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 200);
  owner->CenterWindow();
  CAutoMsgBox tip;
  // No step closes the tip, unlike the message boxes. Its picture is due after 100, well inside
  // the 2500 that ShowModal is given.
  kit_test::Steps steps({[&] {
                          EXPECT_TRUE(quenta::test::SaveScreenshot(
                              L"window_base_tip", quenta::test::AreaAround(tip, 12)));
                        }},
                        100);
  tip.ShowModal(*owner, L"配置已保存，重启客户端后生效", 2500);
  owner->CloseFrame(1);
  quenta::test::Pump(50);
}

}  // namespace
