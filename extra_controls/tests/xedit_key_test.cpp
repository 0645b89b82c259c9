// The time box's colon-keeping key rule, as a table.
#include <gtest/gtest.h>

#include <string>

#include "extra_controls/UIXEdit.h"

using namespace DuiLib;

namespace {

using Action = XEditKeyResult::Action;

// Runs ApplyXEditKey with no window. In the full text the hour is at 0 and 1, the minute at 3 and
// 4, the second at 6 and 7, with colons at 2 and 5. A 2 typed at caret 1 is written there, and the
// caret jumps over the colon to 3. A 9 typed at caret 2 is written at 3 and leaves the caret at 4.
TEST(XEditKey, Table) {
  struct Case {
    const char* label;
    const wchar_t* text;
    int caret;
    // Backspace arrives as kChar with L'\b' in `ch`. Delete has a key of its own, and its rows
    // pass 0 for `ch`.
    XEditKey key;
    wchar_t ch;
    // kSwallow means that the key changes nothing. Such rows carry L"" and 0 as fillers, which the
    // loop below never compares.
    Action action;
    const wchar_t* textAfter;  // for kApply
    // Where the caret stands after the key. With caret 40 on "12:34:5" the caret counts as 7, the
    // 6 is appended there and the result is 8.
    int caretAfter;
  } cases[] = {
      // Digits overwrite and skip the colons.
      {"digit at 0", L"  :  :  ", 0, XEditKey::kChar, L'1', Action::kApply, L"1 :  :  ", 1},
      {"digit before a colon skips it", L"1 :  :  ", 1, XEditKey::kChar, L'2', Action::kApply,
       L"12:  :  ", 3},
      {"digit on the first colon", L"12:34:56", 2, XEditKey::kChar, L'9', Action::kApply,
       L"12:94:56", 4},
      {"digit on the second colon", L"12:34:56", 5, XEditKey::kChar, L'9', Action::kApply,
       L"12:34:96", 7},
      {"last digit", L"12:34:5 ", 7, XEditKey::kChar, L'6', Action::kApply, L"12:34:56", 8},
      {"full box at the end", L"12:34:56", 8, XEditKey::kChar, L'7', Action::kSwallow, L"", 0},
      // Backspace blanks the digit before the caret.
      {"backspace at 2", L"12:34:56", 2, XEditKey::kChar, L'\b', Action::kApply, L"1 :34:56", 1},
      {"backspace at 1", L"12:34:56", 1, XEditKey::kChar, L'\b', Action::kApply, L" 2:34:56", 0},
      {"backspace after the first colon moves only", L"12:34:56", 3, XEditKey::kChar, L'\b',
       Action::kApply, L"12:34:56", 2},
      {"backspace after the second colon moves only", L"12:34:56", 6, XEditKey::kChar, L'\b',
       Action::kApply, L"12:34:56", 5},
      {"backspace at 4", L"12:34:56", 4, XEditKey::kChar, L'\b', Action::kApply, L"12: 4:56", 3},
      {"backspace at 5", L"12:34:56", 5, XEditKey::kChar, L'\b', Action::kApply, L"12:3 :56", 4},
      {"backspace at 7", L"12:34:56", 7, XEditKey::kChar, L'\b', Action::kApply, L"12:34: 6", 6},
      {"backspace at the end", L"12:34:56", 8, XEditKey::kChar, L'\b', Action::kApply, L"12:34:5 ",
       7},
      {"backspace at 0", L"12:34:56", 0, XEditKey::kChar, L'\b', Action::kSwallow, L"", 0},
      // Delete never removes a colon; the hour keeps two places, the other fields shrink.
      {"delete before the first colon", L"12:34:56", 2, XEditKey::kDelete, 0, Action::kSwallow, L"",
       0},
      {"delete before the second colon", L"12:34:56", 5, XEditKey::kDelete, 0, Action::kSwallow,
       L"", 0},
      {"delete at 0", L"12:34:56", 0, XEditKey::kDelete, 0, Action::kApply, L"2 :34:56", 0},
      {"delete at 1", L"12:34:56", 1, XEditKey::kDelete, 0, Action::kApply, L"1 :34:56", 1},
      {"delete at 3: the minute field is not refilled", L"12:34:56", 3, XEditKey::kDelete, 0,
       Action::kApply, L"12:4:56", 3},
      {"delete at 4", L"12:34:56", 4, XEditKey::kDelete, 0, Action::kApply, L"12:3:56", 4},
      {"delete at 6", L"12:34:56", 6, XEditKey::kDelete, 0, Action::kApply, L"12:34:6", 6},
      {"delete at 7", L"12:34:56", 7, XEditKey::kDelete, 0, Action::kApply, L"12:34:5", 7},
      {"delete at 0 of a blank hour", L"  :  :  ", 0, XEditKey::kDelete, 0, Action::kApply,
       L"  :  :  ", 0},
      {"delete at the end", L"12:34:56", 8, XEditKey::kDelete, 0, Action::kSwallow, L"", 0},
      // Anything else is ignored.
      {"letter", L"12:34:56", 0, XEditKey::kChar, L'a', Action::kSwallow, L"", 0},
      {"colon", L"12:34:56", 2, XEditKey::kChar, L':', Action::kSwallow, L"", 0},
      {"space", L"12:34:56", 0, XEditKey::kChar, L' ', Action::kSwallow, L"", 0},
      {"full-width digit", L"12:34:56", 0, XEditKey::kChar, L'\uFF11', Action::kSwallow, L"", 0},
      {"caret past the end counts as the end", L"12:34:5", 40, XEditKey::kChar, L'6',
       Action::kApply, L"12:34:56", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The last argument is the length limit, the eight characters of a full time. A digit typed at
    // caret 8 has no place left and is swallowed.
    const XEditKeyResult r = ApplyXEditKey(c.text, c.caret, c.key, c.ch, 8);
    EXPECT_EQ(r.action, c.action);
    if (c.action == Action::kApply) {
      EXPECT_EQ(r.text, c.textAfter);
      EXPECT_EQ(r.caret, c.caretAfter);
      // No key but Delete in the minute or second field moves a colon.
      if (r.text.size() == 8) {
        // A text of eight characters still has both colons in their places, whichever key was
        // pressed.
        EXPECT_EQ(r.text[2], L':');
        EXPECT_EQ(r.text[5], L':');
      } else {
        // A shorter text can only come from Delete behind the first colon. "12:34:56" with Delete
        // at 3 gives "12:4:56", where the second colon has moved to 4, so only the first one can
        // be checked at a fixed place.
        EXPECT_EQ(c.key, XEditKey::kDelete);
        EXPECT_GE(c.caret, 3);
        EXPECT_EQ(r.text[2], L':');
      }
    }
  }
}

// Feeds each result into the next key, as a user's typing would. The caret goes 1, 3, 4, 6, 7, 8,
// jumping over a colon after the second and the fourth digit.
TEST(XEditKey, TypingOneToSixFillsTheTime) {
  std::wstring text = CXEditUI::kEmptyTime;
  int caret = 0;
  for (wchar_t ch : std::wstring(L"123456")) {
    const XEditKeyResult r = ApplyXEditKey(text, caret, XEditKey::kChar, ch, 8);
    // Fatal, because the next key needs the text and caret of an applied result.
    ASSERT_EQ(r.action, Action::kApply);
    text = r.text;
    caret = r.caret;
  }
  EXPECT_EQ(text, L"12:34:56");
  EXPECT_EQ(caret, 8);
}

TEST(XEditKey, BoxDefaultsAndInterfaces) {
  CXEditUI box;
  // The blank time is not an empty string. Its spaces hold the places of the digits, so the text
  // already has the eight characters that GetMaxChar allows.
  EXPECT_EQ(std::wstring(box.GetText().GetData()), L"  :  :  ");
  EXPECT_EQ(box.GetMaxChar(), 8u);
  EXPECT_STREQ(box.GetClass(), L"XEditUI");
  EXPECT_EQ(box.GetInterface(L"XEdit"), &box);
  EXPECT_NE(box.GetInterface(L"Label"), nullptr);
  EXPECT_NE(box.GetInterface(L"Control"), nullptr);
  EXPECT_EQ(box.GetInterface(L"Edit"), nullptr);  // answered as the label answers
  box.SetAttribute(L"numberonly", L"true");
  // SetWindowStyls replaces the whole set, so the current styles are read and ES_CENTER is added
  // to them. Turning numberonly off must then clear its own style and leave ES_CENTER.
  box.SetWindowStyls(box.GetWindowStyls() | ES_CENTER);
  box.SetAttribute(L"numberonly", L"false");
  EXPECT_EQ(box.GetWindowStyls(), ES_CENTER);
  // A copy takes over the styles but starts without a native edit window.
  CXEditUI copy(box);
  EXPECT_EQ(copy.GetNativeWindow(), nullptr);
  EXPECT_EQ(copy.GetWindowStyls(), ES_CENTER);
}

}  // namespace
