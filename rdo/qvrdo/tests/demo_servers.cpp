/*
 * Fills the process-wide database with made-up servers. OpenFreshDb closes whatever is open and
 * reopens the interface on the given path, so it has to run before AddDemoServers. AddDemoServers
 * derives an entry from its number, taking name and IP from the two functions that a test can call
 * to predict a row. A failed insert ends the loop and leaves the earlier rows in place.
 */
#include "rdo/qvrdo/tests/demo_servers.h"

#include "rdo/session_store/server_history.h"

namespace mvrdo_test {

namespace {
const char* const kNames[] = {
    "数据库服务器", "web-01",  "网站前端", "Build Agent", "日志分析", "cache-node",
    "测试环境",     "GitLab",  "监控平台", "File Share",  "邮件网关", "vpn-gateway",
    "备份服务器",   "Jenkins", "负载均衡", "dns-primary",
};
}  // namespace

bool OpenFreshDb(const std::string& path) {
  mvrdo::DBInterface_Imple* db = mvrdo::GetDBInterface();
  db->Close();
  return db->Init(path);
}

std::string DemoServerName(int i) {
  const int n = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));
  // Server 16 gets "dns-primary"; 17 wraps to the first name with "-17" added, which keeps names
  // distinct. The number must be at least 1, since 0 would index before the table.
  std::string name = kNames[(i - 1) % n];
  if (i > n) name += "-" + std::to_string(i);
  return name;
}

std::string DemoServerIp(int i) {
  return "10.0." + std::to_string(i / 100) + "." + std::to_string(i % 100);
}

bool AddDemoServers(int count) {
  static const int kProtocols[] = {kProtocolRdp, kProtocolSsh, kProtocolVnc};
  for (int i = 1; i <= count; ++i) {
    const int protocol = kProtocols[(i - 1) % 3];
    const int ostype = protocol == kProtocolRdp ? 1 : 2;
    ServerHistoryEntry entry;
    entry.CreateRecord(protocol, ostype);
    entry.ostype = ostype;
    CBaseServerData* base = entry.GetServerData();
    if (base == nullptr) return false;
    base->SetNick(DemoServerName(i));
    base->SetIp(DemoServerIp(i));
    base->port = protocol == kProtocolRdp ? 3389 : 22;
    base->SetAccount(protocol == kProtocolRdp ? "administrator" : "root");
    base->last_login_dtime = 1700000000 + i;
    base->update_dtime = 1700000000 + i;
    if (CVncServerData* vnc = entry.GetVncData()) vnc->vnc_port = 5900 + (i % 3);
    if (!mvrdo::GetDBInterface()->InsertServer(entry)) return false;
  }
  return true;
}

}  // namespace mvrdo_test
