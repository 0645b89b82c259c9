/*
 * Runs the server history store against a real SQLite file in a temporary directory and checks it
 * from two sides. MakeServer fills an entry, DBInterface_Imple writes it, and a second raw
 * connection reads the tables directly, so a mistake shared by the store's writer and reader still
 * shows. A server is spread over t_servhist and the per-protocol tables, tied together by
 * outnet_ip and id. InsertServer leaves the entry's id at -1, so a test that goes on to
 * UpdateServer first takes the id from a stored row. The later tests cover copies, older table
 * layouts and use from two threads.
 */
#include "rdo/session_store/server_history.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rdo/session_store/db_interface.h"
#include "rdo/session_store/tests/counted_com.h"
#include "rdo/session_store/tests/db_test_util.h"

namespace mvrdo {
namespace {

using quenta::test::Narrow;
using quenta::test::ScopedTempDir;
using testing::ErrorRecorder;
using testing::RawDb;
using Row = std::vector<std::string>;

// An entry of the given kind with distinct values in every stored field; `n` varies them.
ServerHistoryEntry MakeServer(int protocol, int ostype, const std::string& ip, int n = 0) {
  // The record class follows from protocol and ostype together, so the blocks below ask which
  // parts exist instead of testing the protocol. Protocol 2 with ostype 1, for example, fills the
  // RDP part and the VNC part.
  ServerHistoryEntry e;
  e.ostype = ostype;
  // A new entry has a null record, so this has to come before GetServerData and the writes through
  // base.
  e.CreateRecord(protocol, ostype);
  CBaseServerData* base = e.GetServerData();
  base->outnet_ip = ip;
  base->innet_ip = "192.168.1." + std::to_string(10 + n);
  base->nick = "nick" + std::to_string(n);
  base->acc = "acc" + std::to_string(n);
  base->SetPassword("pw" + std::to_string(n));
  base->port = 3000 + n;
  base->options = 0x13;  // remember, share disks, keep VNC password
  // Both times lie above 32 bits. If a column or a bind cut them to 32 bits, only n would be left
  // and the round trip would fail.
  base->last_login_dtime = 0x100000000LL + n;
  base->update_dtime = 0x200000000LL + n;
  if (CRdoServerData* rdp = e.GetRdpData()) {
    // The small numbers differ from field to field so that two swapped columns change the result.
    rdp->resolution_width = 85;
    rdp->resolution_height = 86;
    rdp->grey_value = 11;
    rdp->combination_key_mode = 12;
    rdp->retry_count = 13;
    rdp->display_mark = 14;
    rdp->fun_mark = 15;
  }
  if (CSshServerData* ssh = e.GetSshData()) {
    ssh->key_path = "C:\\keys\\id" + std::to_string(n);
    ssh->SetKeyPassword("kp" + std::to_string(n));
    ssh->null_page_time = 21;
    ssh->net_type = 2;
    ssh->agent_type = 3;
    ssh->agent_ip = "10.9.9.9";
    ssh->agent_port = 1080;
    ssh->agent_acc = "proxyuser";
    ssh->SetAgentPassword("proxypw");
    ssh->telnet_mode = 1;
    ssh->rlogin_acc = "rl";
    ssh->com_name = "COM3";
    ssh->com_port = 31;
    ssh->com_baud_rate = 32;
    ssh->com_data_bit = 33;
    ssh->com_stop_bit = 34;
    ssh->com_parity = 35;
    ssh->com_flow_control = 36;
    ssh->display_mark = 37;
    ssh->fun_mark = 3;
  }
  if (CVncServerData* vnc = e.GetVncData()) {
    // This password belongs to the VNC part and is separate from the one set on base. Tests
    // compare the two with different texts, "vnc1" and "pw1" for n = 1.
    vnc->SetPassword("vnc" + std::to_string(n));
    vnc->vnc_port = 5900 + n;
    vnc->net_corsur_type = 41;
    vnc->local_corsur_type = 42;
    vnc->decode_type = 43;
    vnc->display_mark = 44;
    vnc->fun_mark = 45;
  }
  return e;
}

class ServerTableTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can take an open store for
  // granted.
  void SetUp() override { ASSERT_TRUE(db_.Init(path_)); }
  void TearDown() override { db_.Close(); }
  // Reads through a connection of its own, so it sees what was committed to the file and not what
  // db_ holds. When the query does not give exactly one row, the result is a single field such as
  // "rows: 0". Indexing [0] therefore stays valid and the real count appears in the failure
  // message.
  Row RawRow(const std::string& sql) {
    RawDb raw(path_);
    auto rows = raw.Rows(sql);
    return rows.size() == 1 ? rows[0] : Row{"rows: " + std::to_string(rows.size())};
  }
  // The count comes back as text, which is why callers compare it with "0" or "1". The table name
  // is pasted into the statement, so pass literals.
  std::string Count(const std::string& table) {
    RawDb raw(path_);
    return raw.Scalar("select count(*) from " + table);
  }

