/*
 * Builds the home page and keeps its server tiles, search results, search box and pager in step
 * with the database. Each server has one heap-held record in records_, keyed by its row id; that
 * id is also the tag of its tiles and the id of its search box row. Changes go to the database
 * first, and the record and controls follow only when that succeeds. The full list and the search
 * results are separate views sharing one pager, so the code first settles which of them is shown.
 * BuildHomePage comes before LoadServers, since a server loaded without a list view gets no tile.
 */
#include "rdo/qvrdo/server_list.h"

#include <ctime>
#include <vector>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/home_page_look.h"
#include "rdo/qvrdo/controls/paging.h"
#include "rdo/qvrdo/controls/search_box.h"
#include "rdo/qvrdo/controls/search_match.h"
#include "rdo/qvrdo/controls/server_view.h"
#include "rdo/qvrdo/controls/small_controls.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/server_texts.h"
#include "rdo/session_store/db_interface.h"
#include "window_base/control_name.h"

using namespace DuiLib;

namespace mvrdo {

namespace {

using quenta::ui::NameIs;

int64_t NowSeconds() { return static_cast<int64_t>(time(nullptr)); }

// The box's row of a server; the box keys its server rows by the row id.
SearchHistoryEntry ServerSearchEntry(const ServerHistoryEntry& entry) {
  SearchHistoryEntry search;
  search.id = entry.id;
  search.show_text = ServerDisplayName(entry).c_str();
  search.search_text = Utf8ToWide(entry.GetServerData()->outnet_ip).c_str();
  search.show_icon = FormatKindIconSmall(entry, true).c_str();
  return search;
}

}  // namespace

// ---------------------------------------------------------------- the page

CVerticalLayoutUI* ServerList::BuildHomePage() {
  // The control members set below are plain pointers into the tree returned here. Once that tree
  // is destroyed they dangle until ForgetControls clears them.
  auto* home = new CVerticalLayoutUI();
  home->SetBkColor(0xFFFFFFFF);

  // The empty controls on both sides share the spare width equally, which keeps the box centred;
  // the pager's row does the same.
  auto* searchRow = new CHorizontalLayoutUI();
  searchRow->SetFixedHeight(32);
  searchRow->SetAttribute(L"padding", L"0,24,0,0");
  searchRow->Add(new CControlUI());
  search_box_ = MakeServerSearchBox();
  searchRow->Add(search_box_);
  searchRow->Add(new CControlUI());
  home->Add(searchRow);

  // These three take the same place on the page. Search and ShowAllServers decide which one is
  // visible.
  result_view_ = MakeSearchResultView();
  home->Add(result_view_);
  no_result_page_ = MakeNoResultPage();
  home->Add(no_result_page_);
  list_view_ = MakeServerListView();
  home->Add(list_view_);

  // The pager sits in a row of its own because Search hides and shows it through its parent.
  auto* pagingRow = new CHorizontalLayoutUI();
  pagingRow->SetFixedHeight(30);
  pagingRow->Add(new CControlUI());
  paging_ = MakeServerPaging();
  pagingRow->Add(paging_);
  pagingRow->Add(new CControlUI());
  home->Add(pagingRow);

  auto* filler = new CControlUI();
  filler->SetFixedHeight(14);
  home->Add(filler);
  return home;
}

// Only clears the pointers and deletes no control. The other methods test for null, so late calls
// and notices find nothing to work on.
void ServerList::ForgetControls() {
  search_box_ = nullptr;
  result_view_ = list_view_ = nullptr;
  no_result_page_ = nullptr;
  paging_ = nullptr;
}

void ServerList::LoadServers() {
  std::vector<ServerHistoryEntry> list;
  GetDBInterface()->LoadServerHistory(list);
  for (const ServerHistoryEntry& entry : list) {
    // Skipping ids already held lets a second load add only new servers, without doubling tiles.
    // An id of 0 or less is no usable key.
    if (entry.GetServerData() == nullptr || entry.id <= 0 || records_.count(entry.id) != 0) {
      continue;
    }
    auto record = std::make_unique<ServerTileRecord>();
    record->entry = entry;
    // The tile is added while the record is still held locally. Moving the unique_ptr into the map
    // afterwards does not move the record itself.
    AddTile(record.get());
    records_.emplace(entry.id, std::move(record));
  }
}

void ServerList::LoadSearchHistory() {
  std::vector<SearchHistoryEntry> history;
  GetDBInterface()->LoadSearchHistory(history);
  if (search_box_ == nullptr) return;
  for (const SearchHistoryEntry& entry : history) search_box_->AddHistory(false, entry);
}

// ---------------------------------------------------------------- records and tiles

ServerTileRecord* ServerList::FindByTag(CControlUI* control) {
  if (control == nullptr) return nullptr;
  // The tag is the row id given to the tile by AddTile. A control with tag 0 finds nothing,
  // because ids of 0 or less are refused on loading and on saving.
  const auto it = records_.find(static_cast<int>(control->GetTag()));
  if (it == records_.end() || it->second->entry.GetServerData() == nullptr) return nullptr;
  return it->second.get();
}

void ServerList::AddTile(ServerTileRecord* record) {
  if (record == nullptr || record->entry.GetServerData() == nullptr || list_view_ == nullptr) {
    return;
  }
  const ServerHistoryEntry& entry = record->entry;
  CPanelButtonUI* tile =
      list_view_->AddTile(ServerAddressText(entry).c_str(), ServerDisplayName(entry).c_str(),
                          FormatKindIconLarge(entry).c_str(), static_cast<UINT_PTR>(entry.id));
  // Passing false sends the list back to page 1. During a search the pager belongs to the results,
  // so it is left alone; ShowAllServers syncs it later.
  if (paging_ != nullptr && !SearchShown()) SyncPaging(list_view_, false);
  record->tile = tile;
  record->item_root = tile != nullptr && tile->GetCount() > 0 ? tile->GetItemAt(0) : nullptr;
  if (search_box_ != nullptr) search_box_->AddServerEntry(ServerSearchEntry(entry));
}

// Refreshes the server's texts and icon in both views, whichever is visible, as the results may
// hold a tile for the same id.
void ServerList::UpdateTiles(ServerTileRecord* record) {
  if (list_view_ == nullptr || result_view_ == nullptr ||
      record->entry.GetServerData() == nullptr) {
    return;
  }
  const ServerHistoryEntry& entry = record->entry;
  const std::wstring address = ServerAddressText(entry);
  const std::wstring name = ServerDisplayName(entry);
  const std::wstring icon = FormatKindIconLarge(entry);
  const UINT_PTR tag = static_cast<UINT_PTR>(entry.id);
  list_view_->UpdateTile(address.c_str(), name.c_str(), icon.c_str(), tag);
  result_view_->UpdateTile(address.c_str(), name.c_str(), icon.c_str(), tag);
  if (search_box_ != nullptr) search_box_->UpdateServerEntry(ServerSearchEntry(entry));
}

// Updates or inserts, matching by row id first and by outnet IP second. Saving id 0 with the IP of
// record 7 sets entry.id to 7 and updates that record instead of adding a second one. The pointer
// in `saved` belongs to records_ and dies when Delete erases the record.
SaveOutcome ServerList::Save(ServerHistoryEntry& entry, const ServerTileRecord** saved) {
  *saved = nullptr;
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr) return SaveOutcome::kInsertFailed;
  DBInterface_Imple* db = GetDBInterface();
  ServerTileRecord* match = nullptr;
  const auto byId = records_.find(entry.id);
  if (byId != records_.end() && byId->second->entry.GetServerData() != nullptr) {
    match = byId->second.get();
  } else {
    for (auto& [id, record] : records_) {
      CBaseServerData* recordBase = record->entry.GetServerData();
      if (recordBase != nullptr && recordBase->outnet_ip == base->outnet_ip) {
        entry.id = id;
        match = record.get();
        break;
      }
    }
  }
  if (match != nullptr) {
    // Written before the record is touched, so a failed update leaves the list showing what the
    // database still holds.
    if (!db->UpdateServer(entry)) return SaveOutcome::kUpdateFailed;
    match->entry = entry;
    UpdateTiles(match);
    *saved = match;
    return SaveOutcome::kUpdated;
  }
  if (!db->InsertServer(entry)) return SaveOutcome::kInsertFailed;
  // The row is read back by IP to learn its id, which keys the record and tags the tile.
  ServerHistoryEntry stored;
  if (!db->GetServerByIp(base->outnet_ip, stored) || stored.GetServerData() == nullptr ||
      stored.id <= 0) {
    // Stored, yet not found again: the list cannot show it.
    QvrdoLogError(L"server %s inserted but not read back", Utf8ToWide(base->outnet_ip).c_str());
    return SaveOutcome::kInsertFailed;
  }
  auto record = std::make_unique<ServerTileRecord>();
  record->entry = stored;
  ServerTileRecord* added = record.get();
  records_[stored.id] = std::move(record);
  AddTile(added);
  *saved = added;
  return SaveOutcome::kInserted;
}

