// Helpers for the session database tests: a database in a fresh temp folder, raw SQL access
// through SQLite directly, and a recorder of reported errors.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "rdo/session_store/db_interface.h"
#include "tests/support/test_support.h"

namespace mvrdo::testing {

// Direct SQLite access to a file, independent of the store's class layer.
class RawDb {
 public:
  explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs statements; returns SQLite's error text, empty on success.
  std::string Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return "";
    std::string text = error ? error : "error";
    sqlite3_free(error);
    return text;
  }

  // All rows of a query, each value as text ("NULL" for NULL).
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      rows.push_back({std::string("prepare failed: ") + sqlite3_errmsg(db_)});
      return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* text = sqlite3_column_text(st, i);
        row.push_back(sqlite3_column_type(st, i) == SQLITE_NULL
                          ? "NULL"
                          : std::string(reinterpret_cast<const char*>(text)));
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }

  std::string Scalar(const std::string& sql) {
    auto rows = Rows(sql);
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
  }

 private:
  sqlite3* db_ = nullptr;
};

// Collects the store's error reports while alive.
class ErrorRecorder {
 public:
  ErrorRecorder() { previous_ = SetDbErrorSinkForTesting(&Record); }
  ~ErrorRecorder() { SetDbErrorSinkForTesting(previous_); }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  void Clear() { Lines().clear(); }
  std::string All() const {
    std::string all;
    for (const auto& line : Lines()) all += line + "\n";
    return all;
  }

 private:
  static void Record(const char* operation, const char* message) {
    Lines().push_back(std::string(operation) + ": " + message);
  }
  DbErrorSink previous_;
};

}  // namespace mvrdo::testing
