// Windows built from layouts: notices, focus, timers, modal loop, names, clean-up, pixels.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/kit/window_fixture.h"
#include "tests/support/test_support.h"

using namespace kit_test;
using kit_test::Canvas;

namespace {

// Fixed heights add up to 30+30+20+30+20+20+20+5+10 = 185 of the 240 pixels, so the unnamed last
// Control fills the strip below y 185. Tests depend on this geometry (y 45 is inside "ok", 5,235
// is on no button), on the order of the buttons for Tab, and on the two "dup" controls, of which
// only the nested one has userdata. Check the tests' coordinates and counts before adding or
// resizing rows.
const wchar_t kFormXml[] =
    L"<Window size=\"320,240\" caption=\"0,0,0,30\" sizebox=\"4,4,6,6\" roundcorner=\"6,6\" "
    L"mininfo=\"200,150\">"
    L"<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">"
    L"<HorizontalLayout name=\"title\" height=\"30\">"
    L"<Label name=\"caption\" text=\"title\"/>"
    L"<Button name=\"ui.sys.btn.close\" width=\"30\"/>"
    L"</HorizontalLayout>"
    L"<Button name=\"ok\" height=\"30\" text=\"OK\"/>"
    L"<Button name=\"off\" height=\"20\" enabled=\"false\"/>"
    L"<Button name=\"cancel\" height=\"30\"/>"
    L"<Option name=\"o1\" group=\"g\" height=\"20\" selected=\"true\"/>"
    L"<Option name=\"o2\" group=\"g\" height=\"20\"/>"
    L"<CheckBox name=\"chk\" height=\"20\"/>"
    L"<Control name=\"dup\" height=\"5\"/>"
    L"<HorizontalLayout height=\"10\"><Control name=\"dup\" "
    L"userdata=\"second\"/></HorizontalLayout>"
    L"<Control/>"
    L"</VerticalLayout></Window>";

// Gives each test its own live window built from kFormXml, so a test may remove controls, move the
// focus or close the window without affecting the next one.
class WindowTest : public testing::Test {
 protected:
  // The window is created, painted once and pumped before the test body starts, so "windowinit"
  // and the first focus change have already been recorded by then. Tests that count notices
  // therefore clear the recorder first.
  void SetUp() override {
    win_ = std::make_unique<TestWindow>(kFormXml);
    hwnd_ = win_->CreateAt(320, 240);
    ASSERT_NE(hwnd_, nullptr);
    ::UpdateWindow(hwnd_);
    Canvas warm(320, 240);
    Snapshot(hwnd_, warm);  // forces the first layout even without a screen
    Pump(30);
  }
  void TearDown() override {
    // A test may already have closed the window itself, as the close button test does, hence the
    // check. The pump that follows handles what is still queued while the TestWindow object
    // exists, since win_ is freed after TearDown.
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump(30);
  }
  std::unique_ptr<TestWindow> win_;
  HWND hwnd_ = nullptr;
};

// ---------------------------------------------------------------- notices

bool StopDelegate(void*) { return false; }
// Shared with CountDelegate, which is a plain function and has no object to count in. A test that
// reads it has to zero it first.
int g_delegateCalls = 0;
// Returning true lets the next delegate in the chain run; StopDelegate returns false and ends the
// chain.
bool CountDelegate(void*) {
  ++g_delegateCalls;
  return true;
}

TEST_F(WindowTest, WindowInitOnceAfterInitWindowAndTheLayoutSize) {
  EXPECT_TRUE(win_->initCalled);
  EXPECT_EQ(win_->recorder.Count(L"windowinit"), 1);
  EXPECT_EQ(win_->notesAtInit, 0u);  // nothing was sent before OnInitWindow
  // Paints twice more with a WM_SIZE in between, the two events that could start the layout again,
  // to show that "windowinit" is not repeated.
  Canvas again(320, 240);
  Snapshot(hwnd_, again);
  ::SendMessage(hwnd_, WM_SIZE, 0, MAKELPARAM(300, 200));
  Snapshot(hwnd_, again);
  EXPECT_EQ(win_->recorder.Count(L"windowinit"), 1);
  RECT rc;
  ::GetClientRect(hwnd_, &rc);
  // The WM_SIZE above was only a message carrying 300 x 200; it does not resize the window, so the
  // client area still has the 320 x 240 of the layout.
  EXPECT_EQ(rc.right, 320);
  EXPECT_EQ(rc.bottom, 240);
}

TEST_F(WindowTest, ClickSendsOneClickAndDelegatesRunFirst) {
  CControlUI* ok = win_->Find(L"ok");
  ASSERT_NE(ok, nullptr);
  g_delegateCalls = 0;
  // The order of these two lines is what the test is about: StopDelegate is added first and
  // returns false, so CountDelegate is not reached and the counter stays 0.
  ok->OnNotify += MakeDelegate(&StopDelegate);
  ok->OnNotify += MakeDelegate(&CountDelegate);
  win_->recorder.notes.clear();
  Click(hwnd_, ok);
  auto clicks = win_->recorder.Of(L"click");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].sender, L"ok");
  // The first delegate stopped the second, but the window still saw the notice.
  EXPECT_EQ(g_delegateCalls, 0);

  // Pressed inside, released outside: no click.
  win_->recorder.notes.clear();
  // The press lands on "ok", but the move and the release go to 5,235, in the empty strip below y
  // 185. A click needs both ends on the same button.
  POINT in = Center(ok);
  ::SendMessage(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(in));
  ::SendMessage(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 235));
  ::SendMessage(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(5, 235));
  EXPECT_EQ(win_->recorder.Count(L"click"), 0);
  // A disabled button sends nothing.
  Click(hwnd_, win_->Find(L"off"));
  // The recorder is not cleared again here: the count was 0 before the disabled button was
  // clicked, so 0 now covers both cases.
  EXPECT_EQ(win_->recorder.Count(L"click"), 0);
}

TEST_F(WindowTest, OptionGroupAndCheckBoxNotices) {
  auto* o1 = static_cast<COptionUI*>(win_->Find(L"o1"));
  auto* o2 = static_cast<COptionUI*>(win_->Find(L"o2"));
  auto* chk = static_cast<CCheckBoxUI*>(win_->Find(L"chk"));
  ASSERT_TRUE(o1 && o2 && chk);
  EXPECT_TRUE(o1->IsSelected());
  win_->recorder.notes.clear();
  // Selecting o2 also deselects o1, as both are in group "g", yet one notice is sent, from the
  // option that became selected. Code that handles "optselectchanged" does not hear from the one
  // that lost the selection.
  Click(hwnd_, o2);
  EXPECT_TRUE(o2->IsSelected());
  EXPECT_FALSE(o1->IsSelected());
  auto changes = win_->recorder.Of(L"optselectchanged");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].sender, L"o2");
  // Selecting the selected option again changes nothing.
  win_->recorder.notes.clear();
  o2->Selected(true);
  EXPECT_EQ(win_->recorder.Count(L"optselectchanged"), 0);

  win_->recorder.notes.clear();
  // Two clicks turn the box on and off again. The notice carries the new state in wParam, so the
  // expected values are 1 and then 0.
  Click(hwnd_, chk);
  Click(hwnd_, chk);
  auto checks = win_->recorder.Of(L"checkchanged");
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].wParam, 1u);
  EXPECT_EQ(checks[1].wParam, 0u);
  // A check box reports under its own notice type and does not also send the option's.
  EXPECT_EQ(win_->recorder.Count(L"optselectchanged"), 0);
  // The second argument decides whether a notice goes out. With false the box changes silently and
  // the count stays at the 2 from the clicks; with true, a third notice arrives with wParam 0.
  chk->SetCheck(true, false);
  EXPECT_TRUE(chk->GetCheck());
  EXPECT_EQ(win_->recorder.Count(L"checkchanged"), 2);
  chk->SetCheck(false, true);
  EXPECT_EQ(win_->recorder.Of(L"checkchanged").back().wParam, 0u);
}

class HookLayoutUI : public CVerticalLayoutUI {
 public:
  // Keeps the raw sender pointer for comparison, so the recorded events are meaningful while the
  // controls exist.
  void OnChildEvent(CControlUI* sender, int code) override { events.push_back({sender, code}); }
  std::vector<std::pair<CControlUI*, int>> events;
};

