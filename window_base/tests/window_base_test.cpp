// The window base on the test skin: building from a layout id (with a child layout), control
// access, caption buttons, the system close command, the subject's notices, and the program's
// "Load xml failed!" path in a child process.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/test_support.h"
#include "window_base/ui_prompt.h"
#include "window_base/ui_resource_manager.h"
#include "window_base/window_impl_wrap.h"

using namespace DuiLib;

namespace {

// One UI message as the frame received it; ex tells which of the two handlers was called.
struct Seen {
  WORD code, subCode;
  LPARAM lParam;
  bool ex;
};

// Counts constructed frames that are not yet destroyed. It shows whether a window deleted itself,
// and tests compare it with exact numbers, so a frame left open by one test would upset the next.
int g_liveFrames = 0;

// The sample main window of the test skin.
class SampleFrame : public CWindowImplWrap {
 public:
  SampleFrame() { ++g_liveFrames; }
  ~SampleFrame() override { --g_liveFrames; }

  // Read when the window is built, so a test can put another layout id into skin, as long as it
  // does so before opening.
  CDuiString GetSkinFile() override { return skin; }
  void HandleUIMessage(WORD code, WORD subCode, LPARAM lParam, BOOL&) override {
    seen.push_back({code, subCode, lParam, false});
  }
  void HandleUIMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL&) override {
    seen.push_back({code, subCode, lParam, true});
  }
  // Runs before the base class deals with the message. Setting bHandled keeps the message from the
  // two UI handlers; anything but claimMessage is passed on.
  LRESULT OnCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) override {
    bHandled = uMsg == claimMessage;
    return 0;
  }
  // The 200x200 given here does not last: the layout brings its own size while the window is
  // built.
  HWND Open(HWND owner = nullptr) {
    return Create(owner, L"示例", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 200);
  }

  CDuiString skin = L"IDX_MAINFRAME";
  // Zero claims no message that the tests send.
  UINT claimMessage = 0;
  std::vector<Seen> seen;
};

// Made on first use and kept until the program ends, so windows can still leave it while they
// close. It is shared by the tests, which is why they compare observer counts with a starting
// value.
CMVSubject& TestSubject() {
  static CMVSubject subject;
  return subject;
}

class WindowBase : public ::testing::Test {
 protected:
  // Runs once for the suite. The accessor has to be in place before the first window opens,
  // because windows join the subject when they are created.
  static void SetUpTestSuite() {
    kit_test::LoadTestSkin();
    quenta::ui::SetControllerSubjectAccessor([]() -> IMVSubject* { return &TestSubject(); });
  }
  // Handles messages that are still queued, so a late close does not run into the next test.
  void TearDown() override { quenta::test::Pump(20); }
};

TEST_F(WindowBase, BuildsFromItsLayoutIdWithAChildLayoutAndGetsAShadow) {
  // Created with new and not deleted here. The pointer must not be used once the window has closed
  // and messages have been pumped.
  auto* frame = new SampleFrame();  // deletes itself with its window
  ASSERT_NE(frame->Open(), nullptr);
  frame->CenterWindow();
  EXPECT_TRUE(frame->IsCtrlExist(L"ui.sys.btn.close"));
  // The page comes from ChildLayout xmlfile="IDX_TEST_PAGE".
  EXPECT_EQ(std::wstring(frame->GetCtrlText(L"page.headline")), L"发现新版本 2.0.5，建议立即更新");
  CControlUI* page = frame->FindCtrl(L"ui.page");
  ASSERT_NE(page, nullptr);
  EXPECT_NE(frame->FindSubCtrl(page, L"page.icon"), nullptr);
  // The close button belongs to the frame around the page. FindSubCtrl searches only below the
  // given control, while FindCtrl searches the whole window.
  EXPECT_EQ(frame->FindSubCtrl(page, L"ui.sys.btn.close"), nullptr) << "not below the page";
  EXPECT_NE(frame->FindSubCtrl(nullptr, L"ui.sys.btn.close"), nullptr) << "null parent: root";
  RECT rc;
  GetWindowRect(*frame, &rc);
  EXPECT_EQ(rc.right - rc.left, 460) << "the layout's size replaces the creation size";
  EXPECT_EQ(rc.bottom - rc.top, 300);

  // A drop shadow along the right and bottom edges (the shadow window's defaults).
  GKestrelLib::CShadowWindow::RegisterShadowClass(CPaintManagerUI::GetInstance());
  // Possible only now, since the shadow needs the finished native window.
  ASSERT_TRUE(frame->shadow_window().Create(*frame));
  EXPECT_FALSE(frame->shadow_window().Create(*frame)) << "a second shadow is refused";
  quenta::test::Pump(50);
  RECT shadowRect;
  GetWindowRect(frame->shadow_window().hwnd(), &shadowRect);
  // The default offset of 5 in both directions; with a reach of 0 nothing is taken off it.
  EXPECT_EQ(shadowRect.left, rc.left + 5);
  EXPECT_EQ(shadowRect.top, rc.top + 5);

  frame->CloseFrame(1);
  quenta::test::Pump(100);
  EXPECT_EQ(g_liveFrames, 0) << "a window not shown modal deletes itself";
}

