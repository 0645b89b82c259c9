// Edit boxes with their native window, scrolling containers with their bars, and tooltips,
// in real windows on the test screen; and a screenshot of both kinds of control.
#include "tests/support/kit/window_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"

// These need windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kit_test;
using kit_test::Canvas;

namespace {

// Records the child events that reach it.
class HookLayoutUI : public CVerticalLayoutUI {
 public:
  void OnChildEvent(CControlUI* pSender, int nCode) override {
    if (pSender->GetInterface(L"Edit") != NULL) codes.push_back(nCode);
  }
  std::vector<int> codes;  // from edit boxes
};

CControlUI* CreateHookLayout() { return new HookLayoutUI(); }

std::wstring ClassOf(HWND hWnd) {
  wchar_t name[64] = {};
  ::GetClassNameW(hWnd, name, 64);
  return name;
}

std::wstring WindowText(HWND hWnd) {
  wchar_t text[256] = {};
  ::GetWindowTextW(hWnd, text, 256);
  return text;
}

class KitWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CDialogBuilder::RegisterControl(L"HookLayout", &CreateHookLayout);
  }

  void Open(const std::wstring& xml, int width, int height) {
    win_ = std::make_unique<TestWindow>(xml);
    hwnd_ = win_->CreateAt(width, height);
    ASSERT_NE(hwnd_, nullptr);
    ::UpdateWindow(hwnd_);
    Canvas warm(width, height);
    Snapshot(hwnd_, warm);  // the first layout
    Pump(30);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump(30);
  }
  template <class T>
  T* Find(LPCTSTR name) {
    return static_cast<T*>(win_->Find(name));
  }

  std::unique_ptr<TestWindow> win_;
  HWND hwnd_ = nullptr;
};

// ---------------------------------------------------------------- edit

const wchar_t kEditXml[] =
    L"<Window size=\"300,200\">"
    L"<HookLayout name=\"root\" bkcolor=\"#FFFFFFFF\">"
    L"<Edit name=\"pw\" height=\"28\" maxchar=\"5\" password=\"true\" text=\"ab\"/>"
    L"<Edit name=\"ro\" height=\"28\" readonly=\"true\" text=\"fixed\"/>"
    L"<Edit name=\"num\" height=\"28\" numberonly=\"true\" nativebkcolor=\"#FF00FF00\"/>"
    L"<Edit name=\"tip\" height=\"28\" tiptext=\"\u8BF7\u8F93\u5165\" tiptextcolor=\"#FFFF0000\"/>"
    L"<Button name=\"other\" height=\"28\" text=\"other\"/>"
    L"</HookLayout></Window>";

TEST_F(KitWindowTest, FocusOpensEditWndWithTheBoxsSettings) {
  Open(kEditXml, 300, 200);
  // The window gave its first tab stop the focus; start from none.
  win_->pm().SetFocus(NULL);
  Pump(100);
  struct Case {
    const wchar_t* name;
    DWORD style;   // must be set on the native window
    UINT limit;    // EM_GETLIMITTEXT
    wchar_t mask;  // EM_GETPASSWORDCHAR, 0 for none
    const wchar_t* text;
  } cases[] = {
      {L"pw", ES_PASSWORD, 5, L'*', L"ab"},
      {L"ro", ES_READONLY, 255, 0, L"fixed"},
      {L"num", ES_NUMBER, 255, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* edit = Find<CEditUI>(c.name);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetNativeWindow(), nullptr);
    edit->SetFocus();
    HWND native = edit->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(ClassOf(native), L"EditWnd");
    EXPECT_EQ(::GetParent(native), hwnd_);
    EXPECT_EQ(::GetFocus(), native);
    DWORD style = static_cast<DWORD>(::GetWindowLongW(native, GWL_STYLE));
    EXPECT_EQ(style & c.style, c.style);
    EXPECT_EQ(static_cast<UINT>(::SendMessageW(native, EM_GETLIMITTEXT, 0, 0)), c.limit);
    EXPECT_EQ(static_cast<wchar_t>(::SendMessageW(native, EM_GETPASSWORDCHAR, 0, 0)), c.mask);
    EXPECT_EQ(WindowText(native), c.text);
    // Inside the box.
    RECT box = edit->GetPos();
    RECT rc;
    ::GetWindowRect(native, &rc);
    ::MapWindowPoints(NULL, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_TRUE(rc.left >= box.left && rc.right <= box.right && rc.top >= box.top &&
                rc.bottom <= box.bottom);
  }

  // Colour requests reach the native window through the parent: "nativebkcolor" answers them,
  // the system's colours stay for a box without one.
  Canvas dc(4, 4);
  for (const wchar_t* name : {L"num", L"pw"}) {
    SCOPED_TRACE(name);
    auto* edit = Find<CEditUI>(name);
    edit->SetFocus();
    HWND native = edit->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    LRESULT brush = ::SendMessageW(hwnd_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.dc()),
                                   reinterpret_cast<LPARAM>(native));
    LOGBRUSH lb = {};
    ASSERT_NE(::GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof(lb), &lb), 0);
    if (std::wstring(name) == L"num")
      EXPECT_EQ(lb.lbColor, RGB(0, 255, 0));
    else
      EXPECT_NE(lb.lbColor, RGB(0, 255, 0));
  }
}