// The event climbs from the button through a plain row, which has no override, to the hook two
// levels up. No window is needed, as Activate is called directly.
TEST(ChildEventTest, ActivateRaisesCodeThreeToTheNearestOverride) {
  CPaintManagerUI pm;
  auto* hook = new HookLayoutUI();
  pm.AttachDialog(hook);
  auto* row = new CHorizontalLayoutUI();
  // From here the button belongs to the tree: the test adds it to the row, the row to the hook,
  // and deletes none of them.
  auto* button = new CButtonUI();
  hook->Add(row);
  row->Add(button);
  EXPECT_TRUE(button->Activate());
  ASSERT_EQ(hook->events.size(), 1u);
  EXPECT_EQ(hook->events[0].first, button);
  EXPECT_EQ(hook->events[0].second, 3);
  button->SetEnabled(false);
  // A disabled button refuses with false and raises nothing, so the event count below stays at 1.
  EXPECT_FALSE(button->Activate());
  EXPECT_EQ(hook->events.size(), 1u);
}

// ---------------------------------------------------------------- focus

TEST_F(WindowTest, TabWalksStopsInDocumentOrderAndFocusNotices) {
  // Start with nothing focused, because the first paint gives the focus to the first tab stop.
  // Otherwise the first Tab would land on "ok" and the kill count would be one higher.
  win_->pm().SetFocus(NULL);
  win_->recorder.notes.clear();
  // Presses Tab, with or without Shift, and returns the name of the control that ends up focused,
  // or an empty string. The Shift state is written into the thread's key table, where 0x80 means
  // down, since the key message itself does not carry it. Shift is released after the pump, so the
  // key is handled while it still counts as held.
  auto tab = [&](bool shift) {
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(keys);
    ::PostMessage(hwnd_, WM_KEYDOWN, VK_TAB, 0);
    Pump(10);
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    CControlUI* f = win_->pm().GetFocus();
    return f ? std::wstring(f->GetName()) : std::wstring();
  };
  EXPECT_EQ(tab(false), L"ui.sys.btn.close");
  EXPECT_EQ(tab(false), L"ok");
  EXPECT_EQ(tab(false), L"cancel");  // the disabled button is skipped
  EXPECT_EQ(tab(true), L"ok");
  auto kills = win_->recorder.Of(L"killfocus");
  auto sets = win_->recorder.Of(L"setfocus");
  ASSERT_EQ(sets.size(), 4u);
  // Four moves give four "setfocus" but three "killfocus" notices, as the first Tab had no control
  // to leave. The kills come from the close button, "ok" and "cancel" in that order, so index 1 is
  // "ok".
  ASSERT_EQ(kills.size(), 3u);
  EXPECT_EQ(kills[1].sender, L"ok");
  EXPECT_TRUE(win_->Find(L"ok")->IsFocused());

  // Clearing: no control keeps the focus.
  win_->pm().SetFocus(NULL);
  EXPECT_EQ(win_->pm().GetFocus(), nullptr);
  EXPECT_FALSE(win_->Find(L"ok")->IsFocused());
  // Hiding the focused control drops the focus.
  win_->Find(L"cancel")->SetFocus();
  // "cancel" held the focus. Hiding it leaves the manager with no focused control instead of
  // moving the focus to a neighbour.
  win_->Find(L"cancel")->SetVisible(false);
  EXPECT_EQ(win_->pm().GetFocus(), nullptr);
}

// ---------------------------------------------------------------- timers and messages

class TimerUI : public CControlUI {
 public:
  // Timer ticks are recorded and go no further; everything else keeps the base behaviour, so the
  // control still lays out and paints normally.
  void DoEvent(TEventUI& event) override {
    if (event.Type == UIEVENT_TIMER)
      ids.push_back(event.wParam);
    else
      CControlUI::DoEvent(event);
  }
  std::vector<WPARAM> ids;
};

// Mixes two kinds of timer in one window: those set through the manager for a control, and those
// the program sets on the window handle. Each must reach its own receiver and not the other's.
TEST_F(WindowTest, ControlTimersAndTheWindowsOwnIds) {
  auto* root = static_cast<CContainerUI*>(win_->Find(L"root"));
  auto* a = new TimerUI();
  auto* b = new TimerUI();
  root->Add(a);
  root->Add(b);
  ASSERT_TRUE(win_->pm().SetTimer(a, 1, 10));
  ASSERT_TRUE(win_->pm().SetTimer(b, 2, 10));
  ::SetTimer(hwnd_, 235, 10, NULL);
  ::SetTimer(hwnd_, 8888, 10, NULL);
  // Twelve periods of 10 ms leave room for coarse timer resolution. The checks ask for at least
  // one tick and not for an exact number.
  Pump(120);
  // Called without an id, KillTimer drops the control's timers together; with an id it drops that
  // one.
  win_->pm().KillTimer(a);
  win_->pm().KillTimer(b, 2);
  ::KillTimer(hwnd_, 235);
  ::KillTimer(hwnd_, 8888);
  ASSERT_FALSE(a->ids.empty());
  ASSERT_FALSE(b->ids.empty());
  // Each control sees the id it asked for, 1 or 2, even though both timers run in the same window.
  for (WPARAM id : a->ids) EXPECT_EQ(id, 1u);
  for (WPARAM id : b->ids) EXPECT_EQ(id, 2u);
  // The window's own timers reach OnTimer and HandleCustomMessage untouched.
  bool saw235 = false, saw8888 = false, sawKitTimerInCustom = false;
  for (WPARAM id : win_->windowTimers) {
    saw235 |= id == 235;
    saw8888 |= id == 8888;
  }
  for (auto& m : win_->customMessages) {
    // A WM_TIMER with an id other than the two raw ones must come from the kit's own timers.
    if (m.first == WM_TIMER && m.second != 235 && m.second != 8888) sawKitTimerInCustom = true;
  }
  EXPECT_TRUE(saw235);
  EXPECT_TRUE(saw8888);
  EXPECT_TRUE(sawKitTimerInCustom);  // the window sees every message before the manager
  // The program's 0x8400 notice reaches HandleCustomMessage.
  ::SendMessage(hwnd_, 0x8400, 0x00070005, 42);
  // SendMessage returns after the window has handled the message and nothing is pumped in between,
  // so the newest entry is this one.
  ASSERT_FALSE(win_->customMessages.empty());
  EXPECT_EQ(win_->customMessages.back().first, 0x8400u);
  EXPECT_EQ(win_->customMessages.back().second, 0x00070005u);
  // Removing a control stops its timers.
  ASSERT_TRUE(win_->pm().SetTimer(b, 3, 5));
  // The tree owned b, so the pointer must not be used from here on. Pumping for 40 ms covers about
  // eight periods of the 5 ms timer; a tick still sent to b would reach a removed control.
  root->Remove(b);
  Pump(40);
}

// ---------------------------------------------------------------- names and points

TEST_F(WindowTest, DuplicateNamesResolveInDocumentOrder) {
  // The first "dup" is a direct child of root with no userdata; the second sits deeper and later
  // in the layout. Userdata is how the test tells which one a lookup returned.
  CControlUI* first = win_->Find(L"dup");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::wstring(first->GetUserData()), L"");
  auto* root = static_cast<CContainerUI*>(win_->Find(L"root"));
  root->Remove(first);
  CControlUI* second = win_->Find(L"dup");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::wstring(second->GetUserData()), L"second");
  EXPECT_EQ(win_->pm().FindSubControlByName(NULL, L"ok"), win_->Find(L"ok"));
  // The search starts at the given control and stays below it. "ok" is a sibling of the title row
  // and is not found, while "caption" is inside it. A NULL start searches the whole window.
  EXPECT_EQ(win_->pm().FindSubControlByName(win_->Find(L"title"), L"ok"), nullptr);
  EXPECT_EQ(win_->pm().FindSubControlByName(win_->Find(L"title"), L"caption"),
            win_->Find(L"caption"));
  // The topmost control under a point.
  EXPECT_EQ(win_->pm().FindControl(Center(win_->Find(L"ok"))), win_->Find(L"ok"));
  EXPECT_EQ(win_->pm().FindControl(Center(win_->Find(L"caption"))), win_->Find(L"caption"));
  // Detached without destroying: the caller keeps it, and can put it back elsewhere.
  CControlUI* ok = win_->Find(L"ok");
  // The second argument detaches the control instead of handing it to clean-up. Until AddAt below
  // gives it a new parent, the caller owns it and name lookups do not find it.
  ASSERT_TRUE(root->Remove(ok, true));
  EXPECT_EQ(ok->GetParent(), nullptr);
  EXPECT_EQ(win_->Find(L"ok"), nullptr);
  ASSERT_TRUE(static_cast<CContainerUI*>(win_->Find(L"title"))->AddAt(ok, 0));
  EXPECT_EQ(win_->Find(L"ok"), ok);
  EXPECT_EQ(ok->GetParent(), win_->Find(L"title"));
}

