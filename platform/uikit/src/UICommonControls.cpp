/*
 * Implements a family of text-bearing controls: label, text with clickable links, push button,
 * option, check box and progress bar. Each class handles the attribute names and events it knows
 * and hands the rest to its base, so the order of the tests along that chain decides who answers.
 * Clicks and keys reach Activate, which sends "click" and, for options and check boxes, then
 * changes the selection through Selected. Painting reads what the setters and events left behind:
 * text goes through PaintTextIn, images through PaintStatusImage, and m_uButtonState carries the
 * button bits between the two sides. For colours, zero means unset.
 */
#include "platform/uikit/UICommonControls.h"

#include <algorithm>

#include "foundation/core/scoped_handle.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

// ---------------------------------------------------------------- CLabelUI

LPCTSTR CLabelUI::GetClass() const { return _T("LabelUI"); }
// Answers to its own short name and otherwise asks the base, so a derived control can be fetched
// as any class in its chain. The result is an untyped pointer, and the caller must cast it back to
// exactly the class it asked for.
LPVOID CLabelUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("Label"))) return static_cast<CLabelUI*>(this);
  return CControlUI::GetInterface(pstrName);
}
void CLabelUI::SetTextStyle(UINT uStyle) {
  m_uTextStyle = uStyle;
  Invalidate();
}
UINT CLabelUI::GetTextStyle() const { return m_uTextStyle; }
void CLabelUI::SetTextColor(DWORD c) {
  m_dwTextColor = c;
  Invalidate();
}
DWORD CLabelUI::GetTextColor() const { return m_dwTextColor; }
void CLabelUI::SetDisabledTextColor(DWORD c) {
  m_dwDisabledTextColor = c;
  Invalidate();
}
DWORD CLabelUI::GetDisabledTextColor() const { return m_dwDisabledTextColor; }
void CLabelUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
int CLabelUI::GetFont() const { return m_iFont; }
RECT CLabelUI::GetTextPadding() const { return m_rcTextPadding; }
void CLabelUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}
bool CLabelUI::IsShowHtml() const { return m_bShowHtml; }
void CLabelUI::SetShowHtml(bool b) {
  m_bShowHtml = b;
  Invalidate();
}

// Only a missing height is worked out; the width is returned as fixed, even when it is 0. With a
// 16-pixel font and text padding of 3 above and 3 below, the height is 16 + 4 + 3 + 3 = 26. If the
// manager has no info for the font, 12 stands in for the font height.
SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
  if (m_cxyFixed.cy == 0 && m_pManager != NULL) {
    TFontInfo* info = m_pManager->GetFontInfo(m_iFont);
    int h = info ? info->tm.tmHeight : 12;
    return SIZE{m_cxyFixed.cx, h + 4 + m_rcTextPadding.top + m_rcTextPadding.bottom};
  }
  return m_cxyFixed;
}