TEST_F(KitWindowTest, TypingReturnAndFocusLossGiveTheirNoticesAndChildEvents) {
  Open(kEditXml, 300, 200);
  auto* hook = Find<HookLayoutUI>(L"root");
  auto* edit = Find<CEditUI>(L"pw");
  edit->SetChildEventEnabled(true);
  win_->pm().SetFocus(NULL);
  Pump(100);
  hook->codes.clear();
  edit->SetFocus();
  HWND native = edit->GetNativeWindow();
  ASSERT_NE(native, nullptr);
  win_->recorder.notes.clear();
  // Opening the window with the box's text is no change.
  EXPECT_EQ(win_->recorder.Count(L"textchanged"), 0);

  for (wchar_t ch : std::wstring(L"cdefg")) ::SendMessageW(native, WM_CHAR, ch, 1);
  // "ab" plus three fit in five characters; the last two are refused, so no change.
  EXPECT_EQ(win_->recorder.Count(L"textchanged"), 3);
  EXPECT_EQ(std::wstring(edit->GetText().GetData()), L"abcde");
  for (const Note& n : win_->recorder.Of(L"textchanged")) EXPECT_EQ(n.sender, L"pw");
  ::SendMessageW(native, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(win_->recorder.Count(L"return"), 1);

  // Focus moves to another control: the native window closes and the box hears it.
  win_->recorder.notes.clear();
  Click(hwnd_, Find<CControlUI>(L"other"));
  Pump(100);
  EXPECT_FALSE(::IsWindow(native));
  EXPECT_EQ(edit->GetNativeWindow(), nullptr);
  EXPECT_EQ(win_->recorder.Count(L"killfocus"), 1);
  EXPECT_EQ(hook->codes, (std::vector<int>{6, 6, 6, 29, 30}));
  EXPECT_EQ(std::wstring(edit->GetText().GetData()), L"abcde");

  // Focus back: a new native window with the text typed before.
  edit->SetFocus();
  ASSERT_NE(edit->GetNativeWindow(), nullptr);
  EXPECT_EQ(WindowText(edit->GetNativeWindow()), L"abcde");
}

TEST_F(KitWindowTest, AClickIntoAnEditIsItsActivation) {
  Open(kEditXml, 300, 200);
  auto* hook = Find<HookLayoutUI>(L"root");
  auto* edit = Find<CEditUI>(L"pw");
  win_->pm().SetFocus(NULL);
  Pump(50);
  hook->codes.clear();
  // Without the child-event flag too: activation is every control's.
  Click(hwnd_, edit);
  Pump(50);
  EXPECT_EQ(hook->codes, (std::vector<int>{3}));
}

TEST_F(KitWindowTest, FocusComingBackBeforeTheCloseKeepsTheNativeWindow) {
  Open(kEditXml, 300, 200);
  auto* edit = Find<CEditUI>(L"pw");
  edit->SetFocus();
  HWND native = edit->GetNativeWindow();
  ASSERT_NE(native, nullptr);
  // A press on the box's own padding passes the focus through the frame first.
  RECT box = edit->GetPos();
  POINT pt = {box.left + 1, box.top + 1};
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(pt));
  Pump(100);
  EXPECT_EQ(edit->GetNativeWindow(), native);
  EXPECT_TRUE(::IsWindow(native));
  EXPECT_EQ(::GetFocus(), native);
  // A resize while editing: the box has its focus and its window again after the layout.
  ::SendMessageW(hwnd_, WM_SIZE, 0, MAKELPARAM(300, 200));
  Canvas canvas(300, 200);
  Snapshot(hwnd_, canvas);
  Pump(100);
  ASSERT_NE(edit->GetNativeWindow(), nullptr);
  EXPECT_EQ(::GetFocus(), edit->GetNativeWindow());
  EXPECT_EQ(win_->pm().GetFocus(), edit);
}

