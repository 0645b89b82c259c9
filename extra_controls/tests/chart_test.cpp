// The diagram view's scales, point lists, tooltip and painting; the histogram's bars; the ring
// progress' angle, quarters and pie. Headless: windows on Wine's null driver painted into a
// DIB, and controls painted straight into one.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "extra_controls/ExtraGdiplusUser.h"
#include "extra_controls/UICirqueProgress.h"
#include "extra_controls/UIDiagramView.h"
#include "extra_controls/UIHistogramView.h"
#include "extra_controls/tests/extra_test_util.h"
#include "window_base/ui_resource_manager.h"

using namespace DuiLib;
using namespace kit_test;
using kit_test::Canvas;

namespace {

// ---- fixtures: a small skin archive and pixel probes ----

std::string SolidPng(int w, int h, uint32_t argb) {
  return kit_test::MakePng(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb));
}

// The test skin: solid pictures for grid lines, bars, the tooltip and the ring's quarters.
// The ring's ids resolve through the resource index (IndexRingImages).
void UseTestSkin() {
  static const std::string zip = kit_test::MakeZip({
      {"red.png", SolidPng(4, 4, 0xFFFF0000), true},
      {"bar.png", SolidPng(4, 4, 0xFF0000FF), true},
      {"tip.png", SolidPng(4, 4, 0xFF202020), true},
      {"ring/q1.png", SolidPng(50, 50, 0xFFFF00FF), true},
      {"ring/q2.png", SolidPng(50, 50, 0xFF00FFFF), true},
      {"ring/q3.png", SolidPng(50, 50, 0xFFFFFF00), true},
      {"ring/q4.png", SolidPng(50, 50, 0xFF800000), true},
  });
  CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size()));
}

void IndexRingImages() {
  CUIResourceManager::GetInstance()->Release();
  ASSERT_TRUE(CUIResourceManager::GetInstance()->SetUIResource(
      L"<Resources><Images>"
      L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE1' description='ring/q1.png'/>"
      L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE2' description='ring/q2.png'/>"
      L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE3' description='ring/q3.png'/>"
      L"<Image id='IDB_CIRQUEPROGRESS_FOREIMAGE4' description='ring/q4.png'/>"
      L"</Images></Resources>",
      nullptr));
}

int Distance(uint32_t px, uint32_t rgb) {
  return std::abs(kit_test::R(px) - kit_test::R(rgb)) +
         std::abs(kit_test::G(px) - kit_test::G(rgb)) +
         std::abs(kit_test::B(px) - kit_test::B(rgb));
}

// Pixels of rc within `tolerance` (sum of channel differences) of a colour.
int CountNear(const Canvas& canvas, const RECT& rc, uint32_t rgb, int tolerance = 30) {
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) n += Distance(canvas.Rgb(x, y), rgb) <= tolerance;
  }
  return n;
}

// Anti-aliased curve ink: the strongest pixel of rc that leans to a colour's hue (blue-cyan
// for series 1, green for series 2). Returns how many such pixels there are.
int CountBlueInk(const Canvas& canvas, const RECT& rc) {
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      const uint32_t p = canvas.Rgb(x, y);
      n += kit_test::B(p) > kit_test::R(p) + 60 && kit_test::G(p) > kit_test::R(p) + 30;
    }
  }
  return n;
}
int CountGreenInk(const Canvas& canvas, const RECT& rc) {
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      const uint32_t p = canvas.Rgb(x, y);
      n += kit_test::G(p) > kit_test::R(p) + 60 && kit_test::G(p) > kit_test::B(p) + 60;
    }
  }
  return n;
}

// Light blue text ink (0xFF00A8E5 anti-aliased over white), which the pure blue bars are not.
int CountTextInk(const Canvas& canvas, const RECT& rc) {
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      const uint32_t p = canvas.Rgb(x, y);
      n += kit_test::G(p) > kit_test::R(p) + 30 && kit_test::B(p) > kit_test::R(p) + 30;
    }
  }
  return n;
}

bool Inside(const POINT& p, const RECT& rc) {
  return p.x >= rc.left && p.x <= rc.right && p.y >= rc.top && p.y <= rc.bottom;
}

std::vector<CDUIPoint> Samples(UINT first, UINT step, int count, int value) {
  std::vector<CDUIPoint> out;
  for (int i = 0; i < count; ++i) out.emplace_back(static_cast<int>(first + i * step), value);
  return out;
}

// Reaches the diagram's protected operations.
class ProbeDiagram : public CDiagramViewUI {
 public:
  using CDiagramViewUI::BuildTooltip;
  using CDiagramViewUI::MemoryConvert;
  using CDiagramViewUI::TimeStampConvertToDate;
};

