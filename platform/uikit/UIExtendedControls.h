// Stock controls beyond the common ones of UICommonControls.h: the edit box, the rich edit, the
// list family and the combo, the scroll bar, the slider, the animated GIF and the ActiveX host.
// The builder makes each of them from a layout, by the class name without "C" and "UI" ("Edit",
// "ListHeaderItem"); not the row base CListElementUI, nor the body that every list makes itself.
#pragma once

#include <ole2.h>
#include <richedit.h>

#include "foundation/core/scoped_handle.h"
#include "platform/uikit/UICommonControls.h"
#include "platform/uikit/UIRender.h"

namespace DuiLib {

class CScrollBarUI;
class CEditWnd;
class CComboWnd;

// "Edit": a box drawn as a label whose native "EditWnd" child (a superclass of "Edit") covers its
// text area while it has the focus, and closes itself when it loses it. Sends "textchanged" after
// each change of the native text (copied back first) and "return"; with the child-event flag also
// child events 6, 29 and 30 (native window closed). A left click into the box activates it (child
// event 3, whatever the flag). Tip text shows only while the box is empty and not being edited.
// Texts longer than the maximum characters are cut to it; the maximum is at most kMaxChars.
class UILIB_API CEditUI : public CLabelUI {
 public:
  static constexpr UINT kMaxChars = 65535;

  CEditUI();
  ~CEditUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetEnabled(bool bEnable = true) override;
  void SetText(LPCTSTR pstrText) override;
  virtual void SetMaxChar(UINT uMax);
  virtual UINT GetMaxChar();
  virtual void SetLimitText(UINT uMax);
  virtual void SetReadOnly(bool bReadOnly);
  virtual bool IsReadOnly() const;
  virtual void SetPasswordMode(bool bPasswordMode);
  virtual bool IsPasswordMode() const;
  virtual void SetPasswordChar(TCHAR cPasswordChar);
  virtual TCHAR GetPasswordChar() const;
  virtual void SetNumberOnly(bool bNumberOnly);
  virtual bool IsNumberOnly() const;
  virtual int GetWindowStyls() const;
  virtual void SetWindowStyls(int nStyle);
  virtual void SetSel(long nStartChar, long nEndChar);
  virtual void SetSelAll();
  virtual void GetSel(long& nStartChar, long& nEndChar) const;
  virtual void SetNativeEditBkColor(DWORD dwBkColor);
  virtual DWORD GetNativeEditBkColor() const;
  virtual void SetTipText(LPCTSTR pstrText);
  virtual void SetTipTextColor(DWORD dwColor);
  virtual void SetChildEventEnabled(bool bEnable);
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;
  // The box never draws a focus rectangle: the caret shows where the focus is.
  void PaintFocusRect(HDC hDC) override;

  CDuiString GetTipText() const { return m_sTipText; }
  DWORD GetTipTextColor() const { return m_dwTipTextColor; }
  bool IsChildEventEnabled() const { return m_bChildEvent; }
  // The native edit window while the box is being edited, else null.
  HWND GetNativeWindow() const;