void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // Values are searched as substrings, so one string can set both axes, as in "right bottom". When
  // words for the same axis clash, the later test wins whatever their order in the string: "right
  // left" ends up right. DT_LEFT and DT_TOP are 0, so for them the clearing of the opposite bits
  // does the real work.
  if (attr::NameIs(pstrName, _T("align"))) {
    if (_tcsstr(pstrValue, _T("left")) != NULL) {
      m_uTextStyle &= ~(DT_CENTER | DT_RIGHT);
      m_uTextStyle |= DT_LEFT;
    }
    if (_tcsstr(pstrValue, _T("center")) != NULL) {
      m_uTextStyle &= ~(DT_LEFT | DT_RIGHT);
      m_uTextStyle |= DT_CENTER;
    }
    if (_tcsstr(pstrValue, _T("right")) != NULL) {
      m_uTextStyle &= ~(DT_LEFT | DT_CENTER);
      m_uTextStyle |= DT_RIGHT;
    }
    if (_tcsstr(pstrValue, _T("top")) != NULL) {
      m_uTextStyle &= ~(DT_BOTTOM | DT_VCENTER);
      m_uTextStyle |= DT_TOP;
    }
    if (_tcsstr(pstrValue, _T("bottom")) != NULL) {
      m_uTextStyle &= ~(DT_TOP | DT_VCENTER);
      m_uTextStyle |= DT_BOTTOM;
    }
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("valign"))) {
    if (_tcsstr(pstrValue, _T("top")) != NULL) {
      m_uTextStyle &= ~(DT_BOTTOM | DT_VCENTER);
      m_uTextStyle |= DT_TOP;
    }
    // The vertical and horizontal centre flags are different bits, which is why "center" here sets
    // DT_VCENTER and leaves DT_CENTER alone.
    if (_tcsstr(pstrValue, _T("center")) != NULL || _tcsstr(pstrValue, _T("vcenter")) != NULL) {
      m_uTextStyle &= ~(DT_TOP | DT_BOTTOM);
      m_uTextStyle |= DT_VCENTER;
    }
    if (_tcsstr(pstrValue, _T("bottom")) != NULL) {
      m_uTextStyle &= ~(DT_TOP | DT_VCENTER);
      m_uTextStyle |= DT_BOTTOM;
    }
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("endellipsis"))) {
    if (attr::IsTrue(pstrValue))
      m_uTextStyle |= DT_END_ELLIPSIS;
    else
      m_uTextStyle &= ~DT_END_ELLIPSIS;
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("singleline"))) {
    // The two flags are switched as a pair so that text is either kept on one line or wrapped. GDI
    // honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE, so turning it off also
    // affects vertical alignment.
    if (attr::IsTrue(pstrValue)) {
      m_uTextStyle |= DT_SINGLELINE;
      m_uTextStyle &= ~DT_WORDBREAK;
    } else {
      m_uTextStyle &= ~DT_SINGLELINE;
      m_uTextStyle |= DT_WORDBREAK;
    }
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("font"))) {
    SetFont(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("textcolor"))) {
    SetTextColor(attr::ParseColor(pstrValue));
  } else if (attr::NameIs(pstrName, _T("disabledtextcolor"))) {
    SetDisabledTextColor(attr::ParseColor(pstrValue));
  } else if (attr::NameIs(pstrName, _T("textpadding"))) {
    SetTextPadding(attr::ParseRect(pstrValue));
  } else if (attr::NameIs(pstrName, _T("showhtml"))) {
    SetShowHtml(attr::IsTrue(pstrValue));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

// Copies the base settings first, then the label's own fields. A field added to the label has to
// be added here too, or copies will lose it.
void CLabelUI::CopyLabelSettings(const CLabelUI& other) {
  if (this == &other) return;
  CopyControlSettings(other);
  m_dwTextColor = other.m_dwTextColor;
  m_dwDisabledTextColor = other.m_dwDisabledTextColor;
  m_iFont = other.m_iFont;
  m_uTextStyle = other.m_uTextStyle;
  m_rcTextPadding = other.m_rcTextPadding;
  m_bShowHtml = other.m_bShowHtml;
}

// Replaces unset colours with the manager's defaults and stores them in the members. After the
// first paint GetTextColor therefore returns the default instead of 0, and a later change of the
// manager's defaults no longer reaches this control.
void CLabelUI::FillDefaultTextColors() {
  if (m_pManager == NULL) return;
  if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
  if (m_dwDisabledTextColor == 0) m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
}

// Shared by the label, text, button and option painters. On entry nLinks holds the number of slots
// in pLinks and sLinks; on return it holds the link count. The colour comes from the caller and is
// adjusted here, so callers pass it unadjusted.
void CLabelUI::PaintTextIn(HDC hDC, DWORD dwColor, RECT* pLinks, CDuiString* sLinks, int* nLinks) {
  int linkSlots = nLinks != nullptr ? *nLinks : 0;
  // Cleared before the early returns, so that a control whose text became empty, or is drawn as
  // plain text, reports no links instead of the full slot count.
  if (nLinks != nullptr) *nLinks = 0;
  if (m_pManager == NULL) return;
  CDuiString text = GetText();
  if (text.IsEmpty()) return;
  RECT rc = m_rcItem;
  rc.left += m_rcTextPadding.left;
  rc.right -= m_rcTextPadding.right;
  rc.top += m_rcTextPadding.top;
  rc.bottom -= m_rcTextPadding.bottom;
  if (m_bShowHtml) {
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, GetAdjustColor(dwColor), pLinks, sLinks,
                                linkSlots, m_iFont, m_uTextStyle);
    if (nLinks != nullptr) *nLinks = linkSlots;
    return;
  }
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, GetAdjustColor(dwColor), m_iFont,
                          m_uTextStyle);
}

// Passes no link arrays, so a plain label can show HTML text but keeps no record of where its
// links are.
void CLabelUI::PaintText(HDC hDC) {
  if (m_pManager == NULL) return;
  FillDefaultTextColors();
  PaintTextIn(hDC, IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor);
}

// ---------------------------------------------------------------- CTextUI

CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }
LPCTSTR CTextUI::GetClass() const { return _T("TextUI"); }
LPVOID CTextUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("Text"))) return static_cast<CTextUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}
// Depends on the link count from the last paint, so the control asks for cursor events only once
// links have been drawn.
UINT CTextUI::GetControlFlags() const { return IsEnabled() && m_nLinks > 0 ? UIFLAG_SETCURSOR : 0; }

// Returns a pointer into the control's own array, which the next paint hands out for refilling.
// Copy the string if it must outlive that; an index out of range gives nullptr.
const CDuiString* CTextUI::GetLinkContent(int iIndex) const {
  if (iIndex < 0 || iIndex >= m_nLinks) return nullptr;
  return &m_sLinks[iIndex];
}

RECT CTextUI::GetLinkRect(int iIndex) const {
  if (iIndex < 0 || iIndex >= m_nLinks) return RECT{};
  return m_rcLinks[iIndex];
}

// Returns the first link whose rectangle holds the point, or -1. PtInRect leaves out the right and
// bottom edges, so a link spanning x 10 to 50 is hit at 10 but not at 50.
int CTextUI::LinkAt(POINT pt) const {
  for (int i = 0; i < m_nLinks; ++i) {
    if (::PtInRect(&m_rcLinks[i], pt)) return i;
  }
  return -1;
}

void CTextUI::PaintText(HDC hDC) {
  if (m_pManager == NULL) return;
  FillDefaultTextColors();
  // Sets the capacity that PaintTextIn reads on entry and then overwrites with the real count.
  // Without this reset, each paint could record no more links than the one before it.
  m_nLinks = kMaxLinks;
  PaintTextIn(hDC, IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor, m_rcLinks, m_sLinks,
              &m_nLinks);
}

// Turns mouse events over links into cursor changes, redraws and "link" notifications, using the
// rectangles of the last paint. When the mouse is disabled for this control, mouse events go to
// the parent, or to the base class if there is none.
void CTextUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent != NULL)
      m_pParent->DoEvent(event);
    else
      CLabelUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      if (IsEnabled() && LinkAt(event.ptMouse) >= 0) {
        ::SetCursor(::LoadCursor(NULL, IDC_HAND));
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      // A press on a link is swallowed here so that the base does not act on it; the notification
      // waits for the button to come up.
      if (IsEnabled() && LinkAt(event.ptMouse) >= 0) return;
      break;
    case UIEVENT_BUTTONUP:
      if (IsEnabled() && m_pManager != NULL) {
        const int link = LinkAt(event.ptMouse);
        if (link >= 0) {
          // The link index travels in wParam, and the receiver can pass it to GetLinkContent or
          // GetLinkRect.
          m_pManager->SendNotify(this, _T("link"), static_cast<WPARAM>(link));
          return;
        }
      }
      break;
    case UIEVENT_MOUSEMOVE:
      // Redraws only when the hovered link changes: moving from link 0 to link 1 repaints once,
      // and further moves inside link 1 do not. While there are links, moves end here and do not
      // reach the base.
      if (m_nLinks > 0) {
        const int link = IsEnabled() ? LinkAt(event.ptMouse) : -1;
        if (link != m_nHoverLink) {
          m_nHoverLink = link;
          Invalidate();
        }
        return;
      }
      break;
    case UIEVENT_MOUSELEAVE:
      // Clears the hover mark, as no further move will arrive to do it, then lets the base see the
      // event as well.
      if (m_nHoverLink >= 0) {
        m_nHoverLink = -1;
        Invalidate();
      }
      break;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

// A fixed height wins; otherwise the text is laid out in measuring mode. With 200 available, no
// fixed width and side padding of 10 each, the text wraps at 180. If it comes out 48 high with 4
// of padding above and below, the result is 56. The returned width stays the fixed one, even if
// that is 0.
SIZE CTextUI::EstimateSize(SIZE szAvailable) {
  if (m_cxyFixed.cy != 0 || m_pManager == NULL) return m_cxyFixed;
  // Height of the wrapped text at the width the control will get.
  int width = m_cxyFixed.cx > 0 ? m_cxyFixed.cx : szAvailable.cx;
  // Padding wider than the control would give a negative width, so it is held to at least 1. The
  // bottom of 9999 is just generous room for the measured height.
  RECT rc = {0, 0,
             std::max(1L, static_cast<LONG>(width - m_rcTextPadding.left - m_rcTextPadding.right)),
             9999};
  CDuiString text = GetText();
  // Before the window exists there is no paint DC: measure on the screen's.
  HDC hdc = m_pManager->GetPaintDC();
  // The wrapper receives only a DC obtained here, never the manager's paint DC, which is not this
  // method's to release. It is a named local because the DC must last through the drawing calls
  // below.
  const quenta::ScopedScreenDC screen(hdc == NULL ? ::GetDC(NULL) : NULL);
  // DT_CALCRECT makes the call compute the rectangle instead of drawing. The vertical alignment
  // bits are removed because the text is to be measured from the top, not placed within the
  // oversized rectangle.
  const UINT style = DT_CALCRECT | (m_uTextStyle & ~DT_VCENTER & ~DT_BOTTOM);
  if (m_bShowHtml)
    CRenderEngine::DrawHtmlText(hdc != NULL ? hdc : screen.get(), m_pManager, rc, text, 0, m_iFont,
                                style);
  else
    CRenderEngine::DrawText(hdc != NULL ? hdc : screen.get(), m_pManager, rc, text, 0, m_iFont,
                            style);
  return SIZE{m_cxyFixed.cx, rc.bottom - rc.top + m_rcTextPadding.top + m_rcTextPadding.bottom};
}

// ---------------------------------------------------------------- CButtonUI

CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }
LPCTSTR CButtonUI::GetClass() const { return _T("ButtonUI"); }
LPVOID CButtonUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("Button"))) return static_cast<CButtonUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}
UINT CButtonUI::GetControlFlags() const {
  return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0);
}

