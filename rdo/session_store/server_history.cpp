// Server history entries and the server table (t_servhist) of the session database.
#include "rdo/session_store/server_history.h"

#include <utility>

#include "rdo/session_store/db_interface.h"
#include "rdo/session_store/db_internal.h"

// ---- ServerHistoryEntry ----

namespace {

// Gives null both when the entry has no record and when the record has no such part, so the
// getters built on this need a single null check from their callers.
IServerData* Part(IServerData* record, const char* kind) {
  return record ? record->QueryData(kind) : nullptr;
}

// Changes one bit and keeps the rest of the word, which is stored whole. With options 0x03,
// turning bit 0x08 on gives 0x0B, and turning it off again gives 0x03. A null base is ignored, so
// the setters below do nothing on an entry without a record.
void SetOptionBit(CBaseServerData* base, int bit, bool on) {
  if (base) base->options = on ? (base->options | bit) : (base->options & ~bit);
}

// VNC and unknown protocols both end at "ServerData": a VNC entry may hold either an RDP or an SSH
// record, so its protocol alone does not name a protocol part.
const char* ProtocolPartKind(int protocol) {
  if (protocol == kProtocolRdp) return "RDOData";
  if (protocol == kProtocolSsh || protocol == kProtocolSsh2) return "SSHData";
  return "ServerData";
}

}  // namespace

// Builds a new record of the class that the protocol and ostype call for, then copies the contents
// over, so two entries do not share one record. When the source has no record, the copy still gets
// a fresh one with the class defaults.
ServerHistoryEntry::ServerHistoryEntry(const ServerHistoryEntry& other)
    : ostype(other.ostype), protocol(other.protocol), id(other.id) {
  CreateRecord(other.protocol, other.ostype);
  CopyRecordFrom(other, false);
}

ServerHistoryEntry& ServerHistoryEntry::operator=(const ServerHistoryEntry& other) {
  // Without this test, assigning an entry to itself would delete the record that is about to be
  // copied.
  if (this == &other) return *this;
  ReleaseRecord();
  ostype = other.ostype;
  id = other.id;
  // Also sets protocol, which is why the assignments above leave it out.
  CreateRecord(other.protocol, other.ostype);
  CopyRecordFrom(other, true);
  return *this;
}

// Takes over the record pointer and leaves the source with none, so the record is deleted once.
// The source keeps its numbers, but its part getters then give null. Being noexcept matters to
// std::vector: when it grows it moves such entries, where it would otherwise copy each record.
ServerHistoryEntry::ServerHistoryEntry(ServerHistoryEntry&& other) noexcept
    : ostype(other.ostype),
      protocol(other.protocol),
      record(std::exchange(other.record, nullptr)),
      id(other.id) {}

ServerHistoryEntry& ServerHistoryEntry::operator=(ServerHistoryEntry&& other) noexcept {
  if (this != &other) {
    // The old record has to go before the pointer is overwritten, or it would leak. Part pointers
    // obtained earlier from this entry are invalid from here on.
    ReleaseRecord();
    ostype = other.ostype;
    protocol = other.protocol;
    record = std::exchange(other.record, nullptr);
    id = other.id;
  }
  return *this;
}

ServerHistoryEntry::~ServerHistoryEntry() { ReleaseRecord(); }

void ServerHistoryEntry::ReleaseRecord() {
  delete record;  // through IServerData's virtual destructor
  // Clearing the pointer makes a second call harmless. Copy assignment relies on that, since
  // CreateRecord releases once more.
  record = nullptr;
}

// Replaces the record with an empty one of the class that fits the protocol. new_ostype only helps
// to choose the class and is not stored, so callers set ostype themselves. Anything written to the
// old record is lost, so fields are filled after this call.
void ServerHistoryEntry::CreateRecord(int new_protocol, int new_ostype) {
  // Replacing a record without releasing it would leak it.
  ReleaseRecord();
  switch (new_protocol) {
    case kProtocolRdp:
      record = new CRdoServerData();
      break;
    case kProtocolVnc:
      // For VNC the ostype decides: 1 gives an RDP record, any other value an SSH record. The
      // casts are needed because the two branches of the conditional have unrelated pointer types,
      // which must first be brought to their common base.
      record = new_ostype == 1 ? static_cast<IServerData*>(new CRdoServerData())
                               : static_cast<IServerData*>(new CSshServerData());
      break;
    case kProtocolSsh:
    case kProtocolSsh2:
      record = new CSshServerData();
      break;
    default:
      record = new CBaseServerData();
      break;
  }
  // Set last: if an allocation above throws, the entry is left with no record and its former
  // protocol.
  protocol = new_protocol;
}

