/*
 * Wraps SQLite's C calls so that failures surface as exceptions carrying a code and a text. A
 * connection compiles SQL into a statement handle and gives it either to a query that finalizes it
 * or to a prepared statement that keeps it and lends it to queries. The first step runs before the
 * query object exists, so a new query already stands on its first row or at the end. Statements
 * and queries borrow the connection, so their handles must be finalized before close() can
 * succeed.
 */
#include "platform/sqlite3x/CppSQLite3.h"

#include <sqlite3.h>

#include <utility>

namespace {

const char kNotOpen[] = "Database not open";
const char kNullVm[] = "Null Virtual Machine pointer";
const char kBadField[] = "Invalid field index requested";

[[noreturn]] void ThrowOwn(const char* text) { throw CppSQLite3Exception(CPPSQLITE_ERROR, text); }

// Without a connection there is no specific error text to ask for, so a null db falls back to
// SQLite's generic text for the code.
[[noreturn]] void ThrowSqlite(int code, sqlite3* db) {
  throw CppSQLite3Exception(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

}  // namespace

// ---- CppSQLite3Exception ----

CppSQLite3Exception::CppSQLite3Exception(int code, const std::string& message) : code_(code) {
  // The number in brackets stays the full code while the name comes from its low byte, so 2067
  // gives "SQLITE_CONSTRAINT[2067]: ...".
  message_ = std::string(errorCodeAsString(code)) + "[" + std::to_string(code) + "]: " + message;
}

const char* CppSQLite3Exception::errorCodeAsString(int code) {
  // Tested before the masking below, because 1000 & 0xff is 232, which would come out as
  // "UNKNOWN_ERROR".
  if (code == CPPSQLITE_ERROR) return "CPPSQLITE_ERROR";
  // Extended codes keep their primary code in the low byte: 2067 is 8 * 256 + 19, so it selects
  // SQLITE_CONSTRAINT.
  switch (code == SQLITE_ROW || code == SQLITE_DONE ? code : (code & 0xff)) {
    case SQLITE_OK:
      return "SQLITE_OK";
    case SQLITE_ERROR:
      return "SQLITE_ERROR";
    case SQLITE_INTERNAL:
      return "SQLITE_INTERNAL";
    case SQLITE_PERM:
      return "SQLITE_PERM";
    case SQLITE_ABORT:
      return "SQLITE_ABORT";
    case SQLITE_BUSY:
      return "SQLITE_BUSY";
    case SQLITE_LOCKED:
      return "SQLITE_LOCKED";
    case SQLITE_NOMEM:
      return "SQLITE_NOMEM";
    case SQLITE_READONLY:
      return "SQLITE_READONLY";
    case SQLITE_INTERRUPT:
      return "SQLITE_INTERRUPT";
    case SQLITE_IOERR:
      return "SQLITE_IOERR";
    case SQLITE_CORRUPT:
      return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND:
      return "SQLITE_NOTFOUND";
    case SQLITE_FULL:
      return "SQLITE_FULL";
    case SQLITE_CANTOPEN:
      return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL:
      return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY:
      return "SQLITE_EMPTY";
    case SQLITE_SCHEMA:
      return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG:
      return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT:
      return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH:
      return "SQLITE_MISMATCH";
    case SQLITE_MISUSE:
      return "SQLITE_MISUSE";
    case SQLITE_NOLFS:
      return "SQLITE_NOLFS";
    case SQLITE_AUTH:
      return "SQLITE_AUTH";
    case SQLITE_FORMAT:
      return "SQLITE_FORMAT";
    case SQLITE_RANGE:
      return "SQLITE_RANGE";
    case SQLITE_NOTADB:
      return "SQLITE_NOTADB";
    case SQLITE_NOTICE:
      return "SQLITE_NOTICE";
    case SQLITE_WARNING:
      return "SQLITE_WARNING";
    case SQLITE_ROW:
      return "SQLITE_ROW";
    case SQLITE_DONE:
      return "SQLITE_DONE";
    default:
      return "UNKNOWN_ERROR";
  }
}

// ---- CppSQLite3Query ----

CppSQLite3Query::CppSQLite3Query() = default;

// Expects a statement that has already been stepped once; eof tells whether that step produced a
// row. The column count is known even when there are no rows.
CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* vm, bool eof, bool owns_vm)
    : db_(db), vm_(vm), eof_(eof), owns_vm_(owns_vm), cols_(sqlite3_column_count(vm)) {}

// Clearing the source's vm_ leaves its destructor nothing to do, so the statement is released
// once. Using the source afterwards throws the null-pointer error.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(other.db_),
      vm_(std::exchange(other.vm_, nullptr)),
      eof_(other.eof_),
      owns_vm_(other.owns_vm_),
      cols_(other.cols_) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  // Without this check, self-assignment would release the statement that is about to be kept.
  if (this != &other) {
    finalize();
    db_ = other.db_;
    vm_ = std::exchange(other.vm_, nullptr);
    eof_ = other.eof_;
    owns_vm_ = other.owns_vm_;
    cols_ = other.cols_;
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() { finalize(); }

// Clearing vm_ makes a repeated call do nothing. Afterwards the accessors throw, and so does
// eof(), even though eof_ is set.
void CppSQLite3Query::finalize() {
  if (!vm_) return;
  if (owns_vm_) {
    sqlite3_finalize(vm_);
  } else {
    sqlite3_reset(vm_);  // the statement stays usable for its owner
  }
  vm_ = nullptr;
  eof_ = true;
}

void CppSQLite3Query::CheckVm() const {
  if (!vm_) ThrowOwn(kNullVm);
}

// Past the end there is no current row, so even column 0 is refused. On a row with 4 columns, 0 to
// 3 pass and 4 throws.
void CppSQLite3Query::CheckField(int field) const {
  CheckVm();
  if (eof_ || field < 0 || field >= cols_) ThrowOwn(kBadField);
}

bool CppSQLite3Query::eof() const {
  CheckVm();
  return eof_;
}

int CppSQLite3Query::numFields() const {
  CheckVm();
  return cols_;
}

// Moves to the next row or sets eof_. A failure also sets eof_, so a caller that catches the
// exception cannot read fields from a row that is gone.
void CppSQLite3Query::nextRow() {
  CheckVm();
  const int rc = sqlite3_step(vm_);
  if (rc == SQLITE_ROW) return;
  eof_ = true;
  if (rc == SQLITE_DONE) return;
  // Copied before the reset, because SQLite owns the text and later calls on the connection may
  // overwrite it.
  const std::string message = sqlite3_errmsg(db_);
  sqlite3_reset(vm_);
  throw CppSQLite3Exception(rc, message);
}

int CppSQLite3Query::getIntField(int field) const {
  CheckField(field);
  return sqlite3_column_int(vm_, field);  // NULL reads 0
}

int64_t CppSQLite3Query::getInt64Field(int field) const {
  CheckField(field);
  return sqlite3_column_int64(vm_, field);
}

// SQL NULL comes back from SQLite as a null pointer and is turned into "", so callers that must
// tell NULL from empty text need fieldIsNull().
const char* CppSQLite3Query::getStringField(int field) const {
  CheckField(field);
  const unsigned char* text = sqlite3_column_text(vm_, field);
  return text ? reinterpret_cast<const char*>(text) : "";
}

bool CppSQLite3Query::fieldIsNull(int field) const {
  CheckField(field);
  return sqlite3_column_type(vm_, field) == SQLITE_NULL;
}

// Checks the range without looking at eof_, since column names exist even for a result without
// rows.
const char* CppSQLite3Query::fieldName(int field) const {
  CheckVm();
  if (field < 0 || field >= cols_) ThrowOwn(kBadField);
  const char* name = sqlite3_column_name(vm_, field);
  return name ? name : "";
}

// Names compare without regard to ASCII case, and the first match wins when two columns share a
// name. A null name gives -1.
int CppSQLite3Query::fieldIndex(const char* name) const {
  CheckVm();
  for (int i = 0; i < cols_; ++i) {
    const char* column = sqlite3_column_name(vm_, i);
    if (column && name && sqlite3_stricmp(column, name) == 0) return i;
  }
  return -1;
}

// ---- CppSQLite3Statement ----

CppSQLite3Statement::CppSQLite3Statement() = default;

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* vm) : db_(db), vm_(vm) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : db_(other.db_), vm_(std::exchange(other.vm_, nullptr)) {}

// The old statement is finalized before the new one is taken over, otherwise its handle would leak
// and keep the connection from closing.
CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
  if (this != &other) {
    finalize();
    db_ = other.db_;
    vm_ = std::exchange(other.vm_, nullptr);
  }
  return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() { finalize(); }

// Keeps db_, so a later execDML() or execQuery() passes CheckDb() and reports the null statement
// instead of a closed database.
void CppSQLite3Statement::finalize() {
  if (vm_) sqlite3_finalize(vm_);
  vm_ = nullptr;
}

void CppSQLite3Statement::CheckDb() const {
  if (!db_) ThrowOwn(kNotOpen);
}

void CppSQLite3Statement::CheckVm() const {
  if (!vm_) ThrowOwn(kNullVm);
}

void CppSQLite3Statement::bind(int param, const char* value) {
  CheckVm();
  // A null pointer binds empty text, not SQL NULL; bindNull() is for that. The length -1 reads up
  // to the first zero byte, and SQLITE_TRANSIENT makes SQLite copy the text, so the caller's
  // buffer may go away at once.
  if (sqlite3_bind_text(vm_, param, value ? value : "", -1, SQLITE_TRANSIENT) != SQLITE_OK) {
    ThrowOwn("Error binding string param");
  }
}

void CppSQLite3Statement::bind(int param, int value) {
  CheckVm();
  if (sqlite3_bind_int(vm_, param, value) != SQLITE_OK) ThrowOwn("Error binding int param");
}

void CppSQLite3Statement::bind(int param, int64_t value) {
  CheckVm();
  if (sqlite3_bind_int64(vm_, param, value) != SQLITE_OK) {
    ThrowOwn("Error binding int param");
  }
}

void CppSQLite3Statement::bindNull(int param) {
  CheckVm();
  if (sqlite3_bind_null(vm_, param) != SQLITE_OK) ThrowOwn("Error binding NULL param");
}

// CheckDb() comes first, so a default-constructed statement, which lacks both pointers, reports
// "Database not open".
int CppSQLite3Statement::execDML() {
  CheckDb();
  CheckVm();
  const int rc = sqlite3_step(vm_);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
    const int changed = sqlite3_changes(db_);
    if (sqlite3_reset(vm_) != SQLITE_OK) ThrowSqlite(sqlite3_errcode(db_), db_);
    return changed;
  }
  const std::string message = sqlite3_errmsg(db_);
  // Resets after a failure too, so the statement can be bound and run again once the caller has
  // handled the error.
  sqlite3_reset(vm_);
  throw CppSQLite3Exception(rc, message);
}

