/*
 * Implements the state and default behaviour that controls share: position, size limits,
 * visibility, focus, attributes from XML, event handling and painting in layers. Setters store a
 * value and then ask either for a repaint, through Invalidate, or for a new layout, through
 * NeedUpdate or NeedParentUpdate. Parent and manager are plain pointers set by SetManager; without
 * a manager a control keeps its state but requests no repaint. Events and child notifications
 * climb the parent chain until something handles them. DoPaint fixes the area to paint and then
 * calls the paint methods in order, which derived classes can replace.
 */
#include "platform/uikit/UIControl.h"

#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/UIResource.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

CControlUI::CControlUI() {}

// By this point the derived parts are gone, so virtual calls made by whatever OnDestroy runs end
// up in this class. The manager is told last so that it keeps no pointer to the freed control.
CControlUI::~CControlUI() {
  OnDestroy(this);
  if (m_pManager != NULL) m_pManager->ReapObjects(this);
}

CDuiString CControlUI::GetName() const { return m_sName; }
void CControlUI::SetName(LPCTSTR pstrName) { m_sName = pstrName; }
LPCTSTR CControlUI::GetClass() const { return _T("ControlUI"); }

// The end of the lookup chain: derived classes test their own names first, and a name nobody knows
// gives null.
LPVOID CControlUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("Control"))) return this;
  return NULL;
}

UINT CControlUI::GetControlFlags() const { return 0; }

// Refuses hidden or disabled controls. Otherwise it reports to the parent and returns true, even
// when there is no parent to tell.
bool CControlUI::Activate() {
  if (!IsVisible() || !IsEnabled()) return false;
  if (m_pParent != NULL) m_pParent->OnChildEvent(this, UICHILDEVENT_ACTIVATE);
  return true;
}

// Passes the event upward with the original sender, so an ancestor that overrides this can see
// activations from deep inside its subtree.
void CControlUI::OnChildEvent(CControlUI* pSender, int nCode) {
  if (m_pParent != NULL) m_pParent->OnChildEvent(pSender, nCode);
}

CPaintManagerUI* CControlUI::GetManager() const { return m_pManager; }

// A control that changes managers is first removed from the old one's records. Setting the same
// manager again with another parent skips that step, which is how a container clears or moves the
// parent link.
void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  if (m_pManager != NULL && m_pManager != pManager) m_pManager->ReapObjects(this);
  m_pManager = pManager;
  m_pParent = pParent;
  if (bInit && m_pManager != NULL) Init();
}

CControlUI* CControlUI::GetParent() const { return m_pParent; }

// Text from a resource goes before the stored text, which serves as the fallback when the id does
// not resolve. The lookup is made on every call, so nothing is cached here.
CDuiString CControlUI::GetText() const {
  if (!m_sTextResource.IsEmpty()) {
    LPCTSTR text = CResourceUI::ResolveText(m_sTextResource);
    if (text != NULL) return CDuiString(text);
  }
  return m_sText;
}

// While a text resource resolves, GetText keeps returning that one, and the text set here stays in
// the background.
void CControlUI::SetText(LPCTSTR pstrText) {
  if (m_sText == pstrText) return;
  m_sText = pstrText;
  Invalidate();
}

void CControlUI::SetTextResource(LPCTSTR pstrId) {
  m_sTextResource = pstrId;
  Invalidate();
}

