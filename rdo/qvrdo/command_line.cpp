#include "rdo/qvrdo/command_line.h"

#include <json/value.h>

#include "foundation/core/json_text.h"

namespace mvrdo {

namespace {

// Members of the wrong JSON type count as missing.
bool ReadString(const Json::Value& object, const char* name, std::string* out) {
  const Json::Value* member = object.find(name, name + strlen(name));
  if (member == nullptr || !member->isString()) return false;
  *out = member->asString();
  return true;
}

bool ReadInt(const Json::Value& object, const char* name, int* out) {
  const Json::Value* member = object.find(name, name + strlen(name));
  if (member == nullptr || !member->isInt()) return false;
  *out = member->asInt();
  return true;
}

const Json::Value* ReadObject(const Json::Value& parent, const char* name) {
  if (!parent.isObject()) return nullptr;
  const Json::Value* member = parent.find(name, name + strlen(name));
  return member != nullptr && member->isObject() ? member : nullptr;
}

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
  if (server != nullptr && show_login) {
    std::string ip;
    if (ReadString(*server, "ip", &ip)) base->SetIp(ip);
    ReadInt(*server, "port", &base->port);
    ReadInt(*server, "protocol", &entry.protocol);
    ReadInt(*server, "type", &entry.ostype);
  }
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
  if (usual && (rule == GivenPort::kResetUsual || given->port == 0)) base->port = 0;

  const bool keep_ssh = (login.protocol == kProtocolSsh || login.protocol == kProtocolSsh2) &&
                        startup.protocol == kProtocolSsh;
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

bool RecordNamesServer(const std::string& utf8) {
  Json::Value root;
  if (!ParseJsonText(utf8, &root)) return false;
  const Json::Value* server = ReadObject(root, "server");
  std::string ip;
  return server != nullptr && ReadString(*server, "ip", &ip) && !ip.empty();
}

std::wstring RedactCommandLine(const std::wstring& text) {
  static const std::wstring kKey = L"\"pwd\"";
  std::wstring out;
  size_t from = 0;
  for (size_t at = text.find(kKey); at != std::wstring::npos; at = text.find(kKey, from)) {
    size_t i = at + kKey.size();
    out.append(text, from, i - from);
    from = i;
    while (i < text.size() && iswspace(text[i])) ++i;
    if (i >= text.size() || text[i] != L':') continue;
    ++i;
    while (i < text.size() && iswspace(text[i])) ++i;
    if (i >= text.size() || text[i] != L'"') continue;
    // The string value up to its closing quote (escapes skipped), or the rest of the text.
    size_t end = i + 1;
    while (end < text.size() && text[end] != L'"') end += text[end] == L'\\' ? 2 : 1;
    out.append(text, from, i - from);
    out.append(L"\"***\"");
    from = end < text.size() ? end + 1 : text.size();
  }
  out.append(text, from, std::wstring::npos);
  return out;
}

}  // namespace mvrdo