 protected:
  friend class CEditWnd;
  // CopyLabelSettings plus the edit's settings; never the native window.
  void CopyEditSettings(const CEditUI& other);
  // Key filter of the native window: WM_KEYDOWN and WM_CHAR reach it first (Return excepted);
  // true when it has handled the key, which the window then drops. By default nothing.
  virtual bool HandleNativeKey(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // Opens the native window over the text area unless it is open.
  void OpenNativeWindow();
  // Closes it (posted: it may be running its own message).
  void CloseNativeWindow();
  void RaiseChildEvent(int nCode);

  CEditWnd* m_pWindow = nullptr;  // the open native window; it frees itself when it closes
  UINT m_uMaxChar = 255;
  bool m_bReadOnly = false;
  bool m_bPasswordMode = false;
  TCHAR m_cPasswordChar = _T('*');
  int m_iWindowStyls = 0;  // extra native styles (ES_NUMBER, ES_CENTER, ...)
  UINT m_uButtonState = 0;
  DWORD m_dwEditbkColor = 0xFFFFFFFF;  // 0xFFFFFFFF: the system's own
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sFocusedImage;
  CDuiString m_sDisabledImage;
  CDuiString m_sTipText;
  DWORD m_dwTipTextColor = 0xFF999999;
  bool m_bChildEvent = false;
};

// "RichEdit": a windowed rich edit child (RICHEDIT50W, else RichEdit20W) of the manager's
// window, made when the control joins a window and kept over the control's rectangle inside
// its border and text padding (the control paints its background there). It follows the
// control's visibility (a hidden tab page hides it) and enabled state. Texts are plain text:
// SetText never reads RTF. Before the native window exists the calls keep their values and
// apply them when it is made. UI thread only.
// Attributes: text, readonly, multiline, vscrollbar, autovscroll, hscrollbar, autohscroll,
// wantreturn, maxchar (also limittext), font, textcolor, textpadding, bkcolor.
class UILIB_API CRichEditUI : public CContainerUI {
 public:
  CRichEditUI();
  ~CRichEditUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void DoInit() override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  CDuiString GetText() const override;
  // A text longer than the limit is cut to the limit.
  void SetText(LPCTSTR pstrText) override;
  virtual bool IsReadOnly() const;
  virtual void SetReadOnly(bool bReadOnly = true);
  virtual bool IsMultiLine() const;
  // Changing it on a live control rebuilds the native window (with the text, not its format).
  virtual void SetMultiLine(bool bMultiLine = true);
  virtual int GetLimitText() const;
  // Characters the box holds: 1 to 1048576 (0 or less gives the default 32767).
  virtual void SetLimitText(int iChars);
  virtual void SetSel(long nStartChar, long nEndChar);
  virtual void GetSel(long& nStartChar, long& nEndChar) const;
  // First character of a line (-1: the caret's line); -1 when there is no such line.
  virtual int LineIndex(int nLine = -1) const;
  // Applies the format to the selection; false without a native window or when refused.
  virtual bool SetSelectionCharFormat(CHARFORMAT2W& cf);
  virtual void SetFont(int index);
  virtual int GetFont() const;
  virtual void SetTextColor(DWORD dwTextColor);
  virtual DWORD GetTextColor() const;
  virtual HWND GetNativeWindow() const;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  void CreateNativeWindow();
  void DestroyNativeWindow();
  // Moves, shows or hides the native window as the control is.
  void PlaceNativeWindow();
  // Puts the control's font and text colour on the whole text.
  void ApplyBaseFormat();
  void StreamInText();
  static LRESULT CALLBACK NativeSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR uIdSubclass, DWORD_PTR dwRefData);

  HWND m_hWndRich = NULL;  // a child of the manager's window; destroyed with the control
  bool m_bReadOnly = false;
  bool m_bMultiLine = true;
  bool m_bVScrollBar = false;
  bool m_bAutoVScroll = false;
  bool m_bHScrollBar = false;
  bool m_bAutoHScroll = false;
  bool m_bWantReturn = true;
  int m_iLimitText = 32767;
  int m_iFont = -1;
  DWORD m_dwTextColor = 0;
  RECT m_rcTextPadding{};
};

// Base of list rows.
class UILIB_API CListElementUI : public CControlUI, public IListItemUI {
 public:
  CListElementUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  int GetIndex() const override;
  void SetIndex(int iIndex) override;
  IListOwnerUI* GetOwner() override;
  void SetOwner(CControlUI* pOwner) override;
  void SetVisible(bool bVisible = true) override;
  bool IsSelected() const override;
  bool Select(bool bSelect = true) override;
  bool IsExpanded() const override;
  bool Expand(bool bExpand = true) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
  virtual void DrawItemBk(HDC hDC, const RECT& rcItem);
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  int m_iIndex = -1;
  bool m_bSelected = false;
  UINT m_uButtonState = 0;
  IListOwnerUI* m_pOwner = nullptr;
};

class UILIB_API CListLabelElementUI : public CListElementUI {
 public:
  CListLabelElementUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
};

class UILIB_API CListTextElementUI : public CListLabelElementUI {
 public:
  CListTextElementUI();
  ~CListTextElementUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  virtual LPCTSTR GetText(int iIndex) const;
  virtual void SetText(int iIndex, LPCTSTR pstrText);
  void SetOwner(CControlUI* pOwner) override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;

