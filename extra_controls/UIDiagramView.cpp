/*
 * Draws a line chart of time-stamped samples over a window that ends at a given time, as one curve
 * of percentages or two curves of sizes. The data setters store the series, the window and a
 * rounded maximum; samples can be appended, but none are plotted until a setter has supplied that
 * scale. Painting draws the axes first, then maps samples to pixels through one mapping shared by
 * the curves and the tooltip's search, so both agree on where a sample lies. Mouse moves only
 * record a hover position and request a repaint; 0 means no hover, and painting derives the cursor
 * line and tooltip from it.
 */
#include "extra_controls/UIDiagramView.h"

#include <time.h>

#include "extra_controls/ExtraAttr.h"
#include "extra_controls/ExtraGdiplus.h"

namespace DuiLib {

namespace {

// Colours are ARGB with full alpha. The axis grey goes through GetAdjustColor before use; the
// curve and text colours are passed on as they stand.
constexpr DWORD kAxisGrey = 0xFF999999;
constexpr DWORD kLabelGrey = 0xFF333333;
constexpr DWORD kTitleColor = 0xFF00A8E5;
constexpr DWORD kSeries1Color = 0xFF009FD9;
constexpr DWORD kSeries2Color = 0xFF07B836;
constexpr DWORD kTooltipText = 0xFFFFFFFF;
constexpr UINT kStyleRight = DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
constexpr UINT kStyleCentre = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
constexpr UINT kStyleLeft = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
constexpr int kTooltipWidth = 130;
// The heights follow the line layout in DrawTooltip: text starts 5 below the top and each line
// takes 15, so two lines end at 35 and three at 50. Change them together.
constexpr int kTooltipHeightSingle = 40;
constexpr int kTooltipHeightTwo = 55;

// Needs lo <= hi; with the bounds reversed the result would depend on which test v meets first.
LONGLONG Clamp(LONGLONG v, LONGLONG lo, LONGLONG hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The sample-to-plot mapping, in 64 bits so that no product of a size and a time or value
// overflows, and clamped to the plot.
struct Scale {
  RECT plot;
  // The window runs from endTime - timeSpan at the plot's left edge to endTime at its right edge.
  UINT endTime;
  UINT timeSpan;
  UINT valueMaximum;
  bool singleMode;

  LONGLONG Width() const { return static_cast<LONGLONG>(plot.right) - plot.left; }
  LONGLONG Height() const { return static_cast<LONGLONG>(plot.bottom) - plot.top; }
  // Must hold before X or Y is called, since they divide by timeSpan and valueMaximum.
  bool Valid() const { return timeSpan != 0 && valueMaximum != 0 && Width() > 0 && Height() > 0; }

  // t is a time stamp read as unsigned (or one computed from it, hence 64 bits).
  int X(LONGLONG t) const {
    // The subtraction is signed 64-bit, so a span longer than endTime gives a negative start
    // instead of wrapping. With left 40, width 600, endTime 10000 and span 3600, t = 8200 has
    // offset 1800 and lands at 40 + 300 = 340.
    LONGLONG offset = t - (static_cast<LONGLONG>(endTime) - timeSpan);
    if (offset < 0) offset = 0;
    const LONGLONG x = plot.left + Width() * offset / timeSpan;
    return static_cast<int>(Clamp(x, plot.left, plot.right));
  }
  int Y(int v) const {
    // Pixel rows grow downwards, so the value's share of the height is taken off the bottom.
    // Negative values fall below the axis and values over the maximum rise above the top; the
    // clamp brings both back to the edge.
    const LONGLONG y = plot.bottom - Height() * v / static_cast<LONGLONG>(valueMaximum);
    int out = static_cast<int>(Clamp(y, plot.top, plot.bottom));
    // A full-scale percentage stays clear of the plot's top edge.
    if (singleMode && out <= plot.top + 2)
      out = static_cast<int>(std::min<LONGLONG>(static_cast<LONGLONG>(out) + 3, plot.bottom));
    return out;
  }
};

// The point's x is a signed field; reading it as unsigned keeps stamps from 2147483648 up
// positive.
UINT SampleTime(const CDUIPoint& p) { return static_cast<UINT>(p.x); }

RECT MakeRect(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

void DrawLabel(HDC hDC, CPaintManagerUI* pm, RECT rc, LPCTSTR text, DWORD color, int font,
               UINT style) {
  CRenderEngine::DrawText(hDC, pm, rc, text, color, font, style);
}

}  // namespace

namespace diagram {

// A multiple of 5 still moves up to the next one: 42 gives 45, 45 gives 50 and 0 gives 5, so the
// result is never 0. In single mode 97 and 100 both give 100. The sum is 64-bit because adding 5
// near the top of the UINT range would wrap. Both caps are multiples of 5 too, so the setters'
// division by 5 leaves no remainder.
UINT RoundMaximum(UINT maximum, bool singleMode) {
  const ULONGLONG rounded = static_cast<ULONGLONG>(maximum) - maximum % 5 + 5;
  const ULONGLONG cap = singleMode ? 100 : 0xFFFFFFFFull;
  return static_cast<UINT>(rounded >= cap ? cap : rounded);
}

// Takes the series in the order given, comparing each sample only with its successor, so samples
// should come in ascending time. A step back in time gives a negative difference and is not
// treated as a gap.
std::vector<POINT> BuildPoints(const std::vector<CDUIPoint>& series, const RECT& plot, UINT endTime,
                               UINT timeSpan, UINT valueMaximum, bool singleMode) {
  std::vector<POINT> points;
  const Scale scale{plot, endTime, timeSpan, valueMaximum, singleMode};
  if (series.empty() || !scale.Valid()) return points;
  // Up to three points per sample: the size follows the samples, never the time span.
  points.reserve(series.size() < 4096 ? series.size() * 3 : 4096);
  // The width of two seconds in pixels, rounded down. At 600 pixels for 3600 seconds it is 0,
  // which makes the drop vertical.
  const LONGLONG dropStep = 2 * scale.Width() / timeSpan;
  for (size_t i = 0; i < series.size(); ++i) {
    const LONGLONG t = SampleTime(series[i]);
    const int x = scale.X(t);
    points.push_back(POINT{x, scale.Y(series[i].y)});
    // The last sample has no successor to measure a gap against.
    if (i + 1 == series.size()) continue;
    const LONGLONG next = SampleTime(series[i + 1]);
    // Whole minutes are compared: 119 seconds gives 1 and keeps the line joined, 120 gives 2 and
    // drops it.
    if ((next - t) / 60 > 1) {
      // Two minutes or more without samples: down to the time axis until just before the next.
      const int bottom = plot.bottom - 1;
      points.push_back(POINT{static_cast<int>(Clamp(x + dropStep, plot.left, plot.right)), bottom});
      // Two seconds before the next sample the curve is still at the bottom, so it rises to that
      // sample steeply instead of sloping across the gap.
      points.push_back(POINT{scale.X(next - 2), bottom});
    }
  }
  return points;
}

// Only the bottom and right edges are corrected. With the control's right edge at 500 and the
// mouse at x = 450, the box spans 460 to 590 and moves left by 90 to 370 to 500. In a control
// smaller than the box it can extend past the left or top edge.
RECT TooltipBox(const RECT& control, POINT hover, bool twoSeries) {
  const int height = twoSeries ? kTooltipHeightTwo : kTooltipHeightSingle;
  RECT box = {hover.x + 10, hover.y + 10, hover.x + 10 + kTooltipWidth, hover.y + 10 + height};
  if (box.bottom > control.bottom) ::OffsetRect(&box, 0, control.bottom - box.bottom);
  if (box.right > control.right) ::OffsetRect(&box, control.right - box.right, 0);
  return box;
}

}  // namespace diagram

CDiagramViewUI::CDiagramViewUI() = default;

// The base and m_gdiplus are constructed afresh, so the copy holds its own GDI+ user; everything
// else comes through CopyFrom.
CDiagramViewUI::CDiagramViewUI(const CDiagramViewUI& other) : CControlUI(), m_gdiplus() {
  CopyFrom(other);
}

CDiagramViewUI& CDiagramViewUI::operator=(const CDiagramViewUI& other) {
  if (this == &other) return *this;
  CopyFrom(other);
  Invalidate();
  return *this;
}

CDiagramViewUI::~CDiagramViewUI() = default;

// Shared by the copy constructor and the assignment. A new setting has to be added here, or copies
// silently keep their own value for it.
void CDiagramViewUI::CopyFrom(const CDiagramViewUI& other) {
  CopyControlSettings(other);
  m_sUnit = other.m_sUnit;
  m_series1 = other.m_series1;
  m_series2 = other.m_series2;
  m_nHoverX = 0;  // the mouse is over the source, not the copy
  m_nHoverY = 0;
  m_nValueDivisions = other.m_nValueDivisions;
  m_nTimeDivisions = other.m_nTimeDivisions;
  m_uValueMaximum = other.m_uValueMaximum;
  m_uEndTime = other.m_uEndTime;
  m_uTimeSpan = other.m_uTimeSpan;
  m_uValueStep = other.m_uValueStep;
  m_iFont = other.m_iFont;
  m_sTitle = other.m_sTitle;
  m_sPrefix1 = other.m_sPrefix1;
  m_sPrefix2 = other.m_sPrefix2;
  m_nTwoSeries = other.m_nTwoSeries;
  m_sHorLineImage = other.m_sHorLineImage;
  m_sVerLineImage = other.m_sVerLineImage;
}

LPCTSTR CDiagramViewUI::GetClass() const { return L"DiagramViewUI"; }

LPVOID CDiagramViewUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"DiagramView") || extra::NameIs(pstrName, L"Control"))
    return static_cast<CDiagramViewUI*>(this);
  return nullptr;
}

void CDiagramViewUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
int CDiagramViewUI::GetFont() const { return m_iFont; }

void CDiagramViewUI::SetYDesc(LPCTSTR title, LPCTSTR prefix1, LPCTSTR prefix2) {
  m_sTitle = title != nullptr ? title : L"";
  m_sPrefix1 = prefix1 != nullptr ? prefix1 : L"";
  m_sPrefix2 = prefix2 != nullptr ? prefix2 : L"";
}

void CDiagramViewUI::SetNetUnit(LPCTSTR unit) {
  m_sUnit = unit != nullptr ? unit : L"";
  Invalidate();
}
LPCTSTR CDiagramViewUI::GetNetUnit() const { return m_sUnit; }

// DrawTooltip empties this name when the image fails to draw, so setting it again is what makes
// painting try once more. The two line images behave likewise in DrawCoordinateAxes.
void CDiagramViewUI::SetForeImage(LPCTSTR image) {
  m_sForeImage = image != nullptr ? image : L"";
  Invalidate();
}
LPCTSTR CDiagramViewUI::GetForeImage() const { return m_sForeImage; }

void CDiagramViewUI::SetHorLineImage(LPCTSTR image) {
  m_sHorLineImage = image != nullptr ? image : L"";
  Invalidate();
}
LPCTSTR CDiagramViewUI::GetHorLineImage() const { return m_sHorLineImage; }