TEST_F(WindowBase, MissingControlsGiveTheStatedDefaults) {
  auto* frame = new SampleFrame();
  ASSERT_NE(frame->Open(), nullptr);
  const wchar_t* none = L"no.such.control";
  // Start values for the lookups that return through a parameter. A failed lookup has to leave
  // them alone, so 77 and "kept" must still be there afterwards.
  UINT_PTR tag = 77;
  CDuiString data = L"kept";
  // An operation's name for the failure message, and the condition that has to hold for it. The
  // conditions capture by reference, so they can be called only while the frame and these locals
  // exist.
  struct Row {
    const char* op;
    std::function<bool()> holds;
  };
  // The control name is missing from the layout, so each finder returns null and its caller has to
  // supply the default. The last row differs: its control exists but is of another type, and a
  // typed finder treats that as not found.
  const Row rows[] = {
      {"GetCtrlTag -1", [&] { return frame->GetCtrlTag(none) == static_cast<UINT_PTR>(-1); }},
      {"GetCtrlWidth 0", [&] { return frame->GetCtrlWidth(none) == 0; }},
      {"GetCtrlText empty", [&] { return frame->GetCtrlText(none).IsEmpty(); }},
      {"GetCtrlVirtualWnd empty", [&] { return frame->GetCtrlVirtualWnd(none).IsEmpty(); }},
      {"GetCtrlUserData empty", [&] { return frame->GetCtrlUserData(none).IsEmpty(); }},
      {"GetCtrlBkImage empty", [&] { return frame->GetCtrlBkImage(none).IsEmpty(); }},
      {"IsCtrlVisible false", [&] { return !frame->IsCtrlVisible(none); }},
      {"IsCtrlExist false", [&] { return !frame->IsCtrlExist(none); }},
      {"GetCtrlFixedHeight 0", [&] { return frame->GetCtrlFixedHeight(none) == 0; }},
      {"GetSubCtrlFixedHeight 0", [&] { return frame->GetSubCtrlFixedHeight(nullptr, none) == 0; }},
      {"GetCheckBoxCheck false", [&] { return !frame->GetCheckBoxCheck(none); }},
      {"GetRadioCheck false", [&] { return !frame->GetRadioCheck(none); }},
      {"IsOptionSelected false", [&] { return !frame->IsOptionSelected(none); }},
      {"SelectTabItem false", [&] { return !frame->SelectTabItem(none, 1); }},
      {"GetTabCurSel -1", [&] { return frame->GetTabCurSel(none) == -1; }},
      {"SelectAnimationTabItem false", [&] { return !frame->SelectAnimationTabItem(none, 0); }},
      {"SetComboSelByText false", [&] { return !frame->SetComboSelByText(none, L"a"); }},
      {"SetComboSelByTag false", [&] { return !frame->SetComboSelByTag(none, 1); }},
      {"GetComboText empty", [&] { return frame->GetComboText(none).IsEmpty(); }},
      {"GetComboSelTag -1, tag kept",
       [&] { return frame->GetComboSelTag(none, tag) == -1 && tag == 77; }},
      {"GetComboSelUserData -1, data kept",
       [&] { return frame->GetComboSelUserData(none, data) == -1 && data == L"kept"; }},
      {"SetListSelByUserData -1", [&] { return frame->SetListSelByUserData(none, L"x") == -1; }},
      {"GetListSelUserData empty", [&] { return frame->GetListSelUserData(none).IsEmpty(); }},
      {"GetListSelTag -1", [&] { return frame->GetListSelTag(none) == -1; }},
      {"GetListItemUserData empty", [&] { return frame->GetListItemUserData(none, 0).IsEmpty(); }},
      {"CheckCtrlNextTabPermition false",
       [&] { return !frame->CheckCtrlNextTabPermition(none, VK_DOWN); }},
      {"GetItemCount 0", [&] { return frame->GetItemCount(none) == 0; }},
      {"AddItem false", [&] { return !frame->AddItem(none, nullptr, true); }},
      {"FindCtrl null", [&] { return frame->FindCtrl(none) == nullptr; }},
      {"FindCombo null", [&] { return frame->FindCombo(none) == nullptr; }},
      {"FindRichEdit null", [&] { return frame->FindRichEdit(none) == nullptr; }},
      {"FindProgress null", [&] { return frame->FindProgress(none) == nullptr; }},
      {"a typed finder on a control of another kind",
       [&] { return frame->FindProgress(L"page.headline") == nullptr; }},
  };
  // EXPECT goes on after a failure, so one run reports each operation that breaks the rule.
  for (const Row& row : rows) EXPECT_TRUE(row.holds()) << row.op;
  // Setters on a missing control do nothing.
  frame->SetCtrlText(none, L"x");
  frame->SetCtrlVisible(none, false);
  frame->SetCtrlTag(none, 5);
  frame->SetCtrlAttribute(none, L"text", L"x");
  frame->SetCheckBoxCheck(none, true);
  frame->AddComboItemWithTag(none, L"x", 1);
  frame->RemoveAllItems(none);
  frame->SelectListItem(none, 0);
  frame->SetCtrlFocus(none);
  frame->CloseFrame(1);
  quenta::test::Pump(50);
}