// Counts pixels of one colour inside a rectangle.
int CountColour(const Canvas& canvas, const RECT& rc, uint32_t rgb) {
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) n += canvas.Rgb(x, y) == rgb;
  }
  return n;
}

TEST_F(KitWindowTest, TipTextOnlyWhileEmptyAndNotEdited) {
  Open(kEditXml, 300, 200);
  auto* edit = Find<CEditUI>(L"tip");
  RECT box = edit->GetPos();
  auto redPixels = [&] {
    Canvas canvas(300, 200);
    Snapshot(hwnd_, canvas);
    return CountColour(canvas, box, 0xFF0000);
  };
  EXPECT_GT(redPixels(), 0);
  edit->SetText(L"x");
  EXPECT_EQ(redPixels(), 0);
  edit->SetText(L"");
  EXPECT_GT(redPixels(), 0);
  edit->SetFocus();
  ASSERT_NE(edit->GetNativeWindow(), nullptr);
  EXPECT_EQ(redPixels(), 0);
  Find<CControlUI>(L"other")->SetFocus();
  Pump(100);
  EXPECT_GT(redPixels(), 0);
}

TEST(EditLimitTest, HugeLimitsAreClampedAndLongTextsCut) {
  struct Case {
    const wchar_t* maxchar;
    UINT expected;
  } cases[] = {
      {L"10", 10},
      {L"0", CEditUI::kMaxChars},
      {L"-1", CEditUI::kMaxChars},
      {L"4294967297", CEditUI::kMaxChars},
      {L"99999999999999999999", CEditUI::kMaxChars},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxchar);
    CEditUI edit;
    edit.SetAttribute(L"maxchar", c.maxchar);
    EXPECT_EQ(edit.GetMaxChar(), c.expected);
    std::wstring longText(CEditUI::kMaxChars + 10, L'x');
    edit.SetText(longText.c_str());
    EXPECT_EQ(static_cast<UINT>(edit.GetText().GetLength()), c.expected);
  }
  // Lowering the limit cuts the text already there; a pair is never split.
  CEditUI edit;
  edit.SetText(L"ab\U0001F600");
  edit.SetMaxChar(3);
  EXPECT_EQ(std::wstring(edit.GetText().GetData()), L"ab");
}

// ---------------------------------------------------------------- scrolling

// Ten rows of 30 pixels, each its own colour, in a view 100 pixels high.
std::wstring ListXml(const std::wstring& barStyle, const std::wstring& defaults = L"") {
  std::wstring xml = L"<Window size=\"200,160\">" + defaults +
                     L"<VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"0,20,0,0\">"
                     L"<VerticalLayout name=\"list\" height=\"100\" vscrollbar=\"true\" "
                     L"bkcolor=\"#FF000000\" vscrollbarstyle=\"" +
                     barStyle + L"\">";
  for (int i = 0; i < 10; ++i) {
    wchar_t row[128];
    _snwprintf(row, 128, L"<Label name=\"row%d\" height=\"30\" bkcolor=\"#FF%02X%02X00\"/>", i,
               10 + i * 20, 200 - i * 20);
    xml += row;
  }
  return xml + L"</VerticalLayout></VerticalLayout></Window>";
}

uint32_t RowColour(int i) {
  return static_cast<uint32_t>(((10 + i * 20) << 16) | ((200 - i * 20) << 8));
}

