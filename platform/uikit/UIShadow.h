// CShadowUI: the soft shadow around a kit window (the "layout shadow"). One per paint manager.
//
// The shadow is a separate layered, click-through, non-activating popup owned by the frame. It
// covers the frame's window rectangle grown by GetSize() on every side and shows the shadow
// picture stretched over it in nine parts (the corners, GetShadowCorner(), keep their size). The
// frame's own area is left fully transparent: an owned window lies above its owner, and owning
// it lets Windows keep it in the frame's place in the z-order and take it down with the frame.
//
// It is shown while the frame is visible and neither minimised nor maximised, follows the
// frame's moves and resizes and is destroyed with the frame. The paint manager passes it the
// frame's messages; a window that does not route its messages through a paint manager calls
// Update() itself after moving.
//
// Failure: when the picture cannot be loaded or the window cannot be made there is simply no
// shadow window (GetHWND() is null); nothing else changes. UI thread only.
#pragma once

#include "platform/uikit/UIBase.h"

namespace DuiLib {

class UILIB_API CShadowUI {
 public:
  CShadowUI();
  // Destroys the shadow window.
  ~CShadowUI();
  CShadowUI(const CShadowUI&) = delete;
  CShadowUI& operator=(const CShadowUI&) = delete;

  // Settings. Once Create bound the shadow to a manager they apply at once.
  void ShowShadow(bool bShow);
  bool IsShowShadow() const { return m_bShow; }
  // A picture name resolved like every kit image (skin archive, resource path, file path).
  void SetImage(LPCTSTR pstrImage);
  LPCTSTR GetImage() const { return m_sImage; }
  // Pixels the shadow reaches beyond the frame on each side (negative counts as 0).
  void SetSize(int nSize);
  int GetSize() const { return m_nSize; }
  // l,t,r,b borders of the picture kept unscaled.
  void SetShadowCorner(RECT rcCorner);
  RECT GetShadowCorner() const { return m_rcCorner; }

  // Binds the shadow to the manager's paint window (which must exist) and makes the shadow
  // window when showing is on. True when a shadow window exists afterwards. Calling it again
  // is harmless.
  bool Create(CPaintManagerUI* pManager);
  // Brings the shadow window in line with the frame: place, size, picture, visibility. Makes
  // or destroys it when the settings call for that. Nothing happens before Create.
  void Update();
  // The frame's messages (the paint manager calls this for every message it sees).
  void OnFrameMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

  // The shadow window, null when there is none.
  HWND GetHWND() const { return m_hWnd; }

 private:
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  HWND FrameWindow() const;
  bool MakeWindow(HWND hWndFrame);
  void DestroyShadowWindow();
  bool Draw(HWND hWndFrame, const RECT& rcShadow);

  CPaintManagerUI* m_pManager = nullptr;  // borrowed: the owner of this object
  HWND m_hWnd = NULL;                     // owned; the frame destroys it too
  bool m_bShow = false;
  CDuiString m_sImage;
  int m_nSize = 0;
  RECT m_rcCorner{};
  bool m_bImageFailed = false;  // the picture did not load: not retried until it changes
  bool m_bRedraw = true;        // the picture must be drawn again before it is shown
  SIZE m_szDrawn{};             // size of the picture in the window
};

}  // namespace DuiLib
