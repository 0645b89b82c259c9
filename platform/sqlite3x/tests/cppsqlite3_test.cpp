/*
 * Exercises the SQLite wrapper against real database files in temporary folders. The fixture gives
 * each of its tests a fresh file with one table, and the tests check values, row counts, cursor
 * ends and connection lifetime through the public classes. Expected failures run through a helper
 * that turns the exception into a code and message pair, so both can be compared exactly. Tests on
 * opening files and on code names do without the fixture.
 */
#include "platform/sqlite3x/CppSQLite3.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/test_support.h"

namespace {

using quenta::test::Narrow;
using quenta::test::ScopedTempDir;

class CppSQLite3Test : public ::testing::Test {
 protected:
  // The constraints on name are there to be violated: the failure test relies on both NOT NULL and
  // UNIQUE.
  void SetUp() override {
    path_ = Narrow(dir_.Join(L"db"));
    db_.open(path_.c_str());
    db_.execDML(
        "create table t(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, n INTEGER, big "
        "INTEGER);");
  }
  // Members are destroyed in reverse order, so db_ closes its connection before dir_ is destroyed.
  ScopedTempDir dir_;
  std::string path_;
  CppSQLite3DB db_;
};

// Runs fn and returns the exception it threw (code -1 when none).
template <typename Fn>
std::pair<int, std::string> Catch(Fn fn) {
  // Only the wrapper's exception type is caught; anything else passes through and fails the test.
  // The message is copied into the pair, because the exception does not outlive the handler.
  try {
    fn();
  } catch (const CppSQLite3Exception& e) {
    return {e.errorCode(), e.errorMessage()};
  }
  return {-1, ""};
}

TEST_F(CppSQLite3Test, BoundValuesRoundTripAndNullsReadAsZeroOrEmpty) {
  CppSQLite3Statement insert = db_.compileStatement("insert into t(name,n,big) values(?,?,?);");
  // Quote and semicolon show that bound text is stored as data and not parsed as SQL.
  insert.bind(1, "a'b; drop table t;--");
  insert.bind(2, -7);
  // Needs more than 32 bits, so a path that narrowed the value to int would be noticed.
  insert.bind(3, int64_t{0x123456789AB});
  EXPECT_EQ(1, insert.execDML());
  // The statement is reset after the step: it runs again with new values.
  insert.bind(1, std::string("\xE4\xB8\xAD\xE6\x96\x87"));
  insert.bindNull(2);
  insert.bindNull(3);
  EXPECT_EQ(1, insert.execDML());
  db_.execDML("insert into t(id,name) values(10,'x')");

  // The first two rows get ids 1 and 2 from SQLite, so ordering by id puts the explicit 10 last.
  CppSQLite3Query q = db_.execQuery("select name,n,big,id from t order by id");
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(4, q.numFields());
  EXPECT_STREQ("a'b; drop table t;--", q.getStringField(0));
  EXPECT_EQ(-7, q.getIntField(1));
  EXPECT_EQ(0x123456789ABLL, q.getInt64Field(2));
  q.nextRow();
  EXPECT_STREQ("\xE4\xB8\xAD\xE6\x96\x87", q.getStringField(0));
  EXPECT_TRUE(q.fieldIsNull(1));
  EXPECT_EQ(0, q.getIntField(1));
  EXPECT_EQ(0, q.getInt64Field(2));
  q.nextRow();
  EXPECT_EQ(10, q.getIntField(3));
  EXPECT_STREQ("", q.getStringField(2));  // NULL text reads empty
  // Steps past the third and last row, which sets the end flag instead of throwing.
  q.nextRow();
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(3, db_.execScalar("select count(*) from t;"));
}

TEST_F(CppSQLite3Test, ExecDmlReturnsRowsChanged) {
  db_.execDML("insert into t(name,n) values('a',1),('b',1),('c',2)");
  EXPECT_EQ(2, db_.execDML("update t set n=5 where n=1"));
  CppSQLite3Statement del = db_.compileStatement("delete from t where n=?");
  del.bind(1, 5);
  EXPECT_EQ(2, del.execDML());
  // The binding survives the reset, so this run again looks for n=5, but the first run already
  // deleted both such rows.
  EXPECT_EQ(0, del.execDML());
}

TEST_F(CppSQLite3Test, StatementQueryCanRunRepeatedly) {
  db_.execDML("insert into t(name,n) values('a',1),('b',2)");
  CppSQLite3Statement st = db_.compileStatement("select n from t where name=?");
  for (auto [name, n] : {std::pair<const char*, int>{"a", 1}, {"b", 2}}) {
    // Works on the second pass only because q was destroyed at the end of the first, which reset
    // the statement; SQLite rejects a binding while a row is still current.
    st.bind(1, name);
    CppSQLite3Query q = st.execQuery();
    ASSERT_FALSE(q.eof()) << name;
    EXPECT_EQ(n, q.getIntField(0)) << name;
  }
  st.bind(1, "none");
  EXPECT_TRUE(st.execQuery().eof());
}

TEST_F(CppSQLite3Test, FailuresThrowWithCodeNameAndMessage) {
  // Seeds the row that the "unique" case collides with.
  db_.execDML("insert into t(name) values('a')");
  struct Case {
    const char* label;
    std::function<void()> fn;
    int code;
    std::string message;
  };
  // Codes 19 and 1 come from SQLite with its own text, while 1000 marks checks made by the
  // wrapper. In "read past end" column 0 exists, but the result has no row, so the same index
  // error is expected. The last case has neither connection nor statement and shows that the
  // connection is checked first.
  const Case cases[] = {
      {"unique", [&] { db_.execDML("insert into t(name) values('a')"); }, 19,
       "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.name"},
      {"not null via statement",
       [&] {
         CppSQLite3Statement s = db_.compileStatement("insert into t(n) values(?)");
         s.bind(1, 1);
         s.execDML();
       },
       19, "SQLITE_CONSTRAINT[19]: NOT NULL constraint failed: t.name"},
      {"syntax", [&] { db_.compileStatement("selec 1"); }, 1,
       "SQLITE_ERROR[1]: near \"selec\": syntax error"},
      {"no such column", [&] { db_.execQuery("select * from t order by nope"); }, 1,
       "SQLITE_ERROR[1]: no such column: nope"},
      {"field index", [&] { db_.execQuery("select id from t").getIntField(1); }, 1000,
       "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
      {"negative index", [&] { db_.execQuery("select id from t").getStringField(-1); }, 1000,
       "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
      {"read past end", [&] { db_.execQuery("select id from t where 0").getIntField(0); }, 1000,
       "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
      {"scalar without rows", [&] { db_.execScalar("select id from t where 0"); }, 1000,
       "CPPSQLITE_ERROR[1000]: Invalid scalar query"},
      {"bind out of range", [&] { db_.compileStatement("select ?").bind(2, "x"); }, 1000,
       "CPPSQLITE_ERROR[1000]: Error binding string param"},
      {"bind int out of range", [&] { db_.compileStatement("select ?").bind(3, 1); }, 1000,
       "CPPSQLITE_ERROR[1000]: Error binding int param"},
      {"empty statement", [&] { CppSQLite3Statement().execDML(); }, 1000,
       "CPPSQLITE_ERROR[1000]: Database not open"},
  };
  for (const Case& c : cases) {
    // A case that throws nothing yields code -1, which matches no expected code and so fails under
    // its label.
    auto [code, message] = Catch(c.fn);
    EXPECT_EQ(c.code, code) << c.label;
    EXPECT_EQ(c.message, message) << c.label;
  }
}

TEST_F(CppSQLite3Test, ClosedConnectionReportsNotOpen) {
  db_.close();
  EXPECT_FALSE(db_.isOpen());
  // All four calls reach the same connection check: execDML() directly, the others through
  // Compile().
  for (auto fn : std::initializer_list<std::function<void()>>{
           [&] { db_.execDML("select 1"); }, [&] { db_.execScalar("select 1"); },
           [&] { db_.compileStatement("select 1"); }, [&] { db_.execQuery("select 1"); }}) {
    auto [code, message] = Catch(fn);
    EXPECT_EQ(1000, code);
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Database not open", message);
  }
  db_.close();  // closing twice is harmless
  // Reopen: the rows written before are there.
  db_.open(path_.c_str());
  // No rows were inserted in this test, so 0 is right; that the query runs at all shows the table
  // was kept in the file.
  EXPECT_EQ(0, db_.execScalar("select count(*) from t"));
}

TEST_F(CppSQLite3Test, CloseRefusedWhileStatementLives) {
  // A compiled statement is enough to block closing, even though it is never stepped.
  CppSQLite3Statement st = db_.compileStatement("select 1");
  auto [code, message] = Catch([&] { db_.close(); });
  EXPECT_EQ(1000, code);
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Unable to close database", message);
  // The refused close left the connection open, so finalizing the statement lets the second
  // attempt succeed.
  st.finalize();
  db_.close();
  EXPECT_FALSE(db_.isOpen());
}

TEST_F(CppSQLite3Test, BusyLockFailsAfterTimeout) {
  CppSQLite3DB other;
  // Set before open() on purpose: the value must be remembered and applied to the connection
  // opened next.
  other.setBusyTimeout(200);
  other.open(path_.c_str());
  // Takes the write lock at once without changing anything, so the other connection's insert has
  // to wait.
  db_.execDML("BEGIN IMMEDIATE");
  const DWORD start = GetTickCount();
  auto [code, message] = Catch([&] { other.execDML("insert into t(name) values('z')"); });
  // Unsigned subtraction stays right even if the tick counter wraps between the two readings.
  const DWORD waited = GetTickCount() - start;
  EXPECT_EQ(5, code);
  EXPECT_EQ(0u, message.find("SQLITE_BUSY[5]: ")) << message;
  // The bound lies below the 200 ms timeout to leave room for the coarse steps of the tick
  // counter.
  EXPECT_GE(waited, 150u);
  db_.execDML("COMMIT");
  // After the commit releases the lock, the same insert succeeds on the connection that had timed
  // out.
  EXPECT_EQ(1, other.execDML("insert into t(name) values('z')"));
}

TEST(CppSQLite3OpenTest, NotADatabaseFails) {
  ScopedTempDir dir;
  // The file has content without a valid SQLite header; an empty file would be accepted as a new
  // database.
  ASSERT_TRUE(quenta::test::WriteFileBytes(dir.Join(L"junk"), std::string(4096, 'x')));
  CppSQLite3DB db;
  const std::string path = Narrow(dir.Join(L"junk"));
  // Opening is lazy in SQLite; the first statement finds the file is no database.
  auto [code, message] = Catch([&] {
    db.open(path.c_str());
    db.execScalar("select count(*) from sqlite_master");
  });
  EXPECT_EQ(26, code);
  EXPECT_EQ(0u, message.find("SQLITE_NOTADB[26]: ")) << message;

  auto missing = Catch([&] {
    CppSQLite3DB db2;
    // SQLite creates a missing file but not missing folders, so here open() itself fails.
    db2.open(Narrow(dir.Join(L"no\\such\\folder\\db")).c_str());
  });
  EXPECT_EQ(14, missing.first);
  EXPECT_EQ(0u, missing.second.find("SQLITE_CANTOPEN[14]: ")) << missing.second;
}

TEST(CppSQLite3ExceptionTest, CodeNames) {
  EXPECT_STREQ("SQLITE_BUSY", CppSQLite3Exception::errorCodeAsString(5));
  // 2067 is 8 * 256 + 19, an extended code named after its primary code 19.
  EXPECT_STREQ("SQLITE_CONSTRAINT", CppSQLite3Exception::errorCodeAsString(2067));  // UNIQUE
  EXPECT_STREQ("SQLITE_DONE", CppSQLite3Exception::errorCodeAsString(101));
  EXPECT_STREQ("CPPSQLITE_ERROR", CppSQLite3Exception::errorCodeAsString(1000));
  EXPECT_STREQ("UNKNOWN_ERROR", CppSQLite3Exception::errorCodeAsString(99));
}

}  // namespace

namespace {

TEST_F(CppSQLite3Test, FieldNamesAndIndexes) {
  db_.execDML("insert into t(name) values('a')");
  CppSQLite3Query q = db_.execQuery("select * from t");
  EXPECT_STREQ("name", q.fieldName(1));
  // Columns follow the table definition: id 0, name 1, n 2, big 3.
  EXPECT_EQ(3, q.fieldIndex("big"));
  EXPECT_EQ(2, q.fieldIndex("N"));  // SQLite names compare without ASCII case
  EXPECT_EQ(-1, q.fieldIndex("missing"));
}

}  // namespace