// ---- diagram ----

TEST(DiagramView, MaximumRoundsUpPastTheNextFive) {
  struct Case {
    UINT maximum;
    bool single;
    UINT axis;
  } cases[] = {
      {37, true, 40},
      {94, true, 95},
      {95, true, 100},
      {99, true, 100},
      {100, true, 100},
      {1000, true, 100},
      {0x80000007u, true, 100},
      {37, false, 40},
      {100, false, 105},
      {1000, false, 1005},
      // Signed 32-bit arithmetic would have turned these negative.
      {0x80000007u, false, 0x8000000Cu},
      {0xFFFFFFFFu, false, 0xFFFFFFFFu},
      {0, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maximum << (c.single ? " single" : " two-series"));
    EXPECT_EQ(diagram::RoundMaximum(c.maximum, c.single), c.axis);
  }
}

TEST(DiagramView, MemoryConvertScalesAndFormatsWide) {
  ProbeDiagram view;
  view.SetNetUnit(L"单位/s");
  struct Case {
    LONGLONG value;
    const wchar_t* withUnit;
    const wchar_t* number;
  } cases[] = {
      {500, L"500.0单位/s", L"500.0"},
      {1536, L"1.5单位/s", L"1.5"},
      {1048576, L"1.0单位/s", L"1.0"},
      {-2048, L"-2048.0单位/s", L"-2048.0"},
      {0xFFFFFFFFll, L"4096.0单位/s", L"4096.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CDuiString withUnit, number, unit;
    view.MemoryConvert(c.value, withUnit, number, unit);
    EXPECT_STREQ(withUnit, c.withUnit);
    EXPECT_STREQ(number, c.number);
    EXPECT_STREQ(unit, L"单位/s");
  }
}

TEST(DiagramView, TimeStampsShowLocalDateAndTime) {
  ProbeDiagram view;
  // Read back through the C runtime's own local time, for any time zone of the test machine.
  for (UINT stamp : {0u, 1700000000u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(stamp);
    __time64_t t = stamp;
    struct tm local = {};
    ASSERT_EQ(_localtime64_s(&local, &t), 0);
    wchar_t date[16], time[16];
    _snwprintf(date, 16, L"%02d-%02d", local.tm_mon + 1, local.tm_mday);
    _snwprintf(time, 16, L"%02d:%02d", local.tm_hour, local.tm_min);
    CDuiString d, h;
    view.TimeStampConvertToDate(stamp, d, h);
    EXPECT_STREQ(d, date);
    EXPECT_STREQ(h, time);
  }
}

TEST(DiagramView, PointListsStayInsideThePlot) {
  const RECT plot = {40, 20, 440, 270};  // W 400, H 250
  const UINT end = 1700003600;
  struct Case {
    const char* label;
    std::vector<CDUIPoint> series;
    UINT span;
    UINT maximum;  // already rounded
    bool single;
    size_t points;
  } cases[] = {
      {"30 s apart: one point each", Samples(end - 3600, 30, 100, 50), 3600, 100, true, 100},
      {"120 s apart: two more after each but the last", Samples(end - 3600, 120, 10, 50), 3600, 100,
       true, 10 + 2 * 9},
      {"20 gapped samples over a span of 10", Samples(end - 2400, 120, 20, 80), 10, 100, true,
       20 + 2 * 19},
      {"samples after the end time", Samples(end + 10, 30, 3, 20), 3600, 100, true, 3},
      {"values near 2^31, two-series", Samples(end - 600, 30, 5, INT_MAX), 3600,
       diagram::RoundMaximum(0x7FFFFFF0u, false), false, 5},
      {"values above the maximum and below 0",
       {{int(end - 60), 500}, {int(end), -40}},
       3600,
       100,
       true,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<POINT> points =
        diagram::BuildPoints(c.series, plot, end, c.span, c.maximum, c.single);
    ASSERT_EQ(points.size(), c.points);
    for (const POINT& p : points) {
      SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
      EXPECT_TRUE(Inside(p, plot));
    }
  }
  // Gaps drop to the axis just after the sample and stay there until just before the next.
  const std::vector<POINT> gapped =
      diagram::BuildPoints(Samples(end - 3600, 120, 2, 50), plot, end, 3600, 100, true);
  ASSERT_EQ(gapped.size(), 4u);
  EXPECT_EQ(gapped[0].x, 40);
  EXPECT_EQ(gapped[0].y, 270 - 125);
  EXPECT_EQ(gapped[1].x, 40 + 2 * 400 / 3600);
  EXPECT_EQ(gapped[1].y, 269);
  EXPECT_EQ(gapped[2].x, 40 + 400 * 118 / 3600);
  EXPECT_EQ(gapped[2].y, 269);
  EXPECT_EQ(gapped[3].x, 40 + 400 * 120 / 3600);
  // A sample after the end time sits on the right edge; a full-scale percentage 3 pixels down.
  const std::vector<POINT> late =
      diagram::BuildPoints({{int(end + 500), 100}}, plot, end, 3600, 100, true);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].x, 440);
  EXPECT_EQ(late[0].y, 23);
  // The largest two-series value reaches the top without wrapping below the axis.
  const std::vector<POINT> big = diagram::BuildPoints({{int(end), INT_MAX}}, plot, end, 3600,
                                                      diagram::RoundMaximum(INT_MAX, false), false);
  ASSERT_EQ(big.size(), 1u);
  EXPECT_EQ(big[0].y, 21);
  // Nothing to scale by: no points.
  EXPECT_TRUE(diagram::BuildPoints(Samples(end, 30, 3, 1), plot, end, 0, 100, true).empty());
  EXPECT_TRUE(diagram::BuildPoints(Samples(end, 30, 3, 1), plot, end, 60, 0, true).empty());
}

TEST(DiagramView, TooltipBoxStaysInsideTheControl) {
  const RECT control = {0, 0, 400, 300};
  struct Case {
    const char* label;
    POINT hover;
    bool two;
    RECT box;
  } cases[] = {
      {"below and right of the mouse", {100, 100}, false, {110, 110, 240, 150}},
      {"two-series is taller", {100, 100}, true, {110, 110, 240, 165}},
      {"lower right corner: moved inside", {395, 295}, false, {270, 260, 400, 300}},
      {"lower right corner, two-series", {395, 295}, true, {270, 245, 400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const RECT box = diagram::TooltipBox(control, c.hover, c.two);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom);
  }
}

TEST(DiagramView, TooltipNamesTheSampleUnderTheCursor) {
  const RECT plot = {40, 20, 440, 270};
  const UINT end = 1700003600;
  ProbeDiagram view;
  view.SetYDesc(L"流量", L"上行:", L"下行:");
  view.SetNetUnit(L"KB");
  // Series 2 is one sample shorter than series 1.
  view.SetTwoLineVtSpotValue(Samples(end - 1800, 900, 3, 1536), Samples(end - 1800, 900, 2, 2048),
                             end, 4096, 3600);
  CDuiString lines[3];
  // No hover: no tooltip.
  EXPECT_EQ(view.BuildTooltip(plot, plot.left, lines), 0);
  auto hoverAt = [&](int x) {
    TEventUI event = {};
    event.Type = UIEVENT_MOUSEMOVE;
    event.ptMouse = POINT{x, 100};
    view.DoEvent(event);
    return x;
  };
  const int first = 40 + 400 * 1800 / 3600, last = 40 + 400 * 3600 / 3600;
  CDuiString date, time;
  view.TimeStampConvertToDate(end - 1800, date, time);
  ASSERT_EQ(view.BuildTooltip(plot, hoverAt(first + 1), lines), 3);
  EXPECT_EQ(std::wstring(lines[0]), L"当前时间:" + std::wstring(date) + L" " + std::wstring(time));
  EXPECT_STREQ(lines[1], L"上行:1.5KB");
  EXPECT_STREQ(lines[2], L"下行:2.0KB");
  // The last sample has no partner in series 2: two lines.
  EXPECT_EQ(view.BuildTooltip(plot, hoverAt(last), lines), 2);
  // Between samples (more than 10 * W / span pixels from each): none.
  EXPECT_EQ(view.BuildTooltip(plot, hoverAt(first + 40), lines), 0);
  // The mouse left: none.
  TEventUI leave = {};
  leave.Type = UIEVENT_MOUSELEAVE;
  view.DoEvent(leave);
  EXPECT_EQ(view.BuildTooltip(plot, first, lines), 0);
  // Single mode: the value as a percentage.
  view.SetVtSpotValue(Samples(end - 1800, 900, 3, 42), end, 99, 3600);
  ASSERT_EQ(view.BuildTooltip(plot, hoverAt(first), lines), 2);
  EXPECT_STREQ(lines[1], L"上行:42%");
}

// A diagram alone in a window: control (0,0)-(480,300), plot (40,20)-(460,270).
std::unique_ptr<TestWindow> OpenDiagram(const wchar_t* attributes = L"") {
  UseTestSkin();
  return extra_test::OpenWindow(std::wstring(L"<Window size=\"480,300\"><VerticalLayout "
                                             L"bkcolor=\"#FFFFFFFF\"><DiagramView name=\"d\" ") +
                                    attributes + L"/></VerticalLayout></Window>",
                                480, 300);
}

TEST(DiagramView, PaintsAxesOnlyUntilThereIsAScale) {
  struct Case {
    const char* label;
    UINT span;  // 0: no data call at all
    bool data;
  } cases[] = {
      {"before any data call", 0, false},
      {"span 0", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto win = OpenDiagram(L"horlineimage=\"red.png\" verlineimage=\"red.png\"");
    ASSERT_NE(win, nullptr);
    auto* view = static_cast<CDiagramViewUI*>(win->Find(L"d"));
    ASSERT_NE(view, nullptr);
    view->SetYDesc(L"CPU 使用率", L"CPU:", nullptr);
    if (c.data) view->SetVtSpotValue(Samples(1000, 30, 10, 50), 1300, 100, c.span);
    // A mouse over the plot asks for a cursor line and a tooltip.
    ::SendMessage(win->GetHWND(), WM_MOUSEMOVE, 0, At(POINT{250, 150}));
    Canvas canvas(480, 300);
    Snapshot(win->GetHWND(), canvas);
    // The axes are there (grey), no grid line (red), no curve, no cursor line off the axis.
    EXPECT_GT(CountNear(canvas, RECT{45, 268, 455, 272}, 0x999999), 300);
    EXPECT_GT(CountNear(canvas, RECT{38, 25, 42, 265}, 0x999999), 200);
    EXPECT_EQ(CountNear(canvas, canvas.rect(), 0xFF0000), 0);
    EXPECT_EQ(CountBlueInk(canvas, RECT{45, 20, 460, 266}), 0);
    EXPECT_EQ(CountNear(canvas, RECT{245, 25, 255, 265}, 0x999999, 120), 0);
    // The title is drawn.
    EXPECT_GT(CountTextInk(canvas, RECT{0, 0, 480, 20}), 10);
    extra_test::CloseWindow(win);
  }
}

TEST(DiagramView, PaintsBothCurvesGridCursorAndTooltip) {
  auto win = OpenDiagram(L"horlineimage=\"red.png\" foreimage=\"tip.png\"");
  ASSERT_NE(win, nullptr);
  auto* view = static_cast<CDiagramViewUI*>(win->Find(L"d"));
  ASSERT_NE(view, nullptr);
  EXPECT_STREQ(view->GetForeImage(), L"tip.png");
  const UINT end = 1700003600, span = 3600;
  // Series 1 flat at 70% of the axis, series 2 flat at 30%, both over the whole window.
  view->SetTwoLineVtSpotValue(Samples(end - span, 60, 61, 3500), Samples(end - span, 60, 61, 1500),
                              end, 4999, span);  // axis to 5000
  Canvas before(480, 300);
  Snapshot(win->GetHWND(), before);
  // No hover: no tooltip (its dark background) anywhere.
  EXPECT_EQ(CountNear(before, before.rect(), 0x202020, 10), 0);
  // Each curve in its colour at its height: y = 270 - 250 * v / 5000.
  EXPECT_GT(CountBlueInk(before, RECT{60, 91, 440, 100}), 300);
  EXPECT_GT(CountGreenInk(before, RECT{60, 191, 440, 200}), 300);
  EXPECT_EQ(CountGreenInk(before, RECT{60, 91, 440, 100}), 0);
  EXPECT_EQ(CountBlueInk(before, RECT{60, 191, 440, 200}), 0);
  // Five red grid lines of one pixel, every 50 pixels up from the axis.
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(CountNear(before, RECT{100, 270 - 50 * i - 1, 400, 270 - 50 * i}, 0xFF0000), 250);
  }
  // The mouse over a sample: the cursor line and the tooltip's background appear.
  ::SendMessage(win->GetHWND(), WM_MOUSEMOVE, 0, At(POINT{250, 150}));
  Canvas after(480, 300);
  Snapshot(win->GetHWND(), after);
  EXPECT_GT(CountNear(after, RECT{248, 100, 253, 140}, 0x999999, 20), 40);
  EXPECT_GT(CountNear(after, RECT{260, 160, 390, 215}, 0x202020, 10), 1000);
  // White text on it.
  EXPECT_GT(CountNear(after, RECT{260, 160, 390, 215}, 0xFFFFFF, 120), 20);
  extra_test::CloseWindow(win);
}

TEST(DiagramView, NamesAndCopies) {
  CDiagramViewUI view;
  EXPECT_STREQ(view.GetClass(), L"DiagramViewUI");
  EXPECT_EQ(view.GetInterface(L"diagramview"), &view);
  EXPECT_EQ(view.GetInterface(L"Control"), &view);
  EXPECT_EQ(view.GetInterface(L"Label"), nullptr);
  view.SetAttribute(L"font", L"2");
  view.SetAttribute(L"verlineimage", L"v.png");
  view.SetAttribute(L"bkcolor", L"#FF123456");  // the kit's own attributes still apply
  view.SetNetUnit(L"MB");
  view.SetVtSpotValue(Samples(0, 30, 3, 5), 90, 37, 90);
  const int users = extra::GdiplusUserCountForTesting();
  {
    CDiagramViewUI copy(view);
    EXPECT_EQ(extra::GdiplusUserCountForTesting(), users + 1);
    EXPECT_EQ(copy.GetFont(), 2);
    EXPECT_STREQ(copy.GetVerLineImage(), L"v.png");
    EXPECT_STREQ(copy.GetNetUnit(), L"MB");
    EXPECT_EQ(copy.GetBkColor(), 0xFF123456u);
  }
  EXPECT_EQ(extra::GdiplusUserCountForTesting(), users);
}

// ---- histogram ----

class ProbeHistogram : public CHistogramViewUI {
 public:
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> out;
    for (const Item& item : m_items) out.push_back(item.name.GetData());
    return out;
  }
  const CDuiString& PillarImage() const { return m_sPillarImage; }
};

TEST(HistogramView, AddAtKeepsItsBounds) {
  ProbeHistogram chart;
  struct Step {
    const wchar_t* name;
    int index;  // -2: Add
    bool ok;
  } steps[] = {
      {L"a", 1, false}, {L"a", -1, false}, {L"b", 0, true},  {L"d", -2, true},
      {L"c", 1, true},  {L"e", 3, true},   {L"x", 5, false}, {nullptr, 0, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.index);
    EXPECT_EQ(s.index == -2 ? chart.Add(s.name, 1.0) : chart.AddAt(s.name, 1.0, s.index), s.ok);
  }
  EXPECT_EQ(chart.Names(), (std::vector<std::wstring>{L"", L"b", L"c", L"d", L"e"}));
  EXPECT_TRUE(chart.RemoveAll());
  EXPECT_TRUE(chart.Names().empty());
  EXPECT_STREQ(chart.GetClass(), L"HistogramViewUI");
  EXPECT_EQ(chart.GetInterface(L"HISTOGRAMVIEW"), &chart);
  EXPECT_EQ(chart.GetInterface(L"Progress"), nullptr);
}

// A histogram in a window: control (0,0)-(460,230), plot (40,20)-(440,200): W 400, H 180.
struct HistogramWindow {
  std::unique_ptr<TestWindow> win;
  ProbeHistogram* chart = nullptr;  // owned by the window's layout
};

HistogramWindow OpenHistogram(const wchar_t* attributes) {
  UseTestSkin();
  HistogramWindow out;
  out.win = extra_test::OpenWindow(
      L"<Window size=\"460,230\"><VerticalLayout name=\"box\" bkcolor=\"#FFFFFFFF\"/></Window>",
      460, 230);
  if (!out.win) return out;
  auto* box = static_cast<CContainerUI*>(out.win->Find(L"box"));
  if (box == nullptr) return out;
  out.chart = new ProbeHistogram;
  out.chart->ApplyAttributeList(attributes);
  box->Add(out.chart);
  return out;
}

// Blue columns of the bar image in one row of the plot.
std::vector<int> BlueColumns(const Canvas& canvas, int y) {
  std::vector<int> xs;
  for (int x = 0; x < 460; ++x) {
    if (Distance(canvas.Rgb(x, y), 0x0000FF) <= 30) xs.push_back(x);
  }
  return xs;
}

TEST(HistogramView, BarsSitAtTheirGapsAndScaleToTheLargest) {
  HistogramWindow h = OpenHistogram(L"pillarimage=\"bar.png\" pillarimagewidth=\"20\"");
  ASSERT_NE(h.chart, nullptr);
  auto& win = h.win;
  ProbeHistogram* chart = h.chart;
  chart->SetViewDesc(L"磁盘占用");
  chart->Add(L"系统盘", 50.0);
  chart->Add(L"数据盘", 100.0);
  Canvas canvas(460, 230);
  Snapshot(win->GetHWND(), canvas);
  // Gap (400 / 20) * 5 = 100: bars at L + 100 and L + 220.
  std::vector<int> expected;
  for (int x = 140; x < 160; ++x) expected.push_back(x);
  for (int x = 260; x < 280; ++x) expected.push_back(x);
  EXPECT_EQ(BlueColumns(canvas, 195), expected);
  // The first bar is half the plot high, the second all of it.
  std::vector<int> second(expected.begin() + 20, expected.end());
  EXPECT_EQ(BlueColumns(canvas, 25), second);
  EXPECT_EQ(BlueColumns(canvas, 108), second);
  EXPECT_EQ(BlueColumns(canvas, 112), expected);
  // Value labels beside the bars and names under them, in the text colour.
  EXPECT_GT(CountTextInk(canvas, RECT{165, 110, 200, 140}), 10);
  EXPECT_GT(CountTextInk(canvas, RECT{100, 203, 200, 228}), 10);
  extra_test::CloseWindow(win);
}

TEST(HistogramView, RobustPaints) {
  struct Case {
    const char* label;
    const wchar_t* attributes;
    std::vector<double> values;
    int bars;     // blue bars in the bottom row
    bool labels;  // value labels drawn
    bool names;   // names drawn
    bool imageForgotten;
  } cases[] = {
      {"bar width 0: axis and caption only",
       L"pillarimage=\"bar.png\"",
       {10, 20},
       0,
       false,
       false,
       false},
      {"negative bar width",
       L"pillarimage=\"bar.png\" pillarimagewidth=\"-20\"",
       {10, 20},
       0,
       false,
       false,
       false},
      {"all values 0: no bars, labels and names",
       L"pillarimage=\"bar.png\" pillarimagewidth=\"20\"",
       {0, 0},
       0,
       true,
       true,
       false},
      {"a negative value: no bar for it",
       L"pillarimage=\"bar.png\" pillarimagewidth=\"20\"",
       {-30, 60},
       1,
       true,
       true,
       false},
      {"a bar image that fails: forgotten, names stay",
       L"pillarimage=\"missing.png\" pillarimagewidth=\"20\"",
       {10, 20},
       0,
       true,
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HistogramWindow h = OpenHistogram(c.attributes);
    ASSERT_NE(h.chart, nullptr);
    auto& win = h.win;
    ProbeHistogram* chart = h.chart;
    chart->SetViewDesc(L"图表");
    for (double v : c.values) chart->Add(L"项目", v);
    Canvas canvas(460, 230);
    Snapshot(win->GetHWND(), canvas);
    EXPECT_EQ(BlueColumns(canvas, 199).size(), static_cast<size_t>(c.bars) * 20);
    EXPECT_GT(CountTextInk(canvas, RECT{0, 0, 460, 20}), 10);  // caption
    // The first item's value label right of its bar, its name under it.
    EXPECT_EQ(CountTextInk(canvas, RECT{165, 20, 200, 230}) > 10, c.labels);
    EXPECT_EQ(CountTextInk(canvas, RECT{120, 203, 164, 228}) > 10, c.names);
    EXPECT_EQ(chart->PillarImage().IsEmpty(), c.imageForgotten);
    extra_test::CloseWindow(win);
  }
}

// ---- ring progress ----

TEST(CirqueProgress, ValueBecomesTheSweepAngle) {
  struct Case {
    const char* label;
    int min, max, value;
    int angle;
    int maxAfter;
  } cases[] = {
      {"0..100: 0", 0, 100, 0, 0, 100},
      {"0..100: 25 is a quarter", 0, 100, 25, 90, 100},
      {"0..100: 26 truncates", 0, 100, 26, 93, 100},
      {"0..100: 100 is the full ring", 0, 100, 100, 360, 100},
      {"0..100: past the maximum stops at 360", 0, 100, 150, 360, 100},
      {"0..100: below the minimum stops at 0", 0, 100, -5, 0, 100},
      {"50..150: 100 is half", 50, 150, 100, 180, 150},
      {"50..150: 150 is the full ring", 50, 150, 150, 360, 150},
      {"maximum = minimum: raised by 1", 10, 10, 11, 360, 11},
      {"the widest range", INT_MIN, INT_MAX, 0, 180, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CCirqueProgressCtrlUI ring;
    ring.SetMinValue(c.min);
    ring.SetMaxValue(c.max);
    ring.SetValue(c.value);
    EXPECT_EQ(ring.GetValue(), c.angle);
    EXPECT_EQ(ring.GetMaxValue(), c.maxAfter);
  }
}

TEST(CirqueProgress, AttributesApplyInOrder) {
  CCirqueProgressCtrlUI ring;
  // "value" before "max" is scaled by the range of that moment.
  ring.SetAttribute(L"value", L"50");
  ring.SetAttribute(L"max", L"200");
  EXPECT_EQ(ring.GetValue(), 180);
  ring.SetAttribute(L"VALUE", L"50");
  EXPECT_EQ(ring.GetValue(), 90);
  ring.SetAttribute(L"foreimage", L"ring/q1.png");
  ring.SetForeImage(L"ring/q1.png");
  EXPECT_STREQ(ring.GetForeImage(), L"");
  EXPECT_STREQ(ring.GetClass(), L"CCirqueProgressCtrlUI");
  EXPECT_EQ(ring.GetInterface(L"CirqueProgress"), &ring);
  EXPECT_EQ(ring.GetInterface(L"cirqueprogress"), nullptr);  // compared exactly
  EXPECT_NE(ring.GetInterface(L"progress"), nullptr);
  EXPECT_NE(ring.GetInterface(L"LABEL"), nullptr);
  EXPECT_NE(ring.GetInterface(L"control"), nullptr);
  EXPECT_EQ(ring.GetInterface(L"Button"), nullptr);
}

TEST(CirqueProgress, AngleChoosesTheQuarter) {
  struct Case {
    int angle;
    int quarter;
    DWORD color;
  } cases[] = {
      {0, 0, 0xFF07B836},   {90, 0, 0xFF07B836},  {91, 1, 0xFF00A8E5},
      {180, 1, 0xFF00A8E5}, {181, 2, 0xFFFF8800}, {270, 2, 0xFFFF8800},
      {271, 3, 0xFFFF3600}, {360, 3, 0xFFFF3600}, {-1, 3, 0xFFFF3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(cirque::QuarterOf(c.angle), c.quarter);
    EXPECT_EQ(cirque::QuarterTextColor(cirque::QuarterOf(c.angle)), c.color);
  }
}

TEST(CirqueProgress, ZeroSizePaintsNothing) {
  UseTestSkin();
  IndexRingImages();
  for (RECT rc : {RECT{10, 10, 10, 60}, RECT{10, 10, 60, 10}, RECT{10, 10, 0, 0}}) {
    CCirqueProgressCtrlUI ring;
    ring.SetText(L"50%");
    ring.SetValue(50);
    ring.SetPos(rc, false);
    Canvas canvas(80, 80);
    ring.PaintStatusImage(canvas.dc());
    EXPECT_EQ(CountNear(canvas, canvas.rect(), 0xFFFFFF, 0), 80 * 80);
  }
  CUIResourceManager::GetInstance()->Release();
}

// A ring in a window: control (20,20)-(120,120), centre (70,70).
std::unique_ptr<TestWindow> OpenRing(const wchar_t* attributes) {
  return extra_test::OpenWindow(
      std::wstring(
          L"<Window size=\"140,140\"><VerticalLayout bkcolor=\"#FFFFFFFF\" "
          L"inset=\"20,20,20,20\"><CirqueProgress name=\"r\" width=\"100\" height=\"100\" ") +
          attributes + L"/></VerticalLayout></Window>",
      140, 140);
}

TEST(CirqueProgress, QuarterPieFillsTheUpperRightOnly) {
  UseTestSkin();
  IndexRingImages();
  auto win = OpenRing(L"value=\"25\"");
  ASSERT_NE(win, nullptr);
  auto* ring = static_cast<CCirqueProgressCtrlUI*>(win->Find(L"r"));
  ASSERT_NE(ring, nullptr);
  for (int q = 0; q < 4; ++q) EXPECT_TRUE(ring->HasQuarterImageForTesting(q));
  EXPECT_EQ(ring->GetValue(), 90);
  Canvas canvas(140, 140);
  Snapshot(win->GetHWND(), canvas);
  const RECT upperRight = {75, 25, 115, 65}, upperLeft = {25, 25, 65, 65},
             lowerLeft = {25, 75, 65, 115}, lowerRight = {75, 75, 115, 115};
  EXPECT_GT(CountNear(canvas, upperRight, 0xFF00FF), 900);
  EXPECT_EQ(CountNear(canvas, upperLeft, 0xFF00FF, 200), 0);
  EXPECT_EQ(CountNear(canvas, lowerLeft, 0xFF00FF, 200), 0);
  EXPECT_EQ(CountNear(canvas, lowerRight, 0xFF00FF, 200), 0);
  // 75%: the third quarter's picture over three quarters.
  ring->SetValue(75);
  Snapshot(win->GetHWND(), canvas);
  EXPECT_GT(CountNear(canvas, lowerLeft, 0xFFFF00), 900);
  EXPECT_EQ(CountNear(canvas, upperLeft, 0xFFFF00, 200), 0);
  extra_test::CloseWindow(win);
  CUIResourceManager::GetInstance()->Release();
}

TEST(CirqueProgress, PaintsInPlaceWhereTheBufferIsShifted) {
  // The kit paints part of a window into a buffer whose origin is moved to that part.
  UseTestSkin();
  IndexRingImages();
  CCirqueProgressCtrlUI ring;
  ring.SetValue(100);
  ring.SetPos(RECT{60, 50, 160, 150}, false);
  Canvas canvas(120, 120);
  ::SetWindowOrgEx(canvas.dc(), 50, 40, nullptr);
  ring.DoPaint(canvas.dc(), RECT{50, 40, 170, 160});
  ::SetWindowOrgEx(canvas.dc(), 0, 0, nullptr);
  // The ring's box in the buffer: (10,10)-(110,110).
  EXPECT_GT(CountNear(canvas, RECT{20, 20, 100, 100}, 0x800000), 5000);
  EXPECT_EQ(CountNear(canvas, RECT{0, 112, 120, 120}, 0x800000, 200), 0);
  CUIResourceManager::GetInstance()->Release();
}

TEST(CirqueProgress, WithoutSkinImagesTheTextIsStillDrawn) {
  UseTestSkin();
  CUIResourceManager::GetInstance()->Release();  // the ids resolve to nothing
  auto win = OpenRing(L"value=\"80\" text=\"80%\" font=\"0\"");
  ASSERT_NE(win, nullptr);
  auto* ring = static_cast<CCirqueProgressCtrlUI*>(win->Find(L"r"));
  ASSERT_NE(ring, nullptr);
  for (int q = 0; q < 4; ++q) EXPECT_FALSE(ring->HasQuarterImageForTesting(q));
  Canvas canvas(140, 140);
  Snapshot(win->GetHWND(), canvas);
  // 288 degrees: the fourth quarter's red text in the middle, nothing else drawn.
  EXPECT_GT(CountNear(canvas, RECT{40, 55, 100, 85}, 0xFF3600, 150), 5);
  EXPECT_EQ(CountNear(canvas, RECT{20, 20, 120, 50}, 0xFFFFFF, 0), 100 * 30);
  extra_test::CloseWindow(win);
}

TEST(CirqueProgress, CopiesLoadTheirOwnImages) {
  UseTestSkin();
  IndexRingImages();
  const int users = extra::GdiplusUserCountForTesting();
  auto source = std::make_unique<CCirqueProgressCtrlUI>();
  source->SetMaxValue(200);
  source->SetValue(100);
  source->SetText(L"一半");
  EXPECT_EQ(extra::GdiplusUserCountForTesting(), users + 1);
  CCirqueProgressCtrlUI copy(*source);
  EXPECT_EQ(extra::GdiplusUserCountForTesting(), users + 2);
  source.reset();  // frees the source's images, never the copy's
  EXPECT_EQ(copy.GetValue(), 180);
  EXPECT_EQ(copy.GetMaxValue(), 200);
  EXPECT_STREQ(copy.GetText(), L"一半");
  EXPECT_TRUE(copy.HasQuarterImageForTesting(1));
  copy.SetPos(RECT{0, 0, 100, 100}, false);
  Canvas canvas(100, 100);
  copy.DoPaint(canvas.dc(), canvas.rect());
  EXPECT_GT(CountNear(canvas, RECT{55, 55, 95, 95}, 0x00FFFF), 900);  // quarter 2's picture
  CCirqueProgressCtrlUI assigned;
  assigned = copy;
  EXPECT_EQ(assigned.GetValue(), 180);
  EXPECT_TRUE(assigned.HasQuarterImageForTesting(1));
  CUIResourceManager::GetInstance()->Release();
}

// Rings decode their pictures when one is first drawn, not when made (a page of rings never
// shown costs no decoding), and all rings of a skin share the four decoded pictures.
TEST(CirqueProgress, RingsShareTheirPicturesAndDecodeThemWhenFirstDrawn) {
  UseTestSkin();
  IndexRingImages();
  const int before = CCirqueProgressCtrlUI::PictureCountForTesting();
  {
    std::vector<std::unique_ptr<CCirqueProgressCtrlUI>> rings;
    for (int i = 0; i < 8; ++i) rings.push_back(std::make_unique<CCirqueProgressCtrlUI>());
    EXPECT_EQ(CCirqueProgressCtrlUI::PictureCountForTesting(), before);
    Canvas canvas(100, 100);
    for (auto& ring : rings) {
      ring->SetValue(100);  // the fourth quarter's picture
      ring->SetPos(RECT{0, 0, 100, 100}, false);
      ring->DoPaint(canvas.dc(), canvas.rect());
      for (int q = 0; q < 4; ++q) EXPECT_TRUE(ring->HasQuarterImageForTesting(q));
    }
    EXPECT_EQ(CCirqueProgressCtrlUI::PictureCountForTesting(), before + 4);
    EXPECT_GT(CountNear(canvas, RECT{20, 20, 80, 80}, 0x800000), 1000);
  }
  EXPECT_EQ(CCirqueProgressCtrlUI::PictureCountForTesting(), before);
  CUIResourceManager::GetInstance()->Release();
}

}  // namespace
