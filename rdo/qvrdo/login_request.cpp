// Requests forwarded to the login window: a second start's command line, a request another
// program handed over (kLoginForwardedRequest) and an entry the request reader queued.
#include <json/value.h>

#include <string>

#include "foundation/core/json_text.h"
#include "foundation/core/string_util.h"
#include "rdo/qvrdo/command_line.h"
#include "rdo/qvrdo/login_frame.h"
#include "rdo/qvrdo/single_instance.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/session_store/db_interface.h"

namespace mvrdo {

void ParseForwardedRequest(ServerHistoryEntry& target) {
  Json::Value root;
  std::string& text = ForwardedRequestText();
  if (!ParseJsonText(text, &root) || !root.isObject()) return;
  if (target.GetServerData() == nullptr) {
    target.ostype = 1;
    target.CreateRecord(kProtocolRdp, 1);
  }
  CBaseServerData* base = target.GetServerData();
  if (base == nullptr) return;
  const Json::Value& server = root["server"];
  if (server.isObject()) {
    if (server["ip"].isString()) base->SetIp(server["ip"].asString());
    if (server["port"].isInt()) base->port = server["port"].asInt();
    if (server["protocol"].isInt()) target.protocol = server["protocol"].asInt();
    if (server["type"].isInt()) target.ostype = server["type"].asInt();
  }
  ServerHistoryEntry found;
  if (base->outnet_ip.empty() || !GetDBInterface()->GetServerByIp(base->outnet_ip, found) ||
      found.GetServerData() == nullptr) {
    found = target;
  }
  CBaseServerData* stored = found.GetServerData();
  if (stored == nullptr) return;
  const bool keepSsh2 = (found.protocol == kProtocolSsh || found.protocol == kProtocolSsh2) &&
                        target.protocol == kProtocolSsh;
  if (!keepSsh2) found.protocol = target.protocol;
  found.ostype = target.ostype;
  if (stored->outnet_ip.empty()) stored->SetIp(base->outnet_ip);
  if (found.protocol == 0) found.protocol = found.ostype == 1 ? kProtocolRdp : kProtocolSsh;
  if (stored->acc.empty()) {
    if (found.protocol == kProtocolRdp) stored->SetAccount("administrator");
    if (found.protocol == kProtocolSsh || found.protocol == kProtocolSsh2)
      stored->SetAccount("root");
  }
  if (CVncServerData* vnc = found.GetVncData(); vnc != nullptr && vnc->vnc_port == 0) {
    vnc->vnc_port = found.protocol == kProtocolRdp ? 5900 : 5901;
  }
  text.clear();
  target = found;
}

void CLoginFrame::OnSecondStart(const COPYDATASTRUCT* data) {
  // Its raw command line, taken as a forwarded request when it names a server; anything else
  // only brings this window to the front.
  ::SetForegroundWindow(m_hWnd);
  const std::string text = WideToUtf8(CopyDataWideText(data, kMaxCopyDataBytes / sizeof(wchar_t)));
  if (!RecordNamesServer(text)) return;
  ForwardedRequestText() = text;
  PostMessage(kLoginForwardedRequest, 0, 0);
}

void CLoginFrame::HandleUIMessage(WORD code, WORD, LPARAM lParam, BOOL& bHandled) {
  if (code != kNotifyLoadIntoLogin) return;
  // lParam names an entry this program queued; any other value finds nothing.
  ServerHistoryEntry request;
  if (!NoticeEntries().Take(lParam, &request)) return;
  bHandled = TRUE;
  vncAllowed = true;
  LoadEntry(request);
}

void CLoginFrame::OnForwardedRequest() {
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (owner != nullptr && ::IsWindow(owner)) {
    // The owner opens the request itself; this window leaves the subject as it closes.
    CloseFrame(IDCANCEL);
    ::PostMessageW(owner, kLoginForwardedRequest, 0, 0);
    return;
  }
  ::SetForegroundWindow(m_hWnd);
  entry.ReleaseRecord();
  vncAllowed = true;
  ParseForwardedRequest(entry);
  LoadEntry(entry);
}

}  // namespace mvrdo