// The query gets owns_vm false, so its end only resets the statement. While it stands on a row,
// SQLite refuses new bindings; let the query go out of scope or finalize it before binding again.
CppSQLite3Query CppSQLite3Statement::execQuery() {
  CheckDb();
  CheckVm();
  const int rc = sqlite3_step(vm_);
  if (rc == SQLITE_DONE) return CppSQLite3Query(db_, vm_, true, false);
  if (rc == SQLITE_ROW) return CppSQLite3Query(db_, vm_, false, false);
  const std::string message = sqlite3_errmsg(db_);
  sqlite3_reset(vm_);
  throw CppSQLite3Exception(rc, message);
}

void CppSQLite3Statement::reset() {
  CheckVm();
  if (sqlite3_reset(vm_) != SQLITE_OK) ThrowSqlite(sqlite3_errcode(db_), db_);
}

// ---- CppSQLite3DB ----

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB() {
  if (db_) sqlite3_close(db_);
}

void CppSQLite3DB::open(const char* path) {
  // If the old connection refuses to close, this throws and the old one stays open.
  if (db_) close();
  sqlite3* db = nullptr;
  const int rc = sqlite3_open(path ? path : "", &db);
  if (rc != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);  // sqlite3_open hands out a handle even on failure
    throw CppSQLite3Exception(rc, message);
  }
  db_ = db;
  // The timeout belongs to the connection, so the remembered value has to be set again on each new
  // handle.
  setBusyTimeout(busy_timeout_ms_);
}

