/*
 * Extends the combo box with its own text style, font and a text colour for each button state.
 * Attributes and setters only fill fields; PaintText later picks the text, asks ChooseTextColor
 * for the colour and draws with the stored style. A colour of zero means unset throughout, and
 * painting may replace it with the manager's default.
 */
#include "extra_controls/UIRZCombo.h"

#include <cwchar>

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

// Words are searched as substrings, so one value can name several. The tests run in a fixed order
// and a later one overrides an earlier one: "left,right" ends as right. Starting from DT_CENTER |
// DT_VCENTER, "right,bottom" gives DT_RIGHT | DT_BOTTOM. Flags unrelated to alignment pass
// through, and null changes nothing.
UINT RZComboAlignStyle(UINT uStyle, LPCTSTR pstrAlign) {
  if (pstrAlign == nullptr) return uStyle;
  auto has = [&](const wchar_t* word) { return wcsstr(pstrAlign, word) != nullptr; };
  // DT_LEFT is zero, so left can only be expressed by clearing the other two bits. The same goes
  // for DT_TOP further down.
  if (has(L"left")) uStyle &= ~(DT_CENTER | DT_RIGHT);
  if (has(L"center")) {
    uStyle &= ~DT_RIGHT;
    uStyle |= DT_CENTER;
  }
  if (has(L"right")) {
    uStyle &= ~DT_CENTER;
    uStyle |= DT_RIGHT;
  }
  if (has(L"top")) uStyle &= ~(DT_VCENTER | DT_BOTTOM);
  if (has(L"vcenter")) {
    uStyle &= ~DT_BOTTOM;
    uStyle |= DT_VCENTER;
  }
  if (has(L"bottom")) {
    uStyle &= ~DT_VCENTER;
    uStyle |= DT_BOTTOM;
  }
  return uStyle;
}

CRZComboUI::CRZComboUI(const CRZComboUI& other) : CComboUI() { CopyComboSettings(other); }

CRZComboUI& CRZComboUI::operator=(const CRZComboUI& other) {
  if (this == &other) return *this;
  CopyComboSettings(other);
  // An existing combo may already be on screen, so it must be repainted; the copy constructor has
  // no such need.
  Invalidate();
  return *this;
}

CRZComboUI::CRZComboUI() = default;

CRZComboUI::~CRZComboUI() = default;

// The combo's own look and ours; rows, selection and the drop window stay the source's.
void CRZComboUI::CopyComboSettings(const CRZComboUI& other) {
  CopyContainerSettings(other);
  m_ListInfo = other.m_ListInfo;
  m_sDropBoxAttributes = other.m_sDropBoxAttributes;
  m_szDropBox = other.m_szDropBox;
  m_ptDropOffset = other.m_ptDropOffset;
  m_rcTextPadding = other.m_rcTextPadding;
  m_dwFaceTextColor = other.m_dwFaceTextColor;
  m_sNormalImage = other.m_sNormalImage;
  m_sHotImage = other.m_sHotImage;
  m_sPushedImage = other.m_sPushedImage;
  m_sFocusedImage = other.m_sFocusedImage;
  m_sDisabledImage = other.m_sDisabledImage;
  // Colours are copied as they are now. A source that has already painted may have had its zeros
  // replaced by its manager's defaults, and the copy then inherits those as if they had been set.
  m_dwTextColor = other.m_dwTextColor;
  m_dwHotTextColor = other.m_dwHotTextColor;
  m_dwPushedTextColor = other.m_dwPushedTextColor;
  m_dwFocusedTextColor = other.m_dwFocusedTextColor;
  m_dwDisabledTextColor = other.m_dwDisabledTextColor;
  m_iFont = other.m_iFont;
  m_uTextStyle = other.m_uTextStyle;
}

LPCTSTR CRZComboUI::GetClass() const { return L"RZComboUI"; }

LPVOID CRZComboUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"RZCombo")) return static_cast<CRZComboUI*>(this);
  return CComboUI::GetInterface(pstrName);
}

void CRZComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"align")) {
    // The current style is passed in, so an align value adjusts it and keeps flags such as the
    // ellipsis set by another attribute.
    m_uTextStyle = RZComboAlignStyle(m_uTextStyle, pstrValue);
  } else if (extra::NameIs(pstrName, L"endellipsis")) {
    if (extra::IsTrue(pstrValue))
      m_uTextStyle |= DT_END_ELLIPSIS;
    else
      m_uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (extra::NameIs(pstrName, L"font")) {
    SetFont(extra::ParseInt(pstrValue));
  } else if (extra::NameIs(pstrName, L"textcolor")) {
    SetTextColor(extra::ParseHexColor(pstrValue));
  } else if (extra::NameIs(pstrName, L"hottextcolor")) {
    SetHotTextColor(extra::ParseHexColor(pstrValue));
  } else if (extra::NameIs(pstrName, L"pushedtextcolor")) {
    SetPushedTextColor(extra::ParseHexColor(pstrValue));
  } else if (extra::NameIs(pstrName, L"focusedtextcolor")) {
    SetFocusedTextColor(extra::ParseHexColor(pstrValue));
  } else if (extra::NameIs(pstrName, L"disabledtextcolor")) {
    SetDisabledTextColor(extra::ParseHexColor(pstrValue));
  } else {
    CComboUI::SetAttribute(pstrName, pstrValue);
  }
}