// Sets the server's update time to now. `record` must be non-null and hold server data, as the
// records returned by FindByTag do.
bool ServerList::Touch(ServerTileRecord* record) {
  ServerHistoryEntry fresh = record->entry;
  fresh.GetServerData()->update_dtime = NowSeconds();
  if (!GetDBInterface()->UpdateServer(fresh)) return false;
  record->entry = fresh;
  UpdateTiles(record);
  return true;
}

// Deletes the row by its outnet IP, then the tiles, the search row and finally the record. After
// true, the caller's `record` pointer is dangling.
bool ServerList::Delete(ServerTileRecord* record) {
  if (!GetDBInterface()->DeleteServer(record->entry.GetServerData()->outnet_ip)) return false;
  const int id = record->entry.id;
  if (list_view_ != nullptr) list_view_->RemoveTileByTag(static_cast<UINT_PTR>(id));
  // Hidden results need no care: Search empties that view before it fills it again.
  if (result_view_ != nullptr && result_view_->IsVisible()) {
    result_view_->RemoveTileByTag(static_cast<UINT_PTR>(id));
    if (result_view_->GetTileCount() == 0) {
      result_view_->SetVisible(false);
      if (no_result_page_ != nullptr) no_result_page_->SetVisible(true);
    }
  }
  // Its search row goes by the texts it was added with (no code-page round trip).
  if (search_box_ != nullptr) search_box_->RemoveServerEntry(ServerSearchEntry(record->entry));
  if (paging_ != nullptr && !SearchShown()) SyncPaging(list_view_, true);
  records_.erase(id);  // the record and its entry go with it
  return true;
}

