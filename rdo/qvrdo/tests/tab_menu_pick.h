// Picks a command from a strip item's tab menu as the user does: the item's "menu" notice, with
// the menu itself answered by the test. The only road by which the tab menu's commands act.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/main_frame.h"
#include "rdo/qvrdo/session_tabs.h"

namespace mvrdo_test {

// The command the test's menu answers with, and whether the menu offered the RDP commands.
struct TabMenuAnswer {
  UINT command = 0;
  bool rdp = false;
  int shown = 0;
};
inline TabMenuAnswer& LastTabMenu() {
  static TabMenuAnswer answer;
  return answer;
}
inline UINT AnswerTabMenu(HWND, POINT, bool rdp) {
  LastTabMenu().rdp = rdp;
  ++LastTabMenu().shown;
  return LastTabMenu().command;
}

// Shows the tab menu of the strip item of `ip` and picks `command` ("ui.menu.tabclose",
// "ui.menu.tabconnect", "ui.menu.tabdisconnect"). False when the strip has no item for `ip`.
inline bool PickFromTabMenu(mvrdo::CMainFrame* frame, const std::string& ip,
                            const wchar_t* command) {
  auto* item =
      static_cast<DuiLib::CContainerUI*>(frame->tab_strip()->FindTabItem(Utf8ToWide(ip).c_str()));
  if (item == nullptr || item->GetCount() == 0) return false;
  LastTabMenu().command = ::RegisterWindowMessageW(command);
  const auto previous = mvrdo::SessionTabs::SetTabMenuFunctionForTesting(AnswerTabMenu);
  frame->GetPaintManager()->SendNotify(item->GetItemAt(0), L"menu");
  mvrdo::SessionTabs::SetTabMenuFunctionForTesting(previous);
  return true;
}

}  // namespace mvrdo_test
