/*
 * Keeps an ordered list of child controls and turns layout, painting, hit tests, events and
 * visibility of one container into calls on those children. A layout pass stores the container's
 * own rectangle, takes the view left by inset and visible bars, places the children in it and then
 * gives the bars their ranges, which may cause one more pass. Scrolling runs the same pass again
 * at a new offset. The box layouts choose an axis for a shared routine, the tab layout keeps one
 * page shown, and the child layout fills itself from XML at Init.
 */
#include "platform/uikit/UIContainer.h"

#include <algorithm>
#include <vector>

#include "platform/uikit/UIDlgBuilder.h"
#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

// ---------------------------------------------------------------- CContainerUI

CContainerUI::CContainerUI() {}

// Turning delayed destruction off first makes ReleaseChild delete the children here instead of
// queueing them with the manager. RemoveAll still respects m_bAutoDestroy, so children that are
// not owned survive and just lose their parent.
CContainerUI::~CContainerUI() {
  m_bDelayedDestroy = false;
  RemoveAll();
}

LPCTSTR CContainerUI::GetClass() const { return _T("ContainerUI"); }

// The result is an untyped pointer, so each cast fixes which base address it holds. A caller has
// to cast it back to exactly the type that belongs to the name it asked for.
LPVOID CContainerUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("IContainer"))) return static_cast<IContainerUI*>(this);
  if (attr::NameIs(pstrName, _T("Container"))) return static_cast<CContainerUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

// RemoveAt takes a null result from here to mean that there is no item at that index.
CControlUI* CContainerUI::GetItemAt(int iIndex) const {
  return static_cast<CControlUI*>(m_items.GetAt(iIndex));
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const { return m_items.Find(pControl); }

// iIndex is the place the control has after the move, not a gap in the old list. With A B C D,
// moving A to 2 first leaves B C D and then gives B C A D. The last valid value, size - 1,
// therefore appends.
bool CContainerUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  int from = m_items.Find(pControl);
  if (from < 0 || iIndex < 0 || iIndex >= m_items.GetSize()) return false;
  m_items.Remove(from);
  m_items.InsertAt(iIndex, pControl);
  NeedUpdate();
  return true;
}

int CContainerUI::GetCount() const { return m_items.GetSize(); }

bool CContainerUI::Add(CControlUI* pControl) {
  // The qualified call avoids an override of AddAt. CTabLayoutUI::Add calls this method and then
  // does its own selection; if its AddAt ran as well, the first page would be selected there and
  // then hidden again by Add.
  return CContainerUI::AddAt(pControl, m_items.GetSize());
}

bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
  if (pControl == NULL) return false;
  // An index equal to the size is valid and appends.
  if (iIndex < 0 || iIndex > m_items.GetSize()) return false;
  // With a manager the whole new subtree is attached through InitControls. Without one just the
  // parent link is set, and the manager arrives later through SetManager, which walks the
  // children.
  if (m_pManager != NULL)
    m_pManager->InitControls(pControl, this);
  else
    pControl->SetManager(NULL, this, false);
  // A child added to a hidden container must learn that it is hidden too, because its own
  // m_bVisible may well be true.
  if (IsVisible())
    NeedUpdate();
  else
    pControl->SetInternVisible(false);
  return m_items.InsertAt(iIndex, pControl);
}

// Settles what happens to a child that has already left m_items: it is handed back, queued with
// the manager, or deleted at once. Turning m_bAutoDestroy off has the same effect as passing
// bDoNotDestroy.
void CContainerUI::ReleaseChild(CControlUI* pControl, bool bDoNotDestroy) {
  if (bDoNotDestroy || !m_bAutoDestroy) {
    // The control leaves this tree (the caller keeps it); the manager forgets every
    // reference to it and it no longer points back here.
    if (m_pManager != NULL) m_pManager->ReapObjects(pControl);
    // The parent link is cleared only while it still points here, so a control that already moved
    // to another container keeps its new parent. It also keeps its manager pointer.
    if (pControl->GetParent() == this) pControl->SetManager(pControl->GetManager(), NULL, false);
    return;
  }
  // Passing the control to the manager keeps it from being deleted in the middle of a call that
  // may have come from the control itself.
  if (m_bDelayedDestroy && m_pManager != NULL) {
    m_pManager->AddDelayedCleanup(pControl);
  } else {
    delete pControl;
  }
}

bool CContainerUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int i = m_items.Find(pControl);
  if (i < 0) return false;
  return RemoveAt(i, bDoNotDestroy);
}

// The child leaves the list before it is released, so anything its destruction triggers no longer
// finds it here.
bool CContainerUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  CControlUI* pControl = GetItemAt(iIndex);
  if (pControl == NULL) return false;
  m_items.Remove(iIndex);
  NeedUpdate();
  ReleaseChild(pControl, bDoNotDestroy);
  return true;
}

// Children are released under the same ownership rules as in RemoveAt, but with a single update
// request at the end instead of one for each child.
void CContainerUI::RemoveAll() {
  // Take the list first: a destructor may look at this container.
  std::vector<CControlUI*> items;
  for (int i = 0; i < m_items.GetSize(); ++i) items.push_back(ItemAt(i));
  m_items.Empty();
  for (CControlUI* p : items) ReleaseChild(p, false);
  NeedUpdate();
}

