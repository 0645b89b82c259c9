// The program's windows as tests reach them: the frame object behind a window, this thread's
// login windows, and the login window's controls by name (a missing control is a test failure).
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/login_frame.h"
#include "tests/support/kit/window_fixture.h"

namespace mvrdo_test {

// The frame object behind a window (the kit keeps it in the window's user data).
template <typename T>
T* FrameOf(HWND hwnd) {
  return static_cast<T*>(
      reinterpret_cast<DuiLib::CWindowWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
}
// The frame behind the first window of the class; nullptr when none shows.
template <typename T>
T* FrameOf(const wchar_t* windowClass) {
  HWND hwnd = ::FindWindowW(windowClass, nullptr);
  return hwnd != nullptr ? FrameOf<T>(hwnd) : nullptr;
}

// The login windows of this thread.
inline std::vector<HWND> LoginWindows() {
  std::vector<HWND> found;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM out) -> BOOL {
        wchar_t name[32] = {};
        ::GetClassNameW(hwnd, name, 32);
        if (wcscmp(name, L"MLOGINDLG") == 0)
          reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// ---- the login window's controls by name

inline DuiLib::CControlUI* Ctrl(mvrdo::CLoginFrame* f, LPCTSTR name) {
  DuiLib::CControlUI* c = f->FindCtrl(name);
  EXPECT_NE(c, nullptr) << WideToUtf8(name);
  return c;
}
inline std::wstring Text(mvrdo::CLoginFrame* f, LPCTSTR name) {
  DuiLib::CControlUI* c = Ctrl(f, name);
  return c != nullptr ? c->GetText().GetData() : L"?";
}
inline bool Enabled(mvrdo::CLoginFrame* f, LPCTSTR name) {
  DuiLib::CControlUI* c = Ctrl(f, name);
  return c != nullptr && c->IsEnabled();
}
inline bool Selected(mvrdo::CLoginFrame* f, LPCTSTR name) {
  DuiLib::CControlUI* c = Ctrl(f, name);
  auto* o = c != nullptr ? static_cast<DuiLib::COptionUI*>(c->GetInterface(_T("Option"))) : nullptr;
  return o != nullptr && o->IsSelected();
}
inline int TabPage(mvrdo::CLoginFrame* f, LPCTSTR name) {
  DuiLib::CControlUI* c = Ctrl(f, name);
  auto* t =
      c != nullptr ? static_cast<DuiLib::CTabLayoutUI*>(c->GetInterface(_T("TabLayout"))) : nullptr;
  return t != nullptr ? t->GetCurSel() : -1;
}
inline int ComboSel(mvrdo::CLoginFrame* f, LPCTSTR name) {
  DuiLib::CControlUI* c = Ctrl(f, name);
  auto* combo =
      c != nullptr ? static_cast<DuiLib::CComboUI*>(c->GetInterface(_T("Combo"))) : nullptr;
  return combo != nullptr ? combo->GetCurSel() : -2;
}
inline void SetText(mvrdo::CLoginFrame* f, LPCTSTR name, const std::wstring& text) {
  if (DuiLib::CControlUI* c = Ctrl(f, name)) c->SetText(text.c_str());
}
// A text as typing leaves it: set, then the notice.
inline void Type(mvrdo::CLoginFrame* f, LPCTSTR name, const std::wstring& text) {
  DuiLib::CControlUI* c = Ctrl(f, name);
  if (c == nullptr) return;
  c->SetText(text.c_str());
  c->GetManager()->SendNotify(c, _T("textchanged"));
}
inline void ClickOn(mvrdo::CLoginFrame* f, LPCTSTR name) {
  if (DuiLib::CControlUI* c = Ctrl(f, name)) kit_test::Click(f->GetHWND(), c);
}
inline void Check(mvrdo::CLoginFrame* f, LPCTSTR name, bool on) {
  DuiLib::CControlUI* c = Ctrl(f, name);
  auto* box =
      c != nullptr ? static_cast<DuiLib::CCheckBoxUI*>(c->GetInterface(_T("CheckBox"))) : nullptr;
  if (box != nullptr) box->SetCheck(on, true);
}
inline bool IsChecked(mvrdo::CLoginFrame* f, LPCTSTR name) {
  DuiLib::CControlUI* c = Ctrl(f, name);
  auto* box =
      c != nullptr ? static_cast<DuiLib::CCheckBoxUI*>(c->GetInterface(_T("CheckBox"))) : nullptr;
  return box != nullptr && box->GetCheck();
}

}  // namespace mvrdo_test
