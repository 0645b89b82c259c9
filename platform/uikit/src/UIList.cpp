// The list family: the list with its header and body, and its rows.
#include <algorithm>

#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/src/UIAttrParse.h"
#include "platform/uikit/src/UIListInfo.h"

namespace DuiLib {

namespace {

// Row text, with the kit's HTML tags when the list shows HTML ("itemshowhtml").
void DrawRowText(HDC hDC, CPaintManagerUI* manager, RECT& rc, LPCTSTR text, DWORD color,
                 const TListInfoUI& info) {
  if (info.bShowHtml) {
    CRenderEngine::DrawHtmlText(hDC, manager, rc, text, color, info.nFont, info.uTextStyle);
  } else {
    CRenderEngine::DrawText(hDC, manager, rc, text, color, info.nFont, info.uTextStyle);
  }
}

// Both bounds are excluded, so only types strictly between the two markers count. The DoEvent
// methods use this to decide which events a mouse-disabled control hands on.
bool IsMouseEvent(const TEventUI& event) {
  return event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
}

// Values are matched as case-sensitive substrings and the tests run in order, so when several
// words are present the last test wins: "left right" ends up right-aligned. A value with none of
// the words leaves the style alone. Only horizontal bits change, so DT_VCENTER, DT_SINGLELINE and
// the ellipsis flag survive. DT_LEFT is zero, which means clearing the other two bits is what
// really selects it.
void SetAlign(UINT& uStyle, LPCTSTR pstrValue) {
  if (_tcsstr(pstrValue, _T("left")) != NULL) {
    uStyle &= ~(DT_CENTER | DT_RIGHT);
    uStyle |= DT_LEFT;
  }
  if (_tcsstr(pstrValue, _T("center")) != NULL) {
    uStyle &= ~(DT_LEFT | DT_RIGHT);
    uStyle |= DT_CENTER;
  }
  if (_tcsstr(pstrValue, _T("right")) != NULL) {
    uStyle &= ~(DT_LEFT | DT_CENTER);
    uStyle |= DT_RIGHT;
  }
}

RECT Deflate(RECT rc, const RECT& pad) {
  rc.left += pad.left;
  rc.top += pad.top;
  rc.right -= pad.right;
  rc.bottom -= pad.bottom;
  return rc;
}

// The colour a row's text takes in its state.
DWORD RowTextColor(const TListInfoUI* pInfo, bool bEnabled, bool bSelected, UINT uButtonState) {
  // The order is the rule: disabled beats selected, and selected beats hot. DrawRowBk tests the
  // states in the same order, so text and background agree on which state is shown.
  if (!bEnabled) return pInfo->dwDisabledTextColor;
  if (bSelected) return pInfo->dwSelectedTextColor;
  if ((uButtonState & UISTATE_HOT) != 0) return pInfo->dwHotTextColor;
  return pInfo->dwTextColor;
}

// Paints a row's background from the owner's look (shared by the label and container rows).
void DrawRowBk(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
               TListInfoUI* pInfo, int iIndex, bool bEnabled, bool bSelected, UINT uButtonState,
               DWORD dwOwnBkColor) {
  if (pInfo == NULL) return;
  DWORD color = 0;
  CDuiString* image = nullptr;
  if (!bEnabled) {
    color = pInfo->dwDisabledBkColor;
    image = &pInfo->sDisabledImage;
  } else if (bSelected) {
    color = pInfo->dwSelectedBkColor;
    image = &pInfo->sSelectedImage;
  } else if ((uButtonState & UISTATE_HOT) != 0) {
    color = pInfo->dwHotBkColor;
    image = &pInfo->sHotImage;
  }
  // A state with neither a colour nor a picture of its own falls back to the ordinary row look. A
  // selected row in a list without selected colours is therefore painted like its neighbours.
  if (color == 0 && (image == nullptr || image->IsEmpty())) {
    // Alternate rows leave the list's own background showing.
    bool plain = !pInfo->bAlternateBk || iIndex % 2 == 0;
    // The row's own colour wins over the list's, even on alternate rows. With bAlternateBk set and
    // no own colour, row 2 gets dwBkColor and sBkImage, while row 3 gets colour 0 and no picture,
    // so nothing is filled there.
    color = dwOwnBkColor != 0 ? dwOwnBkColor : (plain ? pInfo->dwBkColor : 0);
    image = plain ? &pInfo->sBkImage : nullptr;
  }
  if (color != 0) CRenderEngine::DrawColor(hDC, rcItem, color);
  if (image != nullptr && !image->IsEmpty()) {
    // The pointer leads into the owner's TListInfoUI, so emptying the string after a failed draw
    // drops that picture for the whole list, and later paints do not try it again.
    if (!CRenderEngine::DrawImageString(hDC, pManager, rcItem, rcPaint, *image)) image->Empty();
  }
  if (pInfo->dwLineColor != 0) {
    // The line sits on the last pixel row inside the item, because the bottom of a RECT is
    // exclusive: a row from 20 to 44 gets its line at y 43.
    RECT line = {rcItem.left, rcItem.bottom - 1, rcItem.right, rcItem.bottom - 1};
    CRenderEngine::DrawLine(hDC, line, 1, pInfo->dwLineColor);
  }
}

// The shared event handling of a row: press selects through the owner and sends
// "listitemclick"; double click (or Return) activates; the rest goes to the owner.
// Returns true when the event was consumed.
bool RowEvent(CControlUI* pRow, IListOwnerUI* pOwner, int iIndex, UINT& uButtonState,
              TEventUI& event) {
  CPaintManagerUI* pm = pRow->GetManager();
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
      // Selection comes before the notice, so a "listitemclick" handler that asks the owner
      // already sees the new selection. Pressing the row that is already selected still sends
      // "listitemclick", though SelectItem then sends no "itemselect". A disabled row swallows the
      // press without doing anything.
      if (pRow->IsEnabled()) {
        pRow->Invalidate();
        if (pOwner != NULL) pOwner->SelectItem(iIndex, true);
        // The row may remove itself here; it stays alive until this message is over.
        if (pm != NULL) pm->SendNotify(pRow, _T("listitemclick"));
      }
      return true;
    case UIEVENT_DBLCLICK:
      if (pRow->IsEnabled()) pRow->Activate();
      return true;
    case UIEVENT_KEYDOWN:
      // Only Return on an enabled row is consumed. Arrow and paging keys leave the switch and
      // return false, so the row's DoEvent passes them to the owner, where CListUI moves the
      // selection.
      if (event.chKey == VK_RETURN && pRow->IsEnabled()) {
        pRow->Activate();
        return true;
      }
      break;
    case UIEVENT_BUTTONUP:
    case UIEVENT_RBUTTONUP:
      // Releases are consumed here and so do not reach the list; the press already did the work.
      return true;
    case UIEVENT_MOUSEENTER:
      if (pRow->IsEnabled()) {
        uButtonState |= UISTATE_HOT;
        pRow->Invalidate();
      }
      return true;
    case UIEVENT_MOUSELEAVE:
      // Moving onto a control inside the row keeps the row hot.
      if (!::PtInRect(&pRow->GetPos(), event.ptMouse) && (uButtonState & UISTATE_HOT) != 0) {
        uButtonState &= ~UISTATE_HOT;
        pRow->Invalidate();
      }
      return true;
    default:
      break;
  }
  return false;
}

}  // namespace