 protected:
  CDuiString m_aTexts[UILIST_MAX_COLUMNS];
  IListUI* m_pListOwner = nullptr;  // the owner's list view, for the text callback
};

// A row that holds other controls. Button down (either button) selects it through the owner
// and sends "listitemclick".
class UILIB_API CListContainerElementUI : public CContainerUI, public IListItemUI {
 public:
  CListContainerElementUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  int GetIndex() const override;
  void SetIndex(int iIndex) override;
  IListOwnerUI* GetOwner() override;
  void SetOwner(CControlUI* pOwner) override;
  void SetVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  bool IsSelected() const override;
  bool Select(bool bSelect = true) override;
  bool IsExpanded() const override;
  bool Expand(bool bExpand = true) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
  virtual void DrawItemBk(HDC hDC, const RECT& rcItem);
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;

 protected:
  int m_iIndex = -1;
  bool m_bSelected = false;
  UINT m_uButtonState = 0;
  IListOwnerUI* m_pOwner = nullptr;
};

// A column title. Dragging the separator at its right edge (when "dragable") changes its width,
// never below kMinWidth; a press elsewhere sends "headerclick".
// Attributes: dragable, sepwidth, sepimage, align, endellipsis, font, textcolor, textpadding,
// showhtml, normalimage, hotimage, pushedimage, focusedimage.
class UILIB_API CListHeaderItemUI : public CControlUI {
 public:
  static constexpr int kMinWidth = 16;

  CListHeaderItemUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
  bool IsDragable() const { return m_bDragable; }
  void SetDragable(bool bDragable) { m_bDragable = bDragable; }
  int GetSepWidth() const { return m_iSepWidth; }
  void SetSepWidth(int iWidth) { m_iSepWidth = iWidth; }
  void SetTextColor(DWORD dwColor) { m_dwTextColor = dwColor; }
  void SetFont(int iFont) { m_iFont = iFont; }
  // The strip at the right edge that the mouse drags.
  RECT GetThumbRect() const;

 protected:
  POINT m_ptLastMouse{};
  bool m_bDragable = true;
  UINT m_uButtonState = 0;
  int m_iSepWidth = 4;
  DWORD m_dwTextColor = 0;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  RECT m_rcTextPadding{2, 0, 2, 0};
  bool m_bShowHtml = false;
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sPushedImage;
  CDuiString m_sFocusedImage;
  CDuiString m_sSepImage;
};

class UILIB_API CListHeaderUI : public CHorizontalLayoutUI {
 public:
  CListHeaderUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  SIZE EstimateSize(SIZE szAvailable) override;
};

class UILIB_API CListBodyUI : public CVerticalLayoutUI {
 public:
  explicit CListBodyUI(CControlUI* pOwner);
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;

 protected:
  CControlUI* m_pOwner;
};

// "List": header, body and rows. Add sends controls whose class names contain
// "ListHeaderItemUI" to the header. The column hooks answer false or null here. The columns
// (TListInfoUI::rcColumn) are the header items' rectangles after each layout, so cells follow
// a header that is dragged. Selection: SelectItem(-1) clears it, other indexes out of range
// change nothing; a change sends "itemselect" (new index, previous index). Removing a row from
// inside its own event is safe: it is freed after the current message.
class UILIB_API CListUI : public CVerticalLayoutUI, public IListUI {
 public:
  CListUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  CControlUI* GetItemAt(int iIndex) const override;
  int GetItemIndex(CControlUI* pControl) const override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  int GetCount() const override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  TListInfoUI* GetListInfo() override;
  int GetCurSel() const override;
  bool SelectItem(int iIndex, bool bTakeFocus = false) override;
  CListHeaderUI* GetHeader() const override;
  CContainerUI* GetList() const override;
  IListCallbackUI* GetTextCallback() const override;
  void SetTextCallback(IListCallbackUI* pCallback) override;
  bool ExpandItem(int iIndex, bool bExpand = true) override;
  int GetExpandedItem() const override;
  virtual void EnsureVisible(int iIndex);
  virtual bool CheckColumEditable(int nColum);
  virtual CControlUI* GetEditUI();
  virtual bool CheckColumComboBoxable(int nColum);
  virtual CControlUI* GetComboBoxUI();
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false) override;
  CScrollBarUI* GetVerticalScrollBar() const override;
  SIZE GetScrollPos() const override;
  SIZE GetScrollRange() const override;
  void SetScrollPos(SIZE szPos) override;

