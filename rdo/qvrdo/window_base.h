// qvrdo's window base: every window of the program (the main window, the login window, the
// message box and the hidden window of CUIModule) derives from mvrdo::CWindowImplWrap. It
// keeps the kit window's skin settings (layouts and pictures from the skin archive), gives
// program code IFrameCtrl's eight operations, attaches each window to CUIModule's subject
// while it lives, and adds:
//   - 0x737: show FrameBackgroundImage on "ui.mframe.bk" and pass it to owner and owned windows;
//   - WM_COPYDATA with wParam 0x737 / 0x738 from other programs: the text is kept (at most
//     cbData bytes, never past them) and the message of that number posted to the window;
//   - the system close command (Alt+F4, the window menu) closes the window through its own close
//     path (OnSysClose), never the whole program;
//   - ShowModalFrame / ShowModalFrameAt with the program icon.
// Lifetime: a window shown modal belongs to its caller; any other deletes itself after its last
// message. UI thread only.
#pragma once

#include <string>

#include "foundation/core/thread_check.h"
#include "platform/uikit/UIlib.h"
#include "rdo/qvrdo/subject.h"

namespace mvrdo {

// Messages between the program's windows.
constexpr UINT kMsgBackgroundImage = 0x737;
constexpr UINT kMsgForwardedRequest = 0x738;
// The program icon's resource id.
constexpr UINT kProgramIconId = 128;

// Process-wide texts (UTF-8), UI thread only: the title background picture of every window and
// the last request another program handed over with WM_COPYDATA 0x738.
std::string& FrameBackgroundImage();
std::string& ForwardedRequestText();

class IFrameCtrl {
 public:
  // 0 when the parent is no window; else the box's result (1 confirm, 2 cancel or close).
  virtual int ShowMessageBox(HWND parent, LPCTSTR content, LPCTSTR title, int type) = 0;
  virtual bool IsCtrlVisible(LPCTSTR name) = 0;  // (false)
  virtual void SetCtrlVisible(LPCTSTR name, bool visible) = 0;
  // The control is searched below `parent`, or below the root when it is null.
  virtual void SetSubCtrlText(DuiLib::CControlUI* parent, LPCTSTR name, LPCTSTR text) = 0;
  virtual void SetCtrlText(LPCTSTR name, LPCTSTR text) = 0;
  virtual void SetSubCtrlFocus(DuiLib::CControlUI* parent, LPCTSTR name) = 0;
  virtual void SetCtrlFocus(LPCTSTR name) = 0;
  virtual void SetCtrlAttribute(LPCTSTR name, LPCTSTR attribute, LPCTSTR value) = 0;

 protected:
  ~IFrameCtrl() = default;
};

class CWindowImplWrap : public DuiLib::WindowImplBase, public IFrameCtrl, public IObserver {
 public:
  CWindowImplWrap();
  ~CWindowImplWrap() override;

  LPCTSTR GetWindowClassName() const override;  // "RZFrameUI"
  void OnFinalMessage(HWND hWnd) override;
  DuiLib::CDuiString GetSkinFolder() override;           // "skin\"
  LRESULT ResponseDefaultKeyEvent(WPARAM key) override;  // Escape: 1, nothing closes
  DuiLib::UILIB_RESOURCETYPE GetResourceType() const override;
  DuiLib::CDuiString GetZIPFileName() const override;  // "Default.zip"
  LPCTSTR GetResourceID() const override;              // 129
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The frame filter (OnFrameMessage), then 0x8400 / 0x8401 to the observer operations.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Attaches the window to CUIModule's subject.
  void OnInitWindow() override;
  void OnWindowFirstLayoutFinished(DuiLib::TNotifyUI& msg) override;

  // Caption buttons "ui.sys.btn.min", ".max", ".restore" and ".close"; close closes with 2.
  virtual void OnClick(DuiLib::TNotifyUI& msg);
  // Leaves the subject, then posts WM_CLOSE with the code (a modal loop returns it).
  virtual void CloseFrame(UINT code);
  // Modal, owned by `parent`: centred on (x, y) when both are non-zero, else on the owner (or
  // the screen). The close code; 0 when the window cannot be created.
  virtual UINT ShowModalFrameAt(int x, int y, HWND parent);
  virtual UINT ShowModalFrame(HWND parent);
  virtual void HandleUIMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) = 0;
  virtual void HandleUIMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) = 0;
  // The frame filter: the base applies and spreads 0x737.
  virtual LRESULT OnFrameMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Shows FrameBackgroundImage on "ui.mframe.bk" (doubled backslashes made single).
  virtual void ApplyBackgroundImage();
  // What the system close command does: a click on the window's close button when it has one
  // (nothing when that is hidden or disabled), else CloseFrame(2).
  virtual void OnSysClose();

  // Big and small program icons on the window.
  void SetProgramIcon();
  // Moves the window (size kept) so that its centre is (x, y) in screen coordinates.
  void CentreAt(int x, int y);

  // IObserver
  void OnSubjectMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) override;
  void OnSubjectMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) override;

  // IFrameCtrl
  int ShowMessageBox(HWND parent, LPCTSTR content, LPCTSTR title, int type) override;
  bool IsCtrlVisible(LPCTSTR name) override;
  void SetCtrlVisible(LPCTSTR name, bool visible) override;
  void SetSubCtrlText(DuiLib::CControlUI* parent, LPCTSTR name, LPCTSTR text) override;
  void SetCtrlText(LPCTSTR name, LPCTSTR text) override;
  void SetSubCtrlFocus(DuiLib::CControlUI* parent, LPCTSTR name) override;
  void SetCtrlFocus(LPCTSTR name) override;
  void SetCtrlAttribute(LPCTSTR name, LPCTSTR attribute, LPCTSTR value) override;

  DuiLib::CControlUI* FindCtrl(LPCTSTR name);
  bool is_modal() const { return m_modal != 0; }
  bool is_attached() const { return m_attachedSubject != nullptr; }

 protected:
  void AttachToSubject();
  void DetachFromSubject();

  ThreadOwnerCheck m_thread;
  int m_modal = 0;  // 1: the caller owns the object; it is not deleted with its window
  ISubject* m_attachedSubject = nullptr;  // borrowed; set while attached

  DUI_DECLARE_MESSAGE_MAP()
};

}  // namespace mvrdo
