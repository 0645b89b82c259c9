/*
 * Paints named values as bars standing on a horizontal axis. Adding or removing items changes the
 * list and asks for a repaint; DoPaint then draws the background, the axis and the caption and
 * hands the plot rectangle through DrawView to the virtual DoPaintHistogram, where a derived class
 * can replace the bars. Scale and spacing are not kept between paints but worked out anew from the
 * items, the bar width and the plot's size.
 */
#include "extra_controls/UIHistogramView.h"

#include <cwchar>

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

namespace {

constexpr DWORD kAxisGrey = 0xFF999999;

// Case matters here, unlike in extra::NameIs. A null first argument matches nothing; the second
// must not be null and is a literal in the calls below.
bool Exactly(LPCTSTR a, LPCTSTR b) { return a != nullptr && wcscmp(a, b) == 0; }
bool ExactlyTrue(LPCTSTR value) { return Exactly(value, L"true"); }

}  // namespace

CHistogramViewUI::CHistogramViewUI() = default;

CHistogramViewUI::CHistogramViewUI(const CHistogramViewUI& other) : CControlUI() {
  CopyFrom(other);
}

CHistogramViewUI& CHistogramViewUI::operator=(const CHistogramViewUI& other) {
  if (this == &other) return *this;
  CopyFrom(other);
  Invalidate();
  return *this;
}

CHistogramViewUI::~CHistogramViewUI() = default;

// Shared by the copy constructor and the assignment, so a new field needs adding only here. The
// assignment asks for the repaint itself.
void CHistogramViewUI::CopyFrom(const CHistogramViewUI& other) {
  CopyControlSettings(other);
  m_iFont = other.m_iFont;
  m_sCaption = other.m_sCaption;
  m_items = other.m_items;
  m_sShadowImage = other.m_sShadowImage;
  m_nShadowImageHeight = other.m_nShadowImageHeight;
  m_sPillarImage = other.m_sPillarImage;
  m_nPillarWidth = other.m_nPillarWidth;
  m_dwTextColor = other.m_dwTextColor;
  m_bShowHtml = other.m_bShowHtml;
  m_bShowText = other.m_bShowText;
}

LPCTSTR CHistogramViewUI::GetClass() const { return L"HistogramViewUI"; }

LPVOID CHistogramViewUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"HistogramView") || extra::NameIs(pstrName, L"Control"))
    return static_cast<CHistogramViewUI*>(this);
  return nullptr;
}

bool CHistogramViewUI::Add(LPCTSTR name, double value) {
  m_items.push_back(Item{name != nullptr ? name : L"", value});
  Invalidate();
  return true;
}

bool CHistogramViewUI::AddAt(LPCTSTR name, double value, int index) {
  // An index equal to the item count passes and appends: with 3 items, 0 to 3 are accepted.
  if (index < 0 || static_cast<size_t>(index) > m_items.size()) return false;
  m_items.insert(m_items.begin() + index, Item{name != nullptr ? name : L"", value});
  Invalidate();
  return true;
}

bool CHistogramViewUI::RemoveAll() {
  m_items.clear();
  Invalidate();
  return true;
}

void CHistogramViewUI::SetViewDesc(LPCTSTR text) { m_sCaption = text != nullptr ? text : L""; }

void CHistogramViewUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
int CHistogramViewUI::GetFont() const { return m_iFont; }

void CHistogramViewUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"font")) {
    SetFont(extra::ParseInt(pstrValue));
  } else if (Exactly(pstrName, L"shadowimage")) {
    m_sShadowImage = pstrValue != nullptr ? pstrValue : L"";
  } else if (Exactly(pstrName, L"shadowimageheight")) {
    m_nShadowImageHeight = extra::ParseInt(pstrValue);
  } else if (Exactly(pstrName, L"pillarimage")) {
    m_sPillarImage = pstrValue != nullptr ? pstrValue : L"";
  } else if (Exactly(pstrName, L"pillarimagewidth")) {
    m_nPillarWidth = extra::ParseInt(pstrValue);
  } else if (Exactly(pstrName, L"showhtml")) {
    m_bShowHtml = ExactlyTrue(pstrValue);
  } else if (Exactly(pstrName, L"showtext")) {
    m_bShowText = ExactlyTrue(pstrValue);
  }
  CControlUI::SetAttribute(pstrName, pstrValue);
}

void CHistogramViewUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT visible;
  if (!::IntersectRect(&visible, &rcPaint, &m_rcItem)) return;
  // The base paints first, so that the control's background lies under the axis, the caption and
  // the bars.
  CControlUI::DoPaint(hDC, rcPaint);
  // The margins hold the other parts: 20 above for the caption and 30 below for the names. An item
  // of 0, 0, 460, 250 gives a plot of 40, 20, 440, 220, which is 400 by 200.
  const RECT plot = {m_rcItem.left + 40, m_rcItem.top + 20, m_rcItem.right - 20,
                     m_rcItem.bottom - 30};
  CRenderEngine::DrawLine(hDC, RECT{plot.left, plot.bottom, plot.right, plot.bottom}, 2,
                          GetAdjustColor(kAxisGrey));
  RECT caption = {m_rcItem.left, m_rcItem.top, m_rcItem.right, plot.top};
  CRenderEngine::DrawText(hDC, m_pManager, caption, m_sCaption, m_dwTextColor, m_iFont,
                          DT_SINGLELINE);
  DrawView(hDC, plot);
}

void CHistogramViewUI::DrawView(HDC hDC, const RECT& plot) { DoPaintHistogram(hDC, plot); }

void CHistogramViewUI::DoPaintHistogram(HDC hDC, const RECT& plot) {
  const size_t n = m_items.size();
  if (n == 0 || m_nPillarWidth <= 0) return;  // no bar width: nothing to space bars by
  // Starting from 0 means the scale stays 0 when no value is positive, and the test below then
  // draws no bars.
  double largest = 0.0;
  for (const Item& item : m_items) largest = item.value > largest ? item.value : largest;
  // The products below are formed in 64 bits, so that a wide gap or many items do not overflow a
  // LONG on the way.
  const LONGLONG W = static_cast<LONGLONG>(plot.right) - plot.left;
  const LONGLONG H = static_cast<LONGLONG>(plot.bottom) - plot.top;
  const LONGLONG width = m_nPillarWidth;
  // The division comes first and drops the fraction. A plot 400 wide with bars of 30 gives 13,
  // times 3 for three items makes 39, and the bars start 39, 108 and 177 pixels from the plot's
  // left edge.
  const LONGLONG gap = W / width * (n <= 2 ? 5 : (n <= 4 ? 3 : 2));
  bool barsOn = true;  // off once the bar image failed: later bars and labels are skipped
  for (size_t j = 0; j < n; ++j) {
    const Item& item = m_items[j];
    const LONGLONG x = plot.left + gap + static_cast<LONGLONG>(j) * (width + gap);
    if (!m_sPillarImage.IsEmpty() && barsOn) {
      // In a plot 200 high with a largest value of 60, a value of 30 gets 200 * 0.5 = 100.
      LONGLONG h = 0;
      // No share of a largest value of 0, and no bar below the axis.
      if (largest > 0.0 && item.value >= 0.0) h = static_cast<LONGLONG>(H * (item.value / largest));
      if (h < 0) h = 0;
      if (h > H) h = H;
      const RECT bar = {static_cast<LONG>(x), static_cast<LONG>(plot.bottom - h),
                        static_cast<LONG>(x + width), plot.bottom};
      // An item of height 0 skips the image, and its label is still drawn, starting at the axis.
      if (h > 0 &&
          !CRenderEngine::DrawImageString(hDC, m_pManager, bar, m_rcItem, m_sPillarImage)) {
        // The name is cleared for later paints too, so a broken image is not tried again until a
        // new one is set.
        m_sPillarImage.Empty();
        barsOn = false;
      }
      CDuiString label;
      // The label shows the value itself, not its share of the largest: 30 next to a largest of 60
      // has a bar of half height but reads 30.0%.
      label.Format(L"%.1f%%", item.value);
      RECT labelBox = {bar.right + 5, bar.top, bar.right + 40, bar.top + 30};
      CRenderEngine::DrawText(hDC, m_pManager, labelBox, label, m_dwTextColor, m_iFont,
                              DT_SINGLELINE);
    }
    if (m_bShowText) {
      // A name may use the gaps on both sides of its bar, so the boxes of neighbours overlap by
      // one gap. The box ends 28 pixels below the plot, inside the margin of 30 that DoPaint
      // leaves.
      RECT nameBox = {static_cast<LONG>(x - gap), plot.bottom + 3,
                      static_cast<LONG>(x + width + gap), plot.bottom + 28};
      const UINT style = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
      if (m_bShowHtml) {
        CRenderEngine::DrawHtmlText(hDC, m_pManager, nameBox, item.name, m_dwTextColor, -1, style);
      } else {
        CRenderEngine::DrawText(hDC, m_pManager, nameBox, item.name, m_dwTextColor, m_iFont, style);
      }
    }
  }
}

}  // namespace DuiLib
