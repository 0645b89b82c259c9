// The extra controls: this system's own kit controls, and their registration with the kit's
// builder by element name (through the builder's program-wide creators), so that a skin places
// them like stock controls. Programs call RegisterExtraControls once at start-up, before the
// first layout is built.
//
// update, setup, uninstall and qvbugreport link the exporting build (extra_controls_export,
// through quenta_export_extra_controls) and export these classes with the kit's; other users
// link extra_controls and export nothing.
#pragma once

#include <stddef.h>

#include "platform/uikit/UIlib.h"

namespace DuiLib {

// One registered element: its name (compared without case by the builder) and its creator.
struct ExtraControlEntry {
  LPCTSTR name;
  CControlUI* (*create)();
};

// The registration table, in its order; `count` receives its length.
const ExtraControlEntry* GetExtraControls(size_t* count);

// Registers every element of the table with the builder. Calling it again changes nothing.
// UI thread, before layouts are built.
void RegisterExtraControls();

}  // namespace DuiLib
