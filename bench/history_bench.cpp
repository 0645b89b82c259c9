// The session store's LoadServerHistory (100 VNC servers on Windows: a server row, an RDP row
// and a VNC row each) beside its bare cost: the same reads through SQLite in one transaction.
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

}  // namespace

int main() {
  bench::ScratchFolder folder(L"quenta_history_bench");
  const std::string path = WideToNarrow(CP_UTF8, folder.Join(L"rdo"));
  mvrdo::DBInterface_Imple store;
  if (!store.Init(path)) return bench::Mismatch("opening the store");
  for (int i = 0; i < 100; ++i) {
    ServerHistoryEntry e;
    e.ostype = 1;
    e.CreateRecord(kProtocolVnc, 1);
    e.GetServerData()->outnet_ip = "10.0." + std::to_string(i / 200) + "." + std::to_string(i);
    e.GetServerData()->nick = "server " + std::to_string(i);
    e.GetServerData()->update_dtime = 1000 + i;
    e.GetRdpData()->resolution_width = 1000 + i;
    e.GetVncData()->vnc_port = 5900 + i;
    if (!store.InsertServer(e)) return bench::Mismatch("filling the store");
  }

  sqlite3* raw = nullptr;
  if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK) return bench::Mismatch("opening raw");
  // The bare cost: the same statements, prepared per read as the store does, in one read
  // transaction.
  auto bare = [raw](int* servers, int* rows) {
    size_t bytes = 0;
    *servers = *rows = 0;
    sqlite3_exec(raw, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(raw, "select * from t_servhist order by update_dtime desc limit 100", -1,
                       &list, nullptr);
    std::vector<std::string> ips;
    while (sqlite3_step(list) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(list); ++c) bytes += sqlite3_column_bytes(list, c);
      ips.push_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
    }
    sqlite3_finalize(list);
    for (const std::string& ip : ips) {
      ++*servers;
      for (const char* sql : {"select * from t_rdoservhist where outnet_ip=? limit 1",
                              "select * from t_vncservhist where outnet_ip=? limit 1"}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, ip.c_str(), -1, SQLITE_TRANSIENT);
        if (ReadOne(st, &bytes)) ++*rows;
        sqlite3_finalize(st);
      }
    }
    sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr);
  };

  // Both find every server with both of its protocol rows.
  std::vector<ServerHistoryEntry> list;
  if (!store.LoadServerHistory(list) || list.size() != 100) return bench::Mismatch("the load");
  for (const ServerHistoryEntry& e : list) {
    const int n = static_cast<int>(e.GetServerData()->update_dtime - 1000);
    if (!e.GetRdpData() || e.GetRdpData()->resolution_width != 1000 + n || !e.GetVncData() ||
        e.GetVncData()->vnc_port != 5900 + n) {
      return bench::Mismatch("a loaded server");
    }
  }
  int servers = 0, rows = 0;
  bare(&servers, &rows);
  if (servers != 100 || rows != 200) return bench::Mismatch("the bare reads");

  std::printf("LoadServerHistory, 100 servers, 200 protocol rows\n");
  bench::Times job, base;
  bench::MeasurePair(
      15,
      [&] {
        list.clear();
        store.LoadServerHistory(list);
      },
      [&] { bare(&servers, &rows); }, &job, &base);
  bench::Report("LoadServerHistory", job, "the same reads in one transaction", base);
  sqlite3_close(raw);
  store.Close();
  return 0;
}
