// Controls with native windows, on the test screen: the child window in its two modes, its
// destruction and a window closed from outside; the time box's native edit window.
#include <gtest/gtest.h>

#include <string>

#include "extra_controls/UIChildWindow.h"
#include "extra_controls/UIXEdit.h"
#include "extra_controls/tests/extra_test_util.h"

using namespace DuiLib;
using namespace kit_test;

namespace {

std::wstring ClassOf(HWND hWnd) {
  wchar_t name[64] = {};
  ::GetClassNameW(hWnd, name, 64);
  return name;
}

std::wstring WindowText(HWND hWnd) {
  wchar_t text[64] = {};
  ::GetWindowTextW(hWnd, text, 64);
  return text;
}

RECT ClientRectIn(HWND child, HWND parent) {
  RECT rc;
  ::GetWindowRect(child, &rc);
  ::MapWindowPoints(NULL, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

const wchar_t kChildXml[] =
    L"<Window size=\"300,200\"><VerticalLayout name=\"root\">"
    L"<ChildWindow name=\"own1\" height=\"40\" text=\"first\"/>"
    L"<ChildWindow name=\"own2\" height=\"40\" text=\"second\"/>"
    L"<ChildWindow name=\"handed\" height=\"40\" userspecifywindow=\"true\"/>"
    L"<Control/></VerticalLayout></Window>";

TEST(ChildWindow, TwoControlsEachCreateTheirOwnWindow) {
  auto win = extra_test::OpenWindow(kChildXml, 300, 200);
  ASSERT_NE(win, nullptr);
  HWND hwnd = win->GetHWND();
  auto* own1 = static_cast<CChildWindowUI*>(win->Find(L"own1"));
  auto* own2 = static_cast<CChildWindowUI*>(win->Find(L"own2"));
  ASSERT_NE(own1, nullptr);
  ASSERT_NE(own2, nullptr);
  HWND w1 = own1->GetWindowHandle();
  HWND w2 = own2->GetWindowHandle();
  ASSERT_NE(w1, nullptr);
  ASSERT_NE(w2, nullptr);  // the class left by the first counts as registered
  EXPECT_NE(w1, w2);
  EXPECT_EQ(ClassOf(w1), L"ChildWindow");
  EXPECT_EQ(::GetParent(w1), hwnd);
  EXPECT_EQ(WindowText(w2), L"second");
  EXPECT_TRUE(SameRect(ClientRectIn(w2, hwnd), own2->GetPos()));

  // Hidden with the control, shown again with it.
  own1->SetVisible(false);
  EXPECT_FALSE(::IsWindowVisible(w1));
  own1->SetVisible(true);
  EXPECT_TRUE(::IsWindowVisible(w1));

  // Destroying the control destroys its window at once; the window's last message reaches
  // nothing freed.
  auto* root = static_cast<CContainerUI*>(win->Find(L"root"));
  root->SetDelayedDestroy(false);
  ASSERT_TRUE(root->Remove(own2));
  EXPECT_FALSE(::IsWindow(w2));
  Pump(50);

  // Closed from outside: the control forgets it and does not make another.
  ::SendMessage(w1, WM_CLOSE, 0, 0);
  EXPECT_FALSE(::IsWindow(w1));
  EXPECT_EQ(own1->GetWindowHandle(), nullptr);
  RECT rc = own1->GetPos();
  own1->SetPos(rc);
  EXPECT_EQ(own1->GetWindowHandle(), nullptr);
  extra_test::CloseWindow(win);
}

TEST(ChildWindow, HandedInWindowFollowsTheControlAndOutlivesIt) {
  auto win = extra_test::OpenWindow(kChildXml, 300, 200);
  ASSERT_NE(win, nullptr);
  HWND hwnd = win->GetHWND();
  auto* handed = static_cast<CChildWindowUI*>(win->Find(L"handed"));
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(handed->GetWindowHandle(), nullptr);  // expects one; made none
  EXPECT_TRUE(handed->GetUserSpecifyWindow());
  HWND mine = ::CreateWindowExW(0, L"STATIC", L"mine", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hwnd,
                                NULL, NULL, NULL);
  ASSERT_NE(mine, nullptr);
  handed->SetWindowHandle(mine);
  EXPECT_TRUE(SameRect(ClientRectIn(mine, hwnd), handed->GetPos()));
  RECT moved = {10, 150, 110, 190};
  handed->SetPos(moved);
  EXPECT_TRUE(SameRect(ClientRectIn(mine, hwnd), moved));
  handed->SetInternVisible(false);
  EXPECT_FALSE(::IsWindowVisible(mine));
  handed->SetInternVisible(true);
  EXPECT_TRUE(::IsWindowVisible(mine));
  auto* root = static_cast<CContainerUI*>(win->Find(L"root"));
  root->SetDelayedDestroy(false);
  ASSERT_TRUE(root->Remove(handed));
  EXPECT_TRUE(::IsWindow(mine));  // never closed by the control
  ::DestroyWindow(mine);
  extra_test::CloseWindow(win);
}

TEST(XEditWindow, TypingInTheNativeWindowKeepsTheColons) {
  auto win = extra_test::OpenWindow(
      L"<Window size=\"200,60\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
      L"<XEdit name=\"time\" height=\"28\"/><Button name=\"other\" height=\"28\"/>"
      L"</VerticalLayout></Window>",
      200, 60);
  ASSERT_NE(win, nullptr);
  auto* box = static_cast<CXEditUI*>(win->Find(L"time"));
  ASSERT_NE(box, nullptr);
  box->SetFocus();
  HWND native = box->GetNativeWindow();
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(ClassOf(native), L"EditWnd");
  EXPECT_EQ(::SendMessageW(native, EM_GETLIMITTEXT, 0, 0), 8);
  box->SetSel(0, 0, false);
  EXPECT_EQ(LOWORD(box->GetSel()), 0);
  win->recorder.notes.clear();
  for (wchar_t ch : std::wstring(L"12a34:56")) ::SendMessageW(native, WM_CHAR, ch, 1);
  EXPECT_EQ(WindowText(native), L"12:34:56");
  EXPECT_EQ(std::wstring(box->GetText().GetData()), L"12:34:56");
  // One notice per change; the letter and the colon changed nothing.
  EXPECT_EQ(win->recorder.Count(L"textchanged"), 6);
  // A ninth character does not fit.
  ::SendMessageW(native, WM_CHAR, L'7', 1);
  EXPECT_EQ(WindowText(native), L"12:34:56");
  // Delete never takes a colon; in the minute field the text gets shorter.
  box->SetSel(5, 5, false);
  ::SendMessageW(native, WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_EQ(WindowText(native), L"12:34:56");
  box->SetSel(3, 3, false);
  ::SendMessageW(native, WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_EQ(WindowText(native), L"12:4:56");
  ::SendMessageW(native, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(win->recorder.Count(L"return"), 1);
  // Destroying the box while its native window lives closes the window first.
  auto* root = static_cast<CContainerUI*>(box->GetParent());
  root->SetDelayedDestroy(false);
  ASSERT_TRUE(root->Remove(box));
  EXPECT_FALSE(::IsWindow(native));
  Pump(50);
  extra_test::CloseWindow(win);
}

}  // namespace