// Like most of the appearance setters below, this leaves early if nothing changes, which avoids a
// needless repaint. PaintBkColor reads a colour of 0 as not set.
void CControlUI::SetBkColor(DWORD c) {
  if (m_dwBackColor == c) return;
  m_dwBackColor = c;
  Invalidate();
}
void CControlUI::SetBkColor2(DWORD c) {
  if (m_dwBackColor2 == c) return;
  m_dwBackColor2 = c;
  Invalidate();
}
void CControlUI::SetBkColor3(DWORD c) {
  if (m_dwBackColor3 == c) return;
  m_dwBackColor3 = c;
  Invalidate();
}
void CControlUI::SetGradientVertical(bool b) {
  if (m_bGradientVertical == b) return;
  m_bGradientVertical = b;
  Invalidate();
}
void CControlUI::SetBkImage(LPCTSTR pStrImage) {
  if (m_sBkImage == pStrImage) return;
  m_sBkImage = pStrImage;
  Invalidate();
}
void CControlUI::SetForeImage(LPCTSTR pStrImage) {
  if (m_sForeImage == pStrImage) return;
  m_sForeImage = pStrImage;
  Invalidate();
}
void CControlUI::SetBorderColor(DWORD c) {
  if (m_dwBorderColor == c) return;
  m_dwBorderColor = c;
  Invalidate();
}
void CControlUI::SetFocusBorderColor(DWORD c) {
  if (m_dwFocusBorderColor == c) return;
  m_dwFocusBorderColor = c;
  Invalidate();
}
void CControlUI::SetColorHSL(bool b) {
  if (m_bColorHSL == b) return;
  m_bColorHSL = b;
  Invalidate();
}
void CControlUI::SetBorderSize(int n) {
  if (m_nBorderSize == n) return;
  m_nBorderSize = n;
  Invalidate();
}
// Repaints without comparing first. A positive value in either direction makes DoPaint clip to a
// rounded shape and PaintBorder draw a rounded line.
void CControlUI::SetBorderRound(SIZE r) {
  m_cxyBorderRound = r;
  Invalidate();
}

// Uses m_rcPaint, which DoPaint sets, so it is meant to be called from the paint methods.
bool CControlUI::DrawImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify) {
  return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, pStrImage,
                                        pStrModify);
}

const RECT& CControlUI::GetPos() const { return m_rcItem; }

// Stores the rectangle, raises OnSize and, if asked, repaints both the old and the new place.
// Containers call it first in their own SetPos and then place their children from m_rcItem.
void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // An inverted rectangle becomes an empty one, so width and height cannot be negative.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  CDuiRect invalidateRc = m_rcItem;
  // A control that had no area yet has no old place to repaint.
  if (::IsRectEmpty(&invalidateRc)) invalidateRc = rc;
  m_rcItem = rc;
  if (m_pManager == NULL) return;
  // A handler of OnSize may call SetPos again. The new rectangle is then stored, but OnSize is not
  // raised a second time from within itself.
  if (!m_bSetPos) {
    m_bSetPos = true;
    OnSize(this);
    m_bSetPos = false;
  }
  m_bUpdateNeeded = false;
  // Moving from 0,0,50,50 to 100,0,150,50 marks 0,0,150,50, so the place that was left is redrawn
  // too.
  if (bNeedInvalidate && IsVisible()) {
    ::UnionRect(&invalidateRc, &invalidateRc, &m_rcItem);
    CControlUI* pParent = this;
    RECT rcTemp;
    RECT rcParent;
    // The area is cut to each ancestor in turn. A hidden ancestor, or one that does not overlap
    // it, means nothing can be seen and no repaint is requested.
    while ((pParent = pParent->GetParent()) != NULL) {
      if (!pParent->IsVisible()) return;
      rcTemp = invalidateRc;
      rcParent = pParent->GetPos();
      if (!::IntersectRect(&invalidateRc, &rcTemp, &rcParent)) return;
    }
    m_pManager->Invalidate(invalidateRc);
  }
}