void CDiagramViewUI::SetVerLineImage(LPCTSTR image) {
  m_sVerLineImage = image != nullptr ? image : L"";
  Invalidate();
}
LPCTSTR CDiagramViewUI::GetVerLineImage() const { return m_sVerLineImage; }

// Neither append method moves the end time or raises the maximum, so later samples pile up on the
// right edge and larger values on the top until a Set call supplies new scales.
void CDiagramViewUI::AddSpotValue(CDUIPoint point) { m_series1.push_back(point); }

void CDiagramViewUI::AddVtSpotValue(const std::vector<CDUIPoint>& points) {
  m_series1.insert(m_series1.end(), points.begin(), points.end());
  Invalidate();
}

void CDiagramViewUI::SetVtSpotValue(const std::vector<CDUIPoint>& points, UINT endTime,
                                    UINT maximum, UINT timeSpan) {
  m_nTwoSeries = 0;
  m_series2.clear();
  m_series1 = points;
  m_nHoverX = m_nHoverY = 0;
  m_uValueMaximum = diagram::RoundMaximum(maximum, true);
  // One fifth of the maximum, matching the default of five value divisions, so the top grid label
  // shows the maximum itself. A passed maximum of 42 becomes 45 with steps of 9.
  m_uValueStep = m_uValueMaximum / 5;
  m_uTimeSpan = timeSpan;
  m_uEndTime = endTime;
  Invalidate();
}