TEST_F(WindowBase, ControlAccessReachesTheControls) {
  auto* frame = new SampleFrame();
  ASSERT_NE(frame->Open(), nullptr);
  frame->SetCtrlText(L"page.size", L"更新包大小：8.0 MB");
  EXPECT_EQ(std::wstring(frame->GetCtrlText(L"page.size")), L"更新包大小：8.0 MB");
  // The value needs more than 32 bits, so in a 64-bit build a tag that was cut to an int on the
  // way would be noticed. In a 32-bit build both sides are cut alike.
  frame->SetCtrlTag(L"page.size", static_cast<UINT_PTR>(0x123456789ull));
  EXPECT_EQ(frame->GetCtrlTag(L"page.size"), static_cast<UINT_PTR>(0x123456789ull));
  frame->SetCtrlUserData(L"page.size", L"数据");
  EXPECT_EQ(std::wstring(frame->GetCtrlUserData(L"page.size")), L"数据");
  frame->SetCheckBoxCheck(L"page.check", true);
  EXPECT_TRUE(frame->GetCheckBoxCheck(L"page.check"));
  // A check box answers the radio query as well, with the same state.
  EXPECT_TRUE(frame->GetRadioCheck(L"page.check"));
  frame->SetOptionSelected(L"page.option", true);
  EXPECT_TRUE(frame->IsOptionSelected(L"page.option"));
  EXPECT_TRUE(frame->SelectTabItem(L"page.tabs", 1));
  EXPECT_EQ(frame->GetTabCurSel(L"page.tabs"), 1);
  EXPECT_FALSE(frame->SelectTabItem(L"page.tabs", 5)) << "no such page";
  // The refused index leaves the selection where it was.
  EXPECT_EQ(frame->GetTabCurSel(L"page.tabs"), 1);
  EXPECT_NE(frame->FindProgress(L"page.progress"), nullptr);
  EXPECT_EQ(frame->GetItemCount(L"page.items"), 3);
  // The new control is handed over to the container and is not deleted here. It is the fourth item
  // beside the three from the layout.
  EXPECT_TRUE(frame->AddItem(L"page.items", new CControlUI(), false));
  EXPECT_EQ(frame->GetItemCount(L"page.items"), 4);
  frame->RemoveAllItems(L"page.items");
  EXPECT_EQ(frame->GetItemCount(L"page.items"), 0);
  frame->SetCtrlFixedHeight(L"page.size", 30);
  EXPECT_EQ(frame->GetCtrlFixedHeight(L"page.size"), 30);
  frame->SetCtrlVisible(L"ui.button.cancel", false);
  EXPECT_FALSE(frame->IsCtrlVisible(L"ui.button.cancel"));
  frame->SetCtrlFocus(L"ui.button.submit");
  EXPECT_TRUE(frame->FindCtrl(L"ui.button.submit")->IsFocused());
  frame->KillCtrlFocus();
  // Focus is held by the paint manager, so giving it up leaves a null pointer there.
  EXPECT_EQ(frame->GetPaintManager()->GetFocus(), nullptr);
  frame->CloseFrame(1);
  quenta::test::Pump(50);
}

