/*
 * Runs one column header of a list: it can be clicked, resized by dragging its separator, and
 * checked through a box drawn on it. DoEvent turns mouse input into two separate sets of state
 * bits, m_uButtonState for the header and m_uCheckBoxState for the box, and painting picks the
 * images from them. Hit testing and painting start from the same rectangle helpers, so both follow
 * the separator and box sizes. Clicks and checks made with the mouse go out through the manager as
 * listheaderclick and listheaditemchecked.
 */
#include "extra_controls/UIListContainerHeaderItem.h"

#include <cwchar>

#include "extra_controls/ExtraAttr.h"
#include "extra_controls/ExtraCheckBox.h"

namespace DuiLib {

namespace extra {

// Reads up to four numbers as left, top, right and bottom and leaves the sides it does not reach
// unchanged. "4,2" sets left to 4 and top to 2. "4,,2" sets only left, because one separator is
// skipped and the second comma is not a number.
void ParseTextPadding(LPCTSTR pstrValue, RECT& rc) {
  if (pstrValue == nullptr) return;
  LONG* sides[4] = {&rc.left, &rc.top, &rc.right, &rc.bottom};
  LPCTSTR p = pstrValue;
  for (LONG* side : sides) {
    if (*p == 0) return;
    LPTSTR end = nullptr;
    const long value = wcstol(p, &end, 10);
    if (end == p) return;  // no number here: this side and the rest stay
    *side = value;
    p = end;
    if (*p != 0) ++p;  // one separator, never past the terminator
  }
}

}  // namespace extra

namespace {

bool IsMouseEvent(const TEventUI& event) {
  return event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
}

// DT_LEFT is 0, so left is set by clearing the two other bits. The tests run in a fixed order and
// a later match wins: a value holding both left and right ends up right. Case matters, and a value
// with none of the words changes nothing.
void SetAlignBits(UINT& uStyle, LPCTSTR pstrValue) {
  if (pstrValue == nullptr) return;
  if (wcsstr(pstrValue, L"left") != nullptr) uStyle &= ~(DT_CENTER | DT_RIGHT);
  if (wcsstr(pstrValue, L"center") != nullptr) {
    uStyle &= ~DT_RIGHT;
    uStyle |= DT_CENTER;
  }
  if (wcsstr(pstrValue, L"right") != nullptr) {
    uStyle &= ~DT_CENTER;
    uStyle |= DT_RIGHT;
  }
}

}  // namespace

// This minimum is also the bound that a drag in DoEvent checks the new width against.
CListContainerHeaderItemUI::CListContainerHeaderItemUI() { SetMinWidth(16); }

CListContainerHeaderItemUI::CListContainerHeaderItemUI(const CListContainerHeaderItemUI& other)
    : CHorizontalLayoutUI() {
  // The name is set here and not in CopyHeaderItemSettings, which the assignment shares.
  m_sName = other.m_sName;
  CopyHeaderItemSettings(other);
}

CListContainerHeaderItemUI& CListContainerHeaderItemUI::operator=(
    const CListContainerHeaderItemUI& other) {
  if (this == &other) return *this;
  CopyHeaderItemSettings(other);
  Invalidate();
  return *this;
}

CListContainerHeaderItemUI::~CListContainerHeaderItemUI() = default;

void CListContainerHeaderItemUI::CopyHeaderItemSettings(const CListContainerHeaderItemUI& other) {
  CopyContainerSettings(other);
  // A copy starts with no press or drag in progress, and its box bits are rebuilt from m_bChecked
  // alone. If it took over a CAPTURED bit, it would answer the next mouse move by resizing itself.
  m_ptLastMouse = POINT{0, 0};
  m_bDragable = other.m_bDragable;
  m_uButtonState = 0;
  m_iSepWidth = other.m_iSepWidth;
  m_dwTextColor = other.m_dwTextColor;
  m_iFont = other.m_iFont;
  m_uTextStyle = other.m_uTextStyle;
  m_bShowHtml = other.m_bShowHtml;
  m_rcTextPadding = other.m_rcTextPadding;
  m_sNormalImage = other.m_sNormalImage;
  m_sHotImage = other.m_sHotImage;
  m_sPushedImage = other.m_sPushedImage;
  m_sFocusedImage = other.m_sFocusedImage;
  m_sSepImage = other.m_sSepImage;
  m_sSepImageModify = other.m_sSepImageModify;
  m_bEditable = other.m_bEditable;
  m_bComboable = other.m_bComboable;
  m_bCheckable = other.m_bCheckable;
  m_bChecked = other.m_bChecked;
  m_uCheckBoxState = m_bChecked ? UISTATE_SELECTED : 0;
  m_sCheckBoxNormalImage = other.m_sCheckBoxNormalImage;
  m_sCheckBoxHotImage = other.m_sCheckBoxHotImage;
  m_sCheckBoxPushedImage = other.m_sCheckBoxPushedImage;
  m_sCheckBoxFocusedImage = other.m_sCheckBoxFocusedImage;
  m_sCheckBoxDisabledImage = other.m_sCheckBoxDisabledImage;
  m_sCheckBoxSelectedImage = other.m_sCheckBoxSelectedImage;
  m_sCheckBoxForeImage = other.m_sCheckBoxForeImage;
  m_cxCheckBox = other.m_cxCheckBox;
  m_cyCheckBox = other.m_cyCheckBox;
  // Only the pointer is copied: both items then refer to the same owner, and nothing here deletes
  // it.
  m_pOwner = other.m_pOwner;
}

LPCTSTR CListContainerHeaderItemUI::GetClass() const { return L"ListContainerHeaderItem"; }

LPVOID CListContainerHeaderItemUI::GetInterface(LPCTSTR pstrName) {
  // The result is an untyped pointer to this class, so the caller must cast it back to exactly
  // this type.
  if (extra::NameIs(pstrName, L"ListContainerHeaderItem")) return this;
  return CContainerUI::GetInterface(pstrName);
}

UINT CListContainerHeaderItemUI::GetControlFlags() const {
  // The flag asks the manager for UIEVENT_SETCURSOR, which DoEvent answers with the resize cursor
  // over the separator.
  return IsEnabled() && m_iSepWidth != 0 ? UIFLAG_SETCURSOR : 0;
}

void CListContainerHeaderItemUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  for (int i = 0; i < m_items.GetSize(); ++i) ItemAt(i)->SetEnabled(bEnable);
  // Clearing the bits also ends a drag in progress, so later mouse moves no longer resize a
  // disabled header.
  if (!IsEnabled()) m_uButtonState = 0;
}

