// A test window for qvrdo's controls: the kit's test frame with the program's builder hook and
// the tests' own skin, plus a few helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rdo/qvrdo/controls/home_page_look.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/controls/tests/test_skin.h"
#include "tests/support/kit/window_fixture.h"

namespace qvrdo_controls_test {

using namespace kit_test;

class ControlsWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    mvrdo::RegisterQvrdoControls();
    InstallTestSkin();
  }

  void Open(const std::wstring& xml, int width, int height) {
    win_ = std::make_unique<TestWindow>(xml);
    hwnd_ = win_->CreateAt(width, height);
    ASSERT_NE(hwnd_, nullptr);
    ::UpdateWindow(hwnd_);
    Layout();
    Pump(30);
  }
  // Runs the pending layout (and paint) of a kit window now, also without a screen.
  static void Layout(HWND hWnd) {
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    kit_test::Canvas warm(rc.right > 0 ? rc.right : 1, rc.bottom > 0 ? rc.bottom : 1);
    Snapshot(hWnd, warm);
  }
  void Layout() { Layout(hwnd_); }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump(30);
  }
  template <class T>
  T* Find(LPCTSTR name) {
    return static_cast<T*>(win_->Find(name));
  }
  std::vector<Note> Notes(const std::wstring& type) { return win_->recorder.Of(type); }
  void ClearNotes() { win_->recorder.notes.clear(); }

  std::unique_ptr<TestWindow> win_;
  HWND hwnd_ = nullptr;
};

// The main window's tile look and a view configured as the main window configures its list.
inline std::wstring TileLook() {
  return L"width=&quot;218&quot; height=&quot;166&quot; inset=&quot;9,5,9,11&quot; "
         L"mouse=&quot;true&quot; normalimage=&quot;file='IDB_PANEL_BKGND' source='0,0,66,64' "
         L"corner='20,20,20,20'&quot; hotimage=&quot;file='IDB_PANEL_BKGND' "
         L"source='66,0,132,64' corner='20,20,20,20'&quot;";
}

inline std::wstring ServerViewElement(const std::wstring& name, const std::wstring& extra) {
  return L"<ServerView name=\"" + name +
         L"\" itemsize=\"218,166\" padding=\"36,12,36,12\" childpadding=\"60\" "
         L"ychildpadding=\"10\" vscrollbar=\"true\" mousechild=\"true\" "
         L"childxml=\"ui_serveritem.xml\" itemattributes=\"" +
         TileLook() +
         L"\" iconattributes=\"float=&quot;true&quot; pos=&quot;89,36,0,0&quot; "
         L"width=&quot;40&quot; height=&quot;40&quot;\" " +
         extra + L"/>";
}

inline std::wstring AddTileAttributes() {
  return L"newlayutattributes=\"" + TileLook() +
         L"\" newbtnattributes=\"width=&quot;200&quot; height=&quot;150&quot; "
         L"mouse=&quot;true&quot; normalimage=&quot;file='images/control/tile_add.png' "
         L"source='0,0,40,40' dest='78,49,118,89'&quot; "
         L"hotimage=&quot;file='images/control/tile_add.png' source='40,0,80,40' "
         L"dest='78,49,118,89'&quot;\"";
}

inline mvrdo::SearchHistoryEntry MakeEntry(const std::wstring& show, const std::wstring& search,
                                           const std::wstring& icon, int id = -1) {
  mvrdo::SearchHistoryEntry e;
  e.id = id;
  e.show_text = show.c_str();
  e.search_text = search.c_str();
  e.show_icon = icon.c_str();
  return e;
}

// The popup window of the search box (a child "ComboWnd" of the frame), null when none.
inline HWND PopupWindow(HWND frame) { return ::FindWindowExW(frame, NULL, L"ComboWnd", NULL); }

}  // namespace qvrdo_controls_test
