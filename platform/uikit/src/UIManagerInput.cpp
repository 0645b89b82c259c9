// The paint manager's input side: mouse, keyboard and focus messages routed to controls as
// events, hover and press tracking, capture, tooltips, and the messages of native child windows
// reflected back to them. The window-level messages (paint, size, timers, clean-up) are in
// UIManager.cpp.
#include "platform/uikit/UIManager.h"

// These need windows.h first.
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace DuiLib {

// ---------------------------------------------------------------- focus

void CPaintManagerUI::SetFocus(CControlUI* pControl, bool bFocusWnd) {
  // The window must own the native keyboard focus for key messages to reach it, so it is fetched
  // here first, before the manager's own focus moves. It happens even when pControl is already
  // m_pFocus.
  if (bFocusWnd && pControl != NULL && m_hWndPaint != NULL && ::GetFocus() != m_hWndPaint) {
    ::SetFocus(m_hWndPaint);
  }
  if (pControl == m_pFocus) return;
  if (m_pFocus != NULL) {
    CControlUI* old = m_pFocus;
    // Cleared before the event goes out, so a handler that calls back into SetFocus finds no old
    // focus and the control is not told twice that it lost it.
    m_pFocus = nullptr;
    TEventUI event;
    event.Type = UIEVENT_KILLFOCUS;
    // The sender is the control about to gain the focus, not the one losing it; it is NULL when
    // the focus is only being dropped.
    event.pSender = pControl;
    event.dwTimestamp = ::GetTickCount();
    old->Event(event);
    SendNotify(old, _T("killfocus"));
  }
  // A hidden or disabled control, or one of another manager, is refused only after the old control
  // has lost the focus, so such a call ends with no focused control from here.
  if (pControl != NULL && pControl->GetManager() == this && pControl->IsVisible() &&
      pControl->IsEnabled()) {
    m_pFocus = pControl;
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = pControl;
    event.dwTimestamp = ::GetTickCount();
    pControl->Event(event);
    SendNotify(pControl, _T("setfocus"));
  }
}

// Records a control for focusing later instead of focusing it now: the current focus is dropped,
// the control and a flag are stored, and the root is asked to update. With NULL only the native
// focus moves to the window, and the control that had the focus keeps it.
void CPaintManagerUI::SetFocusNeeded(CControlUI* pControl) {
  if (m_hWndPaint != NULL) ::SetFocus(m_hWndPaint);
  if (pControl == NULL) return;
  if (m_pFocus != NULL) {
    SetFocus(NULL, false);
  }
  m_pFocusNeeded = pControl;
  m_bFocusNeeded = true;
  if (m_pRoot != NULL) m_pRoot->NeedUpdate();
}

// Callback for FindControl that collects instead of searching: each keyboard-enabled tab stop is
// appended to the vector passed in pData. It returns NULL even for a match, since a non-null
// result would end the walk at the first stop.
CControlUI* CALLBACK CPaintManagerUI::__FindControlFromTab(CControlUI* pThis, LPVOID pData) {
  auto* list = static_cast<std::vector<CControlUI*>*>(pData);
  if ((pThis->GetControlFlags() & UIFLAG_TABSTOP) != 0 && pThis->IsKeyboardEnabled()) {
    list->push_back(pThis);
  }
  return NULL;
}

bool CPaintManagerUI::SetNextTabControl(bool bForward) {
  if (m_pRoot == NULL) return false;
  std::vector<CControlUI*> stops;
  m_pRoot->FindControl(__FindControlFromTab, &stops,
                       UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
  if (stops.empty()) return false;
  int n = static_cast<int>(stops.size());
  // Stays -1 when nothing is focused or the focused control is not a tab stop; the walk then
  // starts at the first stop, or at the last one when going backward.
  int cur = -1;
  for (int i = 0; i < n; ++i) {
    if (stops[i] == m_pFocus) cur = i;
  }
  int next;
  // Wraps at both ends. With 4 stops, forward from 3 gives (3 + 1) % 4 = 0 and backward from 0
  // gives (0 - 1 + 4) % 4 = 3. Adding n matters because -1 % 4 is -1 in C++, which would index
  // before the vector.
  if (cur < 0)
    next = bForward ? 0 : n - 1;
  else
    next = bForward ? (cur + 1) % n : (cur - 1 + n) % n;
  SetFocus(stops[next]);
  return true;
}

// ---------------------------------------------------------------- capture

void CPaintManagerUI::SetCapture() {
  ::SetCapture(m_hWndPaint);
  // Mirrors the native capture so that button-up and cursor handling can test it cheaply.
  // WM_CAPTURECHANGED in DispatchInput clears it when another window takes the capture, so the two
  // stay in step.
  m_bMouseCapture = true;
}
void CPaintManagerUI::ReleaseCapture() {
  ::ReleaseCapture();
  m_bMouseCapture = false;
}
bool CPaintManagerUI::IsCaptured() const { return m_bMouseCapture; }

// ---------------------------------------------------------------- tooltips

void CPaintManagerUI::ShowToolTip(CControlUI* pControl) {
  if (m_hWndPaint == NULL) return;
  // Kept in a member because ti.lpszText points into this buffer while the messages below are
  // sent.
  m_sToolTipText = pControl->GetToolTip();
  // Moving to a control without a tip must also take down the tip of the previous one.
  if (m_sToolTipText.IsEmpty()) {
    HideToolTip();
    return;
  }
  TOOLINFO ti = {};
  ti.cbSize = sizeof(TOOLINFO);
  // Shown and hidden by the manager (hover, leave, click), placed under the mouse.
  ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = m_hWndPaint;
  // The hwnd and uId pair identifies the tool. Both are the paint window, so a single tool serves
  // all controls and only its text and rectangle change; HideToolTip has to pass the same pair to
  // reach it.
  ti.uId = reinterpret_cast<UINT_PTR>(m_hWndPaint);
  ti.hinst = GetInstance();
  ti.lpszText = const_cast<LPTSTR>(m_sToolTipText.GetData());
  ti.rect = pControl->GetPos();
  // The tooltip window is created on first use and the tool added once; later calls only update
  // that tool. If creation fails, m_tooltip stays empty and the next call tries again.
  if (!m_tooltip) {
    // ICC_TAB_CLASSES is the set that registers the tooltip class along with the tab control.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&icc);
    m_tooltip.reset(::CreateWindowEx(
        0, TOOLTIPS_CLASS, NULL, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWndPaint, NULL, GetInstance(), NULL));
    if (!m_tooltip) return;
    // Longer texts wrap at this width.
    ::SendMessage(m_tooltip.get(), TTM_SETMAXTIPWIDTH, 0, kToolTipMaxWidth);
    ::SendMessage(m_tooltip.get(), TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  } else {
    ::SendMessage(m_tooltip.get(), TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti));
  }
  // Stored in client coordinates, while TTM_TRACKPOSITION expects screen coordinates.
  POINT pt = m_ptLastMousePos;
  ::ClientToScreen(m_hWndPaint, &pt);
  // Below the cursor's arrow.
  ::SendMessage(m_tooltip.get(), TTM_TRACKPOSITION, 0, MAKELPARAM(pt.x, pt.y + 20));
  ::SendMessage(m_tooltip.get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

void CPaintManagerUI::HideToolTip() {
  // The handle can be non-null yet dead, because Windows destroys an owned popup together with its
  // owner.
  if (!m_tooltip || !::IsWindow(m_tooltip.get())) return;
  TOOLINFO ti = {};
  ti.cbSize = sizeof(TOOLINFO);
  ti.hwnd = m_hWndPaint;
  ti.uId = reinterpret_cast<UINT_PTR>(m_hWndPaint);
  ::SendMessage(m_tooltip.get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
}

// ---------------------------------------------------------------- messages

void CPaintManagerUI::FireEvent(CControlUI* pControl, int type, POINT pt, WPARAM wParam,
                                LPARAM lParam, TCHAR chKey) {
  if (pControl == NULL) return;
  TEventUI event;
  event.Type = type;
  event.pSender = pControl;
  event.ptMouse = pt;
  event.chKey = chKey;
  event.wParam = wParam;
  event.lParam = lParam;
  event.dwTimestamp = ::GetTickCount();
  // Modifiers are read from the keyboard state, not from wParam, as key messages carry no MK_
  // flags. GetKeyState sets the high bit for a pressed key, which makes the short negative. With
  // both keys down the result is 0x0008 | 0x0004 = 0x000C.
  WORD keys = 0;
  if (::GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (::GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  event.wKeyState = keys;
  pControl->Event(event);
}

// Sees a message ahead of normal dispatch: first the registered filters, then the Tab key. True
// means the message is consumed; lRes is written only when a filter consumed it.
bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  QUENTA_CHECK_OWNER_THREAD(m_ownerThread);
  // Iterates over a copy, because a filter may add or remove filters while it runs and that would
  // invalidate the iterators. Only pointers are copied, so a filter removed during the pass is
  // still called for this message.
  std::vector<IMessageFilterUI*> filters = m_aPreMessageFilters;
  for (IMessageFilterUI* f : filters) {
    bool bHandled = false;
    LRESULT r = f->MessageHandler(uMsg, wParam, lParam, bHandled);
    if (bHandled) {
      lRes = r;
      return true;
    }
  }
  // A focused rich edit that wants Return keeps its Tab key. In other cases the focus cues are
  // made visible before the move, so the user can see where the focus lands.
  if (uMsg == WM_KEYDOWN && wParam == VK_TAB) {
    // Tab and Shift+Tab walk the tab stops in document order.
    if (m_pFocus != NULL && (m_pFocus->GetControlFlags() & UIFLAG_WANTRETURN) != 0 &&
        m_pFocus->GetInterface(_T("RichEdit")) != NULL)
      return false;
    ::SendMessage(m_hWndPaint, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    // A non-negative state means Shift is up, which selects the forward direction. Tab counts as
    // consumed even when there is no stop to move to.
    SetNextTabControl(::GetKeyState(VK_SHIFT) >= 0);
    return true;
  }
  return false;
}

// Routes one message to its handler. True means lRes holds the answer; false leaves the message
// open to further handling, even though controls may already have received events for it.
bool CPaintManagerUI::DispatchInput(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  switch (uMsg) {
    case WM_CLOSE:
      EndInputOnClose();
      return false;
    case WM_MOUSEHOVER:
      OnMouseHover(wParam, lParam);
      return false;
    case WM_MOUSELEAVE:
      OnMouseLeave(wParam, lParam);
      return false;
    case WM_MOUSEMOVE:
      OnMouseMove(wParam, lParam);
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      OnMouseButton(uMsg, wParam, lParam);
      return false;
    case WM_CONTEXTMENU:
      return OnContextMenu(lParam, lRes);
    case WM_MOUSEWHEEL:
      return OnMouseWheel(wParam, lParam, lRes);
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
      OnKey(uMsg, wParam, lParam);
      return false;
    case WM_UPDATEUISTATE:
      // The focus rectangle comes or goes with the cues; Windows keeps the state itself.
      if (m_pFocus != NULL) m_pFocus->Invalidate();
      return false;
    case WM_SETCURSOR:
      return OnSetCursor(wParam, lParam, lRes);
    case WM_CAPTURECHANGED:
      // lParam is the window gaining the capture, NULL on a plain release. When it is the paint
      // window itself the capture is still ours, so the flag stays.
      if (reinterpret_cast<HWND>(lParam) != m_hWndPaint) m_bMouseCapture = false;
      return false;
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      return ReflectToChild(uMsg, wParam, lParam, lRes);
    default:
      return false;
  }
}

// FindControl can return a control that belongs to another manager; here that counts as no hit, so
// presses, menus and wheel turns do not act on it.
CControlUI* CPaintManagerUI::FindOwnControl(POINT pt) const {
  CControlUI* pControl = FindControl(pt);
  return pControl != NULL && pControl->GetManager() == this ? pControl : NULL;
}

// Hover and press states must not survive the window.
void CPaintManagerUI::EndInputOnClose() {
  POINT pt = m_ptLastMousePos;
  if (m_pEventHover != NULL) FireEvent(m_pEventHover, UIEVENT_MOUSELEAVE, pt, 0, 0);
  // Released away from every control: a press in progress never turns into a click.
  if (m_pEventClick != NULL)
    FireEvent(m_pEventClick, UIEVENT_BUTTONUP, POINT{-32768, -32768}, 0, 0);
  m_pEventHover = m_pEventClick = nullptr;
  // Runs last, so the focused control gets its killfocus after the hover and press have ended.
  SetFocus(NULL, false);
}

void CPaintManagerUI::OnMouseHover(WPARAM wParam, LPARAM lParam) {
  POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Windows ends hover tracking once it has sent WM_MOUSEHOVER. Clearing the flag makes the next
  // mouse move arm it again; otherwise no second tooltip would ever appear.
  m_bMouseTracking = false;
  CControlUI* pHover = FindControl(pt);
  if (pHover == NULL) return;
  FireEvent(pHover, UIEVENT_MOUSEHOVER, pt, wParam, lParam);
  ShowToolTip(pHover);
}

void CPaintManagerUI::OnMouseLeave(WPARAM wParam, LPARAM lParam) {
  HideToolTip();
  // Leaving the window cancels the tracking request, so it has to be armed again when the mouse
  // returns.
  m_bMouseTracking = false;
  if (m_pEventHover != NULL) {
    CControlUI* old = m_pEventHover;
    // Cleared before the event, so code run by the handler does not see a stale hover.
    m_pEventHover = nullptr;
    // WM_MOUSELEAVE carries no coordinates, so the last known position stands in for them.
    FireEvent(old, UIEVENT_MOUSELEAVE, m_ptLastMousePos, wParam, lParam);
  }
}

// Tracks hover and leave, moves the hover between controls (leave, then enter), and sends the
// move to the pressed control, else to the hovered one.
void CPaintManagerUI::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  // One request covers both hover and leave and is not repeated on each move; the flag holds until
  // either message arrives. The hover time is 400 ms.
  if (!m_bMouseTracking) {
    TRACKMOUSEEVENT tme = {};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_HOVER | TME_LEAVE;
    tme.hwndTrack = m_hWndPaint;
    tme.dwHoverTime = 400;
    ::TrackMouseEvent(&tme);
    m_bMouseTracking = true;
  }
  POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  m_ptLastMousePos = pt;
  CControlUI* pNewHover = FindControl(pt);
  // Over a control of another manager the hover stays as it was and no move is sent, not even to a
  // pressed control.
  if (pNewHover != NULL && pNewHover->GetManager() != this) return;
  if (pNewHover != m_pEventHover) {
    HideToolTip();
    CControlUI* old = m_pEventHover;
    // Updated before the leave event, since that handler may change the hover again. The test
    // below then skips the enter event if m_pEventHover no longer names this control.
    m_pEventHover = pNewHover;
    if (old != NULL) FireEvent(old, UIEVENT_MOUSELEAVE, pt, wParam, lParam);
    if (pNewHover != NULL && m_pEventHover == pNewHover) {
      FireEvent(pNewHover, UIEVENT_MOUSEENTER, pt, wParam, lParam);
    }
  }
  if (m_pEventClick != NULL)
    FireEvent(m_pEventClick, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
  else if (m_pEventHover != NULL)
    FireEvent(m_pEventHover, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
}

// A left press focuses the control and captures the mouse; its release goes to the control
// pressed, wherever it happens. The right button goes to the control under the mouse.
void CPaintManagerUI::OnMouseButton(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // These macros keep the sign. With the mouse captured, the pointer can be left of or above the
  // client area: a low word of 0xFFFB must read as -5, not 65531.
  POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (uMsg) {
    case WM_LBUTTONDOWN:
    // Windows sends the second press of a double click as WM_LBUTTONDBLCLK in place of
    // WM_LBUTTONDOWN, so it needs the same focus, press and capture steps; only the event type
    // differs.
    case WM_LBUTTONDBLCLK: {
      HideToolTip();
      ::SetFocus(m_hWndPaint);
      m_ptLastMousePos = pt;
      CControlUI* pControl = FindOwnControl(pt);
      if (pControl == NULL) return;
      // Set before the focus change, whose handlers can run arbitrary code; the check after
      // SetCapture relies on this field to tell whether the press still has a target.
      m_pEventClick = pControl;
      pControl->SetFocus();
      // Brings the release to this window even if the button comes up outside it.
      SetCapture();
      // The focus change may have removed the control.
      if (m_pEventClick != NULL) {
        FireEvent(m_pEventClick, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, pt,
                  wParam, lParam);
      }
      return;
    }
    case WM_LBUTTONUP: {
      m_ptLastMousePos = pt;
      // Releasing makes Windows send WM_CAPTURECHANGED at once; that handler leaves m_pEventClick
      // alone, so the press target survives to the lines below.
      if (m_bMouseCapture) ReleaseCapture();
      if (m_pEventClick == NULL) return;
      CControlUI* pClick = m_pEventClick;
      // Cleared before the event, so a click handler that runs its own message loop or starts
      // another press does not find the finished one.
      m_pEventClick = nullptr;
      FireEvent(pClick, UIEVENT_BUTTONUP, pt, wParam, lParam);
      return;
    }
    case WM_RBUTTONDOWN: {
      HideToolTip();
      ::SetFocus(m_hWndPaint);
      m_ptLastMousePos = pt;
      CControlUI* pControl = FindOwnControl(pt);
      if (pControl == NULL) return;
      // A right press moves the focus but takes no capture and leaves m_pEventClick unset, so its
      // release is matched by position alone.
      pControl->SetFocus();
      FireEvent(pControl, UIEVENT_RBUTTONDOWN, pt, wParam, lParam);
      return;
    }
    case WM_RBUTTONUP: {
      m_ptLastMousePos = pt;
      CControlUI* pControl = FindOwnControl(pt);
      if (pControl == NULL) return;
      FireEvent(pControl, UIEVENT_RBUTTONUP, pt, wParam, lParam);
      return;
    }
    default:
      return;
  }
}

// From the keyboard (-1, -1) the menu opens at the last mouse position.
bool CPaintManagerUI::OnContextMenu(LPARAM lParam, LRESULT& lRes) {
  POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (pt.x == -1 && pt.y == -1) {
    // Already in client coordinates, so it skips the conversion that the screen position in lParam
    // needs.
    pt = m_ptLastMousePos;
  } else {
    ::ScreenToClient(m_hWndPaint, &pt);
  }
  CControlUI* pControl = FindOwnControl(pt);
  if (pControl == NULL) return false;
  // wParam is replaced with the control's pointer, while lParam stays as received, in screen
  // coordinates or -1, -1; ptMouse holds the client position.
  FireEvent(pControl, UIEVENT_CONTEXTMENU, pt, reinterpret_cast<WPARAM>(pControl), lParam);
  lRes = 0;
  return true;
}

bool CPaintManagerUI::OnMouseWheel(WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  // Unlike the button and move messages, WM_MOUSEWHEEL gives screen coordinates.
  POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_hWndPaint, &pt);
  m_ptLastMousePos = pt;
  CControlUI* pControl = FindOwnControl(pt);
  if (pControl == NULL) return false;
  // HIWORD is unsigned, so the cast restores the sign: 0xFF88 becomes -120, a turn toward the
  // user, and is sent as SB_LINEDOWN. Only the direction is passed in the event's wParam, so a
  // delta of 240 still makes one SB_LINEUP event.
  int zDelta = static_cast<short>(HIWORD(wParam));
  FireEvent(pControl, UIEVENT_SCROLLWHEEL, pt, MAKELPARAM(zDelta < 0 ? SB_LINEDOWN : SB_LINEUP, 0),
            lParam);
  // The wheel scrolls one control only.
  lRes = 0;
  return true;
}

// Keys and characters go to the focused control; a key's release goes to the control that had
// the focus when it went down.
void CPaintManagerUI::OnKey(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Holds a character for WM_CHAR but a virtual key code for the key messages.
  const TCHAR chKey = static_cast<TCHAR>(wParam);
  switch (uMsg) {
    case WM_CHAR:
      if (m_pFocus == NULL) return;
      FireEvent(m_pFocus, UIEVENT_CHAR, m_ptLastMousePos, wParam, lParam, chKey);
      return;
    case WM_KEYDOWN:
      if (m_pFocus == NULL) return;
      // Remembered before the event, because the key-down handler may move the focus and the
      // release must still reach this control.
      m_pEventKey = m_pFocus;
      FireEvent(m_pFocus, UIEVENT_KEYDOWN, m_ptLastMousePos, wParam, lParam, chKey);
      return;
    case WM_SYSKEYDOWN:
      if (m_pFocus == NULL) return;
      FireEvent(m_pFocus, UIEVENT_SYSKEY, m_ptLastMousePos, wParam, lParam, chKey);
      return;
    case WM_KEYUP: {
      // A release with no recorded key-down is dropped, for example when the key was pressed while
      // nothing had the focus.
      if (m_pEventKey == NULL) return;
      CControlUI* p = m_pEventKey;
      m_pEventKey = nullptr;
      FireEvent(p, UIEVENT_KEYUP, m_ptLastMousePos, wParam, lParam, chKey);
      return;
    }
    default:
      return;
  }
}

// In the client area: while the mouse is captured the cursor stays; else a control that sets
// its own cursor does.
bool CPaintManagerUI::OnSetCursor(WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  // The low word is the hit-test code; borders, caption and the like keep their standard cursors.
  if (LOWORD(lParam) != HTCLIENT) return false;
  if (m_bMouseCapture) {
    lRes = TRUE;
    return true;
  }
  // WM_SETCURSOR carries no position, so the current one is read from the system.
  POINT pt;
  ::GetCursorPos(&pt);
  ::ScreenToClient(m_hWndPaint, &pt);
  CControlUI* pControl = FindControl(pt);
  if (pControl == NULL || (pControl->GetControlFlags() & UIFLAG_SETCURSOR) == 0) return false;
  FireEvent(pControl, UIEVENT_SETCURSOR, pt, wParam, lParam);
  // TRUE stops further cursor processing, which would otherwise put the class cursor back.
  lRes = TRUE;
  return true;
}

// Native child windows handle their own notifications and colour requests: the message goes
// back to the child that sent it as OCM_* (OCM__BASE + the message).
bool CPaintManagerUI::ReflectToChild(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  switch (uMsg) {
    case WM_NOTIFY: {
      LPNMHDR lpNMHDR = reinterpret_cast<LPNMHDR>(lParam);
      // A notification from the paint window itself is not reflected, as it would only come back
      // to the same window.
      if (lpNMHDR == NULL || lpNMHDR->hwndFrom == NULL || lpNMHDR->hwndFrom == m_hWndPaint) break;
      lRes = ::SendMessage(lpNMHDR->hwndFrom, OCM__BASE + uMsg, wParam, lParam);
      return true;
    }
    case WM_COMMAND: {
      // Menu and accelerator commands have a zero lParam, so there is no child to send them to.
      if (lParam == 0) break;
      HWND hWndChild = reinterpret_cast<HWND>(lParam);
      if (hWndChild == m_hWndPaint) break;
      // Sent synchronously with both parameters unchanged, so the child's answer becomes the
      // answer to the original message. WM_COMMAND 0x0111 arrives there as 0x2000 + 0x0111 =
      // 0x2111.
      lRes = ::SendMessage(hWndChild, OCM__BASE + uMsg, wParam, lParam);
      return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      if (lParam == 0) break;
      HWND hWndChild = reinterpret_cast<HWND>(lParam);
      if (hWndChild == m_hWndPaint) break;
      lRes = ::SendMessage(hWndChild, OCM__BASE + uMsg, wParam, lParam);
      // The answer is a brush handle. Zero means the child supplied none, so the request is
      // reported as unhandled and default colours can apply.
      if (lRes != 0) return true;
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace DuiLib
