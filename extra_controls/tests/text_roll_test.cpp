// The text roll: ticks move the text left and wrap it around, the duration notice, refused
// durations, measuring again after a text change, and one run on real timers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "extra_controls/UITextRoll.h"
#include "extra_controls/tests/extra_test_util.h"

using namespace DuiLib;
using namespace kit_test;
using kit_test::Canvas;

namespace {

// Drives the rolling text mostly by handing timer events straight to the control, so that
// movement, wrapping and the end notice can be checked without waiting. The fixture opens one
// window per test and finds the control in it. Painting measures the text and sets its start
// position, so Paint comes before the extent or position is read. The last test uses real timers
// and pumps messages until the notice arrives.
const wchar_t kXml[] =
    L"<Window size=\"200,60\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
    L"<TextRoll name=\"roll\" height=\"44\" textcolor=\"#FF000000\" "
    L"text=\"\u6EDA\u52A8\u7684\u6587\u5B57\u6EDA\u52A8\u7684\u6587\u5B57\"/>"
    L"<Control/></VerticalLayout></Window>";

// Delivers one timer event as if the timer with this id had fired. Calling it in a loop gives an
// exact number of steps, whatever the speed of the machine.
void Tick(CTextRollUI* roll, UINT id) {
  TEventUI event;
  event.Type = UIEVENT_TIMER;
  event.pSender = roll;
  event.wParam = id;
  roll->Event(event);
}

class TextRollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win_ = extra_test::OpenWindow(kXml, 200, 60);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use win_ and roll_
    // without checking them again.
    ASSERT_NE(win_, nullptr);
    roll_ = static_cast<CTextRollUI*>(win_->Find(L"roll"));
    ASSERT_NE(roll_, nullptr);
  }
  void TearDown() override { extra_test::CloseWindow(win_); }
  void Paint() {
    Canvas canvas(200, 60);
    Snapshot(win_->GetHWND(), canvas);
  }

  std::unique_ptr<TestWindow> win_;
  // Borrowed from the window, which owns the control; valid until TearDown closes it.
  CTextRollUI* roll_ = nullptr;
};