// Copies through the first kind that both records answer to, then stops. With fallback the order
// for an RDP entry is "RDOData", "SSHData", "ServerData"; without it the loop ends after the first
// kind, copied or not. The kinds follow the source's protocol, not this entry's.
void ServerHistoryEntry::CopyRecordFrom(const ServerHistoryEntry& other, bool fallback) {
  if (!record || !other.record) return;
  const char* kinds[] = {ProtocolPartKind(other.protocol), "SSHData", "ServerData"};
  for (const char* kind : kinds) {
    IServerData* mine = record->QueryData(kind);
    IServerData* theirs = other.record->QueryData(kind);
    if (mine && theirs) {
      mine->CopyFrom(theirs);
      return;
    }
    if (!fallback) return;
  }
}

// The cast relies on the kind text: "ServerData" must be answered by a CBaseServerData, and the
// three getters below depend on the same pairing. The pointer is borrowed from the entry and ends
// with its record, so fetch it again after CreateRecord or an assignment.
CBaseServerData* ServerHistoryEntry::GetServerData() const {
  return static_cast<CBaseServerData*>(Part(record, "ServerData"));
}
CRdoServerData* ServerHistoryEntry::GetRdpData() const {
  return static_cast<CRdoServerData*>(Part(record, "RDOData"));
}
// A part that is present does not prove the protocol: a VNC entry whose ostype is not 1 also holds
// an SSH record. Code that depends on the protocol therefore tests it as well.
CSshServerData* ServerHistoryEntry::GetSshData() const {
  return static_cast<CSshServerData*>(Part(record, "SSHData"));
}
CVncServerData* ServerHistoryEntry::GetVncData() const {
  return static_cast<CVncServerData*>(Part(record, "VNCData"));
}

bool ServerHistoryEntry::IsKeyLogin() const {
  CBaseServerData* base = GetServerData();
  return base && (base->options & kOptionSshKeyLogin) != 0;
}

void ServerHistoryEntry::SetKeyLogin(bool on) {
  SetOptionBit(GetServerData(), kOptionSshKeyLogin, on);
}

void ServerHistoryEntry::SetRememberPassword(bool on) {
  SetOptionBit(GetServerData(), kOptionRememberPassword, on);
}

void ServerHistoryEntry::SetVncPasswordKept(bool on) {
  SetOptionBit(GetServerData(), kOptionKeepVncPassword, on);
}

// Decides whether the login password is written to the table. The remember bit comes first:
// without it the answer is false whatever is stored. The login password is judged by its encrypted
// text, the VNC and key passwords by what their getters return after decryption.
bool ServerHistoryEntry::HasSavedPassword() const {
  CBaseServerData* base = GetServerData();
  if (!base) return false;
  if (!(base->options & kOptionRememberPassword)) return false;
  CVncServerData* vnc = GetVncData();
  const bool vnc_password = vnc && !vnc->GetPassword().empty();
  CSshServerData* ssh = GetSshData();
  // The key password counts only while key login is on. With options 0x09 (remember and key
  // login), an empty pwd and a key password set, the result is true; with 0x01 the same record
  // gives false unless it has a VNC password.
  if (ssh && IsKeyLogin()) {
    return !base->pwd.empty() || !ssh->GetKeyPassword().empty() || vnc_password;
  }
  return !base->pwd.empty() || vnc_password;
}

// Looks at the encrypted text as it is, so unlike HasSavedPassword it decrypts nothing.
bool ServerHistoryEntry::HasSavedVncPassword() const {
  CBaseServerData* base = GetServerData();
  CVncServerData* vnc = GetVncData();
  return base && vnc && (base->options & kOptionRememberPassword) && !vnc->vnc_pwd.empty();
}

// ---- the server table ----