// The two series are paired by index in the tooltip, so points1[i] and points2[i] should belong to
// the same time.
void CDiagramViewUI::SetTwoLineVtSpotValue(const std::vector<CDUIPoint>& points1,
                                           const std::vector<CDUIPoint>& points2, UINT endTime,
                                           UINT maximum, UINT timeSpan) {
  m_nTwoSeries = 1;
  m_series1 = points1;
  m_series2 = points2;
  m_nHoverX = m_nHoverY = 0;
  m_uValueMaximum = diagram::RoundMaximum(maximum, false);
  m_uValueStep = m_uValueMaximum / 5;
  m_uTimeSpan = timeSpan;
  m_uEndTime = endTime;
  Invalidate();
}

void CDiagramViewUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"font")) {
    SetFont(extra::ParseInt(pstrValue));
  } else if (extra::NameIs(pstrName, L"foreimage")) {
    SetForeImage(pstrValue);
  } else if (extra::NameIs(pstrName, L"horlineimage")) {
    SetHorLineImage(pstrValue);
  } else if (extra::NameIs(pstrName, L"verlineimage")) {
    SetVerLineImage(pstrValue);
  }
  CControlUI::SetAttribute(pstrName, pstrValue);
}

void CDiagramViewUI::DoEvent(TEventUI& event) {
  const bool mouse = event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
  // With the mouse disabled, mouse events go to the parent, so the control neither tracks the
  // hover position nor swallows them.
  if (mouse && !IsMouseEnabled()) {
    if (m_pParent != nullptr) {
      m_pParent->DoEvent(event);
    } else {
      CControlUI::DoEvent(event);
    }
    return;
  }
  switch (event.Type) {
    // Moves, leaves and button presses end here without reaching the base class; the other events
    // go on to it.
    case UIEVENT_MOUSEMOVE:
      m_nHoverX = event.ptMouse.x;
      m_nHoverY = event.ptMouse.y;
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_nHoverX = m_nHoverY = 0;
      Invalidate();
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (::PtInRect(&m_rcItem, event.ptMouse) && IsEnabled()) Invalidate();
      return;
    default:
      CControlUI::DoEvent(event);
  }
}

void CDiagramViewUI::MoseMoveActive(POINT) {}

// Applies the same test as BuildPoints and BuildTooltip, so the grid, curves and tooltip appear or
// stay away together.
bool CDiagramViewUI::HasScale(const RECT& plot) const {
  return Scale{plot, m_uEndTime, m_uTimeSpan, m_uValueMaximum, m_nTwoSeries == 0}.Valid();
}

void CDiagramViewUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT visible;
  if (!::IntersectRect(&visible, &rcPaint, &m_rcItem)) return;
  // The base painting comes first so that the chart lies on top of it.
  CControlUI::DoPaint(hDC, rcPaint);
  const RECT plot = {m_rcItem.left + diagram::kPlotLeft, m_rcItem.top + diagram::kPlotTop,
                     m_rcItem.right - diagram::kPlotRight, m_rcItem.bottom - diagram::kPlotBottom};
  // Without a hover the cursor line rests on the plot's left edge. The inner max keeps the clamp
  // bounds in order when the control is narrower than the two side insets, 60 pixels together.
  const int cursorX =
      m_nHoverX == 0
          ? plot.left
          : static_cast<int>(Clamp(m_nHoverX, plot.left, std::max(plot.left, plot.right)));
  DrawCoordinateAxes(hDC, plot, cursorX);
  if (!HasScale(plot)) return;  // axes and title only: nothing to scale by
  if (m_nTwoSeries == 0) {
    DrawSingleDiagram(hDC, plot, cursorX);
  } else {
    DrawMulityDiagram(hDC, plot, cursorX);
  }
}

