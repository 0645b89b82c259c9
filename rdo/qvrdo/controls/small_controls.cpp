/*
 * Implements several small controls, among them a list row and a clickable tile that reveal a part
 * while hovered, a tab layout that hosts another program's window, and a group box with a caption
 * set into its frame. Row and tile share one hover poll: entering starts a timer, and a tick that
 * finds the cursor outside ends the hover. The hosting layout keeps the foreign window in step
 * with its own position, visibility and selected page. The group box measures its caption in
 * PaintText, and PaintBorder uses that size to place the top line and its gap.
 */
#include "rdo/qvrdo/controls/small_controls.h"

#include <gdiplus.h>

#include <algorithm>

#include "rdo/qvrdo/controls/name_util.h"
#include "window_base/gdiplus_session.h"

namespace DuiLib {

using qvrdo_controls::NameIs;

namespace {

// The kit sends the leave only to the control under the mouse, and a button inside a row or
// tile keeps its own leave; so a hovered row also checks the cursor itself while it is hot.
constexpr UINT kHoverPollTimer = 0x51;
// This is roughly how long a highlight can linger after the cursor has left unnoticed.
constexpr UINT kHoverPollMs = 150;

// Inside while both the window's last mouse position and the cursor itself are over the
// control (the cursor may have left the window without a move inside it).
bool CursorInside(CControlUI* control) {
  // A control without a manager or a paint window counts as not hovered, which lets the caller end
  // its hover.
  CPaintManagerUI* pm = control->GetManager();
  if (pm == nullptr || pm->GetPaintWindow() == NULL) return false;
  RECT rc = control->GetPos();
  if (!::PtInRect(&rc, pm->GetMousePos())) return false;
  POINT pt;
  // If the cursor cannot be read, the window's last mouse position decides, and that was found
  // inside just above.
  if (!::GetCursorPos(&pt)) return true;
  ::ScreenToClient(pm->GetPaintWindow(), &pt);
  return ::PtInRect(&rc, pt) != FALSE;
}

// The flag belongs to the control and keeps a second enter from starting another timer. It takes
// the result of SetTimer, so after a failure the next enter tries again.
void StartHoverPoll(CControlUI* control, bool& running) {
  CPaintManagerUI* pm = control->GetManager();
  if (running || pm == nullptr) return;
  running = pm->SetTimer(control, kHoverPollTimer, kHoverPollMs);
}

// The flag is reset even when the control has no manager left to kill the timer with, so a later
// hover can start a new one.
void StopHoverPoll(CControlUI* control, bool& running) {
  if (!running) return;
  running = false;
  if (control->GetManager() != nullptr) control->GetManager()->KillTimer(control, kHoverPollTimer);
}

bool IsMouseEvent(const TEventUI& event) {
  return event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
}

}  // namespace

// ---------------------------------------------------------------- CListHotContainerElementUI

LPCTSTR CListHotContainerElementUI::GetClass() const { return _T("ListHotContainerElement"); }

LPVOID CListHotContainerElementUI::GetInterface(LPCTSTR pstrName) {
  if (NameIs(pstrName, _T("ListHotContainerElement")))
    return static_cast<CListHotContainerElementUI*>(this);
  return CListContainerElementUI::GetInterface(pstrName);
}

// Null is stored as an empty name, which turns ShowHotChild off.
void CListHotContainerElementUI::SetHotChildName(LPCTSTR pstrName) {
  m_sHotChildName = pstrName != nullptr ? pstrName : _T("");
}

// The child is looked up by name on each call, so no pointer to it can go stale. The row itself is
// refused as a match, because hiding it would take the whole row away.
void CListHotContainerElementUI::ShowHotChild(bool bShow) {
  if (m_sHotChildName.IsEmpty() || m_pManager == nullptr) return;
  CControlUI* child = m_pManager->FindSubControlByName(this, m_sHotChildName);
  if (child != nullptr && child != this) child->SetVisible(bShow);
}

void CListHotContainerElementUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kHoverPollTimer) {
    if (!CursorInside(this)) {
      StopHoverPoll(this, m_bHoverTimer);
      ShowHotChild(false);
      // The base gets a made-up leave so that it ends its hover as after a real one; the point far
      // off screen cannot fall inside the row. It goes straight to the base because this class has
      // already done its own part above.
      TEventUI leave = event;
      leave.Type = UIEVENT_MOUSELEAVE;
      leave.ptMouse = POINT{-32768, -32768};
      CListContainerElementUI::DoEvent(leave);
    }
    // The poll's ticks end here in either case and do not reach the base.
    return;
  }
  if (event.Type == UIEVENT_MOUSEENTER) {
    ShowHotChild(true);
    StartHoverPoll(this, m_bHoverTimer);
  } else if (event.Type == UIEVENT_MOUSELEAVE) {
    // Moving onto a control inside the row is no leave.
    if (!::PtInRect(&m_rcItem, event.ptMouse)) {
      ShowHotChild(false);
      StopHoverPoll(this, m_bHoverTimer);
    }
  }
  CListContainerElementUI::DoEvent(event);
}