namespace mvrdo {

using db_internal::Guarded;
using db_internal::ReadTransaction;
using db_internal::Transaction;

namespace {

// Positions of the t_servhist columns in a "select *" row, found by name so that files of any
// earlier layout (13 columns, or columns added in another order) read correctly; -1: missing.
struct ServerColumns {
  // The order must match kNames below, entry for entry, because the enumerator is the index into
  // both arrays. A new column goes into both lists at the same place, before kCount.
  enum {
    kId,
    kOutnetIp,
    kInnetIp,
    kNick,
    kAcc,
    kPwd,
    kOstype,
    kPort,
    kProtocol,
    kOptions,
    kLastLogin,
    kUpdate,
    kWidth,
    kHeight,
    kKeyPath,
    kVncPwd,
    kVncPort,
    kCount
  };
  explicit ServerColumns(const CppSQLite3Query& row) {
    // The options word lives in the column "enable_remember_psw", whole and not just as the
    // remember bit. The separate share-disk column is not read back, since that bit is part of the
    // word.
    static const char* const kNames[kCount] = {"id",
                                               "outnet_ip",
                                               "innet_ip",
                                               "nick",
                                               "acc",
                                               "pwd",
                                               "ostype",
                                               "port",
                                               "protocol",
                                               "enable_remember_psw",
                                               "last_login_dtime",
                                               "update_dtime",
                                               "resolution_width",
                                               "resolution_height",
                                               "key_path",
                                               "vncpwd",
                                               "vncport"};
    for (int i = 0; i < kCount; ++i) index[i] = row.fieldIndex(kNames[i]);
  }
  bool Has(int column) const { return index[column] >= 0; }
  // A missing column reads as 0, or as an empty text in Text, so callers need Has only where a
  // default should stay untouched.
  int Int(const CppSQLite3Query& row, int column) const {
    return Has(column) ? row.getIntField(index[column]) : 0;
  }
  int64_t Int64(const CppSQLite3Query& row, int column) const {
    return Has(column) ? row.getInt64Field(index[column]) : 0;
  }
  std::string Text(const CppSQLite3Query& row, int column) const {
    return Has(column) ? row.getStringField(index[column]) : std::string();
  }
  int index[kCount];
};

// Fills an entry from a t_servhist row, including the copies of the protocol settings that the
// row keeps; the per-protocol rows read afterwards take precedence over those copies.
void ReadServerColumns(const CppSQLite3Query& row, ServerHistoryEntry& entry) {
  const ServerColumns c(row);
  // Read before CreateRecord, which needs it to choose the record class for VNC.
  entry.ostype = c.Int(row, ServerColumns::kOstype);
  entry.CreateRecord(c.Int(row, ServerColumns::kProtocol), entry.ostype);
  entry.id = c.Int(row, ServerColumns::kId);
  // Used without a null check: CreateRecord has just made a record, and each class it can choose
  // has the base part.
  CBaseServerData* base = entry.GetServerData();
  base->outnet_ip = c.Text(row, ServerColumns::kOutnetIp);
  base->innet_ip = c.Text(row, ServerColumns::kInnetIp);
  base->nick = c.Text(row, ServerColumns::kNick);
  base->acc = c.Text(row, ServerColumns::kAcc);
  base->pwd = c.Text(row, ServerColumns::kPwd);
  base->port = c.Int(row, ServerColumns::kPort);
  base->options = c.Int(row, ServerColumns::kOptions);
  base->last_login_dtime = c.Int64(row, ServerColumns::kLastLogin);
  base->update_dtime = c.Int64(row, ServerColumns::kUpdate);

  CRdoServerData* rdp = entry.GetRdpData();
  // The protocol is tested too, because a VNC entry with ostype 1 has an RDP part but does not
  // take its sizes from this row.
  if (rdp && entry.protocol == kProtocolRdp) {
    rdp->resolution_width = c.Int(row, ServerColumns::kWidth);
    rdp->resolution_height = c.Int(row, ServerColumns::kHeight);
  }
  CSshServerData* ssh = entry.GetSshData();
  if (ssh && (entry.protocol == kProtocolSsh || entry.protocol == kProtocolSsh2) &&
      c.Has(ServerColumns::kKeyPath)) {
    ssh->key_path = c.Text(row, ServerColumns::kKeyPath);
  }
  if (CVncServerData* vnc = entry.GetVncData()) {
    if (c.Has(ServerColumns::kVncPwd)) vnc->vnc_pwd = c.Text(row, ServerColumns::kVncPwd);
    vnc->vnc_port = c.Int(row, ServerColumns::kVncPort);
  }
}

// Binds parameters 1 to 15, shared by the insert and the update.
void BindServerColumns(CppSQLite3Statement& st, const ServerHistoryEntry& entry) {
  // Needs an entry with a record; InsertServer and UpdateServer check that before they get here.
  // The numbers follow the column order that both SQL texts share, so a column added among the
  // first 15 must be added to both texts and renumbered here.
  CBaseServerData* base = entry.GetServerData();
  st.bind(1, base->outnet_ip);
  st.bind(2, base->innet_ip);
  st.bind(3, base->nick);
  st.bind(4, base->acc);
  // When nothing counts as saved, an empty text is bound, so an update also clears a password
  // stored earlier.
  st.bind(5, entry.HasSavedPassword() ? base->pwd : std::string());
  st.bind(6, entry.ostype);
  st.bind(7, base->port);
  st.bind(8, entry.protocol);
  // The share bit is written twice, as its own 0 or 1 and inside the whole word. Options 0x13
  // gives 1 here and 19 in the next parameter.
  st.bind(9, (base->options & kOptionShareDisks) ? 1 : 0);
  st.bind(10, base->options);
  st.bind(11, base->last_login_dtime);
  st.bind(12, base->update_dtime);
  // Entries of other protocols store 0 for both sizes, even when their record has an RDP part.
  CRdoServerData* rdp = entry.protocol == kProtocolRdp ? entry.GetRdpData() : nullptr;
  st.bind(13, rdp ? rdp->resolution_width : 0);
  st.bind(14, rdp ? rdp->resolution_height : 0);
  const bool ssh_protocol = entry.protocol == kProtocolSsh || entry.protocol == kProtocolSsh2;
  CSshServerData* ssh = ssh_protocol ? entry.GetSshData() : nullptr;
  st.bind(15, ssh ? ssh->key_path : std::string());
}

// The VNC password as stored with the server: only when passwords are remembered.
std::string KeptVncPassword(const ServerHistoryEntry& entry) {
  CVncServerData* vnc = entry.GetVncData();
  // The remember bit is asked through the VNC part, which forwards to its owner record.
  return vnc && vnc->IsPasswordRemembered() ? vnc->vnc_pwd : std::string();
}

int VncPort(const ServerHistoryEntry& entry) {
  CVncServerData* vnc = entry.GetVncData();
  return vnc ? vnc->vnc_port : 0;
}

}  // namespace

// For a single server: the statements in selects last just for this call. The list loader calls
// the two steps itself so that it can share them among servers.
bool DBInterface_Imple::ReadServerRow(CppSQLite3Query& row, ServerHistoryEntry& entry) {
  ReadServerColumns(row, entry);
  ProtocolSelects selects;
  ReadProtocolRows(entry, selects);
  return true;
}

void DBInterface_Imple::ReadProtocolRows(ServerHistoryEntry& entry, ProtocolSelects& selects) {
  // A per-protocol table that cannot be read (missing in an old file, for one) leaves the
  // settings that the server row gave; the failure is logged and the server still loads.
  const std::string ip = entry.GetServerData()->outnet_ip;
  // Only the tables of the parts the record has: the others would be read for nothing.
  Guarded("GetRdpData", [&] { return ReadRdpRow(ip, entry, selects); });
  // Each table has its own guard, so a failure in one does not keep the next from being read.
  Guarded("GetSshData", [&] { return ReadSshRow(ip, entry, selects); });
  Guarded("GetVncData", [&] { return ReadVncRow(ip, entry, selects); });
}

bool DBInterface_Imple::GetServerByIp(const std::string& ip, ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("GetServerByIp", [&] {
    // Declared before the statement and the row, so it is destroyed after them and both are closed
    // when the transaction ends.
    ReadTransaction transaction(db_);
    CppSQLite3Statement select =
        db_.compileStatement("select * from t_servhist where outnet_ip=? limit 1");
    select.bind(1, ip);
    CppSQLite3Query row = select.execQuery();
    if (row.eof()) return false;
    // Filled aside: the entry changes only when the whole server was read.
    ServerHistoryEntry found;
    ReadServerRow(row, found);
    // Releases the caller's former record, so part pointers taken from the entry before the call
    // must not be used afterwards.
    entry = std::move(found);
    return true;
  });
}

// Appends to the list without clearing it, at most 100 servers, the latest update_dtime first. An
// empty table is a success that adds nothing.
bool DBInterface_Imple::LoadServerHistory(std::vector<ServerHistoryEntry>& list) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("LoadServerHistory", [&] {
    // One read transaction for the servers and their per-protocol rows.
    ReadTransaction transaction(db_);
    // Collect first: the per-protocol reads run their own statements.
    CppSQLite3Query rows =
        db_.execQuery("select * from t_servhist order by update_dtime desc limit 100");
    std::vector<ServerHistoryEntry> servers;
    for (; !rows.eof(); rows.nextRow()) {
      ServerHistoryEntry entry;
      ReadServerColumns(rows, entry);
      servers.push_back(std::move(entry));
    }
    // Closes the server select before the per-protocol statements run on the same connection.
    rows.finalize();
    // Compiled once for the whole list, not once per server and table.
    ProtocolSelects selects;
    for (ServerHistoryEntry& entry : servers) {
      ReadProtocolRows(entry, selects);
      list.push_back(std::move(entry));
    }
    return true;
  });
}