void CDiagramViewUI::DrawView(HDC hDC, const RECT& plot) {
  if (!HasScale(plot)) return;
  // HasScale has already ensured a positive width, so the clamp bounds are in order here.
  const int cursorX =
      m_nHoverX == 0 ? plot.left : static_cast<int>(Clamp(m_nHoverX, plot.left, plot.right));
  if (m_nTwoSeries == 0) {
    DrawSingleDiagram(hDC, plot, cursorX);
  } else {
    DrawMulityDiagram(hDC, plot, cursorX);
  }
}

void CDiagramViewUI::DrawCoordinateAxes(HDC hDC, const RECT& plot, int) {
  const LONG L = plot.left, T = plot.top, R = plot.right, B = plot.bottom;
  const DWORD axis = GetAdjustColor(kAxisGrey);
  CRenderEngine::DrawLine(hDC, MakeRect(L, B, R, B), 2, axis);
  CRenderEngine::DrawLine(hDC, MakeRect(L, T, L, B), 2, axis);
  CDuiString text;
  text.Format(L"%d", 0);
  DrawLabel(hDC, m_pManager, MakeRect(m_rcItem.left, B - 10, L - 10, B + 10), text, kLabelGrey,
            m_iFont, kStyleRight);
  DrawLabel(hDC, m_pManager, MakeRect(m_rcItem.left, m_rcItem.top, m_rcItem.right, T), m_sTitle,
            kTitleColor, m_iFont, DT_SINGLELINE);
  if (!HasScale(plot)) return;  // no grid before there is a scale

  const LONG step = (B - T) / m_nValueDivisions;
  for (int i = 1; i <= m_nValueDivisions; ++i) {
    const LONG y = B - i * step;
    if (!m_sHorLineImage.IsEmpty() &&
        !CRenderEngine::DrawImageString(hDC, m_pManager, MakeRect(L, y - 1, R, y), m_rcPaint,
                                        m_sHorLineImage)) {
      // Forgets an image that failed to draw, so neither the remaining lines nor later paints try
      // it again.
      m_sHorLineImage.Empty();
    }
    const LONGLONG value = static_cast<LONGLONG>(i) * m_uValueStep;
    if (m_nTwoSeries == 0) {
      text.Format(L"%d", static_cast<int>(value));
    } else {
      CDuiString withUnit, unit;
      // The third argument receives the number alone, so axis labels carry no unit text.
      MemoryConvert(value, withUnit, text, unit);
    }
    DrawLabel(hDC, m_pManager, MakeRect(m_rcItem.left, y - 10, L - 5, y + 10), text, kLabelGrey,
              m_iFont, kStyleRight);
  }

  const LONG xStep = (R - L) / m_nTimeDivisions;
  const UINT tStep = m_uTimeSpan / static_cast<UINT>(m_nTimeDivisions);
  for (int i = 1; i <= m_nTimeDivisions; ++i) {
    const LONG x = L + i * xStep;
    if (!m_sVerLineImage.IsEmpty() &&
        !CRenderEngine::DrawImageString(hDC, m_pManager, MakeRect(x, T, x + 1, B), m_rcPaint,
                                        m_sVerLineImage)) {
      m_sVerLineImage.Empty();
    }
    // Counted back from the end, so the last label is exactly the end time whatever the division
    // dropped. A span of 3600 gives steps of 300: the first label is the end time minus 3300, one
    // step in from the left edge.
    const UINT stamp = m_uEndTime - static_cast<UINT>(m_nTimeDivisions - i) * tStep;
    CDuiString date, time;
    TimeStampConvertToDate(stamp, date, time);
    DrawLabel(hDC, m_pManager, MakeRect(x - 35, B + 3, x + 5, B + 16), date, kLabelGrey, m_iFont,
              kStyleRight);
    DrawLabel(hDC, m_pManager, MakeRect(x - 35, B + 16, x + 5, B + 28), time, kLabelGrey, m_iFont,
              kStyleRight);
  }
}

