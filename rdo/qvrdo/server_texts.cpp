/*
 * Turns a saved server's entry into the name, address and icon markup that the window shows.
 * Stored UTF-8 strings are widened here; an entry without server data gives empty texts, while the
 * icons depend on the protocol alone.
 */
#include "rdo/qvrdo/server_texts.h"

#include <cstdio>

#include "foundation/core/string_util.h"

namespace mvrdo {

namespace {

std::wstring Source(const wchar_t* file, int left, int top, int right, int bottom) {
  wchar_t text[160];
  const int n = _snwprintf(text, 159, L"file='%s' corner='1,1,1,1' source='%d,%d,%d,%d'", file,
                           left, top, right, bottom);
  // _snwprintf returns a negative number when it has to cut the text, and the result is then an
  // empty string.
  text[n < 0 ? 0 : (n > 159 ? 159 : n)] = L'\0';
  return text;
}

}  // namespace

std::wstring ServerDisplayName(const ServerHistoryEntry& entry) {
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr) return std::wstring();
  return Utf8ToWide(base->nick.empty() ? base->outnet_ip : base->nick);
}

std::wstring ServerAddressText(const ServerHistoryEntry& entry) {
  CBaseServerData* base = entry.GetServerData();
  if (base == nullptr) return std::wstring();
  if (entry.protocol == kProtocolVnc) {
    if (CVncServerData* vnc = entry.GetVncData()) return Utf8ToWide(vnc->GetAddress());
  }
  return Utf8ToWide(base->GetAddress());
}

std::wstring FormatKindIconLarge(const ServerHistoryEntry& entry) {
  // RDP takes the strip from y 0, VNC from 80, and other protocols, both SSH ones included, the
  // one from 40.
  const int y = entry.protocol == kProtocolRdp ? 0 : entry.protocol == kProtocolVnc ? 80 : 40;
  return Source(L"images/system/icon_login_type_bg.png", 40, y, 80, y + 40);
}

std::wstring FormatKindIconSmall(const ServerHistoryEntry& entry, bool second_column) {
  const int y = entry.protocol == kProtocolRdp ? 0 : entry.protocol == kProtocolVnc ? 40 : 20;
  const int x = second_column ? 20 : 0;
  return Source(L"images/system/icon_login_type_sm.png", x, y, x + 20, y + 20);
}

}  // namespace mvrdo
