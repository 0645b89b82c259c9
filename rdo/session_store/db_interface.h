// The session database: one SQLite file ("rdo" beside the program) holding the server history,
// the per-protocol options of each server and the search history.
//
// DBInterface_Imple is the only object that touches the file. Every operation returns true on
// success and false on failure; a failure is logged once (with SQLite's message) and never
// throws. Outputs stay as they were at the point of failure unless an operation says otherwise.
// Operations may be called from any thread: each takes the object's lock, and a server with its
// per-protocol rows is written in one transaction.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/sqlite3x/CppSQLite3.h"
#include "rdo/session_store/search_history.h"

class ServerHistoryEntry;

namespace mvrdo {

class DBInterface_Imple {
 public:
  DBInterface_Imple();
  DBInterface_Imple(const DBInterface_Imple&) = delete;
  DBInterface_Imple& operator=(const DBInterface_Imple&) = delete;

  // ---- file and schema ----
  // Opens the file (UTF-8 path, created when missing) and brings the schema up to date. False
  // when the file cannot be opened or the upgrade failed (the file stays open in that case).
  virtual bool Init(const std::string& path);
  virtual bool Open(const std::string& path);
  virtual bool Close();
  // Creates missing tables and adds every missing t_servhist column, in one transaction.
  virtual bool UpgradeSchema();
  // Drops the table "tab" of an earlier version (opening the path first).
  virtual bool DropLegacyTable(const std::string& path);
  virtual bool CreateTables();

  // ---- server table (t_servhist) ----
  // Reads are read-only. Writes cover the server row and its per-protocol rows together.
  virtual bool GetServerByIp(const std::string& ip, ServerHistoryEntry& entry);
  // Appends up to 100 servers, newest update_dtime first.
  virtual bool LoadServerHistory(std::vector<ServerHistoryEntry>& list);
  // Inserts the server and its per-protocol rows; the entry keeps its id (read the row again
  // for the new one).
  virtual bool InsertServer(ServerHistoryEntry& entry);
  virtual bool DeleteServer(const std::string& ip);
  // Rewrites the row with the entry's id and its per-protocol rows.
  virtual bool UpdateServer(ServerHistoryEntry& entry);

  // ---- per-protocol tables ----
  // Get/Insert/Update act on the entry record's part of that protocol and return false without
  // touching a row when the record has no such part.
  virtual bool GetRdpData(const std::string& ip, ServerHistoryEntry& entry);
  virtual bool LoadRdpHistory(std::vector<ServerHistoryEntry>& list);
  virtual bool InsertRdpData(ServerHistoryEntry& entry);
  virtual bool DeleteRdpData(const std::string& ip);
  virtual bool UpdateRdpData(ServerHistoryEntry& entry);
  virtual bool UpdateRdpId(std::string ip, int id);
  virtual bool GetSshData(const std::string& ip, ServerHistoryEntry& entry);
  virtual bool LoadSshHistory(std::vector<ServerHistoryEntry>& list);
  virtual bool InsertSshData(ServerHistoryEntry& entry);
  virtual bool DeleteSshData(const std::string& ip);
  virtual bool UpdateSshData(ServerHistoryEntry& entry);
  virtual bool UpdateSshId(std::string ip, int id);
  virtual bool GetVncData(const std::string& ip, ServerHistoryEntry& entry);
  virtual bool LoadVncHistory(std::vector<ServerHistoryEntry>& list);
  virtual bool InsertVncData(ServerHistoryEntry& entry);
  virtual bool DeleteVncData(const std::string& ip);
  virtual bool UpdateVncData(ServerHistoryEntry& entry);
  virtual bool UpdateVncId(std::string ip, int id);

  // ---- search history (t_searchservhlist) ----
  virtual bool CreateSearchTable();
  // Appends up to 100 entries, newest update_dtime first.
  virtual bool LoadSearchHistory(std::vector<SearchHistoryEntry>& list);
  // Adds a row (the entry's id is not used). Times of 0 are stamped with the current time.
  virtual bool SaveSearchEntry(SearchHistoryEntry& entry);
  // The first row whose search_text equals the UTF-8 text byte for byte.
  virtual bool GetSearchEntry(const std::string& search_text, SearchHistoryEntry& entry);
  virtual bool DeleteSearchEntry(int id);
  // Rewrites the row with the entry's id. Times of 0 are stamped with the current time.
  virtual bool UpdateSearchEntry(SearchHistoryEntry& entry);

  // Not a slot: the connection, for tests and diagnostics (borrowed).
  CppSQLite3DB& connection() { return db_; }

 private:
  enum class PartWrite { kNoPart, kWritten, kFailed };
  // Per-protocol writers used inside a server transaction; they throw on database errors.
  // `server_id` keys the row: passed apart so that a new server's rows get its new id without
  // copying the entry (a copy of an RDP record takes COM references it never gives back).
  PartWrite InsertRdpRow(ServerHistoryEntry& entry, int server_id);
  PartWrite InsertSshRow(ServerHistoryEntry& entry, int server_id);
  PartWrite InsertVncRow(ServerHistoryEntry& entry, int server_id);
  int UpdateRdpRow(ServerHistoryEntry& entry, int server_id);  // rows changed; -1 without part
  int UpdateSshRow(ServerHistoryEntry& entry, int server_id);
  int UpdateVncRow(ServerHistoryEntry& entry, int server_id);
  // The per-protocol selects of one read, each compiled at its first use and then reused.
  struct ProtocolSelects {
    CppSQLite3Statement rdp, ssh, vnc;
    bool rdp_ready = false, ssh_ready = false, vnc_ready = false;
  };
  bool ReadRdpRow(const std::string& ip, ServerHistoryEntry& entry, ProtocolSelects& selects);
  bool ReadSshRow(const std::string& ip, ServerHistoryEntry& entry, ProtocolSelects& selects);
  bool ReadVncRow(const std::string& ip, ServerHistoryEntry& entry, ProtocolSelects& selects);
  // Writes the per-protocol rows of a server under `server_id` (replacing any row of its IP
  // under another id).
  bool WriteProtocolRows(ServerHistoryEntry& entry, int server_id, bool update);
  bool ReadServerRow(CppSQLite3Query& row, ServerHistoryEntry& entry);
  void ReadProtocolRows(ServerHistoryEntry& entry, ProtocolSelects& selects);

  CppSQLite3DB db_;
  bool opened_ = false;
  std::string path_;
  std::recursive_mutex lock_;  // one operation (and its transaction) at a time
};

// The process-wide instance, created on first use and never destroyed.
DBInterface_Imple* GetDBInterface();

// Where the store reports database failures (operation name and the layer's message): the
// "error" logger of the logging library.
void ReportDbError(const char* operation, const char* message);

// Tests watch the reports through this sink (null: none); returns the previous sink.
using DbErrorSink = void (*)(const char* operation, const char* message);
DbErrorSink SetDbErrorSinkForTesting(DbErrorSink sink);

}  // namespace mvrdo
