// The arrow keys of a message box whose buttons are "ui.button.submit" and "ui.button.cancel",
// shared by every program's box. UI thread only.
#pragma once

#include "platform/uikit/UIManager.h"

namespace quenta::ui {

// Moves the focus for a key pressed in the box:
//   Left, nothing focused:        to cancel (when there is one); `handled` set, result 0;
//   Left on cancel:               to submit; result 1, `handled` left as it was;
//   Right on submit:              to cancel when it is visible, then `handled` set; result 0.
// Any other key or focus changes nothing and returns 0.
LRESULT MoveBoxButtonFocus(DuiLib::CPaintManagerUI& pm, WPARAM key, bool& handled);

}  // namespace quenta::ui
