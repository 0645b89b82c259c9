// CRZComboUI ("RZCombo"): the kit's combo box drawing its face text itself with label-like
// settings: alignment ("align"), end ellipsis, font and one colour per state (normal, hot,
// pushed, focused, disabled; 0 = unset). UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

// The text style after an "align" value: each keyword is looked for as a substring, in the
// order left, center, right, top, vcenter, bottom (so "vcenter" also centres horizontally).
UINT RZComboAlignStyle(UINT uStyle, LPCTSTR pstrAlign);

class UILIB_API CRZComboUI : public CComboUI {
 public:
  CRZComboUI();
  // Copies the settings and colours; the copy has no rows and no open drop list.
  CRZComboUI(const CRZComboUI& other);
  CRZComboUI& operator=(const CRZComboUI& other);
  ~CRZComboUI() override;

  LPCTSTR GetClass() const override;  // "RZComboUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // The selected row's text (else the control's own) in the colour of the current state.
  void PaintText(HDC hDC) override;

  void SetTextStyle(UINT uStyle);
  UINT GetTextStyle() const;
  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const;
  void SetHotTextColor(DWORD dwColor);
  DWORD GetHotTextColor() const;
  void SetPushedTextColor(DWORD dwColor);
  DWORD GetPushedTextColor() const;
  void SetFocusedTextColor(DWORD dwColor);
  DWORD GetFocusedTextColor() const;
  void SetDisabledTextColor(DWORD dwTextColor);
  DWORD GetDisabledTextColor() const;
  void SetFont(int index);
  int GetFont() const;
  void SetTextPadding(RECT rc);
  RECT GetTextPadding() const;
  // The colour PaintText uses for the current state (fills unset defaults first).
  DWORD ChooseTextColor();

 private:
  void CopyComboSettings(const CRZComboUI& other);

  DWORD m_dwTextColor = 0;
  DWORD m_dwHotTextColor = 0;
  DWORD m_dwPushedTextColor = 0;
  DWORD m_dwFocusedTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
};

}  // namespace DuiLib
