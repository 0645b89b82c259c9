// Search history rows of the session database.
#include "foundation/core/string_util.h"
#include "rdo/session_store/db_interface.h"
#include "rdo/session_store/db_internal.h"

namespace mvrdo {

using db_internal::Guarded;

namespace {

std::string ToUtf8(const CDuiString& text) {
  // The length is passed along, so the conversion does not depend on finding a terminator.
  return UnicodeToUtf8(std::wstring(text.GetData(), text.GetLength()));
}

CDuiString FromUtf8(const char* text) {
  const std::wstring wide = Utf8ToUnicode(text);
  return CDuiString(wide.c_str(), static_cast<int>(wide.size()));
}

void ReadRow(const CppSQLite3Query& row, SearchHistoryEntry& entry) {
  entry.id = row.getIntField(0);
  // Column order differs from the order of the struct's fields: search_text comes before show_text
  // in the table. As the query is "select *", the numbers hold only while the table keeps that
  // order.
  entry.search_text = FromUtf8(row.getStringField(1));
  entry.show_text = FromUtf8(row.getStringField(2));
  entry.show_icon = FromUtf8(row.getStringField(3));
  entry.last_login_dtime = row.getInt64Field(4);
  entry.update_dtime = row.getInt64Field(5);
}

// Binds parameters 1 to 5 (texts and times); a time of 0 is taken as "now".
void BindData(CppSQLite3Statement& statement, const SearchHistoryEntry& entry) {
  // Read once, so an entry with both times at 0 gets the same second in both columns. The entry
  // itself keeps its zeros.
  const int64_t now = db_internal::NowSeconds();
  statement.bind(1, ToUtf8(entry.search_text));
  statement.bind(2, ToUtf8(entry.show_text));
  statement.bind(3, ToUtf8(entry.show_icon));
  statement.bind(4, entry.last_login_dtime ? entry.last_login_dtime : now);
  statement.bind(5, entry.update_dtime ? entry.update_dtime : now);
}

}  // namespace

bool DBInterface_Imple::LoadSearchHistory(std::vector<SearchHistoryEntry>& list) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("LoadSearchHistory", [&] {
    CppSQLite3Query rows =
        db_.execQuery("select * from t_searchservhlist order by update_dtime desc limit 100");
    for (; !rows.eof(); rows.nextRow()) {
      SearchHistoryEntry entry;
      ReadRow(rows, entry);
      list.push_back(entry);
    }
    return true;
  });
}

bool DBInterface_Imple::SaveSearchEntry(SearchHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("SaveSearchEntry", [&] {
    // No id is bound, and entry.id is not set afterwards; a caller that needs the row's id can
    // fetch it through GetSearchEntry. OR REPLACE takes effect where the new row would break a
    // uniqueness rule of the table: the old row is then removed first.
    CppSQLite3Statement insert = db_.compileStatement(
        "INSERT OR REPLACE into "
        "t_searchservhlist(search_text,show_text,show_icon,last_login_dtime,update_dtime) "
        "VALUES(?,?,?,?,?);");
    BindData(insert, entry);
    return insert.execDML() == 1;
  });
}

bool DBInterface_Imple::GetSearchEntry(const std::string& search_text, SearchHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("GetSearchEntry", [&] {
    CppSQLite3Statement select =
        db_.compileStatement("select * from t_searchservhlist where search_text=? limit 1");
    // Bound as given, while BindData writes the column as UTF-8, so the caller has to pass UTF-8
    // for the comparison to match.
    select.bind(1, search_text);
    CppSQLite3Query row = select.execQuery();
    if (row.eof()) return false;
    SearchHistoryEntry found = entry;  // the entry changes only when the whole row was read
    ReadRow(row, found);
    entry = found;
    return true;
  });
}

bool DBInterface_Imple::DeleteSearchEntry(int id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("DeleteSearchEntry", [&] {
    CppSQLite3Statement remove = db_.compileStatement("delete from t_searchservhlist where id=?");
    remove.bind(1, id);
    // An id that matches no row gives false, as does the -1 of an unsaved entry when no row
    // carries it.
    return remove.execDML() > 0;
  });
}

bool DBInterface_Imple::UpdateSearchEntry(SearchHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("UpdateSearchEntry", [&] {
    CppSQLite3Statement update = db_.compileStatement(
        "UPDATE t_searchservhlist SET search_text = ?,show_text = ?,show_icon = ?,"
        "last_login_dtime=?,update_dtime=? where id = ?");
    BindData(update, entry);
    // Follows the five values of BindData. The id selects the row, so search_text itself can be
    // changed; times left at 0 are stored as the current time here too.
    update.bind(6, entry.id);
    return update.execDML() > 0;
  });
}

}  // namespace mvrdo
