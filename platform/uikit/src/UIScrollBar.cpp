// CScrollBarUI: geometry, input and painting of a container's scroll bar.
#include <algorithm>

#include "platform/uikit/UIContainer.h"
#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

namespace {

// The bar's own timer id (per control): repeats a held button or track press.
constexpr UINT kRepeatTimer = 10;
// Milliseconds per tick. With the six-tick delay below, a held press acts at once, again after
// about 300 ms, then about every 50 ms.
constexpr UINT kRepeatElapse = 50;
// Ticks of kRepeatElapse before a held press starts repeating.
constexpr int kRepeatDelayTicks = 6;

// The plain look of a bar without skin images.
constexpr DWORD kTrackColor = 0xFFF0F0F0;
// Buttons have only hot and pushed fills; in the normal and disabled states the track colour shows
// through behind the arrow.
constexpr DWORD kButtonHotColor = 0xFFDADADA;
constexpr DWORD kButtonPushedColor = 0xFFC0C0C0;
constexpr DWORD kThumbColor = 0xFFC1C1C1;
constexpr DWORD kThumbHotColor = 0xFFA8A8A8;
constexpr DWORD kThumbPushedColor = 0xFF787878;
constexpr DWORD kArrowColor = 0xFF606060;
constexpr DWORD kArrowDisabledColor = 0xFFB0B0B0;

// The order must match the Part values: SetAttribute stores a picture under the index found here,
// and PaintPart reads it back by Part.
const LPCTSTR kPartNames[] = {_T("bk"), _T("button1"), _T("button2"), _T("thumb"), _T("rail")};
// Same rule for the kState values, which form the second index of m_sImages.
const LPCTSTR kStateNames[] = {_T("normal"), _T("hot"), _T("pushed"), _T("disabled")};

// A filled triangle pointing up, down, left or right, centred in rc, drawn row by row.
void DrawArrow(HDC hDC, const RECT& rc, bool horizontal, bool forward, DWORD color) {
  int w = rc.right - rc.left;
  int h = rc.bottom - rc.top;
  // A 16 x 16 button gives 4 rows, of 1, 3, 5 and 7 pixels from tip to base. Tiny buttons still
  // get 2 rows.
  int size = std::max(2, std::min(w, h) / 4);  // rows from tip to base
  int cx = rc.left + w / 2;
  int cy = rc.top + h / 2;
  for (int i = 0; i < size; ++i) {
    RECT r;
    if (!horizontal) {
      // Row 0 is the tip. With cy = 8 and size = 4, a down arrow runs from y = 10 up to 7, and an
      // up arrow from 6 down to 9.
      int y = forward ? cy + size / 2 - i : cy - size / 2 + i;
      r = {cx - i, y, cx + i + 1, y + 1};
    } else {
      int x = forward ? cx + size / 2 - i : cx - size / 2 + i;
      r = {x, cy - i, x + 1, cy + i + 1};
    }
    CRenderEngine::DrawColor(hDC, r, color);
  }
}

}  // namespace

CScrollBarUI::CScrollBarUI() {}

LPCTSTR CScrollBarUI::GetClass() const { return _T("ScrollBarUI"); }

// The result is an LPVOID, so the cast fixes which type's address it holds: a caller must turn it
// back into CScrollBarUI* and nothing else.
LPVOID CScrollBarUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("ScrollBar"))) return static_cast<CScrollBarUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

CContainerUI* CScrollBarUI::GetOwner() const { return m_pOwner; }
// With a NULL owner the bar stands alone and moves its own position; otherwise scrolling is
// requested from the owner.
void CScrollBarUI::SetOwner(CContainerUI* pOwner) { m_pOwner = pOwner; }
bool CScrollBarUI::IsHorizontal() { return m_bHorizontal; }

void CScrollBarUI::SetHorizontal(bool bHorizontal) {
  if (m_bHorizontal == bHorizontal) return;
  m_bHorizontal = bHorizontal;
  UpdateParts();
  NeedParentUpdate();
}

int CScrollBarUI::GetScrollRange() const { return m_nRange; }

