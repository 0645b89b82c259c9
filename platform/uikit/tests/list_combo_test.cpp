// Lists (selection, notices, header drag, rows removing themselves) and combo boxes (drop
// window, picking by mouse and keys, controls inside drop rows) in real windows, and a
// screenshot of both.
#include "tests/support/kit/window_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"

// These need windows.h first.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace kit_test;
using kit_test::Canvas;

namespace {

// Records the child events that reach it.
class ChildEventLayoutUI : public CVerticalLayoutUI {
 public:
  // Keeps the code alone and does not call the base class, so a test can compare the whole
  // sequence of events in order.
  void OnChildEvent(CControlUI* pSender, int nCode) override { codes.push_back(nCode); }
  std::vector<int> codes;
};

// A plain function, because RegisterControl is given a function pointer; it lets a layout use
// ChildEventLayout as a tag.
CControlUI* CreateChildEventLayout() { return new ChildEventLayoutUI(); }

// A row that reports when it is freed.
class TrackedRowUI : public CListLabelElementUI {
 public:
  // The flag belongs to the caller and has to outlive the row, since the destructor writes through
  // this pointer.
  explicit TrackedRowUI(bool* freed) : freed_(freed) {}
  ~TrackedRowUI() override { *freed_ = true; }

 private:
  bool* freed_;
};

// Owns one real window per test. Open builds it from a layout and brings it to a laid out state,
// Layout repeats that after a change, and the notes recorded by the window are read through Notes
// and reset by ClearNotes before the step under test.
class ListComboTest : public testing::Test {
 protected:
  // Has to run before a layout naming ChildEventLayout is built. ComboTest inherits it, so it runs
  // once for that suite too.
  static void SetUpTestSuite() {
    CDialogBuilder::RegisterControl(L"ChildEventLayout", &CreateChildEventLayout);
  }

  // Returns void because ASSERT_NE leaves the function it stands in with a plain return. The
  // layout pass at the end gives controls their positions, which Center and the mouse messages
  // depend on.
  void Open(const std::wstring& xml, int width, int height) {
    win_ = std::make_unique<TestWindow>(xml);
    hwnd_ = win_->CreateAt(width, height);
    ASSERT_NE(hwnd_, nullptr);
    ::UpdateWindow(hwnd_);
    Layout();
    Pump(30);
  }
  // Runs the pending layout (and paint) now.
  void Layout() {
    RECT rc;
    ::GetClientRect(hwnd_, &rc);
    // The picture is thrown away; painting the window is what makes the pending layout happen. A
    // client rectangle starts at 0,0, so right and bottom are its size.
    Canvas warm(rc.right, rc.bottom);
    Snapshot(hwnd_, warm);
  }
  void TearDown() override {
    // A test may have destroyed the window itself, and hwnd_ is still null when a test never
    // called Open; IsWindow answers false for both. The pump then handles what the destruction
    // left in the queue, while win_ is still alive.
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump(30);
  }
  template <class T>
  T* Find(LPCTSTR name) {
    // The cast is unchecked, so T has to be the control's real class or a base of it. A name that
    // is not found comes back as null.
    return static_cast<T*>(win_->Find(name));
  }
  std::vector<Note> Notes(const std::wstring& type) { return win_->recorder.Of(type); }
  void ClearNotes() { win_->recorder.notes.clear(); }