// ---------------------------------------------------------------- delayed clean-up

class SelfRemover : public INotifyUI {
 public:
  // Removes the sending control while its own click is still being handled. Other notices are
  // ignored, including those without a sender, so the null check has to come before GetName.
  void Notify(TNotifyUI& msg) override {
    if (msg.sType != L"click" || msg.pSender == nullptr || msg.pSender->GetName() != L"cancel")
      return;
    auto* parent = static_cast<CContainerUI*>(msg.pSender->GetParent()->GetInterface(L"Container"));
    parent->Remove(msg.pSender);
    removedDuringEvent = true;
  }
  bool removedDuringEvent = false;
};

bool g_destroyed = false;
// Linked to a control's OnDestroy, it shows when the object is really freed, which can be later
// than its removal from the tree. Tests reset the flag before attaching it.
bool MarkDestroyed(void*) {
  g_destroyed = true;
  return true;
}

TEST_F(WindowTest, RemovingTheControlWhoseEventRunsFreesItAfterwards) {
  SelfRemover remover;
  win_->pm().AddNotifier(&remover);
  CControlUI* cancel = win_->Find(L"cancel");
  g_destroyed = false;
  cancel->OnDestroy += MakeDelegate(&MarkDestroyed);
  // When Click returns, the control is out of the tree and no longer found by name, but the object
  // is alive. It is freed during the later Pump, once no code of its own is on the stack. Freeing
  // it inside Remove would leave the button's click code running on deleted memory.
  Click(hwnd_, cancel);  // the button's own code runs on after the notice
  EXPECT_TRUE(remover.removedDuringEvent);
  EXPECT_FALSE(g_destroyed);
  EXPECT_EQ(win_->Find(L"cancel"), nullptr);
  Pump(30);
  EXPECT_TRUE(g_destroyed);
  // The remover is a local variable and the manager keeps its address. The window lives on until
  // TearDown, so it has to be taken out before the test body ends.
  win_->pm().RemoveNotifier(&remover);
}

// ---------------------------------------------------------------- frame

TEST_F(WindowTest, FrameHitTestsAndRoundCorners) {
  RECT wr;
  ::GetWindowRect(hwnd_, &wr);
  // WM_NCHITTEST takes screen coordinates, so the window's origin is added to points given
  // relative to its corner.
  auto hit = [&](int x, int y) {
    return ::SendMessage(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(wr.left + x, wr.top + y));
  };
  // The points follow from sizebox 4,4,6,6 and a 30-pixel caption. 318,237 is within 6 pixels of
  // both the right edge (from 314) and the bottom edge (from 234), so it is a corner. 305,15 is in
  // the caption strip but on the close button, which covers x 290 to 320; it must stay clickable
  // and not drag the window.
  struct {
    int x, y;
    LRESULT expected;
    const char* label;
  } cases[] = {
      {1, 1, HTTOPLEFT, "top left corner"},
      {160, 1, HTTOP, "top edge"},
      {318, 237, HTBOTTOMRIGHT, "bottom right corner"},
      {1, 100, HTLEFT, "left edge"},
      {50, 15, HTCAPTION, "caption label"},
      {305, 15, HTCLIENT, "button in the caption"},
      {160, 45, HTCLIENT, "client button"},
  };
  for (const auto& c : cases) EXPECT_EQ(hit(c.x, c.y), c.expected) << c.label;
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first and
  // deleted by the test afterwards.
  HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(::GetWindowRgn(hwnd_, rgn), ERROR);
  // Rounding cuts the very corner off the window, while the middle stays inside the region.
  EXPECT_FALSE(::PtInRegion(rgn, 0, 0));
  EXPECT_TRUE(::PtInRegion(rgn, 160, 120));
  ::DeleteObject(rgn);
  // WS_CAPTION consists of two style bits; comparing with 0 requires both to be gone, so the
  // system draws no title bar over the kit's own.
  EXPECT_EQ(::GetWindowLong(hwnd_, GWL_STYLE) & WS_CAPTION, 0);
  // Cleared first, so the values checked below can only have been filled in while the message was
  // handled. The minimum comes from mininfo 200,150.
  MINMAXINFO mmi = {};
  ::SendMessage(hwnd_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(mmi.ptMinTrackSize.x, 200);
  EXPECT_EQ(mmi.ptMinTrackSize.y, 150);
  EXPECT_GT(mmi.ptMaxSize.x, 0);
}

TEST_F(WindowTest, HoverStateFollowsTheMouse) {
  // Moving from one button to the other must clear the first one's hot state as well as set the
  // second's, and leaving the window must clear the last one.
  auto* ok = static_cast<CButtonUI*>(win_->Find(L"ok"));
  auto* cancel = static_cast<CButtonUI*>(win_->Find(L"cancel"));
  ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, At(Center(ok)));
  EXPECT_NE(ok->GetButtonState() & UISTATE_HOT, 0u);
  ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, At(Center(cancel)));
  EXPECT_EQ(ok->GetButtonState() & UISTATE_HOT, 0u);
  EXPECT_NE(cancel->GetButtonState() & UISTATE_HOT, 0u);
  ::SendMessage(hwnd_, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(cancel->GetButtonState() & UISTATE_HOT, 0u);

  // Resting on a control with a tooltip shows it; leaving hides it.
  ok->SetToolTip(L"\u786E\u5B9A");
  ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, At(Center(ok)));
  ::SendMessage(hwnd_, WM_MOUSEHOVER, 0, At(Center(ok)));
  HWND tip = win_->pm().GetTooltipWindow();
  ASSERT_NE(tip, nullptr);
  wchar_t text[16] = {};
  TOOLINFO ti = {};
  // The tooltip control looks a tool up by window and id together, so both must match what the kit
  // registered, here the window handle for each. The text is copied into the buffer given in
  // lpszText, limited to 16 characters by wParam.
  ti.cbSize = sizeof(ti);
  ti.hwnd = hwnd_;
  ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  ti.lpszText = text;
  ::SendMessage(tip, TTM_GETTEXT, 16, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(text, L"\u786E\u5B9A");
  ::SendMessage(hwnd_, WM_MOUSELEAVE, 0, 0);
}

TEST_F(WindowTest, ContextMenuNoticeOnlyWhereMenuIsOn) {
  CControlUI* ok = win_->Find(L"ok");
  CControlUI* cancel = win_->Find(L"cancel");
  ok->SetContextMenuUsed(true);
  win_->recorder.notes.clear();
  // Both buttons get the same message, but "cancel" was not given the context menu flag and stays
  // silent. The point is converted because WM_CONTEXTMENU carries screen coordinates.
  for (CControlUI* c : {ok, cancel}) {
    POINT pt = Center(c);
    ::ClientToScreen(hwnd_, &pt);
    ::SendMessage(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(pt.x, pt.y));
  }
  auto menus = win_->recorder.Of(L"menu");
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].sender, L"ok");
}

TEST_F(WindowTest, KitCloseButtonPostsCloseWithOne) {
  // The close is queued, so the click can finish while the window still exists; the window goes
  // during the pump. TearDown then finds no window to destroy.
  Click(hwnd_, win_->Find(L"ui.sys.btn.close"));
  EXPECT_TRUE(::IsWindow(hwnd_));  // posted, not sent
  Pump(30);
  EXPECT_FALSE(::IsWindow(hwnd_));
  ASSERT_EQ(win_->closeCodes.size(), 1u);
  EXPECT_EQ(win_->closeCodes[0], 1u);
  EXPECT_TRUE(win_->finalCalled);
}

// ---------------------------------------------------------------- pixels

