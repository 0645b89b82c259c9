// The extended list's real editors on the test screen: typing into the native edit of a cell
// and leaving it, and picking a choice from the in-place combo's drop list.
#include <gtest/gtest.h>

#include <string>

#include "extra_controls/UIListContainerHeaderItem.h"
#include "extra_controls/UIListTextExtElement.h"
#include "extra_controls/UIXList.h"
#include "extra_controls/tests/extra_test_util.h"

using namespace DuiLib;
using namespace kit_test;

namespace {

const wchar_t kXml[] =
    L"<Window size=\"420,240\"><HorizontalLayout name=\"host\" bkcolor=\"#FFFFFFFF\"/></Window>";

// Supplies the choices when the list asks for them. The order matters: the test later picks index
// 1, which is L"离线", and expects three items.
struct Filler : IXListCallbackUI {
  void FillComboItems(CComboBoxUI* pCombo, int, int) override {
    for (const wchar_t* text : {L"在线", L"离线", L"忙碌"}) {
      auto* item = new CListLabelElementUI();
      item->SetText(text);
      item->SetFixedHeight(24);
      pCombo->Add(item);
    }
  }
};

// Sends the messages straight to the window, so the real mouse pointer stays where it is, and each
// send returns only after the window has handled it.
void ClickAt(HWND hWnd, POINT pt) {
  ::SendMessage(hWnd, WM_MOUSEMOVE, 0, At(pt));
  ::SendMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
  ::SendMessage(hWnd, WM_LBUTTONUP, 0, At(pt));
  Pump(30);
}

// Reads the row's own layout, so the row must be laid out before the call. A cell from 120 to 240
// across gives x = 180.
POINT CellCenter(CListTextExtElementUI* row, int column) {
  RECT rc;
  row->GetColumRect(column, rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

TEST(XListWindow, TypeIntoACellAndPickFromTheDropList) {
  auto win = extra_test::OpenWindow(kXml, 420, 240);
  ASSERT_NE(win, nullptr);
  HWND hwnd = win->GetHWND();
  auto* host = static_cast<CContainerUI*>(win->Find(L"host"));
  auto* list = new CXListUI();
  host->Add(list);
  for (int c = 0; c < 3; ++c) {
    auto* item = new CListContainerHeaderItemUI();
    item->SetFixedWidth(120);
    // Column 0 stays plain, so clicks on it can give focus or leave a cell without opening another
    // editor.
    item->SetColumeEditable(c == 1);
    item->SetColumeComboable(c == 2);
    list->GetHeader()->Add(item);
  }
  CListTextExtElementUI* rows[3];
  for (auto*& row : rows) {
    row = new CListTextExtElementUI();
    row->SetFixedHeight(26);
    list->Add(row);
    row->SetText(0, L"服务器");
    row->SetText(1, L"10.0.0.1");
    row->SetText(2, L"在线");
  }
  Filler filler;
  // The list gets the address of a local, which has to live as long as a combo may still ask for
  // items.
  list->SetTextArrayCallback(&filler);
  list->InitListCtrl();
  ::RedrawWindow(hwnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump(50);

  // Focus the list, open the edit on a cell, click into it and type.
  ClickAt(hwnd, CellCenter(rows[0], 0));
  ClickAt(hwnd, CellCenter(rows[0], 1));
  auto* edit = static_cast<CEditUI*>(list->GetEditUI());
  ASSERT_EQ(list->GetEditRow(), 0);
  ClickAt(hwnd, Center(edit));
  HWND native = edit->GetNativeWindow();
  ASSERT_NE(native, nullptr);
  EXPECT_EQ((::GetWindowLongW(native, GWL_STYLE) & ES_CENTER), ES_CENTER);
  ::SendMessageW(native, EM_SETSEL, 0, -1);
  // Everything is selected at this point, so the first character replaces the old address and the
  // others follow it.
  for (wchar_t ch : std::wstring(L"10.1.2.3")) ::SendMessageW(native, WM_CHAR, ch, 1);
  // Leaving the cell stores the text.
  ClickAt(hwnd, CellCenter(rows[2], 0));
  Pump(100);
  EXPECT_STREQ(rows[0]->GetText(1), L"10.1.2.3");
  EXPECT_EQ(list->GetEditRow(), -1);
  // The handle was taken while editing, so this shows that the native window was destroyed and not
  // just hidden.
  EXPECT_FALSE(::IsWindow(native));

  // The combo: open on the cell, drop its list, pick the second choice.
  ClickAt(hwnd, CellCenter(rows[1], 2));
  auto* combo = static_cast<CComboBoxUI*>(list->GetComboBoxUI());
  ASSERT_EQ(list->GetEditRow(), 1);
  ASSERT_EQ(combo->GetCount(), 3);
  ClickAt(hwnd, Center(combo));
  ASSERT_TRUE(combo->IsDropped());
  // The drop list is a top-level window of its own, found by class; the item click must go to it,
  // not to the main window.
  HWND drop = ::FindWindowW(L"ComboWnd", NULL);
  ASSERT_NE(drop, nullptr);
  ::UpdateWindow(drop);
  Pump(30);
  ClickAt(drop, Center(combo->GetItemAt(1)));
  Pump(100);
  EXPECT_STREQ(rows[1]->GetText(2), L"离线");
  EXPECT_EQ(list->GetEditRow(), -1);
  EXPECT_TRUE(::IsRectEmpty(&combo->GetPos()));
  EXPECT_FALSE(combo->IsDropped());
  extra_test::CloseWindow(win);
}

}  // namespace