// Focus events stop here and only set the flag. Scroll input is used when a bar is visible and
// enabled, and everything else goes to the base class.
void CContainerUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    return;
  }
  // The wheel and the scrolling keys move the vertical bar when it shows, else the horizontal
  // one; with neither they go on to the parent, so an outer view scrolls instead.
  CScrollBarUI* v = m_pVerticalScrollBar.get();
  CScrollBarUI* h = m_pHorizontalScrollBar.get();
  bool vertical = v != NULL && v->IsVisible() && v->IsEnabled();
  bool horizontal = !vertical && h != NULL && h->IsVisible() && h->IsEnabled();
  if ((vertical || horizontal) && event.Type == UIEVENT_SCROLLWHEEL) {
    // A low word other than SB_LINEUP counts as a step down, or to the right.
    bool up = LOWORD(event.wParam) == SB_LINEUP;
    if (vertical)
      up ? LineUp() : LineDown();
    else
      up ? LineLeft() : LineRight();
    // The event is consumed even when the bar is already at its end, so an outer view does not
    // take over there.
    return;
  }
  // The same six keys serve both directions: with just a horizontal bar showing, Up, Page Up and
  // Home move left, and Down, Page Down and End move right.
  if ((vertical || horizontal) && event.Type == UIEVENT_KEYDOWN) {
    switch (event.chKey) {
      case VK_UP:
        vertical ? LineUp() : LineLeft();
        return;
      case VK_DOWN:
        vertical ? LineDown() : LineRight();
        return;
      case VK_PRIOR:
        vertical ? PageUp() : PageLeft();
        return;
      case VK_NEXT:
        vertical ? PageDown() : PageRight();
        return;
      case VK_HOME:
        vertical ? HomeUp() : HomeLeft();
        return;
      case VK_END:
        vertical ? EndDown() : EndRight();
        return;
      default:
        break;
    }
  }
  // The base class passes events it does not handle to the parent's DoEvent, which is how a wheel
  // turn reaches an outer container.
  CControlUI::DoEvent(event);
}

// Children receive the effective IsVisible() and not bVisible. If this container sits in a hidden
// page, setting it visible changes its own flag while its children stay hidden.
void CContainerUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  for (int i = 0; i < m_items.GetSize(); ++i) ItemAt(i)->SetInternVisible(IsVisible());
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetInternVisible(IsVisible());
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetInternVisible(IsVisible());
}

// Reaches every descendant, so native windows deep inside a hidden page hide too.
void CContainerUI::SetInternVisible(bool bVisible) {
  // The base call has to come first because IsVisible() below depends on the flag it stores. The
  // bars are told separately since they are not part of m_items.
  CControlUI::SetInternVisible(bVisible);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetInternVisible(IsVisible());
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetInternVisible(IsVisible());
  if (m_items.IsEmpty()) return;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* p = ItemAt(i);
    // A child that is itself hidden keeps its subtree hidden.
    p->SetInternVisible(IsVisible());
  }
}

// Affects the container alone. Whether a hit test goes on to the children is decided by
// m_bMouseChildEnabled in FindControl.
void CContainerUI::SetMouseEnabled(bool bEnabled) { CControlUI::SetMouseEnabled(bEnabled); }

RECT CContainerUI::GetInset() const { return m_rcInset; }
// The inset narrows the view computed by GetViewRect, so it moves children and bars alike.
void CContainerUI::SetInset(RECT rcInset) {
  m_rcInset = rcInset;
  NeedUpdate();
}
int CContainerUI::GetChildPadding() const { return m_iChildPadding; }
// The gap is used between neighbouring children by the box layouts; the plain SetPos of this class
// does not read it.
void CContainerUI::SetChildPadding(int iPadding) {
  m_iChildPadding = iPadding;
  NeedUpdate();
}
bool CContainerUI::IsAutoDestroy() const { return m_bAutoDestroy; }
// With this off, children taken out or left over at destruction are detached and not deleted, so
// their owner elsewhere has to free them.
void CContainerUI::SetAutoDestroy(bool bAuto) { m_bAutoDestroy = bAuto; }
bool CContainerUI::IsDelayedDestroy() const { return m_bDelayedDestroy; }
// Applies to later removals while a manager is present; the destructor overrides it.
void CContainerUI::SetDelayedDestroy(bool bDelayed) { m_bDelayedDestroy = bDelayed; }
bool CContainerUI::IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
// When off, a hit test anywhere inside the container ends at the container itself, its scroll bars
// included.
void CContainerUI::SetMouseChildEnabled(bool bEnable) { m_bMouseChildEnabled = bEnable; }

// Looks for a visible, enabled child that offers the "ListItem" interface, starting at iIndex
// itself. A forward search gives -1 when nothing follows. A backward search that reaches the start
// turns round: with five items of which only item 3 qualifies, starting back from 1 finds nothing
// at 1 or 0 and returns 3.
int CContainerUI::FindSelectable(int iIndex, bool bForward) const {
  int n = GetCount();
  if (n == 0) return -1;
  // An index outside the list is pulled to the nearest end, so -1 starts at 0 and a value past the
  // end starts at the last item.
  iIndex = std::max(0, std::min(iIndex, n - 1));
  if (bForward) {
    for (int i = iIndex; i < n; ++i) {
      CControlUI* p = GetItemAt(i);
      if (p->GetInterface(_T("ListItem")) != NULL && p->IsVisible() && p->IsEnabled()) return i;
    }
    return -1;
  }
  for (int i = iIndex; i >= 0; --i) {
    CControlUI* p = GetItemAt(i);
    if (p->GetInterface(_T("ListItem")) != NULL && p->IsVisible() && p->IsEnabled()) return i;
  }
  return FindSelectable(0, true);
}