TEST_F(WindowBase, ComboAndListOperationsReachTheirRows) {
  auto* frame = new SampleFrame();
  ASSERT_NE(frame->Open(), nullptr);
  ASSERT_NE(frame->FindCombo(L"page.combo"), nullptr);
  EXPECT_EQ(frame->FindCombo(L"page.list"), nullptr) << "a list is no combo";
  // The rows are added in order, so their indexes are 0, 1 and 2. The first two carry a number,
  // the third a text.
  frame->AddComboItemWithTag(L"page.combo", L"北京", 11);
  frame->AddComboItemWithTag(L"page.combo", L"上海", 22);
  frame->AddComboItemWithUserData(L"page.combo", L"广州", L"gz");
  EXPECT_TRUE(frame->SetComboSelByText(L"page.combo", L"上海"));
  EXPECT_EQ(std::wstring(frame->GetComboText(L"page.combo")), L"上海");
  UINT_PTR tag = 0;
  // Returns the index of the selected row and writes its tag into the second argument. Here that
  // is row 1 with tag 22.
  EXPECT_EQ(frame->GetComboSelTag(L"page.combo", tag), 1);
  EXPECT_EQ(tag, 22u);
  EXPECT_TRUE(frame->SetComboSelByTag(L"page.combo", 11));
  EXPECT_EQ(std::wstring(frame->GetComboText(L"page.combo")), L"北京");
  frame->SetComboSel(L"page.combo", 2);
  CDuiString data;
  // Works like the tag query: the row index is returned and the user data comes back through the
  // parameter.
  EXPECT_EQ(frame->GetComboSelUserData(L"page.combo", data), 2);
  EXPECT_EQ(std::wstring(data), L"gz");
  EXPECT_FALSE(frame->SetComboSelByText(L"page.combo", L"深圳"));
  frame->SetComboSel(L"page.combo", 9);  // out of range: nothing changes
  // Still row 2, so neither the unknown text nor the index 9 moved the selection.
  EXPECT_EQ(frame->GetComboSelTag(L"page.combo", tag), 2);

  frame->SelectListItem(L"page.list", 1);
  EXPECT_EQ(std::wstring(frame->GetListItemUserData(L"page.list", 1)), L"b");
  // An index beyond the last row gives an empty text, the same as a missing list.
  EXPECT_EQ(std::wstring(frame->GetListItemUserData(L"page.list", 5)), L"");
  // True when the arrow key would leave the list: row 1 is the last one, so down may move on. Up
  // still has row 0 to go to and gives false.
  EXPECT_TRUE(frame->CheckCtrlNextTabPermition(L"page.list", VK_DOWN)) << "at the last row";
  EXPECT_FALSE(frame->CheckCtrlNextTabPermition(L"page.list", VK_UP));
  frame->RemoveAllListItems(L"page.list");
  EXPECT_EQ(frame->GetItemCount(L"page.list"), 0);
  frame->CloseFrame(1);
  quenta::test::Pump(50);
}