int CControlUI::GetWidth() const { return m_rcItem.right - m_rcItem.left; }
int CControlUI::GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
int CControlUI::GetX() const { return m_rcItem.left; }
int CControlUI::GetY() const { return m_rcItem.top; }
RECT CControlUI::GetPadding() const { return m_rcPadding; }
// Padding is applied by the parent's layout, so it is the parent that has to lay out again.
void CControlUI::SetPadding(RECT rcPadding) {
  m_rcPadding = rcPadding;
  NeedParentUpdate();
}
SIZE CControlUI::GetFixedXY() const { return m_cXY; }
// Also moves the floating rectangle. With a fixed width of 100, a new x of 10 gives left 10 and
// right 110; without a fixed size the old right and bottom edges stay.
void CControlUI::SetFixedXY(SIZE szXY) {
  m_cXY = szXY;
  m_rcFloatPos.left = szXY.cx;
  m_rcFloatPos.top = szXY.cy;
  if (m_cxyFixed.cx > 0) m_rcFloatPos.right = szXY.cx + m_cxyFixed.cx;
  if (m_cxyFixed.cy > 0) m_rcFloatPos.bottom = szXY.cy + m_cxyFixed.cy;
  // The parent's layout depends on an ordinary child, so it has to run again. A floating control
  // takes no room among its siblings and asks for its own update.
  if (!m_bFloat)
    NeedParentUpdate();
  else
    NeedUpdate();
}
int CControlUI::GetFixedWidth() const { return m_cxyFixed.cx; }
// Negative values are ignored. A width of 0 means not fixed, which a horizontal layout treats as a
// share of the room left and a vertical one as the full width.
void CControlUI::SetFixedWidth(int cx) {
  if (cx < 0) return;
  m_cxyFixed.cx = cx;
  // Keeps the floating rectangle in step, measured from its left edge.
  if (m_bFloat) m_rcFloatPos.right = m_rcFloatPos.left + cx;
  if (!m_bFloat)
    NeedParentUpdate();
  else
    NeedUpdate();
}
int CControlUI::GetFixedHeight() const { return m_cxyFixed.cy; }
// The counterpart for height: 0 makes the control stretch in a vertical layout and fill the height
// in a horizontal one.
void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0) return;
  m_cxyFixed.cy = cy;
  if (m_bFloat) m_rcFloatPos.bottom = m_rcFloatPos.top + cy;
  if (!m_bFloat)
    NeedParentUpdate();
  else
    NeedUpdate();
}
int CControlUI::GetMinWidth() const { return m_cxyMin.cx; }
// The limits are not checked against each other here. The box layout applies the minimum after the
// maximum, so the minimum wins where they conflict.
void CControlUI::SetMinWidth(int cx) {
  if (m_cxyMin.cx == cx || cx < 0) return;
  m_cxyMin.cx = cx;
  if (!m_bFloat)
    NeedParentUpdate();
  else
    NeedUpdate();
}
int CControlUI::GetMaxWidth() const { return m_cxyMax.cx; }
void CControlUI::SetMaxWidth(int cx) {
  if (m_cxyMax.cx == cx || cx < 0) return;
  m_cxyMax.cx = cx;
  if (!m_bFloat)
    NeedParentUpdate();
  else
    NeedUpdate();
}
int CControlUI::GetMinHeight() const { return m_cxyMin.cy; }
void CControlUI::SetMinHeight(int cy) {
  if (m_cxyMin.cy == cy || cy < 0) return;
  m_cxyMin.cy = cy;
  if (!m_bFloat)
    NeedParentUpdate();
  else
    NeedUpdate();
}
int CControlUI::GetMaxHeight() const { return m_cxyMax.cy; }
void CControlUI::SetMaxHeight(int cy) {
  if (m_cxyMax.cy == cy || cy < 0) return;
  m_cxyMax.cy = cy;
  if (!m_bFloat)
    NeedParentUpdate();
  else
    NeedUpdate();
}

// Places the control relative to the parent's corner, leaving out inset and scroll position. With
// the parent at 100,50, a floating rectangle of 10,10,60,30 becomes 110,60,160,80.
void CControlUI::SetFloatPos() {
  if (m_pParent == NULL) return;
  RECT rcParent = m_pParent->GetPos();
  RECT rc = {rcParent.left + m_rcFloatPos.left, rcParent.top + m_rcFloatPos.top,
             rcParent.left + m_rcFloatPos.right, rcParent.top + m_rcFloatPos.bottom};
  // If the floating rectangle has no width of its own, the fixed width is used; the same goes for
  // the height below.
  if (m_rcFloatPos.right <= m_rcFloatPos.left && m_cxyFixed.cx > 0)
    rc.right = rc.left + m_cxyFixed.cx;
  if (m_rcFloatPos.bottom <= m_rcFloatPos.top && m_cxyFixed.cy > 0)
    rc.bottom = rc.top + m_cxyFixed.cy;
  SetPos(rc, false);
}