// Gives every visible, non-floating child the whole view, one over the other. The box layouts
// replace this with SetPosAsBox.
void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT view = GetViewRect();
  // Children fill the view, so the content never needs more room than it has.
  ProcessScrollBar(view, 0, 0);
  if (m_items.IsEmpty()) return;
  // The view is read again because ProcessScrollBar may just have hidden a bar and so made it
  // larger.
  RECT inner = GetViewRect();
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* p = ItemAt(i);
    if (!p->IsVisible()) continue;
    // Floating children are placed from the container's own corner, regardless of the view and the
    // other children.
    if (p->IsFloat()) {
      SetFloatPos(i);
    } else {
      RECT padding = p->GetPadding();
      // Padding is taken off each side: a view of 0,0,100,50 with a padding of 5 all round gives
      // 5,5,95,45. If the padding is larger than the view, CControlUI::SetPos turns the inverted
      // rectangle into an empty one.
      RECT r = {inner.left + padding.left, inner.top + padding.top, inner.right - padding.right,
                inner.bottom - padding.bottom};
      p->SetPos(r, false);
    }
  }
}

// Paints from back to front: the container's own layers, then the children in list order, then the
// bars. Later children therefore cover earlier ones, which is why a topmost hit test walks the
// list backwards.
void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT rcTemp = {};
  if (!::IntersectRect(&rcTemp, &rcPaint, &m_rcItem)) return;
  // Children never draw outside their container.
  int saved = ::SaveDC(hDC);
  ::IntersectClipRect(hDC, rcTemp.left, rcTemp.top, rcTemp.right, rcTemp.bottom);
  CControlUI::DoPaint(hDC, rcPaint);
  // A scrolling container shows its children only in the view, away from the bars.
  const bool scrolls = m_pVerticalScrollBar || m_pHorizontalScrollBar;
  // This is narrowed for a container that has a bar object, even while that bar is hidden.
  RECT rcChildren = rcTemp;
  if (scrolls) {
    RECT view = GetViewRect();
    if (!::IntersectRect(&rcChildren, &rcTemp, &view)) ::SetRectEmpty(&rcChildren);
  }
  if (!::IsRectEmpty(&rcChildren)) {
    // A second saved state lets the clip to the view be dropped again before the bars are painted;
    // they lie outside the view and would otherwise be cut away.
    int savedChildren = ::SaveDC(hDC);
    if (scrolls) {
      ::IntersectClipRect(hDC, rcChildren.left, rcChildren.top, rcChildren.right,
                          rcChildren.bottom);
    }
    const RECT& rcChildPaint = scrolls ? rcChildren : rcPaint;
    for (int i = 0; i < m_items.GetSize(); ++i) {
      CControlUI* p = ItemAt(i);
      if (!p->IsVisible()) continue;
      RECT rcChild = p->GetPos();
      RECT rcInter;
      // Children outside the area to be painted are skipped, which saves work when most of a long
      // list is scrolled out of sight.
      if (!::IntersectRect(&rcInter, &rcChildPaint, &rcChild)) continue;
      p->DoPaint(hDC, rcChildPaint);
    }
    ::RestoreDC(hDC, savedChildren);
  }
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible())
    m_pVerticalScrollBar->DoPaint(hDC, rcPaint);
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible())
    m_pHorizontalScrollBar->DoPaint(hDC, rcPaint);
  ::RestoreDC(hDC, saved);
}

// Handles the container's own names and leaves the rest to CControlUI.
void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("inset"))) {
    SetInset(attr::ParseRect(pstrValue));
  } else if (attr::NameIs(pstrName, _T("mousechild"))) {
    SetMouseChildEnabled(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("childpadding"))) {
    SetChildPadding(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("vscrollbar"))) {
    // EnableScrollBar sets both bars at once, so the present state of the other bar is passed
    // along to keep it unchanged.
    EnableScrollBar(attr::IsTrue(pstrValue), GetHorizontalScrollBar() != NULL);
  } else if (attr::NameIs(pstrName, _T("hscrollbar"))) {
    EnableScrollBar(GetVerticalScrollBar() != NULL, attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("vscrollbarstyle"))) {
    // The style is kept as well as applied, so it works whether it comes before or after the
    // attribute that creates the bar.
    m_sVerticalScrollBarStyle = pstrValue;
    if (m_pVerticalScrollBar) m_pVerticalScrollBar->ApplyAttributeList(pstrValue);
  } else if (attr::NameIs(pstrName, _T("hscrollbarstyle"))) {
    m_sHorizontalScrollBarStyle = pstrValue;
    if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->ApplyAttributeList(pstrValue);
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

// Children and bars get this container as their parent, while pParent is meant for the container
// itself. They are handled before it, so with bInit set the children's Init has run when the
// container's own Init starts.
void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  for (int i = 0; i < m_items.GetSize(); ++i) ItemAt(i)->SetManager(pManager, this, bInit);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetManager(pManager, this, bInit);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetManager(pManager, this, bInit);
  CControlUI::SetManager(pManager, pParent, bInit);
}

