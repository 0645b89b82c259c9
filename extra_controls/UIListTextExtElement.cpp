/*
 * Keeps, paints and hit-tests one list row whose cells come from the owner list's column layout.
 * SetOwner picks the mode: with an extended list the row draws its own cells and handles the check
 * box, otherwise text drawing falls back to the base class. Painting and input are coupled:
 * DrawItemText records the link rectangles and strings that DoEvent, GetControlFlags and
 * GetLinkContent use until the next paint. Texts can be stored once the row has its owner and the
 * header has its items, because ColumnCount is 0 before that.
 */
#include "extra_controls/UIListTextExtElement.h"

#include "extra_controls/ExtraAttr.h"
#include "extra_controls/ExtraCheckBox.h"
#include "extra_controls/UIXList.h"

namespace DuiLib {

namespace {

// Both bounds are exclusive: the two constants are range markers, not events.
bool IsMouseEvent(const TEventUI& event) {
  return event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
}

// Shrinks rc by a padding per side: a cell {100, 0, 200, 24} with padding {2, 0, 2, 0} gives {102,
// 0, 198, 24}. Padding wider than the cell leaves left beyond right, and PtInRect then finds no
// point inside.
RECT Deflate(RECT rc, const RECT& pad) {
  rc.left += pad.left;
  rc.top += pad.top;
  rc.right -= pad.right;
  rc.bottom -= pad.bottom;
  return rc;
}

}  // namespace

CListTextExtElementUI::CListTextExtElementUI() = default;

CListTextExtElementUI::CListTextExtElementUI(const CListTextExtElementUI& other)
    : CListLabelElementUI() {
  // The name is taken here and not in CopyRowSettings, which assignment shares.
  m_sName = other.m_sName;
  CopyRowSettings(other);
}

CListTextExtElementUI& CListTextExtElementUI::operator=(const CListTextExtElementUI& other) {
  // Needed for more than speed: CopyRowSettings frees this row's strings before it reads the
  // other's, so a self-assignment would lose all texts.
  if (this == &other) return *this;
  CopyRowSettings(other);
  Invalidate();
  return *this;
}

CListTextExtElementUI::~CListTextExtElementUI() { FreeTexts(); }

// The array holds raw pointers and does not delete what they point to, so the strings go first.
// Emptying it afterwards leaves no dangling entries, which lets CopyRowSettings refill the same
// array.
void CListTextExtElementUI::FreeTexts() {
  for (int i = 0; i < m_aTexts.GetSize(); ++i) delete static_cast<CDuiString*>(m_aTexts.GetAt(i));
  m_aTexts.Empty();
}

void CListTextExtElementUI::CopyRowSettings(const CListTextExtElementUI& other) {
  CopyControlSettings(other);
  // Each copy owns its own strings.
  FreeTexts();
  for (int i = 0; i < other.m_aTexts.GetSize(); ++i) {
    auto* text = static_cast<CDuiString*>(other.m_aTexts.GetAt(i));
    // Absent entries are copied as null rather than skipped, because an entry's position is its
    // column number.
    m_aTexts.Add(text != nullptr ? new CDuiString(*text) : nullptr);
  }
  // Link rectangles belong to the place where the source row was painted, so the copy starts with
  // none and gets its own at its first paint.
  m_nLinks = 0;
  m_nHoverLink = -1;
  for (int i = 0; i < kMaxLinks; ++i) {
    ::SetRectEmpty(&m_rcLinks[i]);
    m_sLinks[i].Empty();
  }
  m_bChecked = other.m_bChecked;
  // Rebuilt from the check alone, so a hot, pushed or captured state of the source does not carry
  // over.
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
  for (int i = 0; i < kMaxColumns; ++i) m_aCellColors[i] = other.m_aCellColors[i];
}

LPCTSTR CListTextExtElementUI::GetClass() const { return L"ListTextExElementUI"; }

// The result travels as a void pointer, so the caller must cast it to exactly the type that the
// name stands for; hence the explicit cast to the base for "ListLabelElement".
LPVOID CListTextExtElementUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"ListTextExElement")) return this;
  if (extra::NameIs(pstrName, L"ListLabelElement")) return static_cast<CListLabelElementUI*>(this);
  return CListElementUI::GetInterface(pstrName);
}

// The cursor flag depends on the links found by the last paint, so it can change from one paint to
// the next. Without it the row does not ask for the UIEVENT_SETCURSOR that shows the hand.
UINT CListTextExtElementUI::GetControlFlags() const {
  return IsEnabled() && m_nLinks > 0 ? (UIFLAG_SETCURSOR | UIFLAG_WANTRETURN) : UIFLAG_WANTRETURN;
}

