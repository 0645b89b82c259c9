// The extended list, headless: the header check box and the rows' checks, two lists in one
// window, the notifier's life, the in-place editors and the combo's commit; the header item's
// separator, rectangles and attributes; the row's texts, cell colours, links and check box.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "extra_controls/UIListContainerHeaderItem.h"
#include "extra_controls/UIListTextExtElement.h"
#include "extra_controls/UIXList.h"
#include "extra_controls/tests/extra_test_util.h"
#include "tests/support/test_support.h"

using namespace DuiLib;
using namespace kit_test;
using kit_test::Canvas;

namespace {

// The white background lets the colour tests tell a filled cell from its surroundings. The
// horizontal host puts two lists side by side.
const wchar_t kXml[] =
    L"<Window size=\"420,320\"><HorizontalLayout name=\"host\" bkcolor=\"#FFFFFFFF\"/></Window>";

// Side of the check boxes in pixels, for header and rows alike. It must stay above 4, because
// HeaderBox and RowBox click 4 pixels inside the box.
constexpr int kBox = 14;

// A full click in client coordinates. SendMessage returns only after the window has handled each
// message, so a test can check the outcome right away. WM_LBUTTONUP passes 0 because the button is
// no longer down.
void ClickAt(HWND hWnd, POINT pt) {
  ::SendMessage(hWnd, WM_MOUSEMOVE, 0, At(pt));
  ::SendMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
  ::SendMessage(hWnd, WM_LBUTTONUP, 0, At(pt));
}

bool SameRect(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }

// A combo filler that records how it was called, offers three fixed texts and, if told to, selects
// one of them while still inside the callback.
struct Filler : IXListCallbackUI {
  struct Call {
    CComboBoxUI* combo;
    int row;
    int column;
    // Number of items the combo already held on entry. 0 shows that the list emptied it before
    // asking for a new filling.
    int countAtCall;
  };
  void FillComboItems(CComboBoxUI* pCombo, int iRow, int iColumn) override {
    // Recorded before the first Add, otherwise the count would include the filler's own items.
    calls.push_back({pCombo, iRow, iColumn, pCombo->GetCount()});
    for (const wchar_t* text : {L"在线", L"离线", L"忙碌"}) {
      auto* item = new CListLabelElementUI();
      item->SetText(text);
      pCombo->Add(item);
    }
    // Comes after the loop, since an index can only be selected once its item exists.
    if (preselect >= 0) pCombo->SelectItem(preselect);
  }
  std::vector<Call> calls;
  // -1 selects nothing. A test sets it before the cell is opened, because the filling happens
  // during the opening.
  int preselect = -1;
};

// Opens a real window for each test. AddList builds a list in it, the small helpers turn rows and
// columns into click points, and win_->recorder holds the notifications that came out.
class XListTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use win_ and host_
  // without checking them.
  void SetUp() override {
    win_ = extra_test::OpenWindow(kXml, 420, 320);
    ASSERT_NE(win_, nullptr);
    host_ = static_cast<CContainerUI*>(win_->Find(L"host"));
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override { extra_test::CloseWindow(win_); }

  // A list of `rows` rows under three (or `columns`) header items of width 100: column 0
  // checkable, 1 editable, 2 comboable. Rows carry 14-pixel check boxes unless boxWidth says.
  CXListUI* AddList(int rows = 4, int columns = 3, int boxWidth = kBox) {
    auto* list = new CXListUI();
    host_->Add(list);
    for (int c = 0; c < columns; ++c) {
      auto* item = new CListContainerHeaderItemUI();
      item->SetFixedWidth(100);
      item->SetText(c == 0 ? L"名称" : c == 1 ? L"地址" : L"状态");
      item->SetColumeCheckable(c == 0);
      item->SetColumeEditable(c == 1);
      item->SetColumeComboable(c == 2);
      item->SetCheckBoxWidth(kBox);
      item->SetCheckBoxHeight(kBox);
      // Header items go to the header directly. Adding them to the list itself would make them
      // rows.
      list->GetHeader()->Add(item);
    }
    for (int r = 0; r < rows; ++r) {
      auto* row = new CListTextExtElementUI();
      row->SetCheckBoxWidth(boxWidth);
      row->SetCheckBoxHeight(kBox);
      // The row must be in the list, and the header items in the header, before SetText: a row
      // outside an extended list stores no text, and neither does a column without a header item.
      list->Add(row);
      row->SetText(0, L"服务器");
      row->SetText(1, L"10.0.0.1");
      if (columns > 2) row->SetText(2, L"在线");
    }
    // The helpers read rectangles that exist only after a layout, so a list is never handed out
    // without one.
    Layout();
    return list;
  }
  // Paints the window for the effect on the controls; the picture itself is thrown away. Call it
  // again after a change that moves controls or alters what painting collects, such as links.
  void Layout() {
    Canvas canvas(420, 320);
    Snapshot(win_->GetHWND(), canvas);
    Pump(5);
  }
  // An unchecked cast, so it may only be used for lists whose item i is an extended text row. A
  // plain label row must not be fetched through it, nor be in a list given to Checked.
  static CListTextExtElementUI* Row(CXListUI* list, int i) {
    return static_cast<CListTextExtElementUI*>(list->GetItemAt(i));
  }
  static CListContainerHeaderItemUI* Head(CXListUI* list, int c) {
    return static_cast<CListContainerHeaderItemUI*>(list->GetHeader()->GetItemAt(c));
  }
  // A point 4 pixels inside the check box of header item 0, the one column AddList makes
  // checkable.
  static POINT HeaderBox(CXListUI* list) {
    RECT rc = Head(list, 0)->GetCheckBoxRect();
    return POINT{rc.left + 4, rc.top + 4};
  }
  static POINT RowBox(CXListUI* list, int i) {
    RECT rc;
    Row(list, i)->GetCheckBoxRect(0, rc);
    return POINT{rc.left + 4, rc.top + 4};
  }
  // The middle of a cell, in the coordinates ClickAt takes. The row must have been laid out.
  static POINT Cell(CXListUI* list, int row, int column) {
    RECT rc;
    Row(list, row)->GetColumRect(column, rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  // Adds up the bool of each row, so 4 means that all rows of a default list are checked.
  static int Checked(CXListUI* list) {
    int n = 0;
    for (int i = 0; i < list->GetCount(); ++i) n += Row(list, i)->GetCheck();
    return n;
  }
  HWND hwnd() { return win_->GetHWND(); }

  std::unique_ptr<TestWindow> win_;
  // Belongs to the window in win_ and is not freed by the fixture.
  CContainerUI* host_ = nullptr;
};

TEST_F(XListTest, HeaderCheckSetsRowsAndFollowsThem) {
  CXListUI* list = AddList();
  list->InitListCtrl();
  auto& rec = win_->recorder;
  // Drops what building the list has sent, so that the counts below belong to the click alone.
  rec.notes.clear();
  ClickAt(hwnd(), HeaderBox(list));
  EXPECT_TRUE(Head(list, 0)->GetCheck());
  EXPECT_EQ(Checked(list), 4);
  // Rows changed through the header send no notification of their own. Only the header's single
  // one goes out.
  EXPECT_EQ(rec.Count(L"listitemchecked"), 0);
  // The item's own click on the press, the check on the release.
  ASSERT_EQ(rec.Count(L"listheaditemchecked"), 1);
  // Both indexes start at notes.size(), meaning not found. `click` takes the first header click
  // and `checked` the last check; if either one is missing, the comparison below cannot hold.
  size_t click = rec.notes.size(), checked = rec.notes.size();
  for (size_t i = 0; i < rec.notes.size(); ++i) {
    if (rec.notes[i].type == L"listheaderclick" && click == rec.notes.size()) click = i;
    if (rec.notes[i].type == L"listheaditemchecked") checked = i;
  }
  EXPECT_LT(click, checked);
  EXPECT_EQ(rec.Of(L"listheaditemchecked")[0].wParam, 0u);
  // lParam carries the new state: 1 here, 0 for the row that is unchecked below.
  EXPECT_EQ(rec.Of(L"listheaditemchecked")[0].lParam, 1);

  rec.notes.clear();
  // One unchecked row is enough to uncheck the header. The row's own notification names it by its
  // index, 2, in wParam.
  ClickAt(hwnd(), RowBox(list, 2));
  EXPECT_FALSE(Row(list, 2)->GetCheck());
  EXPECT_FALSE(Head(list, 0)->GetCheck());
  ASSERT_EQ(rec.Count(L"listitemchecked"), 1);
  EXPECT_EQ(rec.Of(L"listitemchecked")[0].wParam, 2u);
  EXPECT_EQ(rec.Of(L"listitemchecked")[0].lParam, 0);
  // With row 2 back all four rows are checked, and the header follows without being clicked.
  ClickAt(hwnd(), RowBox(list, 2));
  EXPECT_TRUE(Head(list, 0)->GetCheck());
  // The header is checked at this point, so this click unchecks it and all rows with it.
  ClickAt(hwnd(), HeaderBox(list));
  EXPECT_EQ(Checked(list), 0);
}

TEST_F(XListTest, TwoListsInOneWindowStayApart) {
  CXListUI* a = AddList();
  CXListUI* b = AddList();
  a->InitListCtrl();
  b->InitListCtrl();
  // The header's notification reaches every notifier of the window, b included. Each list has to
  // tell whether the sender is its own header.
  ClickAt(hwnd(), HeaderBox(a));
  EXPECT_EQ(Checked(a), 4);
  EXPECT_EQ(Checked(b), 0);
  // Every row of b checked one by one checks b's header only.
  for (int i = 0; i < 4; ++i) ClickAt(hwnd(), RowBox(b, i));
  EXPECT_TRUE(Head(b, 0)->GetCheck());
  ClickAt(hwnd(), RowBox(b, 0));
  EXPECT_FALSE(Head(b, 0)->GetCheck());
  EXPECT_TRUE(Head(a, 0)->GetCheck());
  EXPECT_EQ(Checked(a), 4);
  // Both lists' edits are named "XList_Edit": b's leaving its cell stores nothing in a.
  a->OnListItemClicked(0, 1, nullptr, L"10.0.0.1");
  // OnListItemClicked is called directly, so both lists have an editor open on cell (0, 1) at
  // once, without the focus moving between them.
  b->OnListItemClicked(0, 1, nullptr, L"10.0.0.1");
  static_cast<CEditUI*>(a->GetEditUI())->SetText(L"a");
  static_cast<CEditUI*>(b->GetEditUI())->SetText(L"b");
  // Only the sender tells the two edits apart, as their names are equal. b stores its text and
  // closes, while a keeps both its cell text and its open editor at row 0.
  win_->pm().SendNotify(b->GetEditUI(), L"killfocus");
  EXPECT_STREQ(Row(b, 0)->GetText(1), L"b");
  EXPECT_STREQ(Row(a, 0)->GetText(1), L"10.0.0.1");
  EXPECT_EQ(a->GetEditRow(), 0);
}

TEST_F(XListTest, NotifierOnlyAfterInitAndGoneWithTheList) {
  auto* loose = new CXListUI();
  loose->InitListCtrl();  // no window yet: nothing registered
  EXPECT_FALSE(loose->IsNotifierRegistered());
  // Was never added to a container, so the test has to delete it.
  delete loose;

  CXListUI* list = AddList();
  // The header item checks itself without help. Passing the check on to the rows is the work of
  // the list as a notifier, and that starts with InitListCtrl.
  ClickAt(hwnd(), HeaderBox(list));
  EXPECT_TRUE(Head(list, 0)->GetCheck());
  EXPECT_EQ(Checked(list), 0) << "before InitListCtrl the rows stay";
  list->OnListItemClicked(1, 1, nullptr, L"old");
  auto* edit = static_cast<CEditUI*>(list->GetEditUI());
  edit->SetText(L"new");
  // The editor opens before InitListCtrl too, but its killfocus is not heard, so "new" never
  // reaches the cell.
  win_->pm().SendNotify(edit, L"killfocus");
  EXPECT_STREQ(Row(list, 1)->GetText(1), L"10.0.0.1");

  list->InitListCtrl();
  list->InitListCtrl();
  // The first removal succeeds and the second finds nothing, which proves that two calls of
  // InitListCtrl registered the list once.
  EXPECT_TRUE(win_->pm().RemoveNotifier(list));
  EXPECT_FALSE(win_->pm().RemoveNotifier(list)) << "registered twice";
  // Put back by hand, so that the list is registered when it is destroyed below and has something
  // to undo.
  win_->pm().AddNotifier(list);

  // A destroyed list leaves no notifier behind: later notices reach nothing freed.
  host_->SetDelayedDestroy(false);
  host_->Remove(list);
  CControlUI* other = host_;
  win_->pm().SendNotify(other, L"scroll");
  win_->pm().SendNotify(other, L"listheaditemchecked", 0, 1);
  CXListUI* again = AddList();
  again->InitListCtrl();
  EXPECT_TRUE(again->IsNotifierRegistered());
  // Leaving the window ends the registration.
  host_->Remove(again, true);
  // Taking the manager away is what ends the registration. The list's own flag and the manager's
  // answer must agree on it.
  again->SetManager(nullptr, nullptr, false);
  EXPECT_FALSE(again->IsNotifierRegistered());
  EXPECT_FALSE(win_->pm().RemoveNotifier(again));
  delete again;
}

TEST_F(XListTest, EditorsOpenOnTheirCells) {
  Filler filler;
  CXListUI* list = AddList();
  list->SetTextArrayCallback(&filler);
  list->InitListCtrl();
  // Without this the list might already have the focus, and the first click below would open the
  // editor.
  win_->pm().SetFocus(nullptr);
  // The first click into the unfocused list only focuses it.
  ClickAt(hwnd(), Cell(list, 1, 1));
  // A row of -1 means that no editor is open.
  EXPECT_EQ(list->GetEditRow(), -1);
  ClickAt(hwnd(), Cell(list, 1, 1));
  EXPECT_EQ(list->GetEditRow(), 1);
  EXPECT_EQ(list->GetEditColum(), 1);
  auto* edit = static_cast<CEditUI*>(list->GetEditUI());
  // The editor covers exactly the cell it edits and starts with the text of that cell.
  RECT cell;
  Row(list, 1)->GetColumRect(1, cell);
  EXPECT_TRUE(SameRect(edit->GetPos(), cell));
  EXPECT_STREQ(edit->GetText(), L"10.0.0.1");
  EXPECT_STREQ(edit->GetName(), L"XList_Edit");

  // A comboable cell: the filler gets an empty combo, with the row and column (the second
  // time too, after the first filling).
  for (int row : {2, 3}) {
    ClickAt(hwnd(), Cell(list, row, 2));
    ASSERT_FALSE(filler.calls.empty());
    EXPECT_EQ(filler.calls.back().row, row);
    EXPECT_EQ(filler.calls.back().column, 2);
    EXPECT_EQ(filler.calls.back().countAtCall, 0);
  }
  // One filling for each opening, not a second one for focus changes or layout.
  EXPECT_EQ(filler.calls.size(), 2u);
  auto* combo = static_cast<CComboBoxUI*>(list->GetComboBoxUI());
  EXPECT_EQ(filler.calls.back().combo, combo);
  EXPECT_STREQ(combo->GetName(), L"XList_Combo");
  Row(list, 3)->GetColumRect(2, cell);
  EXPECT_TRUE(SameRect(combo->GetPos(), cell));
  // Opening the combo has closed the edit. A closed editor is not deleted; it stays as a control
  // with an empty rectangle, so `edit` remains usable.
  EXPECT_TRUE(::IsRectEmpty(&edit->GetPos()));

  // Column -1 stands for a click outside the cells. It closes whichever editor is open.
  list->OnListItemClicked(0, -1, nullptr, nullptr);
  EXPECT_TRUE(::IsRectEmpty(&edit->GetPos()));
  EXPECT_TRUE(::IsRectEmpty(&combo->GetPos()));
  // A click on column 0 (neither editable nor comboable) closes the editors as well.
  ClickAt(hwnd(), Cell(list, 2, 1));
  ClickAt(hwnd(), Cell(list, 2, 0));
  EXPECT_TRUE(::IsRectEmpty(&edit->GetPos()));
}

// The two ways an edit ends: killfocus writes its text into the cell, while scrolling drops the
// text. Both leave row and column at -1 and the edit with an empty rectangle.
TEST_F(XListTest, KillFocusStoresAndScrollForgets) {
  CXListUI* list = AddList();
  list->InitListCtrl();
  list->OnListItemClicked(2, 1, nullptr, Row(list, 2)->GetText(1));
  auto* edit = static_cast<CEditUI*>(list->GetEditUI());
  edit->SetText(L"192.168.1.9");
  win_->pm().SendNotify(edit, L"killfocus");
  EXPECT_STREQ(Row(list, 2)->GetText(1), L"192.168.1.9");
  EXPECT_EQ(list->GetEditRow(), -1);
  EXPECT_EQ(list->GetEditColum(), -1);
  EXPECT_TRUE(::IsRectEmpty(&edit->GetPos()));

  list->OnListItemClicked(0, 1, nullptr, Row(list, 0)->GetText(1));
  edit->SetText(L"lost");
  // Sent by the list's inner body, the part that scrolls, and not by the list itself.
  win_->pm().SendNotify(list->GetList(), L"scroll");
  EXPECT_EQ(list->GetEditRow(), -1);
  EXPECT_TRUE(::IsRectEmpty(&edit->GetPos()));
  // A killfocus that comes after the scroll finds no open row, so "lost" must not be written to
  // row 0.
  win_->pm().SendNotify(edit, L"killfocus");
  EXPECT_STREQ(Row(list, 0)->GetText(1), L"10.0.0.1");
}

// A choice is committed only when it comes after the filling. With preselect 0 and pick 2 the cell
// gets item 2. With preselect 1 and no pick it keeps its old text, although item 1 is selected in
// the combo.
TEST_F(XListTest, ComboCommits) {
  struct Case {
    const char* label;
    int preselect;  // the filler's choice, -1 none
    int pick;       // the user's choice afterwards, -1 none
    const wchar_t* cell;
  } cases[] = {
      {"first choice (previous -1)", -1, 1, L"离线"},
      {"a later choice", 0, 2, L"忙碌"},
      {"the filler's preselection alone", 1, -1, L"在线"},
  };
  Filler filler;
  CXListUI* list = AddList();
  list->SetTextArrayCallback(&filler);
  list->InitListCtrl();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The case before may have committed another text, so the cell is set back first.
    Row(list, 1)->SetText(2, L"在线");
    // Must precede the opening: the filler reads it inside OnListItemClicked.
    filler.preselect = c.preselect;
    list->OnListItemClicked(1, 2, nullptr, L"在线");
    auto* combo = static_cast<CComboBoxUI*>(list->GetComboBoxUI());
    // The filler's SelectItem also changes the selection, yet the editor has to stay open on row 1
    // afterwards.
    EXPECT_EQ(list->GetEditRow(), 1) << "a preselection commits nothing";
    if (c.pick >= 0) {
      combo->SelectItem(c.pick);
      // The user's choice writes the cell and closes the combo at once, without waiting for
      // killfocus.
      EXPECT_EQ(list->GetEditRow(), -1);
      EXPECT_EQ(list->GetEditColum(), -1);
      EXPECT_TRUE(::IsRectEmpty(&combo->GetPos()));
    }
    EXPECT_STREQ(Row(list, 1)->GetText(2), c.cell);
  }
}

TEST_F(XListTest, RowCheckBoxTable) {
  struct Case {
    const char* label;
    bool secondCheckable;
    int boxWidth;
    int index;  // set on row 1 before the click, -1 keeps it
    int toggles;
    // The index expected in wParam of the notification. 70000 does not fit into 16 bits, so the
    // row index must not be packed with another value.
    WPARAM noticed;
  } cases[] = {
      {"one checkable column", false, kBox, -1, 1, 1},
      {"two checkable columns: still one box", true, kBox, -1, 1, 1},
      {"width 0 is never hit", false, 0, -1, 0, 0},
      {"index past 16 bits", false, kBox, 70000, 1, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removes the list of the case before, so that the new one has the host to itself.
    host_->RemoveAll();
    CXListUI* list = AddList(4, 3, c.boxWidth);
    Head(list, 1)->SetColumeCheckable(c.secondCheckable);
    list->InitListCtrl();
    // Changes only the index the row reports. It stays at position 1 in the list, so Row(list, 1)
    // still finds it.
    if (c.index >= 0) Row(list, 1)->SetIndex(c.index);
    // With the focus already in the list the click is not used up by focusing, so the check at the
    // end of the loop can show that column 0 opens no editor.
    win_->pm().SetFocus(list);
    win_->recorder.notes.clear();
    RECT rc;
    Row(list, 1)->GetCheckBoxRect(0, rc);
    // A box of width 0 has no inside. The click then goes to its left edge, the nearest point
    // there is, and must not toggle the row.
    ClickAt(hwnd(), POINT{rc.left + (c.boxWidth > 0 ? 4 : 0), rc.top + 4});
    EXPECT_EQ(Row(list, 1)->GetCheck(), c.toggles == 1);
    auto notes = win_->recorder.Of(L"listitemchecked");
    // Fatal, because notes[0] is read next when a toggle is expected.
    ASSERT_EQ(notes.size(), static_cast<size_t>(c.toggles));
    if (c.toggles > 0) {
      EXPECT_EQ(notes[0].wParam, c.noticed);
    }
    // Column 0 is neither editable nor comboable: no editor opens.
    EXPECT_EQ(list->GetEditRow(), -1);
  }
}

TEST_F(XListTest, SetTextTable) {
  CXListUI* list = AddList(0, 2);
  auto* row = new CListTextExtElementUI();
  auto* plain = new CListTextExtElementUI();  // no extended list: nothing is stored
  plain->SetText(0, L"x");
  EXPECT_EQ(plain->GetText(0), nullptr);
  delete plain;
  list->Add(row);
  // The list has two columns, 0 and 1, so text for column 3 is dropped and reads back as null.
  row->SetText(3, L"past the columns");
  EXPECT_EQ(row->GetText(3), nullptr);
  row->SetText(1, L"第二列");
  // Setting column 1 first leaves a gap at column 0. The gap reads as null, not as an empty
  // string, the same as a text set to null below.
  EXPECT_EQ(row->GetText(0), nullptr) << "entry 0 made absent";
  EXPECT_STREQ(row->GetText(1), L"第二列");
  row->SetText(0, nullptr);
  EXPECT_EQ(row->GetText(0), nullptr);
  row->SetText(1, nullptr);
  EXPECT_EQ(row->GetText(1), nullptr);
  // A negative column is ignored when set and gives null when read.
  row->SetText(-1, L"x");
  EXPECT_EQ(row->GetText(-1), nullptr);

  // Copies own their strings.
  row->SetText(0, L"源");
  row->SetColumItemColor(1, 0xFF00FF00);
  row->SetCheck(true);
  auto copy = std::make_unique<CListTextExtElementUI>(*row);
  // Removes the source row, with Pump giving a delayed delete the time to run. Had the copy merely
  // borrowed the strings, the reads below would touch freed memory.
  list->RemoveAll();
  Pump(5);
  EXPECT_STREQ(copy->GetText(0), L"源");
  DWORD color = 0;
  EXPECT_TRUE(copy->GetColumItemColor(1, color));
  EXPECT_EQ(color, 0xFF00FF00u);
  EXPECT_TRUE(copy->GetCheck());
}

TEST_F(XListTest, CellColoursFillTheirCellOnly) {
  CXListUI* list = AddList(2, 3);
  list->SetColumItemColor(0, 1, 0xFFFF0000);
  // Colours are kept for columns 0 to 31. 32 is the first one past the end, and none of the three
  // may spill into a neighbouring entry.
  for (int column : {40, -1, 32}) list->SetColumItemColor(1, column, 0xFF0000FF);
  // A recognisable value: if it is still there after the failed reads, GetColumItemColor leaves
  // its output alone when it returns false.
  DWORD color = 0x12345678;
  EXPECT_TRUE(list->GetColumItemColor(0, 1, color));
  EXPECT_EQ(color, 0xFFFF0000u);
  color = 0x12345678;
  for (int column : {0, 40, -1, 32}) EXPECT_FALSE(list->GetColumItemColor(1, column, color));
  EXPECT_FALSE(list->GetColumItemColor(9, 0, color)) << "no such row";
  EXPECT_EQ(color, 0x12345678u);
  // A plain label row at index 2. Setting a cell colour on it has no effect, so the list must
  // check a row's type before treating it as an extended one.
  auto* label = new CListLabelElementUI();
  list->Add(label);
  list->SetColumItemColor(2, 0, 0xFFFF0000);
  EXPECT_FALSE(list->GetColumItemColor(2, 0, color)) << "not an extended row";

  Canvas canvas(420, 320);
  Snapshot(hwnd(), canvas);
  RECT cell;
  Row(list, 0)->GetColumRect(1, cell);
  // Samples two opposite corners just inside the cell, then points just left, right and below it.
  // Rgb gives the colour without alpha, so 0xFFFF0000 reads as 0xFF0000.
  EXPECT_EQ(canvas.Rgb(cell.left + 2, cell.top + 1), 0xFF0000u);
  EXPECT_EQ(canvas.Rgb(cell.right - 2, cell.bottom - 2), 0xFF0000u);
  EXPECT_NE(canvas.Rgb(cell.left - 3, cell.top + 1), 0xFF0000u);
  EXPECT_NE(canvas.Rgb(cell.right + 3, cell.top + 1), 0xFF0000u);
  EXPECT_NE(canvas.Rgb(cell.left + 2, cell.bottom + 2), 0xFF0000u);

  // Forty header items: painting stops at the list's 32 columns.
  host_->RemoveAll();
  CXListUI* wide = AddList(2, 40);
  Row(wide, 0)->SetText(35, L"x");
  // The header has an item 35, but the row stores texts only up to column 31, so the limit holds
  // even where the header is wider.
  EXPECT_EQ(Row(wide, 0)->GetText(35), nullptr);
  // No pixel is checked here. The point is that painting a row under forty header items does not
  // run past the arrays of 32.
  Snapshot(hwnd(), canvas);
}

TEST_F(XListTest, CheckBoxShowsOverAColouredCell) {
  quenta::test::ScopedTempDir dir;
  const std::wstring path = dir.Join(L"xlist_box.png");
  // An opaque blue image of exactly the box's size, so that any pixel inside the box is blue when
  // the image is drawn.
  ASSERT_TRUE(quenta::test::WriteFileBytes(
      path, kit_test::MakePng(kBox, kBox, std::vector<uint32_t>(kBox * kBox, 0xFF0000FF))));

  CXListUI* list = AddList(1, 3);
  const std::wstring image = L"file='" + path + L"'";
  Row(list, 0)->SetCheckBoxNormalImage(image.c_str());
  list->SetColumItemColor(0, 0, 0xFFFF0000);
  Canvas canvas(420, 320);
  Snapshot(hwnd(), canvas);
  RECT box;
  Row(list, 0)->GetCheckBoxRect(0, box);
  // Blue inside the box and red 5 pixels to its left, still in the same cell: the cell colour is
  // painted first and the check box over it.
  EXPECT_EQ(canvas.Rgb(box.left + 5, box.top + 5), 0x0000FFu);
  EXPECT_EQ(canvas.Rgb(box.left - 5, box.top + 5), 0xFF0000u);
}

TEST_F(XListTest, LinksKeepEightAndClickOnRelease) {
  // A box width of 0, and column 0 made uncheckable below, leave the click at the cell's left edge
  // to the link.
  CXListUI* list = AddList(1, 2, 0);
  Head(list, 0)->SetColumeCheckable(false);
  list->SetAttribute(L"itemshowhtml", L"true");
  list->InitListCtrl();
  // Ten links in two cells, but a row keeps eight over all its columns: t0 to t4 from column 0,
  // then t5 to t7 from column 1. t8 and t9 are dropped.
  Row(list, 0)->SetText(0, L"<a t0>A</a> <a t1>B</a> <a t2>C</a> <a t3>D</a> <a t4>E</a>");
  Row(list, 0)->SetText(1, L"<a t5>F</a> <a t6>G</a> <a t7>H</a> <a t8>I</a> <a t9>J</a>");
  // Links are known only after the row has been painted with its new texts, so this has to run
  // before GetLinkContent.
  Layout();
  EXPECT_STREQ(Row(list, 0)->GetLinkContent(0), L"t0");
  EXPECT_STREQ(Row(list, 0)->GetLinkContent(7), L"t7");
  EXPECT_EQ(Row(list, 0)->GetLinkContent(8), nullptr);
  EXPECT_EQ(Row(list, 0)->GetLinkContent(-1), nullptr);
  // A row with links asks for cursor messages, so that the pointer can change over a link.
  EXPECT_NE(Row(list, 0)->GetControlFlags() & UIFLAG_SETCURSOR, 0u);
  win_->recorder.notes.clear();
  RECT cell;
  Row(list, 0)->GetColumRect(0, cell);
  // Three pixels into the cell lies on the first link, A. Press and release together give a single
  // notification with link index 0 in wParam.
  ClickAt(hwnd(), POINT{cell.left + 3, (cell.top + cell.bottom) / 2});
  auto links = win_->recorder.Of(L"link");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].wParam, 0u);
}

TEST_F(XListTest, CopiesStartWithoutEditorsOrRegistration) {
  CXListUI* list = AddList();
  list->InitListCtrl();
  // Opens an editor in the source, so that the copy has an open row it must not take over.
  list->OnListItemClicked(1, 1, nullptr, L"x");
  Filler filler;
  list->SetTextArrayCallback(&filler);
  list->SetAttribute(L"itemtextcolor", L"#FF112233");
  CXListUI copy(*list);
  EXPECT_FALSE(copy.IsNotifierRegistered());
  EXPECT_EQ(copy.GetEditRow(), -1);
  EXPECT_EQ(copy.GetCount(), 0);
  // The callback is shared as a plain pointer, so the filler has to outlive any use of it by
  // either list.
  EXPECT_EQ(copy.GetTextArrayCallback(), &filler);
  EXPECT_EQ(copy.GetListInfo()->dwTextColor, 0xFF112233u);
  EXPECT_STREQ(copy.GetClass(), L"XListUI");
  // GetInterface returns an untyped pointer. The list has several base classes, so the address has
  // to be compared as an IListUI pointer.
  EXPECT_EQ(copy.GetInterface(L"xlist"), static_cast<IListUI*>(&copy));
}

// ---------------------------------------------------------------- header item

TEST(ListContainerHeaderItem, RectanglesAndSeparatorDrag) {
  // The item spans x 10 to 110. A positive separator width puts the thumb at the right edge, a
  // negative one at the left. The hit area reaches 4 pixels beyond the thumb on both sides: for
  // the thumb 106 to 110 a press at 102 drags and one at 101 does not.
  struct Case {
    const char* label;
    int sepWidth;
    RECT thumb;
    int pressX;  // where the drag starts
    int travel;
    // A drag that would reach the minimum width of 16 is refused, not clamped: 100 - 84 = 16
    // leaves 100, while 100 - 83 = 17 is taken. On the left thumb moving right makes the item
    // narrower, 100 - 30 = 70.
    int width;  // afterwards (100 = unchanged)
  } cases[] = {
      {"right thumb, narrower", 4, {106, 0, 110, 30}, 108, -50, 50},
      {"right thumb, to the minimum", 4, {106, 0, 110, 30}, 108, -84, 100},
      {"right thumb, one above it", 4, {106, 0, 110, 30}, 108, -83, 17},
      {"right thumb, wider", 4, {106, 0, 110, 30}, 108, 20, 120},
      {"hit widened by 4", 4, {106, 0, 110, 30}, 102, -10, 90},
      {"left of the widened hit", 4, {106, 0, 110, 30}, 101, -10, 100},
      {"no separator: still the widened hit", 0, {110, 0, 110, 30}, 106, -10, 90},
      {"no separator, outside", 0, {110, 0, 110, 30}, 105, -10, 100},
      {"left thumb", -4, {10, 0, 14, 30}, 12, 30, 70},
      {"left thumb, widened", -4, {10, 0, 14, 30}, 17, 30, 70},
      {"left thumb, outside", -4, {10, 0, 14, 30}, 18, 30, 100},
      {"left thumb, to the minimum", -4, {10, 0, 14, 30}, 12, 84, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CListContainerHeaderItemUI item;
    item.SetSepWidth(c.sepWidth);
    item.SetFixedWidth(100);
    item.SetCheckBoxWidth(14);
    item.SetCheckBoxHeight(12);
    // Must leave the 14 in place. The box then starts 10 pixels inside the item, from 10 + 10 = 20
    // to 34.
    item.SetCheckBoxWidth(-3);  // ignored
    item.SetPos(RECT{10, 0, 110, 30});
    EXPECT_TRUE(SameRect(item.GetThumbRect(), c.thumb));
    EXPECT_TRUE(SameRect(item.GetCheckBoxRect(), RECT{20, 0, 34, 12}));
    // The flags depend on the separator width, but the drag does not: with width 0 the item
    // reports none and can still be dragged by its widened hit area.
    EXPECT_EQ(item.GetControlFlags() != 0, c.sepWidth != 0);
    // One event object serves press, move and release, so the release happens where the move
    // ended.
    TEventUI event;
    event.pSender = &item;
    event.Type = UIEVENT_BUTTONDOWN;
    event.ptMouse = POINT{c.pressX, 10};
    item.DoEvent(event);
    event.Type = UIEVENT_MOUSEMOVE;
    event.ptMouse.x += c.travel;
    item.DoEvent(event);
    event.Type = UIEVENT_BUTTONUP;
    item.DoEvent(event);
    EXPECT_EQ(item.GetFixedWidth(), c.width);
  }
}

TEST(ListContainerHeaderItem, AlignAndTextPadding) {
  // Left alignment shows no flag of its own because DT_LEFT is 0. When a value names both left and
  // right, right wins.
  struct Align {
    const wchar_t* value;
    UINT style;
  } aligns[] = {
      {L"right", DT_SINGLELINE | DT_VCENTER | DT_RIGHT},
      {L"left", DT_SINGLELINE | DT_VCENTER},
      {L"center", DT_SINGLELINE | DT_VCENTER | DT_CENTER},
      {L"left right", DT_SINGLELINE | DT_VCENTER | DT_RIGHT},
  };
  for (const Align& a : aligns) {
    SCOPED_TRACE(a.value);
    CListContainerHeaderItemUI item;
    item.SetAttribute(L"align", a.value);
    EXPECT_EQ(item.GetTextStyle(), a.style);
  }
  // Numbers are read in the order left, top, right, bottom until one is missing, and the remaining
  // sides keep their old value. "2,0,2" leaves the bottom at 9, and the fifth number of
  // "1,2,3,4,5" is ignored.
  struct Padding {
    const wchar_t* value;
    RECT rc;
  } paddings[] = {
      {L"2,0,2,0", {2, 0, 2, 0}}, {L"2,0,2", {2, 0, 2, 9}},     {L"7", {7, 9, 9, 9}},
      {L"", {9, 9, 9, 9}},        {L"1,2,3,4,5", {1, 2, 3, 4}}, {L"5,", {5, 9, 9, 9}},
  };
  for (const Padding& p : paddings) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(p.value)));
    CListContainerHeaderItemUI item;
    // Starts from 9 on every side, a value no case sets, so an untouched side can be seen.
    item.SetTextPadding(RECT{9, 9, 9, 9});
    item.SetAttribute(L"TextPadding", p.value);
    EXPECT_TRUE(SameRect(item.GetTextPadding(), p.rc));
  }
  CListContainerHeaderItemUI item;
  EXPECT_TRUE(SameRect(item.GetTextPadding(), RECT{2, 0, 2, 0}));
  // Case does not matter for "true", but another word such as "yes" does not switch the attribute
  // on.
  item.SetAttribute(L"checkable", L"TRUE");
  item.SetAttribute(L"editable", L"yes");
  item.SetAttribute(L"textcolor", L"#FF102030");
  EXPECT_TRUE(item.GetColumeCheckable());
  EXPECT_FALSE(item.GetColumeEditable());
  EXPECT_EQ(item.GetTextColor(), 0xFF102030u);
  // The limit that the drag cases above run into.
  EXPECT_EQ(item.GetMinWidth(), 16);
  EXPECT_STREQ(item.GetClass(), L"ListContainerHeaderItem");
  EXPECT_EQ(item.GetInterface(L"listcontainerheaderitem"), &item);
  item.SetCheck(true);
  CListContainerHeaderItemUI copy(item);
  EXPECT_TRUE(copy.GetCheck());
  EXPECT_TRUE(copy.GetColumeCheckable());
}

// CXListUI's Add takes a header item as an ordinary row. Columns have to be added through
// GetHeader(), the way AddList does it.
TEST(ListContainerHeaderItem, KitListAddDoesNotReachTheHeader) {
  CXListUI list;
  auto* item = new CListContainerHeaderItemUI();
  list.Add(item);
  EXPECT_EQ(list.GetHeader()->GetCount(), 0);
  EXPECT_EQ(list.GetCount(), 1);
}

}  // namespace
