// The per-protocol tables: RDP (t_rdoservhist), SSH (t_sshservhist) and VNC (t_vncservhist)
// options of a server, keyed by the server's id and outer IP.
#include "rdo/session_store/db_interface.h"
#include "rdo/session_store/db_internal.h"
#include "rdo/session_store/server_history.h"

namespace mvrdo {

using db_internal::Guarded;

namespace {

// A null record counts as not remembered, so its secrets would be left out of the row.
bool Remembered(const CBaseServerData* base) {
  return base && (base->options & kOptionRememberPassword);
}

// ---- column mappings (row -> record, record -> parameters) ----

void ReadRdp(const CppSQLite3Query& row, CRdoServerData& rdp) {
  // The numbers are positions in "select *", so they depend on the column order of the table: 0 is
  // the id, 1 the outer IP, and the options start at 2. Only the disk-sharing bit of options is
  // touched; the other bits, the remember-password one among them, keep what the record already
  // had.
  if (row.getIntField(2) == 1) {
    rdp.options |= kOptionShareDisks;
  } else {
    rdp.options &= ~kOptionShareDisks;
  }
  rdp.resolution_width = row.getIntField(3);
  rdp.resolution_height = row.getIntField(4);
  rdp.grey_value = row.getIntField(5);
  rdp.combination_key_mode = row.getIntField(6);
  rdp.retry_count = row.getIntField(7);
  rdp.display_mark = row.getIntField(8);
  rdp.fun_mark = row.getIntField(9);
}

// Binds outnet_ip and the options from parameter `first` on.
void BindRdp(CppSQLite3Statement& st, int first, const CRdoServerData& rdp) {
  // Takes nine parameters in the order of the SQL column lists. With first = 2 they fill 2 to 10
  // after the id of the INSERT; with first = 1 they fill 1 to 9 and leave 10 for the id in the
  // UPDATE's where clause. A new column has to be added to both statements, to ReadRdp and to the
  // trailing id's number.
  int p = first;
  st.bind(p++, rdp.outnet_ip);
  st.bind(p++, (rdp.options & kOptionShareDisks) ? 1 : 0);
  for (int value : {rdp.resolution_width, rdp.resolution_height, rdp.grey_value,
                    rdp.combination_key_mode, rdp.retry_count, rdp.display_mark, rdp.fun_mark}) {
    st.bind(p++, value);
  }
}

// Fills the SSH options from columns 2 to 21 of "select *"; the id and the outer IP in columns 0
// and 1 are left to the caller. Both secrets are taken over as stored, without decrypting, since
// the record keeps them encrypted too.
void ReadSsh(const CppSQLite3Query& row, CSshServerData& ssh) {
  ssh.key_path = row.getStringField(2);
  ssh.key_pwd = row.getStringField(3);
  ssh.null_page_time = row.getIntField(4);
  ssh.net_type = row.getIntField(5);
  ssh.agent_type = row.getIntField(6);
  ssh.agent_ip = row.getStringField(7);
  ssh.agent_port = row.getIntField(8);
  ssh.agent_acc = row.getStringField(9);
  ssh.agent_pwd = row.getStringField(10);
  ssh.telnet_mode = row.getIntField(11);
  ssh.rlogin_acc = row.getStringField(12);
  ssh.com_name = row.getStringField(13);
  ssh.com_port = row.getIntField(14);
  ssh.com_baud_rate = row.getIntField(15);
  ssh.com_data_bit = row.getIntField(16);
  ssh.com_stop_bit = row.getIntField(17);
  ssh.com_parity = row.getIntField(18);
  ssh.com_flow_control = row.getIntField(19);
  ssh.display_mark = row.getIntField(20);
  ssh.fun_mark = row.getIntField(21);
}

void BindSsh(CppSQLite3Statement& st, int first, const CSshServerData& ssh) {
  // Both the key pass phrase and the proxy password are kept only when passwords are remembered.
  const bool keep = Remembered(&ssh);
  // Twenty-one parameters follow, so the INSERT uses 2 to 22 and the UPDATE 1 to 21 with the id at
  // 22. When passwords are not remembered, an empty text is bound instead of the secret, so an
  // UPDATE also clears one that was stored earlier.
  int p = first;
  st.bind(p++, ssh.outnet_ip);
  st.bind(p++, ssh.key_path);
  st.bind(p++, keep ? ssh.key_pwd : std::string());
  st.bind(p++, ssh.null_page_time);
  st.bind(p++, ssh.net_type);
  st.bind(p++, ssh.agent_type);
  st.bind(p++, ssh.agent_ip);
  st.bind(p++, ssh.agent_port);
  st.bind(p++, ssh.agent_acc);
  st.bind(p++, keep ? ssh.agent_pwd : std::string());
  st.bind(p++, ssh.telnet_mode);
  st.bind(p++, ssh.rlogin_acc);
  st.bind(p++, ssh.com_name);
  for (int value : {ssh.com_port, ssh.com_baud_rate, ssh.com_data_bit, ssh.com_stop_bit,
                    ssh.com_parity, ssh.com_flow_control, ssh.display_mark, ssh.fun_mark}) {
    st.bind(p++, value);
  }
}

// The options start at column 3 here, one later than in the other two tables, because server_type
// sits in column 1 and pushes the outer IP to column 2. The record's vnc_port is not among the
// columns and keeps its value.
void ReadVnc(const CppSQLite3Query& row, CVncServerData& vnc) {
  vnc.vnc_pwd = row.getStringField(3);
  vnc.net_corsur_type = row.getIntField(4);
  vnc.local_corsur_type = row.getIntField(5);
  vnc.decode_type = row.getIntField(6);
  vnc.display_mark = row.getIntField(7);
  vnc.fun_mark = row.getIntField(8);
}

// Binds server_type, outnet_ip and the options from parameter `first` on.
void BindVnc(CppSQLite3Statement& st, int first, int ostype, CVncServerData& vnc) {
  int p = first;
  st.bind(p++, ostype);
  // The VNC part has no IP of its own and borrows that of the server record it belongs to; without
  // an owner the row would get an empty IP. The remember-password flag comes from the owner as
  // well, so a part without one stores no password.
  st.bind(p++, vnc.owner ? vnc.owner->outnet_ip : std::string());
  st.bind(p++, vnc.IsPasswordRemembered() ? vnc.vnc_pwd : std::string());
  for (int value : {vnc.net_corsur_type, vnc.local_corsur_type, vnc.decode_type, vnc.display_mark,
                    vnc.fun_mark}) {
    st.bind(p++, value);
  }
}

// Runs a statement with (text, optional int) parameters; returns the rows changed.
int RunWithIp(CppSQLite3DB& db, const char* sql, const std::string& ip) {
  CppSQLite3Statement st = db.compileStatement(sql);
  st.bind(1, ip);
  return st.execDML();
}

// The id is parameter 1 because SET comes before the where clause, the reverse of the order in
// which the arguments are passed. Each row with this IP gets the new id.
int RunUpdateId(CppSQLite3DB& db, const char* sql, const std::string& ip, int id) {
  CppSQLite3Statement st = db.compileStatement(sql);
  st.bind(1, id);
  st.bind(2, ip);
  return st.execDML();
}

// One history list: its query, the kind of entry a row becomes, and how the row fills it.
struct HistoryList {
  // Must be a "select *" on the table that the read function expects, since both the columns below
  // and that function go by position.
  const char* query;
  int protocol;
  int ostype;     // the entries' operating system; 0: the row's column 1 holds it
  int ip_column;  // of outnet_ip
  // A plain function pointer, which the lambdas below convert to because they capture nothing. It
  // fills the protocol options only; LoadHistoryRows has already set the id, the operating system
  // and the IP.
  void (*read)(const CppSQLite3Query& row, ServerHistoryEntry& entry);
};

const HistoryList kRdpHistory = {"select * from t_rdoservhist order by id desc limit 100",
                                 kProtocolRdp, 1, 1,
                                 [](const CppSQLite3Query& row, ServerHistoryEntry& entry) {
                                   // Dereferenced without a check, so it relies on CreateRecord
                                   // having made a record with an RDP part for this protocol. The
                                   // SSH and VNC lists depend on their parts in the same way.
                                   ReadRdp(row, *entry.GetRdpData());
                                 }};
const HistoryList kSshHistory = {"select * from t_sshservhist order by id desc limit 100",
                                 kProtocolSsh, 2, 1,
                                 [](const CppSQLite3Query& row, ServerHistoryEntry& entry) {
                                   ReadSsh(row, *entry.GetSshData());
                                 }};
// Zero as the operating system makes LoadHistoryRows take it from each row, as VNC rows can belong
// to servers of either kind; the outer IP is then in column 2.
const HistoryList kVncHistory = {"select * from t_vncservhist order by id desc limit 100",
                                 kProtocolVnc, 0, 2,
                                 [](const CppSQLite3Query& row, ServerHistoryEntry& entry) {
                                   ReadVnc(row, *entry.GetVncData());
                                 }};

// Appends an entry for each row of the list's query; throws on database errors.
bool LoadHistoryRows(CppSQLite3DB& db, const HistoryList& kind,
                     std::vector<ServerHistoryEntry>& list) {
  // The list is not cleared first, so a caller that wants just these rows passes an empty one. If
  // a later row throws, the entries appended before it stay in the list.
  CppSQLite3Query rows = db.execQuery(kind.query);
  for (; !rows.eof(); rows.nextRow()) {
    ServerHistoryEntry entry;
    // For RDP and SSH the fixed value wins (1 and 2). A VNC row with 2 in server_type gives an
    // entry with ostype 2.
    const int ostype = kind.ostype != 0 ? kind.ostype : rows.getIntField(1);
    // The record has to exist before the IP and the options are written, since both go into it.
    entry.CreateRecord(kind.protocol, ostype);
    entry.ostype = ostype;
    entry.id = rows.getIntField(0);
    entry.GetServerData()->outnet_ip = rows.getStringField(kind.ip_column);
    kind.read(rows, entry);
    list.push_back(std::move(entry));
  }
  return true;
}

// The statement in `slot`, compiled on its first use; its query resets it for the next.
CppSQLite3Statement& Prepared(CppSQLite3DB& db, CppSQLite3Statement& slot, bool& ready,
                              const char* sql) {
  // Once the slot is ready, sql is no longer looked at, so a slot must be used with one statement
  // text only. That is why ProtocolSelects has a separate slot and flag for each table.
  if (!ready) {
    slot = db.compileStatement(sql);
    ready = true;
  }
  return slot;
}

}  // namespace

// ---- row helpers (throw on database errors) ----
//
// Reads never write: a row is read as it stands, whatever server id it carries. Writes replace
// rows of the same IP that another (deleted) server left behind.

bool DBInterface_Imple::ReadRdpRow(const std::string& ip, ServerHistoryEntry& entry,
                                   ProtocolSelects& selects) {
  // Returns false, with the entry unchanged, when the record has no RDP part or no row has this
  // IP. The id of the row found is not compared with the entry's. Passing the same selects to
  // several reads compiles the statement once for all of them.
  CRdoServerData* rdp = entry.GetRdpData();
  if (!rdp) return false;
  CppSQLite3Statement& st = Prepared(db_, selects.rdp, selects.rdp_ready,
                                     "select * from t_rdoservhist where outnet_ip=? limit 1");
  st.bind(1, ip);
  CppSQLite3Query row = st.execQuery();
  if (row.eof()) return false;
  ReadRdp(row, *rdp);
  return true;
}

bool DBInterface_Imple::ReadSshRow(const std::string& ip, ServerHistoryEntry& entry,
                                   ProtocolSelects& selects) {
  // Follows ReadRdpRow on the SSH table: the part is checked first, so a record without one costs
  // no query, and the record is written only after a row was found.
  CSshServerData* ssh = entry.GetSshData();
  if (!ssh) return false;
  CppSQLite3Statement& st = Prepared(db_, selects.ssh, selects.ssh_ready,
                                     "select * from t_sshservhist where outnet_ip=? limit 1");
  st.bind(1, ip);
  CppSQLite3Query row = st.execQuery();
  if (row.eof()) return false;
  ReadSsh(row, *ssh);
  return true;
}

bool DBInterface_Imple::ReadVncRow(const std::string& ip, ServerHistoryEntry& entry,
                                   ProtocolSelects& selects) {
  CVncServerData* vnc = entry.GetVncData();
  if (!vnc) return false;
  CppSQLite3Statement& st = Prepared(db_, selects.vnc, selects.vnc_ready,
                                     "select * from t_vncservhist where outnet_ip=? limit 1");
  st.bind(1, ip);
  CppSQLite3Query row = st.execQuery();
  if (row.eof()) return false;
  // Treated like a missing row: an entry with ostype 1 does not take over options saved under
  // server_type 2, even though the IP is the same.
  if (row.getIntField(1) != entry.ostype) return false;  // kept for the other operating system
  ReadVnc(row, *vnc);
  return true;
}

DBInterface_Imple::PartWrite DBInterface_Imple::InsertRdpRow(ServerHistoryEntry& entry,
                                                             int server_id) {
  // The three outcomes are kept apart because callers judge them differently: WriteProtocolRows
  // passes over kNoPart and stops at kFailed, while InsertRdpData counts both as failure.
  CRdoServerData* rdp = entry.GetRdpData();
  if (!rdp) return PartWrite::kNoPart;
  CppSQLite3Statement st = db_.compileStatement(
      "INSERT into t_rdoservhist(id,outnet_ip,enable_share_disk,resolution_width,"
      "resolution_height,grey_value,combination_key_mode,retry_count,display_mark,fun_mark) "
      "VALUES(?,?,?,?,?,?,?,?,?,?);");
  // The id is the server_id argument, not entry.id, so the row can be tied to a server id that the
  // entry itself does not carry.
  st.bind(1, server_id);
  BindRdp(st, 2, *rdp);
  return st.execDML() == 1 ? PartWrite::kWritten : PartWrite::kFailed;
}

DBInterface_Imple::PartWrite DBInterface_Imple::InsertSshRow(ServerHistoryEntry& entry,
                                                             int server_id) {
  CSshServerData* ssh = entry.GetSshData();
  if (!ssh) return PartWrite::kNoPart;
  CppSQLite3Statement st = db_.compileStatement(
      "INSERT into t_sshservhist(id,outnet_ip,key_path,password,null_page_time,net_type,"
      "agent_type,agent_ip,agent_port,agent_acc,agent_pwd,telnet_mode,rlogin_acc,com_name,"
      "com_port,com_baud_rate,com_data_bit,com_stop_bit,com_parity,com_flow_control,"
      "display_mark,fun_mark) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
  st.bind(1, server_id);
  BindSsh(st, 2, *ssh);
  return st.execDML() == 1 ? PartWrite::kWritten : PartWrite::kFailed;
}

DBInterface_Imple::PartWrite DBInterface_Imple::InsertVncRow(ServerHistoryEntry& entry,
                                                             int server_id) {
  // A server record of another protocol can carry a VNC part as an extension, so this insert may
  // add a row next to an RDP or SSH one for the same server.
  CVncServerData* vnc = entry.GetVncData();
  if (!vnc) return PartWrite::kNoPart;
  CppSQLite3Statement st = db_.compileStatement(
      "INSERT into t_vncservhist(id,server_type,outnet_ip,password,net_corsur_type,"
      "local_corsur_type,decode_type,display_mark,fun_mark) VALUES(?,?,?,?,?,?,?,?,?);");
  st.bind(1, server_id);
  // server_type is the entry's ostype, the value ReadVncRow later compares before it accepts the
  // row.
  BindVnc(st, 2, entry.ostype, *vnc);
  return st.execDML() == 1 ? PartWrite::kWritten : PartWrite::kFailed;
}

// Returns -1 when the record has no RDP part, 0 when no row has this id, otherwise the number of
// rows changed. SQLite counts a matched row even if its values stay the same, so 0 does not mean
// "nothing new to store".
int DBInterface_Imple::UpdateRdpRow(ServerHistoryEntry& entry, int server_id) {
  CRdoServerData* rdp = entry.GetRdpData();
  if (!rdp) return -1;
  CppSQLite3Statement st = db_.compileStatement(
      "UPDATE t_rdoservhist SET outnet_ip=?,enable_share_disk=?,resolution_width=?,"
      "resolution_height=?,grey_value=?,combination_key_mode=?,retry_count=?,display_mark=?,"
      "fun_mark=? where id = ?");
  // The row is found by id and its outer IP is among the values set, so a server whose address was
  // edited keeps its row.
  BindRdp(st, 1, *rdp);
  st.bind(10, server_id);
  return st.execDML();
}

int DBInterface_Imple::UpdateSshRow(ServerHistoryEntry& entry, int server_id) {
  CSshServerData* ssh = entry.GetSshData();
  if (!ssh) return -1;
  CppSQLite3Statement st = db_.compileStatement(
      "UPDATE t_sshservhist SET outnet_ip=?,key_path=?,password=?,null_page_time=?,net_type=?,"
      "agent_type=?,agent_ip=?,agent_port=?,agent_acc=?,agent_pwd=?,telnet_mode=?,rlogin_acc=?,"
      "com_name=?,com_port=?,com_baud_rate=?,com_data_bit=?,com_stop_bit=?,com_parity=?,"
      "com_flow_control=?,display_mark=?,fun_mark=? where id = ?");
  BindSsh(st, 1, *ssh);
  // Comes right after the 21 values of BindSsh; it has to move when a column is added there.
  st.bind(22, server_id);
  return st.execDML();
}

int DBInterface_Imple::UpdateVncRow(ServerHistoryEntry& entry, int server_id) {
  CVncServerData* vnc = entry.GetVncData();
  if (!vnc) return -1;
  CppSQLite3Statement st = db_.compileStatement(
      "UPDATE t_vncservhist SET server_type=?,outnet_ip=?,password=?,net_corsur_type=?,"
      "local_corsur_type=?,decode_type=?,display_mark=?,fun_mark=? where id = ?");
  // Eight values, server_type first, so the id in the where clause is parameter 9.
  BindVnc(st, 1, entry.ostype, *vnc);
  st.bind(9, server_id);
  return st.execDML();
}

// Brings the three protocol tables in line with one server. With update set, a row is updated by
// id and inserted only if none had that id; otherwise it is inserted at once. Example: server 7
// takes over an IP whose row has id 3. The delete removes row 3, the update changes 0 rows, and
// the insert adds a row with id 7.
bool DBInterface_Imple::WriteProtocolRows(ServerHistoryEntry& entry, int server_id, bool update) {
  // The entry must already hold a record, as the pointer is used unchecked.
  const std::string ip = entry.GetServerData()->outnet_ip;
  struct Family {
    const char* drop_others;
    int (DBInterface_Imple::*update_row)(ServerHistoryEntry&, int);
    PartWrite (DBInterface_Imple::*insert_row)(ServerHistoryEntry&, int);
  };
  // Each line keeps the delete, update and insert of one table together; mixing tables within a
  // line would drop rows from one and write to another.
  const Family families[] = {
      {"delete from t_rdoservhist where outnet_ip=? and id<>?", &DBInterface_Imple::UpdateRdpRow,
       &DBInterface_Imple::InsertRdpRow},
      {"delete from t_sshservhist where outnet_ip=? and id<>?", &DBInterface_Imple::UpdateSshRow,
       &DBInterface_Imple::InsertSshRow},
      {"delete from t_vncservhist where outnet_ip=? and id<>?", &DBInterface_Imple::UpdateVncRow,
       &DBInterface_Imple::InsertVncRow},
  };
  for (const Family& family : families) {
    // Rows of this IP under another id were left by an earlier server: this one replaces them.
    CppSQLite3Statement drop = db_.compileStatement(family.drop_others);
    // Runs for all three tables, even for a part the record lacks: saving an SSH server also
    // removes an RDP row that another id left under this IP. Rows with server_id itself are
    // spared, so the update below can still find them.
    drop.bind(1, ip);
    drop.bind(2, server_id);
    drop.execDML();
    if (update) {
      const int changed = (this->*family.update_row)(entry, server_id);
      // Has to be told apart from 0, which falls through to the insert.
      if (changed < 0) continue;  // the record has no such part
      if (changed > 0) continue;
    }
    // A missing part is no error and the loop goes on. A failed insert ends it at once; no
    // transaction is opened here, so this function does not undo what it wrote for earlier tables.
    if ((this->*family.insert_row)(entry, server_id) == PartWrite::kFailed) return false;
  }
  return true;
}

// ---- the slot operations ----

bool DBInterface_Imple::GetRdpData(const std::string& ip, ServerHistoryEntry& entry) {
  // The row helpers above take no lock themselves, so it is taken here before they run. The mutex
  // is recursive, which lets a method that already holds it call this one. The other slot
  // operations follow the same pattern.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("GetRdpData", [&] {
    // Lives for this one call, so the select is compiled anew each time; the shared form pays off
    // only when several rows are read with one object.
    ProtocolSelects selects;
    return ReadRdpRow(ip, entry, selects);
  });
}
bool DBInterface_Imple::GetSshData(const std::string& ip, ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("GetSshData", [&] {
    ProtocolSelects selects;
    return ReadSshRow(ip, entry, selects);
  });
}
bool DBInterface_Imple::GetVncData(const std::string& ip, ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("GetVncData", [&] {
    ProtocolSelects selects;
    return ReadVncRow(ip, entry, selects);
  });
}