TEST_F(WindowBase, TheCloseButtonInAnyCaseEndsAModalWindowWithTwo) {
  auto* owner = new SampleFrame();
  ASSERT_NE(owner->Open(), nullptr);
  SampleFrame modal;  // the caller's: survives its native window
  kit_test::Steps steps({[&] {
    CControlUI* close = modal.FindCtrl(L"ui.sys.btn.close");
    // Renamed before the click, so the window meets the upper-case name when it compares it with
    // its own.
    close->SetName(L"UI.SYS.BTN.CLOSE");
    kit_test::Click(modal, close);
  }});
  // 2 is the result of closing by the caption button. CloseFrame returns the number it is given
  // instead.
  EXPECT_EQ(modal.ShowModalFrame(*owner), 2u);
  EXPECT_EQ(modal.GetHWND(), nullptr);
  // The owner and the modal object. A modal window does not delete itself, because its caller
  // holds it, here on the stack.
  EXPECT_EQ(g_liveFrames, 2) << "the modal object lives on";
  // The owner is disabled while the modal window is open and has to be enabled again before
  // ShowModalFrame returns.
  EXPECT_TRUE(IsWindowEnabled(*owner)) << "the owner has its input back";
  owner->CloseFrame(1);
  quenta::test::Pump(50);
}

TEST_F(WindowBase, MaximiseAndRestoreSwapTheirButtons) {
  auto* frame = new SampleFrame();
  ASSERT_NE(frame->Open(), nullptr);
  quenta::test::Pump(50);
  kit_test::Click(*frame, frame->FindCtrl(L"ui.sys.btn.max"));
  // Holds straight after the click; the zoom happens while the click is handled.
  EXPECT_TRUE(IsZoomed(*frame));
  EXPECT_FALSE(frame->IsCtrlVisible(L"ui.sys.btn.max"));
  EXPECT_TRUE(frame->IsCtrlVisible(L"ui.sys.btn.restore"));
  // Lets the messages of the size change be handled before the next click, on a button that has
  // only just become visible.
  quenta::test::Pump(50);
  kit_test::Click(*frame, frame->FindCtrl(L"ui.sys.btn.restore"));
  EXPECT_FALSE(IsZoomed(*frame));
  EXPECT_TRUE(frame->IsCtrlVisible(L"ui.sys.btn.max"));
  EXPECT_FALSE(frame->IsCtrlVisible(L"ui.sys.btn.restore"));
  frame->CloseFrame(1);
  quenta::test::Pump(50);
}