int ListFontHeight(CPaintManagerUI* pManager, int iFont) {
  // The 12 stands in when there is no manager or the font is unknown, so that rows and titles
  // still get a usable height during measuring.
  if (pManager == NULL) return 12;
  TFontInfo* info = pManager->GetFontInfo(iFont);
  return info != NULL ? info->tm.tmHeight : 12;
}

// Returns true only when the name was one of the row-look attributes, which lets
// CListUI::SetAttribute try this first and go on to its own names on false. Nothing is repainted
// here; that is left to the caller.
bool SetListInfoAttribute(TListInfoUI& info, LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("itemfont"))) {
    info.nFont = attr::ParseInt(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemalign"))) {
    SetAlign(info.uTextStyle, pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemendellipsis"))) {
    if (attr::IsTrue(pstrValue))
      info.uTextStyle |= DT_END_ELLIPSIS;
    else
      info.uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (attr::NameIs(pstrName, _T("itemtextpadding"))) {
    info.rcTextPadding = attr::ParseRect(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemtextcolor"))) {
    info.dwTextColor = attr::ParseColor(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itembkcolor"))) {
    info.dwBkColor = attr::ParseColor(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itembkimage"))) {
    info.sBkImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("itemaltbk")) || attr::NameIs(pstrName, _T("alternatebk"))) {
    info.bAlternateBk = attr::IsTrue(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemselectedtextcolor"))) {
    info.dwSelectedTextColor = attr::ParseColor(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemselectedbkcolor"))) {
    info.dwSelectedBkColor = attr::ParseColor(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemselectedimage"))) {
    info.sSelectedImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("itemhottextcolor"))) {
    info.dwHotTextColor = attr::ParseColor(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemhotbkcolor"))) {
    info.dwHotBkColor = attr::ParseColor(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemhotimage"))) {
    info.sHotImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("itemdisabledtextcolor"))) {
    info.dwDisabledTextColor = attr::ParseColor(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemdisabledbkcolor"))) {
    info.dwDisabledBkColor = attr::ParseColor(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemdisabledimage"))) {
    info.sDisabledImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("itemlinecolor"))) {
    info.dwLineColor = attr::ParseColor(pstrValue);
  } else if (attr::NameIs(pstrName, _T("itemshowhtml"))) {
    info.bShowHtml = attr::IsTrue(pstrValue);
  } else if (attr::NameIs(pstrName, _T("multiexpanding"))) {
    info.bMultiExpandable = attr::IsTrue(pstrValue);
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- CListElementUI

CListElementUI::CListElementUI() {}

LPCTSTR CListElementUI::GetClass() const { return _T("ListElementUI"); }

LPVOID CListElementUI::GetInterface(LPCTSTR pstrName) {
  // The cast must happen before the pointer becomes LPVOID. Callers cast the result straight back
  // to IListItemUI*, and with several base classes that address can differ from the address of the
  // object itself.
  if (attr::NameIs(pstrName, _T("ListItem"))) return static_cast<IListItemUI*>(this);
  if (attr::NameIs(pstrName, _T("ListElement"))) return static_cast<CListElementUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

UINT CListElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }
int CListElementUI::GetIndex() const { return m_iIndex; }
void CListElementUI::SetIndex(int iIndex) { m_iIndex = iIndex; }
IListOwnerUI* CListElementUI::GetOwner() { return m_pOwner; }

void CListElementUI::SetOwner(CControlUI* pOwner) {
  // Only a pointer to the list's owner interface is kept. CListUI::AddAt passes itself once the
  // body has accepted the row, and a null owner clears the link. Painting and event code therefore
  // checks m_pOwner before using it.
  m_pOwner =
      pOwner != NULL ? static_cast<IListOwnerUI*>(pOwner->GetInterface(_T("IListOwner"))) : nullptr;
}

void CListElementUI::SetVisible(bool bVisible) {
  // The base call comes first because IsVisible() is read right after it. Hiding the selected row
  // asks the owner to select -1, and the list then calls Select(false) back on this row and sends
  // "itemselect".
  CControlUI::SetVisible(bVisible);
  if (!IsVisible() && m_bSelected && m_pOwner != NULL) m_pOwner->SelectItem(-1);
}

bool CListElementUI::IsSelected() const { return m_bSelected; }

bool CListElementUI::Select(bool bSelect) {
  // Changes only this row's flag and repaints; the list's m_iCurSel is not updated. To change the
  // selection of a list, go through SelectItem, which clears the old row and keeps index and flags
  // in step.
  if (m_bSelected == bSelect) return true;
  m_bSelected = bSelect;
  Invalidate();
  return true;
}

bool CListElementUI::IsExpanded() const { return false; }
bool CListElementUI::Expand(bool) { return false; }
// A plain row has no text to draw. CListLabelElementUI overrides this and calls it between
// background and border.
void CListElementUI::DrawItemText(HDC, const RECT&) {}

void CListElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
  if (m_pOwner == NULL) return;
  // The clip passed for pictures is m_rcPaint, so the paint routine must have set it for the
  // current pass before calling this.
  DrawRowBk(hDC, m_pManager, rcItem, m_rcPaint, m_pOwner->GetListInfo(), m_iIndex, IsEnabled(),
            m_bSelected, m_uButtonState, m_dwBackColor);
}

bool CListElementUI::Activate() {
  // The notice goes out only when the base class accepts the activation. RowEvent gets here on a
  // double click or Return, and the list gets here when Return arrives while this row is the
  // current one.
  if (!CControlUI::Activate()) return false;
  if (m_pManager != NULL) m_pManager->SendNotify(this, _T("itemactivate"));
  return true;
}

void CListElementUI::DoEvent(TEventUI& event) {
  // With the mouse turned off for the row, mouse input goes to the list as if the row were not
  // there; without an owner the base class gets it.
  if (!IsMouseEnabled() && IsMouseEvent(event)) {
    if (m_pOwner != NULL)
      m_pOwner->DoEvent(event);
    else
      CControlUI::DoEvent(event);
    return;
  }
  // Focus changes stay with the row. Passed on to the owner, they would set or clear the list's
  // own m_bFocused instead.
  if (event.Type == UIEVENT_SETFOCUS || event.Type == UIEVENT_KILLFOCUS) {
    CControlUI::DoEvent(event);
    return;
  }
  if (RowEvent(this, m_pOwner, m_iIndex, m_uButtonState, event)) return;
  // Whatever RowEvent did not consume, such as arrow keys and the wheel, goes to the list, which
  // navigates and scrolls. Cursor and timer events concern this control and stay with the base
  // class.
  if (m_pOwner != NULL && event.Type != UIEVENT_SETCURSOR && event.Type != UIEVENT_TIMER)
    m_pOwner->DoEvent(event);
  else
    CControlUI::DoEvent(event);
}

void CListElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("selected"))) {
    // Before the row is in a list this only sets the flag. CListUI::AddAt reads it when the row is
    // added and makes that row the current selection.
    Select(attr::IsTrue(pstrValue));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

// ---------------------------------------------------------------- CListLabelElementUI

CListLabelElementUI::CListLabelElementUI() {}

LPCTSTR CListLabelElementUI::GetClass() const { return _T("ListLabelElementUI"); }

LPVOID CListLabelElementUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("ListLabelElement")))
    return static_cast<CListLabelElementUI*>(this);
  return CListElementUI::GetInterface(pstrName);
}

void CListLabelElementUI::DoEvent(TEventUI& event) { CListElementUI::DoEvent(event); }

SIZE CListLabelElementUI::EstimateSize(SIZE szAvailable) {
  // A fixed height wins. Otherwise the height is the list font plus 8 plus the vertical text
  // padding: a font height of 16 with 2 above and 2 below gives 28. Without an owner the font
  // index is -1 and the padding 0.
  if (GetFixedHeight() > 0) return CControlUI::EstimateSize(szAvailable);
  TListInfoUI* pInfo = m_pOwner != NULL ? m_pOwner->GetListInfo() : nullptr;
  int iFont = pInfo != NULL ? pInfo->nFont : -1;
  int pad = pInfo != NULL ? pInfo->rcTextPadding.top + pInfo->rcTextPadding.bottom : 0;
  return SIZE{GetFixedWidth(), ListFontHeight(m_pManager, iFont) + 8 + pad};
}

void CListLabelElementUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  // Besides testing for overlap, this stores the clip in m_rcPaint, which DrawItemBk needs for its
  // pictures. Background, text and border then follow in that order, so each lies over the one
  // before.
  if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
  DrawItemBk(hDC, m_rcItem);
  DrawItemText(hDC, m_rcItem);
  PaintBorder(hDC);
}

void CListLabelElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  if (m_sText.IsEmpty() || m_pOwner == NULL) return;
  TListInfoUI* pInfo = m_pOwner->GetListInfo();
  RECT rc = Deflate(rcItem, pInfo->rcTextPadding);
  DrawRowText(hDC, m_pManager, rc, m_sText,
              RowTextColor(pInfo, IsEnabled(), m_bSelected, m_uButtonState), *pInfo);
}

// ---------------------------------------------------------------- CListTextElementUI

CListTextElementUI::CListTextElementUI() {}
CListTextElementUI::~CListTextElementUI() {}

LPCTSTR CListTextElementUI::GetClass() const { return _T("ListTextElementUI"); }

LPVOID CListTextElementUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("ListTextElement"))) return static_cast<CListTextElementUI*>(this);
  return CListLabelElementUI::GetInterface(pstrName);
}

