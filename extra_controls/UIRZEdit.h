// CRZEditUI ("RZEdit"): the kit's edit box with a placeholder ("tip") held as its text and
// shown in grey while the box is empty and unfocused, and an optional password model in which
// the tip shows in clear while typed text is masked. Tip and model are set from code.
// UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class UILIB_API CRZEditUI : public CEditUI {
 public:
  // The grey of a shown tip.
  static constexpr DWORD kTipColor = 0xFFA7A6A6;

  CRZEditUI();
  // Copies settings, tip and model; the copy has no native window.
  CRZEditUI(const CRZEditUI& other);
  CRZEditUI& operator=(const CRZEditUI& other);
  ~CRZEditUI() override;

  LPCTSTR GetClass() const override;  // "RZEditUI"
  // "RZEdit", "Edit", "Label" and "Control"; nothing for other names.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // Focus swaps the tip in and out (and the password mode with the model) before the edit's
  // own handling.
  void DoEvent(TEventUI& event) override;

  void setTip(LPCTSTR pstrTip);
  CDuiString getTip() const;
  void setEditModel(bool bPasswordModel);

 private:
  CDuiString m_sTip;
  bool m_bEditModel = false;
};

}  // namespace DuiLib