// Runs Proc over the subtree until it returns a control. A container that fails the visible,
// enabled or hit test takes its whole subtree out of the search. For UIFIND_HITTEST, pData must
// point to a POINT in the same coordinates as m_rcItem.
CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return NULL;
  if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return NULL;
  if ((uFlags & UIFIND_HITTEST) != 0) {
    if (!::PtInRect(&m_rcItem, *static_cast<LPPOINT>(pData))) return NULL;
    // The container answers for its children here, or gives null if it does not take the mouse
    // itself.
    if (!m_bMouseChildEnabled) {
      return IsMouseEnabled() ? Proc(this, pData) : NULL;
    }
  }
  CControlUI* pResult = NULL;
  // With UIFIND_ME_FIRST the container is tried before its content, otherwise after it at the end
  // of the method.
  if ((uFlags & UIFIND_ME_FIRST) != 0) {
    if ((uFlags & UIFIND_HITTEST) == 0 || IsMouseEnabled()) pResult = Proc(this, pData);
    if (pResult != NULL) return pResult;
  }
  // The bars lie over the content's edge.
  if (m_pVerticalScrollBar) {
    pResult = m_pVerticalScrollBar->FindControl(Proc, pData, uFlags);
    if (pResult != NULL) return pResult;
  }
  if (m_pHorizontalScrollBar) {
    pResult = m_pHorizontalScrollBar->FindControl(Proc, pData, uFlags);
    if (pResult != NULL) return pResult;
  }
  // Children scrolled out of the view cannot be hit.
  bool skipChildren = false;
  if ((uFlags & UIFIND_HITTEST) != 0 && (m_pVerticalScrollBar || m_pHorizontalScrollBar)) {
    RECT view = GetViewRect();
    skipChildren = !::PtInRect(&view, *static_cast<LPPOINT>(pData));
  }
  const int n = skipChildren ? 0 : m_items.GetSize();
  // Going from the last child to the first finds the one painted on top where children overlap.
  if ((uFlags & UIFIND_TOP_FIRST) != 0) {
    for (int i = n - 1; i >= 0; --i) {
      pResult = ItemAt(i)->FindControl(Proc, pData, uFlags);
      if (pResult != NULL) return pResult;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      pResult = ItemAt(i)->FindControl(Proc, pData, uFlags);
      if (pResult != NULL) return pResult;
    }
  }
  if ((uFlags & UIFIND_ME_FIRST) == 0) {
    // A container with the mouse turned off is passed over, yet children inside it may already
    // have been found above.
    if ((uFlags & UIFIND_HITTEST) == 0 || IsMouseEnabled()) pResult = Proc(this, pData);
  }
  return pResult;
}

// Does nothing for a child that is hidden or not floating; the position itself is worked out by
// the child from its parent's rectangle.
void CContainerUI::SetFloatPos(int iIndex) {
  CControlUI* p = ItemAt(iIndex);
  if (p == NULL || !p->IsVisible() || !p->IsFloat()) return;
  p->SetFloatPos();
}

// ---------------------------------------------------------------- scrolling

namespace {

// Used when a bar has no fixed thickness of its own.
constexpr int kDefaultScrollBarSize = 16;

// The thickness of a horizontal bar is its height, that of a vertical bar its width. GetViewRect
// and ProcessScrollBar both use this value, so the strip taken from the view matches the bar
// placed in it.
int BarThickness(const CScrollBarUI* bar, bool horizontal) {
  int fixed = horizontal ? bar->GetFixedHeight() : bar->GetFixedWidth();
  return fixed > 0 ? fixed : kDefaultScrollBarSize;
}

}  // namespace

// Brings the bars to the requested state. A bar that already exists and is still wanted is left as
// it is, with its position and attributes.
void CContainerUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  auto make = [this](bool horizontal, const CDuiString& style) {
    auto bar = std::make_unique<CScrollBarUI>();
    bar->SetHorizontal(horizontal);
    bar->SetOwner(this);
    bar->SetManager(m_pManager, this, false);
    if (m_pManager != NULL) {
      LPCTSTR defaults =
          m_pManager->GetDefaultAttributeList(horizontal ? _T("HScrollBar") : _T("VScrollBar"));
      // The manager's defaults go on first and the container's own style second, so the style wins
      // where both set the same attribute.
      if (defaults != NULL) bar->ApplyAttributeList(defaults);
    }
    if (!style.IsEmpty()) bar->ApplyAttributeList(style);
    // Shown by the layout once the content is larger than the view.
    bar->SetVisible(false);
    // Without a root the Init call is left out here; SetManager hands its bInit on to the bars.
    if (m_pManager != NULL && m_pManager->GetRoot() != NULL) bar->Init();
    return bar;
  };
  auto drop = [this](std::unique_ptr<CScrollBarUI>& bar) {
    // The manager has to drop its references before the bar is freed.
    if (m_pManager != NULL) m_pManager->ReapObjects(bar.get());
    bar.reset();
  };
  if (bEnableVertical && !m_pVerticalScrollBar)
    m_pVerticalScrollBar = make(false, m_sVerticalScrollBarStyle);
  else if (!bEnableVertical && m_pVerticalScrollBar)
    drop(m_pVerticalScrollBar);
  if (bEnableHorizontal && !m_pHorizontalScrollBar)
    m_pHorizontalScrollBar = make(true, m_sHorizontalScrollBarStyle);
  else if (!bEnableHorizontal && m_pHorizontalScrollBar)
    drop(m_pHorizontalScrollBar);
  NeedUpdate();
}

