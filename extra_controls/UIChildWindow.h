// CChildWindowUI ("ChildWindow") reserves a place in a skin for a native child window: it
// creates a blank window of its own there (CChildWindow, class "ChildWindow") on its first
// placement, or, with "userspecifywindow", positions a window its owner hands it with
// SetWindowHandle. The window follows the control's position and visibility. A window of the
// control's own is destroyed with the control; a handed-in window is never closed by it.
// UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class CChildWindowUI;

// The control's own window. It deletes itself when its window is destroyed, and then tells
// its owner (unless the owner has let go of it first).
class UILIB_API CChildWindow : public CWindowWnd {
 public:
  CChildWindow();
  // Creates the window at the owner's rectangle, as a child of the owner's manager window,
  // with the owner's text. Returns the window, or null (the object is then still the
  // caller's to delete).
  HWND Init(CChildWindowUI* pOwner);
  // The owner is going away: the window no longer reports to it.
  void Detach() { m_pOwner = nullptr; }

 protected:
  LPCTSTR GetWindowClassName() const override { return L"ChildWindow"; }
  UINT GetClassStyle() const override { return 0; }
  void OnFinalMessage(HWND hWnd) override;

 private:
  CChildWindowUI* m_pOwner = nullptr;  // borrowed; null once detached
  bool m_bInit = false;
};

class UILIB_API CChildWindowUI : public CControlUI {
 public:
  CChildWindowUI();
  // Copies the settings and the "userspecifywindow" flag; the copy has no window.
  CChildWindowUI(const CChildWindowUI& other);
  CChildWindowUI& operator=(const CChildWindowUI& other);
  // Destroys a window of its own at once (after letting go of it); leaves a handed-in one.
  ~CChildWindowUI() override;

  LPCTSTR GetClass() const override;  // "ChildWindowUI"
  // "ChildWindow" and "Control"; nothing for other names.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // Creates the own window on the first placement (unless one was handed in or is expected),
  // then moves a live window to the control's rectangle.
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // Releases the current window, creates an own one; true.
  virtual bool DoCreateControl();
  // Destroys a live own window and forgets the handle; a handed-in one is only forgotten.
  virtual void ReleaseControl();

  // Releases the current window and takes hWnd as a handed-in window (moved at once); null
  // leaves the control without a window.
  void SetWindowHandle(HWND hWnd);
  HWND GetWindowHandle() const;
  void SetUserSpecifyWindow(bool bUserSpecify);
  bool GetUserSpecifyWindow() const;

 private:
  friend class CChildWindow;
  // The own window is gone (closed from outside): forget it; the control stays created.
  void OnChildWindowGone();
  void ShowWindowAsControl();

  HWND m_hWnd = NULL;
  bool m_bCreated = false;
  bool m_bUserSpecify = false;
  CChildWindow* m_pWindow = nullptr;  // the own window's object; it deletes itself
};

}  // namespace DuiLib
