// A thin class layer over the SQLite library: a connection, prepared statements, query
// cursors and one exception type. Every failure throws CppSQLite3Exception; callers catch it
// at their own API edge. Objects are used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// Code used for the layer's own checks (not an SQLite result code).
constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
 public:
  // message: SQLite's text or one of the layer's own texts. The stored message is
  // "<code name>[<code>]: <message>".
  CppSQLite3Exception(int code, const std::string& message);

  int errorCode() const { return code_; }
  const char* errorMessage() const { return message_.c_str(); }

  // "SQLITE_BUSY" for 5 (extended codes by their primary code), "CPPSQLITE_ERROR" for 1000,
  // "UNKNOWN_ERROR" otherwise.
  static const char* errorCodeAsString(int code);

 private:
  int code_;
  std::string message_;
};

class CppSQLite3Query {
 public:
  CppSQLite3Query();
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  ~CppSQLite3Query();

  // True once the cursor is past the last row.
  bool eof() const;
  int numFields() const;
  void nextRow();

  // Columns by 0-based number; NULL reads as 0 or "". A number outside the row throws
  // "Invalid field index requested".
  int getIntField(int field) const;
  int64_t getInt64Field(int field) const;
  const char* getStringField(int field) const;  // UTF-8; valid until the next step
  bool fieldIsNull(int field) const;
  // Column names of the result; fieldIndex gives -1 for a name the result does not have.
  const char* fieldName(int field) const;
  int fieldIndex(const char* name) const;

  void finalize();

 private:
  friend class CppSQLite3DB;
  friend class CppSQLite3Statement;
  // owns_vm: finalize the statement on destruction (else reset it: it belongs to a
  // CppSQLite3Statement that outlives the query).
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* vm, bool eof, bool owns_vm);
  void CheckVm() const;
  void CheckField(int field) const;

  sqlite3* db_ = nullptr;       // borrowed
  sqlite3_stmt* vm_ = nullptr;  // owned when owns_vm_
  bool eof_ = true;
  bool owns_vm_ = false;
  int cols_ = 0;
};

class CppSQLite3Statement {
 public:
  CppSQLite3Statement();
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
  ~CppSQLite3Statement();

  // Parameters by 1-based number. Texts are copied by SQLite.
  void bind(int param, const char* value);
  void bind(int param, const std::string& value) { bind(param, value.c_str()); }
  void bind(int param, int value);
  void bind(int param, int64_t value);
  void bindNull(int param);

  // Runs the statement to its end and returns the number of rows changed; the statement is
  // reset afterwards (bindings stay) so it can run again.
  int execDML();
  // Runs the statement as a query; the query borrows this statement, which must outlive it.
  CppSQLite3Query execQuery();

  void reset();
  void finalize();

 private:
  friend class CppSQLite3DB;
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* vm);
  void CheckDb() const;
  void CheckVm() const;

  sqlite3* db_ = nullptr;       // borrowed
  sqlite3_stmt* vm_ = nullptr;  // owned
};

class CppSQLite3DB {
 public:
  CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  // Closes the connection when still open (errors ignored).
  ~CppSQLite3DB();

  // Opens (creating when missing) the file at a UTF-8 path and applies the busy timeout.
  void open(const char* path);
  // Closes the connection; throws "Unable to close database" when SQLite refuses.
  void close();
  bool isOpen() const { return db_ != nullptr; }

  // Busy locks are waited for up to this many milliseconds (applied now and on open).
  void setBusyTimeout(int milliseconds);

  // Runs statement text without result rows; returns the rows changed by its last statement.
  int execDML(const char* sql);
  // Runs a query whose result is one integer (first column of the first row).
  int execScalar(const char* sql);
  // Runs a query; the query owns its compiled statement.
  CppSQLite3Query execQuery(const char* sql);
  CppSQLite3Statement compileStatement(const char* sql);

  int64_t lastRowId() const;
  sqlite3* handle() const { return db_; }  // borrowed

 private:
  void CheckDb() const;
  sqlite3_stmt* Compile(const char* sql);

  sqlite3* db_ = nullptr;  // owned
  int busy_timeout_ms_ = 60000;
};