TEST_F(WindowBase, AltF4ClosesOnlyThatWindowAndNeverTheLoop) {
  auto* owner = new SampleFrame();
  ASSERT_NE(owner->Open(), nullptr);
  // A modal window with a close button, one whose close button is disabled, one without.
  SampleFrame withButton, disabled, without;
  // This layout has no close button. It is named before the window is built, since skin has no
  // effect later.
  without.skin = L"IDX_TEST_UNKNOWN";
  // Filled in while the modal window is still open. After ShowModalFrame the window is gone either
  // way, so the test could not see the difference.
  bool disabledStayed = false;
  // Posted, not sent, so the message is taken from the queue by the modal loop and the step itself
  // returns first.
  kit_test::Steps steps({
      [&] { PostMessageW(withButton, WM_SYSCOMMAND, SC_CLOSE, 0); },
  });
  EXPECT_EQ(withButton.ShowModalFrame(*owner), 2u);
  kit_test::Steps steps2({
      [&] {
        disabled.SetCtrlEnabled(L"ui.sys.btn.close", false);
        PostMessageW(disabled, WM_SYSCOMMAND, SC_CLOSE, 0);
      },
      [&] {
        // A separate step, so the posted close has been handled by the time the window is looked
        // at.
        disabledStayed = IsWindow(disabled) != FALSE;
        // 5 differs from the 2 of a close command, so the result tells which of the two ended the
        // window.
        disabled.CloseFrame(5);
      },
  });
  EXPECT_EQ(disabled.ShowModalFrame(*owner), 5u);
  EXPECT_TRUE(disabledStayed) << "a window that disabled its close button stays";
  kit_test::Steps steps3({[&] { PostMessageW(without, WM_SYSCOMMAND, SC_CLOSE, 0); }});
  // Without a close button the command closes the window directly, with the same result of 2.
  EXPECT_EQ(without.ShowModalFrame(*owner), 2u);
  // A window that posted WM_QUIT when it closed would end the whole program's loop; Pump would
  // report that here.
  EXPECT_FALSE(quenta::test::Pump(100)) << "no quit message reached the program's loop";
  EXPECT_TRUE(IsWindow(*owner));
  // The object is still alive but has left the subject, so no further notices are posted to a dead
  // window.
  EXPECT_FALSE(withButton.is_attached());
  owner->CloseFrame(1);
  quenta::test::Pump(50);
}

TEST_F(WindowBase, EscapeDoesNotCloseAWindow) {
  auto* frame = new SampleFrame();
  HWND hwnd = frame->Open();
  ASSERT_NE(hwnd, nullptr);
  SetForegroundWindow(hwnd);
  // Posted, so that the key passes through the message loop, where the kit can act on it before
  // the window does.
  PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  quenta::test::Pump(100);
  EXPECT_TRUE(IsWindow(hwnd));
  frame->CloseFrame(1);
  quenta::test::Pump(50);
}

TEST_F(WindowBase, SubjectNoticesBecomeUiMessages) {
  auto* frame = new SampleFrame();
  HWND hwnd = frame->Open();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(frame->is_attached());
  // The low word of wParam carries the code, the high word the sub code. 0x8400 leads to
  // HandleUIMessage and 0x8401 to HandleUIMessageEx. SendMessage returns after the handler has
  // run, so nothing has to be pumped.
  SendMessageW(hwnd, 0x8400, MAKEWPARAM(5, 7), 99);
  SendMessageW(hwnd, 0x8401, MAKEWPARAM(8, 9), 11);
  ASSERT_EQ(frame->seen.size(), 2u);
  EXPECT_EQ(frame->seen[0].code, 5);
  EXPECT_EQ(frame->seen[0].subCode, 7);
  EXPECT_EQ(frame->seen[0].lParam, 99);
  EXPECT_FALSE(frame->seen[0].ex);
  EXPECT_EQ(frame->seen[1].code, 8);
  EXPECT_TRUE(frame->seen[1].ex);
  // A window's own handler sees the message first and may keep it.
  frame->claimMessage = 0x8400;
  SendMessageW(hwnd, 0x8400, MAKEWPARAM(1, 1), 0);
  // Still two: the claimed message ended in OnCustomMessage and did not reach HandleUIMessage.
  EXPECT_EQ(frame->seen.size(), 2u);
  frame->CloseFrame(1);
  quenta::test::Pump(50);
}