void CListTextExtElementUI::SetOwner(CControlUI* pOwner) {
  CListLabelElementUI::SetOwner(pOwner);
  // Cleared first, so a row moved to a plain list, or given a null owner, does not keep pointing
  // at its former extended list.
  m_pOwnerList = nullptr;
  if (pOwner != nullptr && pOwner->GetInterface(L"XList") != nullptr) {
    // "XList" serves only as a test. The pointer itself is fetched as "List", cast back from void
    // to CListUI, and then downcast, so that any base-class offset is applied correctly.
    m_pOwnerList = static_cast<CXListUI*>(static_cast<CListUI*>(pOwner->GetInterface(L"List")));
  }
}

int CListTextExtElementUI::ColumnCount() const {
  // The header's items: the list's own column count is known only after its first layout,
  // and texts set before it would be lost.
  if (m_pOwnerList == nullptr || m_pOwnerList->GetHeader() == nullptr) return 0;
  // The cap matches the size of the cell colour array: a header with 40 items gives 32, and
  // SetText ignores columns 32 to 39.
  const int count = m_pOwnerList->GetHeader()->GetCount();
  return count < kMaxColumns ? count : kMaxColumns;
}

// The first text grows the array to the full column count with null entries, so with 5 columns
// SetText(3, ...) leaves 5 entries, four of them null. A null text deletes the stored string,
// while an empty one is kept as a present but blank entry. Setting what is already there causes no
// repaint.
void CListTextExtElementUI::SetText(int iColumn, LPCTSTR pstrText) {
  const int count = ColumnCount();
  if (iColumn < 0 || iColumn >= count) return;
  while (m_aTexts.GetSize() < count) m_aTexts.Add(nullptr);
  auto* current = static_cast<CDuiString*>(m_aTexts.GetAt(iColumn));
  if (pstrText == nullptr) {
    if (current == nullptr) return;
    delete current;
    m_aTexts.SetAt(iColumn, nullptr);
  } else if (current == nullptr) {
    m_aTexts.SetAt(iColumn, new CDuiString(pstrText));
  } else {
    if (*current == pstrText) return;
    *current = pstrText;
  }
  Invalidate();
}

// The pointer leads into the row's own string, so it must not be kept across a SetText on that
// column, a copy into this row or the row's destruction.
LPCTSTR CListTextExtElementUI::GetText(int iColumn) const {
  auto* text = static_cast<CDuiString*>(m_aTexts.GetAt(iColumn));
  return text != nullptr ? text->GetData() : nullptr;
}

LPCTSTR CListTextExtElementUI::GetLinkContent(int iIndex) const {
  if (iIndex < 0 || iIndex >= m_nLinks) return nullptr;
  return m_sLinks[iIndex];
}

// Keeps m_bChecked and the selected bit in step; change neither alone. It sends no notification:
// "listitemchecked" comes from the mouse handling in DoEvent, so a handler or the program can call
// this without setting off another one.
void CListTextExtElementUI::SetCheck(bool bCheck) {
  if (m_bChecked == bCheck) return;
  m_bChecked = bCheck;
  if (m_bChecked)
    m_uCheckBoxState |= UISTATE_SELECTED;
  else
    m_uCheckBoxState &= ~UISTATE_SELECTED;
  Invalidate();
}

bool CListTextExtElementUI::GetCheck() const { return m_bChecked; }

// Generates a getter and setter pair for each image. The setters just store the string without a
// repaint, so a new image shows when the row is next painted.
#define QUENTA_CHECKBOX_IMAGE(Name, member)                                          \
  LPCTSTR CListTextExtElementUI::GetCheckBox##Name##Image() const { return member; } \
  void CListTextExtElementUI::SetCheckBox##Name##Image(LPCTSTR pStrImage) { member = pStrImage; }
QUENTA_CHECKBOX_IMAGE(Normal, m_sCheckBoxNormalImage)
QUENTA_CHECKBOX_IMAGE(Hot, m_sCheckBoxHotImage)
QUENTA_CHECKBOX_IMAGE(Pushed, m_sCheckBoxPushedImage)
QUENTA_CHECKBOX_IMAGE(Focused, m_sCheckBoxFocusedImage)
QUENTA_CHECKBOX_IMAGE(Disabled, m_sCheckBoxDisabledImage)
QUENTA_CHECKBOX_IMAGE(Selected, m_sCheckBoxSelectedImage)
QUENTA_CHECKBOX_IMAGE(Fore, m_sCheckBoxForeImage)
#undef QUENTA_CHECKBOX_IMAGE

