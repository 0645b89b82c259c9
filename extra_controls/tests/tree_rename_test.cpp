// The real in-place rename of a tree node, on the test screen: a click selects the row, a
// second click schedules the editor, 500 ms later it covers the item button, typing goes to
// its native window, and focus leaving it (a click on another row) commits the text from
// inside the editor's own kill-focus event.
#include <gtest/gtest.h>

#include <string>

#include "extra_controls/UIRZTreeView.h"
#include "extra_controls/tests/extra_test_util.h"

using namespace DuiLib;
using namespace kit_test;

namespace {

const wchar_t kXml[] =
    L"<Window size=\"300,200\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
    L"<RZTreeView name=\"tree\" autoedit=\"TRUE\" itemselectedbkcolor=\"#FFCCE4F7\"/>"
    L"</VerticalLayout></Window>";

void Press(HWND hWnd, POINT pt) {
  ::SendMessage(hWnd, WM_MOUSEMOVE, 0, At(pt));
  ::SendMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
  ::SendMessage(hWnd, WM_LBUTTONUP, 0, At(pt));
}

TEST(TreeRename, SecondClickTypingAndFocusLeavingRenameTheNode) {
  auto win = extra_test::OpenWindow(kXml, 300, 200);
  ASSERT_NE(win, nullptr);
  HWND hwnd = win->GetHWND();
  auto* view = static_cast<CRZTreeViewUI*>(win->Find(L"tree"));
  ASSERT_NE(view, nullptr);
  auto* first = new CRZTreeNodeUI();
  first->SetItemText(L"\u7B2C\u4E00\u9879");
  auto* second = new CRZTreeNodeUI();
  second->SetItemText(L"\u7B2C\u4E8C\u9879");
  ASSERT_TRUE(view->Add(first));
  ASSERT_TRUE(view->Add(second));
  kit_test::Canvas canvas(300, 200);
  Snapshot(hwnd, canvas);
  Pump(30);

  const POINT at = Center(first->GetItemButton());
  Press(hwnd, at);  // selects
  EXPECT_TRUE(first->IsSelected());
  EXPECT_EQ(view->GetEditNode(), nullptr);
  Pump(30);
  Press(hwnd, at);  // on the selected row: the editor is scheduled
  EXPECT_EQ(view->GetEditNode(), first);
  EXPECT_EQ(win->Find(L"AdvTree_Edit"), nullptr);
  Pump(700);
  auto* edit = static_cast<CEditUI*>(win->Find(L"AdvTree_Edit"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetPos().right, first->GetPos().right);
  HWND native = edit->GetNativeWindow();
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(::GetFocus(), native);

  ::SendMessageW(native, EM_SETSEL, 0, -1);
  for (wchar_t ch : std::wstring(L"\u65B0\u540D\u5B57")) ::SendMessageW(native, WM_CHAR, ch, 1);
  Pump(30);

  Press(hwnd, Center(second->GetItemButton()));  // focus leaves the editor
  Pump(100);
  auto notes = win->recorder.Of(L"itemtextchanged");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].lParam, reinterpret_cast<LPARAM>(first));
  EXPECT_EQ(std::wstring(first->GetItemText().GetData()), L"\u65B0\u540D\u5B57");
  EXPECT_EQ(std::wstring(first->GetItemEditedText().GetData()), L"\u65B0\u540D\u5B57");
  EXPECT_EQ(win->Find(L"AdvTree_Edit"), nullptr);
  EXPECT_EQ(view->GetEditNode(), nullptr);
  EXPECT_TRUE(second->IsSelected());
  extra_test::CloseWindow(win);
}

}  // namespace