CScrollBarUI* CContainerUI::GetVerticalScrollBar() const { return m_pVerticalScrollBar.get(); }
CScrollBarUI* CContainerUI::GetHorizontalScrollBar() const { return m_pHorizontalScrollBar.get(); }

// A missing or hidden bar counts as 0, so content that fits is laid out from the edge of the view.
SIZE CContainerUI::GetScrollPos() const {
  SIZE sz = {0, 0};
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible())
    sz.cy = m_pVerticalScrollBar->GetScrollPos();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible())
    sz.cx = m_pHorizontalScrollBar->GetScrollPos();
  return sz;
}

SIZE CContainerUI::GetScrollRange() const {
  SIZE sz = {0, 0};
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible())
    sz.cy = m_pVerticalScrollBar->GetScrollRange();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible())
    sz.cx = m_pHorizontalScrollBar->GetScrollRange();
  return sz;
}

// Sets both axes, lays out again and sends one "scroll" notification, but only if something moved.
void CContainerUI::SetScrollPos(SIZE szPos) {
  SIZE before = GetScrollPos();
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible())
    m_pVerticalScrollBar->SetScrollPos(szPos.cy);
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible())
    m_pHorizontalScrollBar->SetScrollPos(szPos.cx);
  // The position is read back from the bars and not taken from szPos. A request that leaves them
  // where they were, such as a line up at the top, ends here without layout or notification.
  SIZE after = GetScrollPos();
  if (after.cx == before.cx && after.cy == before.cy) return;
  // The layout places the children at the new offset.
  RECT rc = m_rcItem;
  // This virtual call reaches the layout of the derived class, which reads the new offset through
  // GetScrollPos.
  SetPos(rc, false);
  Invalidate();
  if (m_pManager != NULL) m_pManager->SendNotify(this, _T("scroll"));
}

// The bar's own line size wins. Otherwise a line is the default font's height plus 8: a height of
// 16 gives 24, and with no manager or font it is 12 + 8 = 20.
int CContainerUI::GetScrollLineSize(const CScrollBarUI* pBar) const {
  if (pBar != NULL && pBar->GetLineSize() > 0) return pBar->GetLineSize();
  int font = 12;
  if (m_pManager != NULL) {
    TFontInfo* info = m_pManager->GetDefaultFontInfo();
    if (info != NULL && info->tm.tmHeight > 0) font = info->tm.tmHeight;
  }
  return font + 8;
}

// Each of the step methods changes one axis of the current position and passes the other through
// unchanged. They do no range check themselves and leave that to SetScrollPos and the bars.
void CContainerUI::LineUp() {
  SIZE sz = GetScrollPos();
  sz.cy -= GetScrollLineSize(m_pVerticalScrollBar.get());
  SetScrollPos(sz);
}
void CContainerUI::LineDown() {
  SIZE sz = GetScrollPos();
  sz.cy += GetScrollLineSize(m_pVerticalScrollBar.get());
  SetScrollPos(sz);
}
void CContainerUI::PageUp() {
  SIZE sz = GetScrollPos();
  RECT view = GetViewRect();
  // At least one unit is moved, even when the view has collapsed to no height. The 1L matches the
  // LONG type of the rectangle's fields, as std::max needs equal types.
  sz.cy -= std::max(1L, view.bottom - view.top);
  SetScrollPos(sz);
}
void CContainerUI::PageDown() {
  SIZE sz = GetScrollPos();
  RECT view = GetViewRect();
  sz.cy += std::max(1L, view.bottom - view.top);
  SetScrollPos(sz);
}
void CContainerUI::HomeUp() {
  SIZE sz = GetScrollPos();
  sz.cy = 0;
  SetScrollPos(sz);
}
void CContainerUI::EndDown() {
  SIZE sz = GetScrollPos();
  // The range is the content size minus the view size, so it is also the last scroll position.
  sz.cy = GetScrollRange().cy;
  SetScrollPos(sz);
}
void CContainerUI::LineLeft() {
  SIZE sz = GetScrollPos();
  sz.cx -= GetScrollLineSize(m_pHorizontalScrollBar.get());
  SetScrollPos(sz);
}
void CContainerUI::LineRight() {
  SIZE sz = GetScrollPos();
  sz.cx += GetScrollLineSize(m_pHorizontalScrollBar.get());
  SetScrollPos(sz);
}
// A page sideways is the width of the view, so a visible vertical bar makes the step smaller.
void CContainerUI::PageLeft() {
  SIZE sz = GetScrollPos();
  RECT view = GetViewRect();
  sz.cx -= std::max(1L, view.right - view.left);
  SetScrollPos(sz);
}
void CContainerUI::PageRight() {
  SIZE sz = GetScrollPos();
  RECT view = GetViewRect();
  sz.cx += std::max(1L, view.right - view.left);
  SetScrollPos(sz);
}
void CContainerUI::HomeLeft() {
  SIZE sz = GetScrollPos();
  sz.cx = 0;
  SetScrollPos(sz);
}
// Reads the horizontal range, which is 0 while that bar is hidden.
void CContainerUI::EndRight() {
  SIZE sz = GetScrollPos();
  sz.cx = GetScrollRange().cx;
  SetScrollPos(sz);
}