void CListTextExtElementUI::SetCheckBoxWidth(int cx) {
  if (cx >= 0) m_cxCheckBox = cx;
}
int CListTextExtElementUI::GetCheckBoxWidth() const { return m_cxCheckBox; }
void CListTextExtElementUI::SetCheckBoxHeight(int cy) {
  if (cy >= 0) m_cyCheckBox = cy;
}
int CListTextExtElementUI::GetCheckBoxHeight() const { return m_cyCheckBox; }

int CListTextExtElementUI::GetCheckBoxColumn() const {
  return m_pOwnerList != nullptr ? m_pOwnerList->GetCheckBoxColumn() : -1;
}

// With a column left of 100, a row top of 40 and a 16 by 16 box the result is {110, 40, 126, 56}.
// While width or height is still 0 the rectangle is empty, so no click can hit it.
void CListTextExtElementUI::GetCheckBoxRect(int iColumn, RECT& rc) const {
  LONG left = m_rcItem.left;
  TListInfoUI* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
  if (info != nullptr && iColumn >= 0 && iColumn < info->nColumns)
    left = info->rcColumn[iColumn].left;
  rc = RECT{left + 10, m_rcItem.top, left + 10 + m_cxCheckBox, m_rcItem.top + m_cyCheckBox};
}

// Horizontal edges are read from the list's shared column data on each call, so a resized column
// takes effect without any update to the row. An unknown column or a missing owner gives an
// all-zero rectangle.
void CListTextExtElementUI::GetColumRect(int iColumn, RECT& rc) const {
  rc = RECT{0, 0, 0, 0};
  TListInfoUI* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
  if (info == nullptr || iColumn < 0 || iColumn >= info->nColumns) return;
  rc = RECT{info->rcColumn[iColumn].left, m_rcItem.top, info->rcColumn[iColumn].right,
            m_rcItem.bottom};
}

// The padding belongs to no column: for a cell from 100 to 200 with 2 pixels of padding on each
// side, x = 101 misses, x = 102 to 197 hit, and 198 misses because PtInRect excludes the right
// edge.
int CListTextExtElementUI::HitTestColum(POINT pt) const {
  TListInfoUI* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
  if (info == nullptr) return -1;
  for (int i = 0; i < info->nColumns; ++i) {
    RECT cell;
    GetColumRect(i, cell);
    const RECT box = Deflate(cell, info->rcTextPadding);
    if (::PtInRect(&box, pt)) return i;
  }
  return -1;
}

bool CListTextExtElementUI::CheckColumEditable(int iColumn) const {
  return m_pOwnerList != nullptr && m_pOwnerList->CheckColumEditable(iColumn);
}

void CListTextExtElementUI::SetColumItemColor(int iColumn, DWORD dwColor) {
  if (iColumn < 0 || iColumn >= kMaxColumns) return;
  // The separate flag marks the cell as coloured, so that even colour value 0 counts as a real
  // colour.
  m_aCellColors[iColumn] = CellColor{true, dwColor};
  Invalidate();
}

// On false dwColor is left untouched, so the caller can preset a default.
bool CListTextExtElementUI::GetColumItemColor(int iColumn, DWORD& dwColor) const {
  if (iColumn < 0 || iColumn >= kMaxColumns || !m_aCellColors[iColumn].set) return false;
  dwColor = m_aCellColors[iColumn].color;
  return true;
}

// Clipped to m_rcPaint, which DoPaint sets before it gets here through PaintStatusImage.
bool CListTextExtElementUI::DrawCheckBoxImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify,
                                              const RECT& rc) {
  return CRenderEngine::DrawImageString(hDC, m_pManager, rc, m_rcPaint, pStrImage, pStrModify);
}

void CListTextExtElementUI::SetFocus() {
  // Must be read before the base call moves the focus; afterwards the query would count this row's
  // own new focus and the first click would look like a later one.
  m_bListHadFocus = m_pOwnerList != nullptr && m_pOwnerList->HasFocusWithin();
  CListLabelElementUI::SetFocus();
}