TEST_F(KitWindowTest, ScrolledListPaintsTheRightRowsAndWheelAndKeysMoveIt) {
  Open(ListXml(L"linesize=&quot;30&quot;"), 200, 160);
  auto* list = Find<CVerticalLayoutUI>(L"list");
  CScrollBarUI* bar = list->GetVerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_EQ(list->GetScrollRange().cy, 200);
  EXPECT_EQ(list->GetViewRect().right, 200 - 16);

  // (first visible row, scroll position) after each step.
  auto expectTopRow = [&](int row) {
    Canvas canvas(200, 160);
    Snapshot(hwnd_, canvas);
    EXPECT_EQ(canvas.Rgb(50, 21), RowColour(row)) << "top row " << row;
    EXPECT_EQ(canvas.Rgb(50, 118), RowColour(row + 3)) << "bottom row " << row + 3;
    // Clipped to the view: the row above never paints over what is outside.
    EXPECT_EQ(canvas.Rgb(50, 10), 0xFFFFFFu);
    EXPECT_EQ(canvas.Rgb(50, 125), 0xFFFFFFu);
    // The bar is not a row.
    EXPECT_NE(canvas.Rgb(195, 60), RowColour(row + 1));
  };
  expectTopRow(0);

  win_->recorder.notes.clear();
  POINT pt = {50, 60};
  ::ClientToScreen(hwnd_, &pt);
  ::SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(pt.x, pt.y));
  EXPECT_EQ(list->GetScrollPos().cy, 30);
  EXPECT_EQ(bar->GetScrollPos(), 30);
  expectTopRow(1);
  EXPECT_EQ(win_->recorder.Count(L"scroll"), 1);
  ::SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(pt.x, pt.y));
  expectTopRow(0);
  // A wheel turn where nothing can scroll further changes nothing.
  ::SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(pt.x, pt.y));
  EXPECT_EQ(win_->recorder.Count(L"scroll"), 2);

  // Keys go to the focused list.
  list->SetFocus();
  ::SendMessageW(hwnd_, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(list->GetScrollPos().cy, 200);
  Canvas canvas(200, 160);
  Snapshot(hwnd_, canvas);
  EXPECT_EQ(canvas.Rgb(50, 118), RowColour(9));
  ::SendMessageW(hwnd_, WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(list->GetScrollPos().cy, 100);
  ::SendMessageW(hwnd_, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(list->GetScrollPos().cy, 130);
  ::SendMessageW(hwnd_, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(list->GetScrollPos().cy, 0);

  // Hit testing follows the offset: row 2 sits under the point once scrolled by 30.
  list->SetScrollPos(SIZE{0, 30});
  EXPECT_EQ(win_->pm().FindControl(POINT{50, 21 + 30})->GetName(), CDuiString(L"row2"));
  // Rows scrolled above the view cannot be hit through the area outside it.
  EXPECT_NE(win_->pm().FindControl(POINT{50, 10})->GetName(), CDuiString(L"row0"));
}

TEST_F(KitWindowTest, ScrollBarButtonsTrackAndThumbDrag) {
  Open(ListXml(L"linesize=&quot;10&quot;"), 200, 160);
  auto* list = Find<CVerticalLayoutUI>(L"list");
  CScrollBarUI* bar = list->GetVerticalScrollBar();
  RECT b1 = bar->GetButton1Rect();
  RECT b2 = bar->GetButton2Rect();
  RECT thumb = bar->GetThumbRect();
  EXPECT_EQ(b1.bottom - b1.top, 16);
  EXPECT_EQ(b1.top, 20);
  EXPECT_EQ(b2.bottom, 120);
  // A third of the content is in view: the thumb is a third of the track.
  EXPECT_NEAR(thumb.bottom - thumb.top, (100 - 32) / 3, 2);
  auto press = [&](POINT p) {
    ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(p));
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(p));
  };
  press(POINT{(b2.left + b2.right) / 2, (b2.top + b2.bottom) / 2});
  EXPECT_EQ(list->GetScrollPos().cy, 10);
  press(POINT{(b1.left + b1.right) / 2, (b1.top + b1.bottom) / 2});
  EXPECT_EQ(list->GetScrollPos().cy, 0);
  // The track below the thumb pages down by the view's height.
  press(POINT{(b2.left + b2.right) / 2, b2.top - 2});
  EXPECT_EQ(list->GetScrollPos().cy, 100);
  list->SetScrollPos(SIZE{0, 0});

  // Dragging the thumb over its whole free track reaches the end.
  thumb = bar->GetThumbRect();
  int free = (b2.top - b1.bottom) - (thumb.bottom - thumb.top);
  POINT grab = {(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(grab));
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(grab));
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grab.x, grab.y + free / 2));
  EXPECT_NEAR(list->GetScrollPos().cy, 100, 4);
  // The drag holds while the mouse leaves the bar sideways.
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, grab.y + free + 40));
  EXPECT_EQ(list->GetScrollPos().cy, 200);
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(20, grab.y + free + 40));
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(20, 40));
  EXPECT_EQ(list->GetScrollPos().cy, 200);
}

