#include "extra_controls/UIRadio.h"

namespace DuiLib {

CRadioUI::CRadioUI(const CRadioUI& other) : COptionUI() {
  m_sName = other.m_sName;
  CopySettingsFrom(other);
  m_sGroupName = other.m_sGroupName;
  m_bSelected = other.m_bSelected;
  m_uButtonState = m_bSelected ? UISTATE_SELECTED : 0;
}

CRadioUI& CRadioUI::operator=(const CRadioUI& other) {
  if (this == &other) return *this;
  CopySettingsFrom(other);
  SetGroup(other.m_sGroupName);
  Selected(other.m_bSelected, false);
  Invalidate();
  return *this;
}

CRadioUI::~CRadioUI() = default;

// The kit's plain settings of a control, label, button and option. Left out on purpose: the
// name (an attached control is found by it), the manager and parent (the copy is attached by
// whoever adds it), the position, focus and transient button states, and the delegates (they
// belong to the source's owner).
void CRadioUI::CopySettingsFrom(const CRadioUI& other) {
  m_bMenuUsed = other.m_bMenuUsed;
  m_rcPadding = other.m_rcPadding;
  m_cXY = other.m_cXY;
  m_cxyFixed = other.m_cxyFixed;
  m_cxyMin = other.m_cxyMin;
  m_cxyMax = other.m_cxyMax;
  m_bVisible = other.m_bVisible;
  m_bEnabled = other.m_bEnabled;
  m_bMouseEnabled = other.m_bMouseEnabled;
  m_bKeyboardEnabled = other.m_bKeyboardEnabled;
  m_bFloat = other.m_bFloat;
  m_bDrawFocusRect = other.m_bDrawFocusRect;
  m_rcFloatPos = other.m_rcFloatPos;
  m_sText = other.m_sText;
  m_sTextResource = other.m_sTextResource;
  m_sToolTip = other.m_sToolTip;
  m_chShortcut = other.m_chShortcut;
  m_sUserData = other.m_sUserData;
  m_pTag = other.m_pTag;
  m_uTempData = other.m_uTempData;
  m_sVirtualWnd = other.m_sVirtualWnd;
  m_dwBackColor = other.m_dwBackColor;
  m_dwBackColor2 = other.m_dwBackColor2;
  m_dwBackColor3 = other.m_dwBackColor3;
  m_bGradientVertical = other.m_bGradientVertical;
  m_sBkImage = other.m_sBkImage;
  m_sForeImage = other.m_sForeImage;
  m_dwBorderColor = other.m_dwBorderColor;
  m_dwFocusBorderColor = other.m_dwFocusBorderColor;
  m_bColorHSL = other.m_bColorHSL;
  m_nBorderSize = other.m_nBorderSize;
  m_cxyBorderRound = other.m_cxyBorderRound;

  m_dwTextColor = other.m_dwTextColor;
  m_dwDisabledTextColor = other.m_dwDisabledTextColor;
  m_iFont = other.m_iFont;
  m_uTextStyle = other.m_uTextStyle;
  m_rcTextPadding = other.m_rcTextPadding;
  m_bShowHtml = other.m_bShowHtml;

  m_dwHotBkColor = other.m_dwHotBkColor;
  m_dwHotTextColor = other.m_dwHotTextColor;
  m_dwPushedTextColor = other.m_dwPushedTextColor;
  m_dwFocusedTextColor = other.m_dwFocusedTextColor;
  m_sNormalImage = other.m_sNormalImage;
  m_sHotImage = other.m_sHotImage;
  m_sHotForeImage = other.m_sHotForeImage;
  m_sPushedImage = other.m_sPushedImage;
  m_sPushedForeImage = other.m_sPushedForeImage;
  m_sFocusedImage = other.m_sFocusedImage;
  m_sDisabledImage = other.m_sDisabledImage;

  m_dwSelectedBkColor = other.m_dwSelectedBkColor;
  m_dwSelectedTextColor = other.m_dwSelectedTextColor;
  m_sSelectedImage = other.m_sSelectedImage;
  m_sSelectedHotImage = other.m_sSelectedHotImage;
  m_sSelectedForeImage = other.m_sSelectedForeImage;
  m_bUpdateNeeded = true;
}

LPCTSTR CRadioUI::GetClass() const { return _T("RadioUI"); }

LPVOID CRadioUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName != NULL && _tcsicmp(pstrName, _T("Radio")) == 0) return static_cast<CRadioUI*>(this);
  return COptionUI::GetInterface(pstrName);
}

void CRadioUI::Selected(bool bSelected, bool bTriggerEvent) {
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_bSelected)
    m_uButtonState |= UISTATE_SELECTED;
  else
    m_uButtonState &= ~UISTATE_SELECTED;

  if (m_pManager != NULL) {
    if (m_sGroupName.IsEmpty()) {
      if (bTriggerEvent) m_pManager->SendNotify(this, _T("radiochanged"), m_bSelected ? 1 : 0, 0);
    } else if (m_bSelected) {
      CStdPtrArray* group = m_pManager->GetOptionGroup(m_sGroupName);
      for (int i = 0; group != NULL && i < group->GetSize(); ++i) {
        COptionUI* member = static_cast<COptionUI*>(group->GetAt(i));
        if (member != this) member->Selected(false, bTriggerEvent);
      }
      if (bTriggerEvent) m_pManager->SendNotify(this, _T("radiochanged"), 1, 0);
    }
  }
  Invalidate();
}

void CRadioUI::SetCheck(bool bCheck) { Selected(bCheck); }
bool CRadioUI::GetCheck() const { return m_bSelected; }

}  // namespace DuiLib
