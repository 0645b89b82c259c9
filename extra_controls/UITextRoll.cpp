/*
 * Draws a label's text either at rest or at a moving position that a repeating timer shifts to the
 * left. BeginTextRoll sets two timers, one for the steps and one for the duration; DoEvent moves
 * m_nCurX at each step and asks for a repaint, and the paint code draws from there. Painting in
 * turn supplies what the steps depend on: it measures the width that tells when the text has left,
 * and sets the starting position whenever m_bPosSet is false. The duration timer only sends a
 * notice, so the roll lasts until EndTextRoll.
 */
#include "extra_controls/UITextRoll.h"

#include <algorithm>
#include <string>

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

CTextRollUI::CTextRollUI(const CTextRollUI& other) : CLabelUI() { CopyLabelSettings(other); }

CTextRollUI& CTextRollUI::operator=(const CTextRollUI& other) {
  if (this == &other) return *this;
  // Ends this control's own roll first, so its timers do not go on moving the newly copied text.
  // The source's roll is not taken over.
  EndTextRoll();
  CopyLabelSettings(other);
  m_bMeasured = false;
  m_bPosSet = false;
  Invalidate();
  return *this;
}

CTextRollUI::CTextRollUI() = default;

// The timers are registered for this control, so they have to be killed before it is gone.
CTextRollUI::~CTextRollUI() { EndTextRoll(); }

LPCTSTR CTextRollUI::GetClass() const { return L"TextRollUI"; }

LPVOID CTextRollUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"TextRoll") || extra::NameIs(pstrName, L"Label") ||
      extra::NameIs(pstrName, L"Control"))
    return static_cast<CTextRollUI*>(this);
  return nullptr;
}

void CTextRollUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CLabelUI::SetPos(rc, bNeedInvalidate);
  m_bPosSet = false;
}

bool CTextRollUI::BeginTextRoll(int nSeconds) {
  // No duration, or one a window timer cannot hold: refused rather than wrapped.
  if (nSeconds <= 0 || nSeconds > kMaxSeconds) return false;
  if (m_pManager == nullptr) return false;
  // A restart replaces both timers but leaves m_nCurX alone. The flag drops with the old timers
  // and is raised again only after both new ones are set.
  if (m_bRolling) {
    m_pManager->KillTimer(this, kRollTimer);
    m_pManager->KillTimer(this, kDurationTimer);
    m_bRolling = false;
  }
  if (!m_pManager->SetTimer(this, kRollTimer, kRollElapse)) return false;
  // The limit keeps the product in range: 2147483 seconds make 2147483000 milliseconds, just under
  // 0x7FFFFFFF (2147483647).
  if (!m_pManager->SetTimer(this, kDurationTimer, static_cast<UINT>(nSeconds) * 1000u)) {
    // A step timer without its duration timer would move the text and never report an end, so the
    // first is taken back.
    m_pManager->KillTimer(this, kRollTimer);
    return false;
  }
  m_bRolling = true;
  return true;
}

void CTextRollUI::EndTextRoll() {
  if (!m_bRolling) return;
  if (m_pManager != nullptr) {
    m_pManager->KillTimer(this, kRollTimer);
    m_pManager->KillTimer(this, kDurationTimer);
  }
  m_bRolling = false;
  Invalidate();
}

void CTextRollUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kDurationTimer) {
    if (m_pManager != nullptr) {
      // Killed before the notice goes out: a handler that calls BeginTextRoll sets this same timer
      // anew, and killing it afterwards would take away the new one.
      m_pManager->KillTimer(this, kDurationTimer);
      m_pManager->SendNotify(this, L"textrollend");
    }
  } else if (event.Type == UIEVENT_TIMER && event.wParam == kRollTimer) {
    // The text has left once its right end is at the control's left edge. With edges 0 and 200 and
    // a width of 52, a roll from 74 takes 26 steps to -56, and the next tick puts it at 200.
    if (m_nCurX > m_rcItem.left - m_nTextWidth)
      m_nCurX -= m_nStep;
    else
      m_nCurX = m_rcItem.right;  // gone on the left: in again from the right
    Invalidate();
    return;
  } else if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    return;
  } else if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    return;
  }
  CLabelUI::DoEvent(event);
}

void CTextRollUI::PaintText(HDC hDC) {
  if (m_pManager == nullptr) return;
  FillDefaultTextColors();
  const CDuiString text = GetText();
  if (text.IsEmpty()) return;
  // A text wider than the control, or rolled past its edge, stays inside the control.
  const int saved = ::SaveDC(hDC);
  ::IntersectClipRect(hDC, m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom);
  // Kept as a separate method so that its early return for several lines still comes back here,
  // where the caller's clip region is restored.
  PaintTextClipped(hDC, text);
  ::RestoreDC(hDC, saved);
}

