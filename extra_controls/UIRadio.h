// CRadioUI: an option button whose changes are reported as "radiochanged" with the new state in
// wParam (1 selected, 0 cleared). Grouped radios share the kit's option groups: selecting one
// clears the others of its group, and only the selected one reports. Element name "Radio".
// UI thread only, like every kit control.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class UILIB_API CRadioUI : public COptionUI {
 public:
  CRadioUI();
  // A copy takes the source's settings and state but no manager, parent, delegates or option
  // group membership: it joins a group when it is attached to a manager.
  CRadioUI(const CRadioUI& other);
  // Takes the source's settings; keeps its own name, manager and parent (an attached control
  // is found by its name). A selected source selects this radio in its group without a notice.
  CRadioUI& operator=(const CRadioUI& other);
  ~CRadioUI() override;

  LPCTSTR GetClass() const override;  // "RadioUI"
  // "Radio" answers the radio itself; other names as the option button.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // No change: nothing. Otherwise stores the state and, attached to a manager and with
  // bTriggerEvent: without a group sends "radiochanged" (wParam the new state); with a group
  // and selected, clears the other members first and sends it with wParam 1; clearing a
  // grouped radio sends nothing. Then repaints.
  void Selected(bool bSelected, bool bTriggerEvent = true) override;

  void SetCheck(bool bCheck);
  bool GetCheck() const;

 private:
  void CopySettingsFrom(const CRadioUI& other);
};

}  // namespace DuiLib
