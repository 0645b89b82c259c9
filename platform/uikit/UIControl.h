// CControlUI: the base of every control. A control belongs to one paint manager and one
// parent; its parent (or the manager, for the root) owns it. UI thread only, except
// Invalidate, which only calls InvalidateRect.
#pragma once

#include <tchar.h>

#include "platform/uikit/UIDelegate.h"
#include "platform/uikit/UIInterfaces.h"

namespace DuiLib {

class CPaintManagerUI;
class CControlUI;

// Search callback of FindControl: returns the control to stop at, or null to go on.
typedef CControlUI*(CALLBACK* FINDCONTROLPROC)(CControlUI*, LPVOID);

// Control flags (GetControlFlags).
enum {
  UIFLAG_TABSTOP = 0x01,
  UIFLAG_SETCURSOR = 0x02,
  UIFLAG_WANTRETURN = 0x04,
};

// FindControl flags.
enum {
  UIFIND_ALL = 0x00000000,
  UIFIND_VISIBLE = 0x00000001,
  UIFIND_ENABLED = 0x00000002,
  UIFIND_HITTEST = 0x00000004,
  UIFIND_UPDATETEST = 0x00000008,
  UIFIND_TOP_FIRST = 0x00000010,
  UIFIND_ME_FIRST = 0x80000000,
};

// Button and option state bits.
enum {
  UISTATE_FOCUSED = 0x01,
  UISTATE_SELECTED = 0x02,
  UISTATE_DISABLED = 0x04,
  UISTATE_HOT = 0x08,
  UISTATE_PUSHED = 0x10,
  UISTATE_READONLY = 0x20,
  UISTATE_CAPTURED = 0x40,
};

// Codes of the child-event hook (OnChildEvent).
enum {
  UICHILDEVENT_ACTIVATE = 3,
  UICHILDEVENT_TEXTCHANGED = 6,
  UICHILDEVENT_RETURN = 29,
  UICHILDEVENT_NATIVECLOSED = 30,
  UICHILDEVENT_ITEMSELECT = 31,
};

class UILIB_API CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  virtual CDuiString GetName() const;
  virtual void SetName(LPCTSTR pstrName);
  virtual LPCTSTR GetClass() const;
  virtual LPVOID GetInterface(LPCTSTR pstrName);
  virtual UINT GetControlFlags() const;

  // Activation by click or key; false when the control is hidden or disabled. Raises child
  // event 3 towards the parent.
  virtual bool Activate();
  // Child-event hook: passes the call to the parent by default.
  virtual void OnChildEvent(CControlUI* pSender, int nCode);

  virtual CPaintManagerUI* GetManager() const;
  virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
  virtual CControlUI* GetParent() const;

  // Text. With "textresource" set, GetText returns the text resource resolver's text.
  virtual CDuiString GetText() const;
  virtual void SetText(LPCTSTR pstrText);
  CDuiString GetTextResource() const { return m_sTextResource; }
  void SetTextResource(LPCTSTR pstrId);

