// What a tile and a search row show for a server.
#include "rdo/qvrdo/server_texts.h"

#include <gtest/gtest.h>

namespace mvrdo {
namespace {

// Builds one server record per table row, which the test then runs through the name, address and
// icon functions. Both ports are filled in whatever the protocol, so a row can show which one the
// address takes: 22 for SSH although its VNC port is 5901, and 5901 for VNC although its port is
// 22.
ServerHistoryEntry Make(int protocol, int ostype, const char* nick, const char* ip, int port,
                        int vnc_port) {
  ServerHistoryEntry entry;
  entry.CreateRecord(protocol, ostype);
  entry.ostype = ostype;
  entry.GetServerData()->SetNick(nick);
  entry.GetServerData()->SetIp(ip);
  entry.GetServerData()->port = port;
  entry.GetVncData()->vnc_port = vnc_port;
  return entry;
}

TEST(ServerTextsTest, Table) {
  struct Case {
    const char* label;
    ServerHistoryEntry entry;
    const wchar_t* name;
    const wchar_t* address;
    const wchar_t* large;
    const wchar_t* small_second;
  };
  // Icon sources read left, top, right, bottom. The kind picks the row, not in protocol number
  // order: SSH (4) is row 1, so its large cell starts at 1 * 40 and its small one at 1 * 20; VNC
  // (2) is row 2.
  Case cases[] = {
      {"RDP with a nick", Make(1, 1, "数据库服务器", "10.0.0.1", 3389, 5900), L"数据库服务器",
       L"10.0.0.1:3389",
       L"file='images/system/icon_login_type_bg.png' corner='1,1,1,1' source='40,0,80,40'",
       L"file='images/system/icon_login_type_sm.png' corner='1,1,1,1' source='20,0,40,20'"},
      {"SSH without a nick", Make(4, 2, "", "10.0.0.2", 22, 5901), L"10.0.0.2", L"10.0.0.2:22",
       L"file='images/system/icon_login_type_bg.png' corner='1,1,1,1' source='40,40,80,80'",
       L"file='images/system/icon_login_type_sm.png' corner='1,1,1,1' source='20,20,40,40'"},
      {"VNC shows its VNC port", Make(2, 2, "web", "10.0.0.3", 22, 5901), L"web", L"10.0.0.3:5901",
       L"file='images/system/icon_login_type_bg.png' corner='1,1,1,1' source='40,80,80,120'",
       L"file='images/system/icon_login_type_sm.png' corner='1,1,1,1' source='20,40,40,60'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.name, ServerDisplayName(c.entry));
    EXPECT_EQ(c.address, ServerAddressText(c.entry));
    EXPECT_EQ(c.large, FormatKindIconLarge(c.entry));
    EXPECT_EQ(c.small_second, FormatKindIconSmall(c.entry, true));
  }
  // The flag moves only the column: the SSH entry keeps top 20, while left drops from 20 to 0.
  EXPECT_EQ(L"file='images/system/icon_login_type_sm.png' corner='1,1,1,1' source='0,20,20,40'",
            FormatKindIconSmall(cases[1].entry, false));
}

}  // namespace
}  // namespace mvrdo