RECT CListContainerHeaderItemUI::GetThumbRect() const {
  // The sign of the width picks the side. For an item from 100 to 200, a width of 4 gives 196 to
  // 200 at the right edge, and -4 gives 100 to 104 at the left.
  if (m_iSepWidth >= 0) {
    return RECT{m_rcItem.right - m_iSepWidth, m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
  }
  return RECT{m_rcItem.left, m_rcItem.top, m_rcItem.left - m_iSepWidth, m_rcItem.bottom};
}

RECT CListContainerHeaderItemUI::GetThumbHitRect() const {
  // The strip that reacts to the mouse reaches 4 pixels further into the item than the painted
  // one, so a thin separator can still be grabbed: 196 to 200 becomes 192 to 200.
  RECT rc = GetThumbRect();
  if (m_iSepWidth >= 0)
    rc.left -= 4;
  else
    rc.right += 4;
  return rc;
}

RECT CListContainerHeaderItemUI::GetCheckBoxRect() const {
  // The box starts 10 pixels in from the left, at the item's top. A box of 16 by 16 in an item at
  // 100, 50 covers 110, 50 to 126, 66.
  return RECT{m_rcItem.left + 10, m_rcItem.top, m_rcItem.left + 10 + m_cxCheckBox,
              m_rcItem.top + m_cyCheckBox};
}

void CListContainerHeaderItemUI::DoEvent(TEventUI& event) {
  // With the mouse turned off for this item, its mouse events go to the parent and change no state
  // here. Other events carry on below.
  if (!IsMouseEnabled() && IsMouseEvent(event)) {
    if (m_pParent != nullptr)
      m_pParent->DoEvent(event);
    else
      CContainerUI::DoEvent(event);
    return;
  }
  // The check box first; the item's own click handling still runs after it.
  if (m_bCheckable) {
    const RECT box = GetCheckBoxRect();
    const bool inBox = ::PtInRect(&box, event.ptMouse) != FALSE;
    switch (event.Type) {
      case UIEVENT_BUTTONDOWN:
      case UIEVENT_DBLCLICK:
        if (inBox) {
          // CAPTURED records that the press began in the box. Only then does the release below
          // toggle the check, so a press begun elsewhere and released over the box does not.
          m_uCheckBoxState |= UISTATE_PUSHED | UISTATE_CAPTURED;
          Invalidate();
        }
        break;
      case UIEVENT_MOUSEMOVE: {
        // While a press that began in the box is held, moving in and out switches the pushed look;
        // otherwise it switches the hot look.
        const UINT bit = (m_uCheckBoxState & UISTATE_CAPTURED) != 0 ? UISTATE_PUSHED : UISTATE_HOT;
        if (inBox)
          m_uCheckBoxState |= bit;
        else
          m_uCheckBoxState &= ~bit;
        Invalidate();
        break;
      }
      case UIEVENT_BUTTONUP:
        if ((m_uCheckBoxState & UISTATE_CAPTURED) != 0) {
          if (inBox) {
            // The check flips before the notice is sent, so the notice carries the new state, 1 or
            // 0, along with the item's index in its parent. Without a parent container or a
            // manager the check still flips, but no notice goes out.
            SetCheck(!m_bChecked);
            auto* parent = m_pParent != nullptr
                               ? static_cast<IContainerUI*>(m_pParent->GetInterface(L"IContainer"))
                               : nullptr;
            if (parent != nullptr && m_pManager != nullptr) {
              m_pManager->SendNotify(this, L"listheaditemchecked",
                                     static_cast<WPARAM>(parent->GetItemIndex(this)),
                                     m_bChecked ? 1 : 0);
            }
          }
          // Done for a release outside the box too, where the check stays as it was.
          m_uCheckBoxState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
          Invalidate();
        }
        break;
      case UIEVENT_MOUSEENTER:
        if (inBox) {
          m_uCheckBoxState |= UISTATE_HOT;
          Invalidate();
        }
        break;
      case UIEVENT_MOUSELEAVE:
        m_uCheckBoxState &= ~UISTATE_HOT;
        Invalidate();
        break;
      default:
        break;
    }
  }
  if (event.Type == UIEVENT_SETFOCUS || event.Type == UIEVENT_KILLFOCUS) {
    Invalidate();
    return;
  }
  const RECT hit = GetThumbHitRect();
  const bool onThumb = ::PtInRect(&hit, event.ptMouse) != FALSE;
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (!IsEnabled()) return;
      // A press on the separator starts a drag or, with dragging off, does nothing; it sends no
      // click notice. Elsewhere the notice goes out on the press, not on the release.
      if (onThumb) {
        if (m_bDragable) {
          m_uButtonState |= UISTATE_CAPTURED;
          m_ptLastMouse = event.ptMouse;
        }
      } else {
        m_uButtonState |= UISTATE_PUSHED;
        if (m_pManager != nullptr) m_pManager->SendNotify(this, L"listheaderclick");
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        // From the width the item asks for: several moves may come before the next layout.
        const int width = GetFixedWidth() > 0 ? GetFixedWidth() : m_rcItem.right - m_rcItem.left;
        const int travel = event.ptMouse.x - m_ptLastMouse.x;
        // A separator on the right widens the item when moved right, one on the left when moved
        // left. From a width of 100, a travel of -30 gives 70 with the separator on the right and
        // 130 with it on the left.
        const int next = m_iSepWidth >= 0 ? width + travel : width - travel;
        // The reference point moves only when a width is accepted, which keeps the edge and the
        // pointer together. With a width of 100 and a minimum of 16, a travel of -90 asks for 10
        // and is refused; coming back 40 then counts as -50 from the old point and gives 50.
        if (next > GetMinWidth()) {
          SetFixedWidth(next);
          m_ptLastMouse = event.ptMouse;
          if (m_pParent != nullptr) m_pParent->NeedParentUpdate();
        }
        return;
      }
      break;
    case UIEVENT_BUTTONUP:
      // A press sets CAPTURED on the separator or PUSHED elsewhere. The end of a drag asks the
      // parent for a new layout, the end of a click only for a repaint.
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        m_uButtonState &= ~UISTATE_CAPTURED;
        if (m_pParent != nullptr) m_pParent->NeedParentUpdate();
      } else if ((m_uButtonState & UISTATE_PUSHED) != 0) {
        m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_SETCURSOR:
      if (IsEnabled() && m_bDragable && onThumb) {
        ::SetCursor(::LoadCursor(NULL, IDC_SIZEWE));
        return;
      }
      // Away from the separator the container handles the cursor.
      break;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        if (event.Type == UIEVENT_MOUSEENTER)
          m_uButtonState |= UISTATE_HOT;
        else
          m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    default:
      break;
  }
  CContainerUI::DoEvent(event);
}

void CListContainerHeaderItemUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  using extra::IsTrue;
  using extra::NameIs;
  if (NameIs(pstrName, L"dragable")) {
    SetDragable(IsTrue(pstrValue));
  } else if (NameIs(pstrName, L"sepwidth")) {
    SetSepWidth(extra::ParseInt(pstrValue));
  } else if (NameIs(pstrName, L"align")) {
    SetAlignBits(m_uTextStyle, pstrValue);
  } else if (NameIs(pstrName, L"endellipsis")) {
    if (IsTrue(pstrValue))
      m_uTextStyle |= DT_END_ELLIPSIS;
    else
      m_uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (NameIs(pstrName, L"font")) {
    SetFont(extra::ParseInt(pstrValue));
  } else if (NameIs(pstrName, L"textcolor")) {
    SetTextColor(extra::ParseHexColor(pstrValue));
  } else if (NameIs(pstrName, L"textpadding")) {
    // Starts from the current padding, because ParseTextPadding leaves sides missing from the
    // value untouched.
    RECT rc = m_rcTextPadding;
    extra::ParseTextPadding(pstrValue, rc);
    SetTextPadding(rc);
  } else if (NameIs(pstrName, L"showhtml")) {
    SetShowHtml(IsTrue(pstrValue));
  } else if (NameIs(pstrName, L"normalimage")) {
    SetNormalImage(pstrValue);
  } else if (NameIs(pstrName, L"hotimage")) {
    SetHotImage(pstrValue);
  } else if (NameIs(pstrName, L"pushedimage")) {
    SetPushedImage(pstrValue);
  } else if (NameIs(pstrName, L"focusedimage")) {
    SetFocusedImage(pstrValue);
  } else if (NameIs(pstrName, L"sepimage")) {
    SetSepImage(pstrValue);
  } else if (NameIs(pstrName, L"editable")) {
    SetColumeEditable(IsTrue(pstrValue));
  } else if (NameIs(pstrName, L"comboable")) {
    SetColumeComboable(IsTrue(pstrValue));
  } else if (NameIs(pstrName, L"checkable")) {
    SetColumeCheckable(IsTrue(pstrValue));
  } else if (!SetCheckBoxAttribute(*this, pstrName, pstrValue)) {
    // Reached only when SetCheckBoxAttribute has turned the name down as well.
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

SIZE CListContainerHeaderItemUI::EstimateSize(SIZE) {
  // A fixed height wins over the font. Otherwise the height is that of the default font plus 14: a
  // font of 16 gives 30, and no font gives 12 + 14 = 26. The available size plays no part.
  if (GetFixedHeight() > 0) return SIZE{GetFixedWidth(), GetFixedHeight()};
  TFontInfo* font = m_pManager != nullptr ? m_pManager->GetDefaultFontInfo() : nullptr;
  return SIZE{GetFixedWidth(), (font != nullptr ? font->tm.tmHeight : 12) + 14};
}

bool CListContainerHeaderItemUI::DrawCheckBoxImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify) {
  return CRenderEngine::DrawImageString(hDC, m_pManager, GetCheckBoxRect(), m_rcPaint, pStrImage,
                                        pStrModify);
}

void CListContainerHeaderItemUI::PaintStatusImage(HDC hDC) {
  // The focus bit is refreshed at each paint, before the choice of image below reads it.
  if (IsFocused())
    m_uButtonState |= UISTATE_FOCUSED;
  else
    m_uButtonState &= ~UISTATE_FOCUSED;
  // Draws one image; a failed one is forgotten.
  auto draw = [&](CDuiString& image) {
    if (image.IsEmpty()) return;
    if (!CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, image)) image.Empty();
  };
  CDuiString* state = nullptr;
  // Pushed comes before hot, and hot before focused.
  if ((m_uButtonState & UISTATE_PUSHED) != 0)
    state = &m_sPushedImage;
  else if ((m_uButtonState & UISTATE_HOT) != 0)
    state = &m_sHotImage;
  else if ((m_uButtonState & UISTATE_FOCUSED) != 0)
    state = &m_sFocusedImage;
  // A state without an image shows the normal one. When a state image fails to draw, this paint
  // shows neither; the name is then empty, so the next paint falls back to the normal image.
  if (state == nullptr || state->IsEmpty())
    draw(m_sNormalImage);
  else
    draw(*state);

  if (!m_sSepImage.IsEmpty()) {
    const RECT thumb = GetThumbRect();
    // The target is given relative to the item, hence the subtraction. For an item from 100 to
    // 200, 30 high, with a separator of 4, it is 96,0,100,30.
    m_sSepImageModify.Format(L"dest='%d,%d,%d,%d'", static_cast<int>(thumb.left - m_rcItem.left), 0,
                             static_cast<int>(thumb.right - m_rcItem.left),
                             static_cast<int>(m_rcItem.bottom - m_rcItem.top));
    if (!CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, m_sSepImage,
                                        m_sSepImageModify)) {
      m_sSepImage.Empty();
    }
  }
  // Painted last, so that the box lies over the header's own images.
  if (m_bCheckable) PaintCheckBox(hDC);
}