TEST_F(WindowBase, PostedNoticesReachAttachedWindowsOnly) {
  CMVSubject& subject = TestSubject();
  // The subject is shared by the suite, so the checks count from this value and not from zero.
  const size_t before = subject.ObserverCount();
  auto* stays = new SampleFrame();
  auto* closed = new SampleFrame();
  auto* destroyed = new SampleFrame();
  ASSERT_NE(stays->Open(), nullptr);
  ASSERT_NE(closed->Open(), nullptr);
  HWND destroyedHwnd = destroyed->Open();
  ASSERT_NE(destroyedHwnd, nullptr);
  EXPECT_EQ(subject.ObserverCount(), before + 3);

  // Returns how many observers were notified. The notices are posted, so the frames have seen them
  // only after the pump that follows.
  EXPECT_EQ(NotifyObservers(&subject, 3, 4, 0), static_cast<int>(before) + 3);
  quenta::test::Pump(50);
  ASSERT_EQ(stays->seen.size(), 1u);
  EXPECT_EQ(closed->seen.size(), 1u);

  closed->CloseFrame(1);
  DestroyWindow(destroyedHwnd);  // closed without CloseFrame: it leaves the subject as well
  quenta::test::Pump(50);
  // Only stays is left of the three. The other two frames have deleted themselves, so their
  // pointers must not be used from here on.
  EXPECT_EQ(subject.ObserverCount(), before + 1);
  NotifyObservers(&subject, 6, 0, 0);
  quenta::test::Pump(50);
  // The notice that followed came through, which shows that the departures did not disturb the
  // remaining observer.
  ASSERT_EQ(stays->seen.size(), 2u);
  EXPECT_EQ(stays->seen[1].code, 6);
  stays->CloseFrame(1);
  quenta::test::Pump(50);
  EXPECT_EQ(subject.ObserverCount(), before);
}

// ---- the layout-failure path, in a child process

constexpr wchar_t kChildVariable[] = L"QUENTA_UI_LOAD_FAILURE_RECORD";

// Stands in for the message box in the child process. It writes the title, the text and the kind
// to a file and answers at once, so no real box waits for a click. A kind of kSystemBox is written
// as 1.
int RecordPrompt(const quenta::ui::PromptRequest& request) {
  // The variable does two jobs: it marks the process as the child and names the file to write.
  const std::wstring record = quenta::test::GetEnv(kChildVariable);
  quenta::test::WriteFileBytes(
      record,
      quenta::test::Narrow(request.title + L"|" + request.text + L"|" +
                           std::to_wstring(request.kind == quenta::ui::PromptKind::kSystemBox)));
  return IDOK;
}

TEST(LoadFailureChild, BuildsAMissingLayout) {
  // In an ordinary run the variable is empty and the test skips itself; otherwise it would end the
  // whole test program.
  if (quenta::test::GetEnv(kChildVariable).empty()) GTEST_SKIP() << "runs as a child process";
  kit_test::LoadTestSkin();
  // Has to be set before Open, because the failure happens while the window is being built.
  quenta::ui::SetPromptFunctionForTesting(&RecordPrompt);
  auto* frame = new SampleFrame();
  frame->skin = L"IDX_NO_SUCH_LAYOUT";
  frame->Open();  // never returns: the kit ends the process
  // Reached only if the missing layout did not end the process.
  ADD_FAILURE() << "the window was built";
}

TEST(LoadFailure, AMissingLayoutIdAsksForTheBoxAndExitsWithOne) {
  quenta::test::ScopedTempDir dir;
  const std::wstring record = dir.Join(L"prompt.txt");
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The path is quoted because it may contain spaces. The filter limits the second process to the
  // child test, so it does not start this test again.
  std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=LoadFailureChild.*";
  // Set in this process because the child inherits its environment; CreateProcessW is given no
  // separate one.
  SetEnvironmentVariableW(kChildVariable, record.c_str());
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  const BOOL started =
      CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  // Cleared before the result is checked, so an early return cannot leave it set and make the
  // child test run in this process.
  SetEnvironmentVariableW(kChildVariable, nullptr);
  ASSERT_TRUE(started);
  // Both handles are owned from here on and are closed however the test ends.
  quenta::ScopedHandle process(pi.hProcess), thread(pi.hThread);
  // A child that hangs, for instance on a real message box, fails the test after 60 seconds
  // instead of blocking the run.
  ASSERT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  // A failed googletest run ends with 1 as well, so the exit code alone proves little. The
  // recorded prompt below shows that the failure path was taken.
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(quenta::test::ReadFileBytes(record),
            quenta::test::Narrow(L"Duilib|[Test]::Load xml failed!|1"));
}

}  // namespace
