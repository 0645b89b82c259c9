/*
 * Checks what DBInterface_Imple::Init does to a database file: it creates the schema in a new
 * file, adds missing columns and tables to an old one, and rolls everything back when a step
 * fails. The tests prepare files through RawDb, run Init on them, then read the schema back
 * through RawDb, so results are judged from the file and not from the class under test.
 * ErrorRecorder captures the reported errors, and one test follows them into a real log file.
 * Further tests cover a closed connection, dropping a table and the shared instance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/log/mvutil_log.h"
#include "rdo/session_store/db_interface.h"
#include "rdo/session_store/server_history.h"
#include "rdo/session_store/tests/db_test_util.h"

namespace mvrdo {
namespace {

using quenta::test::Narrow;
using quenta::test::ScopedTempDir;
using testing::ErrorRecorder;
using testing::RawDb;

// name|type|notnull|default|pk for each column of a table.
std::vector<std::string> Columns(RawDb& raw, const std::string& table) {
  std::vector<std::string> out;
  for (auto& r : raw.Rows("PRAGMA table_info(" + table + ")")) {
    out.push_back(r[1] + "|" + r[2] + "|" + r[3] + "|" + r[4] + "|" + r[5]);
  }
  return out;
}

// The server table's columns in the first version of the file, before any upgrade.
const std::vector<std::string> kFirstServerColumns = {"id",
                                                      "outnet_ip",
                                                      "innet_ip",
                                                      "nick",
                                                      "acc",
                                                      "pwd",
                                                      "ostype",
                                                      "port",
                                                      "protocol",
                                                      "enable_share_disk",
                                                      "enable_remember_psw",
                                                      "last_login_dtime",
                                                      "update_dtime"};

// The first 13 entries are the columns of kFirstServerColumns, and the last seven are those an
// upgrade adds. A NULL cell reads as the text NULL, so a column without a default and one declared
// DEFAULT NULL look the same here.
const std::vector<std::string> kServerColumns = {
    "id|INTEGER|1|NULL|1",
    "outnet_ip|TEXT|1|NULL|0",
    "innet_ip|TEXT|0|NULL|0",
    "nick|TEXT|0|NULL|0",
    "acc|TEXT|1|NULL|0",
    "pwd|TEXT|0|NULL|0",
    "ostype|INTEGER|1|NULL|0",
    "port|INTEGER|1|NULL|0",
    "protocol|INTEGER|1|NULL|0",
    "enable_share_disk|INTEGER|0|NULL|0",
    "enable_remember_psw|INTEGER|0|NULL|0",
    "last_login_dtime|INTEGER|1|NULL|0",
    "update_dtime|INTEGER|1|NULL|0",
    "resolution_width|INTEGER|0|NULL|0",
    "resolution_height|INTEGER|0|NULL|0",
    "key_path|TEXT|0|NULL|0",
    "nSave_1|INTEGER|0|NULL|0",
    "nSave_2|INTEGER|0|NULL|0",
    "vncpwd|TEXT|0|NULL|0",
    "vncport|INTEGER|0|NULL|0",
};

// The t_servhist of the first version: 13 columns.
const char kLegacy13[] =
    "CREATE TABLE t_servhist([id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,"
    "[outnet_ip] TEXT NOT NULL UNIQUE,[innet_ip] TEXT DEFAULT NULL,[nick] TEXT DEFAULT NULL,"
    "[acc] TEXT NOT NULL,[pwd] TEXT DEFAULT NULL,[ostype] INTEGER NOT NULL,[port] INTEGER NOT NULL,"
    "[protocol] INTEGER NOT NULL,[enable_share_disk] INTEGER DEFAULT NULL,"
    "[enable_remember_psw] INTEGER DEFAULT NULL,[last_login_dtime] INTEGER NOT NULL,"
    "[update_dtime] INTEGER NOT NULL%s);"
    "INSERT INTO t_servhist(outnet_ip,acc,ostype,port,protocol,last_login_dtime,update_dtime)"
    " VALUES('10.0.0.1','root',2,22,4,5,6);";

std::string Legacy(const std::string& extra) {
  std::string sql = kLegacy13;
  sql.replace(sql.find("%s"), 2, extra);
  return sql;
}

// gtest builds a new fixture for each test, so each one starts with its own empty directory and no
// database file.
class SchemaTest : public ::testing::Test {
 protected:
  std::string DbPath() { return Narrow(dir_.Join(L"rdo")); }
  ScopedTempDir dir_;
};

// Compares names, types, NOT NULL flags, defaults and key flags in column order, so moving a
// column fails the test just as dropping one does. For the SSH table only names and types are
// compared.
TEST_F(SchemaTest, FreshFileGetsAllTablesAndOneIndex) {
  DBInterface_Imple db;
  ASSERT_TRUE(db.Init(DbPath()));
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(dir_.Join(L"rdo").c_str()));
  RawDb raw(DbPath());
  EXPECT_EQ(kServerColumns, Columns(raw, "t_servhist"));
  EXPECT_EQ((std::vector<std::string>{
                "id|INTEGER|1|NULL|1", "outnet_ip|TEXT|1|NULL|0",
                "enable_share_disk|INTEGER|0|NULL|0", "resolution_width|INTEGER|0|NULL|0",
                "resolution_height|INTEGER|0|NULL|0", "grey_value|INTEGER|0|NULL|0",
                "combination_key_mode|INTEGER|0|NULL|0", "retry_count|INTEGER|0|NULL|0",
                "display_mark|INTEGER|0|NULL|0", "fun_mark|INTEGER|0|NULL|0"}),
            Columns(raw, "t_rdoservhist"));
  // The names in table order; the loop below derives the expected type from each name.
  const char* ssh[] = {"id",
                       "outnet_ip",
                       "key_path",
                       "password",
                       "null_page_time",
                       "net_type",
                       "agent_type",
                       "agent_ip",
                       "agent_port",
                       "agent_acc",
                       "agent_pwd",
                       "telnet_mode",
                       "rlogin_acc",
                       "com_name",
                       "com_port",
                       "com_baud_rate",
                       "com_data_bit",
                       "com_stop_bit",
                       "com_parity",
                       "com_flow_control",
                       "display_mark",
                       "fun_mark"};
  auto ssh_columns = raw.Rows("PRAGMA table_info(t_sshservhist)");
  // Must stop the test on a mismatch, since the loop indexes 22 rows.
  ASSERT_EQ(22u, ssh_columns.size());
  for (size_t i = 0; i < 22; ++i) {
    EXPECT_EQ(ssh[i], ssh_columns[i][1]) << i;
    // "agent_pwd" is caught by the "pwd" search, while "password" does not contain those letters
    // and needs its own comparison. Names not matched here, such as "com_port", are expected to be
    // INTEGER.
    const bool text = std::string(ssh[i]).find("pwd") != std::string::npos ||
                      std::string(ssh[i]) == "password" || std::string(ssh[i]) == "key_path" ||
                      std::string(ssh[i]) == "agent_ip" || std::string(ssh[i]) == "agent_acc" ||
                      std::string(ssh[i]) == "rlogin_acc" || std::string(ssh[i]) == "com_name" ||
                      std::string(ssh[i]) == "outnet_ip";
    EXPECT_EQ(text ? "TEXT" : "INTEGER", ssh_columns[i][2]) << ssh[i];
  }
  EXPECT_EQ((std::vector<std::string>{
                "id|INTEGER|1|NULL|1", "server_type|INTEGER|0|NULL|0", "outnet_ip|TEXT|1|NULL|0",
                "password|TEXT|0|NULL|0", "net_corsur_type|INTEGER|0|NULL|0",
                "local_corsur_type|INTEGER|0|NULL|0", "decode_type|INTEGER|0|NULL|0",
                "display_mark|INTEGER|0|NULL|0", "fun_mark|INTEGER|0|NULL|0"}),
            Columns(raw, "t_vncservhist"));
  EXPECT_EQ((std::vector<std::string>{"id|INTEGER|1|NULL|1", "search_text|TEXT|0|NULL|0",
                                      "show_text|TEXT|0|NULL|0", "show_icon|TEXT|0|NULL|0",
                                      "last_login_dtime|INTEGER|1|NULL|0",
                                      "update_dtime|INTEGER|1|NULL|0"}),
            Columns(raw, "t_searchservhlist"));
  // One index of that name, on the server table.
  EXPECT_EQ(
      (std::vector<std::vector<std::string>>{{"t_servhist"}}),
      raw.Rows("select tbl_name from sqlite_master where type='index' and name='outnet_ip_idx'"));
  // AUTOINCREMENT on the two tables that have it.
  EXPECT_EQ("2", raw.Scalar("select count(*) from sqlite_master where sql like '%AUTOINCREMENT%'"));
  EXPECT_TRUE(db.Close());
}

// Runs Init on old server tables that already have none or some of the later columns. SQLite
// appends added columns at the end, so the expected order is the 13 old columns, then the extras
// the file already had, then the missing ones in upgrade order.
TEST_F(SchemaTest, LegacyUpgradeMatrix) {
  struct Case {
    const char* label;
    std::string setup;
    std::vector<std::string> expected_order;  // column names after the upgrade
  };
  const std::vector<std::string>& base13 = kFirstServerColumns;
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> all = base13;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // This is also the order in which the upgrade adds them. A file that already has the two VNC
  // columns therefore gets the other five after them, in the same relative order.
  const std::vector<std::string> added = {"resolution_width", "resolution_height", "key_path",
                                          "nSave_1",          "nSave_2",           "vncpwd",
                                          "vncport"};
  // SQLite compares column names without regard to case. RESOLUTION_WIDTH thus counts as present
  // and keeps its spelling, and adding resolution_width beside it would fail as a duplicate.
  const Case cases[] = {
      {"13 columns", Legacy(""), with(added)},
      {"resolution group, no vnc",
       Legacy(",[resolution_width] INTEGER,[resolution_height] INTEGER,[key_path] TEXT,"
              "[nSave_1] INTEGER,[nSave_2] INTEGER"),
       with(added)},
      {"vnc, no resolution group", Legacy(",[vncpwd] TEXT,[vncport] INTEGER"),
       with({"vncpwd", "vncport", "resolution_width", "resolution_height", "key_path", "nSave_1",
             "nSave_2"})},
      // An earlier upgrade stopped after nSave_1: every column still missing is added.
      {"partial group with nSave_1", Legacy(",[nSave_1] INTEGER"),
       with({"nSave_1", "resolution_width", "resolution_height", "key_path", "nSave_2", "vncpwd",
             "vncport"})},
      {"column names in other case", Legacy(",[RESOLUTION_WIDTH] INTEGER"),
       with({"RESOLUTION_WIDTH", "resolution_height", "key_path", "nSave_1", "nSave_2", "vncpwd",
             "vncport"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A directory for each case keeps one case's upgraded file from being the next one's starting
    // point.
    ScopedTempDir dir;
    const std::string path = Narrow(dir.Join(L"rdo"));
    {
      // The block ends this RawDb before Init opens the same file.
      RawDb raw(path);
      ASSERT_EQ("", raw.Exec(c.setup));
    }
    {
      ErrorRecorder errors;
      DBInterface_Imple db;
      EXPECT_TRUE(db.Init(path)) << errors.All();
      EXPECT_TRUE(db.Close());
    }
    RawDb raw(path);
    std::vector<std::string> names;
    for (auto& r : raw.Rows("PRAGMA table_info(t_servhist)")) {
      names.push_back(r[1]);
      // std::find is case-sensitive, so RESOLUTION_WIDTH skips this check, as nSave_1 does by the
      // explicit test. Columns that the old file declared itself do pass through it; they have no
      // default either.
      if (std::find(added.begin(), added.end(), r[1]) != added.end() && r[1] != "nSave_1") {
        // Added columns: the declared type and a NULL default.
        EXPECT_EQ(r[1] == "key_path" || r[1] == "vncpwd" ? "TEXT" : "INTEGER", r[2]) << r[1];
        EXPECT_EQ("NULL", r[4]) << r[1];
      }
    }
    EXPECT_EQ(c.expected_order, names);
    // The old row survives, reading NULL in the new columns.
    EXPECT_EQ("NULL", raw.Scalar("select vncport from t_servhist where outnet_ip='10.0.0.1'"));
    // Needs no where clause, since the setup script inserted just one row.
    EXPECT_EQ("root", raw.Scalar("select acc from t_servhist"));
    EXPECT_EQ("1", raw.Scalar("select count(*) from sqlite_master where name='t_searchservhlist'"));
    EXPECT_EQ("1", raw.Scalar("select count(*) from sqlite_master where name='t_vncservhist'"));

    // A second start changes nothing in the schema.
    const std::string version = raw.Scalar("PRAGMA schema_version");
    DBInterface_Imple again;
    EXPECT_TRUE(again.Init(path));
    EXPECT_TRUE(again.Close());
    // SQLite raises schema_version with every schema change. An equal value shows that the second
    // Init changed no table or index, which comparing column lists alone would not prove.
    EXPECT_EQ(version, raw.Scalar("PRAGMA schema_version"));
  }
}

// Covers two failures: one where the server table's name is taken by a view, and one at the last
// step, after real changes were made. Both must leave the file as it was and report a single
// error.
TEST_F(SchemaTest, FailedUpgradeChangesNothingAndIsReported) {
  // A view in the server table's place: the index cannot be made, the upgrade stops.
  {
    RawDb raw(DbPath());
    ASSERT_EQ("", raw.Exec("CREATE VIEW t_servhist AS SELECT 1 AS id;"));
  }
  ErrorRecorder errors;
  errors.Clear();
  DBInterface_Imple db;
  EXPECT_FALSE(db.Init(DbPath()));
  // One failed upgrade gives one line, not one for each statement. The assert also protects the
  // access to Lines()[0] below.
  ASSERT_EQ(1u, errors.Lines().size()) << errors.All();
  EXPECT_NE(std::string::npos, errors.Lines()[0].find("UpgradeSchema: SQLITE_ERROR[1]: "))
      << errors.Lines()[0];
  RawDb raw(DbPath());
  // Rolled back: none of the other tables was left behind.
  EXPECT_EQ("0", raw.Scalar("select count(*) from sqlite_master where type='table'"));
  // The connection stays open for what can still work.
  SearchHistoryEntry entry;
  // The search table does not exist after the rollback, so the lookup has to answer false, and an
  // exception leaving it would fail the test.
  EXPECT_FALSE(db.GetSearchEntry("x", entry));
  EXPECT_TRUE(db.Close());

  // The last step fails after the upgrade has created tables and added columns: all of it is
  // rolled back, and the next start (the obstacle gone) upgrades the file whole.
  SCOPED_TRACE("rollback after a partial upgrade");
  // A new directory is needed because the first file still holds the view.
  ScopedTempDir dir;
  const std::string path = Narrow(dir.Join(L"rdo"));
  {
    RawDb legacy(path);
    // An index holding the search table's name: every step before the search table succeeds.
    ASSERT_EQ("", legacy.Exec(Legacy("") + "CREATE INDEX t_searchservhlist ON t_servhist(nick);"));
  }
  const std::vector<std::string>& before = kFirstServerColumns;
  auto column_names = [](RawDb& file) {
    std::vector<std::string> names;
    for (auto& r : file.Rows("PRAGMA table_info(t_servhist)")) names.push_back(r[1]);
    return names;
  };
  {
    // Drops the lines from the first half, so that the count below covers this Init alone.
    errors.Clear();
    DBInterface_Imple partial;
    EXPECT_FALSE(partial.Init(path));
    ASSERT_EQ(1u, errors.Lines().size()) << errors.All();
    // Tables and indexes share one set of names in SQLite. The message naming t_searchservhlist
    // shows that the upgrade got as far as the search table and did not stop at an earlier step.
    EXPECT_NE(std::string::npos,
              errors.Lines()[0].find("UpgradeSchema: SQLITE_ERROR[1]: there is already an index "
                                     "named t_searchservhlist"))
        << errors.Lines()[0];
    EXPECT_TRUE(partial.Close());
  }
  {
    RawDb after(path);
    // Read through a separate connection after the failed one was closed, so this is what the file
    // holds and not a pending state.
    EXPECT_EQ(before, column_names(after)) << "columns added by the failed upgrade stayed";
    // group_concat joins the table names into one string, so any extra table would change it. The
    // sqlite_ names are left out because AUTOINCREMENT makes SQLite create sqlite_sequence by
    // itself.
    EXPECT_EQ("t_servhist", after.Scalar("select group_concat(name) from sqlite_master where "
                                         "type='table' and name not like 'sqlite_%'"))
        << "tables created by the failed upgrade stayed";
    EXPECT_EQ("root", after.Scalar("select acc from t_servhist where outnet_ip='10.0.0.1'"));
    // With the index gone the name is free, and the next Init can run the same upgrade from the
    // start.
    ASSERT_EQ("", after.Exec("DROP INDEX t_searchservhlist;"));
  }
  DBInterface_Imple again;
  EXPECT_TRUE(again.Init(path));
  EXPECT_TRUE(again.Close());
  RawDb upgraded(path);
  // 13 old columns plus seven added ones give 20.
  EXPECT_EQ(kServerColumns.size(), column_names(upgraded).size());
  EXPECT_EQ("1",
            upgraded.Scalar("select count(*) from sqlite_master where name='t_searchservhlist'"));
}

// The two halves differ in what is wrong: first the file's content, then a good file whose
// connection has been closed.
TEST_F(SchemaTest, NotADatabaseAndClosedConnectionFail) {
  // An SQLite file begins with a fixed header text. 2048 bytes of "Q" lack it, so SQLite answers
  // SQLITE_NOTADB once it reads the file.
  ASSERT_TRUE(quenta::test::WriteFileBytes(dir_.Join(L"rdo"), std::string(2048, 'Q')));
  ErrorRecorder errors;
  errors.Clear();
  DBInterface_Imple db;
  EXPECT_FALSE(db.Init(DbPath()));
  EXPECT_NE(std::string::npos, errors.All().find("SQLITE_NOTADB[26]")) << errors.All();

  ScopedTempDir other;
  DBInterface_Imple good;
  ASSERT_TRUE(good.Init(Narrow(other.Join(L"rdo"))));
  EXPECT_TRUE(good.Close());
  errors.Clear();
  std::vector<SearchHistoryEntry> list;
  // Both calls must turn the wrapper's exception into false. Code 1000 is the wrapper's own and
  // not an SQLite result: no statement reaches SQLite without an open database.
  EXPECT_FALSE(good.LoadSearchHistory(list));
  EXPECT_FALSE(good.CreateTables());
  EXPECT_NE(std::string::npos,
            errors.All().find("LoadSearchHistory: CPPSQLITE_ERROR[1000]: Database not open"))
      << errors.All();
}

// Failures go to the "error" logger with SQLite's message.
TEST_F(SchemaTest, FailuresAreWrittenToTheErrorLogger) {
  // The log gets a directory of its own, apart from the database file in dir_.
  ScopedTempDir logs;
  mvutil_init_log();
  // The logger is created first, since the two option calls below address it by name.
  ASSERT_TRUE(mvutil_create_logger("error", true, ns_mvutil::kLogText));
  mvutil_set_log_options("error", true, ns_mvutil::kOutFile, false, false, false, false, nullptr);
  mvutil_set_log_file_options("error", true, true, false, Narrow(logs.path()).c_str(), "error.log");
  {
    // The block ends the database object while the logger is still running.
    DBInterface_Imple db;
    ASSERT_TRUE(db.Init(DbPath()));
    ServerHistoryEntry twice;
    // Makes the record that GetServerData reads from; without it the pointer used below would be
    // null. The 1 passed as ostype only picks the class, and the entry's own ostype stays 0.
    twice.CreateRecord(1, 1);
    twice.GetServerData()->outnet_ip = "10.0.0.9";
    twice.GetServerData()->acc = "a";
    ASSERT_TRUE(db.InsertServer(twice));
    // The same entry again has the same outnet_ip, which the table's UNIQUE rule refuses. The
    // failure comes back as false and leaves its text in the log.
    EXPECT_FALSE(db.InsertServer(twice));
  }
  // Logging ends before the file is read, so the check does not depend on when lines are written
  // out.
  mvutil_uninit_log();
  const std::string log = quenta::test::ReadFileBytes(logs.Join(L"error.log"));
  EXPECT_NE(std::string::npos,
            log.find("session store: InsertServer: SQLITE_CONSTRAINT[19]: UNIQUE constraint "
                     "failed: t_servhist.outnet_ip"))
      << log;
}

// Shows that the drop fails when "tab" is missing, yet leaves the connection usable: the table is
// then created over that same connection and dropped by a second call.
TEST_F(SchemaTest, DropLegacyTable) {
  DBInterface_Imple db;
  ASSERT_TRUE(db.Init(DbPath()));
  EXPECT_FALSE(db.DropLegacyTable(DbPath()));  // no table "tab"
  EXPECT_TRUE(db.connection().isOpen());
  db.connection().execDML("create table tab(x)");
  EXPECT_TRUE(db.DropLegacyTable(DbPath()));
  RawDb raw(DbPath());
  // Looks for both names, so that a drop which removed more than "tab" would be noticed.
  EXPECT_EQ("0", raw.Scalar("select count(*) from sqlite_master where name='tab'"));
  EXPECT_EQ("1", raw.Scalar("select count(*) from sqlite_master where name='t_servhist'"));
}

// Compares addresses only. Init is not called, so the test needs no database file.
TEST(DbInterfaceTest, ProcessWideInstanceIsOneObject) {
  DBInterface_Imple* first = GetDBInterface();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, GetDBInterface());
}

}  // namespace
}  // namespace mvrdo
