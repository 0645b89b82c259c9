// The rich edit's native child: placement, visibility, limits, read-only and formatting.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "tests/support/kit/window_fixture.h"

using namespace kit_test;
using kit_test::Canvas;

namespace {

const wchar_t kRichXml[] =
    L"<Window size=\"300,240\"><VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">"
    L"<TabLayout name=\"tabs\" height=\"120\">"
    L"<VerticalLayout name=\"page0\" inset=\"10,10,10,10\">"
    L"<RichEdit name=\"re\" height=\"80\" vscrollbar=\"true\" bordersize=\"1\" "
    L"bordercolor=\"#FF000000\" maxchar=\"500\" font=\"0\" text=\"\u6B22\u8FCE\"/>"
    L"</VerticalLayout>"
    L"<VerticalLayout name=\"page1\"/>"
    L"</TabLayout>"
    L"<RichEdit name=\"off\" height=\"40\" visible=\"false\" enabled=\"false\"/>"
    L"<Control/>"
    L"</VerticalLayout></Window>";

class RichEditTest : public testing::Test {
 protected:
  void SetUp() override {
    win_ = std::make_unique<TestWindow>(kRichXml);
    hwnd_ = win_->CreateAt(300, 240);
    ASSERT_NE(hwnd_, nullptr);
    Layout();
    re_ = static_cast<CRichEditUI*>(win_->Find(L"re")->GetInterface(L"RichEdit"));
    ASSERT_NE(re_, nullptr);
    native_ = re_->GetNativeWindow();
    ASSERT_NE(native_, nullptr);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump(30);
  }
  void Layout() {
    Canvas canvas(300, 240);
    Snapshot(hwnd_, canvas);
  }
  RECT NativeRect(HWND native) {
    RECT rc;
    ::GetWindowRect(native, &rc);
    ::MapWindowPoints(NULL, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
  }
  void Type(wchar_t ch) { ::SendMessage(native_, WM_CHAR, ch, 1); }

  std::unique_ptr<TestWindow> win_;
  HWND hwnd_ = nullptr;
  CRichEditUI* re_ = nullptr;
  HWND native_ = nullptr;
};

TEST_F(RichEditTest, NativeChildFollowsPlaceVisibilityAndState) {
  wchar_t cls[32] = {};
  ::GetClassName(native_, cls, 32);
  EXPECT_TRUE(_wcsicmp(cls, L"RICHEDIT50W") == 0 || _wcsicmp(cls, L"RichEdit20W") == 0) << cls;
  EXPECT_EQ(::GetParent(native_), hwnd_);
  EXPECT_STREQ(re_->GetText().GetData(), L"\u6B22\u8FCE");
  // Multi-line; the vertical scroll bar shows once the text is taller than the box.
  std::wstring lines;
  for (int i = 0; i < 30; ++i) lines += L"\u7B2C\u51E0\u884C\r\n";
  re_->SetText(lines.c_str());
  EXPECT_EQ(::GetWindowLong(native_, GWL_STYLE) & (ES_MULTILINE | WS_VSCROLL),
            ES_MULTILINE | WS_VSCROLL);

  // Inside the 1-pixel border of the control's rectangle.
  RECT pos = re_->GetPos();
  RECT rc = NativeRect(native_);
  EXPECT_EQ(rc.left, pos.left + 1);
  EXPECT_EQ(rc.top, pos.top + 1);
  EXPECT_EQ(rc.right, pos.right - 1);
  EXPECT_EQ(rc.bottom, pos.bottom - 1);
  re_->SetFixedHeight(60);
  Layout();
  EXPECT_EQ(NativeRect(native_).bottom, re_->GetPos().bottom - 1);
  EXPECT_EQ(re_->GetPos().bottom - re_->GetPos().top, 60);
  // Text padding: inside the border by the padding as well.
  re_->SetAttribute(L"textpadding", L"4,3,2,1");
  pos = re_->GetPos();
  rc = NativeRect(native_);
  EXPECT_EQ(rc.left, pos.left + 5);
  EXPECT_EQ(rc.top, pos.top + 4);
  EXPECT_EQ(rc.right, pos.right - 3);
  EXPECT_EQ(rc.bottom, pos.bottom - 2);

  // A tab page switch hides the box; switching back shows it.
  auto* tabs = static_cast<CTabLayoutUI*>(win_->Find(L"tabs"));
  EXPECT_TRUE(::IsWindowVisible(native_));
  tabs->SelectItem(1);
  EXPECT_FALSE(::IsWindowVisible(native_));
  tabs->SelectItem(0);
  Layout();
  EXPECT_TRUE(::IsWindowVisible(native_));

  // Hidden and disabled from the layout, then shown and enabled from code.
  auto* off = static_cast<CRichEditUI*>(win_->Find(L"off")->GetInterface(L"RichEdit"));
  HWND offNative = off->GetNativeWindow();
  ASSERT_NE(offNative, nullptr);
  off->SetText(lines.c_str());  // no scroll bar asked for: none comes
  EXPECT_EQ(::GetWindowLong(offNative, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_FALSE(::IsWindowVisible(offNative));
  EXPECT_FALSE(::IsWindowEnabled(offNative));
  off->SetVisible(true);
  off->SetEnabled(true);
  Layout();
  EXPECT_TRUE(::IsWindowVisible(offNative));
  EXPECT_TRUE(::IsWindowEnabled(offNative));

  // Destroying the control destroys its window.
  static_cast<CContainerUI*>(win_->Find(L"root"))->Remove(off);
  Pump(30);
  EXPECT_FALSE(::IsWindow(offNative));
}

TEST_F(RichEditTest, LimitCutsTextAndTypingStopsAtIt) {
  re_->SetLimitText(5);
  EXPECT_EQ(::SendMessage(native_, EM_GETLIMITTEXT, 0, 0), 5);
  re_->SetText(L"1234567890");
  EXPECT_STREQ(re_->GetText().GetData(), L"12345");
  re_->SetSel(5, 5);
  Type(L'x');
  EXPECT_STREQ(re_->GetText().GetData(), L"12345");

  struct {
    int asked, kept;
    const char* label;
  } limits[] = {{0, 32767, "zero gives the default"},
                {-7, 32767, "negative gives the default"},
                {INT_MAX, 1 << 20, "huge is capped"},
                {120, 120, "as asked"}};
  for (const auto& l : limits) {
    re_->SetLimitText(l.asked);
    EXPECT_EQ(re_->GetLimitText(), l.kept) << l.label;
    EXPECT_EQ(::SendMessage(native_, EM_GETLIMITTEXT, 0, 0), l.kept) << l.label;
  }

  // Never half of a surrogate pair.
  re_->SetLimitText(3);
  re_->SetText(L"ab\U0001F600c");
  EXPECT_STREQ(re_->GetText().GetData(), L"ab");
  // Text is text: an RTF header is not read as RTF.
  re_->SetLimitText(100);
  re_->SetText(L"{\\rtf1 plain}");
  EXPECT_STREQ(re_->GetText().GetData(), L"{\\rtf1 plain}");
}

TEST_F(RichEditTest, ReadOnlyRefusesTyping) {
  re_->SetText(L"\u8BF7\u8F93\u5165");
  re_->SetReadOnly(true);
  EXPECT_TRUE(re_->IsReadOnly());
  re_->SetSel(3, 3);
  Type(L'x');
  EXPECT_STREQ(re_->GetText().GetData(), L"\u8BF7\u8F93\u5165");
  re_->SetReadOnly(false);
  re_->SetSel(3, 3);
  Type(L'x');
  EXPECT_STREQ(re_->GetText().GetData(), L"\u8BF7\u8F93\u5165x");
}

TEST_F(RichEditTest, SelectionFormatReadsBackAndCaretGoesToTheStart) {
  EXPECT_EQ(sizeof(CHARFORMAT2W), 116u);
  re_->SetText(
      L"\u300AQuenta\u7528\u6237\u8BB8\u53EF\u534F\u8BAE\u300B\r\n"
      L"\u6B22\u8FCE\u4F7F\u7528\u672C\u8F6F\u4EF6\u3002");
  // The title's last nine characters: from ten before the second line to the one before it.
  const int second = re_->LineIndex(1);
  ASSERT_EQ(second, 15);
  re_->SetSel(second - 10, second - 1);
  CHARFORMAT2W cf = {};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_BOLD | CFM_COLOR | CFM_SIZE;
  cf.dwEffects = CFE_BOLD;
  cf.yHeight = 300;
  cf.crTextColor = 0x333333;
  EXPECT_TRUE(re_->SetSelectionCharFormat(cf));
  re_->SetSel(0, 0);
  long start = -1, end = -1;
  re_->GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);

  auto formatOf = [&](long from, long to) {
    ::SendMessage(native_, EM_SETSEL, from, to);
    CHARFORMAT2W got = {};
    got.cbSize = sizeof(got);
    ::SendMessage(native_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
    return got;
  };
  CHARFORMAT2W title = formatOf(second - 10, second - 1);
  const DWORD wanted = CFM_BOLD | CFM_COLOR | CFM_SIZE;
  EXPECT_EQ(title.dwMask & wanted, wanted);  // the same over the whole range
  EXPECT_NE(title.dwEffects & CFE_BOLD, 0u);
  EXPECT_EQ(title.yHeight, 300);
  EXPECT_EQ(title.crTextColor, 0x333333u);
  CHARFORMAT2W before = formatOf(0, 4);
  EXPECT_EQ(before.dwEffects & CFE_BOLD, 0u);
  EXPECT_NE(before.yHeight, 300);
  CHARFORMAT2W body = formatOf(second, second + 3);
  EXPECT_EQ(body.dwEffects & CFE_BOLD, 0u);

  // A box that was never placed (a hidden one, or any before the first layout) counts lines
  // at a sensible width, not one character per line.
  auto* off = static_cast<CRichEditUI*>(win_->Find(L"off")->GetInterface(L"RichEdit"));
  off->SetText(re_->GetText());
  EXPECT_EQ(off->LineIndex(1), 15);
}

TEST_F(RichEditTest, TextOutlivesTheFrame) {
  re_->SetText(L"\u95EE\u9898\u63CF\u8FF0");
  ::DestroyWindow(hwnd_);
  EXPECT_FALSE(::IsWindow(native_));
  EXPECT_EQ(re_->GetNativeWindow(), nullptr);
  EXPECT_STREQ(re_->GetText().GetData(), L"\u95EE\u9898\u63CF\u8FF0");
}

}  // namespace