 protected:
  // Gives the rows from iFrom on their indexes again and keeps the selection on its row.
  void Reindex(int iFrom);

  int m_iCurSel = -1;
  CListBodyUI* m_pList = nullptr;
  CListHeaderUI* m_pHeader = nullptr;
  TListInfoUI m_ListInfo;
  IListCallbackUI* m_pCallback = nullptr;
};

// "Combo": a face showing the selected item and a "ComboWnd" drop list of list rows.
// Sends "comboitemselect" (new index, previous index) and child event 31. The drop window has
// its own paint manager and hosts the rows while it is open, so controls inside a row take
// their own clicks (their notices reach their OnNotify delegates). SelectItem(-1) clears the
// selection; other indexes out of range change nothing.
class UILIB_API CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI();
  ~CComboUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  UINT GetControlFlags() const override;
  CDuiString GetText() const override;
  void SetEnabled(bool bEnable = true) override;
  TListInfoUI* GetListInfo() override;
  int GetCurSel() const override;
  bool SelectItem(int iIndex, bool bTakeFocus = false) override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  bool Activate() override;
  // Closes an open drop list.
  virtual void CloseDropList();
  // Hiding the combo (or the page it is on) closes its drop list.
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  virtual void SetDropBoxSize(SIZE szDropBox);
  virtual SIZE GetDropBoxSize() const;
  virtual void SetItemSelectedTextColor(DWORD dwTextColor);
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
  // Mouse hits stop at the face: the rows live in the drop window while it is open.
  CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;
  // Where the drop list opens, in client coordinates of the combo's window.
  RECT GetDropBoxRect() const;
  bool IsDropped() const { return m_pWindow != nullptr; }
  CPaintManagerUI* GetDropManager() const;
  void SetDropBoxOffset(POINT pt) { m_ptDropOffset = pt; }
  LPCTSTR GetDropBoxAttributeList() const { return m_sDropBoxAttributes; }

 protected:
  friend class CComboWnd;

  CComboWnd* m_pWindow = nullptr;
  int m_iCurSel = -1;
  TListInfoUI m_ListInfo;
  CDuiString m_sDropBoxAttributes;
  SIZE m_szDropBox{0, 150};
  POINT m_ptDropOffset{0, 0};
  RECT m_rcTextPadding{4, 0, 4, 0};
  DWORD m_dwFaceTextColor = 0;  // 0: the list's selected-text colour
  UINT m_uButtonState = 0;
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sPushedImage;
  CDuiString m_sFocusedImage;
  CDuiString m_sDisabledImage;
};

// "ComboBox": a combo with an arrow image.
class UILIB_API CComboBoxUI : public CComboUI {
 public:
  CComboBoxUI();
  LPCTSTR GetClass() const override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  CDuiString m_sArrowImage;
  int m_nArrowWidth = 0;  // 0: as wide as the face is high
};

