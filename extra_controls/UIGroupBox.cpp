/*
 * Draws a titled frame in two paint steps that share one caption rectangle. PaintText and
 * PaintBorder both take it from GetCaptionRect, which measures the text through CalcrectSize, so
 * the gap in the frame matches the text as long as measuring and drawing use the same font,
 * padding and style. Fonts are chosen through FontIndex in both places. Placing the children is
 * left to the vertical layout base, which also receives the attributes not handled here.
 */
#include "extra_controls/UIGroupBox.h"

#include <algorithm>

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

namespace {

constexpr int kFrameInset = 5;
constexpr int kCaptionIndent = 15;

// An item of 0, 0, 200, 100 gives a frame of 5, 5, 195, 95. The border and the caption's left edge
// both start from it, so a changed inset moves them together.
RECT FrameOf(const RECT& item) {
  RECT frame = item;
  ::InflateRect(&frame, -kFrameInset, -kFrameInset);
  return frame;
}

}  // namespace

CXGroupBoxUI::CXGroupBoxUI() { SetInset(RECT{20, 25, 20, 20}); }

// The fields of this class are copied one by one, here and again in operator=. A new field must be
// added in both places or copies lose it.
CXGroupBoxUI::CXGroupBoxUI(const CXGroupBoxUI& other) : CVerticalLayoutUI() {
  CopyContainerSettings(other);
  m_dwTextColor = other.m_dwTextColor;
  m_dwDisabledTextColor = other.m_dwDisabledTextColor;
  m_iFont = other.m_iFont;
  m_uTextStyle = other.m_uTextStyle;
  m_rcTextPadding = other.m_rcTextPadding;
}

CXGroupBoxUI& CXGroupBoxUI::operator=(const CXGroupBoxUI& other) {
  if (this == &other) return *this;
  CopyContainerSettings(other);
  m_dwTextColor = other.m_dwTextColor;
  m_dwDisabledTextColor = other.m_dwDisabledTextColor;
  m_iFont = other.m_iFont;
  m_uTextStyle = other.m_uTextStyle;
  m_rcTextPadding = other.m_rcTextPadding;
  NeedParentUpdate();
  return *this;
}

CXGroupBoxUI::~CXGroupBoxUI() = default;

LPCTSTR CXGroupBoxUI::GetClass() const { return L"GroupBoxUI"; }

LPVOID CXGroupBoxUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"GroupBox") || extra::NameIs(pstrName, L"VerticalLayout"))
    return static_cast<CXGroupBoxUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

void CXGroupBoxUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"textcolor"))
    SetTextColor(extra::ParseHexColor(pstrValue));
  else if (extra::NameIs(pstrName, L"disabledtextcolor"))
    SetDisabledTextColor(extra::ParseHexColor(pstrValue));
  else if (extra::NameIs(pstrName, L"font"))
    SetFont(extra::ParseInt(pstrValue));
  else
    CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void CXGroupBoxUI::SetTextColor(DWORD dwTextColor) {
  m_dwTextColor = dwTextColor;
  Invalidate();
}
DWORD CXGroupBoxUI::GetTextColor() const { return m_dwTextColor; }
void CXGroupBoxUI::SetDisabledTextColor(DWORD dwTextColor) {
  m_dwDisabledTextColor = dwTextColor;
  Invalidate();
}
DWORD CXGroupBoxUI::GetDisabledTextColor() const { return m_dwDisabledTextColor; }
void CXGroupBoxUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
int CXGroupBoxUI::GetFont() const { return m_iFont; }

// An index beyond the manager's fonts means the default font.
int CXGroupBoxUI::FontIndex() const {
  // Checked at each use and not in SetFont, so an index given before the manager or its fonts
  // exist is kept and takes effect later.
  if (m_pManager == nullptr || m_iFont < 0 || m_iFont >= m_pManager->GetCustomFontCount())
    return -1;
  return m_iFont;
}

SIZE CXGroupBoxUI::CalcrectSize(SIZE szAvailable) {
  if (m_pManager == nullptr) return SIZE{0, 0};
  RECT rc = {m_rcTextPadding.left, 0,
             std::max(static_cast<LONG>(m_cxyFixed.cx), szAvailable.cx) - m_rcTextPadding.right,
             20};
  // DT_CALCRECT only measures: rc is changed to fit the text and nothing is drawn. The padding is
  // left out of the measured text and added back in the result, so text 60 wide with a padding of
  // 4 on both sides gives 68.
  CRenderEngine::DrawText(m_pManager->GetPaintDC(), m_pManager, rc, GetText(), 0, FontIndex(),
                          DT_CALCRECT | m_uTextStyle);
  return SIZE{rc.right - rc.left + m_rcTextPadding.left + m_rcTextPadding.right,
              rc.bottom - rc.top + m_rcTextPadding.top + m_rcTextPadding.bottom};
}

RECT CXGroupBoxUI::GetCaptionRect() {
  const RECT frame = FrameOf(m_rcItem);
  const SIZE size = CalcrectSize(SIZE{frame.right - frame.left, frame.bottom - frame.top});
  // For an item at 0 this is 5 + 15 = 20. The caption's top is the item's top, 5 pixels above the
  // frame, so a caption taller than that reaches across the border line.
  const LONG left = frame.left + kCaptionIndent;
  return RECT{left, m_rcItem.top, left + size.cx, m_rcItem.top + size.cy};
}

void CXGroupBoxUI::PaintText(HDC hDC) {
  if (m_pManager == nullptr || GetText().IsEmpty()) return;
  // A colour of 0 stands for the manager's default. It is looked up at the first paint that has
  // text and then stored, so the getter returns the default from then on.
  if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
  if (m_dwDisabledTextColor == 0) m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
  RECT rc = GetCaptionRect();
  // On the background colour when there is one; without one, on whatever lies behind the box
  // (an unset colour must not paint a black box). The border line stops short of the caption.
  if (m_dwBackColor != 0) CRenderEngine::DrawColor(hDC, rc, GetAdjustColor(m_dwBackColor));
  const DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
  CRenderEngine::DrawText(hDC, m_pManager, rc, GetText(), GetAdjustColor(color), FontIndex(),
                          m_uTextStyle);
}

// The kit paints the text before the border: the frame is drawn around the caption, which is
// painted once, and never through it.
void CXGroupBoxUI::PaintBorder(HDC hDC) {
  if (m_nBorderSize <= 0) return;
  const RECT frame = FrameOf(m_rcItem);
  DWORD color = m_dwBorderColor;
  // A focus colour of 0 counts as unset and keeps the normal border colour.
  if (IsFocused() && m_dwFocusBorderColor != 0) color = m_dwFocusBorderColor;
  color = GetAdjustColor(color);
  // The clipping below would otherwise stay in the device context and cut into whatever is drawn
  // next.
  const int saved = ::SaveDC(hDC);
  if (m_pManager != nullptr && !GetText().IsEmpty()) {
    const RECT caption = GetCaptionRect();
    ::ExcludeClipRect(hDC, caption.left, caption.top, caption.right, caption.bottom);
  }
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
    CRenderEngine::DrawRoundRect(hDC, frame, m_cxyBorderRound.cx, m_cxyBorderRound.cy,
                                 m_nBorderSize, color);
  else
    CRenderEngine::DrawRect(hDC, frame, m_nBorderSize, color);
  ::RestoreDC(hDC, saved);
}

}  // namespace DuiLib