class OverPainter : public CControlUI {
 public:
  // Ignores the paint rectangle and fills a fixed area that covers the first button, so a single
  // pixel inside it shows whether this ran after the tree was painted.
  void DoPostPaint(HDC hDC, const RECT&) override {
    CRenderEngine::DrawColor(hDC, RECT{0, 0, 50, 20}, 0xFF00FF00);
  }
};

TEST(PaintTest, ColoursStateImagesAndProgressThroughPrintClient) {
  // Four 10 x 10 cells side by side: red, green, blue and grey. Each state image picks its cell
  // with a source rectangle, so the colour on the canvas tells which cell was used.
  std::vector<uint32_t> sprite(40 * 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 40; ++x)
      sprite[y * 40 + x] = x < 10   ? 0xFFFF0000
                           : x < 20 ? 0xFF00FF00
                           : x < 30 ? 0xFF0000FF
                                    : 0xFF808080;
  }
  std::vector<uint32_t> bar(10 * 2, 0xFF0000FF);
  // The archive reads from this string without copying it. The string must therefore outlive the
  // window and stay unchanged until Term at the end of the test.
  std::string zip = kit_test::MakeZip({{"sprite.png", kit_test::MakePng(40, 10, sprite), true},
                                       {"bar.png", kit_test::MakePng(10, 2, bar), false}});
  ASSERT_TRUE(CResourceUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())));
  {
    // The row's four 40-pixel controls start at x 0, 40, 80 and 120, and the progress bar lies at
    // y 20 to 30. The sample points below are taken from these positions.
    TestWindow win(
        L"<Window size=\"200,100\"><VerticalLayout bkcolor=\"#FF204060\">"
        L"<HorizontalLayout height=\"20\">"
        L"<Button name=\"b1\" width=\"40\" normalimage=\"file='sprite.png' source='0,0,10,10'\" "
        L"disabledimage=\"file='sprite.png' source='30,0,40,10'\"/>"
        L"<Button name=\"b2\" width=\"40\" enabled=\"false\" normalimage=\"file='sprite.png' "
        L"source='0,0,10,10'\" "
        L"disabledimage=\"file='sprite.png' source='30,0,40,10'\"/>"
        L"<Control width=\"40\" bkcolor=\"#80FFFFFF\"/>"
        L"<Control width=\"40\" bordersize=\"1\" bordercolor=\"#FFFF0000\"/>"
        L"</HorizontalLayout>"
        L"<Progress name=\"p\" height=\"10\" width=\"100\" min=\"0\" max=\"200\" value=\"50\" "
        L"foreimage=\"bar.png\"/>"
        L"<Control/></VerticalLayout></Window>");
    HWND hwnd = win.CreateAt(200, 100);
    ASSERT_NE(hwnd, nullptr);
    Canvas canvas(200, 100, RGB(0, 0, 0));
    Snapshot(hwnd, canvas);
    EXPECT_EQ(canvas.Rgb(150, 80), 0x204060u);  // background colour
    EXPECT_EQ(canvas.Rgb(20, 10), 0xFF0000u);   // normal image cell
    EXPECT_EQ(canvas.Rgb(60, 10), 0x808080u);   // disabled image cell
    uint32_t blend = canvas.Rgb(100, 10);       // half white over the background
    // Alpha 0x80 is about one half: for red, (32 + 255) / 2 = 143. The margin of 2 allows for
    // different rounding in the blend.
    EXPECT_NEAR(kit_test::R(blend), (0x20 + 0xFF) / 2, 2);
    EXPECT_NEAR(kit_test::B(blend), (0x60 + 0xFF) / 2, 2);
    EXPECT_EQ(canvas.Rgb(120, 10), 0xFF0000u);  // 1 px border
    EXPECT_EQ(canvas.Rgb(121, 10), 0x204060u);  // inside the border
    // 50 of 0..200 covers a quarter of the 100-pixel bar.
    EXPECT_EQ(canvas.Rgb(10, 25), 0x0000FFu);
    // 50 / 200 * 100 = 25 pixels. The samples at 24 and 26 sit on both sides of the edge, and 25
    // itself is left out.
    EXPECT_EQ(canvas.Rgb(24, 25), 0x0000FFu);
    EXPECT_EQ(canvas.Rgb(26, 25), 0x204060u);
    auto* p = static_cast<CProgressUI*>(win.Find(L"p"));
    p->SetValue(200);
    Snapshot(hwnd, canvas);
    EXPECT_EQ(canvas.Rgb(98, 25), 0x0000FFu);
    const TImageInfo* image = win.pm().GetImage(L"sprite.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->nX, 40);
    EXPECT_EQ(win.pm().GetImage(L"missing.png"), nullptr);  // quietly absent
    // Post-paint runs after the whole tree, over it.
    auto* over = new OverPainter();
    // Adding it to the tree makes it part of the window; the AddPostPaint call after it is what
    // gets DoPostPaint called.
    static_cast<CContainerUI*>(win.pm().GetRoot())->Add(over);
    win.pm().AddPostPaint(over);
    Snapshot(hwnd, canvas);
    EXPECT_EQ(canvas.Rgb(20, 10), 0x00FF00u);
    // Outside the 50 x 20 rectangle the earlier painting is unchanged.
    EXPECT_EQ(canvas.Rgb(150, 80), 0x204060u);
    ::DestroyWindow(hwnd);
  }
  // The archive is shared by the whole process and points into a local string, so it is released
  // here, after the window is gone and before the string is.
  CResourceUI::Term();
}

// ---------------------------------------------------------------- modal loop

class ModalWindow : public TestWindow {
 public:
  ModalWindow()
      : TestWindow(
            L"<Window size=\"100,80\"><VerticalLayout><Button "
            L"name=\"x\"/></VerticalLayout></Window>") {}
};

// A timer procedure receives no user data, so the modal tests pass their window and owner through
// these globals, set before the modal loop starts.
ModalWindow* g_modal = nullptr;
bool g_ownerDisabledDuringLoop = false;
HWND g_owner = NULL;

// Runs from inside the modal loop. The timer belongs to no window, so the system chose its id;
// killing it first makes this fire once. The owner's state is read before Close, while the loop
// still holds it disabled.
void CALLBACK CloseModalWithCode(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(NULL, id);
  g_ownerDisabledDuringLoop = !::IsWindowEnabled(g_owner);
  g_modal->Close(7);
}

// Quits the thread's loop without closing the modal window, which is the other way a modal loop
// can end.
void CALLBACK QuitDuringModal(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(NULL, id);
  ::PostQuitMessage(3);
}

TEST(ModalTest, ReturnsTheCloseCodeAndReenablesTheOwner) {
  TestWindow owner(L"<Window><VerticalLayout/></Window>");
  g_owner = owner.CreateAt(200, 200);
  ASSERT_NE(g_owner, nullptr);
  ModalWindow modal;
  g_modal = &modal;
  ASSERT_NE(modal.Create(g_owner, L"modal", WS_POPUP, 0, 0, 0, 100, 80), nullptr);
  ::SetTimer(NULL, 0, 20, CloseModalWithCode);
  // Resetting this after SetTimer is in time, because the callback runs only when messages are
  // dispatched, and that starts in ShowModal.
  g_ownerDisabledDuringLoop = false;
  EXPECT_EQ(modal.ShowModal(), 7u);
  EXPECT_TRUE(g_ownerDisabledDuringLoop);
  EXPECT_TRUE(::IsWindowEnabled(g_owner));
  // The object is still there to be asked although its window is gone, because it lives on this
  // stack frame and not in the window's final message.
  EXPECT_FALSE(::IsWindow(modal.GetHWND()));
  EXPECT_TRUE(modal.finalCalled);
  ::DestroyWindow(g_owner);
  Pump(30);
}