// The range is the largest scroll position, not the content length. Shrinking it pulls the
// position in as well: position 300 becomes 200 when the range drops from 500 to 200. The owner is
// not told.
void CScrollBarUI::SetScrollRange(int nRange) {
  nRange = std::max(0, nRange);
  if (m_nRange == nRange) return;
  m_nRange = nRange;
  m_nScrollPos = std::min(m_nScrollPos, m_nRange);
  UpdateParts();
  Invalidate();
}

int CScrollBarUI::GetScrollPos() const { return m_nScrollPos; }

// Moves only the bar's own position and thumb, without calling the owner. User input takes the
// other way, through ScrollBy.
void CScrollBarUI::SetScrollPos(int nPos) {
  nPos = std::max(0, std::min(nPos, m_nRange));
  if (m_nScrollPos == nPos) return;
  m_nScrollPos = nPos;
  UpdateParts();
  Invalidate();
}

int CScrollBarUI::GetLineSize() const { return m_nLineSize; }
// Zero is allowed and makes DoRepeat use its default step.
void CScrollBarUI::SetLineSize(int nSize) { m_nLineSize = std::max(0, nSize); }

void CScrollBarUI::SetShowButton1(bool bShow) {
  m_bShowButton1 = bShow;
  UpdateParts();
  Invalidate();
}

void CScrollBarUI::SetShowButton2(bool bShow) {
  m_bShowButton2 = bShow;
  UpdateParts();
  Invalidate();
}

// The base call comes first because UpdateParts works from the new m_rcItem.
void CScrollBarUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  UpdateParts();
}

// Derives the button and thumb rectangles from the bar's rectangle, orientation, range, position
// and button flags. It must run after a change to any of them, since hit testing, dragging and
// painting read the stored rectangles. It does not repaint; that is left to the caller.
void CScrollBarUI::UpdateParts() {
  const RECT& rc = m_rcItem;
  const int length = m_bHorizontal ? rc.right - rc.left : rc.bottom - rc.top;
  const int thickness = m_bHorizontal ? rc.bottom - rc.top : rc.right - rc.left;
  // A part from a to b along the bar, across its whole thickness.
  auto part = [&](int a, int b) {
    return m_bHorizontal ? RECT{rc.left + a, rc.top, rc.left + b, rc.bottom}
                         : RECT{rc.left, rc.top + a, rc.right, rc.top + b};
  };
  // Buttons are square until the bar gets too short: length 20 and thickness 16 give two buttons
  // of 10 and no track. A hidden button takes no length, so the track grows into its place.
  int b1 = m_bShowButton1 ? std::min(thickness, length / 2) : 0;
  int b2 = m_bShowButton2 ? std::min(thickness, length / 2) : 0;
  m_rcButton1 = part(0, b1);
  m_rcButton2 = part(length - b2, length);
  int track = length - b1 - b2;
  // An empty thumb is neither hit nor painted. Leaving here also keeps a zero range from becoming
  // the divisor of the offset below.
  if (m_nRange <= 0 || track <= 0) {
    m_rcThumb = RECT{};
    return;
  }
  // The thumb shows the share of the content in view (the bar is as long as the view).
  int thumb = ::MulDiv(track, length, length + m_nRange);
  // With length 200, thickness 16, both buttons and range 600, the track is 168 and the thumb 168
  // * 200 / 800 = 42. Range 6000 would give 5, which is raised to 16 so it can still be grabbed,
  // but never beyond the track.
  thumb = std::min(track, std::max(thumb, std::min(track, std::max(thickness, 8))));
  // Only the track left over by the thumb is travel. In the same example position 300 gives 126 *
  // 300 / 600 = 63, and position 600 puts the thumb against the second button.
  int offset = ::MulDiv(track - thumb, m_nScrollPos, m_nRange);
  m_rcThumb = part(b1 + offset, b1 + offset + thumb);
}

void CScrollBarUI::ScrollBy(int delta) {
  if (delta == 0) return;
  if (m_pOwner == NULL) {
    SetScrollPos(m_nScrollPos + delta);
    return;
  }
  // Starting from the owner's position keeps the other axis unchanged. The bar's own m_nScrollPos
  // is not touched on this path.
  SIZE pos = m_pOwner->GetScrollPos();
  if (m_bHorizontal)
    pos.cx = m_nScrollPos + delta;
  else
    pos.cy = m_nScrollPos + delta;
  m_pOwner->SetScrollPos(pos);
}

