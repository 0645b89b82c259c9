// The combo box and its drop window.
#include <windowsx.h>

#include <algorithm>

#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/src/UIAttrParse.h"
#include "platform/uikit/src/UIListInfo.h"

namespace DuiLib {

// ---------------------------------------------------------------- CComboWnd

// The drop list: a popup with a paint manager of its own whose root hosts the combo's rows
// (borrowed: they go back to the combo when the window goes). The object is the window's.
class CComboWnd : public CWindowWnd {
 public:
  // Remembers the choice at opening time, which Escape later restores.
  explicit CComboWnd(CComboUI* pOwner) : m_pOwner(pOwner), m_iOldSel(pOwner->GetCurSel()) {}

  // Creates and shows the window below the combo. False (and the object still the caller's)
  // when it cannot be made.
  bool Open();
  // Closes once the current message is over.
  void RequestClose() {
    // Posted rather than destroyed at once, because callers are often inside a message or row
    // event of this very window.
    if (m_hWnd != NULL) ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
  }
  CPaintManagerUI* GetManager() { return &m_pm; }
  CVerticalLayoutUI* GetLayout() const { return m_pLayout; }
  void EnsureVisible(int iIndex);

 protected:
  LPCTSTR GetWindowClassName() const override { return _T("ComboWnd"); }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  void HostItems();
  // Gives the rows back to the combo (once).
  void ReturnItems();

