// Fixtures for tests of kit windows: a window built from an XML text, a notice recorder,
// synthetic mouse input and a WM_PRINTCLIENT snapshot.
#pragma once

#include <windowsx.h>

#include <string>
#include <vector>

#include "platform/uikit/UIlib.h"
#include "tests/support/kit/fixtures.h"
#include "tests/support/message_pump.h"

namespace kit_test {

using namespace DuiLib;

struct Note {
  std::wstring type;
  std::wstring sender;
  WPARAM wParam;
  LPARAM lParam;
};

class Recorder : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override {
    notes.push_back({msg.sType.GetData(), msg.pSender ? msg.pSender->GetName().GetData() : L"",
                     msg.wParam, msg.lParam});
  }
  int Count(const std::wstring& type) const {
    int n = 0;
    for (const Note& note : notes) n += note.type == type;
    return n;
  }
  std::vector<Note> Of(const std::wstring& type) const {
    std::vector<Note> out;
    for (const Note& note : notes) {
      if (note.type == type) out.push_back(note);
    }
    return out;
  }
  std::vector<Note> notes;
};

// A frame whose layout is an XML text (or a layout name).
class TestWindow : public WindowImplBase {
 public:
  explicit TestWindow(std::wstring skin) : skin_(std::move(skin)) {}

  LPCTSTR GetWindowClassName() const override { return L"QuentaUIKitTestWnd"; }
  CDuiString GetSkinFile() override { return skin_.c_str(); }
  void OnInitWindow() override {
    initCalled = true;
    m_PaintManager.AddNotifier(&recorder);
    notesAtInit = recorder.notes.size();
  }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    windowTimers.push_back(wParam);
    bHandled = FALSE;
    return 0;
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    bHandled = FALSE;
    if (uMsg == 0x8400 || uMsg == WM_TIMER) {
      customMessages.push_back({uMsg, wParam});
      bHandled = uMsg == 0x8400;
    }
    return 0;
  }
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    closeCodes.push_back(wParam);
    return WindowImplBase::OnClose(uMsg, wParam, lParam, bHandled);
  }
  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    finalCalled = true;
  }

  HWND CreateAt(int width, int height, HWND owner = NULL) {
    return Create(owner, L"uikit test", WS_POPUP | WS_VISIBLE, 0, 0, 0, width, height);
  }
  CPaintManagerUI& pm() { return m_PaintManager; }
  CControlUI* Find(LPCTSTR name) { return m_PaintManager.FindControl(name); }

  Recorder recorder;
  bool initCalled = false;
  size_t notesAtInit = 0;
  bool finalCalled = false;
  std::vector<WPARAM> windowTimers;
  std::vector<WPARAM> closeCodes;
  std::vector<std::pair<UINT, WPARAM>> customMessages;

 private:
  std::wstring skin_;
};

// The shared pump (through the kit's translation in a program with this library).
using quenta::test::Pump;
using quenta::test::PumpUntil;

inline LPARAM At(POINT pt) { return MAKELPARAM(pt.x, pt.y); }

inline POINT Center(CControlUI* c) {
  RECT rc = c->GetPos();
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// Mouse move, press and release at the control's centre (synchronous).
inline void Click(HWND hWnd, CControlUI* c) {
  POINT pt = Center(c);
  ::SendMessage(hWnd, WM_MOUSEMOVE, 0, At(pt));
  ::SendMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(pt));
  ::SendMessage(hWnd, WM_LBUTTONUP, 0, At(pt));
}

// Paints the window's client area through WM_PRINTCLIENT into a fresh canvas.
inline void Snapshot(HWND hWnd, Canvas& canvas) {
  ::SendMessage(hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
}

}  // namespace kit_test