bool DBInterface_Imple::InsertRdpData(ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The entry's own id becomes the row id, so it must be set beforehand. A record without an RDP
  // part gives false here, just as a failed insert does.
  return Guarded("InsertRdpData",
                 [&] { return InsertRdpRow(entry, entry.id) == PartWrite::kWritten; });
}
bool DBInterface_Imple::InsertSshData(ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("InsertSshData",
                 [&] { return InsertSshRow(entry, entry.id) == PartWrite::kWritten; });
}
bool DBInterface_Imple::InsertVncData(ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("InsertVncData",
                 [&] { return InsertVncRow(entry, entry.id) == PartWrite::kWritten; });
}

bool DBInterface_Imple::UpdateRdpData(ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Both -1 (no RDP part) and 0 (no row with entry.id) become false. Unlike WriteProtocolRows,
  // this does not fall back to an insert.
  return Guarded("UpdateRdpData", [&] { return UpdateRdpRow(entry, entry.id) > 0; });
}
bool DBInterface_Imple::UpdateSshData(ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("UpdateSshData", [&] { return UpdateSshRow(entry, entry.id) > 0; });
}
bool DBInterface_Imple::UpdateVncData(ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("UpdateVncData", [&] { return UpdateVncRow(entry, entry.id) > 0; });
}

bool DBInterface_Imple::DeleteRdpData(const std::string& ip) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("DeleteRdpData", [&] {
    // Deletes by IP whatever id the rows carry; false also when there was nothing to delete.
    return RunWithIp(db_, "delete from t_rdoservhist where outnet_ip=?", ip) > 0;
  });
}
bool DBInterface_Imple::DeleteSshData(const std::string& ip) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("DeleteSshData", [&] {
    return RunWithIp(db_, "delete from t_sshservhist where outnet_ip=?", ip) > 0;
  });
}
bool DBInterface_Imple::DeleteVncData(const std::string& ip) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("DeleteVncData", [&] {
    return RunWithIp(db_, "delete from t_vncservhist where outnet_ip=?", ip) > 0;
  });
}