UINT CListTextElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }

LPCTSTR CListTextElementUI::GetText(int iIndex) const {
  // With a callback set, its text replaces the stored texts entirely and the column index is
  // passed on unchecked; the range test below guards only the row's own array. A null answer
  // becomes an empty string because DrawItemText reads text[0] without a null test.
  if (m_pListOwner != NULL && m_pListOwner->GetTextCallback() != NULL) {
    LPCTSTR text = m_pListOwner->GetTextCallback()->GetItemText(
        const_cast<CListTextElementUI*>(this), m_iIndex, iIndex);
    return text != NULL ? text : _T("");
  }
  if (iIndex < 0 || iIndex >= UILIST_MAX_COLUMNS) return _T("");
  return m_aTexts[iIndex];
}

void CListTextElementUI::SetText(int iIndex, LPCTSTR pstrText) {
  // An index outside the array is ignored silently, while a null text clears the cell. While the
  // list has a text callback, the stored text is kept but GetText does not return it.
  if (iIndex < 0 || iIndex >= UILIST_MAX_COLUMNS) return;
  m_aTexts[iIndex] = pstrText != NULL ? pstrText : _T("");
  Invalidate();
}

void CListTextElementUI::SetOwner(CControlUI* pOwner) {
  // Two links to the same list are kept: the base class holds IListOwner for look and selection,
  // and this class adds IList to reach the text callback. Both must be refreshed together when the
  // owner changes.
  CListElementUI::SetOwner(pOwner);
  m_pListOwner =
      pOwner != NULL ? static_cast<IListUI*>(pOwner->GetInterface(_T("IList"))) : nullptr;
}