// Gives the area for children: the item rectangle less the inset and less each visible bar. An
// item of 0,0,200,100 with an inset of 10 on each side and a visible vertical bar of default
// thickness gives 10,10,174,90.
RECT CContainerUI::GetViewRect() const {
  RECT rc = {m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top,
             m_rcItem.right - m_rcInset.right, m_rcItem.bottom - m_rcInset.bottom};
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible())
    rc.right -= BarThickness(m_pVerticalScrollBar.get(), false);
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible())
    rc.bottom -= BarThickness(m_pHorizontalScrollBar.get(), true);
  // An inset or bar larger than the item gives an empty view, not an inverted one.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

// Takes the view the children were laid out in and the size they needed, and sets the bars from
// it. A view 200 high with content of 500 gives a range of 300 and shows the vertical bar; a range
// of 0 hides it.
void CContainerUI::ProcessScrollBar(RECT rc, int cxRequired, int cyRequired) {
  CScrollBarUI* v = m_pVerticalScrollBar.get();
  CScrollBarUI* h = m_pHorizontalScrollBar.get();
  if (v == NULL && h == NULL) return;
  bool changed = false;
  if (v != NULL) {
    int range = std::max(0, cyRequired - static_cast<int>(rc.bottom - rc.top));
    // The old position is kept for comparison because setting a shorter range can move it.
    int pos = v->GetScrollPos();
    v->SetScrollRange(range);
    bool show = range > 0;
    if (show != v->IsVisible()) {
      v->SetVisible(show);
      changed = true;
    }
    changed = changed || v->GetScrollPos() != pos;
  }
  if (h != NULL) {
    int range = std::max(0, cxRequired - static_cast<int>(rc.right - rc.left));
    int pos = h->GetScrollPos();
    h->SetScrollRange(range);
    bool show = range > 0;
    if (show != h->IsVisible()) {
      h->SetVisible(show);
      changed = true;
    }
    changed = changed || h->GetScrollPos() != pos;
  }
  // m_bScrollProcess limits this to one extra pass. The nested SetPos comes back to this method
  // with the flag set and goes straight on to placing the bars, so two bars that affect each other
  // cannot cause endless layouts.
  if (changed && !m_bScrollProcess) {
    // The view changed size (or the position was clamped): lay the children out again.
    m_bScrollProcess = true;
    RECT item = m_rcItem;
    SetPos(item, false);
    m_bScrollProcess = false;
    // The nested pass has already placed the bars.
    return;
  }
  // Beside the view, inside the inset.
  RECT view = GetViewRect();
  if (v != NULL && v->IsVisible()) {
    // GetViewRect has left exactly this strip free. In the case of a view ending at 174 with a 16
    // wide bar, the bar runs from 174 to 190.
    v->SetPos({view.right, view.top, view.right + BarThickness(v, false), view.bottom}, false);
  }
  if (h != NULL && h->IsVisible()) {
    h->SetPos({view.left, view.bottom, view.right, view.bottom + BarThickness(h, true)}, false);
  }
}

// ---------------------------------------------------------------- box layouts