TEST_F(KitWindowTest, SkinImagesFollowThePartsAndTheirStates) {
  auto solid = [](uint32_t argb) {
    return kit_test::MakePng(4, 4, std::vector<uint32_t>(16, argb));
  };
  std::string zip = kit_test::MakeZip({{"sb/bk.png", solid(0xFF00FF00), false},
                                       {"sb/thumb.png", solid(0xFFFF0000), false},
                                       {"sb/thumbhot.png", solid(0xFF0000FF), false}});
  struct ForgetSkin {
    ~ForgetSkin() { CResourceUI::Term(); }
  } forget;
  ASSERT_TRUE(CResourceUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())));
  Open(ListXml(L"bknormalimage=&quot;sb/bk.png&quot; thumbnormalimage=&quot;sb/thumb.png&quot; "
               L"thumbhotimage=&quot;sb/thumbhot.png&quot;"),
       200, 160);
  CScrollBarUI* bar = Find<CVerticalLayoutUI>(L"list")->GetVerticalScrollBar();
  RECT thumb = bar->GetThumbRect();
  RECT b2 = bar->GetButton2Rect();
  POINT mid = {(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  Canvas canvas(200, 160);
  Snapshot(hwnd_, canvas);
  EXPECT_EQ(canvas.Rgb(mid.x, mid.y), 0xFF0000u);
  EXPECT_EQ(canvas.Rgb(mid.x, b2.top - 3), 0x00FF00u);  // track below the thumb
  // The buttons have no picture in this skin: they draw nothing over the background.
  EXPECT_EQ(canvas.Rgb(mid.x, (b2.top + b2.bottom) / 2), 0x00FF00u);
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(mid));
  Snapshot(hwnd_, canvas);
  EXPECT_EQ(canvas.Rgb(mid.x, mid.y), 0x0000FFu);
}

TEST_F(KitWindowTest, DefaultBarStyleAppliesAndMissingImagesDrawNothing) {
  // The skin's default look for vertical bars, then a thumb and background whose pictures
  // are not in the skin.
  Open(ListXml(L"thumbnormalimage=&quot;missing/thumb.png&quot; "
               L"bknormalimage=&quot;file='missing/bk.png' corner='2,2,2,2'&quot;",
               L"<Default name=\"VScrollBar\" value=\"width=&quot;10&quot; "
               L"showbutton1=&quot;false&quot; showbutton2=&quot;false&quot;\"/>"),
       200, 160);
  auto* list = Find<CVerticalLayoutUI>(L"list");
  CScrollBarUI* bar = list->GetVerticalScrollBar();
  EXPECT_EQ(list->GetViewRect().right, 200 - 10);
  EXPECT_FALSE(bar->IsShowButton1());
  RECT b1 = bar->GetButton1Rect();
  EXPECT_TRUE(::IsRectEmpty(&b1));
  Canvas canvas(200, 160);
  Snapshot(hwnd_, canvas);
  // Nothing of the bar is drawn: the list's own black background shows.
  RECT rcBar = bar->GetPos();
  EXPECT_EQ(CountColour(canvas, rcBar, 0x000000),
            (rcBar.right - rcBar.left) * (rcBar.bottom - rcBar.top));
  // Everything else still works.
  list->LineDown();
  EXPECT_GT(list->GetScrollPos().cy, 0);
}