// Common end point of mouse clicks and the space and return keys. The base may refuse, in which
// case no "click" is sent. Options and check boxes call this before changing their selection, so
// "click" is sent while the old selection still stands.
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager != NULL) m_pManager->SendNotify(this, _T("click"));
  return true;
}

// Disabling drops every state bit, including the capture. A button disabled between press and
// release therefore does not fire when the mouse button comes up.
void CButtonUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = 0;
}

// Tracks a click with two bits: UISTATE_CAPTURED says a press began on this button, UISTATE_PUSHED
// says it should look pressed at the moment. Activation needs the first bit and a release inside
// the rectangle. As in CTextUI, mouse events go to the parent when the mouse is disabled.
void CButtonUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent != NULL)
      m_pParent->DoEvent(event);
    else
      CLabelUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      CControlUI::DoEvent(event);
      return;
    case UIEVENT_KEYDOWN:
      if (IsKeyboardEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
        Activate();
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      // Double clicks share this branch because Windows sends one in place of the second press;
      // without it, every other click of a fast series would be lost.
      if (::PtInRect(&m_rcItem, event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // Dragging out of the button lifts it but keeps the capture, so dragging back in presses it
      // again.
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        if (::PtInRect(&m_rcItem, event.ptMouse))
          m_uButtonState |= UISTATE_PUSHED;
        else
          m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      // A release without the capture belongs to a press that began elsewhere and is ignored.
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        bool inside = ::PtInRect(&m_rcItem, event.ptMouse) != FALSE;
        // The bits are cleared before Activate, so whatever handles the notification finds the
        // button already released and may disable it or change it without this code overwriting
        // the state afterwards.
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        if (inside) Activate();
      }
      return;
    case UIEVENT_CONTEXTMENU:
      if (IsContextMenuUsed() && m_pManager != NULL) {
        m_pManager->SendNotify(this, _T("menu"), event.wParam, event.lParam);
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_SETCURSOR:
      ::SetCursor(::LoadCursor(NULL, IDC_HAND));
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

// Setting an image also brings back one that PaintStatusImage emptied after a failed draw.
void CButtonUI::SetNormalImage(LPCTSTR p) {
  m_sNormalImage = p;
  Invalidate();
}
void CButtonUI::SetHotImage(LPCTSTR p) {
  m_sHotImage = p;
  Invalidate();
}
void CButtonUI::SetPushedImage(LPCTSTR p) {
  m_sPushedImage = p;
  Invalidate();
}
void CButtonUI::SetFocusedImage(LPCTSTR p) {
  m_sFocusedImage = p;
  Invalidate();
}
void CButtonUI::SetDisabledImage(LPCTSTR p) {
  m_sDisabledImage = p;
  Invalidate();
}
void CButtonUI::SetHotForeImage(LPCTSTR p) {
  m_sHotForeImage = p;
  Invalidate();
}
void CButtonUI::SetHotBkColor(DWORD c) {
  m_dwHotBkColor = c;
  Invalidate();
}
void CButtonUI::SetHotTextColor(DWORD c) {
  m_dwHotTextColor = c;
  Invalidate();
}
void CButtonUI::SetPushedTextColor(DWORD c) {
  m_dwPushedTextColor = c;
  Invalidate();
}
void CButtonUI::SetFocusedTextColor(DWORD c) {
  m_dwFocusedTextColor = c;
  Invalidate();
}

SIZE CButtonUI::EstimateSize(SIZE szAvailable) { return CLabelUI::EstimateSize(szAvailable); }

void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("normalimage")))
    SetNormalImage(pstrValue);
  else if (attr::NameIs(pstrName, _T("hotimage")))
    SetHotImage(pstrValue);
  else if (attr::NameIs(pstrName, _T("pushedimage")))
    SetPushedImage(pstrValue);
  else if (attr::NameIs(pstrName, _T("focusedimage")))
    SetFocusedImage(pstrValue);
  else if (attr::NameIs(pstrName, _T("disabledimage")))
    SetDisabledImage(pstrValue);
  else if (attr::NameIs(pstrName, _T("hotforeimage")))
    SetHotForeImage(pstrValue);
  else if (attr::NameIs(pstrName, _T("pushedforeimage")))
    m_sPushedForeImage = pstrValue;
  else if (attr::NameIs(pstrName, _T("hotbkcolor")))
    SetHotBkColor(attr::ParseColor(pstrValue));
  else if (attr::NameIs(pstrName, _T("hottextcolor")))
    SetHotTextColor(attr::ParseColor(pstrValue));
  else if (attr::NameIs(pstrName, _T("pushedtextcolor")))
    SetPushedTextColor(attr::ParseColor(pstrValue));
  else if (attr::NameIs(pstrName, _T("focusedtextcolor")))
    SetFocusedTextColor(attr::ParseColor(pstrValue));
  else
    CLabelUI::SetAttribute(pstrName, pstrValue);
}