// ---------------------------------------------------------------- CChildWndContainerUI

namespace {

// The child belongs to another program: a hung one must not hang this window.
void AskChildToClose(HWND child) {
  if (child == NULL || !::IsWindow(child)) return;
  // The call waits at most 2000 ms and gives up early on a hung window. Its outcome is not
  // examined, so the window may still exist afterwards.
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(child, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
}

// The keyboard goes to the child while its page shows in the active window.
void FocusChild(HWND child, HWND owner) {
  if (child == NULL || owner == NULL || !::IsWindowVisible(child)) return;
  // The keyboard is moved only if the owner is already active or in front; otherwise a page change
  // in the background would take the focus from the window the user is working in.
  if (::GetActiveWindow() != owner && ::GetForegroundWindow() != owner) return;
  ::SetFocus(child);
}

}  // namespace

// Destroying the control can block for up to the two seconds AskChildToClose allows.
CChildWndContainerUI::~CChildWndContainerUI() { AskChildToClose(m_hChildWnd); }

LPCTSTR CChildWndContainerUI::GetClass() const { return _T("ChildWindowUI"); }

LPVOID CChildWndContainerUI::GetInterface(LPCTSTR pstrName) {
  if (NameIs(pstrName, _T("ChildWndContainer"))) return static_cast<CChildWndContainerUI*>(this);
  if (NameIs(pstrName, _T("TabLayout"))) return static_cast<CTabLayoutUI*>(this);
  return CTabLayoutUI::GetInterface(pstrName);
}

void CChildWndContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CTabLayoutUI::SetPos(rc, bNeedInvalidate);
  // The window belongs to another program and can vanish at any moment, so the methods here test
  // the handle before moving, showing or focusing it. The coordinates fit because SetChildWindow
  // makes it a child of the paint window.
  if (m_hChildWnd != NULL && ::IsWindow(m_hChildWnd)) {
    ::MoveWindow(m_hChildWnd, m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left,
                 m_rcItem.bottom - m_rcItem.top, TRUE);
  }
}

void CChildWndContainerUI::SetVisible(bool bVisible) {
  CTabLayoutUI::SetVisible(bVisible);
  if (m_hChildWnd != NULL && ::IsWindow(m_hChildWnd)) {
    // IsVisible is asked instead of using bVisible, because the control can still be hidden
    // internally after being told to show. The window also stays hidden while a page other than
    // the first is selected.
    const bool shown = IsVisible() && m_bChildSelected;
    ::ShowWindow(m_hChildWnd, shown ? SW_SHOW : SW_HIDE);
    if (shown) FocusChild(m_hChildWnd, m_pManager != nullptr ? m_pManager->GetPaintWindow() : NULL);
  }
}

// While the first page is selected, focus meant for this control goes to the hosted window;
// otherwise the layout takes it as usual.
void CChildWndContainerUI::SetFocus() {
  if (m_hChildWnd != NULL && ::IsWindow(m_hChildWnd) && m_bChildSelected) {
    ::SetFocus(m_hChildWnd);
    return;
  }
  CTabLayoutUI::SetFocus();
}

