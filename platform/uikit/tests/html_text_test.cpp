// The kit's HTML text: styles seen in pixels, tags that do not pair drawn as text, link
// rectangles and the "link" notice of a text control.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/kit/window_fixture.h"

using namespace kit_test;
using kit_test::Canvas;

namespace {

constexpr UINT kStyle = DT_LEFT | DT_TOP | DT_SINGLELINE;

struct Ink {
  int dark = 0;  // pixels of black ink
  int red = 0;   // pixels that are clearly red
};

Ink Count(const Canvas& c, int width, int height) {
  Ink ink;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = c.Rgb(x, y);
      if (kit_test::R(p) < 100 && kit_test::G(p) < 100 && kit_test::B(p) < 100) ++ink.dark;
      if (kit_test::R(p) > 150 && kit_test::G(p) < 90 && kit_test::B(p) < 90) ++ink.red;
    }
  }
  return ink;
}

Ink DrawHtml(CPaintManagerUI* pm, const wchar_t* text) {
  Canvas c(300, 40);
  RECT rc = {0, 0, 300, 40};
  CRenderEngine::DrawHtmlText(c.dc(), pm, rc, text, 0xFF000000, -1, kStyle);
  return Count(c, 300, 40);
}

TEST(HtmlText, BoldAndColourShowInPixels) {
  CPaintManagerUI pm;
  const Ink plain = DrawHtml(&pm, L"HHHH MMMM");
  const Ink bold = DrawHtml(&pm, L"<b>HHHH MMMM</b>");
  const Ink braces = DrawHtml(&pm, L"{b}HHHH MMMM{/b}");
  const Ink red = DrawHtml(&pm, L"<c #FF0000>HHHH</c> MMMM");
  ASSERT_GT(plain.dark, 20);
  EXPECT_EQ(plain.red, 0);
  EXPECT_GT(bold.dark, plain.dark * 11 / 10);
  EXPECT_EQ(braces.dark, bold.dark);
  // The red run is red, and the colour ends with its tag.
  EXPECT_GT(red.red, 10);
  EXPECT_GT(red.dark, 10);
  EXPECT_LT(red.dark, plain.dark);
}

// Text whose tags do not pair, or that are not the kit's, is drawn exactly as plain text.
TEST(HtmlText, UnpairedAndUnknownTagsDrawAsText) {
  CPaintManagerUI pm;
  const wchar_t* cases[] = {
      L"a</b>c",  L"<b>never closed", L"<q>x</q>",       L"x <c",
      L"<",       L"<c>red</c>",      L"<bold>x</bold>", L"{b}x",
      L"tail <a", L"<f x>y</f>",      L"<n x>z",         L"</a>",
      L"<<b>>",
  };
  for (const wchar_t* text : cases) {
    Canvas html(300, 40), plain(300, 40);
    RECT rc = {0, 0, 300, 40};
    CRenderEngine::DrawHtmlText(html.dc(), &pm, rc, text, 0xFF000000, -1, kStyle);
    RECT rc2 = rc;
    CRenderEngine::DrawText(plain.dc(), &pm, rc2, text, 0xFF000000, -1, kStyle);
    int diff = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 300; ++x) diff += html.Rgb(x, y) != plain.Rgb(x, y);
    }
    EXPECT_EQ(diff, 0) << testing::PrintToString(std::wstring(text));
    EXPECT_GT(Count(html, 300, 40).dark, 0) << testing::PrintToString(std::wstring(text));
  }
}