void CListTextElementUI::DoEvent(TEventUI& event) { CListLabelElementUI::DoEvent(event); }

SIZE CListTextElementUI::EstimateSize(SIZE szAvailable) {
  return CListLabelElementUI::EstimateSize(szAvailable);
}

void CListTextElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  if (m_pOwner == NULL) return;
  TListInfoUI* pInfo = m_pOwner->GetListInfo();
  DWORD color = RowTextColor(pInfo, IsEnabled(), m_bSelected, m_uButtonState);
  // A list without column titles has no column rectangles, so the row shows text 0 across its
  // whole width.
  if (pInfo->nColumns <= 0) {
    RECT rc = Deflate(rcItem, pInfo->rcTextPadding);
    DrawRowText(hDC, m_pManager, rc, GetText(0), color, *pInfo);
    return;
  }
  for (int i = 0; i < pInfo->nColumns; ++i) {
    // Left and right come from the header as CListUI::SetPos recorded them, already shifted by the
    // horizontal scroll; top and bottom come from the row. The cells follow the header only after
    // that layout has run.
    RECT cell = {pInfo->rcColumn[i].left, rcItem.top, pInfo->rcColumn[i].right, rcItem.bottom};
    RECT rc = Deflate(cell, pInfo->rcTextPadding);
    LPCTSTR text = GetText(i);
    // Skips hidden columns, which are stored with no width, and columns narrower than their
    // padding: 100..130 with 20 on each side would become 120..110.
    if (rc.right <= rc.left || text[0] == 0) continue;
    DrawRowText(hDC, m_pManager, rc, text, color, *pInfo);
  }
}

// ---------------------------------------------------------------- CListContainerElementUI

CListContainerElementUI::CListContainerElementUI() {}

LPCTSTR CListContainerElementUI::GetClass() const { return _T("ListContainerElementUI"); }

LPVOID CListContainerElementUI::GetInterface(LPCTSTR pstrName) {
  // This class derives from the container side and not from CListElementUI, so it answers
  // "ListItem" itself. The list reaches both kinds of row through that one interface.
  if (attr::NameIs(pstrName, _T("ListItem"))) return static_cast<IListItemUI*>(this);
  if (attr::NameIs(pstrName, _T("ListContainerElement")))
    return static_cast<CListContainerElementUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CListContainerElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }
int CListContainerElementUI::GetIndex() const { return m_iIndex; }
void CListContainerElementUI::SetIndex(int iIndex) { m_iIndex = iIndex; }
IListOwnerUI* CListContainerElementUI::GetOwner() { return m_pOwner; }

void CListContainerElementUI::SetOwner(CControlUI* pOwner) {
  m_pOwner =
      pOwner != NULL ? static_cast<IListOwnerUI*>(pOwner->GetInterface(_T("IListOwner"))) : nullptr;
}

void CListContainerElementUI::SetVisible(bool bVisible) {
  CContainerUI::SetVisible(bVisible);
  // As with plain rows, a hidden row may not stay selected; the owner clears both its index and
  // this row's flag.
  if (!IsVisible() && m_bSelected && m_pOwner != NULL) m_pOwner->SelectItem(-1);
}

void CListContainerElementUI::SetEnabled(bool bEnable) {
  CContainerUI::SetEnabled(bEnable);
  // Dropping the state bits keeps a row that is disabled under the mouse from coming back with its
  // old hot look when it is enabled again.
  if (!IsEnabled()) m_uButtonState = 0;
}

bool CListContainerElementUI::IsSelected() const { return m_bSelected; }

bool CListContainerElementUI::Select(bool bSelect) {
  if (m_bSelected == bSelect) return true;
  m_bSelected = bSelect;
  Invalidate();
  return true;
}

bool CListContainerElementUI::IsExpanded() const { return false; }
bool CListContainerElementUI::Expand(bool) { return false; }
void CListContainerElementUI::DrawItemText(HDC, const RECT&) {}

void CListContainerElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
  if (m_pOwner == NULL) return;
  DrawRowBk(hDC, m_pManager, rcItem, m_rcPaint, m_pOwner->GetListInfo(), m_iIndex, IsEnabled(),
            m_bSelected, m_uButtonState, m_dwBackColor);
}

bool CListContainerElementUI::Activate() {
  if (!CContainerUI::Activate()) return false;
  if (m_pManager != NULL) m_pManager->SendNotify(this, _T("itemactivate"));
  return true;
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event)) {
    if (m_pOwner != NULL)
      m_pOwner->DoEvent(event);
    else
      CContainerUI::DoEvent(event);
    return;
  }
  if (event.Type == UIEVENT_SETFOCUS || event.Type == UIEVENT_KILLFOCUS) {
    // Calls CControlUI directly, so focus changes skip both the container's handling and the list.
    CControlUI::DoEvent(event);
    return;
  }
  if (RowEvent(this, m_pOwner, m_iIndex, m_uButtonState, event)) return;
  if (m_pOwner != NULL && event.Type != UIEVENT_SETCURSOR && event.Type != UIEVENT_TIMER)
    m_pOwner->DoEvent(event);
  else
    CContainerUI::DoEvent(event);
}

void CListContainerElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("selected"))) {
    Select(attr::IsTrue(pstrValue));
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

void CListContainerElementUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT rc;
  // The overlap goes into a local first, so m_rcPaint keeps its value when the row is outside the
  // painted area. It must be set before DrawItemBk, which clips with it, and the background must
  // come before the children that CContainerUI paints on top.
  if (!::IntersectRect(&rc, &rcPaint, &m_rcItem)) return;
  m_rcPaint = rc;
  DrawItemBk(hDC, m_rcItem);
  CContainerUI::DoPaint(hDC, rcPaint);
}

