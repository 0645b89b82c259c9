// The placeholder edit's focus state machine, and the styled combo's alignment parser and
// state colours.
#include <gtest/gtest.h>

#include <string>

#include "extra_controls/UIRZCombo.h"
#include "extra_controls/UIRZEdit.h"
#include "extra_controls/tests/extra_test_util.h"

using namespace DuiLib;
using namespace kit_test;
using kit_test::Canvas;

namespace {

// The event goes straight into DoEvent, so no window, real focus change or message loop is
// involved. Type, sender and time are all it fills in, which suits handlers that need no key or
// mouse position.
void Send(CControlUI& control, int type) {
  TEventUI event;
  event.Type = type;
  event.pSender = &control;
  event.dwTimestamp = ::GetTickCount();
  control.DoEvent(event);
}

// Each row puts a fresh edit into one state, sends it one focus event and checks text, colour and
// masking together. The tip is recognised by comparing texts, case included: with the tip "Tip",
// the text "tip" counts as typed, so it survives the focus and keeps its colour.
TEST(RZEdit, FocusStateTable) {
  struct Case {
    const char* label;
    const wchar_t* tip;
    bool model;
    bool passwordBefore;
    const wchar_t* text;
    int event;
    const wchar_t* textAfter;
    DWORD colorAfter;  // kept: ~0u
    bool passwordAfter;
  } cases[] = {
      {"empty box left shows the tip in grey", L"请输入", false, false, L"", UIEVENT_KILLFOCUS,
       L"请输入", CRZEditUI::kTipColor, false},
      {"tip taken away on focus", L"请输入", false, false, L"请输入", UIEVENT_SETFOCUS, L"", 0,
       false},
      {"typed text stays on leaving", L"请输入", false, false, L"abc", UIEVENT_KILLFOCUS, L"abc",
       ~0u, false},
      {"model: empty box shows the tip in clear", L"密码提示", true, true, L"", UIEVENT_KILLFOCUS,
       L"密码提示", CRZEditUI::kTipColor, false},
      {"model: typed text is masked on leaving", L"密码提示", true, false, L"secret",
       UIEVENT_KILLFOCUS, L"secret", ~0u, true},
      {"model: focus masks and drops the tip", L"密码提示", true, false, L"密码提示",
       UIEVENT_SETFOCUS, L"", 0, true},
      {"model: Password cleared on focus", L"tip", true, false, L"Password", UIEVENT_SETFOCUS, L"",
       ~0u, true},
      {"model: 密码 cleared on focus", L"tip", true, false, L"密码", UIEVENT_SETFOCUS, L"", ~0u,
       true},
      {"model: Password kept (masked) on leaving", L"tip", true, false, L"Password",
       UIEVENT_KILLFOCUS, L"Password", ~0u, true},
      {"model: 密码 cleared on leaving", L"tip", true, false, L"密码", UIEVENT_KILLFOCUS, L"", ~0u,
       true},
      {"case matters", L"Tip", false, false, L"tip", UIEVENT_SETFOCUS, L"tip", ~0u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CRZEditUI edit;
    edit.setTip(c.tip);
    edit.setEditModel(c.model);
    // Set after the model, so that the row's own starting mode is the one in force when the event
    // arrives. The text follows for the same reason.
    edit.SetPasswordMode(c.passwordBefore);
    edit.SetText(c.text);
    // A marker colour that no row names as its result, so a handler that changes the colour can be
    // told from one that leaves it.
    edit.SetTextColor(0xFF123456);
    Send(edit, c.event);
    EXPECT_EQ(std::wstring(edit.GetText().GetData()), c.textAfter);
    // A row with ~0u expects the marker 0xFF123456 back, while a row with 0 expects exactly 0. The
    // price is that no row can ask for 0xFFFFFFFF.
    EXPECT_EQ(edit.GetTextColor(), c.colorAfter == ~0u ? 0xFF123456 : c.colorAfter);
    EXPECT_EQ(edit.IsPasswordMode(), c.passwordAfter);
  }
}

TEST(RZEdit, InterfacesAndCopy) {
  CRZEditUI edit;
  // The answer has to be the edit's own address for its class and for each base name, since
  // callers cast the untyped pointer back.
  for (const wchar_t* name : {L"RZEdit", L"Edit", L"Label", L"Control"})
    EXPECT_EQ(edit.GetInterface(name), &edit) << name;
  EXPECT_EQ(edit.GetInterface(L"Button"), nullptr);
  EXPECT_STREQ(edit.GetClass(), L"RZEditUI");
  edit.setTip(L"tip");
  edit.setEditModel(true);
  edit.SetMaxChar(12);
  CRZEditUI copy(edit);
  EXPECT_EQ(std::wstring(copy.getTip().GetData()), L"tip");
  EXPECT_EQ(copy.GetMaxChar(), 12u);
  EXPECT_EQ(copy.GetNativeWindow(), nullptr);
  // The copied model is seen by its effect: as in the model rows of the table above, focus turns
  // masking on, which it does not do for an edit without the model.
  Send(copy, UIEVENT_SETFOCUS);
  EXPECT_TRUE(copy.IsPasswordMode());  // the model came along
}

TEST(RZCombo, AlignTable) {
  // The style that "left" leaves. DT_LEFT and DT_TOP are 0 in Windows, so left and top show only
  // as missing bits: "top" is base without DT_VCENTER, which is plain DT_SINGLELINE.
  const UINT base = DT_VCENTER | DT_SINGLELINE;
  struct Case {
    const wchar_t* align;
    UINT expected;
  } cases[] = {
      {L"left", base},
      {L"center", base | DT_CENTER},
      {L"right", base | DT_RIGHT},
      {L"top", DT_SINGLELINE},
      {L"bottom", DT_SINGLELINE | DT_BOTTOM},
      {L"vcenter", base | DT_CENTER},  // "center" is found inside "vcenter"
      {L"right bottom", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
      {L"centerleft", base | DT_CENTER},  // left clears first, center then sets centring
      {L"", base},
      {L"c", base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    // A new combo for each row, because the parser changes bits of the present style. "right
    // bottom", for example, adds DT_RIGHT to base and then puts DT_BOTTOM in place of DT_VCENTER.
    CRZComboUI combo;
    combo.SetAttribute(L"align", c.align);
    EXPECT_EQ(combo.GetTextStyle(), c.expected);
  }
  CRZComboUI combo;
  combo.SetAttribute(L"endellipsis", L"true");
  EXPECT_NE(combo.GetTextStyle() & DT_END_ELLIPSIS, 0u);
  // The bit is set at this point, so the check shows that a value other than "true" clears it and
  // does not just leave it alone.
  combo.SetAttribute(L"endellipsis", L"no");
  EXPECT_EQ(combo.GetTextStyle() & DT_END_ELLIPSIS, 0u);
}

TEST(RZCombo, ColourAttributesReadHexWithOrWithoutHash) {
  struct Case {
    const wchar_t* value;
    DWORD expected;
  } cases[] = {{L"#FF102030", 0xFF102030}, {L"FF102030", 0xFF102030}, {L"#", 0}, {L"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CRZComboUI combo;
    combo.SetAttribute(L"hottextcolor", c.value);
    EXPECT_EQ(combo.GetHotTextColor(), c.expected);
  }
}

// How many pixels inside a rectangle have exactly this colour (glyph ink).
int CountOf(const Canvas& canvas, const RECT& rc, uint32_t rgb) {
  // The right and bottom edges are exclusive, as usual for a RECT, so an empty one gives 0.
  // Blended pixels at glyph edges do not match exactly, which is why the tests ask for minimum
  // counts and not for fixed ones.
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) n += canvas.Rgb(x, y) == rgb;
  }
  return n;
}

TEST(RZCombo, TextColourFollowsTheState) {
  auto win = extra_test::OpenWindow(
      L"<Window size=\"200,60\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
      L"<RZCombo name=\"combo\" height=\"40\" text=\"\u25A0\u25A0\u25A0\u25A0\" "
      L"hottextcolor=\"#FFFF0000\" disabledtextcolor=\"#FF0000FF\"/>"
      L"<RZCombo name=\"plain\" height=\"20\" text=\"x\"/></VerticalLayout></Window>",
      200, 60);
  ASSERT_NE(win, nullptr);
  auto* combo = static_cast<CRZComboUI*>(win->Find(L"combo"));
  ASSERT_NE(combo, nullptr);
  Canvas canvas(200, 60);
  Snapshot(win->GetHWND(), canvas);
  // No colour set: the manager's default font colour, kept from then on.
  EXPECT_EQ(combo->GetTextColor(), win->pm().GetDefaultFontColor());
  const RECT face = combo->GetPos();
  // The canvas compares colours without alpha, so the top byte is masked off: 0xFF102030 would
  // become 0x102030.
  const uint32_t normal = win->pm().GetDefaultFontColor() & 0xFFFFFF;
  const int normalInk = CountOf(canvas, face, normal);
  EXPECT_GT(normalInk, 10);
  EXPECT_EQ(CountOf(canvas, face, 0xFF0000), 0);

  // Hot: the hot colour.
  ::SendMessage(win->GetHWND(), WM_MOUSEMOVE, 0, At(Center(combo)));
  Snapshot(win->GetHWND(), canvas);
  const int hotInk = CountOf(canvas, face, 0xFF0000);
  EXPECT_GT(hotInk, 10);
  // Not required to reach 0, as some pixels of the default colour may belong to something other
  // than the text. With 200 normal pixels before and 200 hot ones now, at most 100 may be left.
  EXPECT_LE(CountOf(canvas, face, normal), normalInk - hotInk / 2);

  // Disabled: the disabled colour wins over hot.
  combo->SetEnabled(false);
  // The mouse has not moved since the hot snapshot, so both states apply to the combo here and the
  // picture shows which one wins.
  Snapshot(win->GetHWND(), canvas);
  EXPECT_GT(CountOf(canvas, face, 0x0000FF), 10);
  EXPECT_EQ(CountOf(canvas, face, 0xFF0000), 0);
  extra_test::CloseWindow(win);
}

}  // namespace

namespace {

// The two texts are told apart by the amount of red they paint: three letters for "own" against
// eight filled squares for the row. The hot colour is not red, so only text in the normal colour
// is counted.
TEST(RZCombo, TheSelectedRowsTextReplacesTheOwn) {
  auto win = extra_test::OpenWindow(
      L"<Window size=\"200,40\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
      L"<RZCombo name=\"combo\" height=\"40\" text=\"own\" textcolor=\"#FFFF0000\" "
      L"width=\"104\" textpadding=\"8,0,22,0\" align=\"left\" hottextcolor=\"#FF2B79D0\">"
      L"<ListLabelElement text=\"\u25A0\u25A0\u25A0\u25A0\u25A0\u25A0\u25A0\u25A0\"/>"
      L"</RZCombo></VerticalLayout></Window>",
      200, 40);
  ASSERT_NE(win, nullptr);
  auto* combo = static_cast<CRZComboUI*>(win->Find(L"combo"));
  ASSERT_NE(combo, nullptr);
  Canvas canvas(200, 40);
  Snapshot(win->GetHWND(), canvas);
  // No row picked (none marked selected): the combo's own text.
  const int ownInk = CountOf(canvas, combo->GetPos(), 0xFF0000);
  EXPECT_GT(ownInk, 0);
  EXPECT_EQ(combo->GetCurSel(), -1);
  // Selecting from code is enough to change what the closed combo paints; the drop-down is not
  // opened.
  ASSERT_TRUE(combo->SelectItem(0));
  EXPECT_EQ(combo->GetCurSel(), 0);
  Snapshot(win->GetHWND(), canvas);
  EXPECT_GT(CountOf(canvas, combo->GetPos(), 0xFF0000), ownInk);  // the longer row text
  extra_test::CloseWindow(win);
}

}  // namespace
