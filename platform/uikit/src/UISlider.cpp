/*
 * Turns a progress control into a slider: mouse and keyboard input become a value, and the value
 * becomes the thumb's place on the bar. GetThumbRect maps value to pixels and ValueFromPoint maps
 * pixels back, so the two must keep the same geometry. DoEvent drives both and stores results
 * through ChangeValue, which tells whether the value moved. m_uButtonState carries the hot, pushed
 * and captured flags between events and also picks the thumb image when painting. During a drag
 * listeners get "slidervaluechanging"; "valuechanged" follows on release, or at once for a key.
 */
#include <algorithm>
#include <cmath>

#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

CSliderUI::CSliderUI() { m_uTextStyle = DT_SINGLELINE | DT_CENTER; }

LPCTSTR CSliderUI::GetClass() const { return _T("SliderUI"); }

UINT CSliderUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_TABSTOP : 0; }

LPVOID CSliderUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("Slider"))) return static_cast<CSliderUI*>(this);
  return CProgressUI::GetInterface(pstrName);
}

void CSliderUI::SetEnabled(bool bEnable) {
  CProgressUI::SetEnabled(bEnable);
  // Dropping the captured flag also ends a drag in progress: the later button-up finds no capture
  // and sends no "valuechanged".
  if (!bEnable) m_uButtonState = 0;
}

int CSliderUI::GetChangeStep() { return m_nStep; }
// A step of at least 1 keeps the division in ValueFromPoint valid and lets the arrow keys move the
// value.
void CSliderUI::SetChangeStep(int step) { m_nStep = std::max(1, step); }

void CSliderUI::SetThumbSize(SIZE szXY) {
  m_szThumb.cx = std::max(0L, szXY.cx);
  m_szThumb.cy = std::max(0L, szXY.cy);
  Invalidate();
}

void CSliderUI::SetThumbImage(LPCTSTR pStrImage) {
  m_sThumbImage = pStrImage;
  Invalidate();
}
void CSliderUI::SetThumbHotImage(LPCTSTR pStrImage) {
  m_sThumbHotImage = pStrImage;
  Invalidate();
}
void CSliderUI::SetThumbPushedImage(LPCTSTR pStrImage) {
  m_sThumbPushedImage = pStrImage;
  Invalidate();
}

// A maximum below the minimum counts as equal to it, so the range is empty rather than inverted:
// min 10 and max 5 give 10.
int CSliderUI::EffectiveMax() const { return std::max<int>(m_nMin, m_nMax); }

int CSliderUI::Clamp(int nValue) const {
  return std::max<int>(m_nMin, std::min(EffectiveMax(), nValue));
}

// Clamped on reading, so a stored value outside the current range still yields a thumb on the bar.
int CSliderUI::GetValue() const { return Clamp(m_nValue); }

// Uses 64 bits because value times travel can exceed 32. With a bar 110 wide, a thumb 10 wide and
// a range of 0 to 100, travel is 100 and value 25 puts the thumb 25 pixels from the left. An empty
// range gives offset 0.
RECT CSliderUI::GetThumbRect() const {
  const long long mn = m_nMin, mx = EffectiveMax(), v = GetValue();
  const long long w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  RECT rc;
  if (m_bHorizontal) {
    const long long travel = std::max(0LL, w - m_szThumb.cx);
    const long long offset = mx > mn ? (v - mn) * travel / (mx - mn) : 0;
    rc.left = static_cast<LONG>(m_rcItem.left + offset);
    rc.top = static_cast<LONG>(m_rcItem.top + (h - m_szThumb.cy) / 2);
  } else {
    const long long travel = std::max(0LL, h - m_szThumb.cy);
    const long long offset = mx > mn ? (v - mn) * travel / (mx - mn) : 0;
    rc.left = static_cast<LONG>(m_rcItem.left + (w - m_szThumb.cx) / 2);
    // Vertical sliders grow upwards: the minimum rests on the bottom edge and the offset is
    // subtracted from there.
    rc.top = static_cast<LONG>(m_rcItem.bottom - m_szThumb.cy - offset);
  }
  rc.right = rc.left + m_szThumb.cx;
  rc.bottom = rc.top + m_szThumb.cy;
  return rc;
}