CDuiString CControlUI::GetToolTip() const { return m_sToolTip; }
void CControlUI::SetToolTip(LPCTSTR pstrText) { m_sToolTip = pstrText; }
TCHAR CControlUI::GetShortcut() const { return m_chShortcut; }
void CControlUI::SetShortcut(TCHAR ch) { m_chShortcut = ch; }
bool CControlUI::IsContextMenuUsed() const { return m_bMenuUsed; }
void CControlUI::SetContextMenuUsed(bool b) { m_bMenuUsed = b; }
const CDuiString& CControlUI::GetUserData() { return m_sUserData; }
void CControlUI::SetUserData(LPCTSTR pstrText) { m_sUserData = pstrText; }
UINT_PTR CControlUI::GetTag() const { return m_pTag; }
void CControlUI::SetTag(UINT_PTR pTag) { m_pTag = pTag; }

// m_bVisible is the control's own setting, m_bInternVisible what its container passes down.
// Keeping them apart lets a page be hidden and shown again without losing which of its children
// were hidden themselves.
bool CControlUI::IsVisible() const { return m_bVisible && m_bInternVisible; }

// A new layout is requested only if the effective state changes, so switching a control inside a
// hidden page causes none.
void CControlUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  bool v = IsVisible();
  m_bVisible = bVisible;
  if (m_bFocused) m_bFocused = false;
  // A hidden control must not keep the keyboard focus.
  if (!bVisible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(NULL);
  if (IsVisible() != v) NeedParentUpdate();
}

// Asks for no layout, because it is called by a container that is dealing with its own change.
// Containers override it to pass the state on to their children.
void CControlUI::SetInternVisible(bool bVisible) {
  m_bInternVisible = bVisible;
  if (!bVisible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(NULL);
}

bool CControlUI::IsEnabled() const { return m_bEnabled; }
// Disabling gives up the focus, as hiding does, but needs only a repaint because the size stays
// the same.
void CControlUI::SetEnabled(bool bEnabled) {
  if (m_bEnabled == bEnabled) return;
  m_bEnabled = bEnabled;
  if (!bEnabled && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(NULL);
  Invalidate();
}
bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool b) { m_bMouseEnabled = b; }
bool CControlUI::IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool b) { m_bKeyboardEnabled = b; }
bool CControlUI::IsFocused() const { return m_bFocused; }
// Goes through the manager and leaves m_bFocused alone; that flag is set in DoEvent when
// UIEVENT_SETFOCUS arrives.
void CControlUI::SetFocus() {
  if (m_pManager != NULL) m_pManager->SetFocus(this);
}
bool CControlUI::IsFloat() const { return m_bFloat; }
// Switching changes whether the parent's layout reserves room for this control, so the siblings
// may move as well.
void CControlUI::SetFloat(bool bFloat) {
  if (m_bFloat == bFloat) return;
  m_bFloat = bFloat;
  NeedParentUpdate();
}
void CControlUI::SetDrawFocusRectPermition(bool bAllow) {
  m_bDrawFocusRect = bAllow;
  Invalidate();
}

// The form for a control without children: it applies the filters in uFlags to itself and then
// lets Proc decide. In a hit test pData must point to a POINT, and the right and bottom edges
// count as outside.
CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return NULL;
  if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return NULL;
  if ((uFlags & UIFIND_HITTEST) != 0 &&
      (!m_bMouseEnabled || !::PtInRect(&m_rcItem, *static_cast<LPPOINT>(pData))))
    return NULL;
  return Proc(this, pData);
}