void CppSQLite3DB::close() {
  if (!db_) return;
  // SQLite refuses while prepared statements are unfinalized. db_ is kept in that case, so the
  // caller can finalize them and close again.
  if (sqlite3_close(db_) != SQLITE_OK) ThrowOwn("Unable to close database");
  db_ = nullptr;
}

void CppSQLite3DB::setBusyTimeout(int milliseconds) {
  busy_timeout_ms_ = milliseconds;
  if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

void CppSQLite3DB::CheckDb() const {
  if (!db_) ThrowOwn(kNotOpen);
}

// Returns a handle that the caller must finalize or hand to an owning object. Only the first
// statement in sql is compiled; the text after it is ignored.
sqlite3_stmt* CppSQLite3DB::Compile(const char* sql) {
  CheckDb();
  sqlite3_stmt* vm = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql, -1, &vm, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(vm);
    throw CppSQLite3Exception(rc, message);
  }
  if (!vm) ThrowOwn(kNullVm);  // empty text or only a comment
  return vm;
}

int CppSQLite3DB::execDML(const char* sql) {
  CheckDb();
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // The text is allocated by SQLite, so it is copied before being freed.
    const std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw CppSQLite3Exception(rc, message);
  }
  return sqlite3_changes(db_);
}

// The end is tested here so that an empty result gives "Invalid scalar query" rather than the
// field index error. A NULL value reads as 0. The local query finalizes its statement on return or
// throw.
int CppSQLite3DB::execScalar(const char* sql) {
  CppSQLite3Query query = execQuery(sql);
  if (query.eof() || query.numFields() < 1) ThrowOwn("Invalid scalar query");
  return query.getIntField(0);
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql) {
  sqlite3_stmt* vm = Compile(sql);
  const int rc = sqlite3_step(vm);
  if (rc == SQLITE_DONE) return CppSQLite3Query(db_, vm, true, true);
  if (rc == SQLITE_ROW) return CppSQLite3Query(db_, vm, false, true);
  const std::string message = sqlite3_errmsg(db_);
  // No query object owns the handle yet on this path, so it is released by hand.
  sqlite3_finalize(vm);
  throw CppSQLite3Exception(rc, message);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* sql) {
  return CppSQLite3Statement(db_, Compile(sql));
}

int64_t CppSQLite3DB::lastRowId() const {
  CheckDb();
  return sqlite3_last_insert_rowid(db_);
}