// ---------------------------------------------------------------- CListHeaderItemUI

CListHeaderItemUI::CListHeaderItemUI() {}

LPCTSTR CListHeaderItemUI::GetClass() const { return _T("ListHeaderItemUI"); }

LPVOID CListHeaderItemUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("ListHeaderItem"))) return static_cast<CListHeaderItemUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

UINT CListHeaderItemUI::GetControlFlags() const {
  // The cursor flag is claimed only while there is an edge that can be dragged; a fixed or
  // disabled title returns 0.
  return IsEnabled() && m_bDragable && m_iSepWidth != 0 ? UIFLAG_SETCURSOR : 0;
}

void CListHeaderItemUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // Clearing all bits also ends a drag in progress, since mouse moves resize only while
  // UISTATE_CAPTURED is set.
  if (!IsEnabled()) m_uButtonState = 0;
}

RECT CListHeaderItemUI::GetThumbRect() const {
  // The sign of m_iSepWidth picks the edge. For a title from 100 to 200, a width of 4 gives
  // 196..200 at the right edge and -4 gives 100..104 at the left; 0 gives an empty strip.
  RECT rc = m_rcItem;
  if (m_iSepWidth >= 0)
    rc.left = rc.right - m_iSepWidth;
  else
    rc.right = rc.left - m_iSepWidth;
  return rc;
}

void CListHeaderItemUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event)) {
    if (m_pParent != NULL)
      m_pParent->DoEvent(event);
    else
      CControlUI::DoEvent(event);
    return;
  }
  RECT thumb = GetThumbRect();
  bool onThumb = m_bDragable && m_iSepWidth != 0 && ::PtInRect(&thumb, event.ptMouse);
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      Invalidate();
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (!IsEnabled()) return;
      // A press on the edge starts a drag and remembers the mouse position, without a
      // "headerclick". A press elsewhere is a click. A double click takes the same path, so on the
      // title it sends "headerclick" as well.
      if (onThumb) {
        m_uButtonState |= UISTATE_CAPTURED;
        m_ptLastMouse = event.ptMouse;
      } else {
        m_uButtonState |= UISTATE_PUSHED;
        Invalidate();
        if (m_pManager != NULL) m_pManager->SendNotify(this, _T("headerclick"));
      }
      return;
    case UIEVENT_BUTTONUP:
      if ((m_uButtonState & (UISTATE_CAPTURED | UISTATE_PUSHED)) != 0) {
        m_uButtonState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        // Until a fixed width has been set, the drag starts from the width on screen, so the
        // column does not jump on the first move.
        int width = GetFixedWidth() > 0 ? GetFixedWidth() : m_rcItem.right - m_rcItem.left;
        int delta = event.ptMouse.x - m_ptLastMouse.x;
        // At a left edge, moving left must widen the column, so the sign flips: a move of -10
        // becomes a growth of 10.
        if (m_iSepWidth < 0) delta = -delta;
        int next = std::max(kMinWidth, width + delta);
        // Past the minimum the mouse runs ahead; the edge waits for it to come back.
        m_ptLastMouse.x += m_iSepWidth < 0 ? -(next - width) : next - width;
        if (next != width) {
          SetFixedWidth(next);
          // The list lays its columns out from the header.
          CControlUI* list = m_pParent != NULL ? m_pParent->GetParent() : nullptr;
          // The new layout runs CListUI::SetPos, which copies the header's new positions into
          // m_ListInfo.rcColumn; without it the row cells would stay at the old widths.
          if (list != NULL) list->NeedUpdate();
        }
      }
      return;
    case UIEVENT_SETCURSOR:
      ::SetCursor(::LoadCursor(NULL, IsEnabled() && onThumb ? IDC_SIZEWE : IDC_ARROW));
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
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

SIZE CListHeaderItemUI::EstimateSize(SIZE szAvailable) {
  if (GetFixedHeight() > 0) return CControlUI::EstimateSize(szAvailable);
  return SIZE{GetFixedWidth(), ListFontHeight(m_pManager, m_iFont) + 14};
}

void CListHeaderItemUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("dragable"))) {
    m_bDragable = attr::IsTrue(pstrValue);
  } else if (attr::NameIs(pstrName, _T("sepwidth"))) {
    m_iSepWidth = attr::ParseInt(pstrValue);
  } else if (attr::NameIs(pstrName, _T("sepimage"))) {
    m_sSepImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("align"))) {
    SetAlign(m_uTextStyle, pstrValue);
  } else if (attr::NameIs(pstrName, _T("endellipsis"))) {
    if (attr::IsTrue(pstrValue))
      m_uTextStyle |= DT_END_ELLIPSIS;
    else
      m_uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (attr::NameIs(pstrName, _T("font"))) {
    m_iFont = attr::ParseInt(pstrValue);
  } else if (attr::NameIs(pstrName, _T("textcolor"))) {
    m_dwTextColor = attr::ParseColor(pstrValue);
  } else if (attr::NameIs(pstrName, _T("textpadding"))) {
    m_rcTextPadding = attr::ParseRect(pstrValue);
  } else if (attr::NameIs(pstrName, _T("showhtml"))) {
    m_bShowHtml = attr::IsTrue(pstrValue);
  } else if (attr::NameIs(pstrName, _T("normalimage"))) {
    m_sNormalImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("hotimage"))) {
    m_sHotImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("pushedimage"))) {
    m_sPushedImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("focusedimage"))) {
    m_sFocusedImage = pstrValue;
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
    // Names left to the base class return here, so the repaint below serves only the attributes
    // handled in this method.
    return;
  }
  Invalidate();
}