// Marks only the part that shows through every ancestor. If one of them does not overlap the
// control at all, nothing is requested.
void CControlUI::Invalidate() {
  if (!IsVisible() || m_pManager == NULL) return;
  RECT invalidateRc = m_rcItem;
  CControlUI* pParent = this;
  RECT rcTemp;
  RECT rcParent;
  while ((pParent = pParent->GetParent()) != NULL) {
    rcTemp = invalidateRc;
    rcParent = pParent->GetPos();
    if (!::IntersectRect(&invalidateRc, &rcTemp, &rcParent)) return;
  }
  m_pManager->Invalidate(invalidateRc);
}

bool CControlUI::IsUpdateNeeded() const { return m_bUpdateNeeded; }

// Does nothing while hidden. Otherwise the flag marks this control for layout, and SetPos clears
// it once a manager is present.
void CControlUI::NeedUpdate() {
  if (!IsVisible()) return;
  m_bUpdateNeeded = true;
  Invalidate();
  if (m_pManager != NULL) m_pManager->NeedUpdate();
}

// Used when a change affects the space the control takes up. A control without a parent, such as
// the root, updates itself instead.
void CControlUI::NeedParentUpdate() {
  if (GetParent()) {
    GetParent()->NeedUpdate();
    GetParent()->Invalidate();
  } else {
    NeedUpdate();
  }
  if (m_pManager != NULL) m_pManager->NeedUpdate();
}

// Colours pass through here right before drawing, so the stored values stay unadjusted and a
// change of the manager's HSL values applies at the next paint.
DWORD CControlUI::GetAdjustColor(DWORD dwColor) {
  if (!m_bColorHSL || m_pManager == NULL) return dwColor;
  short H, S, L;
  m_pManager->GetHSL(&H, &S, &L);
  return CRenderEngine::AdjustColor(dwColor, H, S, L);
}

// DoInit is the place for derived classes to add their setup; OnInit runs after it and so sees the
// finished control.
void CControlUI::Init() {
  DoInit();
  OnInit(this);
}

void CControlUI::DoInit() {}

// OnEvent comes first and can hold the event back by returning false, in which case DoEvent does
// not see it.
void CControlUI::Event(TEventUI& event) {
  if (OnEvent(&event)) DoEvent(event);
}

// Handles what is common to all controls and sends the rest up. Overrides should pass on what they
// do not use, or parents will miss it.
void CControlUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETCURSOR) {
    ::SetCursor(::LoadCursor(NULL, IDC_ARROW));
    return;
  }
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    Invalidate();
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    Invalidate();
    return;
  }
  if (event.Type == UIEVENT_TIMER) {
    if (m_pManager) m_pManager->SendNotify(this, _T("timer"), event.wParam, event.lParam);
    return;
  }
  if (event.Type == UIEVENT_CONTEXTMENU) {
    // If the control has no menu of its own, the event climbs to the nearest ancestor that has
    // one.
    if (IsContextMenuUsed() && m_pManager) {
      m_pManager->SendNotify(this, _T("menu"), event.wParam, event.lParam);
      return;
    }
  }
  if (m_pParent != NULL) m_pParent->DoEvent(event);
}

// The nearest value up the parent chain applies, so setting it on a container covers the controls
// inside it that have none of their own.
CDuiString CControlUI::GetVirtualWnd() const {
  if (!m_sVirtualWnd.IsEmpty()) return m_sVirtualWnd;
  if (m_pParent != NULL) return m_pParent->GetVirtualWnd();
  return CDuiString();
}

void CControlUI::SetVirtualWnd(LPCTSTR pstrValue) { m_sVirtualWnd = pstrValue; }