  CComboUI* m_pOwner;  // borrowed; null once the rows went back
  // The combo's selection when the list was opened, -1 for none.
  int m_iOldSel;
  CPaintManagerUI m_pm;
  CVerticalLayoutUI* m_pLayout = nullptr;  // the manager's root
};

// Places the popup in screen coordinates and creates it. WM_CREATE arrives inside Create, so the
// rows are already hosted when Create returns, before the window is shown.
bool CComboWnd::Open() {
  CPaintManagerUI* ownerPm = m_pOwner->GetManager();
  if (ownerPm == NULL || ownerPm->GetPaintWindow() == NULL) return false;
  HWND hOwnerWnd = ownerPm->GetPaintWindow();
  RECT rc = m_pOwner->GetDropBoxRect();
  ::MapWindowPoints(hOwnerWnd, HWND_DESKTOP, reinterpret_cast<LPPOINT>(&rc), 2);
  // Open above the combo when the screen has no room below.
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (::GetMonitorInfo(::MonitorFromWindow(hOwnerWnd, MONITOR_DEFAULTTOPRIMARY), &mi) &&
      rc.bottom > mi.rcWork.bottom) {
    RECT face = m_pOwner->GetPos();
    ::MapWindowPoints(hOwnerWnd, HWND_DESKTOP, reinterpret_cast<LPPOINT>(&face), 2);
    // The list keeps its height and ends at the top of the face. With a face at 700 to 730, a list
    // of 150 and a work area ending at 800, the list would reach 880, so it goes to 550 to 700
    // instead.
    int h = rc.bottom - rc.top;
    rc.bottom = face.top;
    rc.top = rc.bottom - h;
  }
  if (Create(hOwnerWnd, NULL, WS_POPUP, WS_EX_TOOLWINDOW, rc) == NULL) return false;
  HWND hTop = hOwnerWnd;
  while (::GetParent(hTop) != NULL) hTop = ::GetParent(hTop);
  ::ShowWindow(m_hWnd, SW_SHOW);
  // The owner keeps its active look while the list has the keyboard.
  ::SendMessage(hTop, WM_NCACTIVATE, TRUE, 0);
  return true;
}

// Builds the popup's root and lends it the combo's rows. Attributes are applied from general to
// specific: the manager's defaults for a vertical layout, then the fixed border and background,
// then the combo's "dropbox" list, which can override both.
void CComboWnd::HostItems() {
  m_pm.Init(m_hWnd);
  m_pm.SetParentResource(m_pOwner->GetManager());
  m_pLayout = new CVerticalLayoutUI();
  m_pLayout->SetManager(&m_pm, NULL, true);
  LPCTSTR defaults = m_pOwner->GetManager()->GetDefaultAttributeList(_T("VerticalLayout"));
  if (defaults != NULL) m_pLayout->ApplyAttributeList(defaults);
  m_pLayout->SetInset(RECT{1, 1, 1, 1});
  m_pLayout->SetBkColor(0xFFFFFFFF);
  m_pLayout->SetBorderColor(0xFFC6C7D2);
  m_pLayout->SetBorderSize(1);
  // The rows stay the combo's property. If the layout destroyed its children, they would be freed
  // here and again by the combo.
  m_pLayout->SetAutoDestroy(false);
  m_pLayout->EnableScrollBar();
  m_pLayout->ApplyAttributeList(m_pOwner->GetDropBoxAttributeList());
  for (int i = 0; i < m_pOwner->GetCount(); ++i) m_pLayout->Add(m_pOwner->GetItemAt(i));
  m_pm.AttachDialog(m_pLayout);
}

// Runs on WM_DESTROY and again from OnFinalMessage; clearing m_pOwner first makes the second call
// do nothing and keeps nested calls from reaching the combo.
void CComboWnd::ReturnItems() {
  CComboUI* owner = m_pOwner;
  if (owner == NULL) return;
  m_pOwner = nullptr;
  // No row stays hot for the next opening.
  for (int i = 0; i < owner->GetCount(); ++i) {
    CControlUI* item = owner->GetItemAt(i);
    if (item->GetInterface(_T("ListItem")) == NULL) continue;
    TEventUI leave;
    leave.Type = UIEVENT_MOUSELEAVE;
    leave.pSender = item;
    // A point far outside any row, so a row that tests the position also sees the mouse as gone.
    leave.ptMouse = POINT{-32768, -32768};
    item->DoEvent(leave);
  }
  if (m_pLayout != NULL) m_pLayout->RemoveAll();  // not destroyed: auto-destroy is off
  // Back into the combo's tree, without a second initialisation.
  owner->SetManager(owner->GetManager(), owner->GetParent(), false);
  // From here the combo counts as closed, and Activate may create a new window.
  owner->m_pWindow = nullptr;
  // The button may have been released over the popup, so the combo would not get the event that
  // normally clears these bits.
  owner->m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
  owner->Invalidate();
}

// Scrolls by the smallest distance that brings the row into view. With a view of 0 to 100 and a
// row at 110 to 130, the scroll position grows by 30. It does nothing for a row already in view.
void CComboWnd::EnsureVisible(int iIndex) {
  if (m_pLayout == NULL || m_pOwner == NULL) return;
  CControlUI* item = m_pOwner->GetItemAt(iIndex);
  if (item == NULL) return;
  RECT rc = item->GetPos();
  RECT view = m_pLayout->GetViewRect();
  // A row without height has no place to scroll to.
  if (rc.bottom <= rc.top) return;
  SIZE pos = m_pLayout->GetScrollPos();
  if (rc.top < view.top)
    pos.cy -= view.top - rc.top;
  else if (rc.bottom > view.bottom)
    pos.cy += rc.bottom - view.bottom;
  else
    return;
  m_pLayout->SetScrollPos(pos);
}

LRESULT CComboWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      HostItems();
      return 0;
    case WM_DESTROY:
      ReturnItems();
      break;
    case WM_KILLFOCUS:
      // wParam names the window that gains the focus; the list closes when it is any window but
      // this one.
      if (m_hWnd != reinterpret_cast<HWND>(wParam)) RequestClose();
      break;
    case WM_LBUTTONUP: {
      // The rows (and controls inside them) take the release first.
      LRESULT lRes = 0;
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_pm.MessageHandler(uMsg, wParam, lParam, lRes);
      // Looks for the control only after the release has been handled. A release on a scroll bar
      // or on no control leaves the list open, so scrolling does not dismiss it.
      CControlUI* hit = m_pm.FindControl(pt);
      if (hit != NULL && hit->GetInterface(_T("ScrollBar")) == NULL) RequestClose();
      return lRes;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_ESCAPE:
          // Arrow keys select while they move, so cancelling means selecting the old row again.
          // Opened at 2 and moved to 4, Escape goes back to 2, and that sends a selection notice
          // of its own.
          if (m_pOwner != NULL) m_pOwner->SelectItem(m_iOldSel, true);
          RequestClose();
          return 0;
        case VK_RETURN:
          // The current row is already selected, so closing is enough to accept it.
          RequestClose();
          return 0;
        default:
          if (m_pOwner != NULL) {
            TEventUI event;
            event.Type = UIEVENT_KEYDOWN;
            event.chKey = static_cast<TCHAR>(wParam);
            event.wParam = wParam;
            event.lParam = lParam;
            event.dwTimestamp = ::GetTickCount();
            // Other keys go to the combo, so navigation follows the same rules with the list open
            // or closed.
            m_pOwner->DoEvent(event);
            // m_pOwner is tested again because handlers of the event may have closed the window
            // and taken the rows back.
            EnsureVisible(m_pOwner != NULL ? m_pOwner->GetCurSel() : -1);
          }
          return 0;
      }
    default:
      break;
  }
  LRESULT lRes = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CComboWnd::OnFinalMessage(HWND) {
  // The rows must be out of the layout before the members of this object are destroyed.
  ReturnItems();
  delete this;
}