TEST(ModalTest, QuitDuringTheLoopEndsItAndReachesTheOuterLoop) {
  TestWindow owner(L"<Window><VerticalLayout/></Window>");
  g_owner = owner.CreateAt(200, 200);
  ModalWindow modal;
  ASSERT_NE(modal.Create(g_owner, L"modal", WS_POPUP, 0, 0, 0, 100, 80), nullptr);
  ::SetTimer(NULL, 0, 20, QuitDuringModal);
  // WM_QUIT is taken off the queue by whichever loop reads it. The modal loop must end on it and
  // post it again, or the program's outer loop would run on after its quit.
  modal.ShowModal();
  EXPECT_TRUE(::IsWindowEnabled(g_owner));
  MSG msg;
  bool sawQuit = false;
  DWORD start = ::GetTickCount();
  // Stands in for the outer loop, with a 500 ms limit so that a lost quit fails the test instead
  // of hanging it. The unsigned subtraction stays right when the tick count wraps. The code must
  // still be the 3 that was posted.
  while (::GetTickCount() - start < 500 && !sawQuit) {
    while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        sawQuit = true;
        EXPECT_EQ(msg.wParam, 3u);
        break;
      }
      ::DispatchMessage(&msg);
    }
  }
  EXPECT_TRUE(sawQuit);
  ::DestroyWindow(g_owner);
  Pump(30);
}

// ---------------------------------------------------------------- class registration

class EditSuperclass : public CWindowWnd {
 protected:
  LPCTSTR GetWindowClassName() const override { return L"QuentaUIKitTestEdit"; }
  LPCTSTR GetSuperClassName() const override { return L"EDIT"; }
};

// Both objects use the same class name, so the second registration finds the class already there.
// That has to count as success, or only one window of each kind could be made.
TEST(WindowClassTest, RegisteringAnExistingClassCountsAsSuccess) {
  EditSuperclass a, b;
  HWND ha = a.Create(NULL, L"one", WS_POPUP, 0, 0, 0, 50, 20);
  HWND hb = b.Create(NULL, L"two", WS_POPUP, 0, 0, 0, 50, 20);
  ASSERT_NE(ha, nullptr);
  ASSERT_NE(hb, nullptr);
  wchar_t text[16] = {};
  ::GetWindowText(hb, text, 16);
  EXPECT_STREQ(text, L"two");  // the system edit procedure runs behind the superclass
  ::DestroyWindow(ha);
  ::DestroyWindow(hb);
}

// A window that ends inside CreateWindowEx: Create says NULL and the caller frees the object,
// so the window's end must not free it too (every self-deleting window does in OnFinalMessage).
class EndsInCreate : public CWindowWnd {
 public:
  enum Way { kMade, kNcCreateRefused, kCreateRefused, kDestroyedInCreate };
  EndsInCreate(Way way, bool superclass) : way_(way), superclass_(superclass) {}
  // Counts final messages where a self-deleting window would free itself, so the object can be
  // inspected afterwards.
  int finals = 0;

 protected:
  LPCTSTR GetWindowClassName() const override {
    // The two kinds need different names: a class is registered once per name, and the first
    // registration would otherwise decide the procedure for both.
    return superclass_ ? L"QuentaUIKitTestEndsEdit" : L"QuentaUIKitTestEnds";
  }
  LPCTSTR GetSuperClassName() const override { return superclass_ ? L"EDIT" : NULL; }
  // FALSE for WM_NCCREATE and -1 for WM_CREATE are the answers that make CreateWindowEx give up
  // and return NULL. Both are returned before the base class sees the message. In the third case
  // the base handles WM_CREATE normally first, and the window is then destroyed from inside it.
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == WM_NCCREATE && way_ == kNcCreateRefused) return FALSE;
    if (uMsg == WM_CREATE && way_ == kCreateRefused) return -1;
    const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    if (uMsg == WM_CREATE && way_ == kDestroyedInCreate) ::DestroyWindow(m_hWnd);
    return result;
  }
  void OnFinalMessage(HWND) override { ++finals; }

 private:
  const Way way_;
  const bool superclass_;
};

TEST(WindowClassTest, AWindowThatEndsInsideCreateLeavesItsObjectToTheCaller) {
  const struct {
    const char* label;
    EndsInCreate::Way way;
  } ways[] = {
      {"WM_NCCREATE refused", EndsInCreate::kNcCreateRefused},
      {"WM_CREATE refused", EndsInCreate::kCreateRefused},
      {"destroyed in WM_CREATE", EndsInCreate::kDestroyedInCreate},
  };
  // Runs the three early ends for an own class and for a superclass, six cases in all, since the
  // two kinds go through different window procedures.
  for (const bool superclass : {false, true}) {
    for (const auto& w : ways) {
      SCOPED_TRACE(std::string(superclass ? "superclass, " : "own class, ") + w.label);
      EndsInCreate window(w.way, superclass);
      EXPECT_EQ(window.Create(NULL, L"x", WS_POPUP, 0, 0, 0, 50, 20), nullptr);
      EXPECT_EQ(window.GetHWND(), nullptr);
      // A final message here would mean a double delete in a window that frees itself in
      // OnFinalMessage, as the caller also frees it when Create returns NULL.
      EXPECT_EQ(window.finals, 0) << "the window's end and the caller would both free the object";
    }
    // A window that was made gets its final message when it goes.
    EndsInCreate made(EndsInCreate::kMade, superclass);
    HWND hwnd = made.Create(NULL, L"x", WS_POPUP, 0, 0, 0, 50, 20);
    ASSERT_NE(hwnd, nullptr);
    ::DestroyWindow(hwnd);
    // DestroyWindow sends its messages directly, so the count is final without pumping.
    EXPECT_EQ(made.finals, 1);
  }
}

// ---------------------------------------------------------------- load failure

int RecordPrompt(HWND, LPCTSTR text, LPCTSTR caption, UINT) {
  // Takes the place of the message box: writes "caption|text" to the file named by the environment
  // variable and answers IDOK, so the child does not wait for a user.
  std::wstring line = std::wstring(caption) + L"|" + text;
  std::wstring out = quenta::test::GetEnv(L"UIKIT_PROMPT_FILE");
  quenta::test::WriteFileBytes(out, quenta::test::Narrow(line));
  return IDOK;
}

// Runs only as the child of LoadFailureExitsWithTheProgramsText.
TEST(LoadFailureChild, ShowsBoxAndExits) {
  // In a normal run the variable is unset and this test skips, since what follows ends the whole
  // process.
  if (quenta::test::GetEnv(L"UIKIT_PROMPT_FILE").empty()) GTEST_SKIP() << "child process only";
  // Both settings have to be made before the window is created, because the failed load inside
  // CreateAt shows the prompt and ends the process.
  WindowImplBase::SetPromptFunctionForTesting(RecordPrompt);
  WindowImplBase::SetLoadFailedText(L"[Update]::Load xml failed!");
  TestWindow win(L"IDX_NOT_IN_ANY_INDEX");
  win.CreateAt(100, 100);
  ADD_FAILURE() << "the process should have ended";
}

TEST(LoadFailureTest, LoadFailureExitsWithTheProgramsText) {
  quenta::test::ScopedTempDir dir;
  std::wstring out = dir.Join(L"prompt.txt");
  wchar_t exe[MAX_PATH];
  ::GetModuleFileName(NULL, exe, MAX_PATH);
  // Starts this same test program again, limited to the child test. The environment is inherited,
  // so the variable is set just before the start and removed right after; this way
  // LoadFailureChild still skips in the parent.
  std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --gtest_filter=LoadFailureChild.*";
  ::SetEnvironmentVariable(L"UIKIT_PROMPT_FILE", out.c_str());
  STARTUPINFO si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  // The command line is passed as a writable buffer because CreateProcess may change it in place.
  BOOL ok = ::CreateProcess(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi);
  ::SetEnvironmentVariable(L"UIKIT_PROMPT_FILE", NULL);
  ASSERT_TRUE(ok);
  ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 1u);
  // The file shows that the prompt was reached and which caption and text it was given; the exit
  // code alone would not.
  EXPECT_EQ(quenta::test::ReadFileBytes(out), "Duilib|[Update]::Load xml failed!");
}

}  // namespace

// ---------------------------------------------------------------- notice maps