TEST(HtmlText, LinksPerRowAreCappedAndMeasureWraps) {
  CPaintManagerUI pm;
  Canvas c(600, 40);
  std::wstring text;
  for (int i = 0; i < 10; ++i) text += L"<a l" + std::to_wstring(i) + L">x</a> ";
  RECT links[8];
  CDuiString targets[8];
  int n = 8;
  RECT rc = {0, 0, 600, 40};
  CRenderEngine::DrawHtmlText(c.dc(), &pm, rc, text.c_str(), 0xFF000000, links, targets, n, -1,
                              kStyle);
  ASSERT_EQ(n, 8);
  EXPECT_EQ(targets[0], L"l0");
  EXPECT_EQ(targets[7], L"l7");
  for (int i = 1; i < 8; ++i) EXPECT_GT(links[i].left, links[i - 1].left);

  // A link that wraps gets one rectangle per line; measuring reports both lines.
  RECT narrow = {0, 0, 60, 200};
  int m = 8;
  const wchar_t* wrapped = L"<a go>word word word word</a>";
  CRenderEngine::DrawHtmlText(c.dc(), &pm, narrow, wrapped, 0xFF000000, links, targets, m, -1,
                              DT_LEFT | DT_TOP | DT_WORDBREAK);
  ASSERT_GE(m, 2);
  EXPECT_EQ(targets[1], L"go");
  EXPECT_GT(links[1].top, links[0].top);
  RECT calc = {0, 0, 60, 0};
  CRenderEngine::DrawHtmlText(c.dc(), &pm, calc, wrapped, 0, -1,
                              DT_CALCRECT | DT_LEFT | DT_WORDBREAK);
  EXPECT_GE(calc.bottom, links[m - 1].bottom);
  EXPECT_LE(calc.right, 60);
}

const wchar_t kTextXml[] =
    L"<Window size=\"300,80\"><VerticalLayout>"
    L"<Text name=\"t\" height=\"30\" showhtml=\"true\" "
    L"text=\"see {a first}one{/a} and {a second}two{/a}\"/>"
    L"<Button name=\"b\" height=\"30\" showhtml=\"true\" text=\"{b}bold{/b}\"/>"
    L"</VerticalLayout></Window>";

TEST(HtmlText, TextControlReportsTheLinkUnderTheMouse) {
  TestWindow win(kTextXml);
  HWND hwnd = win.CreateAt(300, 80);
  ASSERT_NE(hwnd, nullptr);
  Canvas canvas(300, 80);
  Snapshot(hwnd, canvas);
  auto* text = static_cast<CTextUI*>(win.Find(L"t")->GetInterface(L"Text"));
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->GetLinkCount(), 2);
  EXPECT_EQ(*text->GetLinkContent(1), L"second");
  EXPECT_EQ(text->GetLinkContent(2), nullptr);
  EXPECT_NE(text->GetControlFlags() & UIFLAG_SETCURSOR, 0u);

  // Links draw in the link colour (blue by default), the rest in the text colour.
  const RECT r1 = text->GetLinkRect(1);
  int blue = 0;
  for (int y = r1.top; y < r1.bottom; ++y) {
    for (int x = r1.left; x < r1.right; ++x) {
      const uint32_t p = canvas.Rgb(x, y);
      blue += kit_test::B(p) > 150 && kit_test::R(p) < 90;
    }
  }
  EXPECT_GT(blue, 5);

  // A click on the second link, then one beside the links.
  const POINT onLink = {(r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2};
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(onLink));
  ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(onLink));
  ::SendMessage(hwnd, WM_LBUTTONUP, 0, At(onLink));
  const POINT before = {text->GetLinkRect(0).left - 3, onLink.y};
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(before));
  ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(before));
  ::SendMessage(hwnd, WM_LBUTTONUP, 0, At(before));
  const std::vector<Note> links = win.recorder.Of(L"link");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].sender, L"t");
  EXPECT_EQ(links[0].wParam, 1u);
  ::DestroyWindow(hwnd);
  Pump(30);
}