// ---------------------------------------------------------------- CComboUI

CComboUI::CComboUI() {
  m_ListInfo.uTextStyle = DT_VCENTER | DT_SINGLELINE;
  m_ListInfo.rcTextPadding = RECT{4, 0, 4, 0};
}

CComboUI::~CComboUI() {
  // The rows go back before the container frees them.
  if (m_pWindow != NULL && m_pWindow->GetHWND() != NULL) ::DestroyWindow(m_pWindow->GetHWND());
}

LPCTSTR CComboUI::GetClass() const { return _T("ComboUI"); }

LPVOID CComboUI::GetInterface(LPCTSTR pstrName) {
  // The result is an untyped pointer, so each cast first picks the base the caller will cast back
  // to; with several bases their addresses can differ.
  if (attr::NameIs(pstrName, _T("Combo"))) return static_cast<CComboUI*>(this);
  if (attr::NameIs(pstrName, _T("IListOwner"))) return static_cast<IListOwnerUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

void CComboUI::DoInit() {}

UINT CComboUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

CDuiString CComboUI::GetText() const {
  CControlUI* item = GetItemAt(m_iCurSel);
  return item != NULL ? item->GetText() : CDuiString();
}

void CComboUI::SetEnabled(bool bEnable) {
  CContainerUI::SetEnabled(bEnable);
  // Asks IsEnabled rather than bEnable, so the list closes according to the resulting state.
  if (!IsEnabled()) {
    m_uButtonState = 0;
    CloseDropList();
  }
}

TListInfoUI* CComboUI::GetListInfo() { return &m_ListInfo; }
int CComboUI::GetCurSel() const { return m_iCurSel; }

// Makes iIndex the choice, or clears it with -1. Returns true without a notice when nothing
// changes, and false for a bad index or a row that is hidden, disabled or no list item. bTakeFocus
// matters only while the list is open.
bool CComboUI::SelectItem(int iIndex, bool bTakeFocus) {
  if (iIndex < -1 || iIndex >= GetCount()) return false;
  if (iIndex == m_iCurSel) return true;
  CControlUI* pControl = GetItemAt(iIndex);
  IListItemUI* pItem = nullptr;
  if (pControl != NULL) {
    pItem = static_cast<IListItemUI*>(pControl->GetInterface(_T("ListItem")));
    // Checked before the old row is deselected, so a refused choice leaves the selection as it
    // was.
    if (pItem == NULL || !pControl->IsVisible() || !pControl->IsEnabled()) return false;
  }
  int previous = m_iCurSel;
  CControlUI* old = GetItemAt(previous);
  if (old != NULL) {
    auto* oldItem = static_cast<IListItemUI*>(old->GetInterface(_T("ListItem")));
    if (oldItem != NULL) oldItem->Select(false);
  }
  // Set before the notices go out, so handlers that ask for the selection get the new one. Moving
  // from row 1 to row 3 sends 3 as wParam and 1 as lParam.
  m_iCurSel = iIndex;
  if (pItem != NULL) {
    pItem->Select(true);
    if (m_pWindow != NULL) {
      m_pWindow->EnsureVisible(iIndex);
      if (bTakeFocus) pControl->SetFocus();
    }
  }
  Invalidate();
  if (m_pManager != NULL)
    m_pManager->SendNotify(this, _T("comboitemselect"), static_cast<WPARAM>(iIndex), previous);
  if (m_pParent != NULL) m_pParent->OnChildEvent(this, UICHILDEVENT_ITEMSELECT);
  return true;
}

// Moves a row; the selection follows the selected row, not its number. With A, B, C and B
// selected, moving A to the end gives B, C, A and the selection goes from 1 to 0.
bool CComboUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  CControlUI* selected = GetItemAt(m_iCurSel);
  if (!CContainerUI::SetItemIndex(pControl, iIndex)) return false;
  // A move shifts the rows between the old and new places, so all of them are renumbered.
  for (int i = 0; i < GetCount(); ++i) {
    auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface(_T("ListItem")));
    if (item != NULL) item->SetIndex(i);
  }
  if (selected != NULL) m_iCurSel = GetItemIndex(selected);
  if (m_pWindow != NULL && m_pWindow->GetLayout() != NULL)
    m_pWindow->GetLayout()->SetItemIndex(pControl, iIndex);
  return true;
}