bool DBInterface_Imple::InsertServer(ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Checked before the transaction starts, because the binding code uses the base part without a
  // test.
  if (!entry.GetServerData()) return false;
  return Guarded("InsertServer", [&] {
    Transaction transaction(db_);
    CppSQLite3Statement insert = db_.compileStatement(
        "INSERT into t_servhist(outnet_ip,innet_ip,nick,acc,pwd,ostype,port,protocol,"
        "enable_share_disk,enable_remember_psw,last_login_dtime,update_dtime,resolution_width,"
        "resolution_height,key_path,nSave_1,nSave_2,vncpwd,vncport) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
    BindServerColumns(insert, entry);
    // From 16 on the numbering differs from the update: here 16 and 17 are nSave_1 and nSave_2,
    // and the VNC values follow at 18 and 19.
    insert.bind(16, 0);
    insert.bind(17, 0);
    insert.bind(18, KeptVncPassword(entry));
    insert.bind(19, VncPort(entry));
    // A return before Commit leaves the insert uncommitted. The row id read next belongs to this
    // insert, so no other insert may come between them.
    if (insert.execDML() != 1) return false;

    // The per-protocol rows carry the new server id; the entry keeps its own.
    if (!WriteProtocolRows(entry, static_cast<int>(db_.lastRowId()), false)) return false;
    transaction.Commit();
    return true;
  });
}

bool DBInterface_Imple::DeleteServer(const std::string& ip) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return Guarded("DeleteServer", [&] {
    Transaction transaction(db_);
    CppSQLite3Statement remove = db_.compileStatement("delete from t_servhist where outnet_ip=?");
    remove.bind(1, ip);
    // An address not in the server table ends the call here, with the per-protocol tables
    // untouched.
    if (remove.execDML() == 0) return false;
    // All three tables are cleared by address, whatever the server's protocol was. Their row
    // counts are not checked, because a server need not have a row in each.
    for (const char* sql : {"delete from t_rdoservhist where outnet_ip=?",
                            "delete from t_sshservhist where outnet_ip=?",
                            "delete from t_vncservhist where outnet_ip=?"}) {
      CppSQLite3Statement st = db_.compileStatement(sql);
      st.bind(1, ip);
      st.execDML();
    }
    transaction.Commit();
    return true;
  });
}

