// The slider: notices in order from the mouse and the keys, and values kept inside any range.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "tests/support/kit/window_fixture.h"

using namespace kit_test;
using kit_test::Canvas;

namespace {

// Records each slider notice with the value the slider had when it was sent.
class ValueRecorder : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override {
    if (msg.sType != L"slidervaluechanging" && msg.sType != L"valuechanged") return;
    auto* slider = static_cast<CSliderUI*>(msg.pSender->GetInterface(L"Slider"));
    notes.push_back({msg.sType.GetData(), slider != nullptr ? slider->GetValue() : -1});
  }
  struct Entry {
    std::wstring type;
    int value;
  };
  std::vector<Entry> notes;
};

// 110 pixels wide with a 10-pixel thumb: 100 pixels of travel, 10 per unit of 0..10.
const wchar_t kSliderXml[] =
    L"<Window size=\"200,60\"><VerticalLayout name=\"root\">"
    L"<HorizontalLayout height=\"20\">"
    L"<Slider name=\"s\" width=\"110\" min=\"0\" max=\"10\" value=\"0\" thumbsize=\"10,20\"/>"
    L"<Control/></HorizontalLayout>"
    L"<Control/></VerticalLayout></Window>";

class SliderTest : public testing::Test {
 protected:
  void SetUp() override {
    win_ = std::make_unique<TestWindow>(kSliderXml);
    hwnd_ = win_->CreateAt(200, 60);
    ASSERT_NE(hwnd_, nullptr);
    Canvas canvas(200, 60);
    Snapshot(hwnd_, canvas);
    slider_ = static_cast<CSliderUI*>(win_->Find(L"s")->GetInterface(L"Slider"));
    ASSERT_NE(slider_, nullptr);
    win_->pm().AddNotifier(&values_);
  }
  void TearDown() override {
    win_->pm().RemoveNotifier(&values_);
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump(30);
  }
  // x along the bar where the thumb's centre sits for a value.
  int XFor(int value) { return slider_->GetPos().left + 5 + value * 10; }
  void Press(int x) { ::SendMessage(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 10)); }
  void Drag(int x) { ::SendMessage(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 10)); }
  void Release(int x) { ::SendMessage(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(x, 10)); }
  void Key(UINT vk) { ::SendMessage(hwnd_, WM_KEYDOWN, vk, 0); }
  std::vector<std::wstring> Types() {
    std::vector<std::wstring> t;
    for (auto& n : values_.notes) t.push_back(n.type);
    return t;
  }

  std::unique_ptr<TestWindow> win_;
  HWND hwnd_ = nullptr;
  CSliderUI* slider_ = nullptr;
  ValueRecorder values_;
};

TEST_F(SliderTest, DragSendsChangingPerChangeThenOneChanged) {
  Press(XFor(0));
  Drag(XFor(3));
  Drag(XFor(3) + 2);  // same value: nothing
  Drag(XFor(8));
  Drag(XFor(6));
  Release(XFor(6));
  ASSERT_EQ(values_.notes.size(), 4u);
  const std::wstring changing = L"slidervaluechanging";
  EXPECT_EQ(Types(), (std::vector<std::wstring>{changing, changing, changing, L"valuechanged"}));
  EXPECT_EQ(values_.notes[0].value, 3);
  EXPECT_EQ(values_.notes[1].value, 8);
  EXPECT_EQ(values_.notes[2].value, 6);
  EXPECT_EQ(values_.notes[3].value, 6);

  // Taken and put back where it was: nothing at all.
  values_.notes.clear();
  Press(XFor(6));
  Drag(XFor(9));
  Drag(XFor(6));
  Release(XFor(6));
  EXPECT_EQ(Types(), (std::vector<std::wstring>{changing, changing}));

  // A press on the bar moves the thumb there at once; the change ends on release.
  values_.notes.clear();
  Press(XFor(2));
  EXPECT_EQ(slider_->GetValue(), 2);
  Release(XFor(2));
  EXPECT_EQ(Types(), (std::vector<std::wstring>{changing, L"valuechanged"}));
  // Past the end of the thumb's travel: the maximum.
  Press(slider_->GetPos().right - 1);
  Release(slider_->GetPos().right - 1);
  EXPECT_EQ(slider_->GetValue(), 10);

  // A value set from code sends nothing; a disabled slider ignores the mouse.
  values_.notes.clear();
  slider_->SetValue(4);
  slider_->SetEnabled(false);
  Press(XFor(9));
  Release(XFor(9));
  EXPECT_EQ(slider_->GetValue(), 4);
  EXPECT_TRUE(values_.notes.empty());
}

