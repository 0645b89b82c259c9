// qvrdo's controls in real (headless) windows: server tiles over pages, the paging bar, the
// tab strip, the group box's frame, the child-window host.
#include <gtest/gtest.h>

#include "rdo/qvrdo/controls/tests/controls_fixture.h"
#include "tests/support/test_support.h"

namespace qvrdo_controls_test {
namespace {

using namespace DuiLib;
using kit_test::Canvas;

const wchar_t kFont[] = L"<Font name=\"\u5fae\u8f6f\u96c5\u9ed1\" size=\"12\" default=\"true\"/>";

std::wstring TilesXml() {
  return std::wstring(L"<Window size=\"1000,700\">") + kFont +
         L"<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">" +
         ServerViewElement(L"view", AddTileAttributes()) +
         L"<HorizontalLayout name=\"pagingrow\" height=\"30\"><Control/><Control/>"
         L"</HorizontalLayout></VerticalLayout></Window>";
}

class ServerViewTest : public ControlsWindowTest {
 protected:
  void OpenWithServers(int count) {
    Open(TilesXml(), 1000, 700);
    view_ = Find<CServerViewUI>(L"view");
    ASSERT_NE(view_, nullptr);
    for (int id = 1; id <= count; ++id) {
      wchar_t address[32];
      _snwprintf(address, 32, L"10.0.%d.%d:3389", id / 10, id);
      wchar_t name[32];
      _snwprintf(name, 32, L"\u670d\u52a1\u5668%d", id);
      ASSERT_NE(view_->AddTile(address, name, kBigRdpIcon, static_cast<UINT_PTR>(id)), nullptr);
    }
    Layout();
    Pump(30);
  }
  // Tags of the visible server tiles, in the view's order.
  std::vector<int> VisibleTags() {
    std::vector<int> tags;
    for (int i = 0; i < view_->GetCount(); ++i) {
      CControlUI* c = view_->GetItemAt(i);
      if (c != view_->GetAddTile() && c->IsVisible()) tags.push_back(static_cast<int>(c->GetTag()));
    }
    return tags;
  }
  CServerViewUI* view_ = nullptr;
};

TEST_F(ServerViewTest, TwentyFiveServersOverPages) {
  OpenWithServers(25);
  // 928 wide: (60 + 928) / (30 + 218) = 3 columns; 646 high: 3 rows of 166 + 10.
  EXPECT_EQ(view_->GetColumns(), 3);
  EXPECT_EQ(view_->GetPageSize(), 9);
  // 8 servers and the add tile a page: 8 + 8 + 8 + 1.
  EXPECT_EQ(view_->GetPageCount(), 4);
  EXPECT_EQ(view_->GetCurrentPage(), 1);
  EXPECT_EQ(VisibleTags(), (std::vector<int>{25, 24, 23, 22, 21, 20, 19, 18}));
  ASSERT_NE(view_->GetAddTile(), nullptr);
  EXPECT_TRUE(view_->GetAddTile()->IsVisible());
  // The first tile sits at the view's top left; the add tile closes the page (third row).
  RECT first = view_->FindTileByTag(25)->GetPos();
  EXPECT_EQ(first.left, 36);
  EXPECT_EQ(first.top, 12);
  EXPECT_EQ(first.right - first.left, 218);
  RECT add = view_->GetAddTile()->GetPos();
  EXPECT_EQ(add.top, 12 + 2 * 176);

  view_->SetCurrentPage(2);
  Layout();
  EXPECT_EQ(VisibleTags(), (std::vector<int>{17, 16, 15, 14, 13, 12, 11, 10}));
  EXPECT_EQ(view_->FindTileByTag(17)->GetPos().left, 36);
  view_->SetCurrentPage(5);  // no such page
  EXPECT_EQ(view_->GetCurrentPage(), 2);
  view_->SetCurrentPage(4);
  EXPECT_EQ(VisibleTags(), (std::vector<int>{1}));

  // Removing the only tile of the last page: 3 pages, a notice, back to page 1.
  ClearNotes();
  view_->RemoveTileByTag(1);
  EXPECT_EQ(view_->GetPageCount(), 3);
  EXPECT_EQ(view_->GetCurrentPage(), 1);
  ASSERT_EQ(Notes(L"pagenumchange").size(), 1u);
  EXPECT_EQ(Notes(L"pagenumchange")[0].sender, L"view");
  EXPECT_EQ(VisibleTags(), (std::vector<int>{25, 24, 23, 22, 21, 20, 19, 18}));
}

TEST_F(ServerViewTest, TilesCarryTheirTextsTagsAndClicks) {
  OpenWithServers(3);
  // A tile for a known address is the existing one.
  CPanelButtonUI* tile = view_->FindTileByTag(2);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(view_->AddTile(L"10.0.0.2:3389", L"x", L"y", 99), tile);
  EXPECT_EQ(view_->GetTileCount(), 3);
  EXPECT_EQ(view_->FindTileByUserData(L"10.0.0.2:3389"), tile);
  auto text = [&](LPCTSTR name) {
    return std::wstring(win_->pm().FindSubControlByName(tile, name)->GetText().GetData());
  };
  EXPECT_EQ(text(L"ui.label.servername"), L"\u670d\u52a1\u56682");
  EXPECT_EQ(text(L"ui.label.serverip.port"), L"10.0.0.2:3389");
  EXPECT_EQ(win_->pm().FindSubControlByName(tile, L"ui.btn.editserver")->GetTag(), 2u);
  EXPECT_EQ(win_->pm().FindSubControlByName(tile, L"ui.btn.deleteserver")->GetTag(), 2u);

  view_->UpdateTile(L"10.9.9.9:22", L"\u6570\u636e\u5e93", kSmallRdpIcon, 2);
  EXPECT_EQ(text(L"ui.label.servername"), L"\u6570\u636e\u5e93");
  EXPECT_EQ(text(L"ui.hlayout.label.servername"), L"\u6570\u636e\u5e93");
  EXPECT_EQ(text(L"ui.label.serverip.port"), L"10.9.9.9:22");
  EXPECT_EQ(std::wstring(win_->pm().FindSubControlByName(tile, L"ui.panel.icon")->GetBkImage()),
            kSmallRdpIcon);

  // The mouse over the tile shows its bar; a click on the tile is the tile's, a click on the
  // bar's edit button only the button's.
  CControlUI* bar = win_->pm().FindSubControlByName(tile, L"ui.hLayout.edit.delect");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsVisible());
  ClearNotes();
  Click(hwnd_, tile);
  Layout();
  EXPECT_TRUE(bar->IsVisible());
  ASSERT_EQ(Notes(L"click").size(), 1u);
  EXPECT_EQ(win_->recorder.notes.back().wParam, 0u);
  CControlUI* edit = win_->pm().FindSubControlByName(tile, L"ui.btn.editserver");
  ClearNotes();
  POINT pt = Center(edit);
  ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, At(pt));
  ::SendMessage(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
  ::SendMessage(hwnd_, WM_LBUTTONUP, 0, At(pt));
  ASSERT_EQ(Notes(L"click").size(), 1u);
  EXPECT_EQ(Notes(L"click")[0].sender, L"ui.btn.editserver");
  // Leaving the tile from the button (which keeps its own leave) hides the bar soon after.
  ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(5, 690));
  Pump(400);
  EXPECT_FALSE(bar->IsVisible());
  // Leaving from the tile itself hides it at once.
  Click(hwnd_, tile);
  EXPECT_TRUE(bar->IsVisible());
  ::SendMessage(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(5, 690));
  EXPECT_FALSE(bar->IsVisible());
}