  // Look.
  DWORD GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(DWORD dwBackColor);
  // Gradient backgrounds: with a second colour the background runs from the first to it; with
  // a third as well, first to second over one half and second to third over the other. Top to
  // bottom unless horizontal ("gradient"="horizontal").
  DWORD GetBkColor2() const { return m_dwBackColor2; }
  void SetBkColor2(DWORD dwBackColor);
  DWORD GetBkColor3() const { return m_dwBackColor3; }
  void SetBkColor3(DWORD dwBackColor);
  bool IsGradientVertical() const { return m_bGradientVertical; }
  void SetGradientVertical(bool bVertical);
  LPCTSTR GetBkImage() const { return m_sBkImage; }
  void SetBkImage(LPCTSTR pStrImage);
  LPCTSTR GetForeImage() const { return m_sForeImage; }
  void SetForeImage(LPCTSTR pStrImage);
  DWORD GetBorderColor() const { return m_dwBorderColor; }
  void SetBorderColor(DWORD dwBorderColor);
  DWORD GetFocusBorderColor() const { return m_dwFocusBorderColor; }
  void SetFocusBorderColor(DWORD dwBorderColor);
  bool IsColorHSL() const { return m_bColorHSL; }
  void SetColorHSL(bool bColorHSL);
  int GetBorderSize() const { return m_nBorderSize; }
  void SetBorderSize(int nSize);
  SIZE GetBorderRound() const { return m_cxyBorderRound; }
  void SetBorderRound(SIZE cxyRound);
  // Draws an image description; false (and nothing drawn) when it cannot be loaded.
  bool DrawImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify = NULL);

  // Position. SetPos places the control (absolute client coordinates).
  virtual const RECT& GetPos() const;
  virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
  virtual int GetWidth() const;
  virtual int GetHeight() const;
  virtual int GetX() const;
  virtual int GetY() const;
  virtual RECT GetPadding() const;
  virtual void SetPadding(RECT rcPadding);
  // Float position relative to the parent's top left corner (the left, top of "pos").
  virtual SIZE GetFixedXY() const;
  virtual void SetFixedXY(SIZE szXY);
  virtual int GetFixedWidth() const;
  virtual void SetFixedWidth(int cx);
  virtual int GetFixedHeight() const;
  virtual void SetFixedHeight(int cy);
  virtual int GetMinWidth() const;
  virtual void SetMinWidth(int cx);
  virtual int GetMaxWidth() const;
  virtual void SetMaxWidth(int cx);
  virtual int GetMinHeight() const;
  virtual void SetMinHeight(int cy);
  virtual int GetMaxHeight() const;
  virtual void SetMaxHeight(int cy);
  // The float rule: places a floating control inside its parent's rectangle from its "pos".
  void SetFloatPos();

  virtual CDuiString GetToolTip() const;
  virtual void SetToolTip(LPCTSTR pstrText);
  virtual TCHAR GetShortcut() const;
  virtual void SetShortcut(TCHAR ch);
  virtual bool IsContextMenuUsed() const;
  virtual void SetContextMenuUsed(bool bMenuUsed);
  virtual const CDuiString& GetUserData();
  virtual void SetUserData(LPCTSTR pstrText);
  virtual UINT_PTR GetTag() const;
  virtual void SetTag(UINT_PTR pTag);
  UINT_PTR GetTempData() const { return m_uTempData; }
  void SetTempData(UINT_PTR value) { m_uTempData = value; }

  virtual bool IsVisible() const;
  virtual void SetVisible(bool bVisible = true);
  // Visibility inherited from the parent (a hidden tab page hides its whole subtree).
  virtual void SetInternVisible(bool bVisible = true);
  bool IsInternVisible() const { return m_bInternVisible; }
  virtual bool IsEnabled() const;
  virtual void SetEnabled(bool bEnable = true);
  virtual bool IsMouseEnabled() const;
  virtual void SetMouseEnabled(bool bEnable = true);
  virtual bool IsKeyboardEnabled() const;
  virtual void SetKeyboardEnabled(bool bEnable = true);
  virtual bool IsFocused() const;
  virtual void SetFocus();
  virtual bool IsFloat() const;
  virtual void SetFloat(bool bFloat = true);
  bool IsDrawFocusRectPermitted() const { return m_bDrawFocusRect; }
  void SetDrawFocusRectPermition(bool bAllow);

  virtual CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags);

  void Invalidate();
  bool IsUpdateNeeded() const;
  void NeedUpdate();
  void NeedParentUpdate();
  DWORD GetAdjustColor(DWORD dwColor);

  virtual void Init();
  virtual void DoInit();

  // Event entry: OnEvent delegates first (one returning false stops the event), then DoEvent.
  virtual void Event(TEventUI& event);
  virtual void DoEvent(TEventUI& event);

  virtual CDuiString GetVirtualWnd() const;
  virtual void SetVirtualWnd(LPCTSTR pstrValue);

  virtual void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);
  // Applies `name="value" name="value"` in order; a "style" name is resolved by the manager.
  CControlUI* ApplyAttributeList(LPCTSTR pstrList);

  virtual SIZE EstimateSize(SIZE szAvailable);

  // Paint steps: background colour and image, state image, text, border, focus rectangle.
  virtual void DoPaint(HDC hDC, const RECT& rcPaint);
  virtual void PaintBkColor(HDC hDC);
  virtual void PaintBkImage(HDC hDC);
  virtual void PaintStatusImage(HDC hDC);
  virtual void PaintText(HDC hDC);
  virtual void PaintBorder(HDC hDC);
  // The dotted rectangle just inside a focused control whose permission is on, while the
  // window shows focus cues.
  virtual void PaintFocusRect(HDC hDC);
  virtual void DoPostPaint(HDC hDC, const RECT& rcPaint);

  // Event sources: OnInit, OnDestroy(the control), OnSize, OnEvent(TEventUI*),
  // OnNotify(TNotifyUI*).
  CEventSource OnInit;
  CEventSource OnDestroy;
  CEventSource OnSize;
  CEventSource OnEvent;
  CEventSource OnNotify;

 protected:
  // For copies made by derived controls: takes the source's plain settings (size, padding,
  // visibility, texts, colours, images, border). Leaves out the name, manager, parent,
  // position, focus and delegates: they belong to the source's place in its tree.
  void CopyControlSettings(const CControlUI& other);

  CPaintManagerUI* m_pManager = nullptr;  // borrowed
  CControlUI* m_pParent = nullptr;        // borrowed; owns this control
  CDuiString m_sName;
  bool m_bUpdateNeeded = true;
  bool m_bMenuUsed = false;
  RECT m_rcItem{};
  RECT m_rcPadding{};
  SIZE m_cXY{};
  SIZE m_cxyFixed{};
  SIZE m_cxyMin{};
  SIZE m_cxyMax{9999, 9999};
  bool m_bVisible = true;
  bool m_bInternVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bKeyboardEnabled = true;
  bool m_bFocused = false;
  bool m_bFloat = false;
  bool m_bSetPos = false;  // guards against SetPos re-entry
  bool m_bDrawFocusRect = true;
  RECT m_rcFloatPos{};  // "pos" of a floating control, relative to the parent

  CDuiString m_sText;
  CDuiString m_sTextResource;
  CDuiString m_sToolTip;
  TCHAR m_chShortcut = 0;
  CDuiString m_sUserData;
  UINT_PTR m_pTag = 0;
  UINT_PTR m_uTempData = 0;
  CDuiString m_sVirtualWnd;

  DWORD m_dwBackColor = 0;
  DWORD m_dwBackColor2 = 0;
  DWORD m_dwBackColor3 = 0;
  bool m_bGradientVertical = true;
  CDuiString m_sBkImage;
  CDuiString m_sForeImage;
  DWORD m_dwBorderColor = 0;
  DWORD m_dwFocusBorderColor = 0;
  bool m_bColorHSL = false;
  int m_nBorderSize = 0;
  SIZE m_cxyBorderRound{};
  RECT m_rcPaint{};
};

}  // namespace DuiLib
