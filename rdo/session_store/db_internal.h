// Helpers shared by the session database's source files (not part of the store's interface).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <mutex>

#include "platform/sqlite3x/CppSQLite3.h"
#include "rdo/session_store/db_interface.h"

namespace mvrdo::db_internal {

// Runs an operation body; any exception becomes a logged false.
template <typename Fn>
bool Guarded(const char* operation, Fn&& body) {
  try {
    return body();
  } catch (const CppSQLite3Exception& e) {
    ReportDbError(operation, e.errorMessage());
  } catch (const std::exception& e) {
    ReportDbError(operation, e.what());
  } catch (...) {
    ReportDbError(operation, "unknown exception");
  }
  return false;
}

// An immediate transaction that rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(CppSQLite3DB& db) : db_(db) { db_.execDML("BEGIN IMMEDIATE;"); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (done_) return;
    try {
      db_.execDML("ROLLBACK;");
    } catch (const CppSQLite3Exception& e) {
      ReportDbError("Transaction rollback", e.errorMessage());
    }
  }
  void Commit() {
    db_.execDML("COMMIT;");
    done_ = true;
  }

 private:
  CppSQLite3DB& db_;
  bool done_ = false;
};

// A read transaction around a group of reads: one shared lock and one look at the file
// instead of one per statement. Inside a transaction already, it adds nothing.
class ReadTransaction {
 public:
  explicit ReadTransaction(CppSQLite3DB& db) : db_(db) {
    if (sqlite3_get_autocommit(db_.handle()) == 0) return;
    db_.execDML("BEGIN;");
    open_ = true;
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  ~ReadTransaction() {
    if (!open_ || sqlite3_get_autocommit(db_.handle()) != 0) return;
    try {
      db_.execDML("COMMIT;");
    } catch (const CppSQLite3Exception& e) {
      ReportDbError("Read transaction end", e.errorMessage());
    }
  }

 private:
  CppSQLite3DB& db_;
  bool open_ = false;
};

// Seconds since 1970-01-01 00:00 UTC.
int64_t NowSeconds();

}  // namespace mvrdo::db_internal