namespace {

// One visible, non-floating child during a layout run. A slot starts as stretched when its main
// size is 0 and becomes fixed once a minimum or maximum decides its size.
struct Slot {
  CControlUI* control;
  SIZE size;  // main-axis size decided so far (0: stretch)
  bool stretch;
};

// Lays children out along one axis in the view rc, moved back by the scroll position.
// `vertical` picks the main axis; `crossScrolls` lets children be wider (or taller) than the
// view across it. Returns the size the content needs.
SIZE LayoutBox(CContainerUI* self, const RECT& rc, SIZE scroll, int childPadding, bool vertical,
               bool crossScrolls) {
  // Main is the direction in which children follow each other, cross the other one. The code below
  // works in these terms and turns them into x and y where sizes are read or written.
  const int mainLen = vertical ? rc.bottom - rc.top : rc.right - rc.left;
  const int crossLen = vertical ? rc.right - rc.left : rc.bottom - rc.top;
  SIZE available = {rc.right - rc.left, rc.bottom - rc.top};

  std::vector<Slot> slots;
  int fixed = 0;
  int stretchCount = 0;
  for (int i = 0; i < self->GetCount(); ++i) {
    CControlUI* p = self->GetItemAt(i);
    if (!p->IsVisible()) continue;
    if (p->IsFloat()) {
      // Floating children are placed on their own and take up no room in the row or column.
      self->SetFloatPos(i);
      continue;
    }
    RECT pad = p->GetPadding();
    SIZE sz = p->EstimateSize(available);
    int main = vertical ? sz.cy : sz.cx;
    int mn = vertical ? p->GetMinHeight() : p->GetMinWidth();
    int mx = vertical ? p->GetMaxHeight() : p->GetMaxWidth();
    Slot s{p, sz, main == 0};
    if (main != 0) {
      // The minimum is applied last, so it wins if it is larger than the maximum.
      main = std::max(mn, std::min(mx, main));
      fixed += main;
      if (vertical)
        s.size.cy = main;
      else
        s.size.cx = main;
    } else {
      ++stretchCount;
    }
    // Padding along the main axis is counted for stretched children too, so what is left for
    // sharing is net of it.
    fixed += vertical ? pad.top + pad.bottom : pad.left + pad.right;
    slots.push_back(s);
  }
  if (!slots.empty()) fixed += static_cast<int>(slots.size() - 1) * childPadding;

  // Stretched children share what is left; those that hit their min or max are fixed at it
  // and the share is worked out again.
  int expand = 0;
  // In a view 300 high with a child of 50, two stretched ones and a gap of 10, fixed is 70 and
  // each share is 115. If one of them has a maximum of 80, it is fixed at that, fixed becomes 150
  // and the other gets 150. Each repeat fixes one more slot, so the loop ends.
  for (bool changed = true; changed;) {
    changed = false;
    // When the fixed part already fills the view the share is 0, and stretched children keep no
    // more than their minimum.
    expand = stretchCount > 0 ? std::max(0, (mainLen - fixed) / stretchCount) : 0;
    for (Slot& s : slots) {
      if (!s.stretch) continue;
      int mn = vertical ? s.control->GetMinHeight() : s.control->GetMinWidth();
      int mx = vertical ? s.control->GetMaxHeight() : s.control->GetMaxWidth();
      int v = std::max(mn, std::min(mx, expand));
      if (v != expand) {
        if (vertical)
          s.size.cy = v;
        else
          s.size.cx = v;
        s.stretch = false;
        fixed += v;
        --stretchCount;
        changed = true;
        // The share is out of date once a slot has been fixed, so the remaining slots wait for the
        // new one.
        break;
      }
    }
  }
  // Whole-number division can leave a few units over: 100 shared by three gives 33 each and a
  // remainder of 1, which goes to the last stretched child, making it 34.
  int remainder = stretchCount > 0 ? std::max(0, mainLen - fixed - expand * stretchCount) : 0;

  // Scrolling moves the starting point back: a view top of 10 and a position of 30 start the first
  // child at -20.
  const int start = vertical ? rc.top - scroll.cy : rc.left - scroll.cx;
  const int crossStart = vertical ? rc.left - scroll.cx : rc.top - scroll.cy;
  int pos = start;
  int crossNeeded = 0;
  int seenStretch = 0;
  for (Slot& s : slots) {
    CControlUI* p = s.control;
    RECT pad = p->GetPadding();
    int main;
    if (s.stretch) {
      main = expand;
      if (++seenStretch == stretchCount) main += remainder;
    } else {
      main = vertical ? s.size.cy : s.size.cx;
    }
    int cross = vertical ? s.size.cx : s.size.cy;
    int crossPad = vertical ? pad.left + pad.right : pad.top + pad.bottom;
    // A cross size of 0 means filling the view across, less the child's padding.
    if (cross == 0) cross = crossLen - crossPad;
    int cmn = vertical ? p->GetMinWidth() : p->GetMinHeight();
    int cmx = vertical ? p->GetMaxWidth() : p->GetMaxHeight();
    cross = std::max(cmn, std::min(cmx, cross));
    // Without a bar across, the child is cut to the view even if that goes below its minimum. With
    // one, it may stick out and crossNeeded reports the larger size.
    if (!crossScrolls && cross > crossLen - crossPad) cross = std::max(0, crossLen - crossPad);
    crossNeeded = std::max(crossNeeded, cross + crossPad);
    RECT r;
    if (vertical) {
      r.left = crossStart + pad.left;
      r.right = r.left + cross;
      r.top = pos + pad.top;
      r.bottom = r.top + main;
      pos = r.bottom + pad.bottom + childPadding;
    } else {
      r.top = crossStart + pad.top;
      r.bottom = r.top + cross;
      r.left = pos + pad.left;
      r.right = r.left + main;
      pos = r.right + pad.right + childPadding;
    }
    p->SetPos(r, false);
  }
  // Each child adds a gap after itself, so the one after the last child is taken off again.
  // Subtracting start makes the result independent of the scroll position.
  int mainNeeded = slots.empty() ? 0 : pos - childPadding - start;
  return vertical ? SIZE{crossNeeded, mainNeeded} : SIZE{mainNeeded, crossNeeded};
}

}  // namespace

// Shared by the vertical and horizontal layouts. The base call comes first because GetViewRect
// reads the rectangle it stores, and the bars come last because they need the size found by the
// layout.
void CContainerUI::SetPosAsBox(RECT rc, bool bNeedInvalidate, bool bVertical) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT view = GetViewRect();
  // Children may overflow across the main axis only when that way scrolls.
  const bool crossScrolls =
      bVertical ? m_pHorizontalScrollBar != nullptr : m_pVerticalScrollBar != nullptr;
  SIZE need = LayoutBox(this, view, GetScrollPos(), m_iChildPadding, bVertical, crossScrolls);
  ProcessScrollBar(view, need.cx, need.cy);
}

// Copies settings but no children. The bar styles must be copied before the bars are made, since
// EnableScrollBar applies them on creation.
void CContainerUI::CopyContainerSettings(const CContainerUI& other) {
  if (this == &other) return;
  CopyControlSettings(other);
  m_rcInset = other.m_rcInset;
  m_iChildPadding = other.m_iChildPadding;
  m_bAutoDestroy = other.m_bAutoDestroy;
  m_bDelayedDestroy = other.m_bDelayedDestroy;
  m_bMouseChildEnabled = other.m_bMouseChildEnabled;
  m_sVerticalScrollBarStyle = other.m_sVerticalScrollBarStyle;
  m_sHorizontalScrollBarStyle = other.m_sHorizontalScrollBarStyle;
  // Bars of the copy's own, made with the copied styles.
  EnableScrollBar(other.m_pVerticalScrollBar != nullptr, other.m_pHorizontalScrollBar != nullptr);
}

