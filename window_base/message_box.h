// The two prompts every window base can show (IFrameCtrl::ShowMessageBox / ShowAutoMsgBox):
//   CMessageBox  a skinned modal box with a title, a text, an icon and its buttons, built from
//                the program's "IDX_SYSTIPDLGTEMPLATE" layout; returns the button that closed it.
//   CAutoMsgBox  a borderless tip: a line of white text centred on the "IDB_MESSAGEBOX_TIP"
//                picture, drawn once into a layered window, which closes itself after a time.
// Both live on their caller's stack, run modal (the owner is disabled meanwhile) and never
// attach to the controller subject. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "foundation/core/timer.h"
#include "window_base/window_impl_wrap.h"

namespace Gdiplus {
class Bitmap;
}

// Type bits of CMessageBox (the default 9 is a warning without a cancel button).
enum : int {
  kMsgBoxCancel = 0x02,   // show "ui.button.cancel"
  kMsgBoxUnknown = 0x04,  // icon "IDB_MESSAGEBOX_UNKOWN"
  kMsgBoxWarning = 0x08,  // icon "IDB_MESSAGEBOX_WARNING"
  kMsgBoxError = 0x10,    // icon "IDB_MESSAGEBOX_ERROR"
  kMsgBoxSuccess = 0x20,  // icon "IDB_MESSAGEBOX_SUCCESS" (also when no icon bit is set)
};

// The window timer that closes a box whose auto-close is on.
constexpr UINT_PTR kMsgBoxAutoCloseTimer = 235;

class CMessageBox : public DuiLib::CWindowImplWrap {
 public:
  CMessageBox();
  ~CMessageBox() override;

  void SetTitle(LPCTSTR title);
  void SetContent(LPCTSTR content);
  void SetType(int type);
  void SetAutoClose(int enabled, int elapseMs);
  // Creates the box owned by `parent`, centres it on its owner and runs it modal. Results:
  // 1 "ui.button.submit"; 2 "ui.button.cancel", the close button or the auto-close time;
  // 4 "ui.button.retry"; 5 "ui.button.ignore"; 0 when the box cannot be created.
  UINT ShowModal(HWND parent);

  // The icon id that the type bits select (the first of 0x04, 0x08, 0x10, 0x20 that is set).
  static LPCTSTR IconFor(int type);

  DuiLib::CDuiString GetSkinFile() override;
  void OnInitWindow() override;
  void OnWindowFirstLayoutFinished(DuiLib::TNotifyUI& msg) override;
  void OnFinalMessage(HWND hWnd) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Code 1 shows and activates the box, code 2 hides it (only direct calls reach it).
  void HandleUIMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) override;
  void HandleUIMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) override;
  // Arrow keys move the focus between the two buttons; Escape does nothing.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void OnBoxClick(DuiLib::TNotifyUI& msg);

 private:
  DuiLib::CDuiString m_layout;
  DuiLib::CDuiString m_title;
  DuiLib::CDuiString m_content;
  int m_type = 9;
  int m_autoClose = 0;
  int m_elapse = 0;

  DUI_DECLARE_MESSAGE_MAP()
};

class CAutoMsgBox : public DuiLib::CWindowImplWrap, public ITimer {
 public:
  CAutoMsgBox();
  // Stops the timer and frees the picture.
  ~CAutoMsgBox() override;

  // Creates the (hidden, layered) tip owned by `parent` unless it exists, centres it, starts
  // the timer and runs it modal: 1 when the time ran out.
  UINT ShowModal(HWND parent, LPCTSTR text, int elapseMs);

  // The measured text; the tip is 40 pixels wider and 20 higher.
  SIZE text_size() const { return m_textSize; }

  LPCTSTR GetWindowClassName() const override;  // "CAutoMsgBox"
  DuiLib::CDuiString GetSkinFile() override;    // none: the tip builds its own empty root
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void InitWindow() override;
  void OnInitWindow() override;
  void OnFinalMessage(HWND hWnd) override;
  void HandleUIMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) override;
  void HandleUIMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) override;
  using DuiLib::CWindowImplWrap::OnTimer;
  void OnTimer(UINT_PTR timerId, DWORD time) override;  // ITimer

 private:
  void MeasureText();
  void DrawTip();

  std::unique_ptr<Gdiplus::Bitmap> m_picture;  // owned; null when the picture is missing
  CTimer m_timer;
  std::wstring m_text;
  SIZE m_textSize = {0, 0};
  float m_wrapWidth = 0;  // > 0: the text is wider than a tip may be and wraps at this width
};
