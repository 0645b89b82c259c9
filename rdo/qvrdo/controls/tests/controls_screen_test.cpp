// The search box and its popup on the test screen (focus, native edit, child popup), and
// screenshots of the popup and of a tile view.
#include <gtest/gtest.h>

#include "rdo/qvrdo/controls/tests/controls_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"

namespace qvrdo_controls_test {
namespace {

using namespace DuiLib;
using kit_test::Canvas;

// Drives the search box and its popup through window messages sent to a real frame, then checks
// the listed rows, the notices raised, the kept history and what remains once the popup closes.
// The fixture puts the box above a tile view and registers a recorder that copies history entries
// and hands out ids as the window's store would. A test fills servers or history first, opens the
// popup with a click, and types only after that, since typing goes to the native edit. The last
// two tests save pictures and compare no pixels.
const wchar_t kFont[] = L"<Font name=\"\u5fae\u8f6f\u96c5\u9ed1\" size=\"12\" default=\"true\"/>";

// The history notices carry the entry's address: read it while the notice runs.
class EntryRecorder : public INotifyUI {
 public:
  // Holds the entry by value, so a test can still read it after the notice has returned and the
  // sender's entry is gone.
  struct Seen {
    std::wstring type;
    mvrdo::SearchHistoryEntry entry;
  };
  void Notify(TNotifyUI& msg) override {
    if ((msg.sType == L"addsearchhistroy" || msg.sType == L"removesearchhistroy") &&
        msg.wParam != 0) {
      // The pointer is not const because the id is written back into the sender's own entry; that
      // is how the history comes to hold 100 after the first pick.
      auto* entry = reinterpret_cast<mvrdo::SearchHistoryEntry*>(msg.wParam);
      // Stands in for the window's store: a new entry gets the next row id.
      if (msg.sType == L"addsearchhistroy") entry->id = nextId++;
      // Copied after the id is assigned, so a recorded add already shows its new id.
      seen.push_back({msg.sType.GetData(), *entry});
    }
  }
  std::vector<Seen> seen;
  int nextId = 100;
};

// Each test gets a fresh frame, box and recorder, so ids start at 100 again and no history carries
// over.
class SearchBoxTest : public ControlsWindowTest {
 protected:
  void SetUp() override {
    // The skip returns before Open, leaving win_ and hwnd_ null. TearDown still runs after a skip,
    // so it has to cope with both.
    if (quenta::test::GetEnv(L"QUENTA_SCREEN") != L"1") GTEST_SKIP() << "needs the test screen";
    Open(std::wstring(L"<Window size=\"1000,640\">") + kFont +
             L"<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">"
             L"<HorizontalLayout name=\"searchrow\" height=\"32\" padding=\"0,24,0,0\">"
             L"<Control/><Control/></HorizontalLayout>" +
             ServerViewElement(L"view", AddTileAttributes()) +
             L"<HorizontalLayout name=\"pagingrow\" height=\"30\"><Control/><Control/>"
             L"</HorizontalLayout>"
             L"<Button name=\"other\" height=\"14\"/></VerticalLayout></Window>",
         1000, 640);
    ::SetWindowPos(hwnd_, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetForegroundWindow(hwnd_);
    box_ = mvrdo::MakeServerSearchBox();
    // Index 1 puts the box between the two empty controls of the row.
    Find<CContainerUI>(L"searchrow")->AddAt(box_, 1);
    win_->pm().AddNotifier(&entries_);
    // Read before a popup has opened, so this is the procedure the frame must have back after a
    // close.
    originalProc_ = ::GetWindowLongPtr(hwnd_, GWLP_WNDPROC);
    Layout();
    Pump(50);
  }
  // The notifier goes first: entries_ is destroyed before the base class's win_, whose manager
  // would otherwise keep a pointer to it. win_ is null when SetUp skipped.
  void TearDown() override {
    if (win_) win_->pm().RemoveNotifier(&entries_);
    ControlsWindowTest::TearDown();
  }
  // The data is chosen for the searches: "web" is in two names in different case, "192.168" in two
  // addresses, and the two characters typed in the matching test in one name only.
  void AddServers() {
    const struct {
      const wchar_t* name;
      const wchar_t* ip;
      int id;
    } servers[] = {
        {L"\u5317\u4eac\u673a\u623f-Web", L"192.168.1.10", 1},
        {L"\u4e0a\u6d77\u6570\u636e\u5e93", L"192.168.2.20", 2},
        {L"web-backup", L"10.0.0.5", 3},
        {L"\u676d\u5dde\u7f13\u5b58", L"172.16.0.1", 4},
    };
    for (const auto& s : servers)
      EXPECT_TRUE(box_->AddServerEntry(MakeEntry(s.name, s.ip, kSmallRdpIcon, s.id)));
  }
  // Added oldest first with ids 7, 8 and 9. Passing false raises no add notice: the delete test
  // later finds its removal as the sole recorded one. Entries without show text are listed by
  // their search text.
  void AddStoredHistory() {
    box_->AddHistory(false, MakeEntry(L"", L"web", kSearchTextIcon, 7));
    box_->AddHistory(
        false, MakeEntry(L"\u4e0a\u6d77\u6570\u636e\u5e93", L"192.168.2.20", kSmallRdpIcon, 8));
    box_->AddHistory(false, MakeEntry(L"", L"\u6570\u636e\u5e93", kSearchTextIcon, 9));
  }
  // A press and a release with the queue run in between, as real input arrives.
  static void ClickIn(HWND hWnd, CControlUI* c) {
    // Taken once, before any message: the click may delete the control, as the delete button's
    // does with its row, so c is not touched again.
    POINT pt = Center(c);
    ::SendMessage(hWnd, WM_MOUSEMOVE, 0, At(pt));
    ::SendMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
    // Lets whatever the press posted run before the release.
    Pump(50);
    ::SendMessage(hWnd, WM_LBUTTONUP, 0, At(pt));
    Pump(50);
  }
  void OpenPopup() {
    ClickIn(hwnd_, box_->GetEdit());
    ASSERT_NE(box_->GetPopup(), nullptr);
    ASSERT_NE(box_->GetEdit()->GetNativeWindow(), nullptr);
    // Places the popup's rows now, so that a later click can take their centres.
    Layout(box_->GetPopup()->GetHWND());
  }
  void Type(const std::wstring& text) {
    HWND native = box_->GetEdit()->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    // One message per UTF-16 unit, sent to the native edit, so the box sees the text grow as it
    // does with a keyboard.
    for (wchar_t ch : text) ::SendMessageW(native, WM_CHAR, ch, 1);
    Pump(20);
    // Typing may have changed the rows, so they are placed again; the popup may also be closed by
    // now.
    if (box_->GetPopup() != nullptr) Layout(box_->GetPopup()->GetHWND());
  }
  void ClearEdit() {
    ::SetWindowTextW(box_->GetEdit()->GetNativeWindow(), L"");
    Pump(20);
  }
  // Fetched anew on each call, since the list goes away with its popup.
  CVerticalLayoutUI* Rows() { return box_->GetPopup()->GetRoot(); }
  std::wstring RowText(int i) {
    // Searches below the one row, because the rows all use the same child names.
    CControlUI* label = box_->GetPopup()->GetPaintManager().FindSubControlByName(
        Rows()->GetItemAt(i), L"ui.search.window.element.text");
    return label != nullptr ? label->GetText().GetData() : L"";
  }
  // The outer height of the window: 32 for each listed entry plus 4, so three entries give 100.
  int PopupHeight() {
    RECT rc;
    ::GetWindowRect(box_->GetPopup()->GetHWND(), &rc);
    return rc.bottom - rc.top;
  }

  // Not deleted here: from SetUp on it is a child of the search row.
  CSearchUI* box_ = nullptr;
  EntryRecorder entries_;
  LONG_PTR originalProc_ = 0;
};

TEST_F(SearchBoxTest, HistoryRowsNewestFirstAndTheDeleteButton) {
  AddStoredHistory();
  OpenPopup();
  HWND popup = box_->GetPopup()->GetHWND();
  EXPECT_EQ(PopupWindow(hwnd_), popup);
  EXPECT_EQ(win_->recorder.Count(L"dropdown"), 1);
  ASSERT_EQ(Rows()->GetCount(), 3);
  EXPECT_EQ(RowText(0), L"\u6570\u636e\u5e93");
  EXPECT_EQ(RowText(1), L"\u4e0a\u6d77\u6570\u636e\u5e93");  // the show text
  EXPECT_EQ(RowText(2), L"web");
  EXPECT_EQ(PopupHeight(), 3 * 32 + 4);
  RECT rc;
  ::GetWindowRect(popup, &rc);
  EXPECT_EQ(rc.right - rc.left, 544);
  mvrdo::SearchHistoryEntry e = box_->GetPopup()->GetEntryAt(1);
  // The stored id is 8, yet the row's entry says -1. The removal notice below carries 8, so the id
  // has to come from the history and not from what GetEntryAt returns.
  EXPECT_EQ(e.id, -1);
  EXPECT_EQ(std::wstring(e.search_text.GetData()), L"192.168.2.20");
  EXPECT_EQ(std::wstring(e.show_icon.GetData()), kSmallRdpIcon);

  // The mouse over a row shows its delete button; its click deletes that history row only.
  CControlUI* row = Rows()->GetItemAt(1);
  CControlUI* del =
      box_->GetPopup()->GetPaintManager().FindSubControlByName(row, L"ui.search.window.button.del");
  ASSERT_NE(del, nullptr);
  EXPECT_FALSE(del->IsVisible());
  ::SendMessage(popup, WM_MOUSEMOVE, 0, At(Center(row)));
  EXPECT_TRUE(del->IsVisible());
  // The button has only just become visible and needs a place before ClickIn reads its centre.
  Layout(popup);
  ClickIn(popup, del);
  ASSERT_EQ(entries_.seen.size(), 1u);
  EXPECT_EQ(entries_.seen[0].type, L"removesearchhistroy");
  EXPECT_EQ(entries_.seen[0].entry.id, 8);
  ASSERT_EQ(box_->GetHistory().size(), 2u);
  // Still open, one row less, and the edit has the focus again.
  ASSERT_NE(box_->GetPopup(), nullptr);
  EXPECT_EQ(Rows()->GetCount(), 2);
  // 2 * 32 + 4 = 68: the open popup shrinks with its list.
  EXPECT_EQ(PopupHeight(), 2 * 32 + 4);
  EXPECT_FALSE(box_->IsBusy());
  EXPECT_NE(box_->GetEdit()->GetNativeWindow(), nullptr);
}

TEST_F(SearchBoxTest, TypingListsMatchesByNameOrAddressInAnyCase) {
  AddServers();
  OpenPopup();
  // Empty history.
  ASSERT_EQ(Rows()->GetCount(), 1);
  // An empty history still lists one row, whose entry has no search text.
  EXPECT_EQ(box_->GetPopup()->GetEntryAt(0).search_text.GetLength(), 0);
  // Not 32 + 4 = 36: the popup with nothing to list has a height of its own.
  EXPECT_EQ(PopupHeight(), 44);

  Type(L"WEB");
  ASSERT_EQ(box_->GetMatches().size(), 2u);
  ASSERT_EQ(Rows()->GetCount(), 2);
  // The server added later comes first: id 3 before id 1.
  EXPECT_EQ(RowText(0), L"web-backup");
  EXPECT_EQ(RowText(1), L"\u5317\u4eac\u673a\u623f-Web");
  // Rows for matches lack the delete button altogether, whereas history rows have it hidden.
  EXPECT_EQ(box_->GetPopup()->GetPaintManager().FindSubControlByName(
                Rows()->GetItemAt(0), L"ui.search.window.button.del"),
            nullptr);
  EXPECT_TRUE(win_->pm().FindControl(L"ui.search.btn.clear")->IsVisible());

  ClearNotes();
  ClearEdit();
  EXPECT_EQ(win_->recorder.Count(L"searchempty"), 1);
  Type(L"\u673a\u623f");
  ASSERT_EQ(box_->GetMatches().size(), 1u);
  EXPECT_EQ(std::wstring(box_->GetMatches()[0].search_text.GetData()), L"192.168.1.10");

  ClearEdit();
  Type(L"192.168");
  EXPECT_EQ(box_->GetMatches().size(), 2u);

  // Picking a row: the edit takes the name, the entry enters the history, a search starts.
  ClearNotes();
  ClickIn(box_->GetPopup()->GetHWND(), Rows()->GetItemAt(0));
  EXPECT_EQ(win_->recorder.Count(L"search"), 1);
  ASSERT_EQ(entries_.seen.size(), 1u);
  EXPECT_EQ(entries_.seen[0].type, L"addsearchhistroy");
  EXPECT_EQ(std::wstring(entries_.seen[0].entry.search_text.GetData()), L"192.168.2.20");
  EXPECT_EQ(std::wstring(entries_.seen[0].entry.show_text.GetData()),
            L"\u4e0a\u6d77\u6570\u636e\u5e93");
  EXPECT_EQ(std::wstring(box_->GetSearchText().GetData()), L"\u4e0a\u6d77\u6570\u636e\u5e93");
  ASSERT_EQ(box_->GetHistory().size(), 1u);
  EXPECT_EQ(box_->GetHistory()[0].id, 100);  // the store's id came back before it was kept
  // The same search text again adds nothing.
  box_->AddHistory(true, MakeEntry(L"", L"192.168.2.20", kSearchTextIcon));
  // Only the search text decides: this entry differs in show text and icon and is still taken as a
  // duplicate.
  EXPECT_EQ(box_->GetHistory().size(), 1u);

  Pump(50);
  // Picking a row may have closed the popup, and Type needs the native edit.
  if (box_->GetPopup() == nullptr) OpenPopup();
  ClearEdit();
  Type(L"zzz");
  EXPECT_TRUE(box_->GetMatches().empty());
  // No match leaves one row in the list although GetMatches is empty, so the row count alone does
  // not tell one hit from none.
  ASSERT_EQ(Rows()->GetCount(), 1);
}

TEST_F(SearchBoxTest, ThePopupLeavesNoTraceWhenItCloses) {
  AddStoredHistory();
  OpenPopup();
  CSearchWnd* popup = box_->GetPopup();
  EXPECT_EQ(CSearchWnd::FindPopupFor(hwnd_), popup);
  // While the popup is open the frame runs the popup's hook procedure; closing has to undo this.
  EXPECT_EQ(::GetWindowLongPtr(hwnd_, GWLP_WNDPROC),
            reinterpret_cast<LONG_PTR>(&SearchWndParentProc));

  // Return closes the popup and searches nothing.
  ClearNotes();
  ::SendMessageW(box_->GetEdit()->GetNativeWindow(), WM_KEYDOWN, VK_RETURN, 1);
  Pump(50);
  EXPECT_EQ(box_->GetPopup(), nullptr);
  EXPECT_EQ(PopupWindow(hwnd_), nullptr);
  // The notes were cleared after the opening, so this "dropdown" belongs to the close: the notice
  // comes at both ends.
  EXPECT_EQ(win_->recorder.Count(L"dropdown"), 1);
  EXPECT_EQ(win_->recorder.Count(L"search"), 0);
  // Nothing points at the freed popup, and the frame has its own procedure back.
  EXPECT_EQ(CSearchWnd::FindPopupFor(hwnd_), nullptr);
  EXPECT_FALSE(CSearchWnd::IsParentHooked(hwnd_));
  EXPECT_EQ(::GetWindowLongPtr(hwnd_, GWLP_WNDPROC), originalProc_);
  ::SetWindowPos(hwnd_, NULL, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Moving the frame sends it messages that would reach the freed popup if the hook were still in
  // place.
  Pump(20);

  // Open again, then the search button: closed and searched; again nothing left behind.
  OpenPopup();
  EXPECT_NE(CSearchWnd::FindPopupFor(hwnd_), nullptr);
  ClearNotes();
  ClickIn(hwnd_, win_->pm().FindControl(L"ui.search.btn.search"));
  EXPECT_EQ(box_->GetPopup(), nullptr);
  EXPECT_EQ(win_->recorder.Count(L"search"), 1);
  EXPECT_FALSE(CSearchWnd::IsParentHooked(hwnd_));

  // Open, and the frame goes while the popup is open.
  OpenPopup();
  // After the destroy the handle serves only as a key for the two lookups. The base TearDown sees
  // that the window is gone and does not destroy it twice.
  HWND frame = hwnd_;
  ::DestroyWindow(hwnd_);
  Pump(50);
  EXPECT_FALSE(CSearchWnd::IsParentHooked(frame));
  EXPECT_EQ(CSearchWnd::FindPopupFor(frame), nullptr);
}

TEST_F(SearchBoxTest, ClearButtonEmptiesTheEditWithOneNotice) {
  AddServers();
  OpenPopup();
  Type(L"web");
  CControlUI* clear = win_->pm().FindControl(L"ui.search.btn.clear");
  ASSERT_TRUE(clear->IsVisible());
  // Typing has just made the clear button visible; it needs its place before the click.
  Layout();
  ClearNotes();
  ClickIn(hwnd_, clear);
  EXPECT_EQ(win_->recorder.Count(L"searchempty"), 1);
  EXPECT_TRUE(box_->GetSearchText().IsEmpty());
  EXPECT_FALSE(clear->IsVisible());
  EXPECT_EQ(box_->GetPopup(), nullptr);
}

// ---------------------------------------------------------------- screenshots

void FillTiles(CServerViewUI* view) {
  const wchar_t* names[] = {
      L"\u5317\u4eac\u673a\u623f-Web",
      L"\u4e0a\u6d77\u6570\u636e\u5e93",
      L"\u676d\u5dde\u7f13\u5b58",
      L"\u5e7f\u5dde\u8d1f\u8f7d\u5747\u8861",
      L"\u6df1\u5733\u6d4b\u8bd5\u673a",
      L"\u6210\u90fd\u6587\u4ef6\u670d\u52a1\u5668",
      L"\u6b66\u6c49\u5907\u4efd",
      L"\u897f\u5b89\u76d1\u63a7",
      L"\u5357\u4eac\u5f00\u53d1\u73af\u5883",
      L"\u91cd\u5e86\u65e5\u5fd7",
  };
  for (int i = 0; i < 10; ++i) {
    wchar_t address[32];
    _snwprintf(address, 32, L"192.168.%d.%d:3389", i + 1, 10 + i * 7);
    // The third, sixth and ninth tiles get the other icon. Tags run from 1 to 10.
    view->AddTile(address, names[i], i % 3 == 2 ? L"images/server/icon_ssh_big.png" : kBigRdpIcon,
                  static_cast<UINT_PTR>(i + 1));
  }
}

TEST_F(SearchBoxTest, ScreenshotOfTheSearchPopup) {
  FillTiles(Find<CServerViewUI>(L"view"));
  AddServers();
  AddStoredHistory();
  // Added last, so it becomes row 0 and the row hovered below is the entry with id 9.
  box_->AddHistory(false,
                   MakeEntry(L"\u5317\u4eac\u673a\u623f-Web", L"192.168.1.10", kSmallRdpIcon, 10));
  Layout();
  OpenPopup();
  HWND popup = box_->GetPopup()->GetHWND();
  CControlUI* row = Rows()->GetItemAt(1);
  // The real cursor goes there too: rows and tiles check it while they are hot.
  POINT pt = Center(row);
  POINT screen = pt;
  ::ClientToScreen(popup, &screen);
  ::SetCursorPos(screen.x, screen.y);
  ::SendMessage(popup, WM_MOUSEMOVE, 0, At(pt));
  ::RedrawWindow(hwnd_, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  RECT rc;
  ::GetWindowRect(hwnd_, &rc);
  // Keeps only the top 260 pixels of the frame, where the box and its popup are.
  rc.bottom = rc.top + 260;
  EXPECT_TRUE(
      quenta::test::SaveScreenPng(rc, quenta::test::ScreenshotPath(L"qvrdo_search_popup.png")));
}

TEST_F(SearchBoxTest, ScreenshotOfATileView) {
  auto* view = Find<CServerViewUI>(L"view");
  FillTiles(view);
  CPagingUI* paging = mvrdo::MakeServerPaging();
  Find<CContainerUI>(L"pagingrow")->AddAt(paging, 1);
  Layout();
  // Set after the layout, because the number of pages depends on how many tiles fit the view.
  paging->SetPageCount(view->GetPageCount());
  win_->pm().SetFocus(NULL);  // no focus cue on the add tile's button in the picture
  Layout();
  // The mouse over the second tile shows its bar.
  CPanelButtonUI* tile = view->FindTileByTag(9);
  ASSERT_NE(tile, nullptr);
  POINT pt = Center(tile);
  POINT screen = pt;
  ::ClientToScreen(hwnd_, &screen);
  ::SetCursorPos(screen.x, screen.y);
  ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, At(pt));
  ::RedrawWindow(hwnd_, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  RECT rc;
  ::GetWindowRect(hwnd_, &rc);
  EXPECT_TRUE(
      quenta::test::SaveScreenPng(rc, quenta::test::ScreenshotPath(L"qvrdo_server_tiles.png")));
}

}  // namespace
}  // namespace qvrdo_controls_test
