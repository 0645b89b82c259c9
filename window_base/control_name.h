// Matching a kit control by its skin name, as the windows' click and key handlers do.
#pragma once

#include "platform/uikit/UIlib.h"

namespace quenta::ui {

// True when `control` is there and has `name`; names compare without case, as the kit's own
// lookups do.
inline bool NameIs(DuiLib::CControlUI* control, LPCTSTR name) {
  return control != nullptr && control->GetName().CompareNoCase(name) == 0;
}

}  // namespace quenta::ui
