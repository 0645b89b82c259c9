// The session store's LoadServerHistory (VNC servers on Windows: a server row, an RDP row and a
// VNC row each) beside its bare cost: the same reads through SQLite in one transaction, each
// statement prepared once, at 100, 1000 and 10 000 servers in the file (a load reads the 100
// newest).
#include <windows.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_timing.h"
#include "foundation/core/string_util.h"
#include "rdo/session_store/db_interface.h"
#include "rdo/session_store/server_history.h"

namespace {

// Steps a prepared read to its first row and touches every column; false without a row.
bool ReadOne(sqlite3_stmt* st, size_t* bytes) {
  if (sqlite3_step(st) != SQLITE_ROW) return false;
  for (int c = 0; c < sqlite3_column_count(st); ++c) *bytes += sqlite3_column_bytes(st, c);
  return true;
}

// The three statements of a load, prepared once.
class BareReads {
 public:
  explicit BareReads(sqlite3* db) : db_(db) {
    sqlite3_prepare_v2(db, "select * from t_servhist order by update_dtime desc limit 100", -1,
                       &list_, nullptr);
    sqlite3_prepare_v2(db, "select * from t_rdoservhist where outnet_ip=? limit 1", -1, &rdp_,
                       nullptr);
    sqlite3_prepare_v2(db, "select * from t_vncservhist where outnet_ip=? limit 1", -1, &vnc_,
                       nullptr);
  }
  ~BareReads() {
    sqlite3_finalize(list_);
    sqlite3_finalize(rdp_);
    sqlite3_finalize(vnc_);
  }
  BareReads(const BareReads&) = delete;
  BareReads& operator=(const BareReads&) = delete;
  bool ready() const { return list_ && rdp_ && vnc_; }

  void Run(int* servers, int* rows) {
    size_t bytes = 0;
    *servers = *rows = 0;
    sqlite3_exec(db_, "BEGIN;", nullptr, nullptr, nullptr);
    std::vector<std::string> ips;
    while (sqlite3_step(list_) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(list_); ++c) bytes += sqlite3_column_bytes(list_, c);
      ips.push_back(reinterpret_cast<const char*>(sqlite3_column_text(list_, 1)));
    }
    sqlite3_reset(list_);
    for (const std::string& ip : ips) {
      ++*servers;
      for (sqlite3_stmt* st : {rdp_, vnc_}) {
        sqlite3_bind_text(st, 1, ip.c_str(), -1, SQLITE_TRANSIENT);
        if (ReadOne(st, &bytes)) ++*rows;
        sqlite3_reset(st);
      }
    }
    sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_;  // borrowed
  sqlite3_stmt* list_ = nullptr;
  sqlite3_stmt* rdp_ = nullptr;
  sqlite3_stmt* vnc_ = nullptr;
};

// Fills the store up to `count` servers; the newest have the highest numbers.
bool Fill(mvrdo::DBInterface_Imple& store, int from, int count) {
  for (int i = from; i < count; ++i) {
    ServerHistoryEntry e;
    e.ostype = 1;
    e.CreateRecord(kProtocolVnc, 1);
    e.GetServerData()->outnet_ip = "10." + std::to_string(i / 65536) + "." +
                                   std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
    e.GetServerData()->nick = "server " + std::to_string(i);
    e.GetServerData()->update_dtime = 1000 + i;
    e.GetRdpData()->resolution_width = 1000 + i;
    e.GetVncData()->vnc_port = 5900 + i % 1000;
    if (!store.InsertServer(e)) return false;
  }
  return true;
}

}  // namespace

int main() {
  bench::ScratchFolder folder(L"quenta_history_bench");
  const std::string path = WideToNarrow(CP_UTF8, folder.Join(L"rdo"));
  mvrdo::DBInterface_Imple store;
  if (!store.Init(path)) return bench::Mismatch("opening the store");
  // Filling 10 000 servers one transaction each: no need to wait for the disk every time.
  store.connection().execDML("PRAGMA synchronous=OFF;");
  sqlite3* raw = nullptr;
  if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK) return bench::Mismatch("opening raw");

  int filled = 0;
  for (int count : {100, 1000, 10000}) {
    if (!Fill(store, filled, count)) return bench::Mismatch("filling the store");
    filled = count;
    BareReads bare(raw);
    if (!bare.ready()) return bench::Mismatch("preparing the bare reads");

    // Both find the 100 newest servers with both of their protocol rows.
    std::vector<ServerHistoryEntry> list;
    if (!store.LoadServerHistory(list) || list.size() != 100) return bench::Mismatch("the load");
    for (size_t k = 0; k < list.size(); ++k) {
      const ServerHistoryEntry& e = list[k];
      const int n = static_cast<int>(e.GetServerData()->update_dtime - 1000);
      if (n != count - 1 - static_cast<int>(k) || !e.GetRdpData() ||
          e.GetRdpData()->resolution_width != 1000 + n || !e.GetVncData() ||
          e.GetVncData()->vnc_port != 5900 + n % 1000) {
        return bench::Mismatch("a loaded server");
      }
    }
    int servers = 0, rows = 0;
    bare.Run(&servers, &rows);
    if (servers != 100 || rows != 200) return bench::Mismatch("the bare reads");

    std::printf("LoadServerHistory, 100 newest of %d servers, 200 protocol rows\n", count);
    bench::Times job, base;
    bench::MeasurePair(
        15,
        [&] {
          list.clear();
          store.LoadServerHistory(list);
        },
        [&] { bare.Run(&servers, &rows); }, &job, &base);
    bench::Report("LoadServerHistory", job, "the same reads, prepared once", base);
  }
  sqlite3_close(raw);
  store.Close();
  return 0;
}
