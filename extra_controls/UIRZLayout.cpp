/*
 * Gives two container layouts a separator band that the mouse can drag, plus state images. The
 * work sits in free functions that take the control, its RZSplitState and an axis flag; the two
 * classes forward to them with false for horizontal and true for vertical. A press inside the band
 * starts a drag and seeds newPos, each move sends it through RZSplitDragStep and stores the length
 * as the fixed size, and the release applies newPos and asks the parent for a new layout.
 * UISTATE_CAPTURED marks a running drag, and newPos counts only while it is set.
 */
#include "extra_controls/UIRZLayout.h"

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

namespace {

constexpr DWORD kPreviewColor = 0xAA000000;

// Cuts the rectangle down to the band at the edge chosen by the sign of sep. For a vertical layout
// from y 0 to 100, sep 5 gives 95 to 100 and sep -5 gives 0 to 5. With sep 0 the band is empty, so
// no point can hit it.
RECT ThumbRect(RECT rc, int sep, bool vertical) {
  if (vertical) {
    if (sep >= 0) {
      rc.top = rc.bottom - sep;
    } else {
      // sep is negative here, so subtracting it moves the edge inwards by its size.
      rc.bottom = rc.top - sep;
    }
    return rc;
  }
  if (sep >= 0) {
    rc.left = rc.right - sep;
  } else {
    rc.right = rc.left - sep;
  }
  return rc;
}

// Outside a drag newPos is left over from an earlier one, so bUseNew has an effect only while the
// capture bit is set. In a vertical layout the band is then cut to the rectangle: with height 6
// and sep 10 it would start 4 above the top, and is limited to the 6 that exist.
RECT SplitThumb(const RZSplitState& st, const RECT& own, bool bUseNew, bool vertical) {
  RECT base = (bUseNew && (st.buttonState & UISTATE_CAPTURED) != 0) ? st.newPos : own;
  RECT band = ThumbRect(base, st.sep, vertical);
  if (vertical) {
    if (band.top < base.top) band.top = base.top;
    if (band.bottom > base.bottom) band.bottom = base.bottom;
  }
  return band;
}

// The kit asks a control for the cursor only when it says it sets one.
UINT SplitFlags(const CControlUI* self, const RZSplitState& st) {
  return self->IsEnabled() && st.sep != 0 ? UIFLAG_SETCURSOR : 0;
}

// Draws an image over the control; forgets a description that cannot be drawn.
bool DrawOrForget(CControlUI* self, HDC hDC, CDuiString& image) {
  if (image.IsEmpty()) return false;
  if (self->DrawImage(hDC, image)) return true;
  // Later paints skip the image without trying to load it again. The setting itself is gone, so
  // its getter returns an empty string until an image is set anew.
  image.Empty();
  return false;
}

void PaintSplitImages(CControlUI* self, HDC hDC, RZSplitState& st) {
  // Focus and enabled state are read afresh at each paint, so no event has to keep these two bits
  // current. The capture and hot bits are left alone, because the event handlers own them.
  if (self->IsFocused())
    st.buttonState |= UISTATE_FOCUSED;
  else
    st.buttonState &= ~UISTATE_FOCUSED;
  if (!self->IsEnabled())
    st.buttonState |= UISTATE_DISABLED;
  else
    st.buttonState &= ~UISTATE_DISABLED;
  // One image at most is picked, in the order disabled, pushed, hot, focused. A layout that is
  // both hot and focused therefore tries the hot image and not the focused one.
  CDuiString* picked = nullptr;
  if ((st.buttonState & UISTATE_DISABLED) != 0)
    picked = &st.disabledImage;
  else if ((st.buttonState & UISTATE_PUSHED) != 0)
    picked = &st.pushedImage;
  else if ((st.buttonState & UISTATE_HOT) != 0)
    picked = &st.hotImage;
  else if ((st.buttonState & UISTATE_FOCUSED) != 0)
    picked = &st.focusedImage;
  // A state whose image is unset or fails to draw falls back to the normal image.
  if (picked != nullptr && DrawOrForget(self, hDC, *picked)) return;
  DrawOrForget(self, hDC, st.normalImage);
}

void PaintPreview(HDC hDC, const RZSplitState& st, const RECT& own, bool vertical) {
  if ((st.buttonState & UISTATE_CAPTURED) == 0 || st.immediate) return;
  CRenderEngine::DrawColor(hDC, SplitThumb(st, own, true, vertical), kPreviewColor);
}

// Steps 2 to 6 of the drag; false when the event is the container's.
// `fixed` is the layout's fixed size, set without a new layout of the parent: with a preview
// the layout keeps its place until the button is released.
bool SplitEvent(CContainerUI* self, RZSplitState& st, TEventUI& event, bool vertical, SIZE* fixed) {
  // Without a separator every event goes to the container, whatever the drag state says.
  if (st.sep == 0) return false;
  CPaintManagerUI* pm = self->GetManager();
  const bool captured = (st.buttonState & UISTATE_CAPTURED) != 0;
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (!self->IsEnabled()) return false;
      {
        // The hit test uses the layout's real rectangle, as no drag position exists yet.
        RECT band = SplitThumb(st, self->GetPos(), false, vertical);
        if (!::PtInRect(&band, event.ptMouse)) return false;
      }
      st.buttonState |= UISTATE_CAPTURED;
      st.lastMouse = event.ptMouse;
      // The steps add mouse deltas to newPos, so it has to start from the current position. It
      // also makes a press and release without movement put the layout back where it was.
      st.newPos = self->GetPos();
      // The preview is drawn by DoPostPaint, which the manager has to be told to call. An
      // immediate drag needs no registration, and without a manager the drag runs with no preview.
      if (!st.immediate && pm != nullptr) pm->AddPostPaint(self);
      return true;
    case UIEVENT_BUTTONUP:
      if (!captured) return false;
      // With the bit cleared PaintPreview draws nothing and SplitThumb stops using newPos. The
      // rectangle itself is still intact for the SetPos that follows.
      st.buttonState &= ~UISTATE_CAPTURED;
      self->SetPos(st.newPos);
      if (!st.immediate && pm != nullptr) pm->RemovePostPaint(self);
      // The fixed size was already stored during the moves; this lets the parent arrange the
      // neighbours around it.
      self->NeedParentUpdate();
      return true;
    case UIEVENT_MOUSEMOVE: {
      if (!captured) return false;
      const LONG mouse = vertical ? event.ptMouse.y : event.ptMouse.x;
      const LONG delta = mouse - (vertical ? st.lastMouse.y : st.lastMouse.x);
      // Updated even when the step is then ignored, so a delta covers just the distance since the
      // previous move event.
      st.lastMouse = event.ptMouse;
      // Must be taken before the step changes newPos, or the place where the preview was last
      // drawn could not be repainted.
      RECT oldBand = SplitThumb(st, self->GetPos(), true, vertical);
      bool moved = vertical
                       ? RZSplitDragStep(st.sep, mouse, delta, self->GetMinHeight(),
                                         self->GetMaxHeight(), &st.newPos.top, &st.newPos.bottom)
                       : RZSplitDragStep(st.sep, mouse, delta, self->GetMinWidth(),
                                         self->GetMaxWidth(), &st.newPos.left, &st.newPos.right);
      // An ignored step is still reported as handled, so the container sees no mouse moves during
      // a drag.
      if (!moved) return true;
      if (vertical)
        fixed->cy = st.newPos.bottom - st.newPos.top;
      else
        fixed->cx = st.newPos.right - st.newPos.left;
      if (st.immediate) {
        self->SetPos(st.newPos);
        self->NeedParentUpdate();
      } else if (pm != nullptr) {
        RECT newBand = SplitThumb(st, self->GetPos(), true, vertical);
        RECT ownBand = SplitThumb(st, self->GetPos(), false, vertical);
        // Repaints where the preview was, where it is now, and the band at the layout's unmoved
        // edge.
        pm->Invalidate(oldBand);
        pm->Invalidate(newBand);
        pm->Invalidate(ownBand);
      }
      return true;
    }
    case UIEVENT_SETCURSOR: {
      if (!self->IsEnabled()) return false;
      // Tests the real band, not the preview, so the cursor changes where a press would start a
      // drag.
      RECT band = SplitThumb(st, self->GetPos(), false, vertical);
      if (!::PtInRect(&band, event.ptMouse)) return false;
      ::SetCursor(::LoadCursor(NULL, vertical ? IDC_SIZENS : IDC_SIZEWE));
      return true;
    }
    default:
      return false;
  }
}