void CListContainerHeaderItemUI::PaintCheckBox(HDC hDC) {
  // The images are passed by position, so their order must match what CheckBoxImages expects. The
  // lambda ties the drawing to this item's box rectangle.
  PaintCheckBoxImages(
      m_uCheckBoxState, m_bChecked, IsFocused(), IsEnabled(),
      CheckBoxImages{m_sCheckBoxSelectedImage, m_sCheckBoxDisabledImage, m_sCheckBoxHotImage,
                     m_sCheckBoxFocusedImage, m_sCheckBoxNormalImage, m_sCheckBoxForeImage},
      [&](LPCTSTR image) { return DrawCheckBoxImage(hDC, image); });
}

void CListContainerHeaderItemUI::PaintText(HDC hDC) {
  // A colour of 0 means the manager's default, which is stored at the first paint that has a
  // manager.
  if (m_dwTextColor == 0 && m_pManager != nullptr)
    m_dwTextColor = m_pManager->GetDefaultFontColor();
  RECT rc = {m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
             m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  // The box's width is added to the text padding: an item at 100 with a left padding of 12 and a
  // box of 16 starts its text at 128.
  if (m_bCheckable) rc.left += m_cxCheckBox;
  const CDuiString text = GetText();
  if (text.IsEmpty()) return;
  if (m_bShowHtml) {
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, m_dwTextColor, m_iFont,
                                m_uTextStyle | DT_SINGLELINE);
  } else {
    CRenderEngine::DrawText(hDC, m_pManager, rc, text, m_dwTextColor, m_iFont,
                            m_uTextStyle | DT_SINGLELINE);
  }
}