// ---------------------------------------------------------------- search

void ServerList::Search(const std::wstring& text) {
  if (list_view_ == nullptr || result_view_ == nullptr) return;
  // Made visible before any tile is added, because AddResultTile syncs the pager only while this
  // view is visible.
  result_view_->SetVisible(true);
  list_view_->SetVisible(false);
  if (no_result_page_ != nullptr) no_result_page_->SetVisible(false);
  if (paging_ != nullptr && paging_->GetParent() != nullptr) paging_->GetParent()->SetVisible(true);
  result_view_->RemoveAll();
  const std::wstring lowered = SearchLowerCase(text);
  std::vector<ServerTileRecord*> matches;
  for (auto& [id, record] : records_) {
    CBaseServerData* base = record->entry.GetServerData();
    if (base == nullptr) continue;
    // UTF-16 on both sides: names in any script match on any system code page.
    if (SearchTextContains(Utf8ToWide(base->nick), lowered) ||
        SearchTextContains(Utf8ToWide(base->outnet_ip), lowered)) {
      matches.push_back(record.get());
    }
  }
  // Runs before the test for matches, so a search without results is remembered too. The history
  // gets the lowered text, not the text as typed.
  if (search_box_ != nullptr) {
    SearchHistoryEntry history;
    history.search_text = lowered.c_str();
    history.show_icon = L"images/system/icon_search_text.png";
    search_box_->AddHistory(true, history);
  }
  if (matches.empty()) {
    result_view_->SetVisible(false);
    if (no_result_page_ != nullptr) no_result_page_->SetVisible(true);
    if (paging_ != nullptr && paging_->GetParent() != nullptr) {
      paging_->GetParent()->SetVisible(false);
    }
    return;
  }
  for (ServerTileRecord* record : matches) AddResultTile(record);
}

// Leaves record->tile alone: that pointer keeps naming the tile in the full list.
void ServerList::AddResultTile(ServerTileRecord* record) {
  if (record->entry.GetServerData() == nullptr || result_view_ == nullptr) return;
  const ServerHistoryEntry& entry = record->entry;
  result_view_->AddTile(ServerAddressText(entry).c_str(), ServerDisplayName(entry).c_str(),
                        FormatKindIconLarge(entry).c_str(), static_cast<UINT_PTR>(entry.id));
  if (paging_ != nullptr && result_view_->IsVisible()) SyncPaging(result_view_, true);
}

