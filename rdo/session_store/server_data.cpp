/*
 * Holds the data of one remote server in memory: a base record with address, account and password,
 * RDP and SSH records derived from it, and a VNC part that hangs on the record as an extension and
 * points back to its owner. Records find each other's parts by kind name through QueryData, and
 * the copy methods cast only after that name has matched. CopyFrom resets the target and also
 * takes live handles, whereas CopyData overwrites the settings and leaves the record's own handles
 * alone. Passwords stay encrypted in the fields and pass through the built-in key in the
 * plain-text getters and setters.
 */
#include "rdo/session_store/server_data.h"

#include <ctime>

#include "rdo/session_store/crypto_settings.h"
#include "rdo/session_store/stored_password.h"

namespace {

// These names decide the casts in the copy methods: a class that answers to one of them must
// really be of the matching type, as static_cast does not check.
const char kServerDataKind[] = "ServerData";
const char kRdoDataKind[] = "RDOData";
const char kSshDataKind[] = "SSHData";
const char kVncDataKind[] = "VNCData";

// The record's own reference moves to `value`: taken before the old one is let go, so storing
// the pointer already held keeps one reference.
template <typename T>
void HoldComRef(T*& slot, T* value) {
  if (slot == value) return;
  // The new object is referenced and stored before the old one is released, so whatever Release
  // sets off already finds the new pointer in the slot.
  if (value != nullptr) value->AddRef();
  T* old = slot;
  slot = value;
  if (old != nullptr) old->Release();
}

template <typename T>
void ReleaseComRef(T*& slot) {
  // The slot is emptied first, so code run by the last Release cannot reach the dying object
  // through it.
  T* old = slot;
  slot = nullptr;
  if (old != nullptr) old->Release();
}

template <typename T>
T* AddedRef(T* p) {
  // The returned pointer carries a reference of its own, which the caller has to release.
  if (p != nullptr) p->AddRef();
  return p;
}

// The built-in key and IV, decoded once (thread-safe initialisation) instead of on every call.
const std::string& StoredPasswordKey() {
  static const std::string key = Base64DecodeText(crypto_settings::StoredPasswordKeyText());
  return key;
}

const std::string& StoredPasswordIv() {
  static const std::string iv = Base64DecodeText(crypto_settings::StoredPasswordIvText());
  return iv;
}

// The port is appended even when it is 0, so a fresh record with no address yields ":0" and not an
// empty text.
std::string WithPort(std::string address, int port) {
  address += ':';
  address += std::to_string(port);
  return address;
}

}  // namespace

// ---- CVncServerData ----

CVncServerData::CVncServerData(CBaseServerData* owner) : owner(owner) {}

// Answers to its own name only and does not pass other names on to the owner. The owner asks its
// extensions in turn, so forwarding would send the question round in circles.
IServerData* CVncServerData::QueryData(std::string kind_name) {
  return kind_name == kVncDataKind ? this : nullptr;
}

// The source may be a whole server record, since its QueryData hands out its VNC part. Returns
// false if there is none. The owner is not copied: this part stays with the record it was made
// for.
bool CVncServerData::CopyFrom(IServerData* source) {
  if (source == nullptr) return false;
  auto* from = static_cast<CVncServerData*>(source->QueryData(kVncDataKind));
  if (from == nullptr) return false;
  if (from == this) return true;  // copying onto itself would first wipe the source
  Reset();
  control = from->control;
  CopyVncSettings(*from);
  return true;
}

// Leaves owner alone, because the part remains attached to its record after being cleared.
void CVncServerData::Reset() {
  control = nullptr;
  vnc_pwd.clear();
  vnc_port = 0;
  net_corsur_type = 0;
  local_corsur_type = 0;
  decode_type = 0;
  display_mark = 0;
  fun_mark = 0;
}

// Takes the settings without a prior Reset, and leaves control as it is, so a viewer in use stays
// connected to this part.
void CVncServerData::CopyData(IServerData* source) {
  if (source == nullptr) return;
  auto* from = static_cast<CVncServerData*>(source->QueryData(kVncDataKind));
  if (from == nullptr || from == this) return;
  CopyVncSettings(*from);
}

void CVncServerData::CopyVncSettings(const CVncServerData& from) {
  vnc_pwd = from.vnc_pwd;
  vnc_port = from.vnc_port;
  net_corsur_type = from.net_corsur_type;
  local_corsur_type = from.local_corsur_type;
  decode_type = from.decode_type;
  display_mark = from.display_mark;
  fun_mark = from.fun_mark;
}