namespace {

class PumpBase : public CNotifyPump {
 public:
  std::vector<std::wstring> calls;
  void OnBaseClick(TNotifyUI&) { calls.push_back(L"base.click"); }
  void OnBaseMenu(TNotifyUI&) { calls.push_back(L"base.menu"); }
  DUI_DECLARE_MESSAGE_MAP()
};

// The second name is where the search continues when no entry here matches. PumpDerived names
// PumpBase, which chains the two maps.
DUI_BEGIN_MESSAGE_MAP(PumpBase, CNotifyPump)
DUI_ON_MSGTYPE(L"click", PumpBase::OnBaseClick)
DUI_ON_MSGTYPE(L"menu", PumpBase::OnBaseMenu)
DUI_END_MESSAGE_MAP()

class PumpDerived : public PumpBase {
 public:
  void OnOkClick(TNotifyUI&) { calls.push_back(L"derived.ok"); }
  // Handling a notice normally ends the search. Clearing the flag lets later entries for the same
  // notice run, here OnSelectLater, so the order of the two entries in the map matters.
  void OnSelect(TNotifyUI&, bool& handled) {
    calls.push_back(L"derived.select");
    handled = false;  // let the search go on
  }
  void OnSelectLater(TNotifyUI&) { calls.push_back(L"derived.select.later"); }
  DUI_DECLARE_MESSAGE_MAP()
};

DUI_BEGIN_MESSAGE_MAP(PumpDerived, PumpBase)
DUI_ON_CLICK_CTRNAME(L"ok", PumpDerived::OnOkClick)
DUI_ON_MSGTYPE_HANDLED(L"optselectchanged", PumpDerived::OnSelect)
DUI_ON_MSGTYPE(L"optselectchanged", PumpDerived::OnSelectLater)
DUI_END_MESSAGE_MAP()

}  // namespace

// Covers the three ways a notice finds its handler: the derived map before the base map, an entry
// that passes the notice on, and a named virtual window that takes it instead.
TEST(NotifyPumpTest, DerivedMapFirstHandledFlagAndVirtualWindows) {
  CButtonUI ok, other;
  ok.SetName(L"ok");
  other.SetName(L"other");
  PumpDerived pump;
  PumpBase virtualWnd;
  ASSERT_TRUE(pump.AddVirtualWnd(L"side", &virtualWnd));
  auto send = [&](CControlUI* sender, LPCTSTR type, LPCTSTR vwnd = L"") {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.sVirtualWnd = vwnd;
    pump.NotifyPump(msg);
  };
  send(&ok, L"click");
  send(&other, L"click");
  send(&ok, L"menu");
  send(&ok, L"optselectchanged");
  send(&ok, L"click", L"side");
  // The click from "ok" matches the entry by name, while "other" falls through to the base map, as
  // does "menu". The click sent to "side" is missing here because the virtual window took it.
  EXPECT_EQ(pump.calls, (std::vector<std::wstring>{L"derived.ok", L"base.click", L"base.menu",
                                                   L"derived.select", L"derived.select.later"}));
  EXPECT_EQ(virtualWnd.calls, (std::vector<std::wstring>{L"base.click"}));
  EXPECT_TRUE(pump.RemoveVirtualWnd(L"side"));
  send(&ok, L"click", L"side");
  // With "side" removed, the name matches nothing, and the notice goes through the pump's own maps
  // again.
  EXPECT_EQ(pump.calls.back(), L"derived.ok");
}

// ---------------------------------------------------------------- keys, text, shared resources

class EscapeCounter : public TestWindow {
 public:
  using TestWindow::TestWindow;
  // True marks the key as consumed. Return is recorded too but answered with false, so its normal
  // handling goes on.
  LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override {
    keys.push_back(wParam);
    return wParam == VK_ESCAPE;  // consumed, like a window that must not close on Escape
  }
  std::vector<WPARAM> keys;
};

TEST(KeyFilterTest, ReturnAndEscapeReachResponseDefaultKeyEvent) {
  EscapeCounter win(L"<Window><VerticalLayout><Button name=\"b\"/></VerticalLayout></Window>");
  HWND hwnd = win.CreateAt(100, 100);
  ASSERT_NE(hwnd, nullptr);
  Pump(30);
  ::PostMessage(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  ::PostMessage(hwnd, WM_KEYDOWN, VK_RETURN, 0);
  ::PostMessage(hwnd, WM_KEYDOWN, 'A', 0);
  Pump(30);
  // The letter was posted as well but is not in the list: only the two dialog keys are offered
  // here. The window survives Escape because the override consumed it.
  EXPECT_EQ(win.keys, (std::vector<WPARAM>{VK_ESCAPE, VK_RETURN}));
  EXPECT_TRUE(::IsWindow(hwnd));
  ::DestroyWindow(hwnd);
}

// Returns null for an id it does not know.
LPCTSTR TextIndex(LPCTSTR id) { return wcscmp(id, L"TXT_HELLO") == 0 ? L"\u4F60\u597D" : nullptr; }

TEST(ResourceSharingTest, PopupUsesItsParentsFontsStylesDefaultsAndTexts) {
  CPaintManagerUI parent;
  int big = parent.AddFont(L"Arial", 30, true, false, false);
  parent.AddStyle(L"style.wide", L"width=\"77\"");
  parent.AddDefaultAttributeList(L"Label", L"textcolor=\"#FF010203\"");
  parent.SetDefaultFontColor(0xFF445566);
  CPaintManagerUI popup;
  popup.SetParentResource(&parent);
  // The index returned by the parent's AddFont is used on the popup, which must give the very same
  // font handle and not one of its own.
  EXPECT_EQ(popup.GetFont(big), parent.GetFont(big));
  EXPECT_STREQ(popup.GetStyle(L"style.wide"), L"width=\"77\"");
  // Stored as "Label" and asked for as "label": control names in the default lists are matched
  // without regard to case.
  EXPECT_STREQ(popup.GetDefaultAttributeList(L"label"), L"textcolor=\"#FF010203\"");
  EXPECT_EQ(popup.GetDefaultFontColor(), 0xFF445566u);
  EXPECT_EQ(popup.GetDefaultDisabledColor(), parent.GetDefaultDisabledColor());
  // The popup's own defaults win over its parent's.
  CPaintManagerUI own;
  // Setting the parent first shows that the values set afterwards stay the popup's own and are not
  // covered by the parent's.
  own.SetParentResource(&parent);
  own.SetDefaultFontColor(0xFF000001);
  own.SetDefaultDisabledColor(0xFF000002);
  EXPECT_EQ(own.GetDefaultFontColor(), 0xFF000001u);
  EXPECT_EQ(own.GetDefaultDisabledColor(), 0xFF000002u);
  CDialogBuilder builder;
  // Built against the popup, which has no styles or defaults itself: the width of 77 comes from
  // the parent's style and the text colour from its Label default.
  CControlUI* root = builder.Create(
      L"<Label name=\"l\" style=\"style.wide\" textresource=\"TXT_HELLO\" text=\"plain\"/>",
      (LPCTSTR)NULL, NULL, &popup);
  ASSERT_NE(root, nullptr);
  popup.AttachDialog(root);
  EXPECT_EQ(root->GetFixedWidth(), 77);
  EXPECT_EQ(static_cast<CLabelUI*>(root)->GetTextColor(), 0xFF010203u);
  // "textresource" reads through the program's text index when one is set.
  EXPECT_EQ(std::wstring(root->GetText()), L"plain");
  CResourceUI::SetTextResolver(TextIndex);
  // The same control gives a new text without being rebuilt, so the id is looked up when the text
  // is read. The resolver is global and is cleared again for the tests that follow.
  EXPECT_EQ(std::wstring(root->GetText()), L"\u4F60\u597D");
  CResourceUI::SetTextResolver(nullptr);
}

TEST(WindowSizeTest, TheLayoutsSizeReplacesTheCreationSize) {
  TestWindow win(L"<Window size=\"123,77\"><VerticalLayout/></Window>");
  HWND hwnd = win.CreateAt(300, 300);
  ASSERT_NE(hwnd, nullptr);
  RECT rc;
  ::GetClientRect(hwnd, &rc);
  EXPECT_EQ(rc.right, 123);
  EXPECT_EQ(rc.bottom, 77);
  ::DestroyWindow(hwnd);
}

// ---------------------------------------------------------------- filters and the loop

class SwallowFilter : public IMessageFilterUI {
 public:
  // Returns 99 whether or not it takes the message; the value reaches the sender only when
  // bHandled is set, which is the case for wParam 1.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) override {
    if (uMsg != WM_APP + 5) return 0;
    seen.push_back(wParam);
    bHandled = wParam == 1;
    return 99;
  }
  std::vector<WPARAM> seen;
};