// Works on the flat GDI+ functions; the scoped graphics and pen release their handles on every
// return path. A failure leaves the curve out while the rest of the paint goes on.
bool CDiagramViewUI::DrawCurve(HDC hDC, const RECT& plot, const std::vector<CDUIPoint>& series,
                               DWORD argb) {
  using namespace Gdiplus::DllExports;
  const std::vector<POINT> points = diagram::BuildPoints(series, plot, m_uEndTime, m_uTimeSpan,
                                                         m_uValueMaximum, m_nTwoSeries == 0);
  if (points.empty() || !m_gdiplus.ok()) return false;
  std::vector<Gdiplus::Point> curve;
  curve.reserve(points.size());
  for (const POINT& p : points) curve.emplace_back(p.x, p.y);
  extra::ScopedGdipGraphics graphics;
  if (GdipCreateFromHDC(hDC, graphics.receive()) != Gdiplus::Ok) return false;
  GdipSetSmoothingMode(graphics.get(), Gdiplus::SmoothingModeHighQuality);
  extra::ScopedGdipPen pen;
  if (GdipCreatePen1(argb, 1.6f, Gdiplus::UnitWorld, pen.receive()) != Gdiplus::Ok) return false;
  // Tension 0: straight segments through every point.
  const INT count = curve.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<INT>(curve.size());
  return GdipDrawCurve2I(graphics.get(), pen.get(), curve.data(), count, 0.0f) == Gdiplus::Ok;
}

void CDiagramViewUI::DrawSingleDiagram(HDC hDC, const RECT& plot, int cursorX) {
  if (m_series1.empty()) return;  // no curve: no cursor line or tooltip either
  DrawCurve(hDC, plot, m_series1, kSeries1Color);
  DrawCursorLine(hDC, plot, cursorX);
  // Drawn last so that the tooltip covers the curve and the cursor line.
  DrawTooltip(hDC, plot, cursorX);
}

void CDiagramViewUI::DrawMulityDiagram(HDC hDC, const RECT& plot, int cursorX) {
  // Series 2 goes first, so series 1 lies on top where the curves cross. The cursor line is drawn
  // even when both series are empty, unlike in single mode.
  DrawSecondDiagram(hDC, plot, cursorX);
  DrawFirstDiagram(hDC, plot, cursorX);
  DrawCursorLine(hDC, plot, cursorX);
}

void CDiagramViewUI::DrawFirstDiagram(HDC hDC, const RECT& plot, int cursorX) {
  if (m_series1.empty()) return;
  DrawCurve(hDC, plot, m_series1, kSeries1Color);
  DrawTooltip(hDC, plot, cursorX);
}

void CDiagramViewUI::DrawSecondDiagram(HDC hDC, const RECT& plot, int) {
  if (m_series2.empty()) return;
  DrawCurve(hDC, plot, m_series2, kSeries2Color);
}

void CDiagramViewUI::DrawCursorLine(HDC hDC, const RECT& plot, int cursorX) {
  CRenderEngine::DrawLine(hDC, MakeRect(cursorX, plot.top, cursorX, plot.bottom), 2,
                          GetAdjustColor(kAxisGrey));
}

void CDiagramViewUI::DrawTooltip(HDC hDC, const RECT& plot, int cursorX) {
  CDuiString lines[3];
  const int count = BuildTooltip(plot, cursorX, lines);
  if (count < 2 || lines[0].IsEmpty() || lines[1].IsEmpty()) return;
  const bool two = m_nTwoSeries != 0;
  // The box follows the raw mouse position, whereas the sample shown is chosen by cursorX, which
  // is clamped to the plot.
  const RECT box = diagram::TooltipBox(m_rcItem, POINT{m_nHoverX, m_nHoverY}, two);
  if (!m_sForeImage.IsEmpty() &&
      !CRenderEngine::DrawImageString(hDC, m_pManager, box, m_rcPaint, m_sForeImage)) {
    m_sForeImage.Empty();
  }
  for (int i = 0; i < count; ++i) {
    // Single mode centres both lines; two-series mode centres the time only.
    const bool centred = !two || i == 0;
    const RECT line = MakeRect(centred ? box.left : box.left + 5, box.top + 5 + 15 * i, box.right,
                               box.top + 20 + 15 * i);
    DrawLabel(hDC, m_pManager, line, lines[i], kTooltipText, m_iFont,
              centred ? kStyleCentre : kStyleLeft);
  }
}