std::string CVncServerData::GetPassword() {
  // Decryption needs nothing from the owner; a part without one simply reports no password, even
  // if vnc_pwd is filled.
  if (owner == nullptr) return std::string();
  return CBaseServerData::DecryptPassword(vnc_pwd);
}

void CVncServerData::SetPassword(std::string plain) {
  // Without an owner the stored password is cleared, not kept. SetEncryptedPassword has no such
  // condition.
  vnc_pwd = owner != nullptr ? CBaseServerData::EncryptPassword(plain) : std::string();
}

std::string CVncServerData::GetEncryptedPassword() { return vnc_pwd; }

void CVncServerData::SetEncryptedPassword(std::string encrypted) { vnc_pwd = std::move(encrypted); }

// Combines the owner's outer IP with this part's own vnc_port; the owner's port belongs to the
// main protocol and is reached through GetOwnerPort.
std::string CVncServerData::GetAddress() {
  return WithPort(owner != nullptr ? owner->outnet_ip : std::string(), vnc_port);
}

std::string CVncServerData::GetOwnerKind() {
  return owner != nullptr ? std::string(owner->GetKind()) : std::string();
}

int CVncServerData::GetOwnerPort() { return owner != nullptr ? owner->port : 0; }

void CVncServerData::SetOwnerPort(int port) {
  if (owner != nullptr) owner->port = port;
}

std::string CVncServerData::GetNick() {
  return owner != nullptr ? owner->GetNick() : std::string();
}

std::string CVncServerData::GetIp() { return owner != nullptr ? owner->GetIp() : std::string(); }

std::string CVncServerData::GetAccount() {
  return owner != nullptr ? owner->GetAccount() : std::string();
}

void CVncServerData::SetNick(std::string nick) {
  if (owner != nullptr) owner->SetNick(std::move(nick));
}

void CVncServerData::SetIp(std::string ip) {
  if (owner != nullptr) owner->SetIp(std::move(ip));
}

void CVncServerData::SetAccount(std::string account) {
  if (owner != nullptr) owner->SetAccount(std::move(account));
}

// Changes the server's login password; the VNC password in vnc_pwd is a separate value.
void CVncServerData::SetOwnerPassword(std::string plain) {
  if (owner != nullptr) owner->SetPassword(std::move(plain));
}

// The flag lives in the owner's options, so one setting covers the server and its VNC part.
// BindVnc relies on it when deciding whether to store vnc_pwd.
bool CVncServerData::IsPasswordRemembered() {
  return owner != nullptr && (owner->options & kOptionRememberPassword) != 0;
}

bool CVncServerData::IsVncPasswordKept() {
  return owner != nullptr && (owner->options & kOptionKeepVncPassword) != 0;
}

void CVncServerData::RefreshControlPos() {
  // Setting the same place again moves the viewer window along with the control.
  if (control != nullptr && control->IsVisible()) control->SetPos(control->GetPos());
}

// ---- CBaseServerData ----

CBaseServerData::CBaseServerData() { AddVncExtension(); }

// Starts from the default constructor, then copies. The const_cast is needed because CopyFrom
// takes a non-const interface; the source is only read.
CBaseServerData::CBaseServerData(const CBaseServerData& other) : CBaseServerData() {
  CopyFrom(const_cast<CBaseServerData*>(&other));
}

CBaseServerData& CBaseServerData::operator=(const CBaseServerData& other) {
  CopyFrom(const_cast<CBaseServerData*>(&other));
  return *this;
}

CBaseServerData::~CBaseServerData() = default;

void CBaseServerData::AddVncExtension() {
  // The part is owned by this record and keeps a bare pointer to it, so it must not be moved into
  // another record.
  extensions.push_back(std::make_unique<CVncServerData>(this));
}

IServerData* CBaseServerData::QueryData(std::string kind_name) {
  if (kind_name == kServerDataKind) return this;
  // Reached after the record's own name failed to match; the first extension that knows the name
  // wins, and null means that no part does. The pointer still belongs to the record.
  for (const auto& extension : extensions) {
    if (IServerData* part = extension->QueryData(kind_name)) return part;
  }
  return nullptr;
}

bool CBaseServerData::CopyFrom(IServerData* source) {
  if (source == nullptr) return false;
  auto* from = static_cast<CBaseServerData*>(source->QueryData(kServerDataKind));
  if (from == nullptr) return false;
  if (from == this) return true;  // copying onto itself would first wipe the source
  // The record's own class's Reset; it leaves no extensions, so CopyData then adds the VNC one
  // exactly when kind asks for it, as a copy after a Reset must.
  Reset();
  // Called with its class name so that just the base values are copied here; a derived CopyFrom
  // adds its own part once this one returns.
  CBaseServerData::CopyData(from);
  return true;
}