// Picks the first state that applies and has a colour: disabled, pushed, hot, focused, then
// normal. A state whose colour is 0 is passed over, so a button that is pushed and hot with no
// pushed colour takes the hot one.
void CButtonUI::PaintText(HDC hDC) {
  if (m_pManager == NULL) return;
  FillDefaultTextColors();
  DWORD color = m_dwTextColor;
  if (!IsEnabled())
    color = m_dwDisabledTextColor;
  else if ((m_uButtonState & UISTATE_PUSHED) != 0 && m_dwPushedTextColor != 0)
    color = m_dwPushedTextColor;
  else if ((m_uButtonState & UISTATE_HOT) != 0 && m_dwHotTextColor != 0)
    color = m_dwHotTextColor;
  else if (IsFocused() && m_dwFocusedTextColor != 0)
    color = m_dwFocusedTextColor;
  PaintTextIn(hDC, color);
}

// Draws at most one state's image, falling back to the normal and fore images. The focused and
// disabled bits are refreshed here from the control itself, while the pushed and hot bits come
// from DoEvent.
void CButtonUI::PaintStatusImage(HDC hDC) {
  if (IsFocused())
    m_uButtonState |= UISTATE_FOCUSED;
  else
    m_uButtonState &= ~UISTATE_FOCUSED;
  if (!IsEnabled())
    m_uButtonState |= UISTATE_DISABLED;
  else
    m_uButtonState &= ~UISTATE_DISABLED;

  // A state image that fails to draw is forgotten; the normal image stands in.
  if ((m_uButtonState & UISTATE_DISABLED) != 0 && !m_sDisabledImage.IsEmpty()) {
    if (DrawImage(hDC, m_sDisabledImage)) return;
    m_sDisabledImage.Empty();
  } else if ((m_uButtonState & UISTATE_PUSHED) != 0 && !m_sPushedImage.IsEmpty()) {
    if (DrawImage(hDC, m_sPushedImage)) return;
    m_sPushedImage.Empty();
  } else if ((m_uButtonState & UISTATE_HOT) != 0) {
    // Entered for the hot state even without a hot image, because the background colour may be set
    // alone. The colour goes down first so that the hot image, or failing that the normal image,
    // is drawn over it.
    if (m_dwHotBkColor != 0)
      CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(m_dwHotBkColor));
    if (!m_sHotImage.IsEmpty()) {
      if (DrawImage(hDC, m_sHotImage)) {
        if (!m_sHotForeImage.IsEmpty() && !DrawImage(hDC, m_sHotForeImage)) m_sHotForeImage.Empty();
        return;
      }
      m_sHotImage.Empty();
    }
  } else if ((m_uButtonState & UISTATE_FOCUSED) != 0 && !m_sFocusedImage.IsEmpty()) {
    if (DrawImage(hDC, m_sFocusedImage)) return;
    m_sFocusedImage.Empty();
  }
  // Reached when no state image was drawn. A state image that succeeds returns earlier, so the
  // ordinary fore image accompanies only the normal look. Emptying a failed name keeps later
  // paints from trying it again.
  if (!m_sNormalImage.IsEmpty() && !DrawImage(hDC, m_sNormalImage)) m_sNormalImage.Empty();
  if (!m_sForeImage.IsEmpty() && !DrawImage(hDC, m_sForeImage)) m_sForeImage.Empty();
}