LPCTSTR CVerticalLayoutUI::GetClass() const { return _T("VerticalLayoutUI"); }
LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("VerticalLayout"))) return static_cast<CVerticalLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}
// Lays children out from top to bottom; a child without a fixed height shares the height that is
// left.
void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  SetPosAsBox(rc, bNeedInvalidate, true);
}

LPCTSTR CHorizontalLayoutUI::GetClass() const { return _T("HorizontalLayoutUI"); }
LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("HorizontalLayout")))
    return static_cast<CHorizontalLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}
// Lays children out from left to right; a child without a fixed width shares the width that is
// left.
void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  SetPosAsBox(rc, bNeedInvalidate, false);
}

// ---------------------------------------------------------------- CTabLayoutUI

LPCTSTR CTabLayoutUI::GetClass() const { return _T("TabLayoutUI"); }
LPVOID CTabLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("TabLayout"))) return static_cast<CTabLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

// The first page that is visible when added becomes the current one; later pages are hidden until
// they are selected.
bool CTabLayoutUI::Add(CControlUI* pControl) {
  if (!CContainerUI::Add(pControl)) return false;
  if (m_iCurSel == -1 && pControl->IsVisible()) {
    m_iCurSel = GetItemIndex(pControl);
  } else {
    pControl->SetVisible(false);
  }
  return true;
}

bool CTabLayoutUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  if (m_iCurSel == -1 && pControl->IsVisible()) {
    m_iCurSel = GetItemIndex(pControl);
  } else {
    // A page inserted at or before the current one pushes it along: with page 2 current, inserting
    // at 1 makes the same page number 3.
    if (m_iCurSel != -1 && iIndex <= m_iCurSel) ++m_iCurSel;
    pControl->SetVisible(false);
  }
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  // The index must be found before the removal, as the control is no longer in the list
  // afterwards.
  int index = GetItemIndex(pControl);
  if (index < 0) return false;
  if (!CContainerUI::Remove(pControl, bDoNotDestroy)) return false;
  if (m_iCurSel == index) {
    // Cleared first because SelectItem returns early for the index that is already current. After
    // removing page 0 the new page 0 must still be made visible.
    m_iCurSel = -1;
    // The page before the removed one takes over, or the new first page if there was none before
    // it.
    if (GetCount() > 0) SelectItem(index > 0 ? index - 1 : 0);
  } else if (m_iCurSel > index) {
    // Pages behind the removed one move up: with page 3 current, removing page 1 makes it page 2.
    --m_iCurSel;
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  // Reset before the pages go, so a handler that runs during their destruction sees no selection.
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
  NeedParentUpdate();
}

int CTabLayoutUI::GetCurSel() const { return m_iCurSel; }

// Shows the chosen page and hides the others. An index outside the list is refused and leaves the
// selection alone, while choosing the current page succeeds without a new layout.
bool CTabLayoutUI::SelectItem(int iIndex) {
  if (iIndex < 0 || iIndex >= GetCount()) return false;
  if (iIndex == m_iCurSel) return true;
  m_iCurSel = iIndex;
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == iIndex);
  NeedParentUpdate();
  return true;
}

// A control that is not a page here gives false.
bool CTabLayoutUI::SelectItem(CControlUI* pControl) {
  int i = GetItemIndex(pControl);
  return i >= 0 && SelectItem(i);
}

// Pages fill the inset area as any container's children do (the hidden ones are skipped).
void CTabLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CContainerUI::SetPos(rc, bNeedInvalidate);
}

void CTabLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("selectedid"))) {
    // Takes effect only if the page already exists, because SelectItem refuses an index beyond the
    // present count.
    SelectItem(attr::ParseInt(pstrValue));
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

LPCTSTR CAnimationTabLayoutUI::GetClass() const { return _T("AnimationTabLayoutUI"); }
// Falls back to the tab layout's names, so code that asks for "TabLayout" accepts this control as
// well.
LPVOID CAnimationTabLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("AnimationTabLayout")))
    return static_cast<CAnimationTabLayoutUI*>(this);
  return CTabLayoutUI::GetInterface(pstrName);
}

// ---------------------------------------------------------------- CChildLayoutUI

LPCTSTR CChildLayoutUI::GetClass() const { return _T("ChildLayoutUI"); }
LPVOID CChildLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("ChildLayout"))) return static_cast<CChildLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

// Builds the content from the XML file the first time. The check for existing children keeps a
// second Init from adding another copy, and if the builder returns null the container stays empty.
void CChildLayoutUI::Init() {
  if (!m_pstrXMLFile.IsEmpty() && GetCount() == 0) {
    CDialogBuilder builder;
    CControlUI* pChild = builder.Create(m_pstrXMLFile.GetData(), (LPCTSTR)NULL, NULL, m_pManager);
    if (pChild != NULL) Add(pChild);
  }
  CContainerUI::Init();
}

void CChildLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("xmlfile")))
    SetChildLayoutXML(pstrValue);
  else
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

// Stores the name without loading anything; the file is read in Init, and then only while there
// are no children.
void CChildLayoutUI::SetChildLayoutXML(CDuiString pXML) { m_pstrXMLFile = pXML; }
CDuiString CChildLayoutUI::GetChildLayoutXML() const { return m_pstrXMLFile; }

}  // namespace DuiLib