void CTextRollUI::PaintTextClipped(HDC hDC, const CDuiString& text) {
  const DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
  m_bSingleLine = text.Find(L'\n') < 0;
  // A new text or font is measured again (its extent drives centring and the wrap-around).
  if (m_sMeasuredText != text || m_iMeasuredFont != m_iFont) m_bMeasured = false;
  if (!m_bSingleLine) {
    PaintLines(hDC, color);
    return;
  }
  RECT rc = m_rcItem;
  rc.left += m_rcTextPadding.left;
  rc.right -= m_rcTextPadding.right;
  rc.top += m_rcTextPadding.top;
  rc.bottom -= m_rcTextPadding.bottom;
  const UINT style = (m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE;
  // Measured with the same single-line style that draws the text, in a rectangle large enough not
  // to limit the result.
  if (!m_bMeasured) {
    RECT measure = {0, 0, 9999, 9999};
    CRenderEngine::DrawText(m_pManager->GetPaintDC(), m_pManager, measure, text, 0, m_iFont,
                            DT_CALCRECT | style);
    m_nTextWidth = measure.right - measure.left;
    m_nTextHeight = measure.bottom - measure.top;
    m_bMeasured = true;
    m_sMeasuredText = text;
    m_iMeasuredFont = m_iFont;
  }
  if (m_bHorizontalCenter) {
    // A width of 52 in a control from 0 to 200 starts at 74. A wider text gets a negative offset,
    // 260 giving -30, and so overhangs both sides equally.
    m_nStartX = m_rcItem.left + (m_rcItem.right - m_rcItem.left - m_nTextWidth) / 2;
    m_nStartY = m_rcItem.top;
  } else if (m_bVerticalCenter) {
    m_nStartX = m_rcItem.left;
    m_nStartY = m_rcItem.top + (m_rcItem.bottom - m_rcItem.top - m_nTextHeight) / 2;
  }
  // The starting position is copied only once; doing so at each paint would undo the timer's
  // steps.
  if (!m_bPosSet) {
    m_nCurX = m_nStartX;
    m_nCurY = m_nStartY;
    m_bPosSet = true;
  }
  rc.left = m_bRolling ? m_nCurX : m_nStartX;
  rc.top = m_bRolling ? m_nCurY : m_nStartY;
  if (m_bShowHtml)
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, color, m_iFont, style);
  else
    CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, m_iFont, style);
}

void CTextRollUI::PaintLines(HDC hDC, DWORD color) {
  // Each line from its own top edge: vertical centring would stack them on one another.
  const UINT style = (m_uTextStyle & ~(DT_WORDBREAK | DT_VCENTER | DT_BOTTOM)) | DT_SINGLELINE;
  const bool measuring = !m_bMeasured;
  // Until a paint during a roll has measured the lines, m_bMeasured stays false and the line
  // height is read again at each paint, so a changed font is picked up.
  if (measuring || m_nLineHeight <= 0) {
    HFONT font = m_pManager->GetFont(m_iFont);
    // The previous font is selected back below, because the device context belongs to the caller.
    HGDIOBJ old = ::SelectObject(hDC, font);
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(hDC, &tm);
    ::SelectObject(hDC, old);
    m_nLineHeight = tm.tmHeight + tm.tmExternalLeading;
  }
  if (measuring) {
    m_nTextWidth = 0;
    m_nTextHeight = 0;
  }
  // Several lines start 3 pixels in from the top-left corner. The position is kept in window
  // coordinates like a single line's, so the roll's wrap-around works the same for both.
  m_nStartX = m_rcItem.left + kMultiLineInset;
  m_nStartY = m_rcItem.top + kMultiLineInset;
  if (!m_bPosSet) {
    m_nCurX = m_nStartX;
    m_nCurY = m_nStartY;
    m_bPosSet = true;
  }
  const int x = m_bRolling ? m_nCurX : m_nStartX;
  int y = m_bRolling ? m_nCurY : m_nStartY;
  // GetText returns a temporary here, so the characters are copied before it goes.
  const std::wstring all = GetText().GetData();
  size_t start = 0;
  // The end itself is still a valid start, so a trailing line break yields a last, empty line:
  // "a\n" gives "a" and "", then start is 3 and the loop stops.
  while (start <= all.size()) {
    size_t end = all.find(L'\n', start);
    if (end == std::wstring::npos) end = all.size();
    const std::wstring line = all.substr(start, end - start);
    RECT rc = {x, y, m_rcItem.right, m_rcItem.bottom};
    if (m_bShowHtml)
      CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, line.c_str(), color, m_iFont, style);
    else
      CRenderEngine::DrawText(hDC, m_pManager, rc, line.c_str(), color, m_iFont, style);
    // The extent matters for the wrap-around, so it is gathered only during a roll: the widest
    // line gives the width, and the line heights add up.
    if (measuring && m_bRolling) {
      RECT measure = {0, 0, 9999, 9999};
      CRenderEngine::DrawText(hDC, m_pManager, measure, line.c_str(), 0, m_iFont,
                              DT_CALCRECT | style);
      m_nTextWidth = std::max(m_nTextWidth, static_cast<int>(measure.right - measure.left));
      m_nTextHeight += m_nLineHeight;
    }
    y += m_nLineHeight;
    start = end + 1;
  }
  if (measuring && m_bRolling) {
    m_bMeasured = true;
    m_sMeasuredText = all.c_str();
    m_iMeasuredFont = m_iFont;
  }
}

}  // namespace DuiLib