// ---------------------------------------------------------------- COptionUI

COptionUI::~COptionUI() {
  // The manager's group list holds a plain pointer to this option. It has to go before the object
  // does, or a later selection in the group would call into freed memory.
  if (!m_sGroupName.IsEmpty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName, this);
}

LPCTSTR COptionUI::GetClass() const { return _T("OptionUI"); }
LPVOID COptionUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("Option"))) return static_cast<COptionUI*>(this);
  return CButtonUI::GetInterface(pstrName);
}

// Moves the group membership along with the control. The old manager must be told first, since the
// base call replaces m_pManager and the way back to the old list would be lost.
void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  if (!m_sGroupName.IsEmpty() && m_pManager != NULL && m_pManager != pManager) {
    m_pManager->RemoveOptionGroup(m_sGroupName, this);
  }
  CControlUI::SetManager(pManager, pParent, bInit);
  if (bInit && !m_sGroupName.IsEmpty() && m_pManager != NULL) {
    m_pManager->AddOptionGroup(m_sGroupName, this);
  }
}

LPCTSTR COptionUI::GetGroup() const { return m_sGroupName; }

void COptionUI::SetGroup(LPCTSTR pStrGroupName) {
  CDuiString name = pStrGroupName;
  if (m_sGroupName == name) return;
  // Leaves under the old name before the name is overwritten, then joins under the new one.
  // Without a manager only the name is stored, and SetManager does the joining later.
  if (!m_sGroupName.IsEmpty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName, this);
  m_sGroupName = name;
  if (!m_sGroupName.IsEmpty() && m_pManager) m_pManager->AddOptionGroup(m_sGroupName, this);
  Selected(m_bSelected, false);
}

bool COptionUI::IsSelected() const { return m_bSelected; }

// Keeps a group to one selected member. If A is selected and B gets Selected(true), B sets its own
// flag, calls A with false, and then sends "optselectchanged". Within a group this method notifies
// for the newly selected option and stays silent for a deselected one; an option without a group
// notifies both ways.
void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  // Stops repeated notifications for an unchanged state, and lets the group loop below call every
  // other member without checking which one was selected.
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_bSelected)
    m_uButtonState |= UISTATE_SELECTED;
  else
    m_uButtonState &= ~UISTATE_SELECTED;

  if (m_pManager != NULL) {
    if (!m_sGroupName.IsEmpty()) {
      if (m_bSelected) {
        CStdPtrArray* aOptionGroup = m_pManager->GetOptionGroup(m_sGroupName);
        // A missing group simply ends the loop. The cast is unchecked, so the list must hold
        // nothing but COptionUI objects.
        for (int i = 0; aOptionGroup != NULL && i < aOptionGroup->GetSize(); ++i) {
          COptionUI* pControl = static_cast<COptionUI*>(aOptionGroup->GetAt(i));
          if (pControl != this) pControl->Selected(false, bTriggerEvent);
        }
        if (bTriggerEvent) m_pManager->SendNotify(this, _T("optselectchanged"));
      }
    } else if (bTriggerEvent) {
      m_pManager->SendNotify(this, _T("optselectchanged"));
    }
  }
  Invalidate();
}

// A grouped option can be switched on but not off by clicking; clicking the selected one still
// sends "click" but changes nothing more. An option without a group toggles.
bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  if (!m_sGroupName.IsEmpty())
    Selected(true);
  else
    Selected(!m_bSelected);
  return true;
}

// Goes past CButtonUI::SetEnabled, which would clear UISTATE_SELECTED too and leave the bits at
// odds with m_bSelected.
void COptionUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = m_bSelected ? UISTATE_SELECTED : 0;
}