TEST_F(TextRollTest, TicksMoveLeftAndWrapAroundFromTheRightEdge) {
  ASSERT_TRUE(roll_->BeginTextRoll(60));
  Paint();
  const SIZE extent = roll_->GetTextExtent();
  ASSERT_GT(extent.cx, 0);
  const RECT item = roll_->GetPos();
  // Centred at first.
  EXPECT_EQ(roll_->GetRollPos().x, item.left + (item.right - item.left - extent.cx) / 2);
  int x = roll_->GetRollPos().x;
  bool wrapped = false;
  // The limit keeps a roll that fails to wrap from looping forever. A text 100 wide in a control
  // 200 wide starts at 50 and has left after 150 pixels, or 30 ticks of 5, far below 200.
  for (int i = 0; i < 200 && !wrapped; ++i) {
    Tick(roll_, CTextRollUI::kRollTimer);
    const int now = roll_->GetRollPos().x;
    if (now == item.right) {
      // Only once the text has left on the left.
      EXPECT_LE(x, item.left - extent.cx);
      wrapped = true;
    } else {
      EXPECT_EQ(now, x - 5);
    }
    x = now;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_TRUE(roll_->IsRolling());  // it never stops by itself
}

TEST_F(TextRollTest, DurationTimerSendsTextRollEndAndTheRollGoesOn) {
  ASSERT_TRUE(roll_->BeginTextRoll(3));
  // Drops the notices from opening the window, so that the counts belong to the one tick below.
  win_->recorder.notes.clear();
  Tick(roll_, CTextRollUI::kDurationTimer);
  ASSERT_EQ(win_->recorder.Count(L"textrollend"), 1);
  EXPECT_EQ(win_->recorder.Of(L"textrollend")[0].sender, L"roll");
  EXPECT_EQ(win_->recorder.Count(L"timer"), 1);  // the default path after it
  EXPECT_TRUE(roll_->IsRolling());
  roll_->EndTextRoll();
  EXPECT_FALSE(roll_->IsRolling());
  roll_->EndTextRoll();  // nothing to end
}

TEST_F(TextRollTest, RefusesDurationsThatAreNoneOrTooLong) {
  for (int seconds : {0, -1, INT_MIN, CTextRollUI::kMaxSeconds + 1, INT_MAX}) {
    SCOPED_TRACE(seconds);
    EXPECT_FALSE(roll_->BeginTextRoll(seconds));
    EXPECT_FALSE(roll_->IsRolling());
  }
  // The largest duration is itself allowed; one second more was refused above.
  EXPECT_TRUE(roll_->BeginTextRoll(CTextRollUI::kMaxSeconds));
  // A refused restart leaves the running roll alone.
  EXPECT_FALSE(roll_->BeginTextRoll(0));
  EXPECT_TRUE(roll_->IsRolling());
}

TEST_F(TextRollTest, ANewTextOrFontIsMeasuredAgain) {
  Paint();
  const LONG wide = roll_->GetTextExtent().cx;
  roll_->SetText(L"\u77ED");
  Paint();
  const LONG narrow = roll_->GetTextExtent().cx;
  EXPECT_LT(narrow, wide);
  const int font = win_->pm().AddFont(L"Arial", 30, false, false, false);
  roll_->SetFont(font);
  Paint();
  EXPECT_GT(roll_->GetTextExtent().cx, narrow);
  // Moving the control puts the text back at its centred start.
  ASSERT_TRUE(roll_->BeginTextRoll(60));
  // The tick moves the text off centre, so the check below can tell a reset from a position that
  // was left alone.
  Tick(roll_, CTextRollUI::kRollTimer);
  RECT rc = roll_->GetPos();
  // A control 20 narrower moves the centred start 10 to the left: a text 40 wide goes from 80 to
  // 70 when the width drops from 200 to 180.
  rc.right -= 20;
  roll_->SetPos(rc);
  Paint();
  EXPECT_EQ(roll_->GetRollPos().x, rc.left + (rc.right - rc.left - roll_->GetTextExtent().cx) / 2);
}

TEST_F(TextRollTest, DisabledMultiLineTextDrawsEveryLineInTheDisabledColour) {
  roll_->SetDisabledTextColor(0xFFFF0000);
  roll_->SetText(L"\u25A0\u25A0\n\u25A0\u25A0");
  roll_->SetEnabled(false);
  Canvas canvas(200, 60);
  Snapshot(win_->GetHWND(), canvas);
  const RECT item = roll_->GetPos();
  int bands = 0;  // runs of rows with red ink: one per line
  bool inBand = false;
  // Black is the enabled text colour, so a black pixel would mean that a line was drawn without
  // the disabled colour.
  int blackPixels = 0;
  for (int y = item.top; y < item.bottom; ++y) {
    bool red = false;
    for (int x = item.left; x < item.right; ++x) {
      red = red || canvas.Rgb(x, y) == 0xFF0000;
      blackPixels += canvas.Rgb(x, y) == 0;
    }
    // Counts the step from a row without red to a row with red, so a line many rows high adds one.
    bands += red && !inBand;
    inBand = red;
  }
  EXPECT_EQ(blackPixels, 0);
  EXPECT_EQ(bands, 2);
}

TEST_F(TextRollTest, RealTimersRollAndEnd) {
  win_->recorder.notes.clear();
  Paint();
  const int start = roll_->GetRollPos().x;
  ASSERT_TRUE(roll_->BeginTextRoll(1));
  const DWORD begin = ::GetTickCount();
  while (win_->recorder.Count(L"textrollend") == 0 && ::GetTickCount() - begin < 5000) Pump(50);
  const DWORD took = ::GetTickCount() - begin;
  EXPECT_EQ(win_->recorder.Count(L"textrollend"), 1);
  // A timer of one second may be measured slightly short by the coarse tick count, so 900 ms is
  // enough.
  EXPECT_GE(took, 900u);
  EXPECT_LT(roll_->GetRollPos().x, start);  // about four ticks of 5 pixels
  roll_->EndTextRoll();
  const int stopped = roll_->GetRollPos().x;
  // At about four ticks a second, 600 ms would show a roll timer that was still running.
  Pump(600);
  EXPECT_EQ(roll_->GetRollPos().x, stopped);
}

}  // namespace