// Turns one name and value pair into a setter call. Derived classes check their own names first
// and end here.
void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // The four numbers are edges, not a position and size: 10,20,110,50 gives the position 10,20, a
  // fixed width of 100 and a fixed height of 30. An edge pair in reverse order leaves the previous
  // fixed size, since the setters ignore negative values.
  if (attr::NameIs(pstrName, _T("pos"))) {
    RECT rc = attr::ParseRect(pstrValue);
    SIZE szXY = {rc.left, rc.top};
    m_rcFloatPos = rc;
    m_cXY = szXY;
    SetFixedWidth(rc.right - rc.left);
    SetFixedHeight(rc.bottom - rc.top);
  } else if (attr::NameIs(pstrName, _T("padding"))) {
    SetPadding(attr::ParseRect(pstrValue));
  } else if (attr::NameIs(pstrName, _T("bkcolor")) || attr::NameIs(pstrName, _T("bkcolor1"))) {
    SetBkColor(attr::ParseColor(pstrValue));
  } else if (attr::NameIs(pstrName, _T("bkcolor2"))) {
    SetBkColor2(attr::ParseColor(pstrValue));
  } else if (attr::NameIs(pstrName, _T("bkcolor3"))) {
    SetBkColor3(attr::ParseColor(pstrValue));
  } else if (attr::NameIs(pstrName, _T("gradient"))) {
    // Any value other than "horizontal" selects the vertical direction.
    SetGradientVertical(!attr::NameIs(pstrValue, _T("horizontal")));
  } else if (attr::NameIs(pstrName, _T("bordercolor"))) {
    SetBorderColor(attr::ParseColor(pstrValue));
  } else if (attr::NameIs(pstrName, _T("focusbordercolor"))) {
    SetFocusBorderColor(attr::ParseColor(pstrValue));
  } else if (attr::NameIs(pstrName, _T("colorhsl"))) {
    SetColorHSL(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("bordersize"))) {
    SetBorderSize(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("borderround"))) {
    SetBorderRound(attr::ParseSize(pstrValue));
  } else if (attr::NameIs(pstrName, _T("bkimage"))) {
    SetBkImage(pstrValue);
  } else if (attr::NameIs(pstrName, _T("foreimage"))) {
    SetForeImage(pstrValue);
  } else if (attr::NameIs(pstrName, _T("width"))) {
    SetFixedWidth(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("height"))) {
    SetFixedHeight(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("minwidth"))) {
    SetMinWidth(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("minheight"))) {
    SetMinHeight(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("maxwidth"))) {
    SetMaxWidth(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("maxheight"))) {
    SetMaxHeight(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("name"))) {
    SetName(pstrValue);
  } else if (attr::NameIs(pstrName, _T("text"))) {
    SetText(pstrValue);
  } else if (attr::NameIs(pstrName, _T("textresource"))) {
    SetTextResource(pstrValue);
  } else if (attr::NameIs(pstrName, _T("tooltip"))) {
    SetToolTip(pstrValue);
  } else if (attr::NameIs(pstrName, _T("userdata"))) {
    SetUserData(pstrValue);
  } else if (attr::NameIs(pstrName, _T("tag"))) {
    // Read as a decimal number; text that does not start with one gives 0.
    SetTag(static_cast<UINT_PTR>(_wcstoui64(pstrValue, nullptr, 10)));
  } else if (attr::NameIs(pstrName, _T("enabled"))) {
    SetEnabled(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("mouse"))) {
    SetMouseEnabled(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("keyboard"))) {
    SetKeyboardEnabled(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("visible"))) {
    SetVisible(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("float"))) {
    SetFloat(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("shortcut"))) {
    // Only the first character counts, and an empty value stores the terminating zero.
    SetShortcut(pstrValue[0]);
  } else if (attr::NameIs(pstrName, _T("menu"))) {
    SetContextMenuUsed(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("virtualwnd"))) {
    SetVirtualWnd(pstrValue);
  } else if (attr::NameIs(pstrName, _T("style"))) {
    // A style is a named attribute list held by the manager and is applied on the spot. Attributes
    // that follow it therefore override it, and it overrides those before it.
    if (m_pManager != NULL) {
      LPCTSTR style = m_pManager->GetStyle(pstrValue);
      if (style != NULL) ApplyAttributeList(style);
    }
  }
  // "drag", "drop", "ellipse" and unknown names are accepted and ignored.
}