// Works in stages: links first, then the click report to the owner list, then the check box, and
// finally the base class. The early returns for a disabled mouse, a link cursor and a link release
// keep those events from the later stages.
void CListTextExtElementUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event)) {
    if (m_pOwnerList != nullptr)
      m_pOwnerList->DoEvent(event);
    else
      CListLabelElementUI::DoEvent(event);
    return;
  }
  if (event.Type == UIEVENT_SETCURSOR) {
    // Returning here keeps the base class from replacing the hand with its own cursor.
    for (int i = 0; i < m_nLinks; ++i) {
      if (::PtInRect(&m_rcLinks[i], event.ptMouse)) {
        ::SetCursor(::LoadCursor(NULL, IDC_HAND));
        return;
      }
    }
  }
  if (event.Type == UIEVENT_BUTTONUP && IsEnabled()) {
    for (int i = 0; i < m_nLinks; ++i) {
      if (::PtInRect(&m_rcLinks[i], event.ptMouse)) {
        if (m_pManager != nullptr) m_pManager->SendNotify(this, L"link", static_cast<WPARAM>(i));
        return;
      }
    }
  }
  if (m_nLinks > 0 && event.Type == UIEVENT_MOUSEMOVE) {
    // The first rectangle that holds the point wins, and the row repaints only when the hovered
    // link changes, not on each mouse move.
    int hover = -1;
    for (int i = 0; i < m_nLinks && hover < 0; ++i) {
      if (::PtInRect(&m_rcLinks[i], event.ptMouse)) hover = i;
    }
    if (hover != m_nHoverLink) {
      m_nHoverLink = hover;
      Invalidate();
    }
  }
  if (m_nLinks > 0 && event.Type == UIEVENT_MOUSELEAVE && m_nHoverLink != -1) {
    m_nHoverLink = -1;
    Invalidate();
  }
  if (m_pOwnerList != nullptr) {
    const int column = HitTestColum(event.ptMouse);
    // A press outside all cells is reported too, with column -1, an all-zero rectangle and a null
    // text. The rectangle is a local, so its address is valid only during the call.
    if (event.Type == UIEVENT_BUTTONDOWN && m_bListHadFocus) {
      RECT cell = {0, 0, 0, 0};
      if (column >= 0) GetColumRect(column, cell);
      m_pOwnerList->OnListItemClicked(m_iIndex, column, &cell,
                                      column >= 0 ? GetText(column) : nullptr);
    }
    // One check box per row, in the first checkable column.
    const int boxColumn = GetCheckBoxColumn();
    if (boxColumn >= 0) {
      RECT box;
      GetCheckBoxRect(boxColumn, box);
      const bool inBox = ::PtInRect(&box, event.ptMouse) != FALSE;
      // A press in the box sets pushed and captured. Dragging out clears pushed but keeps
      // captured, so dragging back in shows it pressed again. Release toggles only inside the box;
      // outside it cancels. A double click counts as a press, because the second of two quick
      // clicks arrives as that event, and each of them then toggles once.
      switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
          if (inBox) {
            m_uCheckBoxState |= UISTATE_PUSHED | UISTATE_CAPTURED;
            Invalidate();
          }
          break;
        case UIEVENT_MOUSEMOVE:
          if ((m_uCheckBoxState & UISTATE_CAPTURED) != 0) {
            if (inBox)
              m_uCheckBoxState |= UISTATE_PUSHED;
            else
              m_uCheckBoxState &= ~UISTATE_PUSHED;
            Invalidate();
          }
          break;
        case UIEVENT_BUTTONUP:
          if ((m_uCheckBoxState & UISTATE_CAPTURED) != 0) {
            if (inBox) {
              // Toggled before the notification, so lParam and GetCheck both give the new state to
              // the handler.
              SetCheck(!m_bChecked);
              if (m_pManager != nullptr) {
                m_pManager->SendNotify(this, L"listitemchecked", static_cast<WPARAM>(m_iIndex),
                                       m_bChecked ? 1 : 0);
              }
            }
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
  }
  // Check box and cell clicks still reach the base class, so handling them here does not replace
  // its normal row behaviour.
  CListLabelElementUI::DoEvent(event);
}

void CListTextExtElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // The shared helper gets the attribute first; only what it does not accept goes on to the base
  // class.
  if (!SetCheckBoxAttribute(*this, pstrName, pstrValue)) {
    CListLabelElementUI::SetAttribute(pstrName, pstrValue);
  }
}