void CListContainerHeaderItemUI::SetDragable(bool bDragable) {
  m_bDragable = bDragable;
  // Ends a drag in progress, which would otherwise go on resizing, since the mouse move handler
  // checks only this bit.
  if (!m_bDragable) m_uButtonState &= ~UISTATE_CAPTURED;
}
bool CListContainerHeaderItemUI::IsDragable() const { return m_bDragable; }
void CListContainerHeaderItemUI::SetSepWidth(int iWidth) { m_iSepWidth = iWidth; }
int CListContainerHeaderItemUI::GetSepWidth() const { return m_iSepWidth; }

void CListContainerHeaderItemUI::SetTextStyle(UINT uStyle) {
  m_uTextStyle = uStyle;
  Invalidate();
}
UINT CListContainerHeaderItemUI::GetTextStyle() const { return m_uTextStyle; }
// Stored without asking for a repaint, unlike SetTextStyle; the same holds for SetFont.
void CListContainerHeaderItemUI::SetTextColor(DWORD dwTextColor) { m_dwTextColor = dwTextColor; }
DWORD CListContainerHeaderItemUI::GetTextColor() const { return m_dwTextColor; }

void CListContainerHeaderItemUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}
RECT CListContainerHeaderItemUI::GetTextPadding() const { return m_rcTextPadding; }
void CListContainerHeaderItemUI::SetFont(int index) { m_iFont = index; }

void CListContainerHeaderItemUI::SetShowHtml(bool bShowHtml) {
  if (m_bShowHtml == bShowHtml) return;
  m_bShowHtml = bShowHtml;
  Invalidate();
}
bool CListContainerHeaderItemUI::IsShowHtml() const { return m_bShowHtml; }

