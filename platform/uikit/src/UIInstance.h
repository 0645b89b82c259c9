// The module the kit registers its window classes under and creates its windows with.
#pragma once

#include <windows.h>

#include "platform/uikit/UIManager.h"

namespace DuiLib {

// The instance the program gave the paint manager, else the program's own module.
inline HINSTANCE KitInstance() {
  HINSTANCE h = CPaintManagerUI::GetInstance();
  return h != NULL ? h : ::GetModuleHandle(NULL);
}

}  // namespace DuiLib