TEST_F(ServerViewTest, HiddenAddTileIsNoServerTile) {
  Open(std::wstring(L"<Window size=\"1000,700\">") + kFont +
           L"<VerticalLayout bkcolor=\"#FFFFFFFF\">" +
           ServerViewElement(L"result", L"addbutton=\"hide\"") + L"</VerticalLayout></Window>",
       1000, 700);
  view_ = Find<CServerViewUI>(L"result");
  ASSERT_NE(view_, nullptr);
  EXPECT_EQ(view_->GetAddTile(), nullptr);
  EXPECT_EQ(view_->GetCount(), 0);
  for (int id = 1; id <= 10; ++id) {
    wchar_t address[16];
    _snwprintf(address, 16, L"10.1.0.%d", id);
    view_->AddTile(address, address, kBigRdpIcon, static_cast<UINT_PTR>(id));
  }
  Layout();
  // 9 a page without the add tile.
  EXPECT_EQ(view_->GetPageCount(), 2);
  EXPECT_EQ(VisibleTags().size(), 9u);
}

// ---------------------------------------------------------------- paging

class PagingTest : public ControlsWindowTest {
 protected:
  void OpenBar(int width) {
    Open(std::wstring(L"<Window size=\"600,100\">") + kFont +
             L"<VerticalLayout bkcolor=\"#FFFFFFFF\"><HorizontalLayout name=\"row\" height=\"30\">"
             L"<Control/><Control/></HorizontalLayout></VerticalLayout></Window>",
         600, 100);
    bar_ = mvrdo::MakeServerPaging();
    bar_->SetFixedWidth(width);
    Find<CContainerUI>(L"row")->AddAt(bar_, 1);
    Layout();
  }
  // Texts of the page buttons in order, and which ellipses show.
  std::wstring Buttons() {
    std::wstring out;
    for (int i = 0; i < bar_->GetCount(); ++i) {
      CControlUI* c = bar_->GetItemAt(i);
      if (c->GetInterface(L"Option") != nullptr) {
        auto* o = static_cast<COptionUI*>(c->GetInterface(L"Option"));
        out += std::wstring(c->GetText().GetData()) + (o->IsSelected() ? L"* " : L" ");
      } else if (c->GetName() == L"lbl.ellipsis.begor" || c->GetName() == L"lbl.ellipsis.after") {
        if (c->IsVisible()) out += L"... ";
      }
    }
    return out;
  }
  CControlUI* Named(LPCTSTR name) { return win_->pm().FindSubControlByName(bar_, name); }
  CPagingUI* bar_ = nullptr;
};