bool CComboUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

// Inserts a row, renumbers it and those after it, and repeats the insertion in an open list.
bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
  if (pControl == NULL || iIndex < 0 || iIndex > GetCount()) return false;
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  for (int i = iIndex; i < GetCount(); ++i) {
    auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface(_T("ListItem")));
    if (item == NULL) continue;
    if (i == iIndex) item->SetOwner(this);
    item->SetIndex(i);
  }
  // Keeps the same row selected: with row 2 chosen, inserting at 1 makes it 3. No selection (-1)
  // stays -1, as iIndex is never negative.
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  // A row that comes in selected (a layout's "selected") is the combo's choice, and the only
  // selected row; taking it sends no notice, as no one picked it.
  auto* added = static_cast<IListItemUI*>(pControl->GetInterface(_T("ListItem")));
  if (added != NULL && added->IsSelected() && iIndex != m_iCurSel) {
    if (CControlUI* old = GetItemAt(m_iCurSel)) {
      auto* oldItem = static_cast<IListItemUI*>(old->GetInterface(_T("ListItem")));
      if (oldItem != NULL) oldItem->Select(false);
    }
    m_iCurSel = iIndex;
    Invalidate();
  }
  if (m_pWindow != NULL && m_pWindow->GetLayout() != NULL)
    m_pWindow->GetLayout()->AddAt(pControl, iIndex);
  return true;
}

bool CComboUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int iIndex = GetItemIndex(pControl);
  if (iIndex < 0) return false;
  return RemoveAt(iIndex, bDoNotDestroy);
}

bool CComboUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  CControlUI* pControl = GetItemAt(iIndex);
  if (pControl == NULL) return false;
  // An open list lets go of the row first (a row may remove itself from inside its event).
  if (m_pWindow != NULL && m_pWindow->GetLayout() != NULL)
    m_pWindow->GetLayout()->Remove(pControl, true);
  // Only now may the row be destroyed, depending on bDoNotDestroy; the open list has already
  // dropped its pointer.
  if (!CContainerUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
  for (int i = iIndex; i < GetCount(); ++i) {
    auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface(_T("ListItem")));
    if (item != NULL) item->SetIndex(i);
  }
  // Removing the chosen row leaves no choice, and no notice is sent. Removing an earlier one moves
  // the number down: 3 becomes 2.
  if (iIndex == m_iCurSel)
    m_iCurSel = -1;
  else if (iIndex < m_iCurSel)
    --m_iCurSel;
  Invalidate();
  return true;
}

