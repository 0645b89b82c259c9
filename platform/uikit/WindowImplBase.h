// WindowImplBase: a borderless kit window built from a skin layout. It owns its paint
// manager, routes notices through its notice map and answers the frame's hit tests from the
// layout's caption and size-box settings. UI thread only.
#pragma once

#include "platform/uikit/UIDlgBuilder.h"
#include "platform/uikit/UIResource.h"
#include "platform/uikit/UIWindow.h"

namespace DuiLib {

class UILIB_API WindowImplBase : public CWindowWnd,
                                 public CNotifyPump,
                                 public INotifyUI,
                                 public IMessageFilterUI,
                                 public IDialogBuilderCallback {
 public:
  // Shows a prompt and returns the button pressed (MessageBox's contract). Tests replace it.
  typedef int (*PFN_PROMPT)(HWND hWnd, LPCTSTR pstrText, LPCTSTR pstrCaption, UINT uType);

  WindowImplBase();

  // The text of the box shown when a window's layout cannot be built (caption "Duilib");
  // the process then ends with exit code 1.
  static void SetLoadFailedText(LPCTSTR pstrText);
  static CDuiString GetLoadFailedText();
  // Replaces the prompt (null restores MessageBox).
  static void SetPromptFunctionForTesting(PFN_PROMPT pfn);

 protected:
  LPCTSTR GetWindowClassName() const override = 0;
  LPCTSTR GetSuperClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

 public:
  ~WindowImplBase() override;
  virtual void InitWindow();
  // The kit's click handler: "ui.sys.btn.close" posts WM_CLOSE with 1; "minbtn", "maxbtn"
  // and "restorebtn" send the system commands.
  virtual void OnBNClick(TNotifyUI& msg);
  virtual CDuiString GetSkinFolder();
  virtual CDuiString GetSkinFile() = 0;
  // Return and Escape; the kit's default closes the window on Escape.
  virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);
  virtual UILIB_RESOURCETYPE GetResourceType() const;
  virtual CDuiString GetZIPFileName() const;
  virtual LPCTSTR GetResourceID() const;

  virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNcPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMouseHover(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMouseLeave(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Every message the handlers above leave alone comes here before the paint manager.
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSizing(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LONG GetStyle();
  // Called once the layout is attached, before "windowinit".
  virtual void OnInitWindow() = 0;
  // The "windowinit" notice, after the first layout.
  virtual void OnWindowFirstLayoutFinished(TNotifyUI& msg);
  virtual LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNotify(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMoving(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMove(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnWMCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnRButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSetCursor(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnErasebkgnd(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnWindowPosChangIng(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMouseActive(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

  // INotifyUI: routes through the notice maps (and virtual windows).
  void Notify(TNotifyUI& msg) override;
  // IMessageFilterUI (pre-message filter): Return and Escape go to ResponseDefaultKeyEvent.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // IDialogBuilderCallback: creates nothing.
  CControlUI* CreateControl(LPCTSTR pstrClass) override;

  CPaintManagerUI* GetPaintManager() { return &m_PaintManager; }

 protected:
  // Builds the layout; false when it cannot be built.
  bool LoadLayout();

  CPaintManagerUI m_PaintManager;

  DUI_DECLARE_MESSAGE_MAP()
};

}  // namespace DuiLib