// Wrapped text breaks after the last space that fits, else where the width ends; the lines
// are counted from the widths of a word and a space alone. Narrow letters ("iiii") fill a line
// with more characters than the font's average suggests, wide ones ("WWWW") with fewer.
TEST(HtmlText, WrapBreaksAfterTheLastSpaceThatFits) {
  CPaintManagerUI pm;
  Canvas c(10, 10);
  HGDIOBJ old = ::SelectObject(c.dc(), CResourceUI::GetFont(&pm, -1));
  TEXTMETRIC tm{};
  ::GetTextMetricsW(c.dc(), &tm);
  auto extent = [&](const std::wstring& text) {
    SIZE size{};
    ::GetTextExtentPoint32W(c.dc(), text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  struct Case {
    const wchar_t* label;
    const wchar_t* word;
    int words;         // joined by single spaces
    int wordsPerLine;  // the width holds this many words with their spaces and half a word
  } cases[] = {
      {L"one word a line", L"abcd", 300, 1},  {L"a few words", L"abcd", 2000, 7},
      {L"narrow letters", L"iiii", 2000, 60}, {L"narrow, short lines", L"iiii", 500, 3},
      {L"wide letters", L"WWWW", 2000, 5},    {L"very long lines", L"abcd", 4000, 400},
      {L"no spaces at all", L"x", 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(k.label)));
    const int wordWidth = extent(k.word), space = extent(L" ");
    std::wstring text;
    int width = 0, lines = 0;
    if (k.wordsPerLine == 0) {
      // 5000 letters in 37 letters' width: lines end where the width does.
      text.assign(5000, k.word[0]);
      width = wordWidth * 37 + wordWidth / 2;
      lines = (5000 + 36) / 37;
    } else {
      for (int i = 0; i < k.words; ++i) text += (i > 0 ? L" " : L"") + std::wstring(k.word);
      width = (wordWidth + space) * k.wordsPerLine + wordWidth / 2;
      lines = (k.words + k.wordsPerLine - 1) / k.wordsPerLine;
    }
    RECT calc = {0, 0, width, 0};
    CRenderEngine::DrawHtmlText(c.dc(), &pm, calc, text.c_str(), 0, -1,
                                DT_CALCRECT | DT_LEFT | DT_WORDBREAK);
    EXPECT_EQ(calc.bottom, lines * (tm.tmAscent + tm.tmDescent));
    EXPECT_LE(calc.right, width);
    EXPECT_GT(calc.right, width - wordWidth - space);
  }
  ::SelectObject(c.dc(), old);
}

// Text from outside: any input under 1 MB is laid out and drawn in under a second of CPU and
// 64 MiB, however many openers never close and however long a run without spaces is.
TEST(HtmlText, HostileTextStaysLinear) {
  CPaintManagerUI pm;
  const size_t size = 500000;  // characters: 1 MB of UTF-16
  auto repeat = [size](const std::wstring& unit) {
    std::wstring text;
    while (text.size() < size) text += unit;
    text.resize(size);
    return text;
  };
  struct Case {
    const char* label;
    std::wstring text;
    int width;
  } cases[] = {
      {"openers only", std::wstring(size, L'<'), 400},
      {"braces only", std::wstring(size, L'{'), 400},
      {"openers with long bodies", repeat(L"<b " + std::wstring(300, L'x')), 400},
      {"short unclosed tags", repeat(L"{c #ff0000}<a x>y "), 400},
      {"one long word", std::wstring(size, L'w'), 60},
      {"one letter a line", std::wstring(size, L'w'), 1},
      {"spaces in a narrow box", repeat(L"w "), 3},
  };
  Canvas canvas(400, 300);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    for (UINT style : {UINT{DT_CALCRECT | DT_LEFT | DT_WORDBREAK}, UINT{DT_LEFT | DT_WORDBREAK},
                       UINT{DT_VCENTER | DT_CENTER | DT_WORDBREAK}, kStyle}) {
      RECT rc = {0, 0, k.width, 300};
      const kit_test::Cost cost = kit_test::Measure([&] {
        CRenderEngine::DrawHtmlText(canvas.dc(), &pm, rc, k.text.c_str(), 0xFF000000, -1, style);
      });
      EXPECT_LT(cost.cpuSeconds, 1.0) << "style " << style;
      EXPECT_LT(cost.peakMib, 64.0) << "style " << style;
    }
  }
}

}  // namespace