// Performs one step of the held press: called directly on the press, then from the timer.
void CScrollBarUI::DoRepeat() {
  int line = m_nLineSize;
  // An owner decides its own line step, so m_nLineSize counts only without one. Page steps leave
  // this switch and are handled below.
  if (m_pOwner != NULL) {
    switch (m_repeat) {
      case Repeat::kLineBack:
        m_bHorizontal ? m_pOwner->LineLeft() : m_pOwner->LineUp();
        return;
      case Repeat::kLineForward:
        m_bHorizontal ? m_pOwner->LineRight() : m_pOwner->LineDown();
        return;
      default:
        break;
    }
  }
  if (line <= 0) line = 20;
  switch (m_repeat) {
    case Repeat::kLineBack:
      ScrollBy(-line);
      break;
    case Repeat::kLineForward:
      ScrollBy(line);
      break;
    case Repeat::kPageBack:
    case Repeat::kPageForward: {
      // Stops once the thumb reaches the mouse.
      POINT pt = m_pManager != NULL ? m_pManager->GetMousePos() : POINT{-1, -1};
      bool back = m_repeat == Repeat::kPageBack;
      int mouse = m_bHorizontal ? pt.x : pt.y;
      int thumbStart = m_bHorizontal ? m_rcThumb.left : m_rcThumb.top;
      int thumbEnd = m_bHorizontal ? m_rcThumb.right : m_rcThumb.bottom;
      // The tick count is 0 on the press itself, so the first page step is not held back. Later
      // steps are skipped while the thumb has reached the mouse, but the timer runs on, so paging
      // resumes if the mouse moves further along.
      if (m_nRepeatTicks > 0 && (back ? mouse >= thumbStart : mouse < thumbEnd)) break;
      if (m_pOwner != NULL) {
        if (back)
          m_bHorizontal ? m_pOwner->PageLeft() : m_pOwner->PageUp();
        else
          m_bHorizontal ? m_pOwner->PageRight() : m_pOwner->PageDown();
      } else {
        // A page is the bar's length, at least 1 so that a bar without size still moves.
        int page = std::max(1, static_cast<int>(m_bHorizontal ? m_rcItem.right - m_rcItem.left
                                                              : m_rcItem.bottom - m_rcItem.top));
        ScrollBy(back ? -page : page);
      }
      break;
    }
    case Repeat::kNone:
      break;
  }
}

