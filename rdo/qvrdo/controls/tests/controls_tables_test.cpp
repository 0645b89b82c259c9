// Rules of qvrdo's controls that need no window: the tab strip's width and capacity, the tile
// pages, and the search's text match.
#include <gtest/gtest.h>

#include "rdo/qvrdo/controls/qvrdo_controls.h"

namespace {

using DuiLib::CAutoHideTabUI;
using DuiLib::CServerViewUI;

// A strip 800 wide, child padding 4, new-tab option and combo 32 wide each, minimum item
// width 136 (the maximum is 165).
TEST(AutoHideTabTable, ItemWidthAndCapacity) {
  struct Row {
    const char* label;
    int items;
    int width;
    int capacity;
  } rows[] = {
      {"no item", 0, 165, 4},    {"one item", 1, 165, 4},  {"four items", 4, 165, 4},
      {"five items", 5, 141, 5}, {"six items", 6, 136, 5}, {"twenty items", 20, 136, 5},
  };
  for (const Row& r : rows) {
    int w = CAutoHideTabUI::ItemWidthFor(800, 4, 32, 32, r.items, 136, 165);
    EXPECT_EQ(w, r.width) << r.label;
    EXPECT_EQ(CAutoHideTabUI::CapacityFor(800, 4, 32, 32, w), r.capacity) << r.label;
  }
  // No room at all gives no capacity, never a negative one.
  EXPECT_EQ(CAutoHideTabUI::CapacityFor(50, 4, 32, 32, 136), 0);
}

// The strip on its own (no window): a sixth item pushes the oldest into the drop-down, and the
// items come and go as the rules say.
TEST(AutoHideTabTable, ItemsMoveBetweenRowAndDropDown) {
  DuiLib::CTabLayoutUI pages;
  DuiLib::CControlUI* home = new DuiLib::CControlUI();
  pages.Add(home);
  CAutoHideTabUI strip;
  strip.SetTabLayout(&pages);
  strip.SetAttribute(L"width", L"800");
  strip.SetAttribute(L"childpadding", L"4");
  strip.SetAttribute(L"itemwidth", L"136");
  strip.SetAttribute(L"newtabattribute", L"width=\"32\"");
  strip.SetAttribute(L"hidetabattribute", L"width=\"32\"");
  strip.GetNewTabOption()->SetTag(reinterpret_cast<UINT_PTR>(home));
  std::vector<DuiLib::CControlUI*> tabPages;
  const wchar_t* keys[] = {L"10.0.0.1", L"10.0.0.2", L"10.0.0.3",
                           L"10.0.0.4", L"10.0.0.5", L"10.0.0.6"};
  for (const wchar_t* key : keys) {
    auto* page = new DuiLib::CControlUI();
    pages.Add(page);
    tabPages.push_back(page);
    strip.AddTabItem(key, key, L"icon.png", page, page);
    // Each new item shows its page.
    EXPECT_EQ(pages.GetItemAt(pages.GetCurSel()), page);
  }
  EXPECT_EQ(strip.GetTabItemCount(), 5);
  EXPECT_EQ(strip.GetHiddenItemCount(), 1);
  EXPECT_EQ(strip.GetCapacity(), 5);
  EXPECT_EQ(strip.GetItemWidth(), 136);
  EXPECT_TRUE(strip.GetHideCombo()->IsVisible());
  // Newest first; the oldest went into the drop-down.
  EXPECT_EQ(std::wstring(strip.GetTabItemAt(0)->GetUserData().GetData()), L"10.0.0.6");
  ASSERT_EQ(strip.GetHiddenItemCount(), 1);
  EXPECT_EQ(std::wstring(strip.GetHideCombo()->GetItemAt(0)->GetUserData().GetData()), L"10.0.0.1");

  // A known key adds nothing.
  strip.AddTabItem(L"10.0.0.3", L"x", L"y", nullptr, nullptr);
  EXPECT_EQ(strip.GetTabItemCount() + strip.GetHiddenItemCount(), 6);

  // Picking the hidden one brings it back and it stays in the row (another one goes).
  ASSERT_TRUE(strip.SelectTabItem(L"10.0.0.1"));
  EXPECT_EQ(pages.GetItemAt(pages.GetCurSel()), tabPages[0]);
  EXPECT_EQ(strip.GetTabItemCount(), 5);
  ASSERT_EQ(strip.GetHiddenItemCount(), 1);
  EXPECT_NE(std::wstring(strip.GetHideCombo()->GetItemAt(0)->GetUserData().GetData()), L"10.0.0.1");
  EXPECT_FALSE(strip.SelectTabItem(L"unknown"));

  // Removing a row item brings the drop-down item back and selects the first row item.
  strip.RemoveTabItem(L"10.0.0.6");
  EXPECT_EQ(strip.GetTabItemCount(), 5);
  EXPECT_EQ(strip.GetHiddenItemCount(), 0);
  EXPECT_FALSE(strip.GetHideCombo()->IsVisible());
  EXPECT_EQ(pages.GetItemAt(pages.GetCurSel()),
            reinterpret_cast<DuiLib::CControlUI*>(strip.GetTabItemAt(0)->GetTag()));

  // Renaming reaches the row item's option.
  strip.SetTabItemInfo(L"10.0.0.2", L"\u5317\u4eac", nullptr);
  DuiLib::CControlUI* item = strip.FindTabItem(L"10.0.0.2");
  ASSERT_NE(item, nullptr);
  auto* box = static_cast<DuiLib::CContainerUI*>(item->GetInterface(L"Container"));
  EXPECT_EQ(std::wstring(box->GetItemAt(0)->GetText().GetData()), L"\u5317\u4eac");

  // Removing all: the new-tab option is selected and the home page shows.
  for (const wchar_t* key : keys) strip.RemoveTabItem(key);
  EXPECT_EQ(strip.GetTabItemCount(), 0);
  EXPECT_TRUE(strip.GetNewTabOption()->IsSelected());
  EXPECT_EQ(pages.GetItemAt(pages.GetCurSel()), home);
}

TEST(ServerViewTable, PageSizeAndPageCount) {
  // The main window's tiles: 218 x 166, rows 10 apart, a view 4 columns wide and 540 high.
  EXPECT_EQ(CServerViewUI::PageSizeFor(540, 166, 10, 4), 12);
  EXPECT_EQ(CServerViewUI::PageSizeFor(100, 166, 10, 4), 1);  // at least one
  EXPECT_EQ(CServerViewUI::PageSizeFor(500, 0, 0, 3), 1);     // no item height
  struct Row {
    const char* label;
    int tiles;
    int pageSize;
    bool addTile;
    int pages;
  } rows[] = {
      {"7 tiles, 4 a page with the add tile", 7, 4, true, 3},
      {"8 tiles, 4 a page without it", 8, 4, false, 2},
      {"page size 1 with the add tile: a page each", 5, 1, true, 6},
      {"no tile", 0, 4, true, 1},
      {"25 servers, 12 a page with the add tile", 25, 12, true, 3},
      {"22 servers fill two pages exactly", 22, 12, true, 2},
  };
  for (const Row& r : rows)
    EXPECT_EQ(CServerViewUI::PageCountFor(r.tiles, r.pageSize, r.addTile), r.pages) << r.label;
}

TEST(SearchMatchTable, ContainsIgnoringCaseInUtf16) {
  struct Row {
    const char* label;
    const wchar_t* text;
    const wchar_t* pattern;
    bool found;
  } rows[] = {
      {"ASCII, other case", L"Web-Server", L"web", true},
      {"ASCII, capitals typed", L"db01", L"DB0", true},
      {"not contained", L"db01", L"db02", false},
      {"IP prefix", L"192.168.10.23", L"192.168", true},
      {"IP middle", L"10.1.2.3", L"1.2", true},
      {"CJK name", L"\u5317\u4eac\u673a\u623f-\u4e3b\u5e93", L"\u673a\u623f", true},
      {"CJK absent", L"\u5317\u4eac\u673a\u623f", L"\u4e0a\u6d77", false},
      {"CJK with Latin, other case", L"\u676d\u5ddeWeb", L"\u5ddeWEB", true},
      {"full-width Latin folds", L"\uff21\uff22\uff23", L"\uff42", true},
      {"Cyrillic folds", L"\u0421\u0435\u0440\u0432\u0435\u0440", L"\u0441\u0435\u0440", true},
      {"empty pattern", L"x", L"", true},
      {"longer pattern", L"ab", L"abc", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(mvrdo::SearchTextContains(r.text, r.pattern), r.found) << r.label;
  EXPECT_EQ(mvrdo::SearchLowerCase(L"AbC\u5317"), L"abc\u5317");
}

// The box's lists without a window: server entries keyed by the server's row id, and the
// history's rules for entries that are not stored yet.
TEST(SearchBoxLists, ServerEntriesByIdAndHistoryRules) {
  DuiLib::CSearchUI box;
  auto entry = [](const wchar_t* show, const wchar_t* search, int id) {
    mvrdo::SearchHistoryEntry e;
    e.id = id;
    e.show_text = show;
    e.search_text = search;
    return e;
  };
  EXPECT_TRUE(box.AddServerEntry(entry(L"\u5317\u4eac", L"10.0.0.1", 5)));
  EXPECT_TRUE(box.AddServerEntry(entry(L"db", L"10.0.0.2", 6)));
  EXPECT_FALSE(box.AddServerEntry(entry(L"db", L"10.0.0.2", -1)));    // same texts
  EXPECT_FALSE(box.AddServerEntry(entry(L"other", L"10.0.0.9", 6)));  // same server
  // An edit of server 6 reaches its entry, whatever its texts were.
  box.UpdateServerEntry(entry(L"\u6570\u636e\u5e93", L"10.0.0.3", 6));
  ASSERT_EQ(box.GetServerEntries().size(), 2u);
  EXPECT_EQ(std::wstring(box.GetServerEntries()[1].show_text.GetData()), L"\u6570\u636e\u5e93");
  // An entry without an id updates nothing (it used to hit the first entry with id -1).
  box.UpdateServerEntry(entry(L"x", L"y", -1));
  EXPECT_EQ(std::wstring(box.GetServerEntries()[0].show_text.GetData()), L"\u5317\u4eac");
  EXPECT_TRUE(box.RemoveServerEntry(entry(L"", L"", 5)));
  ASSERT_EQ(box.GetServerEntries().size(), 1u);
  EXPECT_EQ(box.GetServerEntries()[0].id, 6);

  // History: a new entry whose text is known (as search or show text) is not added again.
  box.AddHistory(false, entry(L"", L"web", 1));
  box.AddHistory(false, entry(L"\u5317\u4eac", L"10.0.0.1", 2));
  box.AddHistory(false, entry(L"", L"web", -1));
  box.AddHistory(false, entry(L"", L"\u5317\u4eac", -1));
  EXPECT_EQ(box.GetHistory().size(), 2u);
  // An entry not stored yet replaces another one not stored yet.
  box.AddHistory(false, entry(L"", L"db", -1));
  box.AddHistory(false, entry(L"", L"cache", -1));
  ASSERT_EQ(box.GetHistory().size(), 3u);
  EXPECT_EQ(std::wstring(box.GetHistory()[2].search_text.GetData()), L"cache");
  box.RemoveHistory(false, entry(L"\u5317\u4eac", L"10.0.0.1", -1));
  EXPECT_EQ(box.GetHistory().size(), 2u);
}

TEST(BuilderHook, CreatesTheProgramsElementNames) {
  struct Row {
    const wchar_t* element;
    const wchar_t* cls;
  } rows[] = {
      {L"AutoHideTab", L"AutoHideTab"}, {L"panelbutton", L"PanelButtonUI"},
      {L"GroupBox", L"GroupBoxUI"},     {L"RZIMAGE", L"RZImageUI"},
      {L"ServerView", L"ServerView"},
  };
  for (const Row& r : rows) {
    DuiLib::CControlUI* c = mvrdo::CreateQvrdoControl(r.element);
    ASSERT_NE(c, nullptr) << r.element;
    EXPECT_EQ(std::wstring(c->GetClass()), r.cls);
    delete c;
  }
  // Created in code only, or the kit's.
  EXPECT_EQ(mvrdo::CreateQvrdoControl(L"Search"), nullptr);
  EXPECT_EQ(mvrdo::CreateQvrdoControl(L"Paging"), nullptr);
  EXPECT_EQ(mvrdo::CreateQvrdoControl(L"Label"), nullptr);
  EXPECT_EQ(mvrdo::CreateQvrdoControl(nullptr), nullptr);
}

TEST(InterfaceNames, AnswerAsTheirClasses) {
  CAutoHideTabUI strip;
  EXPECT_EQ(strip.GetInterface(L"AutoHideTab"), &strip);
  EXPECT_EQ(strip.GetInterface(L"HorizontalLayout"), nullptr);
  EXPECT_NE(strip.GetInterface(L"Container"), nullptr);
  DuiLib::CRZImageUI image;
  EXPECT_EQ(image.GetInterface(L"Control"), &image);
  EXPECT_EQ(image.GetInterface(L"Label"), nullptr);
  DuiLib::CChildWndContainerUI host;
  EXPECT_STREQ(host.GetClass(), L"ChildWindowUI");
  EXPECT_NE(host.GetInterface(L"TabLayout"), nullptr);
  EXPECT_EQ(host.GetCurSel(), -1);
  DuiLib::CSearchUI search;
  EXPECT_EQ(search.GetInterface(L"IListOwner"), static_cast<DuiLib::IListOwnerUI*>(&search));
}

}  // namespace
