// List look attributes shared by the list and the combo ("itemfont", "itemtextcolor", ...).
#pragma once

#include "platform/uikit/UIInterfaces.h"

namespace DuiLib {

// Applies one "item..." attribute (or "alternatebk") to the list look; false when the name is
// not one of them.
bool SetListInfoAttribute(TListInfoUI& info, LPCTSTR pstrName, LPCTSTR pstrValue);

// The height of one line of the list font, as rows and faces use it.
int ListFontHeight(CPaintManagerUI* pManager, int iFont);

}  // namespace DuiLib