TEST_F(KitWindowTest, ContentThatFitsHidesTheBar) {
  Open(
      L"<Window size=\"200,160\"><VerticalLayout name=\"list\" vscrollbar=\"true\" "
      L"hscrollbar=\"true\"><Label height=\"30\" width=\"100\"/></VerticalLayout></Window>",
      200, 160);
  auto* list = Find<CVerticalLayoutUI>(L"list");
  ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
  ASSERT_NE(list->GetHorizontalScrollBar(), nullptr);
  EXPECT_FALSE(list->GetVerticalScrollBar()->IsVisible());
  EXPECT_FALSE(list->GetHorizontalScrollBar()->IsVisible());
  EXPECT_EQ(list->GetScrollRange().cy, 0);
  // A wide child makes the horizontal bar appear and the view shorter.
  list->GetItemAt(0)->SetFixedWidth(500);
  Canvas canvas(200, 160);
  Snapshot(hwnd_, canvas);
  EXPECT_TRUE(list->GetHorizontalScrollBar()->IsVisible());
  EXPECT_EQ(list->GetScrollRange().cx, 300);
  EXPECT_EQ(list->GetViewRect().bottom, 160 - 16);
  list->SetScrollPos(SIZE{120, 0});
  EXPECT_EQ(list->GetItemAt(0)->GetPos().left, -120);
}

// ---------------------------------------------------------------- tooltips

TEST_F(KitWindowTest, ToolTipShowsOnHoverAndHidesOnLeaveAndClick) {
  Open(
      L"<Window size=\"300,200\"><VerticalLayout>"
      L"<Button name=\"a\" height=\"40\" tooltip=\"\u5173\u95ED\"/>"
      L"<Button name=\"b\" height=\"40\"/>"
      L"<Button name=\"c\" height=\"40\"/>"
      L"</VerticalLayout></Window>",
      300, 200);
  auto hover = [&](LPCTSTR name) {
    POINT pt = Center(Find<CControlUI>(name));
    ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(pt));
    ::SendMessageW(hwnd_, WM_MOUSEHOVER, 0, At(pt));
  };
  hover(L"a");
  HWND tip = win_->pm().GetTooltipWindow();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(::IsWindowVisible(tip));
  ::SendMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(::IsWindowVisible(tip));
  hover(L"a");
  EXPECT_TRUE(::IsWindowVisible(tip));
  POINT pt = Center(Find<CControlUI>(L"a"));
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(pt));
  EXPECT_FALSE(::IsWindowVisible(tip));
  // No text: nothing shows.
  hover(L"b");
  EXPECT_FALSE(::IsWindowVisible(tip));
  // One tooltip window per window; a long text wraps at the maximum width.
  std::wstring longText;
  for (int i = 0; i < 60; ++i) longText += L"\u6587\u5B57 ";
  Find<CControlUI>(L"c")->SetToolTip(longText.c_str());
  hover(L"c");
  EXPECT_EQ(win_->pm().GetTooltipWindow(), tip);
  EXPECT_TRUE(::IsWindowVisible(tip));
  RECT rc;
  ::GetWindowRect(tip, &rc);
  EXPECT_LE(rc.right - rc.left, kToolTipMaxWidth + 20);
  EXPECT_GT(rc.bottom - rc.top, 30);  // more than one line
}

// ---------------------------------------------------------------- owner thread

TEST(OwnerThreadDeathTest, ManagerAndWindowCallsFromAnotherThreadEndTheProcess) {
  TestWindow win(L"<Window size=\"100,100\"><VerticalLayout/></Window>");
  HWND hWnd = win.CreateAt(100, 100);
  ASSERT_NE(hWnd, nullptr);
  EXPECT_DEATH(std::thread([&] {
                 LRESULT lRes = 0;
                 win.pm().MessageHandler(WM_NULL, 0, 0, lRes);
               }).join(),
               "owned by thread");
  EXPECT_DEATH(std::thread([&] { win.CenterWindow(); }).join(), "owned by thread");
  // Posting to the window from another thread is the way in, and stays allowed.
  std::thread([&] { win.PostMessage(WM_NULL); }).join();
  ::DestroyWindow(hWnd);
  Pump(30);
}

