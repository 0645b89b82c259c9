// CDiagramViewUI ("DiagramView"): a line chart of time-stamped samples over a fixed time
// window. Single mode draws one curve of percentages, two-series mode two curves of sizes in
// units of 1024; a cursor line follows the mouse and a tooltip shows the sample under it. The
// control's fore image is the tooltip's background, never drawn by the base painting. Sends no
// notices. UI thread only.
#pragma once

#include <windows.h>

#include <vector>

#include "extra_controls/ExtraGdiplusUser.h"
#include "platform/uikit/UIlib.h"

namespace DuiLib {

namespace diagram {

// Plot inset of the control: left, top, right, bottom.
constexpr int kPlotLeft = 40;
constexpr int kPlotTop = 20;
constexpr int kPlotRight = 20;
constexpr int kPlotBottom = 30;

// The value axis' top: the maximum rounded up past the next multiple of 5, capped at 100 in
// single mode and at 0xFFFFFFFF in two-series mode.
UINT RoundMaximum(UINT maximum, bool singleMode);

// The points of one series inside `plot`: one per sample, two more after a sample whose next
// sample follows two minutes or more later (the curve drops to the time axis). Every point lies
// inside the plot; a sample before the window starts at its left edge, one after the end time
// at its right edge. Empty when the series is, or when the span, the maximum or the plot size
// is 0.
std::vector<POINT> BuildPoints(const std::vector<CDUIPoint>& series, const RECT& plot, UINT endTime,
                               UINT timeSpan, UINT valueMaximum, bool singleMode);

// The tooltip's box for a mouse position: 130 wide, 40 high (55 in two-series mode), below
// and right of the mouse, moved back inside the control's bottom and right edges.
RECT TooltipBox(const RECT& control, POINT hover, bool twoSeries);

}  // namespace diagram

class UILIB_API CDiagramViewUI : public CControlUI {
 public:
  CDiagramViewUI();
  // Copies the settings and both series; the hover position starts cleared.
  CDiagramViewUI(const CDiagramViewUI& other);
  CDiagramViewUI& operator=(const CDiagramViewUI& other);
  ~CDiagramViewUI() override;

  LPCTSTR GetClass() const override;  // "DiagramViewUI"
  // "DiagramView" and "Control" (any case); nothing for other names.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(TEventUI& event) override;
  // "font", "foreimage", "horlineimage", "verlineimage"; every attribute then goes to the
  // kit's control handling as well.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;

  void SetFont(int index);
  int GetFont() const;
  // Title and the two tooltip prefixes; null empties a text. No repaint.
  void SetYDesc(LPCTSTR title, LPCTSTR prefix1, LPCTSTR prefix2);
  void SetNetUnit(LPCTSTR unit);
  LPCTSTR GetNetUnit() const;
  // The tooltip's background image.
  void SetForeImage(LPCTSTR image);
  LPCTSTR GetForeImage() const;
  void SetHorLineImage(LPCTSTR image);
  LPCTSTR GetHorLineImage() const;
  void SetVerLineImage(LPCTSTR image);
  LPCTSTR GetVerLineImage() const;

  // Appends to series 1 and keeps the scales (AddSpotValue does not repaint).
  void AddSpotValue(CDUIPoint point);
  void AddVtSpotValue(const std::vector<CDUIPoint>& points);
  // Replace the data: single mode (one curve, percentages) or two-series mode. Clear the hover
  // position and set the scales (see diagram::RoundMaximum).
  void SetVtSpotValue(const std::vector<CDUIPoint>& points, UINT endTime, UINT maximum,
                      UINT timeSpan);
  void SetTwoLineVtSpotValue(const std::vector<CDUIPoint>& points1,
                             const std::vector<CDUIPoint>& points2, UINT endTime, UINT maximum,
                             UINT timeSpan);

 protected:
  // The curve(s), cursor line and tooltip of the current mode into `plot`, without axes.
  void DrawView(HDC hDC, const RECT& plot);
  void DrawCoordinateAxes(HDC hDC, const RECT& plot, int cursorX);
  void DrawSingleDiagram(HDC hDC, const RECT& plot, int cursorX);
  void DrawMulityDiagram(HDC hDC, const RECT& plot, int cursorX);
  void DrawFirstDiagram(HDC hDC, const RECT& plot, int cursorX);
  void DrawSecondDiagram(HDC hDC, const RECT& plot, int cursorX);
  // Local time of a time stamp (seconds since 1970, unsigned): "MM-DD" and "hh:mm".
  void TimeStampConvertToDate(UINT timeStamp, CDuiString& date, CDuiString& time) const;
  // value / 1048576 or / 1024 (from those sizes up) as "%.1f" with and without the unit text.
  void MemoryConvert(LONGLONG value, CDuiString& withUnit, CDuiString& number,
                     CDuiString& unit) const;
  void MoseMoveActive(POINT point);

  // The tooltip lines for the sample under the cursor (the last match wins): 0 when none
  // matches, else 2 or 3 (two-series mode, when series 2 has the index).
  int BuildTooltip(const RECT& plot, int cursorX, CDuiString lines[3]) const;
  // False while there is nothing to scale by (no data yet, span or maximum 0, an empty plot).
  bool HasScale(const RECT& plot) const;

 private:
  void CopyFrom(const CDiagramViewUI& other);
  // Draws one series' curve in one call; false when nothing was drawn.
  bool DrawCurve(HDC hDC, const RECT& plot, const std::vector<CDUIPoint>& series, DWORD argb);
  void DrawCursorLine(HDC hDC, const RECT& plot, int cursorX);
  void DrawTooltip(HDC hDC, const RECT& plot, int cursorX);

  extra::GdiplusUser m_gdiplus;
  CDuiString m_sUnit;
  std::vector<CDUIPoint> m_series1;
  std::vector<CDUIPoint> m_series2;
  int m_nHoverX = 0;
  int m_nHoverY = 0;
  int m_nValueDivisions = 5;
  int m_nTimeDivisions = 12;
  UINT m_uValueMaximum = 0;
  UINT m_uEndTime = 0;
  UINT m_uTimeSpan = 0;
  UINT m_uValueStep = 0;
  int m_iFont = -1;
  CDuiString m_sTitle;
  CDuiString m_sPrefix1;
  CDuiString m_sPrefix2;
  int m_nTwoSeries = 0;
  CDuiString m_sHorLineImage;
  CDuiString m_sVerLineImage;
};

}  // namespace DuiLib
