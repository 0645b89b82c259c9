// ServerList: the home page of qvrdo's main window. The saved servers show as tiles over pages,
// with a search over their names and IPs and the search box's history. One ServerTileRecord per
// saved server, keyed by its row id, is kept in step with the session database, the tiles and
// the box's server rows. The main window keeps the dialogs, message boxes and session tabs and
// asks the list through this interface. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/uikit/UIlib.h"
#include "rdo/session_store/server_history.h"

namespace DuiLib {
class CPagingUI;
class CPanelButtonUI;
class CSearchUI;
class CServerViewUI;
}  // namespace DuiLib

namespace mvrdo {

// One saved server on the list.
struct ServerTileRecord {
  ServerHistoryEntry entry;                 // id = the server's row id
  DuiLib::CControlUI* item_root = nullptr;  // borrowed from the tile
  DuiLib::CPanelButtonUI* tile = nullptr;   // borrowed: the tile in the main view
};

// What ServerList::Save did with an entry.
enum class SaveOutcome {
  kUpdated,       // the record of the same id (or else the same IP) and its row took it
  kInserted,      // a new row, read back into a new record and tile
  kUpdateFailed,  // the store refused the update: nothing changed
  kInsertFailed,  // the store refused the insert, or the new row was not found again
};

class ServerList {
 public:
  using Records = std::map<int, std::unique_ptr<ServerTileRecord>>;

  // The home page: the search row, the result view, the no-result page, the list view and the
  // paging row. The caller places it in the kit's tree; when it cannot, it deletes the page and
  // calls ForgetControls.
  DuiLib::CVerticalLayoutUI* BuildHomePage();
  void ForgetControls();
  // A record and a tile for each stored server not shown yet, in the store's order.
  void LoadServers();
  // The stored search history into the box.
  void LoadSearchHistory();

  const Records& records() const { return records_; }
  // The record of a tile's control (its tag is the row id); null when none or without a server.
  ServerTileRecord* FindByTag(DuiLib::CControlUI* control);

  // Stores `entry` (which must have server data): the record with its id, or else the first
  // with its IP (whose id `entry` then takes), is updated with its row; otherwise a row is
  // inserted and read back into a new record. Either way `*saved` is the record showing it.
  SaveOutcome Save(ServerHistoryEntry& entry, const ServerTileRecord** saved);
  // The record's update time, now, into its row and its tiles; false when the store refused.
  bool Touch(ServerTileRecord* record);
  // Deletes the server's row, its tiles, its search row and the record itself; false (nothing
  // changed) when the store refused.
  bool Delete(ServerTileRecord* record);

  // The servers whose name or IP holds `text` (case-blind) in the result view, and the text in
  // the history; the no-result page when none does.
  void Search(const std::wstring& text);
  // When a search shows, runs the box's text again (a saved server may now match).
  void RepeatSearch();
  // Every server again, the search put away.
  void ShowAllServers();
  bool SearchShown() const;

  // The notices of the page's controls; each ignores a sender that is not its control.
  void OnSearch(DuiLib::TNotifyUI& msg);
  void OnSearchEmpty(DuiLib::TNotifyUI& msg);
  void OnPageChange(DuiLib::TNotifyUI& msg);
  void OnPageNumChange(DuiLib::TNotifyUI& msg);
  // The box's history rows in the store: a text already stored is updated, a new one inserted
  // and its id read back into the row.
  void OnAddSearchHistory(DuiLib::TNotifyUI& msg);
  void OnRemoveSearchHistory(DuiLib::TNotifyUI& msg);

  // The page's controls (borrowed; null before BuildHomePage and after ForgetControls).
  DuiLib::CServerViewUI* list_view() const { return list_view_; }
  DuiLib::CServerViewUI* result_view() const { return result_view_; }
  DuiLib::CVerticalLayoutUI* no_result_page() const { return no_result_page_; }
  DuiLib::CSearchUI* search_box() const { return search_box_; }
  DuiLib::CPagingUI* paging() const { return paging_; }

 private:
  void AddTile(ServerTileRecord* record);
  void UpdateTiles(ServerTileRecord* record);
  void AddResultTile(ServerTileRecord* record);
  // The paging bar follows `view` (its page count; the current page selected or reset to 1).
  void SyncPaging(DuiLib::CServerViewUI* view, bool selectCurrent);

  Records records_;
  DuiLib::CServerViewUI* list_view_ = nullptr;
  DuiLib::CServerViewUI* result_view_ = nullptr;
  DuiLib::CVerticalLayoutUI* no_result_page_ = nullptr;
  DuiLib::CSearchUI* search_box_ = nullptr;
  DuiLib::CPagingUI* paging_ = nullptr;
};

}  // namespace mvrdo