void CListHeaderItemUI::PaintText(HDC hDC) {
  if (m_sText.IsEmpty()) return;
  DWORD color = m_dwTextColor;
  // Colour 0 means none was set, and the manager's default font colour takes its place.
  if (color == 0 && m_pManager != NULL) color = m_pManager->GetDefaultFontColor();
  RECT rc = Deflate(m_rcItem, m_rcTextPadding);
  if (m_bShowHtml) {
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, m_sText, color, m_iFont, m_uTextStyle);
  } else {
    CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText, color, m_iFont, m_uTextStyle);
  }
}

void CListHeaderItemUI::PaintStatusImage(HDC hDC) {
  // Pushed beats hot and hot beats focused, but a state counts only if it has a picture. A pushed
  // title with no pushed picture and the mouse over it shows the hot picture, and the normal one
  // is the last resort.
  CDuiString* image = &m_sNormalImage;
  if ((m_uButtonState & UISTATE_PUSHED) != 0 && !m_sPushedImage.IsEmpty())
    image = &m_sPushedImage;
  else if ((m_uButtonState & UISTATE_HOT) != 0 && !m_sHotImage.IsEmpty())
    image = &m_sHotImage;
  else if (IsFocused() && !m_sFocusedImage.IsEmpty())
    image = &m_sFocusedImage;
  if (!image->IsEmpty() &&
      !CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, *image)) {
    image->Empty();
  }
  RECT thumb = GetThumbRect();
  if (!m_sSepImage.IsEmpty()) {
    if (!CRenderEngine::DrawImageString(hDC, m_pManager, thumb, m_rcPaint, m_sSepImage))
      m_sSepImage.Empty();
  } else if (m_sNormalImage.IsEmpty() && m_iSepWidth != 0) {
    // Without skin pictures a thin rule marks where columns meet.
    int x = m_iSepWidth > 0 ? m_rcItem.right - 1 : m_rcItem.left;
    // A quarter of the height is left free at each end, so a title 24 high gets a rule 12 long in
    // the middle.
    int inset = (m_rcItem.bottom - m_rcItem.top) / 4;
    RECT line = {x, m_rcItem.top + inset, x, m_rcItem.bottom - inset};
    CRenderEngine::DrawLine(hDC, line, 1, 0xFFC8CED6);
  }
}

// ---------------------------------------------------------------- CListHeaderUI

CListHeaderUI::CListHeaderUI() {}

LPCTSTR CListHeaderUI::GetClass() const { return _T("ListHeaderUI"); }

LPVOID CListHeaderUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("ListHeader"))) return static_cast<CListHeaderUI*>(this);
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

SIZE CListHeaderUI::EstimateSize(SIZE szAvailable) {
  SIZE cxy = {GetFixedWidth(), GetFixedHeight()};
  // The first title sets the height of the whole header unless a fixed height is given. With no
  // titles, the default font plus 14 is used, the same allowance a title adds to its own font.
  if (cxy.cy == 0 && m_items.GetSize() > 0) cxy.cy = ItemAt(0)->EstimateSize(szAvailable).cy;
  if (cxy.cy == 0) cxy.cy = ListFontHeight(m_pManager, -1) + 14;
  return cxy;
}

// ---------------------------------------------------------------- CListBodyUI

CListBodyUI::CListBodyUI(CControlUI* pOwner) : m_pOwner(pOwner) {}

void CListBodyUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
}

void CListBodyUI::DoEvent(TEventUI& event) { CVerticalLayoutUI::DoEvent(event); }

// ---------------------------------------------------------------- CListUI

CListUI::CListUI() {
  // These two flags hold for row text throughout, since SetAlign and the ellipsis attribute touch
  // only other bits.
  m_ListInfo.uTextStyle = DT_VCENTER | DT_SINGLELINE;
  m_pList = new CListBodyUI(this);
  m_pHeader = new CListHeaderUI();
  // The base class's Add is named explicitly because CListUI::Add sends controls on to the header
  // or the body as titles and rows. The header goes in first and so becomes child 0, above the
  // body.
  CContainerUI::Add(m_pHeader);
  CContainerUI::Add(m_pList);
}

LPCTSTR CListUI::GetClass() const { return _T("ListUI"); }

LPVOID CListUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("List"))) return static_cast<CListUI*>(this);
  if (attr::NameIs(pstrName, _T("IList"))) return static_cast<IListUI*>(this);
  if (attr::NameIs(pstrName, _T("IListOwner"))) return static_cast<IListOwnerUI*>(this);
  return CVerticalLayoutUI::GetInterface(pstrName);
}

UINT CListUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

// Indexes count rows in the body, not the list's own two children. Callers pass m_iCurSel even
// when it is -1 and take a null result to mean that no row is selected.
CControlUI* CListUI::GetItemAt(int iIndex) const { return m_pList->GetItemAt(iIndex); }
int CListUI::GetItemIndex(CControlUI* pControl) const { return m_pList->GetItemIndex(pControl); }

bool CListUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  // The selected row is remembered by pointer because a move shifts indexes. With A, B, C and B
  // selected at 1, moving C to the front puts B at 2, and the lookup below finds it there.
  CControlUI* selected = GetItemAt(m_iCurSel);
  if (!m_pList->SetItemIndex(pControl, iIndex)) return false;
  Reindex(0);
  if (selected != NULL) m_iCurSel = GetItemIndex(selected);
  return true;
}

int CListUI::GetCount() const { return m_pList->GetCount(); }

void CListUI::Reindex(int iFrom) {
  // Rows use their index to select themselves and to pick the alternate background, so each
  // insert, move or removal must renumber from the first place that changed. Controls that are not
  // list items take up a place but are given no number.
  for (int i = std::max(0, iFrom); i < GetCount(); ++i) {
    auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface(_T("ListItem")));
    if (item != NULL) item->SetIndex(i);
  }
}

