/*
 * Shows an image's frames one after another as a control. The frames are loaded by image name, a
 * manager timer steps the frame index, and painting draws that frame's rectangle out of a single
 * bitmap. Loading, playing, pausing and visibility changes all end in UpdateTimer, which alone
 * decides whether the timer runs.
 */
#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

namespace {
// The control's own timer id (per control, so any value will do).
constexpr UINT kFrameTimerId = 1;
}  // namespace

CGifAnimUI::CGifAnimUI() {}

CGifAnimUI::~CGifAnimUI() {
  // The timer is registered under this object's pointer, so it must go before the object does.
  if (m_pManager != NULL) m_pManager->KillTimer(this, kFrameTimerId);
}

LPCTSTR CGifAnimUI::GetClass() const { return _T("GifAnimUI"); }

LPVOID CGifAnimUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("GifAnim"))) return static_cast<CGifAnimUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

void CGifAnimUI::DoInit() {
  LoadFrames();
  if (m_bAutoPlay) PlayGif();
}

void CGifAnimUI::LoadFrames() {
  // The name is recorded before loading, so a failed load is not retried until the name changes,
  // and the call made on each paint stays cheap.
  if (m_sLoadedImage == m_sBkImage) return;
  m_sLoadedImage = m_sBkImage;
  m_nFrame = 0;
  // An empty name or a failed load leaves no frames: the timer stops and only colour and border
  // are painted.
  if (m_sBkImage.IsEmpty() || !m_frames.Load(m_sBkImage.GetData())) m_frames.Clear();
  if (m_bAutoSize && m_frames.GetFrameCount() > 0) {
    SetFixedWidth(m_frames.GetWidth());
    SetFixedHeight(m_frames.GetHeight());
  }
  UpdateTimer();
  Invalidate();
}

void CGifAnimUI::SetBkImage(LPCTSTR pStrImage) {
  m_sBkImage = pStrImage;
  LoadFrames();
}

// Switching this off leaves the last fixed size in place.
void CGifAnimUI::SetAutoSize(bool bAutoSize) {
  m_bAutoSize = bAutoSize;
  if (m_bAutoSize && m_frames.GetFrameCount() > 0) {
    SetFixedWidth(m_frames.GetWidth());
    SetFixedHeight(m_frames.GetHeight());
  }
}

void CGifAnimUI::UpdateTimer() {
  if (m_pManager == NULL) return;
  const bool run = m_bPlaying && IsVisible() && m_frames.GetFrameCount() > 1 &&
                   m_pManager->GetPaintWindow() != NULL;
  if (run) {
    m_pManager->SetTimer(this, kFrameTimerId, m_frames.GetDelay(m_nFrame));
  } else {
    m_pManager->KillTimer(this, kFrameTimerId);
  }
}

void CGifAnimUI::PlayGif() {
  LoadFrames();
  // Also after a move to another window, whose manager holds no timer for this control yet.
  m_bPlaying = true;
  // LoadFrames returns early for an unchanged image, without touching the timer.
  UpdateTimer();
}

void CGifAnimUI::PauseGif() {
  m_bPlaying = false;
  UpdateTimer();
}

// Unlike a pause, which keeps the frame for the next play, this rewinds to frame 0.
void CGifAnimUI::StopGif() {
  PauseGif();
  if (m_nFrame != 0) {
    m_nFrame = 0;
    Invalidate();
  }
}

void CGifAnimUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  UpdateTimer();
}

void CGifAnimUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  UpdateTimer();
}

void CGifAnimUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kFrameTimerId) {
    const int count = m_frames.GetFrameCount();
    if (count > 1) {
      // Three frames run 0, 1, 2, 0. The step comes before UpdateTimer, so the delay used is that
      // of the frame now showing.
      m_nFrame = (m_nFrame + 1) % count;
      Invalidate();
    }
    // Each frame keeps its own delay.
    UpdateTimer();
    return;
  }
  CControlUI::DoEvent(event);
}

void CGifAnimUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
  // Picks up a name that changed without SetBkImage.
  LoadFrames();
  PaintBkColor(hDC);
  const TImageInfo* image = m_frames.GetImage();
  if (image != NULL) {
    CRenderEngine::DrawImage(hDC, image->hBitmap, m_rcItem, m_rcPaint,
                             m_frames.GetFrameRect(m_nFrame), RECT{0, 0, 0, 0}, image->bAlpha);
  }
  PaintBorder(hDC);
}

void CGifAnimUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("bkimage"))) {
    SetBkImage(pstrValue);
  } else if (attr::NameIs(pstrName, _T("autoplay"))) {
    SetAutoPlay(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("autosize"))) {
    SetAutoSize(attr::IsTrue(pstrValue));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

}  // namespace DuiLib