// A fixed height wins. Otherwise it is the font height plus 8 plus the list's top and bottom text
// padding: 16 + 8 + 2 + 2 = 28. Without a font 12 stands in for its height. The available size is
// ignored.
SIZE CListTextExtElementUI::EstimateSize(SIZE) {
  SIZE size = {GetFixedWidth(), GetFixedHeight()};
  if (size.cy == 0 && m_pManager != nullptr) {
    TListInfoUI* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
    TFontInfo* font = m_pManager->GetFontInfo(info != nullptr ? info->nFont : -1);
    size.cy = (font != nullptr ? font->tm.tmHeight : 12) + 8;
    if (info != nullptr) size.cy += info->rcTextPadding.top + info->rcTextPadding.bottom;
  }
  return size;
}

void CListTextExtElementUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  // Besides skipping a row outside the painted area, this stores the visible part in m_rcPaint,
  // the clip for the check box images.
  if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
  DrawItemBk(hDC, m_rcItem);
  // The texts (with the cell colours) before the check box, so a coloured cell never hides it.
  DrawItemText(hDC, m_rcItem);
  PaintStatusImage(hDC);
}

void CListTextExtElementUI::PaintStatusImage(HDC hDC) {
  const int column = GetCheckBoxColumn();
  if (column < 0) return;
  RECT box;
  GetCheckBoxRect(column, box);
  // The images are passed by position, so their order must follow the members of CheckBoxImages.
  // The lambda supplies the device context and the box, leaving the helper to choose which images
  // to draw.
  PaintCheckBoxImages(
      m_uCheckBoxState, m_bChecked, IsFocused(), IsEnabled(),
      CheckBoxImages{m_sCheckBoxSelectedImage, m_sCheckBoxDisabledImage, m_sCheckBoxHotImage,
                     m_sCheckBoxFocusedImage, m_sCheckBoxNormalImage, m_sCheckBoxForeImage},
      [&](LPCTSTR image) { return DrawCheckBoxImage(hDC, image, nullptr, box); });
}

void CListTextExtElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  if (m_pOwnerList == nullptr) {
    CListLabelElementUI::DrawItemText(hDC, rcItem);
    return;
  }
  // No null check on m_pOwner is needed: SetOwner sets m_pOwnerList only for a non-null owner.
  TListInfoUI* info = m_pOwner->GetListInfo();
  // Later tests override earlier ones: disabled beats selected, selected beats hot, and hot beats
  // the normal colour.
  DWORD color = info->dwTextColor;
  if ((m_uButtonState & UISTATE_HOT) != 0) color = info->dwHotTextColor;
  if (IsSelected()) color = info->dwSelectedTextColor;
  if (!IsEnabled()) color = info->dwDisabledTextColor;
  m_nLinks = 0;
  const int boxColumn = GetCheckBoxColumn();
  IListCallbackUI* callback = m_pOwnerList->GetTextCallback();
  const UINT style = info->uTextStyle | DT_SINGLELINE;
  for (int i = 0; i < info->nColumns; ++i) {
    RECT cell;
    GetColumRect(i, cell);
    // The list may have more columns than the colour array has entries, so the index is checked
    // first. The colour fills the whole cell, padding included.
    if (i < kMaxColumns && m_aCellColors[i].set)
      CRenderEngine::DrawColor(hDC, cell, m_aCellColors[i].color);
    RECT rc = Deflate(cell, info->rcTextPadding);
    if (i == boxColumn) rc.left += m_cxCheckBox;
    // With a callback set, the row's stored texts are not drawn, even where the callback returns
    // null; such a cell is blank.
    LPCTSTR text = callback != nullptr ? callback->GetItemText(this, m_iIndex, i) : GetText(i);
    if (text == nullptr) text = L"";
    if (info->bShowHtml) {
      // Goes in as the number of unused link slots and comes back as the number of links drawn. If
      // the first cell has 3 links, the next one gets 5 slots starting at index 3, so link indexes
      // run on across the row's cells. Once all 8 are used, the remaining cells are drawn without
      // recording links.
      int free = kMaxLinks - m_nLinks;
      if (free > 0) {
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, color, &m_rcLinks[m_nLinks],
                                    &m_sLinks[m_nLinks], free, info->nFont, style);
        m_nLinks += free;
      } else {
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, color, info->nFont, style);
      }
    } else {
      CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, info->nFont, style);
    }
  }
  // Clears the slots this paint did not fill, so no rectangle or string from an earlier paint
  // lingers there.
  for (int i = m_nLinks; i < kMaxLinks; ++i) {
    ::SetRectEmpty(&m_rcLinks[i]);
    m_sLinks[i].Empty();
  }
}

}  // namespace DuiLib
