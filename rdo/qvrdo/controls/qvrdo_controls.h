// qvrdo's own controls for the skin builder, and the library's public headers.
#pragma once

#include "platform/uikit/UIlib.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/controls/paging.h"
#include "rdo/qvrdo/controls/search_box.h"
#include "rdo/qvrdo/controls/search_match.h"
#include "rdo/qvrdo/controls/server_view.h"
#include "rdo/qvrdo/controls/small_controls.h"

namespace mvrdo {

// A new control for one of qvrdo's element names, compared without case: "AutoHideTab",
// "PanelButton", "GroupBox", "RZImage" and "ServerView"; null for any other name (the stock
// names are the kit's). Fits CPaintManagerUI::AddPlugin.
DuiLib::CControlUI* CreateQvrdoControl(LPCTSTR pstrClass);

// Registers CreateQvrdoControl with the kit's builder for the whole program (once is enough;
// again is harmless).
void RegisterQvrdoControls();

}  // namespace mvrdo