// Reads pairs such as width="100" height='20' and applies each one as soon as it is complete. At
// the first malformed pair it stops quietly, and the pairs before it remain in effect.
CControlUI* CControlUI::ApplyAttributeList(LPCTSTR pstrList) {
  if (pstrList == NULL) return this;
  CDuiString sName;
  CDuiString sValue;
  while (*pstrList != _T('\0')) {
    while (*pstrList == _T(' ') || *pstrList == _T('\t') || *pstrList == _T('\r') ||
           *pstrList == _T('\n'))
      ++pstrList;
    if (*pstrList == _T('\0')) break;
    sName.Empty();
    sValue.Empty();
    while (*pstrList != _T('\0') && *pstrList != _T('=') && *pstrList != _T(' ')) {
      sName += *pstrList++;
    }
    while (*pstrList == _T(' ')) ++pstrList;
    // The equals sign is stepped over here as it is checked; a name without one ends the reading.
    if (*pstrList++ != _T('=')) return this;
    while (*pstrList == _T(' ')) ++pstrList;
    // The value runs to the next quote of the same kind, so the other kind may appear inside it.
    // There is no escape character.
    TCHAR quote = *pstrList;
    if (quote != _T('"') && quote != _T('\'')) return this;
    ++pstrList;
    while (*pstrList != _T('\0') && *pstrList != quote) {
      sValue += *pstrList++;
    }
    // A value whose closing quote is missing is dropped and not applied.
    if (*pstrList++ != quote) return this;
    // This call is virtual, so the list can also hold names that only a derived class knows.
    SetAttribute(sName, sValue);
  }
  return this;
}

// The offered size is ignored here. A 0 in either direction tells the box layout to choose that
// size itself; derived classes can measure their content instead.
SIZE CControlUI::EstimateSize(SIZE szAvailable) { return m_cxyFixed; }

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  // Besides the test, this stores the visible part in m_rcPaint, which the paint methods below
  // rely on.
  if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
    // Clip the whole paint to the rounded shape so the background does not bleed past it.
    HRGN hOld = ::CreateRectRgn(0, 0, 0, 0);
    // The result is 1 only if a clip region was set. Otherwise hOld holds nothing useful, and the
    // clip is removed afterwards instead of being put back.
    int had = ::GetClipRgn(hDC, hOld);
    // The region leaves out its right and bottom edges, so one is added to cover the whole
    // rectangle.
    HRGN hRound =
        ::CreateRoundRectRgn(m_rcItem.left, m_rcItem.top, m_rcItem.right + 1, m_rcItem.bottom + 1,
                             m_cxyBorderRound.cx, m_cxyBorderRound.cy);
    // Clip regions are in device units; the paint buffer may have a shifted origin.
    POINT org = {};
    POINT vorg = {};
    ::GetWindowOrgEx(hDC, &org);
    ::GetViewportOrgEx(hDC, &vorg);
    ::OffsetRgn(hRound, vorg.x - org.x, vorg.y - org.y);
    ::ExtSelectClipRgn(hDC, hRound, RGN_AND);
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);
    ::SelectClipRgn(hDC, had == 1 ? hOld : NULL);
    ::DeleteObject(hRound);
    ::DeleteObject(hOld);
    // The border and focus rectangle come after the old clip is back, so the edge of the rounded
    // region does not cut into the line.
    PaintBorder(hDC);
    PaintFocusRect(hDC);
    return;
  }
  PaintBkColor(hDC);
  PaintBkImage(hDC);
  PaintStatusImage(hDC);
  PaintText(hDC);
  PaintBorder(hDC);
  PaintFocusRect(hDC);
}

