/*
 * Opens the SQLite file and brings its schema up to date. Init passes the path to Open and then
 * runs UpgradeSchema, which creates absent tables before it looks for absent columns. The public
 * steps run their SQL inside Guarded, so a thrown database error reaches ReportDbError and comes
 * back as false. They also lock again under a caller that already holds the lock, which is why the
 * mutex has to be recursive.
 */
#include "rdo/session_store/db_interface.h"

#include <windows.h>

#include <atomic>
#include <ctime>
#include <set>

#include "foundation/core/string_util.h"
#include "foundation/log/mvutil_log.h"
#include "rdo/session_store/db_internal.h"

namespace mvrdo {

using db_internal::Guarded;
using db_internal::Transaction;

namespace {

// One row per server address: outnet_ip is UNIQUE, so a plain second insert of the same address
// fails. AUTOINCREMENT keeps the id of a deleted row from being given out again. The last seven
// columns match kAddedServerColumns in name and order.
const char kCreateServers[] =
    "CREATE TABLE IF NOT EXISTS t_servhist(\n"
    "\t[id] INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT,\n"
    "\t[outnet_ip] TEXT NOT NULL UNIQUE,\n"
    "\t[innet_ip] TEXT DEFAULT NULL,\n"
    "\t[nick] TEXT DEFAULT NULL,\n"
    "\t[acc] TEXT NOT NULL,\n"
    "\t[pwd] TEXT DEFAULT NULL,\n"
    "\t[ostype] INTEGER  NOT NULL,\n"
    "\t[port] INTEGER  NOT NULL,\n"
    "\t[protocol] INTEGER  NOT NULL,\n"
    "\t[enable_share_disk] INTEGER  DEFAULT NULL,\n"
    "\t[enable_remember_psw] INTEGER  DEFAULT NULL,\n"
    "\t[last_login_dtime] INTEGER  NOT NULL,\n"
    "\t[update_dtime] INTEGER  NOT NULL,\n"
    "\t[resolution_width] INTEGER  DEFAULT NULL,\n"
    "\t[resolution_height] INTEGER  DEFAULT NULL,\n"
    "\t[key_path] TEXT DEFAULT NULL,\n"
    "\t[nSave_1] INTEGER  DEFAULT NULL,\n"
    "\t[nSave_2] INTEGER  DEFAULT NULL,\n"
    "\t[vncpwd] TEXT DEFAULT NULL,\n"
    "\t[vncport] INTEGER  DEFAULT NULL\n"
    ");";

// No AUTOINCREMENT here or in the two protocol tables below, because their rows are keyed by the
// id of the server they belong to.
const char kCreateRdp[] =
    "CREATE TABLE IF NOT EXISTS t_rdoservhist(\n"
    "\t[id] INTEGER  NOT NULL PRIMARY KEY,\n"
    "\t[outnet_ip] TEXT NOT NULL UNIQUE,\n"
    "\t[enable_share_disk] INTEGER  DEFAULT NULL,\n"
    "\t[resolution_width] INTEGER  DEFAULT NULL,\n"
    "\t[resolution_height] INTEGER  DEFAULT NULL,\n"
    "\t[grey_value] INTEGER  DEFAULT NULL,\n"
    "\t[combination_key_mode] INTEGER  DEFAULT NULL,\n"
    "\t[retry_count] INTEGER  DEFAULT NULL,\n"
    "\t[display_mark] INTEGER  DEFAULT NULL,\n"
    "\t[fun_mark] INTEGER  DEFAULT NULL\n"
    ");";

// Only id and outnet_ip are required, so a row can leave every option column null.
const char kCreateSsh[] =
    "CREATE TABLE IF NOT EXISTS t_sshservhist(\n"
    "\t[id] INTEGER  NOT NULL PRIMARY KEY,\n"
    "\t[outnet_ip] TEXT NOT NULL UNIQUE,\n"
    "\t[key_path] TEXT DEFAULT NULL,\n"
    "\t[password] TEXT DEFAULT NULL,\n"
    "\t[null_page_time] INTEGER  DEFAULT NULL,\n"
    "\t[net_type] INTEGER  DEFAULT NULL,\n"
    "\t[agent_type] INTEGER  DEFAULT NULL,\n"
    "\t[agent_ip] TEXT DEFAULT NULL,\n"
    "\t[agent_port] INTEGER  DEFAULT NULL,\n"
    "\t[agent_acc] TEXT DEFAULT NULL,\n"
    "\t[agent_pwd] TEXT DEFAULT NULL,\n"
    "\t[telnet_mode] INTEGER  DEFAULT NULL,\n"
    "\t[rlogin_acc] TEXT DEFAULT NULL,\n"
    "\t[com_name] TEXT DEFAULT NULL,\n"
    "\t[com_port] INTEGER  DEFAULT NULL,\n"
    "\t[com_baud_rate] INTEGER  DEFAULT NULL,\n"
    "\t[com_data_bit] INTEGER  DEFAULT NULL,\n"
    "\t[com_stop_bit] INTEGER  DEFAULT NULL,\n"
    "\t[com_parity] INTEGER  DEFAULT NULL,\n"
    "\t[com_flow_control] INTEGER  DEFAULT NULL,\n"
    "\t[display_mark] INTEGER  DEFAULT NULL,\n"
    "\t[fun_mark] INTEGER  DEFAULT NULL\n"
    ");";

// IF NOT EXISTS looks at the table name alone: editing a column here affects new files only, and
// an existing table keeps the columns it has.
const char kCreateVnc[] =
    "CREATE TABLE IF NOT EXISTS t_vncservhist(\n"
    "\t[id] INTEGER  NOT NULL PRIMARY KEY,\n"
    "\t[server_type] INTEGER  DEFAULT NULL,\n"
    "\t[outnet_ip] TEXT NOT NULL UNIQUE,\n"
    "\t[password] TEXT DEFAULT NULL,\n"
    "\t[net_corsur_type] INTEGER  DEFAULT NULL,\n"
    "\t[local_corsur_type] INTEGER  DEFAULT NULL,\n"
    "\t[decode_type] INTEGER  DEFAULT NULL,\n"
    "\t[display_mark] INTEGER  DEFAULT NULL,\n"
    "\t[fun_mark] INTEGER  DEFAULT NULL\n"
    ");";

// search_text is not UNIQUE, so the same text can occur in several rows. This statement stays
// outside kCreateSequence, so CreateTables does not create the table.
const char kCreateSearch[] =
    "CREATE TABLE IF NOT EXISTS t_searchservhlist(\n"
    "\t[id] INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT,\n"
    "\t[search_text] TEXT DEFAULT NULL,\n"
    "\t[show_text] TEXT DEFAULT NULL,\n"
    "\t[show_icon] TEXT DEFAULT NULL,\n"
    "\t[last_login_dtime] INTEGER  NOT NULL,\n"
    "\t[update_dtime] INTEGER  NOT NULL\n"
    ");";

// Run from first to last; each table is created before the index statement that names it.
const char* const kCreateSequence[] = {
    kCreateServers, "create unique index if not exists outnet_ip_idx ON t_servhist(outnet_ip);",
    kCreateRdp,     "create unique index if not exists outnet_ip_idx ON t_rdoservhist(outnet_ip);",
    kCreateSsh,     "create unique index if not exists outnet_ip_idx ON t_sshservhist(outnet_ip);",
    kCreateVnc,     "create unique index if not exists outnet_ip_idx ON t_vncservhist(outnet_ip);",
};

// Not unique, since several servers may be updated within the same second.
const char kCreateUpdateTimeIndex[] =
    "create index if not exists update_dtime_idx ON t_servhist(update_dtime);";

// Columns that later versions appended to t_servhist, in the order they are added.
struct AddedColumn {
  const char* name;
  // True declares the column TEXT, false INTEGER. Either way it defaults to null, so existing rows
  // need no rewrite.
  bool text;
};
// A table that ends at key_path gets nSave_1, nSave_2, vncpwd and vncport, and then has the column
// order of a new one. A further column belongs at the end of both this list and kCreateServers.
const AddedColumn kAddedServerColumns[] = {
    {"resolution_width", false}, {"resolution_height", false}, {"key_path", true},
    {"nSave_1", false},          {"nSave_2", false},           {"vncpwd", true},
    {"vncport", false},
};

std::string Lower(std::string text) {
  for (char& c : text) {
    // Only A to Z change, whatever the locale: nSave_1 becomes nsave_1.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Stops at the first failing statement by letting its exception out, and opens no transaction, so
// the caller decides whether the sequence is all or nothing.
void RunCreateSequence(CppSQLite3DB& db) {
  for (const char* sql : kCreateSequence) db.execDML(sql);
}

}  // namespace

namespace db_internal {
int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }
}  // namespace db_internal

namespace {
// Atomic, because a test may swap the sink while another thread is reporting.
std::atomic<DbErrorSink> g_error_sink{nullptr};
}  // namespace

DbErrorSink SetDbErrorSinkForTesting(DbErrorSink sink) { return g_error_sink.exchange(sink); }

void ReportDbError(const char* operation, const char* message) {
  // Loaded once into a local, so the pointer that is tested is the one that is called. The sink
  // gets the raw pointers, before null is replaced by empty text for the log.
  if (DbErrorSink sink = g_error_sink.load()) sink(operation, message);
  // SQLite's messages are UTF-8; the log takes wide text.
  const std::wstring wide_operation = Utf8ToUnicode(operation ? operation : "");
  const std::wstring wide_message = Utf8ToUnicode(message ? message : "");
  MVLOG("error", L"session store: %s: %s", wide_operation.c_str(), wide_message.c_str());
}

// The timeout is in milliseconds: a statement waits up to one minute for another connection's lock
// before it fails as busy.
DBInterface_Imple::DBInterface_Imple() { db_.setBusyTimeout(60000); }

DBInterface_Imple* GetDBInterface() {
  // Function-local static: created once even with two threads racing; never destroyed so that
  // late callers during shutdown still find it.
  static DBInterface_Imple* const instance = new DBInterface_Imple();
  return instance;
}

bool DBInterface_Imple::Init(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  path_ = path;
  if (!Open(path)) return false;
  const bool upgraded = UpgradeSchema();
  // Set even when the upgrade failed, because the connection is open either way; the return value
  // alone tells the caller about the schema.
  opened_ = true;
  return upgraded;
}

// Leaves path_ and opened_ alone; only Init records those.
bool DBInterface_Imple::Open(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("Open", [&] {
    db_.open(path.c_str());
    return true;
  });
}

bool DBInterface_Imple::Close() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Cleared first, so the flag is false even if closing fails.
  opened_ = false;
  return Guarded("Close", [&] {
    db_.close();
    return true;
  });
}

bool DBInterface_Imple::UpgradeSchema() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // All in one transaction: an upgrade that stops part-way leaves the file as it was, and the
  // next start tries again with every column that is still missing.
  return Guarded("UpgradeSchema", [&] {
    // Takes the write lock before the columns are read, so two programs starting together cannot
    // both find a column missing and both add it.
    Transaction transaction(db_);
    RunCreateSequence(db_);
    std::set<std::string> present;
    {
      // Field 1 of a table_info row is the column name. The inner block ends this query before the
      // ALTER statements change the table.
      CppSQLite3Query columns = db_.execQuery("PRAGMA table_info(t_servhist);");
      // SQLite column names ignore ASCII case.
      for (; !columns.eof(); columns.nextRow()) present.insert(Lower(columns.getStringField(1)));
    }
    for (const AddedColumn& column : kAddedServerColumns) {
      // Both sides are lowered, otherwise nSave_1 would not be found and adding it again would
      // fail the upgrade.
      if (present.count(Lower(column.name))) continue;
      // The names are our own constants, never outside text.
      const std::string sql = std::string("ALTER TABLE 't_servhist' ADD '") + column.name +
                              (column.text ? "' TEXT DEFAULT NULL;" : "' INTEGER  DEFAULT NULL;");
      db_.execDML(sql.c_str());
    }
    db_.execDML(kCreateSearch);
    // If COMMIT throws, the transaction still counts as open and its destructor rolls back. Once
    // it succeeds, the index below is created on its own and cannot undo the schema.
    transaction.Commit();
    // Beside the schema: the history is read newest first, which without it sorts every row
    // at each load. A file without it still works, so a failure here is only logged.
    try {
      db_.execDML(kCreateUpdateTimeIndex);
    } catch (const CppSQLite3Exception& e) {
      ReportDbError("UpgradeSchema", e.errorMessage());
    }
    return true;
  });
}

// The statement has no IF EXISTS, so a file without the table gives a logged false.
bool DBInterface_Imple::DropLegacyTable(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!Open(path)) Open(path);
  return Guarded("DropLegacyTable", [&] {
    db_.execDML("drop table tab");
    return true;
  });
}

// Each statement commits by itself when no transaction is open, so tables made before a failure
// remain. Columns missing from an existing table are not added here.
bool DBInterface_Imple::CreateTables() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("CreateTables", [&] {
    RunCreateSequence(db_);
    return true;
  });
}

// Can be repeated: an existing search table and its rows are left as they are.
bool DBInterface_Imple::CreateSearchTable() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("CreateSearchTable", [&] {
    db_.execDML(kCreateSearch);
    return true;
  });
}

}  // namespace mvrdo