// Destroys the extensions, so a VNC part obtained earlier through QueryData is gone after this
// call, and after CopyFrom too. The kind is kept as it was.
void CBaseServerData::Reset() {
  port = 0;
  options = 0;
  last_login_dtime = 0;
  update_dtime = 0;
  nick.clear();
  outnet_ip.clear();
  innet_ip.clear();
  acc.clear();
  pwd.clear();
  extensions.clear();
}

void CBaseServerData::CopyData(IServerData* source) {
  if (source == nullptr) return;
  auto* from = static_cast<CBaseServerData*>(source->QueryData(kServerDataKind));
  if (from == nullptr || from == this) return;
  port = from->port;
  options = from->options;
  kind = from->kind;
  last_login_dtime = from->last_login_dtime;
  update_dtime = from->update_dtime;
  nick = from->nick;
  outnet_ip = from->outnet_ip;
  innet_ip = from->innet_ip;
  acc = from->acc;
  pwd = from->pwd;
  // A part is added only when there is none yet. One that exists stays even if the new kind has no
  // VNC bit.
  if ((kind & kKindVnc) && extensions.empty()) AddVncExtension();
  // Parts are paired by position up to the shorter list: if the source has none, this record's VNC
  // part keeps its values. The part's CopyFrom is used, so each pair is reset first and control is
  // taken over as well.
  for (size_t i = 0; i < extensions.size() && i < from->extensions.size(); ++i) {
    extensions[i]->CopyFrom(from->extensions[i].get());
  }
}

const char* CBaseServerData::GetKind() const { return kServerDataKind; }

std::string CBaseServerData::GetNick() { return nick; }
std::string CBaseServerData::GetIp() { return outnet_ip; }
std::string CBaseServerData::GetInnerIp() { return innet_ip; }
std::string CBaseServerData::GetAccount() { return acc; }
void CBaseServerData::SetNick(std::string text) { nick = std::move(text); }
void CBaseServerData::SetIp(std::string text) { outnet_ip = std::move(text); }
void CBaseServerData::SetAccount(std::string text) { acc = std::move(text); }

// The field holds encrypted text, and the pair with "Encrypted" in its name passes it through
// unchanged. SetEncryptedPassword does not check the text; if it cannot be decrypted, it shows up
// later as an empty result here.
std::string CBaseServerData::GetPassword() { return DecryptPassword(pwd); }
std::string CBaseServerData::GetEncryptedPassword() { return pwd; }
void CBaseServerData::SetPassword(std::string plain) { pwd = EncryptPassword(plain); }
void CBaseServerData::SetEncryptedPassword(std::string encrypted) { pwd = std::move(encrypted); }

std::string CBaseServerData::GetAddress() { return WithPort(outnet_ip, port); }

void CBaseServerData::StampTimes() {
  // One reading of the clock serves both fields, so they are equal after stamping.
  const int64_t now = static_cast<int64_t>(_time64(nullptr));
  last_login_dtime = now;
  update_dtime = now;
}

// Gives an empty text both for an empty input and for one that fails to decrypt, so callers cannot
// tell "no password" from an unreadable one by the result.
std::string CBaseServerData::DecryptPassword(const std::string& encrypted) {
  if (encrypted.empty()) return std::string();
  std::string plain;
  if (!AesDecryptFromBase64(encrypted, &plain, StoredPasswordKey(), StoredPasswordIv())) {
    return std::string();
  }
  return plain;
}

std::string CBaseServerData::EncryptPassword(const std::string& plain) {
  // Keeps "no password" as an empty field instead of the cipher text of an empty string, which is
  // what DecryptPassword and emptiness checks on the field expect.
  if (plain.empty()) return std::string();
  std::string encrypted;
  if (!AesEncryptToBase64(plain, &encrypted, StoredPasswordKey(), StoredPasswordIv())) {
    return std::string();
  }
  return encrypted;
}

// ---- CRdoServerData ----

CRdoServerData::CRdoServerData() { kind = kKindRdp | kKindVnc; }

// Goes through this class's default constructor and not the base's copy constructor, so the single
// CopyFrom below fills both levels. HoldComRef releases what a slot held before, so the COM
// pointers must start out null.
CRdoServerData::CRdoServerData(const CRdoServerData& other) : CRdoServerData() {
  CopyFrom(const_cast<CRdoServerData*>(&other));
}

CRdoServerData& CRdoServerData::operator=(const CRdoServerData& other) {
  CopyFrom(const_cast<CRdoServerData*>(&other));
  return *this;
}