TEST_F(PagingTest, TwentyPagesWithRoomForEightButtons) {
  // Room: 352 - 28 - 28 - 8 = 288; 288 / (8 + 28) = 8 buttons; 6 page buttons show.
  OpenBar(352);
  bar_->SetPageCount(20);
  Layout();
  EXPECT_EQ(bar_->GetShownButtons(), 6);
  EXPECT_EQ(Buttons(), L"1* 2 3 4 5 ... 20 ");
  EXPECT_FALSE(Named(L"btn.page.back")->IsEnabled());
  EXPECT_TRUE(Named(L"btn.page.next")->IsEnabled());

  ClearNotes();
  bar_->SelectPage(10);
  EXPECT_EQ(Buttons(), L"1 ... 10 11* 12 13 ... 20 ");
  ASSERT_EQ(Notes(L"pagechange").size(), 1u);
  EXPECT_EQ(Notes(L"pagechange")[0].wParam, 10u);

  bar_->SelectPage(19);
  EXPECT_EQ(Buttons(), L"1 ... 16 17 18 19 20* ");
  EXPECT_FALSE(Named(L"btn.page.next")->IsEnabled());
  ClearNotes();
  bar_->NextPage();      // on the last page: nothing
  bar_->SelectPage(20);  // the page count as index: ignored
  EXPECT_TRUE(Notes(L"pagechange").empty());
  EXPECT_EQ(bar_->GetCurrentIndex(), 19);
  bar_->SelectPage(-3);
  EXPECT_EQ(bar_->GetCurrentIndex(), 0);
  ASSERT_EQ(Notes(L"pagechange").size(), 1u);
  EXPECT_EQ(Notes(L"pagechange")[0].wParam, 0u);

  // The mouse: a page button and the arrows.
  Layout();
  ClearNotes();
  CControlUI* four = nullptr;
  for (int i = 0; i < bar_->GetCount(); ++i) {
    if (bar_->GetItemAt(i)->GetText() == L"4") four = bar_->GetItemAt(i);
  }
  ASSERT_NE(four, nullptr);
  Click(hwnd_, four);
  EXPECT_EQ(bar_->GetCurrentIndex(), 3);
  Layout();
  Click(hwnd_, Named(L"btn.page.next"));
  EXPECT_EQ(bar_->GetCurrentIndex(), 4);
  Layout();
  Click(hwnd_, Named(L"btn.page.back"));
  EXPECT_EQ(bar_->GetCurrentIndex(), 3);
  std::vector<Note> changes = Notes(L"pagechange");
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].wParam, 3u);
  EXPECT_EQ(changes[1].wParam, 4u);
  EXPECT_EQ(changes[0].sender, L"ui.sys.paging");
}

TEST_F(PagingTest, OnePageBuildsNoLastButtonAndFewPagesNoEllipsis) {
  OpenBar(352);
  EXPECT_EQ(Buttons(), L"1* ");
  bar_->SetPageCount(3);
  Layout();
  EXPECT_EQ(Buttons(), L"1* 2 3 ");
}

// ---------------------------------------------------------------- tab strip