void COptionUI::SetSelectedImage(LPCTSTR p) {
  m_sSelectedImage = p;
  Invalidate();
}
void COptionUI::SetSelectedHotImage(LPCTSTR p) {
  m_sSelectedHotImage = p;
  Invalidate();
}
void COptionUI::SetSelectedTextColor(DWORD c) {
  m_dwSelectedTextColor = c;
  Invalidate();
}
// Falls back to the normal text colour, which can itself still be 0 before the defaults are filled
// in by a paint.
DWORD COptionUI::GetSelectedTextColor() const {
  return m_dwSelectedTextColor != 0 ? m_dwSelectedTextColor : m_dwTextColor;
}
void COptionUI::SetSelectedBkColor(DWORD c) {
  m_dwSelectedBkColor = c;
  Invalidate();
}

SIZE COptionUI::EstimateSize(SIZE szAvailable) { return CButtonUI::EstimateSize(szAvailable); }

void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("group")))
    SetGroup(pstrValue);
  else if (attr::NameIs(pstrName, _T("selected")))
    Selected(attr::IsTrue(pstrValue), false);
  else if (attr::NameIs(pstrName, _T("selectedimage")))
    SetSelectedImage(pstrValue);
  else if (attr::NameIs(pstrName, _T("selectedhotimage")))
    SetSelectedHotImage(pstrValue);
  else if (attr::NameIs(pstrName, _T("selectedforeimage")))
    m_sSelectedForeImage = pstrValue;
  else if (attr::NameIs(pstrName, _T("selectedbkcolor")))
    SetSelectedBkColor(attr::ParseColor(pstrValue));
  else if (attr::NameIs(pstrName, _T("selectedtextcolor")))
    SetSelectedTextColor(attr::ParseColor(pstrValue));
  else
    CButtonUI::SetAttribute(pstrName, pstrValue);
}

// A selected option tries its own images first: the selected-hot one under the pointer, then the
// selected one. If one is drawn, the button's state images are skipped. If neither is, the
// button's painting runs on top of the selected background colour.
void COptionUI::PaintStatusImage(HDC hDC) {
  if (m_bSelected) {
    if (m_dwSelectedBkColor != 0)
      CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(m_dwSelectedBkColor));
    if ((m_uButtonState & UISTATE_HOT) != 0 && !m_sSelectedHotImage.IsEmpty()) {
      if (DrawImage(hDC, m_sSelectedHotImage)) goto fore;
      m_sSelectedHotImage.Empty();
    }
    if (!m_sSelectedImage.IsEmpty()) {
      if (DrawImage(hDC, m_sSelectedImage)) goto fore;
      m_sSelectedImage.Empty();
    }
  }
  CButtonUI::PaintStatusImage(hDC);
  return;
fore:
  // The selected fore image takes the place of the ordinary one. If it fails to draw, its name is
  // emptied, and the ordinary fore image takes over from the next paint.
  if (!m_sSelectedForeImage.IsEmpty() && !DrawImage(hDC, m_sSelectedForeImage))
    m_sSelectedForeImage.Empty();
  else if (m_sSelectedForeImage.IsEmpty() && !m_sForeImage.IsEmpty() &&
           !DrawImage(hDC, m_sForeImage))
    m_sForeImage.Empty();
}

// With a selected colour set, the button's choice among state colours is bypassed; without one, a
// selected option is coloured like any button.
void COptionUI::PaintText(HDC hDC) {
  if (!m_bSelected || m_dwSelectedTextColor == 0) {
    CButtonUI::PaintText(hDC);
    return;
  }
  // The selected colour alone: the unset colours stay unset here.
  PaintTextIn(hDC, m_dwSelectedTextColor);
}

// ---------------------------------------------------------------- CCheckBoxUI

LPCTSTR CCheckBoxUI::GetClass() const { return _T("CheckBoxUI"); }
LPVOID CCheckBoxUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("CheckBox"))) return static_cast<CCheckBoxUI*>(this);
  return COptionUI::GetInterface(pstrName);
}

// Calls the button's Activate and not the option's, because the option's version changes the
// selection itself and the toggle here would then undo it.
bool CCheckBoxUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  Selected(!m_bSelected, true);
  return true;
}

// Unlike the option's version, this one leaves group members alone, so several boxes can be
// checked at once. It notifies in both directions, with 1 or 0 in wParam, and the flag is updated
// first so that GetCheck already agrees with the message.
void CCheckBoxUI::Selected(bool bSelected, bool bTriggerEvent) {
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_bSelected)
    m_uButtonState |= UISTATE_SELECTED;
  else
    m_uButtonState &= ~UISTATE_SELECTED;
  if (bTriggerEvent && m_pManager != NULL) {
    m_pManager->SendNotify(this, _T("checkchanged"), m_bSelected ? 1 : 0, 0);
  }
  Invalidate();
}