IServerData* CRdoServerData::QueryData(std::string kind_name) {
  if (kind_name == kRdoDataKind) return this;
  // With this fallback one RDP record answers to its own name, to the base name and, through its
  // extensions, to the VNC name.
  return CBaseServerData::QueryData(std::move(kind_name));
}

bool CRdoServerData::CopyFrom(IServerData* source) {
  if (source == nullptr) return false;
  // The base version calls the virtual Reset, which runs this class's own and releases the old COM
  // objects. Copying from an SSH record therefore leaves the RDP values at their reset state, for
  // instance retry_count 3, and still returns true.
  CBaseServerData::CopyFrom(source);
  auto* from = static_cast<CRdoServerData*>(source->QueryData(kRdoDataKind));
  if (from == nullptr || from == this) return true;
  // A plain pointer copy, while the three COM pointers below gain a reference each, so both
  // records can release theirs independently.
  ax_control = from->ax_control;
  HoldComRef(rdp_client, from->rdp_client);
  HoldComRef(tsc_ax, from->tsc_ax);
  HoldComRef(event_sink, from->event_sink);
  CopyRdpSettings(*from);
  return true;
}

void CRdoServerData::Reset() {
  ResetRdp();
  CBaseServerData::Reset();
}

void CRdoServerData::ResetRdp() {
  resolution_width = 0;
  resolution_height = 0;
  ax_control = nullptr;
  ReleaseComRef(rdp_client);
  ReleaseComRef(tsc_ax);
  ReleaseComRef(event_sink);
  grey_value = 0;
  combination_key_mode = 0;
  // Does not go back to zero like its neighbours: a cleared record starts with three retries.
  retry_count = 3;
  display_mark = 0;
  fun_mark = 0;
}

// For taking over settings while a session is held: the control and the COM pointers of this
// record stay untouched.
void CRdoServerData::CopyData(IServerData* source) {
  if (source == nullptr) return;
  CBaseServerData::CopyData(source);
  auto* from = static_cast<CRdoServerData*>(source->QueryData(kRdoDataKind));
  if (from == nullptr || from == this) return;
  CopyRdpSettings(*from);
}

// These are the same seven values that ReadRdp and BindRdp exchange with the database, so a new
// setting has to be added here, in ResetRdp and in both of those. Disk sharing is not among them,
// as it is a bit in the base record's options.
void CRdoServerData::CopyRdpSettings(const CRdoServerData& from) {
  resolution_width = from.resolution_width;
  resolution_height = from.resolution_height;
  grey_value = from.grey_value;
  combination_key_mode = from.combination_key_mode;
  retry_count = from.retry_count;
  display_mark = from.display_mark;
  fun_mark = from.fun_mark;
}

const char* CRdoServerData::GetKind() const { return kRdoDataKind; }

IMsRdpClient* CRdoServerData::GetRdpClient() { return AddedRef(rdp_client); }
IMsTscAx* CRdoServerData::GetTscAx() { return AddedRef(tsc_ax); }
CMstscaxEvent* CRdoServerData::GetEventSink() { return AddedRef(event_sink); }
// The record takes a reference of its own and the caller keeps theirs; passing null lets the held
// object go.
void CRdoServerData::SetRdpClient(IMsRdpClient* client) { HoldComRef(rdp_client, client); }
void CRdoServerData::SetTscAx(IMsTscAx* value) { HoldComRef(tsc_ax, value); }
void CRdoServerData::SetEventSink(CMstscaxEvent* sink) { HoldComRef(event_sink, sink); }

// ---- CSshServerData ----

CSshServerData::CSshServerData() { kind = kKindSsh | kKindVnc; }

CSshServerData::CSshServerData(const CSshServerData& other) : CSshServerData() {
  CopyFrom(const_cast<CSshServerData*>(&other));
}

CSshServerData& CSshServerData::operator=(const CSshServerData& other) {
  CopyFrom(const_cast<CSshServerData*>(&other));
  return *this;
}

IServerData* CSshServerData::QueryData(std::string kind_name) {
  if (kind_name == kSshDataKind) return this;
  return CBaseServerData::QueryData(std::move(kind_name));
}

bool CSshServerData::CopyFrom(IServerData* source) {
  if (source == nullptr) return false;
  // Resets the SSH values too, through the virtual Reset, before anything is copied. A source
  // without an SSH part leaves them in that state and the call still returns true.
  CBaseServerData::CopyFrom(source);
  auto* from = static_cast<CSshServerData*>(source->QueryData(kSshDataKind));
  if (from == nullptr || from == this) return true;
  // The window, process and control are copied as they are, with no counting, so afterwards both
  // records refer to the same running client.
  client_window = from->client_window;
  client_process = from->client_process;
  client_control = from->client_control;
  CopySshSettings(*from);
  return true;
}