void CChildWndContainerUI::SetInternVisible(bool bVisible) {
  CTabLayoutUI::SetInternVisible(bVisible);
  // Unlike SetVisible, this shows the window without activating it and leaves the keyboard where
  // it is.
  if (m_hChildWnd != NULL && ::IsWindow(m_hChildWnd))
    ::ShowWindow(m_hChildWnd, IsVisible() && m_bChildSelected ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool CChildWndContainerUI::SelectItem(int iIndex) {
  // Index 0 is the hosted window's page. The choice is remembered even without a window, since
  // SetVisible, SetInternVisible and SetFocus consult it later.
  m_bChildSelected = iIndex == 0;
  if (m_hChildWnd != NULL && ::IsWindow(m_hChildWnd))
    ::ShowWindow(m_hChildWnd, m_bChildSelected ? SW_SHOW : SW_HIDE);
  return CTabLayoutUI::SelectItem(iIndex);
}

void CChildWndContainerUI::CloseChildWindow() {
  AskChildToClose(m_hChildWnd);
  // The handle is dropped whether or not the window closed in time, so the destructor does not ask
  // a second time.
  m_hChildWnd = NULL;
}

// The result is true in every case and does not say that the window has really gone.
bool CChildWndContainerUI::CloseChildWindowAndConfirm() {
  CloseChildWindow();
  return true;
}

void CChildWndContainerUI::SetChildWindow(HWND hWnd) {
  // NULL is ignored and does not clear the held handle; CloseChildWindow does that.
  if (hWnd == NULL) return;
  m_hChildWnd = hWnd;
  if (m_pManager != nullptr && m_pManager->GetPaintWindow() != NULL)
    ::SetParent(hWnd, m_pManager->GetPaintWindow());
  // Positioned only after SetParent, because MoveWindow reads the coordinates relative to the
  // parent.
  SetPos(m_rcItem, false);
}

// ---------------------------------------------------------------- CPanelButtonUI

LPCTSTR CPanelButtonUI::GetClass() const { return _T("PanelButtonUI"); }

LPVOID CPanelButtonUI::GetInterface(LPCTSTR pstrName) {
  if (NameIs(pstrName, _T("PanelButton"))) return static_cast<CPanelButtonUI*>(this);
  if (NameIs(pstrName, _T("VerticalLayout"))) return static_cast<CVerticalLayoutUI*>(this);
  return CVerticalLayoutUI::GetInterface(pstrName);
}

UINT CPanelButtonUI::GetControlFlags() const {
  // Not a tab stop: a page of tiles must not start with one of them focused.
  return IsEnabled() ? UIFLAG_SETCURSOR : 0;
}

// The mouse release and the Space and Return keys both end up here, so "click" has a single
// source; nothing is sent when the base refuses.
bool CPanelButtonUI::Activate() {
  if (!CVerticalLayoutUI::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, _T("click"));
  return true;
}

void CPanelButtonUI::SetEnabled(bool bEnable) {
  CVerticalLayoutUI::SetEnabled(bEnable);
  // Clearing the state also drops a press in progress: without the captured bit, the release that
  // follows no longer clicks.
  if (!IsEnabled()) m_uButtonState = 0;
}

void CPanelButtonUI::EnterHot() {
  if (m_pHotChild != nullptr) m_pHotChild->SetVisible(true);
  if ((m_uButtonState & UISTATE_HOT) == 0) {
    m_uButtonState |= UISTATE_HOT;
    Invalidate();
  }
  StartHoverPoll(this, m_bHoverTimer);
}

void CPanelButtonUI::LeaveHot() {
  StopHoverPoll(this, m_bHoverTimer);
  if (m_pHotChild != nullptr) m_pHotChild->SetVisible(false);
  if ((m_uButtonState & UISTATE_HOT) != 0) {
    m_uButtonState &= ~UISTATE_HOT;
    Invalidate();
  }
}

void CPanelButtonUI::DoEvent(TEventUI& event) {
  // A tile that ignores the mouse hands mouse events to its parent, so the parent reacts as if the
  // tile were not there.
  if (!IsMouseEnabled() && IsMouseEvent(event)) {
    if (m_pParent != nullptr)
      m_pParent->DoEvent(event);
    else
      CVerticalLayoutUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      CVerticalLayoutUI::DoEvent(event);
      Invalidate();
      return;
    case UIEVENT_KEYDOWN:
      if (IsKeyboardEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
        Activate();
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
    // A double click counts as another press, so two quick clicks activate the tile twice.
    case UIEVENT_DBLCLICK:
      if (::PtInRect(&m_rcItem, event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // While the press is held, the pushed state follows the cursor out of the tile and back in;
      // the captured bit stays set, so returning before the release still clicks.
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        if (::PtInRect(&m_rcItem, event.ptMouse))
          m_uButtonState |= UISTATE_PUSHED;
        else
          m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        bool inside = ::PtInRect(&m_rcItem, event.ptMouse) != FALSE;
        // The hot child keeps its area to itself. With a tile 200 wide and a visible hot child
        // from x = 150 to 200, a release at 160 is no click on the tile, but one at 100 is.
        if (inside && m_pHotChild != nullptr && m_pHotChild->IsVisible()) {
          RECT hot = m_pHotChild->GetPos();
          if (::PtInRect(&hot, event.ptMouse)) inside = false;
        }
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        // Comes last, after the press has been ended, so the handler of "click" finds the tile at
        // rest.
        if (inside) Activate();
      }
      return;
    case UIEVENT_CONTEXTMENU:
      if (IsContextMenuUsed() && m_pManager != nullptr)
        m_pManager->SendNotify(this, _T("menu"), event.wParam, event.lParam);
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) EnterHot();
      return;
    case UIEVENT_MOUSELEAVE:
      // Moving onto a control inside the tile is no leave.
      if (!::PtInRect(&m_rcItem, event.ptMouse)) LeaveHot();
      return;
    case UIEVENT_TIMER:
      if (event.wParam == kHoverPollTimer) {
        if (!CursorInside(this)) LeaveHot();
        return;
      }
      break;
    case UIEVENT_SETCURSOR:
      ::SetCursor(::LoadCursor(NULL, IDC_HAND));
      return;
    default:
      break;
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CPanelButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (NameIs(pstrName, _T("normalimage"))) {
    m_sNormalImage = pstrValue;
    Invalidate();
  } else if (NameIs(pstrName, _T("hotimage"))) {
    m_sHotImage = pstrValue;
    Invalidate();
  }
  // The two image names are passed on to the base as well, not only stored here.
  CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void CPanelButtonUI::PaintStatusImage(HDC hDC) {
  // Focus and enabled state are read afresh at each paint, while the hot and pushed bits come from
  // the events.
  if (IsFocused())
    m_uButtonState |= UISTATE_FOCUSED;
  else
    m_uButtonState &= ~UISTATE_FOCUSED;
  if (!IsEnabled())
    m_uButtonState |= UISTATE_DISABLED;
  else
    m_uButtonState &= ~UISTATE_DISABLED;
  // An image that fails to draw is forgotten, so later paints do not try it again until the
  // attribute is set anew. The hot image is drawn over the normal one and is treated the same way.
  if (!m_sNormalImage.IsEmpty() && !DrawImage(hDC, m_sNormalImage)) m_sNormalImage.Empty();
  if ((m_uButtonState & UISTATE_HOT) != 0 && !m_sHotImage.IsEmpty() &&
      !DrawImage(hDC, m_sHotImage)) {
    m_sHotImage.Empty();
  }
}

// ---------------------------------------------------------------- CGroupBoxUI

LPCTSTR CGroupBoxUI::GetClass() const { return _T("GroupBoxUI"); }

LPVOID CGroupBoxUI::GetInterface(LPCTSTR pstrName) {
  if (NameIs(pstrName, _T("GroupBox"))) return static_cast<CGroupBoxUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

void CGroupBoxUI::SetTextColor(DWORD dwColor) {
  m_dwTextColor = dwColor;
  Invalidate();
}
void CGroupBoxUI::SetFont(int iFont) {
  m_iFont = iFont;
  Invalidate();
}
void CGroupBoxUI::SetShowHtml(bool bShow) {
  m_bShowHtml = bShow;
  Invalidate();
}

void CGroupBoxUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (NameIs(pstrName, _T("font"))) {
    SetFont(qvrdo_controls::ToInt(pstrValue));
  } else if (NameIs(pstrName, _T("textcolor"))) {
    SetTextColor(qvrdo_controls::ToHexColor(pstrValue));
  } else if (NameIs(pstrName, _T("showhtml"))) {
    SetShowHtml(NameIs(pstrValue, _T("true")));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CGroupBoxUI::PaintText(HDC hDC) {
  if (m_pManager == nullptr || !quenta::ui::EnsureGdiplus()) return;
  // Zero stands for "no colour set". The manager's default is then stored in the member, so a
  // later change of that default is not picked up.
  if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
  HFONT hFont = m_pManager->GetFont(m_iFont);
  CDuiString text = GetText();
  Gdiplus::Graphics g(hDC);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintSystemDefault);
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  Gdiplus::Font font(hDC, hFont);
  Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
  Gdiplus::SolidBrush brush(Gdiplus::Color(0xFE, static_cast<BYTE>(m_dwTextColor >> 16 & 0xFF),
                                           static_cast<BYTE>(m_dwTextColor >> 8 & 0xFF),
                                           static_cast<BYTE>(m_dwTextColor & 0xFF)));
  // The caption starts 20 pixels past the corner radius; TopEdgePieces relies on this offset when
  // it places the gap.
  const Gdiplus::REAL x = static_cast<Gdiplus::REAL>(m_rcItem.left + m_cxyBorderRound.cx + 20);
  Gdiplus::RectF layout(x, static_cast<Gdiplus::REAL>(m_rcItem.top),
                        std::max<Gdiplus::REAL>(0, m_rcItem.right - x),
                        static_cast<Gdiplus::REAL>(m_rcItem.bottom - m_rcItem.top));
  // Reset before the empty-text return, so that PaintBorder does not work with the size of an
  // earlier caption.
  m_nTextWidth = 0;
  m_nTextHeight = 0;
  if (text.IsEmpty()) return;
  Gdiplus::RectF bounds;
  if (g.MeasureString(text.GetData(), text.GetLength(), &font, layout, &format, &bounds) ==
      Gdiplus::Ok) {
    m_nTextWidth = static_cast<int>(bounds.Width + 0.5f);
    m_nTextHeight = static_cast<int>(bounds.Height + 0.5f);
  }
  g.DrawString(text.GetData(), text.GetLength(), &font, layout, &format, &brush);
}

// Gives the x positions of the two top line pieces, from out[0] to out[1] and from out[2] to
// out[3], with 5 pixels free on either side of the caption. For a frame from 0 to 300, radius 10
// and text width 60 they are 10 to 25 and 95 to 290, while the caption covers 30 to 90.
void CGroupBoxUI::TopEdgePieces(const RECT& rc, SIZE round, int textWidth, int out[4]) {
  out[0] = rc.left + round.cx;
  out[1] = rc.left + round.cx + 15;
  out[2] = rc.left + round.cx + textWidth + 25;
  out[3] = rc.right - round.cx;
}

void CGroupBoxUI::PaintBorder(HDC hDC) {
  if (m_nBorderSize <= 0) return;
  DWORD colour = m_dwBorderColor;
  if (IsColorHSL()) colour = CRenderEngine::AdjustColor(colour, 180, 100, 100);
  const int rx = m_cxyBorderRound.cx;
  const int ry = m_cxyBorderRound.cy;
  // The frame's box; its right and bottom lines lie inside the control.
  const int left = m_rcItem.left;
  const int right = m_rcItem.right - 1;
  const int bottom = m_rcItem.bottom - 1;
  // The top line runs through the middle of the caption: with a text height of 16 it lies 8 pixels
  // below the control's top.
  const int y0 = m_rcItem.top + m_nTextHeight / 2;
  const BYTE r = static_cast<BYTE>(colour >> 16 & 0xFF);
  const BYTE gr = static_cast<BYTE>(colour >> 8 & 0xFF);
  const BYTE b = static_cast<BYTE>(colour & 0xFF);
  // Only the corners need GDI+. If it cannot be started, they are left out and the straight lines
  // below are still drawn.
  if ((rx > 0 || ry > 0) && quenta::ui::EnsureGdiplus()) {
    Gdiplus::Graphics g(hDC);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::Pen pen(Gdiplus::Color(0xFF, r, gr, b), static_cast<Gdiplus::REAL>(m_nBorderSize));
    // DrawArc takes the box of the full ellipse, hence twice the radius.
    const int w = 2 * rx;
    const int h = 2 * ry;
    g.DrawArc(&pen, left, y0, w, h, 180, 90);
    g.DrawArc(&pen, right - w, y0, w, h, 270, 90);
    g.DrawArc(&pen, left, bottom - h, w, h, 90, 90);
    g.DrawArc(&pen, right - w, bottom - h, w, h, 0, 91);
  }
  HPEN pen = ::CreatePen(PS_INSIDEFRAME, m_nBorderSize, RGB(r, gr, b));
  // The former object is kept so it can be selected back at the end; a pen must not be deleted
  // while it is still selected into a device context.
  HGDIOBJ old = ::SelectObject(hDC, pen);
  auto line = [hDC](int x1, int y1, int x2, int y2) {
    ::MoveToEx(hDC, x1, y1, NULL);
    ::LineTo(hDC, x2, y2);
  };
  line(left, y0 + ry, left, bottom - ry);
  line(right, y0 + ry, right, bottom - ry);
  RECT frame = {left, y0, right, bottom};
  int top[4];
  TopEdgePieces(frame, m_cxyBorderRound, m_nTextWidth, top);
  line(top[0], y0, top[1], y0);
  // With a long caption the second piece would start beyond the right corner and be drawn
  // backwards, so it is left out. In a frame 300 wide with radius 10, text width 270 gives 305
  // against 290.
  if (top[2] < top[3]) line(top[2], y0, top[3], y0);
  line(left + rx, bottom, right - rx, bottom);
  ::SelectObject(hDC, old);
  ::DeleteObject(pen);
}

// ---------------------------------------------------------------- CRZImageUI

LPCTSTR CRZImageUI::GetClass() const { return _T("RZImageUI"); }

// Only these two names are answered; any other yields null without asking the base.
LPVOID CRZImageUI::GetInterface(LPCTSTR pstrName) {
  if (NameIs(pstrName, _T("RZImage")) || NameIs(pstrName, _T("Control")))
    return static_cast<CRZImageUI*>(this);
  return nullptr;
}

}  // namespace DuiLib