bool DBInterface_Imple::UpdateServer(ServerHistoryEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!entry.GetServerData()) return false;
  return Guarded("UpdateServer", [&] {
    Transaction transaction(db_);
    CppSQLite3Statement update = db_.compileStatement(
        "UPDATE t_servhist SET outnet_ip=?,innet_ip=?,nick=?,acc=?,pwd=?,ostype=?,port=?,"
        "protocol=?,enable_share_disk=?,enable_remember_psw=?,last_login_dtime=?,update_dtime=?,"
        "resolution_width=?,resolution_height=?,key_path=?,vncpwd=?,vncport=? where id = ?");
    BindServerColumns(update, entry);
    // One rule for the VNC password on insert and update: the remember bit.
    update.bind(16, KeptVncPassword(entry));
    update.bind(17, VncPort(entry));
    // The server row is found by id and not by address, so the address itself can be changed by an
    // update. The entry must carry the id of its stored row; when no row has it, the call returns
    // false and commits nothing.
    update.bind(18, entry.id);
    if (update.execDML() == 0) return false;
    if (!WriteProtocolRows(entry, entry.id, true)) return false;
    // Reached only when the server row and the per-protocol rows were both written, so the tables
    // change together.
    transaction.Commit();
    return true;
  });
}

}  // namespace mvrdo

// Both values must be equal, and the address is compared as exact text with the outer one, not
// innet_ip. An entry without a record matches nothing.
bool ServerHistoryEntry::Matches(int wanted, std::string ip) const {
  if (protocol != wanted) return false;
  CBaseServerData* base = GetServerData();
  return base != nullptr && base->outnet_ip == ip;
}