  std::unique_ptr<TestWindow> win_;
  HWND hwnd_ = nullptr;
};

// ---------------------------------------------------------------- list

const wchar_t kListXml[] =
    L"<Window size=\"400,300\">"
    L"<VerticalLayout bkcolor=\"#FFFFFFFF\">"
    L"<List name=\"list\" vscrollbar=\"true\" itemselectedbkcolor=\"#FF3070D0\" "
    L"itemhotbkcolor=\"#FF00FF00\" itembkcolor=\"#FFDDDDDD\" alternatebk=\"true\" "
    L"itemtextcolor=\"#FF000000\" itemtextpadding=\"4,0,0,0\" itemfont=\"-1\">"
    L"<ListHeader height=\"24\">"
    L"<ListHeaderItem name=\"c0\" text=\"Name\" width=\"100\"/>"
    L"<ListHeaderItem name=\"c1\" text=\"Addr\" width=\"120\"/>"
    L"<ListHeaderItem name=\"c2\" text=\"Note\"/>"
    L"</ListHeader>"
    L"<ListTextElement name=\"r0\" height=\"24\"/>"
    L"<ListTextElement name=\"r1\" height=\"24\"/>"
    L"<ListTextElement name=\"r2\" height=\"24\"/>"
    L"<ListTextElement name=\"r3\" height=\"24\" enabled=\"false\"/>"
    L"<ListTextElement name=\"r4\" height=\"24\"/>"
    L"<ListTextElement name=\"r5\" height=\"24\"/>"
    L"</List></VerticalLayout></Window>";

// The parts build on each other: the presses leave row 0 selected, the keys start from there and
// leave row 5 selected, and the pixel probes rely on which rows are then neither selected nor hot.
TEST_F(ListComboTest, MouseAndKeysSelectRowsWithTheirNotices) {
  Open(kListXml, 400, 300);
  auto* list = Find<CListUI>(L"list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 6);
  EXPECT_EQ(list->GetHeader()->GetCount(), 3);  // the titles went to the header
  EXPECT_EQ(list->GetCurSel(), -1);

  // Either button selects through the owner and sends "listitemclick" from the row.
  struct Press {
    UINT msg;
    const wchar_t* row;
    int sel;
  } presses[] = {
      {WM_LBUTTONDOWN, L"r2", 2}, {WM_RBUTTONDOWN, L"r5", 5}, {WM_LBUTTONDOWN, L"r0", 0}};
  // The notice carries the new index in wParam and the old one in lParam, so the three presses
  // give (2, -1), (5, 2) and (0, 5).
  int previous = -1;
  for (const Press& p : presses) {
    SCOPED_TRACE(p.row);
    ClearNotes();
    // For both buttons the release message is the press message plus one (WM_LBUTTONDOWN is
    // 0x0201, WM_LBUTTONUP 0x0202), which is how the third message below is formed.
    POINT pt = Center(Find<CControlUI>(p.row));
    ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, At(pt));
    ::SendMessage(hwnd_, p.msg, p.msg == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, At(pt));
    ::SendMessage(hwnd_, p.msg + 1, 0, At(pt));
    EXPECT_EQ(list->GetCurSel(), p.sel);
    auto clicks = Notes(L"listitemclick");
    // The notes were cleared at the top of the loop, so a count of one means that this press sent
    // the notice once.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].sender, p.row);
    auto selects = Notes(L"itemselect");
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].sender, L"list");
    EXPECT_EQ(static_cast<int>(selects[0].wParam), p.sel);
    EXPECT_EQ(static_cast<int>(selects[0].lParam), previous);
    previous = p.sel;
  }

  // Keys go to the focused row and on to the list; the disabled row is skipped.
  struct Key {
    // Starting at row 0, Down gives 1 and 2, then passes disabled row 3 to reach 4, and Up passes
    // it again to reach 2. Up at row 0 stays there, and Page Down goes from 0 to the last row, 5.
    WPARAM vk;
    int sel;
  } keys[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 4}, {VK_UP, 2},
              {VK_END, 5},  {VK_HOME, 0}, {VK_UP, 0},   {VK_NEXT, 5}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.vk);
    ::SendMessage(hwnd_, WM_KEYDOWN, k.vk, 0);
    EXPECT_EQ(list->GetCurSel(), k.sel);
  }

  // Alternate rows show the list's own (white) background; the row under the mouse is hot.
  struct Probe {
    const wchar_t* row;
    uint32_t rgb;
  } probes[] = {{L"r1", 0xFFFFFF}, {L"r2", 0xDDDDDD}, {L"r4", 0xDDDDDD}};
  // Row 5 is selected and the mouse was last moved over r0, so the probed rows show their plain
  // backgrounds: white for the odd row, the item colour for the even ones.
  for (const Probe& p : probes) {
    Canvas canvas(400, 300);
    Snapshot(hwnd_, canvas);
    // The probe lies near the right end and 3 pixels below the top edge, inside the row's
    // background; these rows have no text of their own.
    RECT rc = Find<CControlUI>(p.row)->GetPos();
    EXPECT_EQ(canvas.Rgb(rc.right - 30, rc.top + 3), p.rgb) << p.row;
  }
  ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, At(Center(Find<CControlUI>(L"r4"))));
  {
    Canvas canvas(400, 300);
    Snapshot(hwnd_, canvas);
    RECT rc = Find<CControlUI>(L"r4")->GetPos();
    EXPECT_EQ(canvas.Rgb(rc.right - 30, rc.top + 3), 0x00FF00u);
  }
  ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, At(Center(Find<CControlUI>(L"r1"))));
  {
    Canvas canvas(400, 300);
    Snapshot(hwnd_, canvas);
    // The mouse is over r1 now, so r4 has to fall back from the hot colour to its plain one.
    RECT rc = Find<CControlUI>(L"r4")->GetPos();
    EXPECT_EQ(canvas.Rgb(rc.right - 30, rc.top + 3), 0xDDDDDDu);
  }

  // Double click activates.
  ClearNotes();
  POINT pt = Center(Find<CControlUI>(L"r1"));
  ::SendMessage(hwnd_, WM_LBUTTONDBLCLK, MK_LBUTTON, At(pt));
  ::SendMessage(hwnd_, WM_LBUTTONUP, 0, At(pt));
  auto act = Notes(L"itemactivate");
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(act[0].sender, L"r1");

  // Indexes out of range (and disabled rows) change nothing; -1 clears.
  ClearNotes();
  // Read back instead of assumed, because the double click came after the last check of the
  // selection. The value is used again below, once the selection has been cleared.
  int cur = list->GetCurSel();
  // 6 is one past the last index, -2 lies below the -1 that means no selection, and 3 is the
  // disabled row.
  for (int bad : {6, 100, -2, 3}) {
    EXPECT_FALSE(list->SelectItem(bad)) << bad;
    EXPECT_EQ(list->GetCurSel(), cur);
  }
  EXPECT_TRUE(Notes(L"itemselect").empty());
  EXPECT_TRUE(list->SelectItem(-1));
  EXPECT_EQ(list->GetCurSel(), -1);
  // Clearing has to reach the row's own flag as well as the list's index.
  EXPECT_FALSE(static_cast<CListTextElementUI*>(list->GetItemAt(cur))->IsSelected());

  // A text callback answers for every cell of the text rows.
  struct Callback : IListCallbackUI {
    LPCTSTR GetItemText(CControlUI*, int iItem, int iSubItem) override {
      // The string is a member because the returned pointer has to stay valid after the call; the
      // next call overwrites it.
      text = std::to_wstring(iItem) + L"/" + std::to_wstring(iSubItem);
      return text.c_str();
    }
    std::wstring text;
  } callback;
  list->SetTextCallback(&callback);
  EXPECT_STREQ(Find<CListTextElementUI>(L"r4")->GetText(2), L"4/2");
  // Taken off before the local object goes out of scope. Without a callback the cell shows the
  // row's own text, which was never set.
  list->SetTextCallback(nullptr);
  EXPECT_STREQ(Find<CListTextElementUI>(L"r4")->GetText(2), L"");

  // The column hooks of the stock list answer false or null.
  EXPECT_FALSE(list->CheckColumEditable(0));
  EXPECT_EQ(list->GetEditUI(), nullptr);
  EXPECT_FALSE(list->CheckColumComboBoxable(1));
  EXPECT_EQ(list->GetComboBoxUI(), nullptr);
}