// "ScrollBar": a container's scroll bar. Two buttons, a track and a thumb sized by the share of the
// content in view. A button or the track scrolls its owner (repeating while held), the thumb drags
// it, the wheel goes to the owner. Skin images per part and state: bk, button1, button2, thumb and
// rail (drawn over the thumb's middle), each normal/hot/pushed/disabled ("thumbhotimage" and so
// on); "showbutton1"/"showbutton2"; "linesize"; "range"/"value". A bar with no image at all draws a
// plain flat look; once any image is given, a part whose picture is missing or cannot be decoded
// draws nothing.
class UILIB_API CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  virtual CContainerUI* GetOwner() const;
  virtual void SetOwner(CContainerUI* pOwner);
  virtual bool IsHorizontal();
  virtual void SetHorizontal(bool bHorizontal = true);
  virtual int GetScrollRange() const;
  // Negative ranges count as 0; the position is clamped into the new range.
  virtual void SetScrollRange(int nRange);
  virtual int GetScrollPos() const;
  // Clamped to 0..range. Moves only the bar: owners scroll through CContainerUI::SetScrollPos.
  virtual void SetScrollPos(int nPos);
  // 0: the owner's default line.
  virtual int GetLineSize() const;
  virtual void SetLineSize(int nSize);
  void SetShowButton1(bool bShow);
  bool IsShowButton1() const { return m_bShowButton1; }
  void SetShowButton2(bool bShow);
  bool IsShowButton2() const { return m_bShowButton2; }
  RECT GetButton1Rect() const { return m_rcButton1; }
  RECT GetButton2Rect() const { return m_rcButton2; }
  RECT GetThumbRect() const { return m_rcThumb; }
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;

 protected:
  enum Part { kPartBk, kPartButton1, kPartButton2, kPartThumb, kPartRail, kPartCount };
  enum State { kStateNormal, kStateHot, kStatePushed, kStateDisabled, kStateCount };
  // What a press on the bar repeats while the button is held.
  enum class Repeat { kNone, kLineBack, kLineForward, kPageBack, kPageForward };

  // Places the buttons and the thumb from the range and position.
  void UpdateParts();
  // Moves the owner (or the bar alone, without one) by delta pixels.
  void ScrollBy(int delta);
  void DoRepeat();
  void PaintPart(HDC hDC, Part part, const RECT& rc, UINT uState);

  CContainerUI* m_pOwner = nullptr;  // borrowed: the container that owns this bar
  bool m_bHorizontal = false;
  int m_nRange = 0;
  int m_nScrollPos = 0;
  int m_nLineSize = 0;
  bool m_bShowButton1 = true;
  bool m_bShowButton2 = true;
  RECT m_rcButton1{};
  RECT m_rcButton2{};
  RECT m_rcThumb{};
  UINT m_uButton1State = 0;
  UINT m_uButton2State = 0;
  UINT m_uThumbState = 0;
  UINT m_uBarState = 0;  // hot while the mouse is over the bar
  Repeat m_repeat = Repeat::kNone;
  int m_nRepeatTicks = 0;
  POINT m_ptDragStart{};
  int m_nDragStartPos = 0;
  bool m_bSkinned = false;  // some image is set: no plain look
  CDuiString m_sImages[kPartCount][kStateCount];
};

// "Slider": a progress bar with a thumb that the mouse drags and the keys move (arrows by one
// step, Page Up/Down by a tenth of the range, Home/End to the ends). Sends
// "slidervaluechanging" for each change while the thumb is held and "valuechanged" once a
// change is over (on release, or at once for a key). Values set from code send nothing.
// A maximum below the minimum counts as the minimum; a step below 1 counts as 1.
// Attributes: those of the progress bar, step, thumbsize, thumbimage, thumbhotimage,
// thumbpushedimage.
class UILIB_API CSliderUI : public CProgressUI {
 public:
  CSliderUI();
  LPCTSTR GetClass() const override;
  UINT GetControlFlags() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetEnabled(bool bEnable = true) override;
  virtual int GetChangeStep();
  virtual void SetChangeStep(int step);
  virtual void SetThumbSize(SIZE szXY);
  virtual RECT GetThumbRect() const;
  // The value brought inside the range (hides the progress bar's, which reports what was
  // stored, so that the order of min, max and value does not matter).
  int GetValue() const;
  LPCTSTR GetThumbImage() const { return m_sThumbImage; }
  void SetThumbImage(LPCTSTR pStrImage);
  LPCTSTR GetThumbHotImage() const { return m_sThumbHotImage; }
  void SetThumbHotImage(LPCTSTR pStrImage);
  LPCTSTR GetThumbPushedImage() const { return m_sThumbPushedImage; }
  void SetThumbPushedImage(LPCTSTR pStrImage);
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  // The range as it is used: the maximum is never below the minimum.
  int EffectiveMax() const;
  int Clamp(int nValue) const;
  // The value under a point of the control, on a whole step from the minimum.
  int ValueFromPoint(POINT pt) const;
  // Sets a value that came from the user; true when it changed.
  bool ChangeValue(int nValue);

  int m_nStep = 1;
  SIZE m_szThumb{10, 10};
  UINT m_uButtonState = 0;
  int m_nValueAtPress = 0;
  int m_nGrabOffset = 0;  // where the thumb was taken, from its centre along the bar
  CDuiString m_sThumbImage;
  CDuiString m_sThumbHotImage;
  CDuiString m_sThumbPushedImage;
};