void CComboUI::RemoveAll() {
  // The list's layout only forgets the rows, because its auto-destroy is off; the container call
  // below then deals with them once.
  if (m_pWindow != NULL && m_pWindow->GetLayout() != NULL) m_pWindow->GetLayout()->RemoveAll();
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
  Invalidate();
}

// Opens the drop list; does nothing and returns true when it is open already.
bool CComboUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pWindow != NULL) return true;
  auto* wnd = new CComboWnd(this);
  // Recorded before Open, so a nested Activate during window creation finds it and makes no second
  // list.
  m_pWindow = wnd;
  if (!wnd->Open()) {
    if (wnd->GetHWND() == NULL) delete wnd;  // a made window frees itself
    m_pWindow = nullptr;
    return false;
  }
  m_pWindow->EnsureVisible(m_iCurSel);
  Invalidate();
  return true;
}

// Only requests the close: m_pWindow stays set until the window is really destroyed.
void CComboUI::CloseDropList() {
  if (m_pWindow != NULL) m_pWindow->RequestClose();
}

void CComboUI::SetVisible(bool bVisible) {
  CContainerUI::SetVisible(bVisible);
  if (!IsVisible()) CloseDropList();
}

void CComboUI::SetInternVisible(bool bVisible) {
  CContainerUI::SetInternVisible(bVisible);
  if (!IsVisible()) CloseDropList();
}

CPaintManagerUI* CComboUI::GetDropManager() const {
  return m_pWindow != NULL ? m_pWindow->GetManager() : nullptr;
}

void CComboUI::SetDropBoxSize(SIZE szDropBox) { m_szDropBox = szDropBox; }
SIZE CComboUI::GetDropBoxSize() const { return m_szDropBox; }

void CComboUI::SetItemSelectedTextColor(DWORD dwTextColor) {
  m_ListInfo.dwSelectedTextColor = dwTextColor;
  // The face shows the chosen row, so it takes the selected colour too.
  m_dwFaceTextColor = dwTextColor;
  Invalidate();
}

// Gives the list's rectangle in the same coordinates as the combo, directly under the face.
// Without a drop-box width it is as wide as the combo.
RECT CComboUI::GetDropBoxRect() const {
  RECT rc = m_rcItem;
  rc.top = rc.bottom;
  if (m_szDropBox.cx > 0) rc.right = rc.left + m_szDropBox.cx;
  // As high as the rows need, up to the drop-box height.
  SIZE available = {rc.right - rc.left, m_szDropBox.cy};
  // Starts with the one-pixel inset that HostItems puts above and below the rows.
  int need = 2;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = GetItemAt(i);
    if (!item->IsVisible()) continue;
    need += item->EstimateSize(available).cy;
  }
  int maxHeight = m_szDropBox.cy > 0 ? m_szDropBox.cy : 150;
  // Five visible rows of 24 need 122 pixels; a drop-box height of 100 caps that at 100 and the
  // rest scrolls. Without a height set, the cap is 150.
  rc.bottom = rc.top + std::min(std::max(need, 2), maxHeight);
  ::OffsetRect(&rc, m_ptDropOffset.x, m_ptDropOffset.y);
  return rc;
}

SIZE CComboUI::EstimateSize(SIZE szAvailable) {
  if (GetFixedHeight() > 0) return CContainerUI::EstimateSize(szAvailable);
  // Without a fixed height the face is as high as one line of the list font plus 12 pixels.
  return SIZE{GetFixedWidth(), ListFontHeight(m_pManager, m_ListInfo.nFont) + 12};
}

void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // The rows are laid out by the drop window, not over the face.
  CControlUI::SetPos(rc, bNeedInvalidate);
}

CControlUI* CComboUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  // A hit test must not reach the rows, whose positions belong to the drop window and not to the
  // face. Other searches, such as by name, still go through them.
  if ((uFlags & UIFIND_HITTEST) != 0) return CControlUI::FindControl(Proc, pData, uFlags);
  return CContainerUI::FindControl(Proc, pData, uFlags);
}

void CComboUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent != NULL)
      m_pParent->DoEvent(event);
    else
      CContainerUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      CControlUI::DoEvent(event);
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Activate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      return;
    case UIEVENT_KEYDOWN: {
      // -2 means the key is not for navigation and goes on to the base class; -1 means no
      // selectable row was found, and the key is used up without effect.
      int target = -2;
      switch (event.chKey) {
        case VK_F4:
        case VK_RETURN:
          Activate();
          return;
        case VK_UP:
          target = FindSelectable(m_iCurSel - 1, false);
          break;
        case VK_DOWN:
          target = FindSelectable(m_iCurSel + 1, true);
          break;
        case VK_PRIOR:
        case VK_HOME:
          target = FindSelectable(0, true);
          break;
        case VK_NEXT:
        case VK_END:
          target = FindSelectable(GetCount() - 1, false);
          break;
        default:
          break;
      }
      if (target != -2) {
        if (target >= 0) SelectItem(target);
        return;
      }
      break;
    }
    case UIEVENT_SCROLLWHEEL: {
      // Any code but SB_LINEUP counts as down. The wheel changes the selection without opening the
      // list.
      bool down = LOWORD(event.wParam) != SB_LINEUP;
      int target =
          down ? FindSelectable(m_iCurSel + 1, true) : FindSelectable(m_iCurSel - 1, false);
      if (target >= 0) SelectItem(target);
      return;
    }
    case UIEVENT_CONTEXTMENU:
      CControlUI::DoEvent(event);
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

void CComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // List attributes come first, so a name accepted there never reaches the branches below.
  if (SetListInfoAttribute(m_ListInfo, pstrName, pstrValue)) {
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("textpadding"))) {
    m_rcTextPadding = attr::ParseRect(pstrValue);
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("textcolor"))) {
    m_dwFaceTextColor = attr::ParseColor(pstrValue);
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("normalimage"))) {
    m_sNormalImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("hotimage"))) {
    m_sHotImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("pushedimage"))) {
    m_sPushedImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("focusedimage"))) {
    m_sFocusedImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("disabledimage"))) {
    m_sDisabledImage = pstrValue;
  } else if (attr::NameIs(pstrName, _T("dropbox"))) {
    // Only stored; HostItems applies it at the next opening.
    m_sDropBoxAttributes = pstrValue;
  } else if (attr::NameIs(pstrName, _T("dropboxsize"))) {
    SetDropBoxSize(attr::ParseSize(pstrValue));
  } else if (attr::NameIs(pstrName, _T("dropboxoffset"))) {
    // Read as "x,y": "0,4" puts the list four pixels lower.
    SIZE off = attr::ParseSize(pstrValue);
    m_ptDropOffset = POINT{off.cx, off.cy};
  } else if (attr::NameIs(pstrName, _T("dropboxbackgroundtransparent"))) {
    // Accepted for old skins; the drop list always paints its background.
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

void CComboUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  // Only the face: the rows paint in the drop window.
  CControlUI::DoPaint(hDC, rcPaint);
}

// Picks one picture by state, in the order disabled, pushed or open, hot, focused. A state without
// its own picture falls back to the normal one, not to the next state: an open, hovered combo with
// only a hot picture shows the normal one.
void CComboUI::PaintStatusImage(HDC hDC) {
  CDuiString* image = &m_sNormalImage;
  if (!IsEnabled()) {
    if (!m_sDisabledImage.IsEmpty()) image = &m_sDisabledImage;
  } else if ((m_uButtonState & UISTATE_PUSHED) != 0 || m_pWindow != NULL) {
    if (!m_sPushedImage.IsEmpty()) image = &m_sPushedImage;
  } else if ((m_uButtonState & UISTATE_HOT) != 0) {
    if (!m_sHotImage.IsEmpty()) image = &m_sHotImage;
  } else if (IsFocused()) {
    if (!m_sFocusedImage.IsEmpty()) image = &m_sFocusedImage;
  }
  if (!image->IsEmpty() &&
      !CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, *image)) {
    // image points at the member itself, so a picture that fails to draw is forgotten and not
    // tried again at every paint until it is set anew.
    image->Empty();
  }
}

