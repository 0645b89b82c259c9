// The main window's home page controls as the program sets them up: the search box, the two
// tile views (all servers, search results), the line shown when a search finds nothing and the
// paging bar. Each maker returns a new control that the caller adds to the kit's tree.
#pragma once

#include "platform/uikit/UIlib.h"
#include "rdo/qvrdo/controls/paging.h"
#include "rdo/qvrdo/controls/search_box.h"
#include "rdo/qvrdo/controls/server_view.h"

namespace mvrdo {

// "ui.mframe.search": 544 x 32, with its hint, search and clear buttons.
DuiLib::CSearchUI* MakeServerSearchBox();

// The view of all saved servers: the tile look and the add tile.
DuiLib::CServerViewUI* MakeServerListView();

// The view of the last search's servers: the tile look without the add tile; hidden.
DuiLib::CServerViewUI* MakeSearchResultView();

// The page that says the search found nothing; hidden.
DuiLib::CVerticalLayoutUI* MakeNoResultPage();

// "ui.sys.paging": page buttons of 28 x 28 in a bar of 310 x 30.
DuiLib::CPagingUI* MakeServerPaging();

}  // namespace mvrdo