bool CListUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
  if (pControl == NULL) return false;
  // Column titles go to the header.
  if (_tcsstr(pControl->GetClass(), _T("ListHeaderItemUI")) != NULL) {
    bool added = iIndex >= 0 && iIndex < m_pHeader->GetCount() ? m_pHeader->AddAt(pControl, iIndex)
                                                               : m_pHeader->Add(pControl);
    NeedUpdate();
    return added;
  }
  // A header from a layout replaces the empty one made here.
  if (pControl->GetInterface(_T("ListHeader")) != NULL) {
    // A header that already has titles is not replaced, and adding the current header again is
    // refused.
    if (m_pHeader == pControl || m_pHeader->GetCount() > 0) return false;
    // The old header leaves m_items before it is released, so the list no longer refers to it. The
    // new one goes in at 0 through the base class, which keeps it ahead of the body.
    m_items.Remove(m_items.Find(m_pHeader));
    ReleaseChild(m_pHeader, false);
    m_pHeader = static_cast<CListHeaderUI*>(pControl);
    return CContainerUI::AddAt(pControl, 0);
  }
  if (iIndex < 0 || iIndex > GetCount()) return false;
  if (!m_pList->AddAt(pControl, iIndex)) return false;
  auto* item = static_cast<IListItemUI*>(pControl->GetInterface(_T("ListItem")));
  if (item != NULL) item->SetOwner(this);
  Reindex(iIndex);
  // The selection stays on the same row: with row 2 selected, an insert at 2 or before moves it to
  // 3, and an insert at 3 leaves it at 2. With no selection, -1 is below any valid index and
  // stays.
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  // A row that comes in selected (a layout's "selected") is the list's selection, and the only
  // selected row; no notice, as no one picked it.
  if (item != NULL && item->IsSelected() && m_iCurSel != iIndex) {
    // m_iCurSel was already moved past the new row, so it still points at the row that was
    // selected before.
    if (CControlUI* old = GetItemAt(m_iCurSel)) {
      auto* oldItem = static_cast<IListItemUI*>(old->GetInterface(_T("ListItem")));
      if (oldItem != NULL) oldItem->Select(false);
    }
    m_iCurSel = iIndex;
  }
  return true;
}

bool CListUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  if (pControl == NULL) return false;
  // Column titles are children of the header and have no row index, so they are removed there and
  // leave the selection alone.
  if (pControl->GetParent() == m_pHeader) return m_pHeader->Remove(pControl, bDoNotDestroy);
  int iIndex = GetItemIndex(pControl);
  if (iIndex < 0) return false;
  return RemoveAt(iIndex, bDoNotDestroy);
}

bool CListUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (iIndex < 0 || iIndex >= GetCount()) return false;
  // The control may be the one whose event is running: the body frees it after the message.
  if (!m_pList->RemoveAt(iIndex, bDoNotDestroy)) return false;
  Reindex(iIndex);
  // Compares with the index from before the removal: taking out row 1 with row 3 selected leaves
  // row 2 selected. Removing the selected row leaves no selection, and no "itemselect" is sent.
  if (iIndex == m_iCurSel)
    m_iCurSel = -1;
  else if (iIndex < m_iCurSel)
    --m_iCurSel;
  return true;
}

void CListUI::RemoveAll() {
  // Only the body is emptied; the header and its titles stay. The selection is dropped before the
  // rows go, so the index does not outlive the row it names.
  m_iCurSel = -1;
  m_pList->RemoveAll();
}

TListInfoUI* CListUI::GetListInfo() { return &m_ListInfo; }
int CListUI::GetCurSel() const { return m_iCurSel; }

bool CListUI::SelectItem(int iIndex, bool bTakeFocus) {
  // -1 is valid and means no selection. Rows and keys both change the selection through here,
  // which keeps m_iCurSel and the rows' flags in agreement.
  if (iIndex < -1 || iIndex >= GetCount()) return false;
  // Selecting the current row again may move the focus but sends no notice.
  if (iIndex == m_iCurSel) {
    if (bTakeFocus && iIndex >= 0) GetItemAt(iIndex)->SetFocus();
    return true;
  }
  CControlUI* pControl = iIndex >= 0 ? GetItemAt(iIndex) : nullptr;
  IListItemUI* pItem = nullptr;
  if (pControl != NULL) {
    pItem = static_cast<IListItemUI*>(pControl->GetInterface(_T("ListItem")));
    // The new row is checked before the old one is touched, so a refusal leaves the selection as
    // it was.
    if (pItem == NULL || !pControl->IsVisible() || !pControl->IsEnabled()) return false;
  }
  int previous = m_iCurSel;
  CControlUI* old = GetItemAt(previous);
  if (old != NULL) {
    auto* oldItem = static_cast<IListItemUI*>(old->GetInterface(_T("ListItem")));
    if (oldItem != NULL) oldItem->Select(false);
  }
  // The index is stored before the row is marked, scrolled into view and focused, and the notice
  // goes last, so code called from any of these steps reads the new selection.
  m_iCurSel = iIndex;
  if (pItem != NULL) {
    pItem->Select(true);
    EnsureVisible(iIndex);
    if (bTakeFocus) pControl->SetFocus();
  }
  if (m_pManager != NULL) m_pManager->SendNotify(this, _T("itemselect"), iIndex, previous);
  return true;
}

CListHeaderUI* CListUI::GetHeader() const { return m_pHeader; }
CContainerUI* CListUI::GetList() const { return m_pList; }
IListCallbackUI* CListUI::GetTextCallback() const { return m_pCallback; }
// Setting null makes the text rows return to their own stored texts. Rows ask for the callback
// each time they need a text, so a change shows at the next paint.
void CListUI::SetTextCallback(IListCallbackUI* pCallback) { m_pCallback = pCallback; }
bool CListUI::ExpandItem(int, bool) { return false; }
int CListUI::GetExpandedItem() const { return -1; }

void CListUI::EnsureVisible(int iIndex) {
  CControlUI* pControl = GetItemAt(iIndex);
  if (pControl == NULL) return;
  RECT item = pControl->GetPos();
  RECT view = m_pList->GetViewRect();
  if (item.bottom <= item.top) return;  // not laid out yet
  SIZE pos = m_pList->GetScrollPos();
  // Scrolls by the least amount needed. With a view of 0..100, a row at 90..130 moves by min(30,
  // 90) = 30. A row taller than the view, at 20..150, moves by min(50, 20) = 20, so its top stays
  // in sight.
  if (item.top < view.top)
    pos.cy -= view.top - item.top;
  else if (item.bottom > view.bottom)
    pos.cy += std::min(item.bottom - view.bottom, item.top - view.top);
  else
    return;
  m_pList->SetScrollPos(pos);
}