// Removes the row that was clicked, from inside its own notice.
class RemoveOnClick : public INotifyUI {
 public:
  explicit RemoveOnClick(CListUI* list) : list_(list) {}
  void Notify(TNotifyUI& msg) override {
    // Runs while the row is still inside its mouse handling, so Remove has to take the row out of
    // the list without freeing it yet.
    if (msg.sType == L"listitemclick") removed = list_->Remove(msg.pSender);
  }
  bool removed = false;

 private:
  CListUI* list_;
};

// Removal and freeing are two steps: the press takes the row out of the list, and the object goes
// once messages have been pumped.
TEST_F(ListComboTest, RowRemovingItselfInItsClickIsFreedAfterTheEvent) {
  Open(kListXml, 400, 300);
  auto* list = Find<CListUI>(L"list");
  bool freed = false;
  auto* row = new TrackedRowUI(&freed);
  row->SetFixedHeight(24);
  row->SetText(L"tracked");
  ASSERT_TRUE(list->AddAt(row, 1));
  // The new row has no position until a layout pass has run, and Center below needs one.
  Layout();
  // Another row is selected first, so the press has to move the selection to the tracked row
  // before the notice removes it.
  list->SelectItem(2);  // r1 moved down to 2
  RemoveOnClick remover(list);
  // The notifier is a local object, so it is taken off again before the test ends.
  win_->pm().AddNotifier(&remover);
  POINT pt = Center(row);
  ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, At(pt));
  ::SendMessage(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
  EXPECT_TRUE(remover.removed);
  EXPECT_FALSE(freed);  // still running its own event
  ::SendMessage(hwnd_, WM_LBUTTONUP, 0, At(pt));
  Pump(50);
  EXPECT_TRUE(freed);
  win_->pm().RemoveNotifier(&remover);
  ASSERT_EQ(list->GetCount(), 6);
  // Removal shifts the rows behind it, so each row's stored index has to match its place again.
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* item = static_cast<IListItemUI*>(list->GetItemAt(i)->GetInterface(L"ListItem"));
    EXPECT_EQ(item->GetIndex(), i);
  }
  // The removed row was the selection.
  EXPECT_EQ(list->GetCurSel(), -1);
  // The rest still work.
  Layout();
  // r4 sat at index 5 while the tracked row was there and is back at 4.
  Click(hwnd_, Find<CControlUI>(L"r4"));
  EXPECT_EQ(list->GetCurSel(), 4);
}

// Whether any pixel of the rectangle is dark (text).
bool HasInk(const Canvas& canvas, const RECT& rc) {
  // Right and bottom are exclusive. All three channels have to be below 100, which leaves out the
  // white and grey row backgrounds as well as the blue of a selected row.
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      uint32_t c = canvas.Rgb(x, y);
      if (kit_test::R(c) < 100 && kit_test::G(c) < 100 && kit_test::B(c) < 100) return true;
    }
  }
  return false;
}