void CCheckBoxUI::SetCheck(bool bCheck, bool bTriggerEvent) { Selected(bCheck, bTriggerEvent); }
bool CCheckBoxUI::GetCheck() const { return IsSelected(); }

// ---------------------------------------------------------------- CProgressUI

LPCTSTR CProgressUI::GetClass() const { return _T("ProgressUI"); }
LPVOID CProgressUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("Progress"))) return static_cast<CProgressUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}
bool CProgressUI::IsHorizontal() const { return m_bHorizontal; }
void CProgressUI::SetHorizontal(bool b) {
  m_bHorizontal = b;
  Invalidate();
}
int CProgressUI::GetMinValue() const { return m_nMin; }
void CProgressUI::SetMinValue(int n) {
  m_nMin = n;
  Invalidate();
}
int CProgressUI::GetMaxValue() const { return m_nMax; }
void CProgressUI::SetMaxValue(int n) {
  m_nMax = n;
  Invalidate();
}
int CProgressUI::GetValue() const { return m_nValue; }
// The exchange stores the number in one atomic step. It is kept as given, without clamping: with a
// maximum of 100, SetValue(150) makes GetValue return 150 while the bar is drawn full.
void CProgressUI::SetValue(int n) {
  ::InterlockedExchange(&m_nValue, n);
  Invalidate();
}

// Since the setters do not check the values against each other, min, max and value may be given in
// any order.
void CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("foreimage")))
    SetForeImage(pstrValue);
  else if (attr::NameIs(pstrName, _T("hor")))
    SetHorizontal(attr::IsTrue(pstrValue));
  else if (attr::NameIs(pstrName, _T("min")))
    SetMinValue(attr::ParseInt(pstrValue));
  else if (attr::NameIs(pstrName, _T("max")))
    SetMaxValue(attr::ParseInt(pstrValue));
  else if (attr::NameIs(pstrName, _T("value")))
    SetValue(attr::ParseInt(pstrValue));
  else
    CLabelUI::SetAttribute(pstrName, pstrValue);
}

void CProgressUI::PaintStatusImage(HDC hDC) {
  // Local copies keep one paint consistent, so the corrections below work on the same numbers even
  // if SetValue runs meanwhile, and the members stay as they were set.
  int mn = m_nMin, mx = m_nMax, v = m_nValue;
  // An empty or reversed range is widened to 1, which keeps the divisions below from dividing by
  // zero.
  if (mx <= mn) mx = mn + 1;
  v = std::max(mn, std::min(mx, v));
  if (m_sForeImage.IsEmpty()) return;
  RECT rc = {0, 0, 0, 0};
  int w = m_rcItem.right - m_rcItem.left;
  int h = m_rcItem.bottom - m_rcItem.top;
  if (m_bHorizontal) {
    // Multiplies before dividing, in 64 bits so that a large range times the width cannot overflow
    // an int. With a range of 0 to 200, a value of 50 and a width of 300, the filled part is 50 *
    // 300 / 200 = 75.
    rc.right = static_cast<LONG>(static_cast<long long>(v - mn) * w / (mx - mn));
    rc.bottom = h;
  } else {
    // A vertical bar grows from the bottom, so the fill is taken off the height: at 25 of 100 and
    // a height of 80, the fill is 20 and the top lies at 60.
    rc.top = h - static_cast<LONG>(static_cast<long long>(v - mn) * h / (mx - mn));
    rc.right = w;
    rc.bottom = h;
  }
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  // The fore image is drawn at full size and cut at the value, so it is never squeezed.
  RECT saved = m_rcPaint;
  // The fill was computed relative to the control; here it is shifted to the control's position.
  // Intersecting it with the current paint area keeps a partial repaint from drawing outside that
  // area.
  RECT clip = {m_rcItem.left + rc.left, m_rcItem.top + rc.top, m_rcItem.left + rc.right,
               m_rcItem.top + rc.bottom};
  ::IntersectRect(&m_rcPaint, &saved, &clip);
  // Draw the full-size image clipped to the filled part.
  bool ok = DrawImage(hDC, m_sForeImage);
  // Restored on success and failure alike, because m_rcPaint is a member and anything painted
  // after this would otherwise be cut to the filled part.
  m_rcPaint = saved;
  if (!ok) m_sForeImage.Empty();
}

}  // namespace DuiLib