bool DBInterface_Imple::UpdateRdpId(std::string ip, int id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("UpdateRdpId", [&] {
    // Hands the options stored for an IP to another server id without touching them; false when no
    // row has the IP.
    return RunUpdateId(db_, "UPDATE t_rdoservhist SET id=? where outnet_ip = ?", ip, id) > 0;
  });
}
bool DBInterface_Imple::UpdateSshId(std::string ip, int id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("UpdateSshId", [&] {
    return RunUpdateId(db_, "UPDATE t_sshservhist SET id=? where outnet_ip = ?", ip, id) > 0;
  });
}
bool DBInterface_Imple::UpdateVncId(std::string ip, int id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("UpdateVncId", [&] {
    return RunUpdateId(db_, "UPDATE t_vncservhist SET id=? where outnet_ip = ?", ip, id) > 0;
  });
}

// The tables have no time column: the lists give the newest rows (highest id) first.
bool DBInterface_Imple::LoadRdpHistory(std::vector<ServerHistoryEntry>& list) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The entries carry just what the protocol table holds: id, IP, operating system and options.
  // Nick, account and server password are not filled in from here.
  return Guarded("LoadRdpHistory", [&] { return LoadHistoryRows(db_, kRdpHistory, list); });
}

bool DBInterface_Imple::LoadSshHistory(std::vector<ServerHistoryEntry>& list) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("LoadSshHistory", [&] { return LoadHistoryRows(db_, kSshHistory, list); });
}

bool DBInterface_Imple::LoadVncHistory(std::vector<ServerHistoryEntry>& list) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Unlike the RDP and SSH lists, this one can mix operating systems, so callers should look at
  // each entry's ostype.
  return Guarded("LoadVncHistory", [&] { return LoadHistoryRows(db_, kVncHistory, list); });
}

}  // namespace mvrdo