int CDiagramViewUI::BuildTooltip(const RECT& plot, int cursorX, CDuiString lines[3]) const {
  const Scale scale{plot, m_uEndTime, m_uTimeSpan, m_uValueMaximum, m_nTwoSeries == 0};
  if (m_nHoverX == 0 || m_nHoverY == 0 || !scale.Valid()) return 0;
  // Ten seconds expressed in pixels, rounded down: 600 pixels for 3600 seconds gives 1, and a span
  // of more than ten seconds per pixel gives 0, so only a sample in the cursor's own column
  // matches.
  const LONGLONG reach = 10 * scale.Width() / m_uTimeSpan;
  int count = 0;
  // The loop does not stop at a match: each later one overwrites the lines, which is why lines[2]
  // is emptied before it may be filled again.
  for (size_t i = 0; i < m_series1.size(); ++i) {
    const CDUIPoint& sample = m_series1[i];
    const LONGLONG distance = static_cast<LONGLONG>(cursorX) - scale.X(SampleTime(sample));
    if (distance < -reach || distance > reach) continue;
    CDuiString date, time;
    TimeStampConvertToDate(SampleTime(sample), date, time);
    lines[0].Format(L"当前时间:%s %s", date.GetData(), time.GetData());
    if (m_nTwoSeries == 0) {
      lines[1].Format(L"%s%d%%", m_sPrefix1.GetData(), sample.y);
      lines[2].Empty();
      count = 2;
    } else {
      CDuiString withUnit, number, unit;
      MemoryConvert(sample.y, withUnit, number, unit);
      lines[1].Format(L"%s%s", m_sPrefix1.GetData(), withUnit.GetData());
      count = 2;
      lines[2].Empty();
      // Series 2 may be shorter, for instance after appends that extend series 1 only; the tooltip
      // then has two lines.
      if (i < m_series2.size()) {
        MemoryConvert(m_series2[i].y, withUnit, number, unit);
        lines[2].Format(L"%s%s", m_sPrefix2.GetData(), withUnit.GetData());
        count = 3;
      }
    }
  }
  return count;
}

void CDiagramViewUI::TimeStampConvertToDate(UINT timeStamp, CDuiString& date,
                                            CDuiString& time) const {
  // Widening from unsigned keeps late stamps positive. If the conversion fails, fixed zero texts
  // of the same shape are returned.
  const __time64_t stamp = static_cast<__time64_t>(timeStamp);
  struct tm local = {};
  if (_localtime64_s(&local, &stamp) != 0) {
    date = L"00-00";
    time = L"00:00";
    return;
  }
  // tm_mon counts from 0, hence the + 1.
  date.Format(L"%02d-%02d", local.tm_mon + 1, local.tm_mday);
  time.Format(L"%02d:%02d", local.tm_hour, local.tm_min);
}

// Values below 1024, negative ones included, are not divided. 1536 gives "1.5" and 1048576 gives
// "1.0"; 1048575 is still divided by 1024 and rounds to "1024.0".
void CDiagramViewUI::MemoryConvert(LONGLONG value, CDuiString& withUnit, CDuiString& number,
                                   CDuiString& unit) const {
  unit = m_sUnit;
  float f = static_cast<float>(value);
  if (value >= 1048576) {
    f = static_cast<float>(value) / 1048576.0f;
  } else if (value >= 1024) {
    f = static_cast<float>(value) / 1024.0f;
  }
  // At most 255 characters each.
  withUnit.Format(L"%.1f%s", static_cast<double>(f), unit.GetData());
  if (withUnit.GetLength() > 255) withUnit = withUnit.Left(255);
  number.Format(L"%.1f", static_cast<double>(f));
}

}  // namespace DuiLib