// Returns true when the attribute was taken, and false to make the caller try the base class.
// sepName is the one name that differs between the layouts. Every attribute stored here shares the
// repaint at the end.
bool SplitAttribute(CControlUI* self, RZSplitState& st, LPCTSTR name, LPCTSTR value,
                    LPCTSTR sepName) {
  if (extra::NameIs(name, sepName)) {
    st.sep = extra::ParseInt(value);
  } else if (extra::NameIs(name, L"sepimm")) {
    return false;  // the caller's setter handles the preview
  } else if (extra::NameIs(name, L"normalimage")) {
    st.normalImage = value;
  } else if (extra::NameIs(name, L"hotimage")) {
    st.hotImage = value;
  } else if (extra::NameIs(name, L"pushedimage")) {
    st.pushedImage = value;
  } else if (extra::NameIs(name, L"focusedimage")) {
    st.focusedImage = value;
  } else if (extra::NameIs(name, L"disabledimage")) {
    st.disabledImage = value;
  } else {
    return false;
  }
  self->Invalidate();
  return true;
}

void SetImmediate(CControlUI* self, RZSplitState& st, bool immediate) {
  if (st.immediate == immediate) return;
  st.immediate = immediate;
  // Turning it on during a drag takes the preview away.
  if (immediate && (st.buttonState & UISTATE_CAPTURED) != 0 && self->GetManager() != nullptr)
    self->GetManager()->RemovePostPaint(self);
}