class TabStripTest : public ControlsWindowTest {
 protected:
  void SetUp() override {
    Open(std::wstring(L"<Window size=\"900,300\">") + kFont +
             L"<VerticalLayout bkcolor=\"#FFFFFFFF\"><HorizontalLayout height=\"32\">"
             L"<AutoHideTab name=\"ui.hlayout.tab\" width=\"800\" childpadding=\"4\" "
             L"itemwidth=\"136\" newtabattribute=\"width=&quot;32&quot; height=&quot;32&quot; "
             L"bkcolor=&quot;#FFDDE6EE&quot;\" hidetabattribute=\"width=&quot;32&quot; "
             L"height=&quot;32&quot;\" tabitemiconattribute=\"float=&quot;true&quot; "
             L"pos=&quot;8,8,24,24&quot;\" tabitemcloseattribute=\"width=&quot;16&quot; "
             L"height=&quot;16&quot; pos=&quot;0,8,16,24&quot;\"/></HorizontalLayout>"
             L"<TabLayout name=\"pages\"><Control name=\"home\"/></TabLayout>"
             L"</VerticalLayout></Window>",
         900, 300);
    strip_ = Find<CAutoHideTabUI>(L"ui.hlayout.tab");
    pages_ = Find<CTabLayoutUI>(L"pages");
    ASSERT_NE(strip_, nullptr);
    strip_->SetTabLayout(pages_);
    strip_->GetNewTabOption()->SetTag(reinterpret_cast<UINT_PTR>(Find<CControlUI>(L"home")));
    pages_->SelectItem(0);
  }
  CControlUI* AddTab(int n) {
    auto* page = new CControlUI();
    pages_->Add(page);
    wchar_t key[16];
    _snwprintf(key, 16, L"10.2.0.%d", n);
    strip_->AddTabItem(key, key, kSmallRdpIcon, page, page);
    return page;
  }
  CAutoHideTabUI* strip_ = nullptr;
  CTabLayoutUI* pages_ = nullptr;
};

TEST_F(TabStripTest, ItemsTakeTheirWidthAndTheNewTabOptionItsPage) {
  for (int i = 1; i <= 3; ++i) AddTab(i);
  Layout();
  ASSERT_EQ(strip_->GetTabItemCount(), 3);
  CControlUI* item = strip_->GetTabItemAt(0);
  EXPECT_EQ(item->GetPos().right - item->GetPos().left, 165);
  // The close button sits 24 pixels from the item's right edge.
  auto* box = static_cast<CContainerUI*>(item->GetInterface(L"Container"));
  CControlUI* close = box->GetItemAt(box->GetCount() - 1);
  EXPECT_EQ(close->GetPos().left - item->GetPos().left, 165 - 24);

  // The new-tab option shows home; clicked again while home shows it asks for a new server.
  ClearNotes();
  Click(hwnd_, strip_->GetNewTabOption());
  EXPECT_EQ(pages_->GetCurSel(), 0);
  EXPECT_TRUE(Notes(L"newserver").empty());
  Click(hwnd_, strip_->GetNewTabOption());
  ASSERT_EQ(Notes(L"newserver").size(), 1u);
  EXPECT_EQ(Notes(L"newserver")[0].sender, L"ui.autohidetab.option.newtab");

  // A close button asks the owner, naming the item.
  ClearNotes();
  Layout();
  Click(hwnd_, close);
  ASSERT_EQ(Notes(L"close").size(), 1u);
  EXPECT_EQ(Notes(L"close")[0].sender, L"ui.hlayout.tab");
  EXPECT_EQ(Notes(L"close")[0].wParam, reinterpret_cast<WPARAM>(item));

  // Six items: five fit, one waits in the drop-down.
  for (int i = 4; i <= 6; ++i) AddTab(i);
  Layout();
  // Six items clamp at 136, which leaves room for five; five in the row then take 141.
  EXPECT_EQ(strip_->GetCapacity(), 5);
  EXPECT_EQ(strip_->GetItemWidth(), 141);
  EXPECT_EQ(strip_->GetTabItemCount(), 5);
  EXPECT_EQ(strip_->GetHiddenItemCount(), 1);
  EXPECT_TRUE(strip_->GetHideCombo()->IsVisible());

  // Picking the hidden item in the drop-down brings it to the front of the row with its page.
  CControlUI* hidden = strip_->GetHideCombo()->GetItemAt(0);
  const std::wstring key = hidden->GetUserData().GetData();
  auto* hiddenPage = reinterpret_cast<CControlUI*>(hidden->GetTag());
  strip_->GetHideCombo()->SelectItem(0);
  Pump(50);
  Layout();
  EXPECT_EQ(std::wstring(strip_->GetTabItemAt(0)->GetUserData().GetData()), key);
  EXPECT_EQ(pages_->GetItemAt(pages_->GetCurSel()), hiddenPage);
  EXPECT_EQ(strip_->GetTabItemCount(), 5);
  EXPECT_EQ(strip_->GetHiddenItemCount(), 1);
  EXPECT_EQ(strip_->GetHideCombo()->GetCurSel(), -1);
}