TEST_F(WindowTest, MessageFiltersSeeMessagesFirstAndCanTakeThem) {
  SwallowFilter filter;
  ASSERT_TRUE(win_->pm().AddMessageFilter(&filter));
  EXPECT_FALSE(win_->pm().AddMessageFilter(&filter));  // once only
  EXPECT_EQ(::SendMessage(hwnd_, WM_APP + 5, 1, 0), 99);
  EXPECT_EQ(::SendMessage(hwnd_, WM_APP + 5, 2, 0), 0);  // not taken: default processing
  EXPECT_EQ(filter.seen, (std::vector<WPARAM>{1, 2}));
  // After removal the message with wParam 3 is not recorded and the list stays at two. The filter
  // is a local variable, so the manager must not keep it past the test.
  EXPECT_TRUE(win_->pm().RemoveMessageFilter(&filter));
  ::SendMessage(hwnd_, WM_APP + 5, 3, 0);
  EXPECT_EQ(filter.seen.size(), 2u);
}

void CALLBACK QuitWithCode(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(NULL, id);
  ::PostQuitMessage(42);
}

// The timer fires inside the loop and quits it; the exit code given to PostQuitMessage becomes the
// return value.
TEST(MessageLoopTest, RunsUntilQuitAndReturnsItsCode) {
  ::SetTimer(NULL, 0, 10, QuitWithCode);
  EXPECT_EQ(CPaintManagerUI::MessageLoop(), 42);
}

TEST(IncludeTest, IncludeBuildsTheNamedLayoutInPlace) {
  std::string zip = kit_test::MakeZip(
      {{"part.xml", "<HorizontalLayout name=\"part\"><Label name=\"inner\"/></HorizontalLayout>",
        false}});
  ASSERT_TRUE(CResourceUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())));
  {
    // The inner block destroys the manager and its controls before Term releases the archive they
    // were loaded from.
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        L"<Window><VerticalLayout name=\"v\"><Include source=\"part.xml\" count=\"2\"/><Label "
        L"name=\"after\"/>"
        L"</VerticalLayout></Window>",
        (LPCTSTR)NULL, NULL, &pm);
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    auto* v = static_cast<CContainerUI*>(root->GetInterface(L"Container"));
    // count="2" inserts the part twice in place of the Include element, followed by the label: 2 +
    // 1 = 3 direct children, with no wrapper around the parts.
    ASSERT_EQ(v->GetCount(), 3);
    EXPECT_EQ(std::wstring(v->GetItemAt(0)->GetName()), L"part");
    EXPECT_EQ(std::wstring(v->GetItemAt(1)->GetName()), L"part");
    EXPECT_EQ(std::wstring(v->GetItemAt(2)->GetName()), L"after");
    // Both copies contain an "inner"; the lookup returns the one from the first copy.
    EXPECT_EQ(pm.FindControl(L"inner")->GetParent(), v->GetItemAt(0));
  }
  CResourceUI::Term();
}

class RemoveThenModal : public INotifyUI {
 public:
  explicit RemoveThenModal(HWND owner) : owner_(owner) {}
  // Removes the sender and then runs a modal loop before returning. That loop handles messages
  // while the sender's click code is still waiting below it on the stack, so clean-up must not
  // happen there.
  void Notify(TNotifyUI& msg) override {
    if (msg.sType != L"click" || msg.pSender->GetName() != L"cancel") return;
    auto* parent = static_cast<CContainerUI*>(msg.pSender->GetParent()->GetInterface(L"Container"));
    parent->Remove(msg.pSender);
    ModalWindow modal;
    g_modal = &modal;
    g_owner = owner_;
    modal.Create(owner_, L"modal", WS_POPUP, 0, 0, 0, 100, 80);
    ::SetTimer(NULL, 0, 40, CloseModalWithCode);
    modal.ShowModal();
    // Read as soon as the loop ends, still inside the notice, when the button's object has to
    // exist.
    aliveAfterModal = !g_destroyed;
  }
  bool aliveAfterModal = false;

 private:
  HWND owner_;
};

TEST_F(WindowTest, CleanUpWaitsForAModalLoopInsideTheEvent) {
  RemoveThenModal handler(hwnd_);
  win_->pm().AddNotifier(&handler);
  CControlUI* cancel = win_->Find(L"cancel");
  g_destroyed = false;
  cancel->OnDestroy += MakeDelegate(&MarkDestroyed);
  Click(hwnd_, cancel);
  EXPECT_TRUE(handler.aliveAfterModal);
  // Now the event has returned, and clean-up may run.
  Pump(30);
  EXPECT_TRUE(g_destroyed);
  win_->pm().RemoveNotifier(&handler);
}

TEST(PaintTest, RoundedBackgroundHonoursAShiftedBufferOrigin) {
  CPaintManagerUI pm;
  CDialogBuilder builder;
  CControlUI* root = builder.Create(
      L"<Window><VerticalLayout><Control float=\"true\" pos=\"50,50,100,100\" "
      L"bkcolor=\"#FFFF0000\" "
      L"borderround=\"20,20\"/></VerticalLayout></Window>",
      (LPCTSTR)NULL, NULL, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  // There is no window to size the layout, so its position is set by hand before painting.
  root->SetPos(RECT{0, 0, 200, 200});
  Canvas canvas(100, 100);
  // The buffer covers client 40,40 - 140,140, as a partial repaint's does.
  ::SetWindowOrgEx(canvas.dc(), 40, 40, NULL);
  pm.PaintTo(canvas.dc(), RECT{40, 40, 140, 140});
  // Canvas points are 40 less than client points: 35,35 is client 75,75, the middle of the 50 to
  // 100 square, and 11,11 is client 51,51, which the rounding cuts away. Ignoring the shifted
  // origin when drawing the rounded shape would put it elsewhere on the canvas.
  EXPECT_EQ(canvas.Rgb(35, 35), 0xFF0000u);  // middle of the control
  EXPECT_EQ(canvas.Rgb(11, 11), 0xFFFFFFu);  // its rounded-off corner
  EXPECT_EQ(canvas.Rgb(35, 11), 0xFF0000u);  // top edge, away from the corners
}

TEST(ProgressTest, ValueSetFromAnotherThreadWhileTheWindowPaints) {
  TestWindow win(
      L"<Window><VerticalLayout><Progress name=\"p\" max=\"1000\"/></VerticalLayout></Window>");
  HWND hwnd = win.CreateAt(200, 40);
  ASSERT_NE(hwnd, nullptr);
  auto* p = static_cast<CProgressUI*>(win.Find(L"p"));
  ASSERT_NE(p, nullptr);
  // A manual-reset event, so it stays signalled once the worker is done.
  HANDLE done = ::CreateEvent(NULL, TRUE, FALSE, NULL);
  struct Args {
    CProgressUI* p;
    HANDLE done;
  } args{p, done};
  HANDLE worker = ::CreateThread(
      NULL, 0,
      [](LPVOID param) -> DWORD {
        auto* a = static_cast<Args*>(param);
        for (int i = 0; i <= 1000; ++i) a->p->SetValue(i);
        ::SetEvent(a->done);
        return 0;
      },
      &args, 0, NULL);
  ASSERT_NE(worker, nullptr);
  Canvas canvas(200, 40);
  // Painting and pumping go on while the worker writes. Without the pump, a message sent from the
  // worker to this window would block it, and neither side would finish.
  while (::WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
    Snapshot(hwnd, canvas);
    Pump(1);
  }
  // The worker reads args and the control from this thread's stack and window, so it must have
  // ended before the handles and the window go.
  EXPECT_EQ(::WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
  ::CloseHandle(worker);
  ::CloseHandle(done);
  EXPECT_EQ(p->GetValue(), 1000);
  ::DestroyWindow(hwnd);
}

// ---------------------------------------------------------------- layout shadow

class ShadowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Half-transparent black, a darker 2-pixel rim for the corners.
    std::vector<uint32_t> px(6 * 6, 0x40000000);
    // For a 6 x 6 picture these indexes are the top row, the bottom row (30 to 35), the left
    // column and the right column.
    for (int i = 0; i < 6; ++i) px[i] = px[30 + i] = px[i * 6] = px[i * 6 + 5] = 0x80000000;
    // Kept in a member because the archive reads from it until TearDown calls Term.
    zip_ = kit_test::MakeZip({{"shadow.png", kit_test::MakePng(6, 6, px), true}});
    ASSERT_TRUE(CResourceUI::SetResourceZip(zip_.data(), static_cast<unsigned>(zip_.size())));
  }
  void TearDown() override { CResourceUI::Term(); }

  static std::wstring Skin(LPCWSTR image) {
    return std::wstring(L"<Window size=\"100,80\" showshadow=\"true\" shadowimage=\"") + image +
           L"\" shadowsize=\"5\" shadowcorner=\"2,2,2,2\"><VerticalLayout/></Window>";
  }
  // The frame's window rectangle grown by the shadow size.
  static RECT Expected(HWND frame) {
    // A frame at 40,50 with size 100 x 80 gives 35,45 to 145,135: 5 pixels more on each side.
    RECT rc;
    ::GetWindowRect(frame, &rc);
    ::InflateRect(&rc, 5, 5);
    return rc;
  }
  static RECT Rect(HWND h) {
    RECT rc{};
    ::GetWindowRect(h, &rc);
    return rc;
  }
  static bool Same(RECT a, RECT b) { return ::EqualRect(&a, &b) != FALSE; }
  std::string zip_;
};