void SetImage(CControlUI* self, CDuiString& image, LPCTSTR value) {
  image = value;
  self->Invalidate();
}

// A copy takes the settings, never the drag under way.
void CopySplit(RZSplitState& to, const RZSplitState& from) {
  to.sep = from.sep;
  to.immediate = from.immediate;
  to.normalImage = from.normalImage;
  to.hotImage = from.hotImage;
  to.pushedImage = from.pushedImage;
  to.focusedImage = from.focusedImage;
  to.disabledImage = from.disabledImage;
}

// Has to run before the control goes away or takes other settings, since the manager would
// otherwise keep a registration for a drag that no longer exists. It clears the whole state, the
// hot bit included.
void DropPreview(CControlUI* self, RZSplitState& st) {
  if ((st.buttonState & UISTATE_CAPTURED) != 0 && self->GetManager() != nullptr)
    self->GetManager()->RemovePostPaint(self);
  st.buttonState = 0;
}

}  // namespace

// Works on copies of the edges and writes them back at the end. With sep 5, edges 0 and 100,
// limits 50 and 200, a pointer at 98 after a move of 3 gives edges 0 and 103. A move of 150 to 248
// would make the length 250, so it is cut to 200.
bool RZSplitDragStep(int sep, LONG mouse, LONG delta, int minLen, int maxLen, LONG* lo, LONG* hi) {
  if (sep == 0 || delta == 0) return false;
  LONG newLo = *lo;
  LONG newHi = *hi;
  if (sep > 0) {
    // The pointer can run past an edge that a limit has stopped. With hi held at 200 and the
    // pointer coming back from 248, steps are ignored while it is still beyond 200. In the same
    // way a growing step is ignored while the pointer is short of the band.
    if (delta > 0 && mouse < *hi - sep) return false;
    if (delta < 0 && mouse > *hi) return false;
    newHi += delta;
  } else {
    if (delta > 0 && mouse < *lo) return false;
    // The mirrored case: the band runs from lo to lo - sep, which lies to the right of or below lo
    // because sep is negative.
    if (delta < 0 && mouse > *lo - sep) return false;
    newLo += delta;
  }
  const LONG current = *hi - *lo;
  LONG length = newHi - newLo;
  if (length <= minLen) {
    // A layout already at or under the minimum is not moved, so the caller does no needless
    // resize. The maximum is treated alike below.
    if (current <= minLen) return false;
    length = minLen;
  } else if (length >= maxLen) {
    if (current >= maxLen) return false;
    length = maxLen;
  }
  // The edge opposite the separator stays put, and the moving one is rebuilt from it with the
  // limited length.
  if (sep > 0)
    newHi = newLo + length;
  else
    newLo = newHi - length;
  *lo = newLo;
  *hi = newHi;
  return true;
}

// ---------------------------------------------------------------- horizontal