TEST_F(ListComboTest, HeaderDragResizesColumnsAndCellsFollow) {
  Open(kListXml, 400, 300);
  auto* list = Find<CListUI>(L"list");
  auto* c0 = Find<CListHeaderItemUI>(L"c0");
  auto* r0 = Find<CListTextElementUI>(L"r0");
  // Column 0 of this row stays empty, so ink found in the row belongs to column 1 and its place
  // shows where that column starts.
  r0->SetText(1, L"WWWWWW");
  Layout();
  // The pointer is kept across the drags below and read after each layout, so it has to show the
  // list's current columns.
  TListInfoUI* info = list->GetListInfo();
  ASSERT_EQ(info->nColumns, 3);
  int left0 = c0->GetPos().left;
  EXPECT_EQ(info->rcColumn[1].left, left0 + 100);
  RECT row = r0->GetPos();
  RECT gap = {left0 + 100, row.top, left0 + 140, row.bottom};  // where column 1 starts now
  {
    Canvas before(400, 300);
    Snapshot(hwnd_, before);
    EXPECT_TRUE(HasInk(before, gap));
  }

  // A press in the title (not on the separator) is the sort notice.
  ClearNotes();
  Click(hwnd_, c0);
  ASSERT_EQ(Notes(L"headerclick").size(), 1u);
  EXPECT_EQ(Notes(L"headerclick")[0].sender, L"c0");

  // Widths run on from drag to drag: 100 + 40 = 140, then far left stops at the minimum, then 124
  // more gives 140 again. The last row therefore holds only while kMinWidth is 16.
  struct Drag {
    int dx;
    int width;
  } drags[] = {{40, 140}, {-500, CListHeaderItemUI::kMinWidth}, {124, 140}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.dx);
    ClearNotes();
    RECT rc = c0->GetPos();
    // Two pixels inside the right edge is on the separator; the press at the title's centre above
    // was not.
    POINT at = {rc.right - 2, (rc.top + rc.bottom) / 2};
    // The second drag ends at a negative x. MAKELPARAM keeps the low 16 bits, which give the
    // negative value back when read as signed.
    POINT to = {at.x + d.dx, at.y};
    ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, At(at));
    ::SendMessage(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(at));
    ::SendMessage(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    ::SendMessage(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    // The column rectangles follow the new width only after a layout pass.
    Layout();
    EXPECT_EQ(c0->GetWidth(), d.width);
    EXPECT_EQ(info->rcColumn[0].right, left0 + d.width);
    EXPECT_EQ(info->rcColumn[1].left, left0 + d.width);
    // Column 1 keeps its 120 pixels and is moved, not squeezed.
    EXPECT_EQ(info->rcColumn[1].right, left0 + d.width + 120);
    EXPECT_TRUE(Notes(L"headerclick").empty());
  }
  // Column 1's text moved right with the column: the strip it left is empty (column 0 is).
  Canvas after(400, 300);
  Snapshot(hwnd_, after);
  // This strip belonged to column 1 before and lies inside column 0 now that it is 140 wide; a few
  // pixels are left out at both ends.
  RECT left = {left0 + 104, row.top, left0 + 138, row.bottom};
  EXPECT_FALSE(HasInk(after, left));
  RECT moved = {left0 + 140, row.top, left0 + 200, row.bottom};
  EXPECT_TRUE(HasInk(after, moved));
}

// ---------------------------------------------------------------- combo

const wchar_t kComboXml[] =
    L"<Window size=\"300,260\">"
    L"<ChildEventLayout name=\"root\" bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\">"
    L"<Combo name=\"combo\" height=\"28\" dropboxsize=\"0,200\" itemselectedbkcolor=\"#FF3070D0\">"
    L"<ListLabelElement name=\"i0\" text=\"zero\" height=\"30\"/>"
    L"<ListLabelElement name=\"i1\" text=\"one\" height=\"30\"/>"
    L"<ListLabelElement name=\"i2\" text=\"two\" height=\"30\"/>"
    L"<ListLabelElement name=\"i3\" text=\"three\" height=\"30\"/>"
    L"<ListContainerElement name=\"i4\" height=\"30\"><HorizontalLayout>"
    L"<Label name=\"rowlabel\" text=\"with button\"/>"
    L"<Button name=\"rowbtn\" text=\"x\" width=\"30\"/>"
    L"</HorizontalLayout></ListContainerElement>"
    L"</Combo>"
    L"<Button name=\"other\" height=\"28\" text=\"other\"/>"
    L"</ChildEventLayout></Window>";

// Global because the handler is a free function that gets nothing but the notice. A test sets it
// to 0 before counting.
int g_buttonClicks = 0;
bool CountClick(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  // The handler is called for the button's other notices too, so the type has to be checked.
  if (msg->sType == L"click") ++g_buttonClicks;
  return true;
}