// ---------------------------------------------------------------- group box, child window

class SmallControlsTest : public ControlsWindowTest {};

TEST_F(SmallControlsTest, GroupBoxTopEdgeLeavesRoomForItsText) {
  Open(std::wstring(L"<Window size=\"300,300\">") + kFont +
           L"<VerticalLayout bkcolor=\"#FFFFFFFF\">"
           L"<GroupBox name=\"empty\" bordersize=\"1\" bordercolor=\"#FFFF0000\" "
           L"borderround=\"4,4\" width=\"200\" height=\"100\" padding=\"10,10,0,0\"/>"
           L"<GroupBox name=\"titled\" bordersize=\"1\" bordercolor=\"#FFFF0000\" "
           L"borderround=\"4,4\" width=\"200\" height=\"100\" padding=\"10,10,0,0\" "
           L"text=\"\u767b\u5f55\u8bbe\u7f6e\" textcolor=\"#FF333333\"/>"
           L"</VerticalLayout></Window>",
       300, 300);
  Canvas canvas(300, 300);
  Snapshot(hwnd_, canvas);
  auto red = [&](int x, int y) {
    uint32_t c = canvas.Rgb(x, y);
    return kit_test::R(c) > 200 && kit_test::G(c) < 80 && kit_test::B(c) < 80;
  };
  // Empty text: top edge from 14 to 29, a gap of 10, then from 39 on (left 10, radius 4).
  EXPECT_TRUE(red(20, 10));
  EXPECT_FALSE(red(34, 10));
  EXPECT_TRUE(red(100, 10));
  EXPECT_TRUE(red(10, 60));    // left edge
  EXPECT_TRUE(red(100, 109));  // bottom edge

  auto* titled = Find<CGroupBoxUI>(L"titled");
  ASSERT_GT(titled->GetTextWidth(), 20);
  RECT rc = titled->GetPos();
  const int y0 = rc.top + titled->GetTextHeight() / 2;
  EXPECT_TRUE(red(rc.left + 8, y0));
  // The text sits in the gap: no frame line through it.
  EXPECT_FALSE(red(rc.left + 4 + 15 + 5 + titled->GetTextWidth() / 2, y0));
  EXPECT_TRUE(red(rc.left + 4 + titled->GetTextWidth() + 25 + 10, y0));
}

TEST_F(SmallControlsTest, ChildWindowFollowsTheContainer) {
  Open(std::wstring(L"<Window size=\"400,300\">") + kFont +
           L"<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\"><Control height=\"20\"/>"
           L"</VerticalLayout></Window>",
       400, 300);
  auto* host = new CChildWndContainerUI();
  host->Add(new CControlUI());
  Find<CContainerUI>(L"root")->Add(host);
  Layout();
  HWND child =
      ::CreateWindowExW(0, L"STATIC", L"ssh", WS_CHILD, 0, 0, 10, 10, hwnd_, NULL, NULL, NULL);
  ASSERT_NE(child, nullptr);
  host->SetChildWindow(child);
  host->SelectItem(0);
  EXPECT_EQ(::GetParent(child), hwnd_);
  RECT rc;
  ::GetWindowRect(child, &rc);
  ::MapWindowPoints(NULL, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(rc.top, 20);
  EXPECT_EQ(rc.right - rc.left, 400);
  EXPECT_TRUE(::IsWindowVisible(child));
  // A page the layout lacks: the window hides, the page stays; a hidden host keeps it hidden.
  host->SelectItem(1);
  EXPECT_FALSE(::IsWindowVisible(child));
  EXPECT_EQ(host->GetCurSel(), 0);
  host->SetInternVisible(true);
  EXPECT_FALSE(::IsWindowVisible(child));
  host->SelectItem(0);
  EXPECT_TRUE(::IsWindowVisible(child));
  // The host asks the window to close when it goes.
  Find<CContainerUI>(L"root")->Remove(host);
  Pump(50);
  EXPECT_FALSE(::IsWindow(child));
}

}  // namespace
}  // namespace qvrdo_controls_test