// Also updates state: the focus and disabled bits are brought in line with the control before they
// are used, and unset colours may be filled in. It is therefore not a plain query.
DWORD CRZComboUI::ChooseTextColor() {
  if (IsFocused())
    m_uButtonState |= UISTATE_FOCUSED;
  else
    m_uButtonState &= ~UISTATE_FOCUSED;
  if (!IsEnabled())
    m_uButtonState |= UISTATE_DISABLED;
  else
    m_uButtonState &= ~UISTATE_DISABLED;
  if (m_pManager != nullptr) {
    // Unset colours become the manager's defaults for good.
    if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
    if (m_dwDisabledTextColor == 0) m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
  }
  DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
  // Pushed wins over hot, and hot over focused, but a state whose colour is zero is passed over. A
  // combo that is both pushed and hot, with no pushed colour, gets the hot colour; with none of
  // the three set, the normal or disabled colour stands.
  if ((m_uButtonState & UISTATE_PUSHED) != 0 && m_dwPushedTextColor != 0)
    color = m_dwPushedTextColor;
  else if ((m_uButtonState & UISTATE_HOT) != 0 && m_dwHotTextColor != 0)
    color = m_dwHotTextColor;
  else if ((m_uButtonState & UISTATE_FOCUSED) != 0 && m_dwFocusedTextColor != 0)
    color = m_dwFocusedTextColor;
  return color;
}

void CRZComboUI::PaintText(HDC hDC) {
  if (m_pManager == nullptr) return;
  RECT rc = m_rcItem;
  // Padding shrinks the rectangle from each side: an item from 0 to 200 with left 5 and right 25
  // leaves 5 to 175 for text.
  rc.left += m_rcTextPadding.left;
  rc.top += m_rcTextPadding.top;
  rc.right -= m_rcTextPadding.right;
  rc.bottom -= m_rcTextPadding.bottom;
  CDuiString text = m_sText;
  // The combo's own text is only a fallback for when no row is selected or the index yields no
  // item. A selected row with empty text draws nothing; it does not bring the fallback back.
  CControlUI* item = m_iCurSel >= 0 ? GetItemAt(m_iCurSel) : nullptr;
  if (item != nullptr) text = item->GetText();
  if (text.IsEmpty()) return;
  DWORD color = ChooseTextColor();
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, m_iFont, m_uTextStyle);
}

// Replaces the whole mask, unlike the align attribute. DT_VCENTER and DT_BOTTOM work only together
// with DT_SINGLELINE, so callers must include it.
void CRZComboUI::SetTextStyle(UINT uStyle) {
  m_uTextStyle = uStyle;
  Invalidate();
}
UINT CRZComboUI::GetTextStyle() const { return m_uTextStyle; }
void CRZComboUI::SetTextColor(DWORD dwTextColor) {
  m_dwTextColor = dwTextColor;
  Invalidate();
}
DWORD CRZComboUI::GetTextColor() const { return m_dwTextColor; }
// Stored without a repaint, as are the pushed and focused colours, so a change shows the next time
// the combo is drawn. Zero switches the state's colour off.
void CRZComboUI::SetHotTextColor(DWORD dwColor) { m_dwHotTextColor = dwColor; }
DWORD CRZComboUI::GetHotTextColor() const { return m_dwHotTextColor; }
void CRZComboUI::SetPushedTextColor(DWORD dwColor) { m_dwPushedTextColor = dwColor; }
DWORD CRZComboUI::GetPushedTextColor() const { return m_dwPushedTextColor; }
void CRZComboUI::SetFocusedTextColor(DWORD dwColor) { m_dwFocusedTextColor = dwColor; }
DWORD CRZComboUI::GetFocusedTextColor() const { return m_dwFocusedTextColor; }
void CRZComboUI::SetDisabledTextColor(DWORD dwTextColor) {
  m_dwDisabledTextColor = dwTextColor;
  Invalidate();
}
DWORD CRZComboUI::GetDisabledTextColor() const { return m_dwDisabledTextColor; }
// The index is not checked here; it is handed to DrawText together with the manager, which holds
// the fonts.
void CRZComboUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
int CRZComboUI::GetFont() const { return m_iFont; }
void CRZComboUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}
RECT CRZComboUI::GetTextPadding() const { return m_rcTextPadding; }

}  // namespace DuiLib