LPCTSTR CListContainerHeaderItemUI::GetNormalImage() const { return m_sNormalImage; }
void CListContainerHeaderItemUI::SetNormalImage(LPCTSTR pStrImage) {
  m_sNormalImage = pStrImage;
  Invalidate();
}
LPCTSTR CListContainerHeaderItemUI::GetHotImage() const { return m_sHotImage; }
void CListContainerHeaderItemUI::SetHotImage(LPCTSTR pStrImage) {
  m_sHotImage = pStrImage;
  Invalidate();
}
LPCTSTR CListContainerHeaderItemUI::GetPushedImage() const { return m_sPushedImage; }
void CListContainerHeaderItemUI::SetPushedImage(LPCTSTR pStrImage) {
  m_sPushedImage = pStrImage;
  Invalidate();
}
LPCTSTR CListContainerHeaderItemUI::GetFocusedImage() const { return m_sFocusedImage; }
void CListContainerHeaderItemUI::SetFocusedImage(LPCTSTR pStrImage) {
  m_sFocusedImage = pStrImage;
  Invalidate();
}
LPCTSTR CListContainerHeaderItemUI::GetSepImage() const { return m_sSepImage; }
void CListContainerHeaderItemUI::SetSepImage(LPCTSTR pStrImage) {
  m_sSepImage = pStrImage;
  Invalidate();
}

void CListContainerHeaderItemUI::SetColumeEditable(bool bEnable) { m_bEditable = bEnable; }
bool CListContainerHeaderItemUI::GetColumeEditable() const { return m_bEditable; }
void CListContainerHeaderItemUI::SetColumeComboable(bool bEnable) { m_bComboable = bEnable; }
bool CListContainerHeaderItemUI::GetColumeComboable() const { return m_bComboable; }
void CListContainerHeaderItemUI::SetColumeCheckable(bool bEnable) { m_bCheckable = bEnable; }
bool CListContainerHeaderItemUI::GetColumeCheckable() const { return m_bCheckable; }

void CListContainerHeaderItemUI::SetCheck(bool bCheck) {
  // Sends no notice: listheaditemchecked comes only from a mouse release in DoEvent, so code can
  // set the check without setting off its handlers.
  if (m_bChecked == bCheck) return;
  m_bChecked = bCheck;
  // The SELECTED bit must follow m_bChecked, because PaintCheckBox passes on both.
  if (m_bChecked)
    m_uCheckBoxState |= UISTATE_SELECTED;
  else
    m_uCheckBoxState &= ~UISTATE_SELECTED;
  Invalidate();
}
bool CListContainerHeaderItemUI::GetCheck() const { return m_bChecked; }

// Defines the getter and setter of one box image, with Name pasted into both method names. The
// setters only store the value and do not ask for a repaint.
#define QUENTA_CHECKBOX_IMAGE(Name, member)                                               \
  LPCTSTR CListContainerHeaderItemUI::GetCheckBox##Name##Image() const { return member; } \
  void CListContainerHeaderItemUI::SetCheckBox##Name##Image(LPCTSTR pStrImage) {          \
    member = pStrImage;                                                                   \
  }
QUENTA_CHECKBOX_IMAGE(Normal, m_sCheckBoxNormalImage)
QUENTA_CHECKBOX_IMAGE(Hot, m_sCheckBoxHotImage)
QUENTA_CHECKBOX_IMAGE(Pushed, m_sCheckBoxPushedImage)
QUENTA_CHECKBOX_IMAGE(Focused, m_sCheckBoxFocusedImage)
QUENTA_CHECKBOX_IMAGE(Disabled, m_sCheckBoxDisabledImage)
QUENTA_CHECKBOX_IMAGE(Selected, m_sCheckBoxSelectedImage)
QUENTA_CHECKBOX_IMAGE(Fore, m_sCheckBoxForeImage)
#undef QUENTA_CHECKBOX_IMAGE

void CListContainerHeaderItemUI::SetCheckBoxWidth(int cx) {
  // Negative sizes are ignored here and in SetCheckBoxHeight, since they would turn the rectangle
  // from GetCheckBoxRect inside out. 0 is accepted and gives an empty box that no click can hit.
  if (cx >= 0) m_cxCheckBox = cx;
}
int CListContainerHeaderItemUI::GetCheckBoxWidth() const { return m_cxCheckBox; }
void CListContainerHeaderItemUI::SetCheckBoxHeight(int cy) {
  if (cy >= 0) m_cyCheckBox = cy;
}
int CListContainerHeaderItemUI::GetCheckBoxHeight() const { return m_cyCheckBox; }
// Only the pointer is kept, so the owner must live as long as anyone uses GetOwner on this item or
// on a copy of it.
void CListContainerHeaderItemUI::SetOwner(CContainerUI* pOwner) { m_pOwner = pOwner; }
CContainerUI* CListContainerHeaderItemUI::GetOwner() const { return m_pOwner; }

}  // namespace DuiLib