  // Order matters: path_ is built from dir_, and members are destroyed in reverse, so db_ goes
  // before the directory that holds its file.
  ScopedTempDir dir_;
  std::string path_ = Narrow(dir_.Join(L"rdo"));
  DBInterface_Imple db_;
};

std::string S(int64_t v) { return std::to_string(v); }

TEST_F(ServerTableTest, EveryKindRoundTripsThroughItsTables) {
  // The flags rdp and ssh name the record class expected, not the protocol. "vnc windows" is
  // protocol 2 with an RDP record, and "vnc linux" is protocol 2 with an SSH record.
  struct Case {
    const char* label;
    int protocol;
    int ostype;
    bool rdp, ssh;
  } cases[] = {
      {"rdp", 1, 1, true, false},       {"vnc windows", 2, 1, true, false},
      {"vnc linux", 2, 2, false, true}, {"ssh", 4, 2, false, true},
      {"ssh -2", 8, 2, false, true},    {"other kind", 0, 1, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ++n;
    const std::string ip = "10.0.0." + std::to_string(n);
    ServerHistoryEntry e = MakeServer(c.protocol, c.ostype, ip, n);
    ASSERT_TRUE(db_.InsertServer(e));
    EXPECT_EQ(-1, e.id);  // the caller reads the row again for its id
    CBaseServerData* b = e.GetServerData();
    CVncServerData* v = e.GetVncData();

    const Row server = RawRow("select * from t_servhist where outnet_ip='" + ip + "'");
    // Thirteen columns of the older layout plus seven added ones. If the row is missing, server[0]
    // prints the "rows: N" text from RawRow.
    ASSERT_EQ(20u, server.size()) << server[0];
    const std::string id = server[0];
    // The resolution and key path columns of t_servhist depend on the protocol and not on the
    // record class. A VNC entry on Windows has an RDP record with width 85, yet its t_servhist row
    // holds 0 there, and the 85 is found in t_rdoservhist alone.
    const bool rdp_protocol = c.protocol == 1;
    const bool ssh_protocol = c.protocol == 4 || c.protocol == 8;
    // The share bit 0x02 of the options is stored on its own as "1", and the next column holds the
    // whole option value, 0x13, as "19". Passwords are compared in the form the record keeps in
    // pwd. Their readable form is checked after the read back.
    EXPECT_EQ((Row{id,
                   ip,
                   b->innet_ip,
                   b->nick,
                   b->acc,
                   b->pwd,
                   S(c.ostype),
                   S(b->port),
                   S(c.protocol),
                   "1",
                   "19",
                   S(b->last_login_dtime),
                   S(b->update_dtime),
                   rdp_protocol ? "85" : "0",
                   rdp_protocol ? "86" : "0",
                   ssh_protocol ? e.GetSshData()->key_path : "",
                   "0",
                   "0",
                   v->vnc_pwd,
                   S(v->vnc_port)}),
              server);

    if (c.rdp) {
      // The "1" after the address is the share-disks bit again, since this table has its own
      // column for it. The id must equal the one in t_servhist.
      EXPECT_EQ((Row{id, ip, "1", "85", "86", "11", "12", "13", "14", "15"}),
                RawRow("select * from t_rdoservhist where outnet_ip='" + ip + "'"));
    } else {
      // A kind without an RDP record must leave no row here, not a row of zeros.
      EXPECT_EQ("0", RawDb(path_).Scalar("select count(*) from t_rdoservhist where outnet_ip='" +
                                         ip + "'"));
    }
    if (c.ssh) {
      CSshServerData* s = e.GetSshData();
      EXPECT_EQ((Row{id,     ip,          s->key_path,  s->key_pwd, "21", "2",    "3",  "10.9.9.9",
                     "1080", "proxyuser", s->agent_pwd, "1",        "rl", "COM3", "31", "32",
                     "33",   "34",        "35",         "36",       "37", "3"}),
                RawRow("select * from t_sshservhist where outnet_ip='" + ip + "'"));
    } else {
      EXPECT_EQ("0", RawDb(path_).Scalar("select count(*) from t_sshservhist where outnet_ip='" +
                                         ip + "'"));
    }
    // The VNC row is expected for all six kinds, RDP and SSH included, and it carries the ostype
    // as well as the id.
    EXPECT_EQ((Row{id, S(c.ostype), ip, v->vnc_pwd, "41", "42", "43", "44", "45"}),
              RawRow("select * from t_vncservhist where outnet_ip='" + ip + "'"));

    // Read back: every stored field returns.
    ServerHistoryEntry got;
    // Reads into a fresh entry, so nothing below can be left over from e.
    ASSERT_TRUE(db_.GetServerByIp(ip, got));
    EXPECT_EQ(std::stoi(id), got.id);
    EXPECT_EQ(c.protocol, got.protocol);
    EXPECT_EQ(c.ostype, got.ostype);
    CBaseServerData* gb = got.GetServerData();
    ASSERT_NE(nullptr, gb);
    EXPECT_STREQ(b->GetKind(), gb->GetKind());
    EXPECT_EQ(b->outnet_ip, gb->outnet_ip);
    EXPECT_EQ(b->innet_ip, gb->innet_ip);
    EXPECT_EQ(b->nick, gb->nick);
    EXPECT_EQ(b->acc, gb->acc);
    // Compares the readable password, which shows that the stored form can be turned back and not
    // just that it was copied.
    EXPECT_EQ("pw" + std::to_string(n), gb->GetPassword());
    EXPECT_EQ(b->port, gb->port);
    EXPECT_EQ(0x13, gb->options);
    EXPECT_EQ(b->last_login_dtime, gb->last_login_dtime);
    EXPECT_EQ(b->update_dtime, gb->update_dtime);
    if (c.rdp) {
      CRdoServerData* r = got.GetRdpData();
      ASSERT_NE(nullptr, r);
      EXPECT_EQ((std::vector<int>{85, 86, 11, 12, 13, 14, 15}),
                (std::vector<int>{r->resolution_width, r->resolution_height, r->grey_value,
                                  r->combination_key_mode, r->retry_count, r->display_mark,
                                  r->fun_mark}));
    }
    if (c.ssh) {
      CSshServerData* s = got.GetSshData();
      CSshServerData* want = e.GetSshData();
      ASSERT_NE(nullptr, s);
      EXPECT_EQ(want->key_path, s->key_path);
      EXPECT_EQ("kp" + std::to_string(n), s->GetKeyPassword());
      EXPECT_EQ("proxypw", s->GetAgentPassword());
      EXPECT_EQ((std::vector<int>{21, 2, 3, 1080, 1, 31, 32, 33, 34, 35, 36, 37, 3}),
                (std::vector<int>{s->null_page_time, s->net_type, s->agent_type, s->agent_port,
                                  s->telnet_mode, s->com_port, s->com_baud_rate, s->com_data_bit,
                                  s->com_stop_bit, s->com_parity, s->com_flow_control,
                                  s->display_mark, s->fun_mark}));
      EXPECT_EQ((std::vector<std::string>{"10.9.9.9", "proxyuser", "rl", "COM3"}),
                (std::vector<std::string>{s->agent_ip, s->agent_acc, s->rlogin_acc, s->com_name}));
    }
    CVncServerData* gv = got.GetVncData();
    ASSERT_NE(nullptr, gv);
    EXPECT_EQ("vnc" + std::to_string(n), gv->GetPassword());
    EXPECT_EQ(5900 + n, gv->vnc_port);
    EXPECT_EQ((std::vector<int>{41, 42, 43, 44, 45}),
              (std::vector<int>{gv->net_corsur_type, gv->local_corsur_type, gv->decode_type,
                                gv->display_mark, gv->fun_mark}));

    // The history list gives the same values.
    std::vector<ServerHistoryEntry> list;
    // The list also holds the servers of the earlier cases, so the entry is looked up by address
    // and not by position.
    ASSERT_TRUE(db_.LoadServerHistory(list));
    auto it = std::find_if(list.begin(), list.end(), [&](const ServerHistoryEntry& x) {
      return x.GetServerData()->outnet_ip == ip;
    });
    ASSERT_NE(list.end(), it);
    EXPECT_EQ(got.id, it->id);
    if (c.rdp) {
      EXPECT_EQ(85, it->GetRdpData()->resolution_width);
    }
    if (c.ssh) {
      EXPECT_EQ(e.GetSshData()->key_path, it->GetSshData()->key_path);
    }
    EXPECT_EQ(5900 + n, it->GetVncData()->vnc_port);
  }
}

// Which passwords reach the file, over the option bits, for insert and for update.
TEST_F(ServerTableTest, PasswordsAreKeptOnlyWhenRemembered) {
  // The remember bit 0x01 decides alone. 0x10 without it keeps nothing, not even the VNC password,
  // while 0x01 without 0x10 keeps the VNC password too.
  struct Case {
    const char* label;
    int options;
    bool kept;
  } cases[] = {
      {"remember", 0x01, true},
      {"remember and keep vnc", 0x11, true},
      {"remember, share, keep vnc", 0x13, true},
      {"keep vnc without remember", 0x10, false},
      {"nothing", 0x00, false},
      {"share only", 0x02, false},
      {"key login without remember", 0x08, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (bool update : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (update ? " (update)" : " (insert)"));
      const std::string ip = "10.1.0." + std::to_string(++n);
      for (int protocol : {4, 2}) {  // an SSH record, then a VNC entry on Windows (RDP record)
        const std::string key = ip + "/" + std::to_string(protocol);
        ServerHistoryEntry e = MakeServer(protocol, protocol == 4 ? 2 : 1, key, n);
        if (update) {
          // The row is first stored with its passwords kept, and then updated with the options
          // under test. This shows that an update empties passwords already in the file when the
          // remember bit is gone, not merely that it omits new ones.
          e.GetServerData()->options = 0x01;
          ASSERT_TRUE(db_.InsertServer(e));
          ServerHistoryEntry stored;
          ASSERT_TRUE(db_.GetServerByIp(key, stored));
          // UpdateServer finds its row by id, and InsertServer left e.id at -1.
          e.id = stored.id;
          e.GetServerData()->options = c.options;
          ASSERT_TRUE(db_.UpdateServer(e));
        } else {
          e.GetServerData()->options = c.options;
          ASSERT_TRUE(db_.InsertServer(e));
        }
        const Row server =
            RawRow("select pwd,vncpwd from t_servhist where outnet_ip='" + key + "'");
        const Row vnc = RawRow("select password from t_vncservhist where outnet_ip='" + key + "'");
        ASSERT_EQ(2u, server.size());
        // Only empty or not empty is checked, because the stored form of a password is a matter
        // for the round-trip test.
        EXPECT_EQ(c.kept, !server[0].empty()) << key;
        EXPECT_EQ(c.kept, !server[1].empty()) << key;
        EXPECT_EQ(c.kept, !vnc[0].empty()) << key;
        if (protocol == 4) {
          const Row ssh =
              RawRow("select password,agent_pwd from t_sshservhist where outnet_ip='" + key + "'");
          // A missing row would come back from RawRow as one field, so the size is checked before
          // ssh[1] is read.
          ASSERT_EQ(2u, ssh.size());
          EXPECT_EQ(c.kept, !ssh[0].empty()) << key;
          EXPECT_EQ(c.kept, !ssh[1].empty()) << "proxy password " << key;
        }
        // The record in memory keeps its passwords either way.
        EXPECT_FALSE(e.GetServerData()->pwd.empty());
      }
    }
  }
}

TEST_F(ServerTableTest, HasSavedPasswordRules) {
  // Without bit 0x01 the answer is false even when all three passwords are set. With it, a login
  // password or a VNC password is enough, but a key phrase counts only together with the key login
  // bit: 0x09 gives true and 0x01 gives false.
  struct Case {
    const char* label;
    int protocol, options;
    bool pwd, key_phrase, vnc;
    bool expected;
  } cases[] = {
      {"no remember bit", 4, 0x08, true, true, true, false},
      {"only vnc password", 1, 0x01, false, false, true, true},
      {"key login, only key phrase", 4, 0x09, false, true, false, true},
      {"password login, only key phrase", 4, 0x01, false, true, false, false},
      {"rdp with password", 1, 0x01, true, false, false, true},
      {"nothing stored", 1, 0x01, false, false, false, false},
  };
  for (const Case& c : cases) {
    ServerHistoryEntry e;
    e.CreateRecord(c.protocol, 2);
    e.GetServerData()->options = c.options;
    if (c.pwd) e.GetServerData()->SetPassword("p");
    // The key phrase is set only in protocol 4 cases, where the record has an SSH part to put it
    // in.
    if (c.key_phrase) e.GetSshData()->SetKeyPassword("k");
    if (c.vnc) e.GetVncData()->SetPassword("v");
    EXPECT_EQ(c.expected, e.HasSavedPassword()) << c.label;
  }
  // An entry without a record must answer false from both helpers and not reach through the null
  // record.
  ServerHistoryEntry empty;
  EXPECT_FALSE(empty.HasSavedPassword());
  EXPECT_FALSE(empty.HasSavedVncPassword());
  EXPECT_EQ(-1, empty.id);
}

TEST_F(ServerTableTest, LoadGivesTheHundredNewestNewestFirstAppended) {
  std::vector<int> order(150);
  std::iota(order.begin(), order.end(), 0);
  // Insertion order is shuffled so that ids do not follow update times. Ordering by id or by
  // insertion would then fail. The fixed seed repeats the same order from run to run.
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (int i : order) {
    ServerHistoryEntry e = MakeServer(1, 1, "172.16.0." + std::to_string(i), i);
    // Times run from 1000 to 1149 over 150 servers, more than the hundred the list returns.
    e.GetServerData()->update_dtime = 1000 + i;
    ASSERT_TRUE(db_.InsertServer(e));
  }
  // The list starts with one empty entry, which shows that loading appends and does not clear: 1 +
  // 100 gives 101, and list[0] still has no record.
  std::vector<ServerHistoryEntry> list(1);
  ASSERT_TRUE(db_.LoadServerHistory(list));
  ASSERT_EQ(101u, list.size());
  EXPECT_EQ(nullptr, list[0].record);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(1149 - i, list[i + 1].GetServerData()->update_dtime) << i;
    EXPECT_EQ("172.16.0." + std::to_string(149 - i), list[i + 1].GetServerData()->outnet_ip);
  }
}

// 100 servers with a row in every protocol table: about 400 reads, in one read transaction
// instead of one autocommit read each.
TEST_F(ServerTableTest, LoadReadsEveryProtocolRowAtOnce) {
  // One hundred servers are as many as the list returns, so all of them come back. With ostype 1
  // the VNC entries have RDP records, and the rows spread over the RDP, SSH and VNC tables.
  for (int i = 0; i < 100; ++i) {
    const int kinds[] = {kProtocolRdp, kProtocolVnc, kProtocolSsh};
    ServerHistoryEntry e = MakeServer(kinds[i % 3], 1, "172.17.0." + std::to_string(i), i);
    ASSERT_TRUE(db_.InsertServer(e));
  }
  std::vector<ServerHistoryEntry> list;
  const ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(db_.LoadServerHistory(list));
  // A wide limit, meant to catch a load whose cost per read has grown out of proportion, not to
  // measure speed.
  EXPECT_LT(GetTickCount64() - start, 2000u);
  ASSERT_EQ(100u, list.size());
  for (const ServerHistoryEntry& e : list) {
    ASSERT_NE(nullptr, e.GetServerData());
    EXPECT_TRUE(e.GetRdpData() || e.GetSshData() || e.GetVncData()) << e.GetServerData()->outnet_ip;
  }
  // The store is still open for writing afterwards: the read transaction ended.
  ServerHistoryEntry later = MakeServer(1, 1, "172.17.1.1", 1);
  EXPECT_TRUE(db_.InsertServer(later));
  ServerHistoryEntry found;
  EXPECT_TRUE(db_.GetServerByIp("172.17.1.1", found));
  ServerHistoryEntry after = MakeServer(2, 1, "172.17.1.2", 2);
  EXPECT_TRUE(db_.InsertServer(after));
}

// A load of many servers compiles each select once, not once per server and table, and
// finds the newest servers through an index instead of sorting the whole table.
TEST_F(ServerTableTest, LoadCompilesEachSelectOnceAndReadsNewestThroughAnIndex) {
  for (int i = 0; i < 60; ++i) {
    const int kinds[] = {kProtocolRdp, kProtocolVnc, kProtocolSsh};
    ServerHistoryEntry e = MakeServer(kinds[i % 3], 1, "172.18.0." + std::to_string(i), i);
    ASSERT_TRUE(db_.InsertServer(e));
  }
  // SQLite calls the authorizer while it compiles a statement, not while it runs one, so counting
  // SQLITE_SELECT counts compiled selects. A static member has the plain function type the
  // callback needs, and the counter travels through the void pointer.
  struct Counter {
    static int Authorize(void* count, int action, const char*, const char*, const char*,
                         const char*) {
      if (action == SQLITE_SELECT) ++*static_cast<int*>(count);
      // Any other result would deny the action and make the statement fail to compile.
      return SQLITE_OK;
    }
  };
  int compiled = 0;
  sqlite3* handle = db_.connection().handle();
  // Installed after the inserts, so that their statements are not counted.
  sqlite3_set_authorizer(handle, &Counter::Authorize, &compiled);
  std::vector<ServerHistoryEntry> list;
  // The result is kept and checked after the authorizer has been removed. An ASSERT here could
  // return early and leave the connection with a pointer to the local counter, while TearDown
  // still uses that connection.
  const bool loaded = db_.LoadServerHistory(list);
  sqlite3_set_authorizer(handle, nullptr, nullptr);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(60u, list.size());
  for (const ServerHistoryEntry& e : list) {  // every part still read from its own row
    // MakeServer stored 0x200000000 + n as the update time, so the subtraction gives back n and
    // the checks do not depend on list order.
    const int n = static_cast<int>(e.GetServerData()->update_dtime - 0x200000000LL);
    if (e.GetRdpData()) {
      EXPECT_EQ(11, e.GetRdpData()->grey_value) << n;
    }
    if (e.GetSshData()) {
      EXPECT_EQ("C:\\keys\\id" + std::to_string(n), e.GetSshData()->key_path);
    }
    if (e.GetVncData()) {
      EXPECT_EQ(5900 + n, e.GetVncData()->vnc_port) << n;
    }
  }
  // The list and at most one select per protocol table.
  EXPECT_LE(compiled, 4);
  // The lower bound proves that the callback was in place. Without it, a count of 0 would also
  // satisfy the upper bound.
  EXPECT_GE(compiled, 2);

  // The plan is asked on a separate connection, so the index it names has to be in the file
  // itself.
  RawDb raw(path_);
  std::string plan;
  for (const Row& row : raw.Rows("EXPLAIN QUERY PLAN select * from t_servhist order by "
                                 "update_dtime desc limit 100"))
    for (const std::string& field : row) plan += field + " ";
  EXPECT_NE(std::string::npos, plan.find("update_dtime_idx")) << plan;
  // SQLite reports a TEMP B-TREE when it has to sort the rows itself. Its absence means the index
  // already delivers them in order.
  EXPECT_EQ(std::string::npos, plan.find("TEMP B-TREE")) << plan;
}

TEST_F(ServerTableTest, AFailedProtocolRowLeavesNothingWritten) {
  {
    // The trigger is part of the file's schema, so it also applies to the connection inside db_.
    // It refuses the VNC row alone, while the server row and the RDP row would be accepted.
    RawDb raw(path_);
    ASSERT_EQ("", raw.Exec("CREATE TRIGGER no_vnc BEFORE INSERT ON t_vncservhist "
                           "BEGIN SELECT RAISE(ABORT, 'vnc rows refused'); END;"));
  }
  ErrorRecorder errors;
  errors.Clear();
  ServerHistoryEntry e = MakeServer(1, 1, "10.2.0.1");
  EXPECT_FALSE(db_.InsertServer(e));
  EXPECT_NE(std::string::npos,
            errors.All().find("InsertServer: SQLITE_CONSTRAINT[19]: vnc rows refused"))
      << errors.All();
  // Both counts must be 0: the rows of one server are written in one transaction, and a refused
  // part takes the others back with it.
  EXPECT_EQ("0", Count("t_servhist"));
  EXPECT_EQ("0", Count("t_rdoservhist"));

  // An update that fails in the same place leaves the old row as it was.
  {
    RawDb raw(path_);
    ASSERT_EQ("", raw.Exec("DROP TRIGGER no_vnc;"));
  }
  ASSERT_TRUE(db_.InsertServer(e));
  ServerHistoryEntry stored;
  ASSERT_TRUE(db_.GetServerByIp("10.2.0.1", stored));
  {
    RawDb raw(path_);
    // The trigger fires on inserts, so the VNC row is deleted first. UpdateServer then has to
    // recreate it, and that insert is what fails.
    ASSERT_EQ("", raw.Exec("DELETE FROM t_vncservhist; CREATE TRIGGER no_vnc BEFORE INSERT ON "
                           "t_vncservhist BEGIN SELECT RAISE(ABORT, 'vnc rows refused'); END;"));
  }
  stored.GetServerData()->nick = "changed";
  stored.GetRdpData()->grey_value = 99;
  EXPECT_FALSE(db_.UpdateServer(stored));
  // The entry was made with n = 0, so "nick0" and 11 are the values from before the refused
  // update.
  EXPECT_EQ("nick0", RawRow("select nick from t_servhist")[0]);
  EXPECT_EQ("11", RawRow("select grey_value from t_rdoservhist")[0]);
}

TEST_F(ServerTableTest, InsertUpdateDeleteResults) {
  ServerHistoryEntry e = MakeServer(4, 2, "10.3.0.1");
  ASSERT_TRUE(db_.InsertServer(e));
  // Rejected by the unique address. The count below shows that the first row is neither doubled
  // nor lost.
  EXPECT_FALSE(db_.InsertServer(e));  // same address twice
  EXPECT_EQ("1", Count("t_servhist"));

  EXPECT_FALSE(db_.UpdateServer(e));  // id -1: no such row
  ServerHistoryEntry no_record;
  EXPECT_FALSE(db_.InsertServer(no_record));
  EXPECT_FALSE(db_.UpdateServer(no_record));

  // Update recreates a missing per-protocol row under the server's id.
  ServerHistoryEntry stored;
  ASSERT_TRUE(db_.GetServerByIp("10.3.0.1", stored));
  // Removes the SSH row but leaves the server row. UpdateSshData then fails because it changes
  // existing rows only, whereas UpdateServer puts the missing row back.
  ASSERT_TRUE(db_.DeleteSshData("10.3.0.1"));
  EXPECT_FALSE(db_.UpdateSshData(stored));  // no row to change
  EXPECT_EQ("0", Count("t_sshservhist"));
  stored.GetSshData()->com_name = "COM9";
  ASSERT_TRUE(db_.UpdateServer(stored));
  EXPECT_EQ((Row{std::to_string(stored.id), "COM9"}),
            RawRow("select id,com_name from t_sshservhist"));

  // An unknown address gives false, and the next line shows that the rows of other addresses stay.
  EXPECT_FALSE(db_.DeleteServer("10.3.0.2"));
  EXPECT_EQ("1", Count("t_sshservhist"));
  ASSERT_TRUE(db_.DeleteServer("10.3.0.1"));
  // DeleteServer must clear the per-protocol tables too, or a later server with this address would
  // meet leftover rows.
  for (const char* table : {"t_servhist", "t_rdoservhist", "t_sshservhist", "t_vncservhist"}) {
    EXPECT_EQ("0", Count(table)) << table;
  }
  // A read that finds nothing leaves the entry without a record, so callers must check the result
  // before using GetServerData.
  ServerHistoryEntry untouched;
  EXPECT_FALSE(db_.GetServerByIp("10.3.0.1", untouched));
  EXPECT_EQ(nullptr, untouched.record);
}

TEST_F(ServerTableTest, WritesLeaveTheRecordsComReferencesAsTheyWere) {
  // Both entry kinds whose record is an RDP record.
  const struct {
    int protocol, ostype;
    const char* ip;
  } cases[] = {{kProtocolRdp, 1, "10.3.1.1"}, {kProtocolVnc, 1, "10.3.1.2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ip);
    // Declared before the entry, so the counted objects outlive the record that points to them.
    session_store_testing::ComObjects com;
    ServerHistoryEntry e = MakeServer(c.protocol, c.ostype, c.ip);
    CRdoServerData* rdp = e.GetRdpData();
    ASSERT_NE(nullptr, rdp);
    rdp->SetRdpClient(&com.client);
    rdp->SetTscAx(&com.tsc_ax);
    rdp->SetEventSink(&com.sink);
    // The count is 1 for the object itself and 2 while the record holds it. Any other value after
    // a write means that the store took or released a reference, for instance through a copy of
    // the record.
    auto expect_refs = [&](ULONG refs, const char* step) {
      EXPECT_EQ(refs, com.client.refs) << step;
      EXPECT_EQ(refs, com.tsc_ax.refs) << step;
      EXPECT_EQ(refs, com.sink.refs) << step;
    };
    expect_refs(2, "held by the record");

    ASSERT_TRUE(db_.InsertServer(e));
    expect_refs(2, "after InsertServer");
    EXPECT_EQ(-1, e.id);  // the entry keeps its id
    const std::string where = std::string(" where outnet_ip='") + c.ip + "'";
    const std::string id = RawRow("select id from t_servhist" + where)[0];
    // The per-protocol rows must carry the id that the database gave the server row, although the
    // entry itself still says -1.
    EXPECT_EQ(Row{id}, RawRow("select id from t_rdoservhist" + where));
    EXPECT_EQ(Row{id}, RawRow("select id from t_vncservhist" + where));

    e.id = std::stoi(id);
    // Written through the pointer taken before the insert. The 99 found in the table afterwards
    // shows that the entry still uses the same record.
    rdp->grey_value = 99;
    ASSERT_TRUE(db_.UpdateServer(e));
    expect_refs(2, "after UpdateServer");
    EXPECT_EQ((Row{id, "99"}), RawRow("select id,grey_value from t_rdoservhist" + where));

    rdp->Reset();  // the record's references are given back by Reset, never by its destructor
    expect_refs(1, "after Reset");
  }
}

TEST_F(ServerTableTest, ReadsLeaveRowsAloneAndWritesReplaceLeftoverRows) {
  // A row of this address left by an earlier server under another id.
  {
    RawDb raw(path_);
    ASSERT_EQ(
        "",
        raw.Exec("INSERT INTO t_rdoservhist(id,outnet_ip,grey_value) VALUES(77,'10.4.0.1',5);"));
  }
  ServerHistoryEntry e = MakeServer(1, 1, "10.4.0.1");
  ASSERT_TRUE(db_.InsertServer(e));
  ServerHistoryEntry stored;
  ASSERT_TRUE(db_.GetServerByIp("10.4.0.1", stored));
  // No address filter here, so the match also shows that a single row is left in the table.
  EXPECT_EQ((Row{std::to_string(stored.id), "11"}),
            RawRow("select id,grey_value from t_rdoservhist"));

  // A read of a row under a foreign id reads it but does not change it.
  {
    RawDb raw(path_);
    ASSERT_EQ("", raw.Exec("UPDATE t_rdoservhist SET id=78;"));
  }
  // This connection stays open up to the last comparison. data_version changes when another
  // connection commits, and its values can only be compared within one connection.
  RawDb raw(path_);
  const std::string changes_before = raw.Scalar("PRAGMA data_version");
  ServerHistoryEntry again;
  ASSERT_TRUE(db_.GetServerByIp("10.4.0.1", again));
  EXPECT_TRUE(db_.GetRdpData("10.4.0.1", again));
  EXPECT_EQ(11, again.GetRdpData()->grey_value);
  EXPECT_EQ("78", RawRow("select id from t_rdoservhist")[0]);
  // An equal value means that neither read wrote anything to the file, which is stricter than
  // looking at the id alone.
  EXPECT_EQ(changes_before, raw.Scalar("PRAGMA data_version"));
  // The next save takes the row over.
  ASSERT_TRUE(db_.UpdateServer(again));
  EXPECT_EQ(std::to_string(stored.id), RawRow("select id from t_rdoservhist")[0]);
}

TEST_F(ServerTableTest, ProtocolRowRules) {
  ServerHistoryEntry e = MakeServer(2, 2, "10.5.0.1");  // VNC on Linux: SSH record
  ASSERT_TRUE(db_.InsertServer(e));
  ServerHistoryEntry stored;
  ASSERT_TRUE(db_.GetServerByIp("10.5.0.1", stored));

  // A VNC row kept for the other operating system is not read.
  ServerHistoryEntry windows = stored;
  windows.ostype = 1;
  // A value that no row holds: if it is still there after the refused read, the part was left
  // untouched.
  windows.GetVncData()->decode_type = -5;
  EXPECT_FALSE(db_.GetVncData("10.5.0.1", windows));
  EXPECT_EQ(-5, windows.GetVncData()->decode_type);

  // enable_share_disk other than 1 reads as off.
  ServerHistoryEntry rdp = MakeServer(1, 1, "10.5.0.2");
  ASSERT_TRUE(db_.InsertServer(rdp));
  {
    RawDb raw(path_);
    ASSERT_EQ("", raw.Exec("UPDATE t_rdoservhist SET enable_share_disk=2;"));
  }
  ServerHistoryEntry got;
  ASSERT_TRUE(db_.GetServerByIp("10.5.0.2", got));
  // The t_servhist row of this server still has the share bit set in its option value 19. The RDP
  // row's own column therefore decides when both are read.
  EXPECT_EQ(0, got.GetServerData()->options & 0x02);

  // No part, no row.
  EXPECT_FALSE(db_.GetRdpData("10.5.0.1", stored));
  EXPECT_FALSE(db_.InsertRdpData(stored));
  EXPECT_FALSE(db_.DeleteVncData("10.9.9.9"));
  ServerHistoryEntry bare;
  EXPECT_FALSE(db_.InsertVncData(bare));

  // UpdateId moves a row to another id.
  EXPECT_TRUE(db_.UpdateVncId("10.5.0.1", 500));
  EXPECT_EQ("500", RawRow("select id from t_vncservhist where outnet_ip='10.5.0.1'")[0]);
  EXPECT_FALSE(db_.UpdateRdpId("10.7.7.7", 1));

  // The per-protocol lists.
  std::vector<ServerHistoryEntry> rdps, sshs, vncs;
  ASSERT_TRUE(db_.LoadRdpHistory(rdps));
  ASSERT_TRUE(db_.LoadSshHistory(sshs));
  ASSERT_TRUE(db_.LoadVncHistory(vncs));
  // Two servers are stored: one with SSH and VNC rows, one with RDP and VNC rows. That gives 1, 1
  // and 2 entries.
  ASSERT_EQ(1u, rdps.size());
  EXPECT_EQ("10.5.0.2", rdps[0].GetServerData()->outnet_ip);
  EXPECT_EQ(85, rdps[0].GetRdpData()->resolution_width);
  ASSERT_EQ(1u, sshs.size());
  EXPECT_EQ("proxyuser", sshs[0].GetSshData()->agent_acc);
  ASSERT_EQ(2u, vncs.size());
  EXPECT_EQ(500, vncs[0].id);
  EXPECT_EQ(2, vncs[0].ostype);
  // The VNC table stores no protocol, so the record class comes from the row's ostype: 2 gives an
  // SSH record, and 1 gives an RDP record for the second entry.
  EXPECT_NE(nullptr, vncs[0].GetSshData());
  EXPECT_EQ(43, vncs[0].GetVncData()->decode_type);
  EXPECT_NE(nullptr, vncs[1].GetRdpData());
}

TEST_F(ServerTableTest, AddressesAreBoundNeverSpliced) {
  // The address contains quotes itself. Pasted into a statement it would end the string early,
  // while as a bound value it is stored and found unchanged.
  ServerHistoryEntry e = MakeServer(1, 1, "x' OR '1'='1");
  ASSERT_TRUE(db_.InsertServer(e));
  ServerHistoryEntry other = MakeServer(1, 1, "10.6.0.1");
  ASSERT_TRUE(db_.InsertServer(other));
  ServerHistoryEntry got;
  EXPECT_FALSE(db_.GetServerByIp("' OR 1=1 --", got));
  // Pasted into the text, this address would turn the condition true for every row and delete both
  // servers. Bound, it matches none, and the count stays 2.
  EXPECT_FALSE(db_.DeleteServer("' OR 1=1 --"));
  EXPECT_EQ("2", Count("t_servhist"));
  ASSERT_TRUE(db_.GetServerByIp("x' OR '1'='1", got));
  EXPECT_EQ("x' OR '1'='1", got.GetServerData()->outnet_ip);
}

// Files of earlier layouts: the 13-column table read without the upgrade, and a table whose
// added columns came in another order.
TEST(ServerLegacyTest, ColumnsAreFoundByName) {
  // This database has only the server table and the RDP table, so reading must also cope with
  // missing SSH and VNC tables.
  ScopedTempDir dir;
  const std::string path = Narrow(dir.Join(L"rdo"));
  {
    RawDb raw(path);
    ASSERT_EQ(
        "",
        raw.Exec(
            "CREATE TABLE t_servhist([id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,"
            "[outnet_ip] TEXT NOT NULL UNIQUE,[innet_ip] TEXT,[nick] TEXT,[acc] TEXT NOT NULL,"
            "[pwd] TEXT,[ostype] INTEGER NOT NULL,[port] INTEGER NOT NULL,[protocol] INTEGER NOT "
            "NULL,"
            "[enable_share_disk] INTEGER,[enable_remember_psw] INTEGER,"
            "[last_login_dtime] INTEGER NOT NULL,[update_dtime] INTEGER NOT NULL);"
            "CREATE TABLE t_rdoservhist([id] INTEGER NOT NULL PRIMARY KEY,[outnet_ip] TEXT NOT "
            "NULL UNIQUE,"
            "[enable_share_disk] INTEGER,[resolution_width] INTEGER,[resolution_height] INTEGER,"
            "[grey_value] INTEGER,[combination_key_mode] INTEGER,[retry_count] INTEGER,"
            "[display_mark] INTEGER,[fun_mark] INTEGER);"
            "INSERT INTO t_servhist VALUES(4,'10.8.0.1','in','n','a','',1,3389,1,1,3,7,8);"
            "INSERT INTO t_rdoservhist VALUES(4,'10.8.0.1',1,70,75,0,0,3,0,0);"));
  }
  {
    DBInterface_Imple db;
    // Open is used instead of Init so that the file keeps its 13 columns during the first reads.
    ASSERT_TRUE(db.Open(path));  // no upgrade
    ServerHistoryEntry got;
    ASSERT_TRUE(db.GetServerByIp("10.8.0.1", got));
    EXPECT_EQ(4, got.id);
    EXPECT_EQ(3389, got.GetServerData()->port);
    EXPECT_EQ(3, got.GetServerData()->options);
    EXPECT_EQ(70, got.GetRdpData()->resolution_width);  // from the RDP row
    // The entry still gets a VNC part, with port 0, although neither the column nor the VNC table
    // exists.
    EXPECT_EQ(0, got.GetVncData()->vnc_port);
    std::vector<ServerHistoryEntry> list;
    ASSERT_TRUE(db.LoadServerHistory(list));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(75, list[0].GetRdpData()->resolution_height);
  }
  // After the upgrade (columns appended) the old row reads 0 and empty there; new rows use them.
  {
    RawDb raw(path);
    // The port column is added before the password column, the reverse of the 20-column layout
    // checked above. Code that read or wrote by position would mix up the two.
    ASSERT_EQ("", raw.Exec("ALTER TABLE t_servhist ADD [vncport] INTEGER;"
                           "ALTER TABLE t_servhist ADD [vncpwd] TEXT;"));
  }
  DBInterface_Imple db;
  // Init meets a file that is already partly upgraded. It has to add what is missing and accept
  // the two columns that are there.
  ASSERT_TRUE(db.Init(path));
  ServerHistoryEntry old;
  ASSERT_TRUE(db.GetServerByIp("10.8.0.1", old));
  EXPECT_EQ(0, old.GetVncData()->vnc_port);
  EXPECT_EQ("", old.GetVncData()->vnc_pwd);
  ServerHistoryEntry e = MakeServer(2, 1, "10.8.0.2", 7);
  ASSERT_TRUE(db.InsertServer(e));
  ServerHistoryEntry got;
  ASSERT_TRUE(db.GetServerByIp("10.8.0.2", got));
  EXPECT_EQ(5907, got.GetVncData()->vnc_port);
  EXPECT_EQ("vnc7", got.GetVncData()->GetPassword());
  EXPECT_EQ(85, got.GetRdpData()->resolution_width);
  RawDb raw(path);
  // Confirms through the raw connection that the port, 5900 + 7, went into the column of that
  // name.
  EXPECT_EQ("5907", raw.Scalar("select vncport from t_servhist where outnet_ip='10.8.0.2'"));
}

TEST(ServerHistoryEntryTest, RecordClassesAndCopies) {
  // The protocol is matched as a whole value and not as bits: 3 combines 1 and 2 yet gives the
  // plain base record, as do 0, -1 and 9. Only protocol 2 appears with two record classes, chosen
  // by ostype.
  struct Case {
    int protocol, ostype;
    const char* kind;
  } cases[] = {{1, 1, "RDOData"},    {2, 1, "RDOData"},     {2, 2, "SSHData"},
               {4, 2, "SSHData"},    {8, 2, "SSHData"},     {0, 1, "ServerData"},
               {3, 1, "ServerData"}, {-1, 1, "ServerData"}, {9, 1, "ServerData"}};
  for (const Case& c : cases) {
    ServerHistoryEntry e = MakeServer(c.protocol, c.ostype, "1.2.3.4", 5);
    EXPECT_STREQ(c.kind, e.GetServerData()->GetKind()) << c.protocol << "/" << c.ostype;
    EXPECT_NE(nullptr, e.GetVncData());
    e.id = 42;
    ServerHistoryEntry copy(e);
    ServerHistoryEntry assigned;
    assigned = e;
    for (ServerHistoryEntry* x : {&copy, &assigned}) {
      // Different pointers mean that a copy owns a record of its own. The checks below show that
      // it has the same class and content.
      ASSERT_NE(e.record, x->record);
      EXPECT_STREQ(c.kind, x->GetServerData()->GetKind());
      EXPECT_EQ(42, x->id);
      EXPECT_EQ(c.protocol, x->protocol);
      EXPECT_EQ("nick5", x->GetServerData()->nick);
      EXPECT_EQ(5905, x->GetVncData()->vnc_port);
    }
    ServerHistoryEntry& self = assigned;
    // If assignment gave up its old record before copying from the source, the source would be
    // gone here.
    assigned = self;  // self-assignment keeps the record
    EXPECT_EQ("nick5", assigned.GetServerData()->nick);
  }
}

// Each option helper sets and clears its own bit of the base part and leaves the others.
TEST(ServerHistoryEntryTest, OptionBitHelpers) {
  // The helpers are called through member pointers, so one loop runs the same steps for the three
  // of them.
  struct Case {
    const char* label;
    void (ServerHistoryEntry::*set)(bool);
    int bit;
  } cases[] = {
      {"key login", &ServerHistoryEntry::SetKeyLogin, kOptionSshKeyLogin},
      {"remember password", &ServerHistoryEntry::SetRememberPassword, kOptionRememberPassword},
      {"keep vnc password", &ServerHistoryEntry::SetVncPasswordKept, kOptionKeepVncPassword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (int protocol : {1, 2, 4}) {
      ServerHistoryEntry e = MakeServer(protocol, protocol == 1 ? 1 : 2, "1.2.3.4", 1);
      // Starts with a bit that none of the three helpers owns, so a helper that overwrites the
      // whole value is noticed.
      e.GetServerData()->options = kOptionShareDisks;
      (e.*c.set)(true);
      EXPECT_EQ(kOptionShareDisks | c.bit, e.GetServerData()->options);
      EXPECT_EQ(c.bit == kOptionSshKeyLogin, e.IsKeyLogin());
      (e.*c.set)(true);
      EXPECT_EQ(kOptionShareDisks | c.bit, e.GetServerData()->options);
      (e.*c.set)(false);
      EXPECT_EQ(kOptionShareDisks, e.GetServerData()->options);
      EXPECT_FALSE(e.IsKeyLogin());
    }
    ServerHistoryEntry empty;  // no record: nothing to change
    (empty.*c.set)(true);
    EXPECT_FALSE(empty.IsKeyLogin());
  }
}

}  // namespace
}  // namespace mvrdo

namespace mvrdo {
namespace {

// Two threads read and write servers on the same object: every call succeeds and no
// transaction takes in the other thread's statements.
TEST(ServerThreadsTest, ReadsAndWritesFromTwoThreads) {
  ScopedTempDir dir;
  // One store object, and so one connection, is shared by both threads. Its methods have to keep
  // the transactions of the two apart.
  DBInterface_Imple db;
  ASSERT_TRUE(db.Init(Narrow(dir.Join(L"rdo"))));
  ErrorRecorder errors;
  errors.Clear();
  std::atomic<bool> done{false};
  std::atomic<int> read_failures{0};
  std::thread other([&] {
    // Runs at least 40 rounds so that its inserts are complete, and then goes on reading for as
    // long as the main thread writes.
    for (int i = 1; !done || i <= 40; ++i) {
      ServerHistoryEntry e;
      // Until the main thread has stored its first server this read may find nothing, so a miss is
      // not counted. A row that is found must be complete, with 11 in its RDP part.
      if (db.GetServerByIp("10.10.0.1", e) && e.GetRdpData()->grey_value != 11) ++read_failures;
      std::vector<ServerHistoryEntry> list;
      if (!db.LoadServerHistory(list)) ++read_failures;
      if (i <= 40) {
        ServerHistoryEntry mine = MakeServer(4, 2, "10.11.0." + std::to_string(i), i);
        if (!db.InsertServer(mine)) ++read_failures;
      }
    }
  });
  bool all_written = true;
  for (int i = 1; i <= 40; ++i) {
    ServerHistoryEntry e = MakeServer(1, 1, "10.10.0." + std::to_string(i), i);
    // The call stands before the && so that it still runs after an earlier failure. The results
    // are gathered in a flag because an ASSERT that returned here would destroy a running thread
    // object and end the process.
    all_written = db.InsertServer(e) && all_written;
    ServerHistoryEntry stored;
    all_written = db.GetServerByIp("10.10.0." + std::to_string(i), stored) && all_written;
    all_written = db.UpdateServer(stored) && all_written;
  }
  // Must come before join, because the other loop does not end while this is false.
  done = true;
  other.join();
  EXPECT_TRUE(all_written);
  EXPECT_EQ(0, read_failures.load());
  // The recorder was cleared after Init, so an error reported by either thread appears here even
  // if the call returned true.
  EXPECT_EQ("", errors.All());
  RawDb raw(Narrow(dir.Join(L"rdo")));
  // Forty RDP servers from this thread and forty SSH servers from the other give 80, and the two
  // counts below show that each one also has its protocol row.
  EXPECT_EQ("80", raw.Scalar("select count(*) from t_servhist"));
  EXPECT_EQ("40", raw.Scalar("select count(*) from t_sshservhist"));
  EXPECT_EQ("40", raw.Scalar("select count(*) from t_rdoservhist"));
  EXPECT_TRUE(db.Close());
}

}  // namespace
}  // namespace mvrdo