TEST_F(ShadowTest, FollowsTheFrameAndHidesAndDiesWithIt) {
  TestWindow win(Skin(L"shadow.png"));
  HWND frame = win.CreateAt(300, 300);
  ASSERT_NE(frame, nullptr);
  Pump(30);
  HWND shadow = win.pm().GetShadow()->GetHWND();
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(::GetWindow(shadow, GW_OWNER), frame);
  const LONG_PTR ex = ::GetWindowLongPtr(shadow, GWL_EXSTYLE);
  // All three are needed together: layered for a shadow with transparency, transparent so that
  // clicks pass through to what is behind, and no-activate so that it does not take the focus from
  // the frame.
  EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE),
            WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE);
  EXPECT_EQ(::SendMessage(shadow, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  EXPECT_TRUE(::IsWindowVisible(shadow));
  EXPECT_TRUE(Same(Rect(shadow), Expected(frame)));
  EXPECT_NE(::GetActiveWindow(), shadow);

  // Moves and resizes, whoever makes them.
  ::SetWindowPos(frame, NULL, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump(30);
  EXPECT_TRUE(Same(Rect(shadow), Expected(frame)));
  ::MoveWindow(frame, 60, 70, 150, 120, TRUE);
  Pump(30);
  EXPECT_TRUE(Same(Rect(shadow), Expected(frame)));

  // Hidden with the frame, while it is minimised or maximised; back after.
  struct Step {
    int show;
    bool visible;
  };
  // Each step starts from the state the previous one left, so the order matters: a shadow that
  // failed to return after one restore would also spoil the next row.
  const Step steps[] = {{SW_HIDE, false},   {SW_SHOWNOACTIVATE, true}, {SW_MINIMIZE, false},
                        {SW_RESTORE, true}, {SW_MAXIMIZE, false},      {SW_RESTORE, true}};
  for (const Step& step : steps) {
    ::ShowWindow(frame, step.show);
    Pump(30);
    EXPECT_EQ(::IsWindowVisible(shadow) != FALSE, step.visible) << "ShowWindow " << step.show;
  }
  EXPECT_TRUE(Same(Rect(shadow), Expected(frame)));

  // Turned off and on through the manager.
  win.pm().GetShadow()->ShowShadow(false);
  // Switching the shadow off destroys its window and does not just hide it. Switching it on makes
  // a new one, so the handle has to be fetched again.
  EXPECT_FALSE(::IsWindow(shadow));
  EXPECT_EQ(win.pm().GetShadow()->GetHWND(), nullptr);
  win.pm().GetShadow()->ShowShadow(true);
  shadow = win.pm().GetShadow()->GetHWND();
  ASSERT_NE(shadow, nullptr);

  ::DestroyWindow(frame);
  Pump(30);
  EXPECT_FALSE(::IsWindow(shadow));
  EXPECT_EQ(win.pm().GetShadow()->GetHWND(), nullptr);
}

TEST_F(ShadowTest, AMissingPictureMeansNoShadowAndAWorkingWindow) {
  TestWindow win(Skin(L"missing.png"));
  HWND frame = win.CreateAt(300, 300);
  ASSERT_NE(frame, nullptr);
  Pump(30);
  EXPECT_TRUE(win.initCalled);
  EXPECT_EQ(win.pm().GetShadow()->GetHWND(), nullptr);
  ::MoveWindow(frame, 10, 10, 120, 90, TRUE);  // no retry on every move
  Pump(30);
  EXPECT_EQ(win.pm().GetShadow()->GetHWND(), nullptr);
  // A picture that loads brings it.
  win.pm().GetShadow()->SetImage(L"shadow.png");
  // Setting a picture that loads creates the shadow at once, without another move or show of the
  // frame.
  EXPECT_NE(win.pm().GetShadow()->GetHWND(), nullptr);
  ::DestroyWindow(frame);
  Pump(30);
}

// Keeps the focus-cue state itself (Wine's windows always show cues) and records changes.
class CueWindow : public TestWindow {
 public:
  using TestWindow::TestWindow;
  // Answers the query from hideFocus and marks it handled, so the system's own cue state does not
  // matter. Changes are recorded but left unhandled, so they continue on their normal way. The low
  // word of wParam is the action and the high word says which cues it concerns.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    bHandled = FALSE;
    if (uMsg == WM_QUERYUISTATE) {
      bHandled = TRUE;
      return hideFocus ? UISF_HIDEFOCUS : 0;
    }
    if (uMsg == WM_CHANGEUISTATE) {
      changes.push_back(LOWORD(wParam));
      if (HIWORD(wParam) & UISF_HIDEFOCUS) hideFocus = LOWORD(wParam) == UIS_SET;
    }
    return 0;
  }
  bool hideFocus = false;
  std::vector<WORD> changes;
};

TEST(PaintTest, FocusRectangleOnTheFocusedControlThatMayDrawItWhileCuesShow) {
  CueWindow win(
      L"<Window size=\"120,60\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
      L"<Button name=\"b\" height=\"30\" width=\"60\"/><Control/></VerticalLayout></Window>");
  HWND hwnd = win.CreateAt(120, 60);
  ASSERT_NE(hwnd, nullptr);
  CControlUI* button = win.Find(L"b");
  ASSERT_NE(button, nullptr);
  // Set up like a dialog: the cues follow the last input.
  EXPECT_EQ(win.changes, (std::vector<WORD>{UIS_INITIALIZE}));
  // Dots drawn along the button's top row, two pixels inside.
  auto dots = [&] {
    Canvas canvas(120, 60);
    Snapshot(hwnd, canvas);
    int n = 0;
    // Counts the pixels on row 2 that differ from the white background. The focus line is dotted,
    // so the checks use limits: more than 10 means drawn, and fewer than 60 means it stays within
    // the 60-pixel button.
    for (int x = 0; x < 120; ++x) n += canvas.Rgb(x, 2) != 0xFFFFFF;
    return n;
  };
  struct Row {
    bool focused;
    bool permitted;
    bool cuesHidden;
    bool drawn;
  };
  // The second row meets all three conditions and draws; each of the others drops exactly one of
  // them and must not.
  const Row rows[] = {{false, true, false, false},
                      {true, true, false, true},
                      {true, false, false, false},
                      {true, true, true, false}};
  // Without this, the paint inside the first row would focus the button, and the row that expects
  // no focus would fail.
  dots();  // the first paint gives the first tab stop the focus
  for (const Row& row : rows) {
    win.pm().SetFocus(row.focused ? button : nullptr);
    button->SetDrawFocusRectPermition(row.permitted);
    win.hideFocus = row.cuesHidden;
    ASSERT_EQ(button->IsFocused(), row.focused);
    const int n = dots();
    EXPECT_EQ(n > 10, row.drawn) << "focused " << row.focused << " permitted " << row.permitted
                                 << " cues hidden " << row.cuesHidden;
    EXPECT_LT(n, 60);  // inside the button only
  }
  // Tab brings the cues back.
  win.hideFocus = true;
  ::PostMessage(hwnd, WM_KEYDOWN, VK_TAB, 0);
  Pump(30);
  EXPECT_FALSE(win.hideFocus);
  // Focus is set explicitly, so the last check rests on the cue state and not on where Tab moved
  // the focus.
  win.pm().SetFocus(button);
  EXPECT_GT(dots(), 10);
  ::DestroyWindow(hwnd);
  Pump(30);
}