bool CListUI::CheckColumEditable(int) { return false; }
CControlUI* CListUI::GetEditUI() { return nullptr; }
bool CListUI::CheckColumComboBoxable(int) { return false; }
CControlUI* CListUI::GetComboBoxUI() { return nullptr; }

void CListUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // CControlUI is called directly, skipping the vertical layout, because the header and body are
  // placed by hand below.
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT inner = Deflate(m_rcItem, m_rcInset);
  int cy = 0;
  if (m_pHeader->IsVisible()) {
    cy = m_pHeader->EstimateSize(SIZE{inner.right - inner.left, inner.bottom - inner.top}).cy;
  }
  // A hidden header is still laid out (with no height): it gives the columns.
  RECT head = {inner.left, inner.top, inner.right, inner.top + cy};
  // The header must be laid out before the columns are read, since their positions come from its
  // titles.
  m_pHeader->SetPos(head, false);
  // The cap matches the limit on the texts a row can store. Titles beyond it still show in the
  // header but get no cells.
  m_ListInfo.nColumns = std::min(m_pHeader->GetCount(), static_cast<int>(UILIST_MAX_COLUMNS));
  int scrollX = m_pList->GetScrollPos().cx;
  for (int i = 0; i < m_ListInfo.nColumns; ++i) {
    CControlUI* col = m_pHeader->GetItemAt(i);
    // A hidden title keeps its place with an empty rectangle, so later columns keep their text
    // index. The scroll offset is then subtracted from each column: 100..200 with a scroll of 30
    // becomes 70..170.
    RECT c = col->IsVisible() ? col->GetPos() : RECT{0, 0, 0, 0};
    c.left -= scrollX;
    c.right -= scrollX;
    m_ListInfo.rcColumn[i] = c;
  }
  RECT body = {inner.left, inner.top + cy, inner.right, inner.bottom};
  // A header taller than the list would turn the body inside out; it gets no height instead.
  if (body.bottom < body.top) body.bottom = body.top;
  m_pList->SetPos(body, false);
  Invalidate();
}

void CListUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event)) {
    if (m_pParent != NULL)
      m_pParent->DoEvent(event);
    else
      CVerticalLayoutUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      return;
    case UIEVENT_KEYDOWN: {
      int n = GetCount();
      // -2 means the key was not a navigation key. Any other negative value from FindSelectable
      // means that no row was found.
      int target = -2;
      int page = 1;
      CControlUI* cur = GetItemAt(m_iCurSel);
      if (cur != NULL && cur->GetHeight() > 0) {
        RECT view = m_pList->GetViewRect();
        // Whole rows that fit in the view: 200 high with rows of 30 gives 6. The lower limit of 1
        // keeps paging moving when a row is taller than the view, and 1 also serves when nothing
        // is selected.
        page = std::max(1, static_cast<int>((view.bottom - view.top) / cur->GetHeight()));
      }
      switch (event.chKey) {
        case VK_UP:
          target = m_pList->FindSelectable(m_iCurSel - 1, false);
          break;
        case VK_DOWN:
          target = m_pList->FindSelectable(m_iCurSel + 1, true);
          break;
        case VK_PRIOR:
          target = m_pList->FindSelectable(m_iCurSel - page, false);
          break;
        case VK_NEXT:
          target = m_pList->FindSelectable(m_iCurSel + page, true);
          break;
        case VK_HOME:
          target = m_pList->FindSelectable(0, true);
          break;
        case VK_END:
          target = m_pList->FindSelectable(n - 1, false);
          break;
        case VK_RETURN:
          if (cur != NULL) cur->Activate();
          return;
        default:
          break;
      }
      // A navigation key counts as handled even when there is no row to move to, so it does not go
      // on to the base class.
      if (target != -2) {
        if (target >= 0) SelectItem(target, true);
        return;
      }
      break;
    }
    case UIEVENT_SCROLLWHEEL: {
      // The rows scroll; with nothing to scroll the wheel goes on to the parent.
      CScrollBarUI* bar = m_pList->GetVerticalScrollBar();
      if (bar != NULL && bar->IsVisible()) {
        LOWORD(event.wParam) == SB_LINEUP ? m_pList->LineUp() : m_pList->LineDown();
        return;
      }
      break;
    }
    default:
      break;
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CListUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // Row-look names are tried first and stored in m_ListInfo, which the rows read through
  // GetListInfo when they paint, so a repaint is enough to show them.
  if (SetListInfoAttribute(m_ListInfo, pstrName, pstrValue)) {
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("header"))) {
    // Anything but "hidden", in any letter case, shows the header. Hiding it takes away its height
    // but keeps its columns.
    m_pHeader->SetVisible(_tcsicmp(pstrValue, _T("hidden")) != 0);
  } else if (attr::NameIs(pstrName, _T("headerbkimage"))) {
    m_pHeader->SetBkImage(pstrValue);
  } else if (attr::NameIs(pstrName, _T("vscrollbarstyle")) ||
             attr::NameIs(pstrName, _T("hscrollbarstyle"))) {
    m_pList->SetAttribute(pstrName, pstrValue);
  } else {
    CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
  }
}

void CListUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  // The body does the scrolling, not the list, so the header stays in place while the rows move.
  // The scroll calls below are forwarded for the same reason.
  m_pList->EnableScrollBar(bEnableVertical, bEnableHorizontal);
}

CScrollBarUI* CListUI::GetVerticalScrollBar() const { return m_pList->GetVerticalScrollBar(); }
SIZE CListUI::GetScrollPos() const { return m_pList->GetScrollPos(); }
SIZE CListUI::GetScrollRange() const { return m_pList->GetScrollRange(); }
void CListUI::SetScrollPos(SIZE szPos) { m_pList->SetScrollPos(szPos); }

}  // namespace DuiLib