void CComboUI::PaintText(HDC hDC) {
  CControlUI* item = GetItemAt(m_iCurSel);
  if (item == NULL) return;
  CDuiString text = item->GetText();
  if (text.IsEmpty()) {
    // A text row shows its first column.
    auto* textRow = static_cast<CListTextElementUI*>(item->GetInterface(_T("ListTextElement")));
    if (textRow != NULL) text = textRow->GetText(0);
  }
  if (text.IsEmpty()) return;
  RECT rc = m_rcItem;
  rc.left += m_rcTextPadding.left;
  rc.top += m_rcTextPadding.top;
  rc.right -= m_rcTextPadding.right;
  rc.bottom -= m_rcTextPadding.bottom;
  // A face colour of 0 means none was set, and the list's text colour is used.
  DWORD color = m_dwFaceTextColor != 0 ? m_dwFaceTextColor : m_ListInfo.dwTextColor;
  if (!IsEnabled()) color = m_ListInfo.dwDisabledTextColor;
  // Centre and right alignment are masked out, so the face text starts at the left even when the
  // rows are centred.
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, m_ListInfo.nFont,
                          (m_ListInfo.uTextStyle & ~DT_CENTER & ~DT_RIGHT) | DT_SINGLELINE);
}

// ---------------------------------------------------------------- CComboBoxUI

CComboBoxUI::CComboBoxUI() {}

LPCTSTR CComboBoxUI::GetClass() const { return _T("ComboBoxUI"); }

void CComboBoxUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("arrowimage"))) {
    m_sArrowImage = pstrValue;
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("arrowwidth"))) {
    // Zero or a negative value selects the default, a square arrow area as wide as the control is
    // high.
    m_nArrowWidth = std::max(0, attr::ParseInt(pstrValue));
    Invalidate();
  } else {
    CComboUI::SetAttribute(pstrName, pstrValue);
  }
}

void CComboBoxUI::PaintText(HDC hDC) {
  // The text stops where the arrow starts.
  int arrow = m_nArrowWidth > 0 ? m_nArrowWidth : m_rcItem.bottom - m_rcItem.top;
  RECT saved = m_rcItem;
  // The base class draws inside m_rcItem, so that is narrowed for the call and then restored. For
  // a 120 by 24 box without an arrow width the text ends at 96. The max keeps a box narrower than
  // its arrow from turning inside out.
  m_rcItem.right = std::max(m_rcItem.left, m_rcItem.right - arrow);
  CComboUI::PaintText(hDC);
  m_rcItem = saved;
}

void CComboBoxUI::PaintStatusImage(HDC hDC) {
  // The state picture covers the whole face, so it has to be drawn before the arrow.
  CComboUI::PaintStatusImage(hDC);
  int arrow = m_nArrowWidth > 0 ? m_nArrowWidth : m_rcItem.bottom - m_rcItem.top;
  RECT rc = {std::max(m_rcItem.left, m_rcItem.right - arrow), m_rcItem.top, m_rcItem.right,
             m_rcItem.bottom};
  if (!m_sArrowImage.IsEmpty()) {
    if (CRenderEngine::DrawImageString(hDC, m_pManager, rc, m_rcPaint, m_sArrowImage)) return;
    // After a failed draw the triangle takes over, in this paint and in later ones.
    m_sArrowImage.Empty();
  }
  // Without a picture: a small solid triangle pointing down.
  int cx = (rc.left + rc.right) / 2;
  int cy = (rc.top + rc.bottom) / 2;
  DWORD c = IsEnabled() ? 0xFF606A78 : m_ListInfo.dwDisabledTextColor;
  for (int i = 0; i < 4; ++i) {
    // Each line is two pixels shorter than the one above: spans of 8, 6, 4 and 2, from cy - 2 down
    // to cy + 1.
    RECT line = {cx - 4 + i, cy - 2 + i, cx + 4 - i, cy - 2 + i};
    CRenderEngine::DrawLine(hDC, line, 1, c);
  }
}

}  // namespace DuiLib
