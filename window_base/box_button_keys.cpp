/*
 * Moves the focus between a box's two buttons on Left and Right, finding them by name when a key
 * needs them, so no control pointer is kept between calls.
 */
#include "window_base/box_button_keys.h"

#include "window_base/control_name.h"

using DuiLib::CControlUI;
using DuiLib::CPaintManagerUI;

namespace quenta::ui {

namespace {

constexpr wchar_t kSubmit[] = L"ui.button.submit";
constexpr wchar_t kCancel[] = L"ui.button.cancel";

void FocusByName(CPaintManagerUI& pm, LPCTSTR name) {
  if (CControlUI* control = pm.FindControl(name)) control->SetFocus();
}

}  // namespace

LRESULT MoveBoxButtonFocus(CPaintManagerUI& pm, WPARAM key, bool& handled) {
  CControlUI* focus = pm.GetFocus();
  if (key == VK_LEFT && focus == nullptr) {
    FocusByName(pm, kCancel);
    handled = true;
  } else if (key == VK_LEFT && NameIs(focus, kCancel)) {
    FocusByName(pm, kSubmit);
    return 1;
  } else if (key == VK_RIGHT && NameIs(focus, kSubmit)) {
    CControlUI* cancel = pm.FindControl(kCancel);
    // A box without a cancel button hides the control instead of removing it, so finding it is not
    // enough here.
    if (cancel != nullptr && cancel->IsVisible()) {
      cancel->SetFocus();
      handled = true;
    }
  }
  return 0;
}

}  // namespace quenta::ui
