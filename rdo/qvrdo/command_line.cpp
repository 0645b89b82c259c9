/*
 * Turns the JSON text of a command line into the entry a login window starts with, and into a form
 * fit for a log. ParseCommandLineRecord builds the start-up entry; PrepareLoginEntry merges it
 * with a stored one and fills the gaps in port, protocol and account. RecordNamesServer and
 * RedactCommandLine each parse the text afresh, so they depend on no earlier call. The helpers
 * above them read members by type and leave the output alone when a member doesn't fit.
 */
#include "rdo/qvrdo/command_line.h"

#include <json/value.h>
#include <json/writer.h>

#include <exception>

#include "foundation/core/json_text.h"
#include "foundation/core/string_util.h"

namespace mvrdo {

namespace {

// Members of the wrong JSON type count as missing.
bool ReadString(const Json::Value& object, const char* name, std::string* out) {
  // This lookup needs an object (or null) and fails on other JSON types, so callers pass what
  // ReadObject returned.
  const Json::Value* member = object.find(name, name + strlen(name));
  if (member == nullptr || !member->isString()) return false;
  *out = member->asString();
  return true;
}

bool ReadInt(const Json::Value& object, const char* name, int* out) {
  const Json::Value* member = object.find(name, name + strlen(name));
  // A quoted "3389" or a number beyond the range of int counts as missing, and the caller's
  // default stays.
  if (member == nullptr || !member->isInt()) return false;
  *out = member->asInt();
  return true;
}

const Json::Value* ReadObject(const Json::Value& parent, const char* name) {
  if (!parent.isObject()) return nullptr;
  const Json::Value* member = parent.find(name, name + strlen(name));
  return member != nullptr && member->isObject() ? member : nullptr;
}

// The members whose values never leave the process, wherever they sit in a record.
bool IsSecretKey(const std::string& key) { return key == "pwd"; }

// Replaces the value of every secret member, of any type, by "***". The parser's nesting limit
// bounds the depth.
void BlankSecrets(Json::Value* value) {
  if (value->isArray()) {
    for (Json::Value& item : *value) BlankSecrets(&item);
    return;
  }
  if (!value->isObject()) return;
  // getMemberNames returns a copy of the names, so members can be replaced during the loop.
  for (const std::string& key : value->getMemberNames()) {
    Json::Value& member = (*value)[key];
    if (IsSecretKey(key)) {
      member = Json::Value("***");
    } else {
      BlankSecrets(&member);
    }
  }
}

// SSH, SSH2 and every value other than RDP and VNC end at 22.
int DefaultPort(int protocol) {
  if (protocol == kProtocolRdp) return 3389;
  if (protocol == kProtocolVnc) return 5900;
  return 22;
}

}  // namespace

bool ParseCommandLineRecord(const std::string& utf8, CommandLineRecord* record) {
  Json::Value root;
  if (!ParseJsonText(utf8, &root)) return false;

  bool show_login = false;
  if (const Json::Value* info = ReadObject(root, "info")) {
    std::string text;
    // The member has to be the string "true"; a JSON boolean true leaves show_login false.
    show_login = ReadString(*info, "showlogin", &text) && text == "true";
    ReadInt(*info, "x", &record->x);
    ReadInt(*info, "y", &record->y);
    ReadString(*info, "BkImage", &record->bk_image);
  }
  record->show_login = show_login;

  ServerHistoryEntry& entry = record->entry;
  entry.CreateRecord(kProtocolRdp, entry.ostype);
  entry.protocol = kProtocolRdp;
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr) return show_login;

  const Json::Value* server = ReadObject(root, "server");
  // Without show_login the server part is ignored and the entry stays a plain RDP one.
  if (server != nullptr && show_login) {
    std::string ip;
    if (ReadString(*server, "ip", &ip)) base->SetIp(ip);
    ReadInt(*server, "port", &base->port);
    ReadInt(*server, "protocol", &entry.protocol);
    ReadInt(*server, "type", &entry.ostype);
  }
  // An explicit "protocol": 0 leaves the choice to the type: 1 gives RDP, any other SSH.
  if (entry.protocol == 0) entry.protocol = entry.ostype == 1 ? kProtocolRdp : kProtocolSsh;
  return show_login;
}

ServerHistoryEntry PrepareLoginEntry(const ServerHistoryEntry& startup,
                                     const ServerHistoryEntry* stored, GivenPort rule) {
  ServerHistoryEntry login = stored != nullptr ? *stored : startup;
  CBaseServerData* base = login.GetServerData();
  CBaseServerData* given = startup.GetServerData();
  if (base == nullptr || given == nullptr) return login;

  if (given->port != 0) base->port = given->port;
  const bool usual = base->port == 22 || base->port == 3389;
  // A stored 3389 with no given port becomes 0 here, then 22 below if the protocol is SSH. A given
  // 22 is reset under kResetUsual but stays under kKeep; a stored 2222 survives when none is
  // given.
  if (usual && (rule == GivenPort::kResetUsual || given->port == 0)) base->port = 0;

  const bool keep_ssh = (login.protocol == kProtocolSsh || login.protocol == kProtocolSsh2) &&
                        startup.protocol == kProtocolSsh;
  // The protocol must be settled before the port, account and VNC defaults below, which all depend
  // on it.
  if (!keep_ssh) login.protocol = startup.protocol;
  login.ostype = startup.ostype;

  if (base->GetIp().empty()) base->SetIp(given->GetIp());
  // Whatever supplied the IP, a server without a port gets its protocol's default.
  if (base->port == 0) base->port = DefaultPort(login.protocol);

  if (base->GetAccount().empty()) {
    if (login.protocol == kProtocolRdp) base->SetAccount("administrator");
    if (login.protocol == kProtocolSsh || login.protocol == kProtocolSsh2) base->SetAccount("root");
  }
  if (CVncServerData* vnc = login.GetVncData(); vnc != nullptr && vnc->vnc_port == 0) {
    if (login.protocol == kProtocolRdp) vnc->vnc_port = 5900;
    if (login.protocol == kProtocolSsh || login.protocol == kProtocolSsh2) vnc->vnc_port = 5901;
  }
  return login;
}

// Ignores showlogin, so it can be true for a record whose server ParseCommandLineRecord skips.
bool RecordNamesServer(const std::string& utf8) {
  Json::Value root;
  if (!ParseJsonText(utf8, &root)) return false;
  const Json::Value* server = ReadObject(root, "server");
  std::string ip;
  return server != nullptr && ReadString(*server, "ip", &ip) && !ip.empty();
}

std::wstring RedactCommandLine(const std::wstring& text) {
  if (text.empty()) return text;
  // Redacted from the parsed record, so every spelling of a key ("p\u0077d"), every place and
  // every value type is caught; parsed as the program parses it, written without comments (a
  // comment could carry anything).
  Json::Value root;
  if (!ParseJsonText(WideToUtf8(text), &root)) {
    // Text that can't be parsed can't be searched for secrets, so only its length is given.
    return L"(command line that is no JSON, " + std::to_wstring(text.size()) + L" characters)";
  }
  BlankSecrets(&root);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  writer["commentStyle"] = "None";
  try {
    return Utf8ToWide(Json::writeString(writer, root));
  } catch (const std::exception&) {
    // The fallback is fixed text, so a failed write passes on nothing from the input.
    return L"(command line that could not be redacted)";
  }
}

}  // namespace mvrdo