// "GifAnim": plays the frames of a GIF ("bkimage") on a timer of its own, stretched over the
// control. The timer runs only while the control plays, is visible and has a window; hiding
// the control (or its tab page) stops it, and destroying the control kills it. A missing or
// undecodable GIF draws nothing. Attributes: bkimage, autoplay (default true), autosize (the
// control takes the GIF's size).
class UILIB_API CGifAnimUI : public CControlUI {
 public:
  CGifAnimUI();
  ~CGifAnimUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  void DoEvent(TEventUI& event) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // Loads the GIF at once (hides the base's setter, which only stores the name).
  void SetBkImage(LPCTSTR pStrImage);
  virtual void PlayGif();
  virtual void PauseGif();
  // Pauses and goes back to the first frame.
  virtual void StopGif();
  bool IsPlaying() const { return m_bPlaying; }
  bool IsAutoPlay() const { return m_bAutoPlay; }
  void SetAutoPlay(bool bAutoPlay = true) { m_bAutoPlay = bAutoPlay; }
  bool IsAutoSize() const { return m_bAutoSize; }
  void SetAutoSize(bool bAutoSize = true);
  int GetFrameCount() const { return m_frames.GetFrameCount(); }
  int GetCurrentFrame() const { return m_nFrame; }

 protected:
  // Loads the frames when the image name changed since the last load.
  void LoadFrames();
  // Starts or stops the frame timer as playing, visibility and the window allow.
  void UpdateTimer();

  CGifFrames m_frames;
  CDuiString m_sLoadedImage;  // the name m_frames came from
  int m_nFrame = 0;
  bool m_bPlaying = false;
  bool m_bAutoPlay = true;
  bool m_bAutoSize = false;
};

class CActiveXSite;

// "ActiveX": hosts a windowed ActiveX control in a child window of its own (the host, class
// "ActiveXHost"), through an OLE in-place site. The host follows the control's position and
// visibility (a hidden tab page hides it). With delayed creation on (the default) the object is
// made when the control is first placed while visible; with it off, at once when the control has a
// window, else when it joins one. Closing or destroying the host releases the object; CreateControl
// may then be called again, and on a host that still holds an object it releases that one first, at
// once. An object shown again while the keyboard rests on the frame window itself (or on the hidden
// object) gets the keyboard. The object is released when the control goes. COM must be initialised
// on the UI thread. Attributes: clsid, delaycreate.
class UILIB_API CActiveXUI : public CControlUI, public IMessageFilterUI {
 public:
  CActiveXUI();
  ~CActiveXUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // The host window, null while no object is hosted.
  virtual HWND GetHostWindow() const;
  virtual bool IsDelayCreate() const;
  virtual void SetDelayCreate(bool bDelayCreate = true);
  // Makes (or, delayed, remembers) the object of a class; a hosted object goes first. False
  // when the class cannot be made; the control is then empty.
  virtual bool CreateControl(const CLSID clsid);
  // The class as text ("{...}" or a ProgID); false when it does not parse.
  virtual bool CreateControl(LPCTSTR pstrCLSID);
  // QueryInterface on the hosted object; E_PENDING without one.
  virtual HRESULT GetControl(const IID iid, LPVOID* ppRet);
  virtual CLSID GetClisd() const;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoInit() override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 protected:
  friend class CActiveXSite;
  bool DoCreateControl();
  // Deactivates, closes and releases the object, then destroys the host window.
  void ReleaseControl();
  // Moves, shows or hides the host window and the object as the control is.
  void PlaceHost();
  static LRESULT CALLBACK HostWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  quenta::ScopedWindow m_hwndHost;  // released unclosed when the window goes by itself
  CLSID m_clsid{};
  bool m_bDelayCreate = true;
  bool m_bCreatePending = false;        // a class waits for its window or first placing
  quenta::ComPtr<CActiveXSite> m_site;  // while an object is hosted
  quenta::ComPtr<IOleObject> m_oleObject;
  quenta::ComPtr<IOleInPlaceObject> m_inPlaceObject;
};

}  // namespace DuiLib