// Adds the drop window to the fixture. While the list is open its rows live in a second window
// with its own paint manager, so mouse and key messages for them go to DropWindow, not hwnd_.
class ComboTest : public ListComboTest {
 protected:
  void SetUp() override {
    Open(kComboXml, 300, 260);
    ::SetWindowPos(hwnd_, HWND_TOP, 50, 50, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    // gtest skips the test body after a fatal failure in SetUp, so the tests use combo_ without
    // checking it again.
    combo_ = Find<CComboUI>(L"combo");
    ASSERT_NE(combo_, nullptr);
  }
  // The drop list is a top-level window found by its class alone, so the tests keep at most one
  // open. Null means that none is open.
  HWND DropWindow() { return ::FindWindowW(L"ComboWnd", NULL); }
  // Ends with a paint of the drop window, so that its rows have positions before a test aims at
  // them.
  void OpenDrop() {
    Click(hwnd_, combo_);
    Pump(30);
    ASSERT_TRUE(combo_->IsDropped());
    ASSERT_NE(DropWindow(), nullptr);
    ::UpdateWindow(DropWindow());
    Pump(30);
  }
  // Presses and releases the left button over a control of the drop window.
  void ClickInDrop(CControlUI* c) {
    HWND drop = DropWindow();
    // A dropped row's position is relative to the drop window, so the point fits messages sent
    // there without mapping.
    POINT pt = Center(c);
    ::SendMessage(drop, WM_MOUSEMOVE, 0, At(pt));
    ::SendMessage(drop, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
    ::SendMessage(drop, WM_LBUTTONUP, 0, At(pt));
  }
  // Returns the recorded picks in order as pairs of new and previous index, with -1 for no
  // selection.
  std::vector<std::pair<int, int>> Selects() {
    std::vector<std::pair<int, int>> out;
    for (const Note& n : Notes(L"comboitemselect")) {
      EXPECT_EQ(n.sender, L"combo");
      out.emplace_back(static_cast<int>(n.wParam), static_cast<int>(n.lParam));
    }
    return out;
  }

  CComboUI* combo_ = nullptr;
};

using Pairs = std::vector<std::pair<int, int>>;

TEST_F(ComboTest, OpenPickWithMouseAndTheRowsComeBack) {
  EXPECT_EQ(combo_->GetCount(), 5);
  EXPECT_EQ(combo_->GetCurSel(), -1);
  OpenDrop();
  CControlUI* i2 = Find<CControlUI>(L"i2");
  // Opening hands the rows over to the drop window's manager; closing has to bring them back, as
  // checked further down.
  EXPECT_EQ(i2->GetManager(), combo_->GetDropManager());
  RECT drop;
  ::GetWindowRect(DropWindow(), &drop);
  // The position is in client coordinates and the drop window's in screen coordinates. The mapping
  // call takes the rectangle as two points.
  RECT face = combo_->GetPos();
  ::MapWindowPoints(hwnd_, HWND_DESKTOP, reinterpret_cast<LPPOINT>(&face), 2);
  EXPECT_EQ(drop.left, face.left);
  EXPECT_EQ(drop.top, face.bottom);
  EXPECT_EQ(drop.bottom - drop.top, 5 * 30 + 2);  // the rows fit under the 200 limit

  ClearNotes();
  ClickInDrop(i2);
  EXPECT_EQ(combo_->GetCurSel(), 2);
  EXPECT_EQ(Selects(), (Pairs{{2, -1}}));
  EXPECT_EQ(combo_->GetText(), L"two");
  auto* root = Find<ChildEventLayoutUI>(L"root");
  // The face's activation, then the pick.
  EXPECT_EQ(root->codes, (std::vector<int>{UICHILDEVENT_ACTIVATE, UICHILDEVENT_ITEMSELECT}));
  // The drop window goes away through queued messages, so its closing is checked after a pump,
  // while the selection and text above were already right without one.
  Pump(50);
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_EQ(DropWindow(), nullptr);
  EXPECT_EQ(i2->GetManager(), &win_->pm());
  // The row is the combo's child again, though it was shown by another window.
  EXPECT_EQ(i2->GetParent(), combo_);
  // A click where a row lay while dropped now hits whatever is under it, not a hidden row.
  EXPECT_NE(win_->pm().FindControl(Center(i2)), i2);

  // Size, offset and the drop box's own attributes.
  combo_->SetAttribute(L"dropboxsize", L"120,64");
  combo_->SetAttribute(L"dropboxoffset", L"-20,3");
  combo_->SetAttribute(L"dropbox", L"bkcolor=\"#FF112233\" inset=\"2,2,2,2\"");
  combo_->SetAttribute(L"dropboxbackgroundtransparent", L"true");  // accepted, no effect
  OpenDrop();
  ::GetWindowRect(DropWindow(), &drop);
  EXPECT_EQ(drop.left, face.left - 20);
  EXPECT_EQ(drop.top, face.bottom + 3);
  EXPECT_EQ(drop.right - drop.left, 120);
  // The five rows need 150 pixels, so here the limit of 64 decides the height, unlike the first
  // opening. The face has not moved, so its rectangle from before still serves.
  EXPECT_EQ(drop.bottom - drop.top, 64);
  // The attributes given as a string in dropbox end up on the root control of the drop window.
  EXPECT_EQ(combo_->GetDropManager()->GetRoot()->GetBkColor(), 0xFF112233u);
  combo_->CloseDropList();
  Pump(50);
  EXPECT_FALSE(combo_->IsDropped());
}

// A row marked "selected" in the layout is the choice from the start, and after any pick, or
// a selected row added later, one row shows selected.
TEST_F(ListComboTest, ARowMarkedSelectedIsTheSelectionAndTheOnlySelectedRow) {
  // The combo marks two rows, c0 and c2, and the later one has to win; the list marks one.
  Open(
      L"<Window size=\"300,200\"><VerticalLayout>"
      L"<Combo name=\"combo\" height=\"28\">"
      L"<ListLabelElement name=\"c0\" text=\"--pick--\" selected=\"true\"/>"
      L"<ListLabelElement name=\"c1\" text=\"one\"/>"
      L"<ListLabelElement name=\"c2\" text=\"two\" selected=\"true\"/>"
      L"<ListLabelElement name=\"c3\" text=\"three\"/></Combo>"
      L"<List name=\"list\"><ListLabelElement name=\"l0\" text=\"zero\"/>"
      L"<ListLabelElement name=\"l1\" text=\"one\" selected=\"true\"/>"
      L"<ListLabelElement name=\"l2\" text=\"two\"/></List>"
      L"</VerticalLayout></Window>",
      300, 200);
  auto* combo = Find<CComboUI>(L"combo");
  auto* list = Find<CListUI>(L"list");
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(list, nullptr);
  struct Owner {
    const char* label;
    CContainerUI* rows;  // where the rows live
    IListOwnerUI* owner;
    IContainerUI* box;  // where rows are added
    int marked;         // the last row marked in the layout
  } owners[] = {
      {"combo", combo, combo, combo, 2},
      {"list", list->GetList(), list, list, 1},
  };
  // Asks every row for its own flag instead of trusting the owner's index, so a second row left
  // selected would show up in the result.
  auto selectedRows = [](CContainerUI* rows) {
    std::vector<int> out;
    for (int i = 0; i < rows->GetCount(); ++i) {
      auto* item = static_cast<IListItemUI*>(rows->GetItemAt(i)->GetInterface(L"ListItem"));
      if (item != nullptr && item->IsSelected()) out.push_back(i);
    }
    return out;
  };
  EXPECT_EQ(combo->GetText(), L"two");
  // The selection came from the layout, so no notice may be sent for it.
  EXPECT_TRUE(Notes(L"comboitemselect").empty());  // nobody picked it
  for (const Owner& o : owners) {
    SCOPED_TRACE(o.label);
    EXPECT_EQ(o.owner->GetCurSel(), o.marked);
    EXPECT_EQ(selectedRows(o.rows), (std::vector<int>{o.marked}));
    ASSERT_TRUE(o.owner->SelectItem(0, false));
    EXPECT_EQ(selectedRows(o.rows), (std::vector<int>{0}));
    // A selected row added later takes the selection over; one added unselected does not.
    auto* late = new CListLabelElementUI();
    // Marked before it has an owner, so taking over the selection has to happen while the row is
    // being added.
    late->Select(true);
    auto* plain = new CListLabelElementUI();
    ASSERT_TRUE(o.box->AddAt(late, 1));
    ASSERT_TRUE(o.box->AddAt(plain, 0));
    // The late row went in at 1 and the plain row in front of it moved it to 2. The index has to
    // follow the row, and row 0 from before, now at 1, must have lost its mark.
    EXPECT_EQ(o.owner->GetCurSel(), 2);
    EXPECT_EQ(selectedRows(o.rows), (std::vector<int>{2}));
  }
}

TEST_F(ComboTest, KeysAndWheelSelectAndEscapeRestores) {
  // Keys are sent to the window, which passes them to the control with the focus.
  combo_->SetFocus();
  ClearNotes();
  struct Step {
    UINT msg;
    WPARAM wParam;
    int sel;
  } steps[] = {{WM_KEYDOWN, VK_DOWN, 0},
               {WM_KEYDOWN, VK_DOWN, 1},
               {WM_KEYDOWN, VK_END, 4},
               {WM_KEYDOWN, VK_UP, 3},
               {WM_KEYDOWN, VK_HOME, 0}};
  for (const Step& s : steps) {
    ::SendMessage(hwnd_, s.msg, s.wParam, 0);
    EXPECT_EQ(combo_->GetCurSel(), s.sel) << s.wParam;
  }
  // Each pair starts where the one before ended: the first Down goes from nothing to 0, End jumps
  // to 4, and Home returns to 0.
  EXPECT_EQ(Selects(), (Pairs{{0, -1}, {1, 0}, {4, 1}, {3, 4}, {0, 3}}));

  // The wheel over the face: down picks the next item.
  ClearNotes();
  // Unlike the other mouse messages, WM_MOUSEWHEEL carries screen coordinates, so the centre is
  // mapped first.
  POINT face = Center(combo_);
  ::MapWindowPoints(hwnd_, HWND_DESKTOP, &face, 1);
  ::SendMessage(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(face.x, face.y));
  EXPECT_EQ(combo_->GetCurSel(), 1);
  EXPECT_EQ(Selects(), (Pairs{{1, 0}}));

  // Keys in the open list move the selection; Escape takes back the one it opened with.
  OpenDrop();
  // Clears whatever opening recorded, so the pairs below come from the three keys alone.
  ClearNotes();
  HWND drop = DropWindow();
  ::SendMessage(drop, WM_KEYDOWN, VK_DOWN, 0);
  ::SendMessage(drop, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(combo_->GetCurSel(), 3);
  ::SendMessage(drop, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump(50);
  EXPECT_EQ(combo_->GetCurSel(), 1);
  // The list opened at 1 and Down went to 2 and 3. Escape goes back through a normal selection, so
  // it sends a notice of its own, (1, 3).
  EXPECT_EQ(Selects(), (Pairs{{2, 1}, {3, 2}, {1, 3}}));
  EXPECT_FALSE(combo_->IsDropped());

  // Return keeps the pick.
  OpenDrop();
  ::SendMessage(DropWindow(), WM_KEYDOWN, VK_UP, 0);
  ::SendMessage(DropWindow(), WM_KEYDOWN, VK_RETURN, 0);
  // Up moved from 1 to 0 before Return closed the list, so 0 is the value that has to survive.
  Pump(50);
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_EQ(combo_->GetCurSel(), 0);

  // Out of range changes nothing; -1 clears.
  ClearNotes();
  // Five rows make 0 to 4 the valid indexes, so 5 is the first one past the end; -3 lies below the
  // -1 that clears.
  for (int bad : {5, 42, -3}) EXPECT_FALSE(combo_->SelectItem(bad)) << bad;
  EXPECT_EQ(combo_->GetCurSel(), 0);
  EXPECT_TRUE(Selects().empty());
  EXPECT_TRUE(combo_->SelectItem(-1));
  EXPECT_EQ(combo_->GetText(), L"");
  // Clearing is reported like a pick, with -1 as the new index.
  EXPECT_EQ(Selects(), (Pairs{{-1, 0}}));
}

TEST_F(ComboTest, ButtonInsideADropRowGetsItsClick) {
  g_buttonClicks = 0;
  auto* btn = Find<CButtonUI>(L"rowbtn");
  ASSERT_NE(btn, nullptr);
  // Attached while the button is still in the main window; the handler has to stay with it when
  // the row moves to the drop window.
  btn->OnNotify += &CountClick;
  OpenDrop();
  EXPECT_EQ(btn->GetManager(), combo_->GetDropManager());
  ClearNotes();
  ClickInDrop(btn);
  EXPECT_EQ(g_buttonClicks, 1);
  // The button took the press: the row was not picked.
  EXPECT_EQ(combo_->GetCurSel(), -1);
  Pump(50);
  // A click on the row beside the button picks it.
  OpenDrop();
  // The label does not take the press for itself, so the row around it, index 4, is picked.
  ClickInDrop(Find<CControlUI>(L"rowlabel"));
  EXPECT_EQ(combo_->GetCurSel(), 4);
  Pump(50);
  // Closing from code, and by hiding the combo.
  OpenDrop();
  combo_->CloseDropList();
  Pump(50);
  EXPECT_FALSE(combo_->IsDropped());
  OpenDrop();
  // Hiding the face has to close the list too, since the list is a window of its own and would
  // otherwise stay on the screen.
  combo_->SetVisible(false);
  Pump(50);
  EXPECT_FALSE(combo_->IsDropped());
}

TEST_F(ComboTest, RowRemovedWhileDroppedAndComboDestroyedWhileOpen) {
  OpenDrop();
  CControlUI* i1 = Find<CControlUI>(L"i1");
  // The row is on show in the drop window at this point, yet it is removed through the combo,
  // which still counts it among its rows.
  ASSERT_TRUE(combo_->Remove(i1));
  EXPECT_EQ(combo_->GetCount(), 4);
  Pump(30);
  // Destroying the window with the list open takes the drop window with it.
  ::DestroyWindow(hwnd_);
  // TearDown finds the window gone and skips its own destroy call. The controls are not used after
  // this point.
  Pump(50);
  EXPECT_EQ(DropWindow(), nullptr);
}

// ---------------------------------------------------------------- screenshot

const wchar_t kShotXml[] =
    L"<Window size=\"460,340\">"
    L"<Font name=\"\u5FAE\u8F6F\u96C5\u9ED1\" size=\"12\" default=\"true\"/>"
    L"<Font name=\"\u5FAE\u8F6F\u96C5\u9ED1\" size=\"12\" bold=\"true\"/>"
    L"<VerticalLayout bkcolor=\"#FFF7F9FC\" inset=\"14,12,14,12\" childpadding=\"10\" "
    L"bordersize=\"1\" bordercolor=\"#FF2B79D0\">"
    L"<HorizontalLayout height=\"28\" childpadding=\"8\">"
    L"<Label text=\"\u767B\u5F55\u65B9\u5F0F\" width=\"70\" textcolor=\"#FF333333\"/>"
    L"<ComboBox name=\"combo\" width=\"200\" bkcolor=\"#FFFFFFFF\" bordersize=\"1\" "
    L"bordercolor=\"#FFC8D0DA\" textcolor=\"#FF333333\" textpadding=\"8,0,4,0\" "
    L"itemtextpadding=\"8,0,0,0\" itemtextcolor=\"#FF333333\" itemhotbkcolor=\"#FFE9EEF5\" "
    L"itemselectedbkcolor=\"#FF2B79D0\" itemselectedtextcolor=\"#FFFFFFFF\" "
    L"dropbox=\"bordercolor=&quot;#FF2B79D0&quot;\">"
    L"<ListLabelElement text=\"\u8D26\u53F7\u5BC6\u7801\" height=\"28\"/>"
    L"<ListLabelElement text=\"\u57DF\u8D26\u53F7\" height=\"28\"/>"
    L"<ListLabelElement text=\"\u667A\u80FD\u5361\" height=\"28\"/>"
    L"<ListLabelElement text=\"\u4E00\u6B21\u6027\u53E3\u4EE4\" height=\"28\"/>"
    L"</ComboBox></HorizontalLayout>"
    L"<List name=\"list\" vscrollbar=\"true\" bkcolor=\"#FFFFFFFF\" bordersize=\"1\" "
    L"bordercolor=\"#FFC8D0DA\" inset=\"1,1,1,1\" itembkcolor=\"#FFF1F5FA\" alternatebk=\"true\" "
    L"itemtextcolor=\"#FF333333\" itemtextpadding=\"8,0,4,0\" itemhotbkcolor=\"#FFE3ECF7\" "
    L"itemselectedbkcolor=\"#FF2B79D0\" itemselectedtextcolor=\"#FFFFFFFF\" "
    L"itemlinecolor=\"#FFE4E8EE\" itemendellipsis=\"true\">"
    L"<ListHeader height=\"28\" bkcolor=\"#FFE9EEF5\">"
    L"<ListHeaderItem text=\"\u670D\u52A1\u5668\" width=\"130\" font=\"1\" "
    L"textcolor=\"#FF2B3A4A\"/>"
    L"<ListHeaderItem text=\"\u5730\u5740\" width=\"130\" font=\"1\" textcolor=\"#FF2B3A4A\"/>"
    L"<ListHeaderItem text=\"\u72B6\u6001\" font=\"1\" textcolor=\"#FF2B3A4A\"/>"
    L"</ListHeader>"
    L"</List></VerticalLayout></Window>";

TEST_F(ListComboTest, ScreenshotOfAListWithHeaderAndAnOpenCombo) {
  // Skipping before Open leaves hwnd_ null, which TearDown accepts.
  if (quenta::test::GetEnv(L"QUENTA_SCREEN") != L"1") GTEST_SKIP() << "needs the test screen";
  Open(kShotXml, 460, 340);
  ::SetWindowPos(hwnd_, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  auto* list = Find<CListUI>(L"list");
  const wchar_t* names[] = {L"\u5317\u4EAC\u673A\u623F", L"\u4E0A\u6D77\u673A\u623F",
                            L"\u5E7F\u5DDE\u673A\u623F", L"\u6DF1\u5733\u673A\u623F",
                            L"\u676D\u5DDE\u673A\u623F", L"\u6210\u90FD\u673A\u623F",
                            L"\u6B66\u6C49\u673A\u623F", L"\u897F\u5B89\u673A\u623F",
                            L"\u5357\u4EAC\u673A\u623F", L"\u91CD\u5E86\u673A\u623F"};
  for (int i = 0; i < 10; ++i) {
    auto* row = new CListTextElementUI();
    row->SetFixedHeight(26);
    list->Add(row);
    row->SetText(0, names[i]);
    wchar_t addr[32];
    // The longest text, for i = 9, has 15 characters, so it fits the buffer together with its
    // terminator, which _snwprintf leaves out when the buffer is full.
    _snwprintf(addr, 32, L"10.0.%d.%d:3389", i + 1, 20 + i * 3);
    row->SetText(1, addr);
    row->SetText(2, i % 3 == 1 ? L"\u79BB\u7EBF" : L"\u5728\u7EBF");
  }
  // The list and the combo both get a selection, so the picture shows the selected look of each.
  list->SelectItem(2);
  auto* combo = Find<CComboUI>(L"combo");
  combo->SelectItem(1);
  ::RedrawWindow(hwnd_, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump(100);
  Click(hwnd_, combo);
  Pump(100);
  ASSERT_TRUE(combo->IsDropped());
  // The open list is a separate window, so it is looked up here to be hovered and redrawn by
  // itself.
  HWND drop = ::FindWindowW(L"ComboWnd", NULL);
  ASSERT_NE(drop, nullptr);
  // Hover the third choice so that the hot look shows too.
  POINT hot = Center(combo->GetItemAt(2));
  ::SendMessage(drop, WM_MOUSEMOVE, 0, At(hot));
  ::RedrawWindow(drop, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump(200);
  // The main window's rectangle is enough: the face ends 12 + 28 = 40 pixels down the client area
  // and four rows of 28 add 112, so the open list stays within the 340 of the layout.
  RECT rc;
  ::GetWindowRect(hwnd_, &rc);
  EXPECT_TRUE(
      quenta::test::SaveScreenPng(rc, quenta::test::ScreenshotPath(L"uikit_list_combo.png")));
}

}  // namespace