void CSshServerData::Reset() {
  ResetSsh();
  CBaseServerData::Reset();
}

// All SSH values, the stored settings included: a reused record must not carry the previous
// server's key file, key pass phrase or proxy credentials.
void CSshServerData::ResetSsh() {
  client_window = nullptr;
  client_process = nullptr;
  client_control = nullptr;
  key_path.clear();
  key_pwd.clear();
  // Together with fun_mark, which goes to 1 below, this is a value that does not reset to zero or
  // empty.
  null_page_time = 30;
  net_type = 0;
  agent_type = 0;
  agent_ip.clear();
  agent_port = 0;
  agent_acc.clear();
  agent_pwd.clear();
  telnet_mode = 0;
  rlogin_acc.clear();
  com_name.clear();
  com_port = 0;
  com_baud_rate = 0;
  com_data_bit = 0;
  com_stop_bit = 0;
  com_parity = 0;
  com_flow_control = 0;
  display_mark = 0;
  fun_mark = 1;
}

// Copies the 20 values that ReadSsh fills, the client handles excluded. Key pass phrase and proxy
// password move over in encrypted form, which works because all records share one built-in key.
void CSshServerData::CopySshSettings(const CSshServerData& from) {
  key_path = from.key_path;
  key_pwd = from.key_pwd;
  null_page_time = from.null_page_time;
  net_type = from.net_type;
  agent_type = from.agent_type;
  agent_ip = from.agent_ip;
  agent_port = from.agent_port;
  agent_acc = from.agent_acc;
  agent_pwd = from.agent_pwd;
  telnet_mode = from.telnet_mode;
  rlogin_acc = from.rlogin_acc;
  com_name = from.com_name;
  com_port = from.com_port;
  com_baud_rate = from.com_baud_rate;
  com_data_bit = from.com_data_bit;
  com_stop_bit = from.com_stop_bit;
  com_parity = from.com_parity;
  com_flow_control = from.com_flow_control;
  display_mark = from.display_mark;
  fun_mark = from.fun_mark;
}

// Leaves client_window, client_process and client_control alone, so a record with a running client
// can take new settings.
void CSshServerData::CopyData(IServerData* source) {
  if (source == nullptr) return;
  CBaseServerData::CopyData(source);
  auto* from = static_cast<CSshServerData*>(source->QueryData(kSshDataKind));
  if (from == nullptr || from == this) return;
  CopySshSettings(*from);
}

const char* CSshServerData::GetKind() const { return kSshDataKind; }

std::string CSshServerData::GetKeyPath() { return key_path; }
void CSshServerData::SetKeyPath(std::string path) { key_path = std::move(path); }
std::string CSshServerData::GetAgentIp() { return agent_ip; }
void CSshServerData::SetAgentIp(std::string ip) { agent_ip = std::move(ip); }
std::string CSshServerData::GetAgentAccount() { return agent_acc; }
void CSshServerData::SetAgentAccount(std::string account) { agent_acc = std::move(account); }
std::string CSshServerData::GetRloginAccount() { return rlogin_acc; }
void CSshServerData::SetRloginAccount(std::string account) { rlogin_acc = std::move(account); }
std::string CSshServerData::GetComName() { return com_name; }
void CSshServerData::SetComName(std::string name) { com_name = std::move(name); }

// Works like the server password: the fields hold encrypted text, the plain forms convert on each
// call, and an empty result can also mean that decryption failed. The encrypted forms below store
// or return the text without conversion, the same form BindSsh writes to the table.
std::string CSshServerData::GetKeyPassword() { return DecryptPassword(key_pwd); }
void CSshServerData::SetKeyPassword(std::string plain) { key_pwd = EncryptPassword(plain); }
std::string CSshServerData::GetAgentPassword() { return DecryptPassword(agent_pwd); }
void CSshServerData::SetAgentPassword(std::string plain) { agent_pwd = EncryptPassword(plain); }
std::string CSshServerData::GetEncryptedKeyPassword() { return key_pwd; }
void CSshServerData::SetEncryptedKeyPassword(std::string encrypted) {
  key_pwd = std::move(encrypted);
}
std::string CSshServerData::GetEncryptedAgentPassword() { return agent_pwd; }
void CSshServerData::SetEncryptedAgentPassword(std::string encrypted) {
  agent_pwd = std::move(encrypted);
}
