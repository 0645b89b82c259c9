// What a server tile and a search row show for a server: texts and the kind icons.
#pragma once

#include <string>

#include "rdo/session_store/server_history.h"

namespace mvrdo {

// The nick, or the IP when the nick is empty (UTF-16).
std::wstring ServerDisplayName(const ServerHistoryEntry& entry);
// "ip:port"; the VNC address for protocol 2.
std::wstring ServerAddressText(const ServerHistoryEntry& entry);
// The tile's large kind icon and the search rows' / tab items' small one.
std::wstring FormatKindIconLarge(const ServerHistoryEntry& entry);
std::wstring FormatKindIconSmall(const ServerHistoryEntry& entry, bool second_column);

}  // namespace mvrdo