// Searches again with what the box holds now, which may differ from the text last searched. An
// empty box leaves the results as they are.
void ServerList::RepeatSearch() {
  if (!SearchShown() || search_box_ == nullptr) return;
  const CDuiString text = search_box_->GetSearchText();
  if (!text.IsEmpty()) Search(text.GetData());
}

void ServerList::ShowAllServers() {
  if (no_result_page_ == nullptr || list_view_ == nullptr || result_view_ == nullptr) return;
  result_view_->SetVisible(false);
  no_result_page_->SetVisible(false);
  list_view_->SetVisible(true);
  SyncPaging(list_view_, true);
}

// The no-result page counts as a search as well; otherwise changes to the hidden list would take
// over the pager.
bool ServerList::SearchShown() const {
  return (no_result_page_ != nullptr && no_result_page_->IsVisible()) ||
         (result_view_ != nullptr && result_view_->IsVisible());
}

// Points the pager at `view`. The view counts pages from 1 and the pager from 0, so page 3 selects
// index 2. With selectCurrent false the view goes to page 1 instead. A single page needs no pager.
void ServerList::SyncPaging(CServerViewUI* view, bool selectCurrent) {
  if (paging_ == nullptr || view == nullptr) return;
  if (paging_->GetParent() != nullptr) paging_->GetParent()->SetVisible(true);
  const int pages = view->GetPageCount();
  paging_->SetPageCount(pages);
  if (selectCurrent) {
    paging_->SelectPage(view->GetCurrentPage() - 1);
  } else {
    view->SetCurrentPage(1);
  }
  paging_->SetVisible(pages != 1);
}

// ---------------------------------------------------------------- notices

void ServerList::OnSearch(TNotifyUI& msg) {
  if (!NameIs(msg.pSender, L"ui.mframe.search") || search_box_ == nullptr) return;
  const CDuiString text = search_box_->GetSearchText();
  if (text.IsEmpty()) {
    OnSearchEmpty(msg);
  } else {
    Search(text.GetData());
  }
}

void ServerList::OnSearchEmpty(TNotifyUI& msg) {
  if (NameIs(msg.pSender, L"ui.mframe.search")) ShowAllServers();
}

void ServerList::OnPageChange(TNotifyUI& msg) {
  if (paging_ == nullptr || msg.pSender != paging_) return;
  CServerViewUI* view =
      list_view_ != nullptr && list_view_->IsVisible() ? list_view_ : result_view_;
  if (view == nullptr) return;
  const int page = paging_->GetCurrentIndex() + 1;
  // Ignores a notice for the page already shown and an index beyond the view's last page.
  if (page != view->GetCurrentPage() && page <= view->GetPageCount()) {
    view->SetCurrentPage(page);
  }
}

void ServerList::OnPageNumChange(TNotifyUI& msg) {
  if (paging_ == nullptr) return;
  CServerViewUI* view = nullptr;
  // Only the view on show may set the page count. A notice from the hidden list, say with 4 pages,
  // would otherwise overwrite the count of the results.
  if (msg.pSender == list_view_ && !SearchShown()) view = list_view_;
  if (msg.pSender == result_view_ && result_view_->IsVisible()) view = result_view_;
  if (view == nullptr) return;
  paging_->SetVisible(view->GetPageCount() != 1);
  paging_->SetPageCount(view->GetPageCount());
}

void ServerList::OnAddSearchHistory(TNotifyUI& msg) {
  if (msg.pSender != search_box_ || msg.wParam == 0) return;
  auto* entry = reinterpret_cast<SearchHistoryEntry*>(msg.wParam);
  const std::string key = WideToUtf8(entry->search_text.GetData());
  SearchHistoryEntry found;
  DBInterface_Imple* db = GetDBInterface();
  // A text already stored is updated under its existing id instead of being saved twice. A new one
  // is read back after saving, so the sender's entry carries the id that OnRemoveSearchHistory
  // deletes by.
  if (db->GetSearchEntry(key, found)) {
    entry->id = found.id;
    db->UpdateSearchEntry(*entry);
  } else if (db->SaveSearchEntry(*entry)) {
    db->GetSearchEntry(key, *entry);
  }
}

void ServerList::OnRemoveSearchHistory(TNotifyUI& msg) {
  if (msg.pSender != search_box_ || msg.wParam == 0) return;
  GetDBInterface()->DeleteSearchEntry(reinterpret_cast<SearchHistoryEntry*>(msg.wParam)->id);
}

}  // namespace mvrdo
