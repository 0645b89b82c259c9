// The skinned message box and the self-closing tip, run for real on the test screen (answered
// by scripted clicks), and the prompt seam that lets program tests answer them without a window.
#include "window_base/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kit/program_windows.h"
#include "window_base/ui_prompt.h"

using namespace DuiLib;

namespace {

// A plain owner window for the boxes (the message box needs a parent that is a window).
class Owner : public CWindowImplWrap {
 public:
  CDuiString GetSkinFile() override { return L"IDX_TEST_UNKNOWN"; }
  void HandleUIMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
  HWND Open() {
    m_modal = 1;  // on the test's stack
    HWND hwnd = Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 40, 40, 200, 120);
    return hwnd;
  }
  ~Owner() override {
    if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
  }
};

class MessageBoxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kit_test::LoadTestSkin(); }
  // A fatal check, because the tests hand this window to the boxes as their parent.
  void SetUp() override { ASSERT_NE(owner_.Open(), nullptr); }
  // Runs while owner_ still exists; the fixture and its members are destroyed after TearDown.
  void TearDown() override { quenta::test::Pump(20); }
  Owner owner_;
};

CControlUI* Control(CMessageBox& box, const wchar_t* name) { return box.FindCtrl(name); }

// The rows separate the bits: 0x12 and 0x22 share 0x02 and are the two that show the cancel
// button, 0x10 brings the error icon, and 0x20 leaves the success icon in place. In 0x0C both 0x08
// and 0x04 are set, and the icon of 0x04 is expected.
TEST_F(MessageBoxes, TypeBitsChooseIconAndCancelButton) {
  struct Case {
    const char* label;
    int type;
    const wchar_t* icon;
    bool cancel;
    const wchar_t* title;
    const wchar_t* content;
  };
  const Case cases[] = {
      {"0: success, no cancel", 0, L"IDB_MESSAGEBOX_SUCCESS", false, L"更新完成",
       L"已成功更新到最新版本。"},
      {"0x02|0x10: error with cancel", 0x12, L"IDB_MESSAGEBOX_ERROR", true, L"连接失败",
       L"无法连接到服务器，请检查网络后重试。"},
      {"0x0C: bit 0x04 wins", 0x0C, L"IDB_MESSAGEBOX_UNKOWN", false, L"",
       L"确定要删除这台服务器吗？"},
      {"9 (the default): warning", 9, L"IDB_MESSAGEBOX_WARNING", false, L"警告",
       L"磁盘空间不足，下载的更新包可能无法保存。请清理磁盘后再试一次，或者选择其他的安装位置。"},
      {"0x22: success with cancel", 0x22, L"IDB_MESSAGEBOX_SUCCESS", true, L"提示", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CMessageBox box;
    box.SetTitle(c.title);
    box.SetContent(c.content);
    box.SetType(c.type);
    std::wstring icon, title;
    bool cancelVisible = false;
    // The steps are set up before ShowModal, which does not return until the box closes. They copy
    // what they see into locals, and the checks follow once the box has ended.
    kit_test::Steps steps({
        [&] {
          icon = box.GetCtrlBkImage(L"ui.image.msgbox.icon");
          title = box.GetCtrlText(L"ui.label.title");
          cancelVisible = box.IsCtrlVisible(L"ui.button.cancel");
        },
        [&] { kit_test::Click(box, Control(box, L"ui.button.submit")); },
    });
    EXPECT_EQ(box.ShowModal(owner_), 1u);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(cancelVisible, c.cancel);
    // The 0x0C row has an empty title and so expects the default text.
    EXPECT_EQ(title, c.title[0] != 0 ? c.title : L"提示") << "an empty title keeps the layout's";
  }
}

// Retry and ignore are tested without a second layout: the cancel button is renamed just before
// the click, so the result has to follow from the name the button has at that moment.
TEST_F(MessageBoxes, EachButtonGivesItsResult) {
  struct Case {
    const char* label;
    const wchar_t* button;
    const wchar_t* renameTo;  // a layout that adds retry and ignore buttons
    UINT result;
  };
  const Case cases[] = {
      {"submit", L"ui.button.submit", nullptr, 1},
      {"cancel", L"ui.button.cancel", nullptr, 2},
      {"close button", L"ui.sys.btn.close", nullptr, 2},
      {"retry", L"ui.button.cancel", L"ui.button.retry", 4},
      {"ignore", L"ui.button.cancel", L"Ui.Button.Ignore", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CMessageBox box;
    box.SetContent(L"请选择一个按钮");
    // Makes the cancel button available, which three of the rows click, two of them under a new
    // name.
    box.SetType(kMsgBoxCancel);
    kit_test::Steps steps({[&] {
      CControlUI* button = Control(box, c.button);
      if (c.renameTo != nullptr) button->SetName(c.renameTo);
      kit_test::Click(box, button);
    }});
    EXPECT_EQ(box.ShowModal(owner_), c.result);
  }
}

TEST_F(MessageBoxes, AutoCloseEndsTheBoxWithTwo) {
  CMessageBox box;
  box.SetContent(L"三秒后自动关闭");
  box.SetAutoClose(1, 400);
  const DWORD start = GetTickCount();
  // Closing by timer gives the same result as the cancel and close buttons.
  EXPECT_EQ(box.ShowModal(owner_), 2u);
  // Unsigned subtraction stays correct even if the tick counter wraps between the two readings.
  const DWORD took = GetTickCount() - start;
  // GetTickCount advances in steps of several milliseconds, so 50 ms of slack are allowed below
  // the 400 ms. The upper limit is wide to tolerate a slow machine.
  EXPECT_GE(took, 350u);
  EXPECT_LT(took, 5000u);
}

// The first two rows pin the limit between 20 and 21 characters. The third stays under it with 19
// characters but is too wide, so a check on the length alone would fail.
TEST_F(MessageBoxes, TwentyCharactersStayOnOneLineLongerOrWiderTextsWrap) {
  struct Case {
    const char* label;
    std::wstring content;
    bool singleLine;
  };
  const Case cases[] = {
      {"20 characters", L"abcdefghij0123456789", true},
      {"21 characters", L"abcdefghij0123456789a", false},
      {"19 characters too wide for one line", std::wstring(19, L'字'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CMessageBox box;
    box.SetContent(c.content.c_str());
    UINT style = 0;
    int height = 0;
    kit_test::Steps steps({[&] {
      auto* label =
          static_cast<CLabelUI*>(Control(box, L"ui.text.content")->GetInterface(L"Label"));
      // Read while the box is open, since the label belongs to it; closing the frame then ends
      // ShowModal.
      style = label->GetTextStyle();
      height = label->GetHeight();
      box.CloseFrame(1);
    }});
    box.ShowModal(owner_);
    EXPECT_EQ((style & DT_SINGLELINE) != 0, c.singleLine);
    // Together with the check above this demands exactly one of the two styles: a single line or
    // word wrap.
    EXPECT_EQ((style & DT_WORDBREAK) != 0, !c.singleLine);
    EXPECT_GT(height, 10);
  }
}

TEST_F(MessageBoxes, EscapeKeepsTheBoxArrowsMoveTheFocus) {
  CMessageBox box;
  box.SetContent(L"按键测试");
  box.SetType(kMsgBoxCancel);
  // Starts as false, so the test also fails if the second step does not run.
  bool openAfterEscape = false;
  std::wstring afterRight, afterLeft;
  // Offers the key to the kit's own filter first, as a message loop would, and sends it to the
  // window just when the filter did not take it.
  auto key = [&](WPARAM vk) {
    MSG msg = {box.GetHWND(), WM_KEYDOWN, vk, 0, 0, {}};
    if (!CPaintManagerUI::TranslateMessage(&msg)) SendMessageW(box, WM_KEYDOWN, vk, 0);
  };
  auto focused = [&] {
    CControlUI* f = box.GetPaintManager()->GetFocus();
    return f != nullptr ? std::wstring(f->GetName()) : std::wstring(L"(none)");
  };
  // Escape gets a step of its own; whether the box survived is looked at in the next one, after
  // the key has been handled.
  kit_test::Steps steps({
      [&] { key(VK_ESCAPE); },
      [&] {
        openAfterEscape = IsWindow(box) != FALSE;
        // Gives the arrows a known start: right must then reach cancel, and left must come back to
        // submit.
        box.SetCtrlFocus(L"ui.button.submit");
        key(VK_RIGHT);
        afterRight = focused();
        key(VK_LEFT);
        afterLeft = focused();
        box.CloseFrame(1);
      },
  });
  box.ShowModal(owner_);
  EXPECT_TRUE(openAfterEscape);
  EXPECT_EQ(afterRight, L"ui.button.cancel");
  EXPECT_EQ(afterLeft, L"ui.button.submit");
}

// Each arrow from each starting focus, with and without the cancel button.
TEST_F(MessageBoxes, ArrowKeysMoveBetweenSubmitAndCancel) {
  const wchar_t* const kSubmit = L"ui.button.submit";
  const wchar_t* const kCancel = L"ui.button.cancel";
  const wchar_t* const kNone = L"(none)";
  struct Case {
    const char* label;
    int type;
    const wchar_t* from;  // null: nothing focused
    WPARAM key;
    const wchar_t* to;
  };
  // The focus does not wrap round: left on submit and right on cancel stay where they are. With
  // nothing focused, left picks cancel if it is shown and otherwise leaves the focus empty.
  const Case cases[] = {
      {"left, nothing focused: cancel", kMsgBoxCancel, nullptr, VK_LEFT, kCancel},
      {"left, nothing focused, no cancel: nothing", 0, nullptr, VK_LEFT, kNone},
      {"left on cancel: submit", kMsgBoxCancel, kCancel, VK_LEFT, kSubmit},
      {"left on submit: stays", kMsgBoxCancel, kSubmit, VK_LEFT, kSubmit},
      {"right on submit: cancel", kMsgBoxCancel, kSubmit, VK_RIGHT, kCancel},
      {"right on submit, no cancel: stays", 0, kSubmit, VK_RIGHT, kSubmit},
      {"right on cancel: stays", kMsgBoxCancel, kCancel, VK_RIGHT, kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CMessageBox box;
    box.SetContent(L"按键测试");
    box.SetType(c.type);
    std::wstring after;
    kit_test::Steps steps({[&] {
      if (c.from != nullptr)
        box.SetCtrlFocus(c.from);
      else
        box.KillCtrlFocus();
      MSG msg = {box.GetHWND(), WM_KEYDOWN, c.key, 0, 0, {}};
      if (!CPaintManagerUI::TranslateMessage(&msg)) SendMessageW(box, WM_KEYDOWN, c.key, 0);
      CControlUI* f = box.GetPaintManager()->GetFocus();
      // The name is copied before the box closes, because the control does not outlive it.
      after = f != nullptr ? std::wstring(f->GetName()) : std::wstring(kNone);
      box.CloseFrame(1);
    }});
    box.ShowModal(owner_);
    EXPECT_EQ(after, c.to);
  }
}

TEST_F(MessageBoxes, TheTipClosesItselfAndIsItsTextPlusAMargin) {
  quenta::ui::SetPromptFunctionForTesting(nullptr);
  SIZE windowSize = {}, textSize = {}, shortText = {};
  {
    CAutoMsgBox tip;
    kit_test::Steps steps({[&] {
      // The window can be measured only while the tip is up, so both sizes are taken inside the
      // step and compared after it has closed.
      RECT rc;
      GetWindowRect(tip, &rc);
      windowSize = {rc.right - rc.left, rc.bottom - rc.top};
      textSize = tip.text_size();
    }});
    const DWORD start = GetTickCount();
    EXPECT_EQ(tip.ShowModal(owner_, L"配置已保存，重启客户端后生效", 900), 1u);
    // Allows 50 ms below the requested 900 for the coarse tick counter.
    EXPECT_GE(GetTickCount() - start, 850u);
  }
  EXPECT_GT(textSize.cx, 100);
  EXPECT_GT(textSize.cy, 8);
  // The margins are totals for both sides: a text of 200 x 16 would need a window of 240 x 36.
  EXPECT_EQ(windowSize.cx, textSize.cx + 40);
  EXPECT_EQ(windowSize.cy, textSize.cy + 20);
  {
    CAutoMsgBox tip;
    kit_test::Steps steps({[&] { shortText = tip.text_size(); }});
    tip.ShowModal(owner_, L"已复制", 300);
  }
  // Shows that the size comes from measuring the text and is not fixed.
  EXPECT_LT(shortText.cx, textSize.cx);
}

// ---- the prompt seam

std::vector<quenta::ui::PromptRequest> g_requests;
// Records the request and answers at once, with different numbers for the two kinds, so the test
// can tell that the answer is passed back to the caller unchanged. The list is global because a
// plain function has nowhere else to keep it.
int Answer(const quenta::ui::PromptRequest& request) {
  g_requests.push_back(request);
  return request.kind == quenta::ui::PromptKind::kTip ? 1 : 4;
}

TEST_F(MessageBoxes, PromptsGoThroughTheProgramsOneFunction) {
  g_requests.clear();
  quenta::ui::SetPromptFunctionForTesting(&Answer);
  EXPECT_EQ(owner_.ShowMessageBox(owner_, L"内容", L"标题", 0x12, TRUE, 3000), 4);
  EXPECT_EQ(owner_.ShowAutoMsgBox(owner_, L"提示文字", 2000), 1);
  // The expected 0 differs from the 4 that Answer gives for a message box, and the count of two
  // requests below confirms that it was not called.
  EXPECT_EQ(owner_.ShowMessageBox(reinterpret_cast<HWND>(0x1234), L"x", L"y", 0, FALSE, 0), 0)
      << "a parent that is no window: nothing asked";
  // Reset before the fatal check, which may leave the test early and would otherwise leave Answer
  // in place for later tests.
  quenta::ui::SetPromptFunctionForTesting(nullptr);
  // Fatal, because the lines below index both entries.
  ASSERT_EQ(g_requests.size(), 2u);
  const quenta::ui::PromptRequest& box = g_requests[0];
  EXPECT_EQ(box.kind, quenta::ui::PromptKind::kMessageBox);
  EXPECT_EQ(box.parent, owner_.GetHWND());
  EXPECT_EQ(box.text, L"内容");
  EXPECT_EQ(box.title, L"标题");
  EXPECT_EQ(box.flags, 0x12u);
  EXPECT_TRUE(box.autoClose);
  EXPECT_EQ(box.elapseMs, 3000);
  EXPECT_EQ(g_requests[1].kind, quenta::ui::PromptKind::kTip);
  EXPECT_EQ(g_requests[1].text, L"提示文字");
  EXPECT_EQ(g_requests[1].elapseMs, 2000);
}

TEST_F(MessageBoxes, WithoutASeamTheRealSkinnedBoxAnswers) {
  quenta::ui::SetPromptFunctionForTesting(nullptr);
  kit_test::Steps steps({[&] {
    // FindWindowW may return another window of this class, so its result is just the starting
    // point for the search through the top-level windows that follow.
    HWND box = FindWindowW(L"RZFrameUI", nullptr);
    // The box is the enabled window of that class (its owner is disabled meanwhile).
    for (HWND h = box; h != nullptr; h = FindWindowExW(nullptr, h, L"RZFrameUI", nullptr)) {
      if (IsWindowEnabled(h) && GetWindow(h, GW_OWNER) == owner_.GetHWND()) box = h;
    }
    // Posted rather than sent, so the step returns before the box handles the close request.
    PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
  }});
  // Closing through the system command gives 2, the same as the close button.
  EXPECT_EQ(owner_.ShowMessageBox(owner_, L"真实的对话框", L"", 0x02, FALSE, 0), 2);
}

}  // namespace