TEST_F(SliderTest, KeysSendOneChangedPerChange) {
  slider_->SetChangeStep(2);
  slider_->SetFocus();
  struct {
    UINT key;
    int value;
    bool notice;
    const char* label;
  } steps[] = {
      {VK_RIGHT, 2, true, "right: one step"},
      {VK_UP, 4, true, "up: one step"},
      {VK_LEFT, 2, true, "left: one step"},
      {VK_END, 10, true, "end: the maximum"},
      {VK_RIGHT, 10, false, "at the maximum"},
      {VK_NEXT, 8, true, "page down: a tenth, at least a step"},
      {VK_HOME, 0, true, "home: the minimum"},
      {VK_DOWN, 0, false, "at the minimum"},
  };
  for (const auto& s : steps) {
    values_.notes.clear();
    Key(s.key);
    EXPECT_EQ(slider_->GetValue(), s.value) << s.label;
    ASSERT_EQ(values_.notes.size(), s.notice ? 1u : 0u) << s.label;
    if (s.notice) {
      EXPECT_EQ(values_.notes[0].type, L"valuechanged") << s.label;
    }
  }
}

TEST(SliderRangeTest, ValuesAndThumbStayInsideAnyRange) {
  struct Row {
    const char* label;
    int min, max, step, set;
    int value, thumbLeft, stepRead;
  } rows[] = {
      {"inside", 0, 10, 1, 4, 4, 40, 1},
      {"above the maximum", 0, 10, 1, 50, 10, 100, 1},
      {"below the minimum", 0, 10, 1, -5, 0, 0, 1},
      {"maximum below the minimum", 5, 2, 1, 9, 5, 0, 1},
      {"empty range", 3, 3, 1, 3, 3, 0, 1},
      {"step 0", 0, 10, 0, 7, 7, 70, 1},
      {"negative step", 0, 10, -4, 7, 7, 70, 1},
      {"whole int range", INT_MIN, INT_MAX, 1, 0, 0, 50, 1},
  };
  for (const Row& r : rows) {
    CSliderUI slider;
    slider.SetPos(RECT{0, 0, 110, 20});
    slider.SetThumbSize(SIZE{10, 20});
    // The value first: the range that follows still decides what it reads as.
    slider.SetValue(r.set);
    slider.SetMinValue(r.min);
    slider.SetMaxValue(r.max);
    slider.SetChangeStep(r.step);
    EXPECT_EQ(slider.GetValue(), r.value) << r.label;
    EXPECT_EQ(slider.GetThumbRect().left, r.thumbLeft) << r.label;
    EXPECT_EQ(slider.GetChangeStep(), r.stepRead) << r.label;

    // Mouse and keys over the whole bar never leave the range (nor divide by an empty one).
    const int lo = r.min, hi = std::max(r.min, r.max);
    TEventUI e;
    e.pSender = &slider;
    for (int x : {-20, 0, 33, 55, 109, 300}) {
      e.Type = UIEVENT_BUTTONDOWN;
      e.ptMouse = POINT{x, 10};
      slider.Event(e);
      e.Type = UIEVENT_MOUSEMOVE;
      e.ptMouse = POINT{x + 7, 10};
      slider.Event(e);
      e.Type = UIEVENT_BUTTONUP;
      slider.Event(e);
      EXPECT_GE(slider.GetValue(), lo) << r.label << " x=" << x;
      EXPECT_LE(slider.GetValue(), hi) << r.label << " x=" << x;
    }
    for (TCHAR key : {VK_RIGHT, VK_PRIOR, VK_END, VK_LEFT, VK_NEXT, VK_HOME}) {
      e.Type = UIEVENT_KEYDOWN;
      e.chKey = key;
      slider.Event(e);
      EXPECT_GE(slider.GetValue(), lo) << r.label;
      EXPECT_LE(slider.GetValue(), hi) << r.label;
    }
  }
}

TEST(SliderRangeTest, StepsSnapFromTheMinimumAndTheEndReachesTheMaximum) {
  CSliderUI slider;
  slider.SetPos(RECT{0, 0, 110, 20});
  slider.SetThumbSize(SIZE{10, 20});
  slider.SetMinValue(0);
  slider.SetMaxValue(10);
  slider.SetChangeStep(3);
  TEventUI e;
  e.pSender = &slider;
  struct {
    int x, value;
  } presses[] = {{5 + 40, 3}, {5 + 50, 6}, {5 + 85, 9}, {5 + 100, 10}};
  for (const auto& p : presses) {
    e.Type = UIEVENT_BUTTONDOWN;
    e.ptMouse = POINT{p.x, 10};
    slider.Event(e);
    e.Type = UIEVENT_BUTTONUP;
    slider.Event(e);
    EXPECT_EQ(slider.GetValue(), p.value) << "x=" << p.x;
  }
}

}  // namespace