// ---------------------------------------------------------------- screenshot

const wchar_t kShotXml[] =
    L"<Window size=\"360,300\">"
    L"<Font name=\"\u5FAE\u8F6F\u96C5\u9ED1\" size=\"12\" default=\"true\"/>"
    L"<Font name=\"\u5FAE\u8F6F\u96C5\u9ED1\" size=\"14\" bold=\"true\"/>"
    L"<VerticalLayout bkcolor=\"#FFF7F9FC\" bordersize=\"1\" bordercolor=\"#FF2B79D0\">"
    L"<Label text=\"\u670D\u52A1\u5668\u5217\u8868\" height=\"36\" font=\"1\" "
    L"textcolor=\"#FFFFFFFF\" bkcolor=\"#FF2B79D0\" textpadding=\"14,0,0,0\"/>"
    L"<VerticalLayout inset=\"14,12,14,12\" childpadding=\"8\">"
    L"<Edit name=\"search\" height=\"30\" tiptext=\"\u8BF7\u8F93\u5165\u670D\u52A1\u5668\u540D"
    L"\u79F0\u6216\u5730\u5740\" bordersize=\"1\" bordercolor=\"#FFC8D0DA\" "
    L"tiptextcolor=\"#FF9AA3AE\" textpadding=\"8,0,8,0\"/>"
    L"<Edit name=\"user\" height=\"30\" text=\"administrator\" bordersize=\"1\" "
    L"bordercolor=\"#FFC8D0DA\" textpadding=\"8,0,8,0\" textcolor=\"#FF333333\"/>"
    L"<VerticalLayout name=\"list\" vscrollbar=\"true\" bordersize=\"1\" "
    L"bordercolor=\"#FFC8D0DA\" bkcolor=\"#FFFFFFFF\" inset=\"1,1,1,1\"/>"
    L"</VerticalLayout></VerticalLayout></Window>";

TEST_F(KitWindowTest, ScreenshotOfAnEditWithTipTextAndAScrolledList) {
  if (quenta::test::GetEnv(L"QUENTA_SCREEN") != L"1") GTEST_SKIP() << "needs the test screen";
  Open(kShotXml, 360, 300);
  ::SetWindowPos(hwnd_, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  auto* list = Find<CVerticalLayoutUI>(L"list");
  const wchar_t* servers[] = {L"\u5317\u4EAC\u673A\u623F 01", L"\u4E0A\u6D77\u673A\u623F 02",
                              L"\u5E7F\u5DDE\u673A\u623F 03", L"\u6DF1\u5733\u673A\u623F 04",
                              L"\u676D\u5DDE\u673A\u623F 05", L"\u6210\u90FD\u673A\u623F 06",
                              L"\u6B66\u6C49\u673A\u623F 07", L"\u897F\u5B89\u673A\u623F 08",
                              L"\u5357\u4EAC\u673A\u623F 09", L"\u91CD\u5E86\u673A\u623F 10"};
  for (int i = 0; i < 10; ++i) {
    auto* row = new CLabelUI();
    row->SetFixedHeight(28);
    row->SetText(servers[i]);
    row->SetTextPadding(RECT{10, 0, 0, 0});
    row->SetTextColor(0xFF333333);
    row->SetBkColor(i % 2 == 0 ? 0xFFFFFFFF : 0xFFF1F5FA);
    list->Add(row);
  }
  ::RedrawWindow(hwnd_, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump(100);
  list->SetScrollPos(SIZE{0, 42});
  ASSERT_TRUE(list->GetVerticalScrollBar()->IsVisible());
  // The second box is being edited: its native window shows over it.
  Find<CEditUI>(L"user")->SetFocus();
  ::RedrawWindow(hwnd_, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(300);
  // The window's pixels as the screen shows them, native children included.
  RECT rc;
  ::GetWindowRect(hwnd_, &rc);
  EXPECT_TRUE(
      quenta::test::SaveScreenPng(rc, quenta::test::ScreenshotPath(L"uikit_edit_scroll.png")));
}

}  // namespace
