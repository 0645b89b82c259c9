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

CRadioUI::CRadioUI() = default;

CRadioUI::~CRadioUI() = default;

// The kit's plain settings of a control, label, button and option. Left out on purpose: the
// name (an attached control is found by it), the manager and parent (the copy is attached by
// whoever adds it), the position, focus and transient button states, and the delegates (they
// belong to the source's owner).
void CRadioUI::CopySettingsFrom(const CRadioUI& other) {
  CopyLabelSettings(other);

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