CRZHorizontalLayoutUI::CRZHorizontalLayoutUI(const CRZHorizontalLayoutUI& other) : CContainerUI() {
  CopyContainerSettings(other);
  CopySplit(m_split, other.m_split);
}

CRZHorizontalLayoutUI& CRZHorizontalLayoutUI::operator=(const CRZHorizontalLayoutUI& other) {
  if (this == &other) return *this;
  // Ends this layout's own drag first; CopySplit would leave the capture bit and the preview
  // registration as they are.
  DropPreview(this, m_split);
  CopyContainerSettings(other);
  CopySplit(m_split, other.m_split);
  NeedParentUpdate();
  return *this;
}

CRZHorizontalLayoutUI::CRZHorizontalLayoutUI() = default;

CRZHorizontalLayoutUI::~CRZHorizontalLayoutUI() { DropPreview(this, m_split); }

LPCTSTR CRZHorizontalLayoutUI::GetClass() const { return L"RZHorizontalLayoutUI"; }

LPVOID CRZHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"RZHorizontalLayout"))
    return static_cast<CRZHorizontalLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CRZHorizontalLayoutUI::GetControlFlags() const { return SplitFlags(this, m_split); }

void CRZHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  SetPosAsBox(rc, bNeedInvalidate, false);
}

void CRZHorizontalLayoutUI::DoEvent(TEventUI& event) {
  // Handled ahead of the split logic, which returns false for both events, so the container still
  // receives them.
  if (IsEnabled() && event.Type == UIEVENT_MOUSEENTER) {
    m_split.buttonState |= UISTATE_HOT;
    Invalidate();
  } else if (IsEnabled() && event.Type == UIEVENT_MOUSELEAVE) {
    m_split.buttonState &= ~UISTATE_HOT;
    Invalidate();
  }
  // The address of m_cxyFixed lets the free function store the dragged width directly.
  if (SplitEvent(this, m_split, event, false, &m_cxyFixed)) return;
  CContainerUI::DoEvent(event);
}

// The immediate mode goes through its setter because a running preview may have to be removed. The
// separator width and image names are taken next, and the rest reaches the container.
void CRZHorizontalLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"sepimm")) {
    SetSepImmMode(extra::IsTrue(pstrValue));
  } else if (!SplitAttribute(this, m_split, pstrName, pstrValue, L"sepwidth")) {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

void CRZHorizontalLayoutUI::PaintStatusImage(HDC hDC) { PaintSplitImages(this, hDC, m_split); }

void CRZHorizontalLayoutUI::DoPostPaint(HDC hDC, const RECT&) {
  PaintPreview(hDC, m_split, m_rcItem, false);
}

// Stores the value without a repaint, unlike the "sepwidth" attribute.
void CRZHorizontalLayoutUI::SetSepWidth(int iWidth) { m_split.sep = iWidth; }
int CRZHorizontalLayoutUI::GetSepWidth() const { return m_split.sep; }
void CRZHorizontalLayoutUI::SetSepImmMode(bool bImmediately) {
  SetImmediate(this, m_split, bImmediately);
}
bool CRZHorizontalLayoutUI::IsSepImmMode() const { return m_split.immediate; }
void CRZHorizontalLayoutUI::SetNormalImage(LPCTSTR p) { SetImage(this, m_split.normalImage, p); }
// The pointer refers to the stored string, so it should not be kept across a new setting or a
// paint, which may empty the string.
LPCTSTR CRZHorizontalLayoutUI::GetNormalImage() const { return m_split.normalImage; }
void CRZHorizontalLayoutUI::SetHotImage(LPCTSTR p) { SetImage(this, m_split.hotImage, p); }
LPCTSTR CRZHorizontalLayoutUI::GetHotImage() const { return m_split.hotImage; }
void CRZHorizontalLayoutUI::SetPushedImage(LPCTSTR p) { SetImage(this, m_split.pushedImage, p); }
LPCTSTR CRZHorizontalLayoutUI::GetPushedImage() const { return m_split.pushedImage; }
void CRZHorizontalLayoutUI::SetFocusedImage(LPCTSTR p) { SetImage(this, m_split.focusedImage, p); }
LPCTSTR CRZHorizontalLayoutUI::GetFocusedImage() const { return m_split.focusedImage; }
void CRZHorizontalLayoutUI::SetDisabledImage(LPCTSTR p) {
  SetImage(this, m_split.disabledImage, p);
}
LPCTSTR CRZHorizontalLayoutUI::GetDisabledImage() const { return m_split.disabledImage; }

RECT CRZHorizontalLayoutUI::GetThumbRect(bool bUseNew) const {
  return SplitThumb(m_split, m_rcItem, bUseNew, false);
}

// ---------------------------------------------------------------- vertical

CRZVerticalLayoutUI::CRZVerticalLayoutUI(const CRZVerticalLayoutUI& other) : CContainerUI() {
  CopyContainerSettings(other);
  CopySplit(m_split, other.m_split);
}

CRZVerticalLayoutUI& CRZVerticalLayoutUI::operator=(const CRZVerticalLayoutUI& other) {
  if (this == &other) return *this;
  DropPreview(this, m_split);
  CopyContainerSettings(other);
  CopySplit(m_split, other.m_split);
  NeedParentUpdate();
  return *this;
}

CRZVerticalLayoutUI::CRZVerticalLayoutUI() = default;

CRZVerticalLayoutUI::~CRZVerticalLayoutUI() { DropPreview(this, m_split); }

LPCTSTR CRZVerticalLayoutUI::GetClass() const { return L"RZVerticalLayoutUI"; }

LPVOID CRZVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"RZVerticalLayout")) return static_cast<CRZVerticalLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CRZVerticalLayoutUI::GetControlFlags() const { return SplitFlags(this, m_split); }

void CRZVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  SetPosAsBox(rc, bNeedInvalidate, true);
}

void CRZVerticalLayoutUI::DoEvent(TEventUI& event) {
  // The same drag along y: the height goes into m_cxyFixed.cy and the width stays untouched.
  if (SplitEvent(this, m_split, event, true, &m_cxyFixed)) return;
  CContainerUI::DoEvent(event);
}

// Takes "sepheight" where the horizontal layout takes "sepwidth"; that other name is passed to the
// container here.
void CRZVerticalLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"sepimm")) {
    SetSepImmMode(extra::IsTrue(pstrValue));
  } else if (!SplitAttribute(this, m_split, pstrName, pstrValue, L"sepheight")) {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

void CRZVerticalLayoutUI::PaintStatusImage(HDC hDC) { PaintSplitImages(this, hDC, m_split); }

void CRZVerticalLayoutUI::DoPostPaint(HDC hDC, const RECT&) {
  PaintPreview(hDC, m_split, m_rcItem, true);
}

void CRZVerticalLayoutUI::SetSepHeight(int iHeight) { m_split.sep = iHeight; }
int CRZVerticalLayoutUI::GetSepHeight() const { return m_split.sep; }
void CRZVerticalLayoutUI::SetSepImmMode(bool bImmediately) {
  SetImmediate(this, m_split, bImmediately);
}
bool CRZVerticalLayoutUI::IsSepImmMode() const { return m_split.immediate; }
void CRZVerticalLayoutUI::SetNormalImage(LPCTSTR p) { SetImage(this, m_split.normalImage, p); }
LPCTSTR CRZVerticalLayoutUI::GetNormalImage() const { return m_split.normalImage; }
void CRZVerticalLayoutUI::SetHotImage(LPCTSTR p) { SetImage(this, m_split.hotImage, p); }
LPCTSTR CRZVerticalLayoutUI::GetHotImage() const { return m_split.hotImage; }
void CRZVerticalLayoutUI::SetPushedImage(LPCTSTR p) { SetImage(this, m_split.pushedImage, p); }
LPCTSTR CRZVerticalLayoutUI::GetPushedImage() const { return m_split.pushedImage; }
void CRZVerticalLayoutUI::SetFocusedImage(LPCTSTR p) { SetImage(this, m_split.focusedImage, p); }
LPCTSTR CRZVerticalLayoutUI::GetFocusedImage() const { return m_split.focusedImage; }
void CRZVerticalLayoutUI::SetDisabledImage(LPCTSTR p) { SetImage(this, m_split.disabledImage, p); }
LPCTSTR CRZVerticalLayoutUI::GetDisabledImage() const { return m_split.disabledImage; }

// With bUseNew during a drag this is the band the preview paints; otherwise it is the band that
// reacts to a press.
RECT CRZVerticalLayoutUI::GetThumbRect(bool bUseNew) const {
  return SplitThumb(m_split, m_rcItem, bUseNew, true);
}

}  // namespace DuiLib
