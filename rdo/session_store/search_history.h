// An element of the search box's history, as kept in the session database.
#pragma once

#include <cstdint>

#include "platform/uikit/UIBase.h"

namespace mvrdo {

using DuiLib::CDuiString;

struct SearchHistoryEntry {
  int id = -1;             // row id in t_searchservhlist; -1 when not stored yet
  CDuiString show_text;    // shown in the popup (search_text when empty)
  CDuiString search_text;  // the key by which an entry is found again
  CDuiString show_icon;
  int64_t last_login_dtime = 0;  // seconds since 1970; 0 on save means "now"
  int64_t update_dtime = 0;      // the list is ordered by it, newest first; 0 on save means "now"
  int reserved = 0;              // not stored
};

}  // namespace mvrdo
