/*
 * Checks the conversion between RFB line ends (LF) and Windows line ends (CR LF), first on plain
 * strings and then through the real system clipboard, so the second test replaces whatever the
 * clipboard held.
 */
#include "rdo/vnc/win_clipboard.h"

#include <gtest/gtest.h>

namespace {

using vnc::WinClipboard;

TEST(WinClipboard, LineEndConversions) {
  struct Case {
    const char* label;
    std::wstring windows, rfb;
  } cases[] = {
      {"two lines", L"one\r\ntwo", L"one\ntwo"},
      {"lone CR stays", L"a\rb", L"a\rb"},
      {"CR CR LF", L"a\r\r\nb", L"a\r\nb"},
      {"leading and trailing", L"\r\nx\r\n", L"\nx\n"},
      {"empty", L"", L""},
  };
  // Only a CR directly before an LF is dropped: in a\r\r\nb the first CR stays and the second
  // goes, which gives a\r\nb.
  for (const Case& c : cases) {
    EXPECT_EQ(WinClipboard::ToRfbLineEnds(c.windows), c.rfb) << c.label;
  }
  EXPECT_EQ(WinClipboard::ToWindowsLineEnds(L"one\ntwo"), L"one\r\ntwo");
  EXPECT_EQ(WinClipboard::ToWindowsLineEnds(L"one\r\ntwo"), L"one\r\ntwo")
      << "already Windows form";
  EXPECT_EQ(WinClipboard::ToWindowsLineEnds(L"\n\n"), L"\r\n\r\n");
  EXPECT_EQ(WinClipboard::ToWindowsLineEnds(L"a\rb"), L"a\rb");
}

// Through the system clipboard: the stored text is in Windows form, read back in RFB form.
TEST(WinClipboard, RoundTripThroughTheClipboard) {
  HWND owner =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  WinClipboard clip(owner);
  // The input mixes three cases: the bare LF gains a CR, the CR LF stays as it is, and the final
  // lone CR survives both directions.
  ASSERT_TRUE(clip.SetText(L"line 1\nline 2\r\nend\r"));
  ASSERT_TRUE(OpenClipboard(owner));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  // Copied while locked, because the memory belongs to the clipboard.
  std::wstring stored(static_cast<const wchar_t*>(GlobalLock(data)));
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(stored, L"line 1\r\nline 2\r\nend\r");
  std::wstring back;
  ASSERT_TRUE(clip.GetText(&back));
  EXPECT_EQ(back, L"line 1\nline 2\nend\r");

  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(clip.GetText(&back)) << "no text on the clipboard";
  DestroyWindow(owner);
}

}  // namespace