// One colour fills plainly, two make a gradient, and three make two gradients that meet in the
// middle. Nothing is drawn without the first colour, whatever the others are.
void CControlUI::PaintBkColor(HDC hDC) {
  if (m_dwBackColor == 0) return;
  if (m_dwBackColor2 == 0) {
    CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(m_dwBackColor));
    return;
  }
  // The gradient spans the whole control; only the part being painted is drawn.
  const int saved = ::SaveDC(hDC);
  ::IntersectClipRect(hDC, m_rcPaint.left, m_rcPaint.top, m_rcPaint.right, m_rcPaint.bottom);
  const DWORD first = GetAdjustColor(m_dwBackColor), second = GetAdjustColor(m_dwBackColor2);
  if (m_dwBackColor3 == 0) {
    CRenderEngine::DrawGradient(hDC, m_rcItem, first, second, m_bGradientVertical);
  } else {
    RECT a = m_rcItem, b = m_rcItem;
    if (m_bGradientVertical) {
      // Both halves share this edge, so there is no gap between them: a height of 101 starting at
      // 0 splits at 50. The second colour lies on it from both sides.
      a.bottom = b.top = m_rcItem.top + (m_rcItem.bottom - m_rcItem.top) / 2;
    } else {
      a.right = b.left = m_rcItem.left + (m_rcItem.right - m_rcItem.left) / 2;
    }
    CRenderEngine::DrawGradient(hDC, a, first, second, m_bGradientVertical);
    CRenderEngine::DrawGradient(hDC, b, second, GetAdjustColor(m_dwBackColor3),
                                m_bGradientVertical);
  }
  ::RestoreDC(hDC, saved);
}

void CControlUI::PaintBkImage(HDC hDC) {
  if (m_sBkImage.IsEmpty()) return;
  // A failed image is forgotten, so it is not tried again at each paint; it has to be set anew to
  // be drawn.
  if (!DrawImage(hDC, m_sBkImage)) m_sBkImage.Empty();
}

// Empty by default. Derived classes draw their state images here, between the background and the
// text.
void CControlUI::PaintStatusImage(HDC hDC) {}
void CControlUI::PaintText(HDC hDC) {}

// The focus colour is used if the control has the focus and the colour is set; otherwise the
// normal border colour applies. A size or a chosen colour of 0 draws no border.
void CControlUI::PaintBorder(HDC hDC) {
  if (m_nBorderSize <= 0) return;
  DWORD color = (IsFocused() && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor;
  if (color == 0) return;
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
    CRenderEngine::DrawRoundRect(hDC, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy,
                                 m_nBorderSize, GetAdjustColor(color));
  } else {
    CRenderEngine::DrawRect(hDC, m_rcItem, m_nBorderSize, GetAdjustColor(color));
  }
}

// Copies what can be configured and leaves out what belongs to one instance: name, manager,
// parent, current rectangle, focus and the visibility passed down by a container. Fields are
// assigned directly, so no setter runs and no repaint is requested. A new configurable field has
// to be added here as well.
void CControlUI::CopyControlSettings(const CControlUI& other) {
  if (this == &other) return;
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
  // The copied sizes have not been laid out yet, so the control is marked for an update.
  m_bUpdateNeeded = true;
}

void CControlUI::PaintFocusRect(HDC hDC) {
  if (!m_bDrawFocusRect || !IsFocused() || m_pManager == NULL) return;
  HWND hWnd = m_pManager->GetPaintWindow();
  // Asks the window whether focus cues are hidden at the moment, as Windows does until the
  // keyboard is used for navigation.
  if (hWnd != NULL && (::SendMessage(hWnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0) return;
  RECT rc = m_rcItem;
  ::InflateRect(&rc, -2, -2);
  // After two units are taken off each side, a control up to 4 wide or high has nothing left to
  // outline.
  if (rc.right > rc.left && rc.bottom > rc.top) CRenderEngine::DrawFocusRect(hDC, rc);
}

// Empty here, for derived classes that need to draw on top after the normal painting.
void CControlUI::DoPostPaint(HDC hDC, const RECT& rcPaint) {}

}  // namespace DuiLib