void CScrollBarUI::DoEvent(TEventUI& event) {
  // With the mouse disabled, mouse events go to the owner as if the bar were not there.
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pOwner != NULL)
      m_pOwner->DoEvent(event);
    else
      CControlUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      return;
    case UIEVENT_BUTTONDOWN:
    // A double click counts as another press, so fast clicking on a button loses no steps.
    case UIEVENT_DBLCLICK: {
      if (!IsEnabled()) return;
      POINT pt = event.ptMouse;
      // Must be reset before DoRepeat, which recognises the first step by a count of 0.
      m_nRepeatTicks = 0;
      if (::PtInRect(&m_rcButton1, pt)) {
        m_uButton1State |= UISTATE_PUSHED;
        m_repeat = Repeat::kLineBack;
      } else if (::PtInRect(&m_rcButton2, pt)) {
        m_uButton2State |= UISTATE_PUSHED;
        m_repeat = Repeat::kLineForward;
      } else if (::PtInRect(&m_rcThumb, pt)) {
        m_uThumbState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        // The drag is measured from this point and position rather than from the previous move, so
        // rounding errors do not add up.
        m_ptDragStart = pt;
        m_nDragStartPos = m_nScrollPos;
        m_repeat = Repeat::kNone;
      } else {
        int at = m_bHorizontal ? pt.x : pt.y;
        int thumbStart = m_bHorizontal ? m_rcThumb.left : m_rcThumb.top;
        m_repeat = at < thumbStart ? Repeat::kPageBack : Repeat::kPageForward;
      }
      if (m_repeat != Repeat::kNone) {
        DoRepeat();
        if (m_pManager != NULL) m_pManager->SetTimer(this, kRepeatTimer, kRepeatElapse);
      }
      Invalidate();
      return;
    }
    case UIEVENT_BUTTONUP:
      // Done without asking IsEnabled, so a bar disabled during a press does not stay pushed or
      // captured.
      m_uButton1State &= ~UISTATE_PUSHED;
      m_uButton2State &= ~UISTATE_PUSHED;
      m_uThumbState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      m_repeat = Repeat::kNone;
      if (m_pManager != NULL) m_pManager->KillTimer(this, kRepeatTimer);
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE: {
      POINT pt = event.ptMouse;
      if ((m_uThumbState & UISTATE_CAPTURED) != 0) {
        // A hidden button has an empty rectangle at its end of the bar, so the same subtraction
        // holds with or without buttons.
        int track = m_bHorizontal ? (m_rcButton2.left - m_rcButton1.right)
                                  : (m_rcButton2.top - m_rcButton1.bottom);
        int thumb =
            m_bHorizontal ? m_rcThumb.right - m_rcThumb.left : m_rcThumb.bottom - m_rcThumb.top;
        int free = track - thumb;
        // No travel means nothing to drag, and free is the divisor below. With range 600 and 126
        // pixels of travel, moving 21 pixels scrolls by 100.
        if (free > 0) {
          int moved = m_bHorizontal ? pt.x - m_ptDragStart.x : pt.y - m_ptDragStart.y;
          int target = m_nDragStartPos + ::MulDiv(moved, m_nRange, free);
          // The target is clamped first, then turned into a difference because ScrollBy adds the
          // current position again.
          ScrollBy(std::max(0, std::min(target, m_nRange)) - m_nScrollPos);
        }
        return;
      }
      UINT hot = ::PtInRect(&m_rcThumb, pt) ? UISTATE_HOT : 0;
      if ((m_uThumbState & UISTATE_HOT) != hot) {
        m_uThumbState = (m_uThumbState & ~UISTATE_HOT) | hot;
        Invalidate();
      }
      hot = ::PtInRect(&m_rcButton1, pt) ? UISTATE_HOT : 0;
      if ((m_uButton1State & UISTATE_HOT) != hot) {
        m_uButton1State = (m_uButton1State & ~UISTATE_HOT) | hot;
        Invalidate();
      }
      hot = ::PtInRect(&m_rcButton2, pt) ? UISTATE_HOT : 0;
      if ((m_uButton2State & UISTATE_HOT) != hot) {
        m_uButton2State = (m_uButton2State & ~UISTATE_HOT) | hot;
        Invalidate();
      }
      return;
    }
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uBarState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      // Only the hot flags go; pushed and captured stay, so a press or drag survives the mouse
      // leaving the bar.
      m_uBarState &= ~UISTATE_HOT;
      m_uThumbState &= ~UISTATE_HOT;
      m_uButton1State &= ~UISTATE_HOT;
      m_uButton2State &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_TIMER:
      if (event.wParam == kRepeatTimer) {
        // A tick that arrives with nothing held stops the timer.
        if (m_repeat == Repeat::kNone) {
          if (m_pManager != NULL) m_pManager->KillTimer(this, kRepeatTimer);
        } else if (++m_nRepeatTicks >= kRepeatDelayTicks) {
          DoRepeat();
        }
        return;
      }
      break;
    case UIEVENT_SCROLLWHEEL:
      if (m_pOwner != NULL) {
        m_pOwner->DoEvent(event);
        return;
      }
      break;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CScrollBarUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // "<part><state>image", for example "thumbhotimage".
  for (int p = 0; p < kPartCount; ++p) {
    if (!attr::NameStartsWith(pstrName, kPartNames[p])) continue;
    for (int s = 0; s < kStateCount; ++s) {
      CDuiString name = kPartNames[p];
      name += kStateNames[s];
      name += _T("image");
      if (!attr::NameIs(pstrName, name)) continue;
      m_sImages[p][s] = pstrValue;
      // One picture switches the whole bar to skinned painting, and clearing it later does not
      // switch back. Parts without a picture then draw nothing.
      if (pstrValue != NULL && *pstrValue != 0) m_bSkinned = true;
      Invalidate();
      return;
    }
  }
  if (attr::NameIs(pstrName, _T("hor"))) {
    SetHorizontal(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("linesize"))) {
    SetLineSize(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("range"))) {
    SetScrollRange(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("value"))) {
    // The value is clamped to the range in force at this moment, so "range" has to be set before
    // "value".
    SetScrollPos(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("showbutton1"))) {
    SetShowButton1(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("showbutton2"))) {
    SetShowButton2(attr::IsTrue(pstrValue));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CScrollBarUI::PaintPart(HDC hDC, Part part, const RECT& rc, UINT uState) {
  if (::IsRectEmpty(&rc)) return;
  int state = kStateNormal;
  if (!IsEnabled())
    state = kStateDisabled;
  else if ((uState & UISTATE_PUSHED) != 0)
    state = kStatePushed;
  else if ((uState & UISTATE_HOT) != 0)
    state = kStateHot;
  if (m_bSkinned) {
    // A pointer to the stored string, so that emptying it after a failed load lasts. A failed hot
    // picture therefore gives way to the normal one at the next paint.
    CDuiString* image = &m_sImages[part][state];
    if (image->IsEmpty()) image = &m_sImages[part][kStateNormal];
    if (image->IsEmpty()) return;
    // A picture that cannot be loaded is forgotten: the part stays empty.
    if (!CRenderEngine::DrawImageString(hDC, m_pManager, rc, m_rcPaint, *image)) image->Empty();
    return;
  }
  switch (part) {
    case kPartBk:
      CRenderEngine::DrawColor(hDC, rc, kTrackColor);
      break;
    case kPartButton1:
    case kPartButton2:
      if (state == kStatePushed)
        CRenderEngine::DrawColor(hDC, rc, kButtonPushedColor);
      else if (state == kStateHot)
        CRenderEngine::DrawColor(hDC, rc, kButtonHotColor);
      DrawArrow(hDC, rc, m_bHorizontal, part == kPartButton2,
                state == kStateDisabled ? kArrowDisabledColor : kArrowColor);
      break;
    case kPartThumb: {
      // Narrower than the bar, so the track shows on both sides.
      RECT r = rc;
      // A bar 16 pixels thick gets an inset of 3 on each side, leaving a thumb 10 pixels wide.
      int inset = std::max(
          1, static_cast<int>(m_bHorizontal ? rc.bottom - rc.top : rc.right - rc.left) / 5);
      if (m_bHorizontal)
        ::InflateRect(&r, 0, -inset);
      else
        ::InflateRect(&r, -inset, 0);
      DWORD color = state == kStatePushed ? kThumbPushedColor
                    : state == kStateHot  ? kThumbHotColor
                                          : kThumbColor;
      CRenderEngine::DrawColor(hDC, r, color);
      break;
    }
    // The rail has no plain look and appears only with a picture.
    default:
      break;
  }
}

void CScrollBarUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  // Besides skipping a bar outside the painted area, this sets m_rcPaint, which PaintPart hands to
  // the picture drawing.
  if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
  CControlUI::DoPaint(hDC, rcPaint);
  // Holding the thumb also shows the background as pushed.
  UINT barState = m_uBarState | ((m_uThumbState & UISTATE_PUSHED) != 0 ? UISTATE_PUSHED : 0);
  // Later parts cover earlier ones, so the background has to come first and the thumb before its
  // rail.
  PaintPart(hDC, kPartBk, m_rcItem, barState);
  if (m_bShowButton1) PaintPart(hDC, kPartButton1, m_rcButton1, m_uButton1State);
  if (m_bShowButton2) PaintPart(hDC, kPartButton2, m_rcButton2, m_uButton2State);
  PaintPart(hDC, kPartThumb, m_rcThumb, m_uThumbState);
  // The rail is the grip drawn over the middle of the thumb.
  PaintPart(hDC, kPartRail, m_rcThumb, m_uThumbState);
}

}  // namespace DuiLib
