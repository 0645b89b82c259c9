// qvrdo's message box ("IDX_SYSTIPDLGTEMPLATE" of qvrdo's skin): a title, a text (a rich edit
// when it is wider than the text line), one icon and its buttons. Every prompt of the program
// goes through ShowMessageBox, whose function tests may replace. UI thread only.
#pragma once

#include <string>

#include "rdo/qvrdo/window_base.h"

namespace mvrdo {

// Type bits.
enum : int {
  kMsgBoxCancel = 0x02,    // show "ui.button.cancel"
  kMsgBoxQuestion = 0x04,  // icon "ui.image.msgbox.question"
  kMsgBoxWarning = 0x08,   // icon "ui.image.msgbox.warning"
  kMsgBoxError = 0x10,     // icon "ui.image.msgbox.error"; none of the three: "...info"
};

class CMessageBox : public CWindowImplWrap {
 public:
  CMessageBox();
  ~CMessageBox() override;

  // Runs the box modal over `parent` (null texts count as empty): 1 "ui.button.submit", 2
  // "ui.button.cancel", the close button, Alt+F4; 0 when it cannot be created.
  UINT ShowModalBox(HWND parent, LPCTSTR content, LPCTSTR title, int type);

  // The icon label the type bits select.
  static LPCTSTR IconFor(int type);
  // Whether the text shows in the rich edit: wider than `available` pixels in `font`.
  static bool NeedsRichEdit(HDC dc, HFONT font, const std::wstring& content, int available);

  DuiLib::CDuiString GetSkinFile() override;
  void OnInitWindow() override;
  void OnFinalMessage(HWND hWnd) override;
  void HandleUIMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) override;
  void HandleUIMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnFrameMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void OnBoxClick(DuiLib::TNotifyUI& msg);

 private:
  DuiLib::CDuiString m_layout;
  DuiLib::CDuiString m_title;
  DuiLib::CDuiString m_content;
  int m_type = 9;

  DUI_DECLARE_MESSAGE_MAP()
};

// The prompt door: the real box unless a test replaced the function.
typedef int (*MessageBoxFunction)(HWND parent, const std::wstring& content,
                                  const std::wstring& title, int type);
int ShowMessageBox(HWND parent, const std::wstring& content, const std::wstring& title, int type);
// Null restores the real box; returns the previous function.
MessageBoxFunction SetMessageBoxFunctionForTesting(MessageBoxFunction function);

}  // namespace mvrdo
