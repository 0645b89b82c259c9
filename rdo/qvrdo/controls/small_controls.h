// qvrdo's small controls on the UI kit: a list row with a hover-only child, a tab layout that
// hosts another program's window, a layout that acts as a button (the server tiles), a group
// box and a plain image control. UI thread only, like every kit control.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

// A list row that shows one named child only while the mouse is over the row (the close
// button of a row in a drop-down list).
class CListHotContainerElementUI : public CListContainerElementUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(TEventUI& event) override;

  // Null clears the name.
  void SetHotChildName(LPCTSTR pstrName);
  const CDuiString& GetHotChildName() const { return m_sHotChildName; }

 private:
  void ShowHotChild(bool bShow);

  CDuiString m_sHotChildName;
  bool m_bHoverTimer = false;
};

// A tab layout that hosts a window of another process as a child window over its page 0. The
// window is borrowed: the container moves, shows and hides it and asks it to close
// (WM_CLOSE, waiting at most 2 s) when it goes. Shown in the active window, the child takes
// the keyboard.
class CChildWndContainerUI : public CTabLayoutUI {
 public:
  ~CChildWndContainerUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  // The child window while it shows, else the layout's own.
  void SetFocus() override;

  using CTabLayoutUI::SelectItem;
  // Index 0 shows the child window, any other hides it; then the tab layout's selection (an
  // index the layout lacks leaves its page as it was).
  bool SelectItem(int iIndex) override;
  virtual void CloseChildWindow();
  // Closes the child window; always true.
  virtual bool CloseChildWindowAndConfirm();

  // Adopts the window: reparents it to the manager's window and places it. Null is ignored.
  void SetChildWindow(HWND hWnd);
  HWND GetChildWindow() const { return m_hChildWnd; }

 private:
  HWND m_hChildWnd = NULL;       // borrowed: another program's window
  bool m_bChildSelected = true;  // page 0 is the child window's: hidden while another shows
};

// A vertical layout that behaves as a button: pushed while pressed, "click" when released
// inside (not on its hot child), hand cursor, and a hot child shown while the mouse is over it.
// Images: "normalimage" always, "hotimage" on top while hot; an image that cannot be drawn is
// forgotten.
class CPanelButtonUI : public CVerticalLayoutUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

  // Borrowed: a descendant of this tile; null for none.
  void SetHotChild(CControlUI* pControl) { m_pHotChild = pControl; }
  CControlUI* GetHotChild() const { return m_pHotChild; }
  LPCTSTR GetNormalImage() const { return m_sNormalImage; }
  LPCTSTR GetHotImage() const { return m_sHotImage; }
  UINT GetButtonState() const { return m_uButtonState; }

 private:
  void EnterHot();
  void LeaveHot();

  CControlUI* m_pHotChild = nullptr;  // borrowed
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  UINT m_uButtonState = 0;
  bool m_bHoverTimer = false;
};

// A container drawn as a group box: a rounded frame whose top edge leaves a gap for the text.
// Text colour 0 takes the manager's default font colour at the first paint. Needs GDI+ (started
// on first paint through the foundation).
class CGroupBoxUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;
  void PaintBorder(HDC hDC) override;

  void SetTextColor(DWORD dwColor);
  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetFont(int iFont);
  int GetFont() const { return m_iFont; }
  void SetShowHtml(bool bShow);
  bool IsShowHtml() const { return m_bShowHtml; }
  // Measured by the last paint.
  int GetTextWidth() const { return m_nTextWidth; }
  int GetTextHeight() const { return m_nTextHeight; }
  // The two pieces of the top edge for a text width: [left+rx, left+rx+15] and
  // [left+rx+width+25, right-rx].
  static void TopEdgePieces(const RECT& rc, SIZE round, int textWidth, int out[4]);

 private:
  DWORD m_dwTextColor = 0;
  int m_iFont = -1;
  bool m_bShowHtml = false;
  int m_nTextWidth = 0;
  int m_nTextHeight = 0;
};

// A plain control with its own class name.
class CRZImageUI : public CControlUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
};

}  // namespace DuiLib
