/*
 * Swaps a placeholder in and out of an edit box's text as focus comes and goes, then hands the
 * event to the base edit. The tip has no shown flag of its own: comparing m_sText with m_sTip
 * decides whether the box counts as empty. With the edit model on, the same two events also switch
 * password mode.
 */
#include "extra_controls/UIRZEdit.h"

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

CRZEditUI::CRZEditUI(const CRZEditUI& other) : CEditUI() {
  CopyEditSettings(other);
  m_sTip = other.m_sTip;
  m_bEditModel = other.m_bEditModel;
}

CRZEditUI& CRZEditUI::operator=(const CRZEditUI& other) {
  if (this == &other) return *this;
  CopyEditSettings(other);
  m_sTip = other.m_sTip;
  m_bEditModel = other.m_bEditModel;
  Invalidate();
  return *this;
}

CRZEditUI::CRZEditUI() = default;

CRZEditUI::~CRZEditUI() = default;

LPCTSTR CRZEditUI::GetClass() const { return L"RZEditUI"; }

LPVOID CRZEditUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"RZEdit") || extra::NameIs(pstrName, L"Edit") ||
      extra::NameIs(pstrName, L"Label") || extra::NameIs(pstrName, L"Control"))
    return static_cast<CRZEditUI*>(this);
  return nullptr;
}

void CRZEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS && IsEnabled()) {
    if (m_sText == m_sTip) {
      SetTextColor(0);
      Invalidate();
      SetText(L"");
    }
    if (m_bEditModel && !IsPasswordMode()) {
      SetPasswordMode(true);
      if (m_sText == L"密码" || m_sText == L"Password") SetText(L"");
    }
    Invalidate();
  } else if (event.Type == UIEVENT_KILLFOCUS && IsEnabled()) {
    // The tip goes back before the model check below, which then finds text equal to the tip and
    // turns masking off. Any other text is left, or put, in password mode.
    if (m_sText.IsEmpty()) {
      SetTextColor(kTipColor);
      Invalidate();
      SetText(m_sTip);
    }
    if (m_bEditModel) {
      if (m_sText == m_sTip) {
        SetPasswordMode(false);
      } else if (!IsPasswordMode()) {
        SetPasswordMode(true);
        if (m_sText == L"密码") SetText(L"");
      }
    }
    Invalidate();
  }
  CEditUI::DoEvent(event);
}

void CRZEditUI::setTip(LPCTSTR pstrTip) { m_sTip = pstrTip != nullptr ? pstrTip : L""; }
CDuiString CRZEditUI::getTip() const { return m_sTip; }
void CRZEditUI::setEditModel(bool bPasswordModel) { m_bEditModel = bPasswordModel; }

}  // namespace DuiLib