// Takes the point as the wanted middle of the thumb, hence the half thumb subtracted. A bar no
// longer than its thumb, or an empty range, gives the minimum.
int CSliderUI::ValueFromPoint(POINT pt) const {
  const long long mn = m_nMin, mx = EffectiveMax();
  long long pos, travel;
  if (m_bHorizontal) {
    pos = pt.x - m_rcItem.left - m_szThumb.cx / 2;
    travel = m_rcItem.right - m_rcItem.left - m_szThumb.cx;
  } else {
    pos = m_rcItem.bottom - pt.y - m_szThumb.cy / 2;
    travel = m_rcItem.bottom - m_rcItem.top - m_szThumb.cy;
  }
  if (travel <= 0 || mx <= mn || pos <= 0) return static_cast<int>(mn);
  // The far end always reaches the maximum, even when the range is no whole number of steps.
  if (pos >= travel) return static_cast<int>(mx);
  const double raw = static_cast<double>(pos) * static_cast<double>(mx - mn) / travel;
  // Rounds to the nearest step counted from the minimum. With range 0 to 11, step 3 and travel
  // 110, pos 50 gives raw 5, or 1.67 steps, so 2 steps and value 6. Pos 109 gives 10.9, so 4 steps
  // or 12, which the min cuts to 11.
  const long long steps = std::llround(raw / m_nStep);
  return static_cast<int>(std::min(mx, mn + steps * m_nStep));
}

// Returns true only when the clamped value differs from the current one; callers rely on that to
// send no notification for a move that changes nothing.
bool CSliderUI::ChangeValue(int nValue) {
  nValue = Clamp(nValue);
  if (nValue == GetValue()) return false;
  CProgressUI::SetValue(nValue);
  return true;
}

void CSliderUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent != NULL)
      m_pParent->DoEvent(event);
    else
      CProgressUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
      if (!IsEnabled()) return;
      // Lets button-up judge the press as a whole: dragging away and back to the same value sends
      // no "valuechanged".
      m_nValueAtPress = GetValue();
      RECT thumb = GetThumbRect();
      if (::PtInRect(&thumb, event.ptMouse)) {
        // Distance from the thumb's middle to the pointer. Mouse moves subtract it, so a thumb
        // grabbed near its edge doesn't jump.
        m_nGrabOffset = m_bHorizontal ? event.ptMouse.x - (thumb.left + thumb.right) / 2
                                      : event.ptMouse.y - (thumb.top + thumb.bottom) / 2;
      } else {
        // A press on the bar moves the thumb there and holds it.
        m_nGrabOffset = 0;
        if (ChangeValue(ValueFromPoint(event.ptMouse)) && m_pManager != NULL)
          m_pManager->SendNotify(this, _T("slidervaluechanging"));
      }
      m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
      Invalidate();
      return;
    }
    case UIEVENT_MOUSEMOVE: {
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        POINT pt = event.ptMouse;
        if (m_bHorizontal)
          pt.x -= m_nGrabOffset;
        else
          pt.y -= m_nGrabOffset;
        if (ChangeValue(ValueFromPoint(pt)) && m_pManager != NULL)
          m_pManager->SendNotify(this, _T("slidervaluechanging"));
        return;
      }
      RECT thumb = GetThumbRect();
      const bool hot = IsEnabled() && ::PtInRect(&thumb, event.ptMouse);
      if (hot != ((m_uButtonState & UISTATE_HOT) != 0)) {
        // The flag is known to be out of date here, so flipping it makes it match.
        m_uButtonState ^= UISTATE_HOT;
        Invalidate();
      }
      return;
    }
    case UIEVENT_BUTTONUP: {
      if ((m_uButtonState & UISTATE_CAPTURED) == 0) return;
      m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      Invalidate();
      if (GetValue() != m_nValueAtPress && m_pManager != NULL)
        m_pManager->SendNotify(this, _T("valuechanged"));
      return;
    }
    case UIEVENT_MOUSELEAVE:
      if ((m_uButtonState & UISTATE_HOT) != 0) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEENTER:
      return;
    case UIEVENT_KEYDOWN: {
      // During a drag keys go to the base class, so they can't shift the value under a held thumb.
      if (!IsEnabled() || (m_uButtonState & UISTATE_CAPTURED) != 0) break;
      const long long v = GetValue();
      // A page is a tenth of the range but at least one step: 0 to 100 with step 1 gives 10, 0 to
      // 50 with step 8 gives 8.
      const long long page =
          std::max<long long>(m_nStep, (static_cast<long long>(EffectiveMax()) - m_nMin) / 10);
      long long target;
      switch (event.chKey) {
        case VK_LEFT:
        case VK_DOWN:
          target = v - m_nStep;
          break;
        case VK_RIGHT:
        case VK_UP:
          target = v + m_nStep;
          break;
        case VK_NEXT:
          target = v - page;
          break;
        case VK_PRIOR:
          target = v + page;
          break;
        case VK_HOME:
          target = m_nMin;
          break;
        case VK_END:
          target = EffectiveMax();
          break;
        default:
          CProgressUI::DoEvent(event);
          return;
      }
      // Clamped before the cast, because v plus or minus a step can leave the int range.
      target = std::max<long long>(m_nMin, std::min<long long>(EffectiveMax(), target));
      if (ChangeValue(static_cast<int>(target)) && m_pManager != NULL)
        m_pManager->SendNotify(this, _T("valuechanged"));
      return;
    }
    default:
      break;
  }
  CProgressUI::DoEvent(event);
}

void CSliderUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("step"))) {
    SetChangeStep(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("thumbsize"))) {
    SetThumbSize(attr::ParseSize(pstrValue));
  } else if (attr::NameIs(pstrName, _T("thumbimage"))) {
    SetThumbImage(pstrValue);
  } else if (attr::NameIs(pstrName, _T("thumbhotimage"))) {
    SetThumbHotImage(pstrValue);
  } else if (attr::NameIs(pstrName, _T("thumbpushedimage"))) {
    SetThumbPushedImage(pstrValue);
  } else {
    CProgressUI::SetAttribute(pstrName, pstrValue);
  }
}

void CSliderUI::PaintStatusImage(HDC hDC) {
  const RECT thumb = GetThumbRect();
  if (!m_sForeImage.IsEmpty()) {
    // The filled part runs from the start of the bar to the middle of the thumb.
    RECT fill = m_rcItem;
    if (m_bHorizontal)
      fill.right = (thumb.left + thumb.right) / 2;
    else
      fill.top = (thumb.top + thumb.bottom) / 2;
    // The paint rectangle is narrowed for this one DrawImage call and then restored, since later
    // drawing needs the full one.
    RECT saved = m_rcPaint;
    if (::IntersectRect(&m_rcPaint, &saved, &fill)) {
      // Emptying the name of an image that failed to draw stops later paints from trying it again.
      if (!DrawImage(hDC, m_sForeImage)) m_sForeImage.Empty();
    }
    m_rcPaint = saved;
  }
  CDuiString* image = &m_sThumbImage;
  if ((m_uButtonState & UISTATE_PUSHED) != 0 && !m_sThumbPushedImage.IsEmpty())
    image = &m_sThumbPushedImage;
  else if ((m_uButtonState & UISTATE_HOT) != 0 && !m_sThumbHotImage.IsEmpty())
    image = &m_sThumbHotImage;
  if (image->IsEmpty() || thumb.right <= thumb.left || thumb.bottom <= thumb.top) return;
  CDuiString dest;
  // Coordinates are relative to the control: a bar at x 50 with its thumb from 75 to 85 gives 25
  // and 35.
  dest.Format(_T("dest='%d,%d,%d,%d'"), thumb.left - m_rcItem.left, thumb.top - m_rcItem.top,
              thumb.right - m_rcItem.left, thumb.bottom - m_rcItem.top);
  if (!DrawImage(hDC, *image, dest)) image->Empty();
}

}  // namespace DuiLib
