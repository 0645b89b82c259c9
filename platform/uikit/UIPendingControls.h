// Stock controls whose behaviour is not built yet: their classes, names and virtual slots are
// declared so that window code compiles against them. None of them is registered with the
// builder, so a layout that names one creates nothing for it; constructing one in code fails
// to link until its implementation lands.
#pragma once

#include "platform/uikit/UICommonControls.h"

#include <richedit.h>

namespace DuiLib {

// Declares controls with native children (edit, rich edit, ActiveX), list rows and the lists and
// combos that hold them, and a scroll bar, a slider and a GIF player. Rows and their holder meet
// through two interfaces: the holder tells a row its index and owner through IListItemUI, and the
// row reads the shared look and asks for selection through IListOwnerUI. Attributes arrive by name
// in SetAttribute and input in DoEvent. The window classes declared ahead stay incomplete here, so
// code that sees just this header can hold a pointer to them but cannot use or properly delete the
// object.
class CScrollBarUI;
class CEditWnd;
class CComboWnd;
class CActiveXWnd;

// "Edit": a box whose native "EditWnd" child (a superclass of "Edit") appears while it has
// the focus. Sends "textchanged" and "return"; with the child-event flag also codes 6, 29, 30.
class UILIB_API CEditUI : public CLabelUI {
 public:
  CEditUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetEnabled(bool bEnable = true) override;
  void SetText(LPCTSTR pstrText) override;
  virtual void SetMaxChar(UINT uMax);
  // Not const, unlike most getters here. An override in a derived class must also leave const off,
  // or it declares a separate method that calls through the base never reach.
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
  // A native child window does not follow the control's rectangle by itself, so a new position has
  // to be passed on to it. The default argument is taken from the static type at the call, so keep
  // it equal to the base's.
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  // A second way to be shown or hidden, apart from SetVisible. A native child stays on screen
  // until its own window is hidden, so both ways matter to a control that has one.
  void SetInternVisible(bool bVisible = true) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  // Null while no native child exists, so test it before each use.
  CEditWnd* m_pWindow = nullptr;
};

// "RichEdit": a windowed RichEdit child hosted by the control.
class UILIB_API CRichEditUI : public CContainerUI {
 public:
  CRichEditUI();
  ~CRichEditUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  CDuiString GetText() const override;
  void SetText(LPCTSTR pstrText) override;
  virtual bool IsReadOnly() const;
  virtual void SetReadOnly(bool bReadOnly = true);
  virtual bool IsMultiLine() const;
  virtual void SetMultiLine(bool bMultiLine = true);
  virtual int GetLimitText() const;
  // Takes an int where CEditUI's method of the same name takes a UINT. The two classes share no
  // edit interface, so code for both must tell them apart first.
  virtual void SetLimitText(int iChars);
  virtual void SetSel(long nStartChar, long nEndChar);
  // Rich edit messages read cbSize to learn which version of the structure they get and dwMask to
  // learn which members count. A member filled in without its mask bit, such as crTextColor
  // without CFM_COLOR, is ignored.
  virtual bool SetSelectionCharFormat(CHARFORMAT2W& cf);
  virtual HWND GetNativeWindow() const;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  // Starts as NULL, so users of the native window must be ready for there being none.
  HWND m_hWndRich = NULL;
};

// Base of list rows.
class UILIB_API CListElementUI : public CControlUI, public IListItemUI {
 public:
  CListElementUI();
  LPCTSTR GetClass() const override;
  // The result is an untyped pointer and this class has two bases, which lie at different
  // addresses in the object. Convert to the type the name stands for before returning it: a caller
  // that casts a CControlUI address to IListItemUI would call through the wrong table.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  int GetIndex() const override;
  // The index is a copy of the row's place, not computed from it. When row 1 is removed, the row
  // at 3 moves to 2, and its holder has to pass the new number here.
  void SetIndex(int iIndex) override;
  IListOwnerUI* GetOwner() override;
  // Takes a CControlUI but the row keeps an IListOwnerUI. The two types are unrelated, so the
  // owner interface has to be asked for, and a control that does not offer it gives null.
  void SetOwner(CControlUI* pOwner) override;
  void SetVisible(bool bVisible = true) override;
  bool IsSelected() const override;
  bool Select(bool bSelect = true) override;
  bool IsExpanded() const override;
  bool Expand(bool bExpand = true) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
  // Not part of IListItemUI, so code that holds a row just by that interface can draw its text but
  // not its background.
  virtual void DrawItemBk(HDC hDC, const RECT& rcItem);
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  // -1 means the row has no place yet; real places count from 0.
  int m_iIndex = -1;
  bool m_bSelected = false;
  UINT m_uButtonState = 0;
  // Borrowed: IListOwnerUI has a protected destructor, so the owner cannot be deleted through this
  // pointer.
  IListOwnerUI* m_pOwner = nullptr;
};

// Adds measuring and painting to the base row, which declares neither EstimateSize nor DoPaint of
// its own.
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

// A row with a text for each index instead of one text for the whole row.
class UILIB_API CListTextElementUI : public CListLabelElementUI {
 public:
  CListTextElementUI();
  ~CListTextElementUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  // This overload and the indexed SetText hide inherited methods of the same names. To reach one
  // of those on this type, qualify the call with the base class.
  virtual LPCTSTR GetText(int iIndex) const;
  virtual void SetText(int iIndex, LPCTSTR pstrText);
  // Text callbacks belong to IListUI, not to the IListOwnerUI that the base row stores. A CComboUI
  // implements just the smaller interface, so a row must also work with an owner that has no
  // callback.
  void SetOwner(CControlUI* pOwner) override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
};

// A row that holds other controls. Button down (either button) selects it through the owner
// and sends "listitemclick".
class UILIB_API CListContainerElementUI : public CContainerUI, public IListItemUI {
 public:
  CListContainerElementUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  // Index, selection and owner are declared again because this row derives from CContainerUI, not
  // CListElementUI. A change to the row rules there has to be made here as well, and code that
  // handles both kinds of row should go through IListItemUI.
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

// One column heading, a plain control rather than a row: it has no index, owner or selection from
// IListItemUI.
class UILIB_API CListHeaderItemUI : public CControlUI {
 public:
  CListHeaderItemUI();
  // The name matters to CListUI::Add, which looks for "ListHeaderItemUI" in it. A derived heading
  // whose name lacks that text would not be sent to the header.
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
};

// Holds the headings side by side through its horizontal base and adds its own size estimate.
class UILIB_API CListHeaderUI : public CHorizontalLayoutUI {
 public:
  CListHeaderUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  SIZE EstimateSize(SIZE szAvailable) override;
};

// The vertical layout for the rows inside a list. It declares no GetClass, so it answers with its
// base's class name and cannot be told from its base by that name.
class UILIB_API CListBodyUI : public CVerticalLayoutUI {
 public:
  explicit CListBodyUI(CControlUI* pOwner);
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;

 protected:
  // Has no initial value, so the constructor must set it from its argument.
  CControlUI* m_pOwner;
};

// "List": header, body and rows. Add sends controls whose class names contain
// "ListHeaderItemUI" to the header. The column hooks answer false or null here.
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
  // Returns the body as a plain container, so callers do not depend on CListBodyUI.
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
  // This one override serves both bases, since the control side and IListOwnerUI declare the same
  // signature. Events that rows hand to their owner therefore arrive in the same place as the
  // list's own.
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  // -1 means no selection. It is a place and not a row, so inserting or removing rows before it
  // calls for an adjustment: with 3 selected, removing row 1 makes it 2.
  int m_iCurSel = -1;
  CListBodyUI* m_pList = nullptr;
  CListHeaderUI* m_pHeader = nullptr;
  // Rows get a pointer to this one record, so a change reaches them without copying. rcColumn has
  // 32 entries: nColumns may be at most 32 and the last valid index is 31.
  TListInfoUI m_ListInfo;
  // Borrowed, as its protected destructor shows; whoever sets it must keep it alive until it is
  // replaced or the list is gone. Null means no callback.
  IListCallbackUI* m_pCallback = nullptr;
};

// "Combo": a face showing the selected item and a "ComboWnd" drop list of list rows.
// Sends "comboitemselect" (new index, previous index) and child event 31.
class UILIB_API CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  UINT GetControlFlags() const override;
  CDuiString GetText() const override;
  void SetEnabled(bool bEnable = true) override;
  // The same kind of record a list gives, which lets the same row classes serve in a drop list.
  // Header, text callback and expanding are absent, because the combo does not implement IListUI.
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

 protected:
  // Null while there is no drop window; test it before use.
  CComboWnd* m_pWindow = nullptr;
  int m_iCurSel = -1;
  TListInfoUI m_ListInfo;
};

// "ComboBox": a combo with an arrow image.
class UILIB_API CComboBoxUI : public CComboUI {
 public:
  CComboBoxUI();
  // Overrides the class name but not GetInterface, so interface lookups still get CComboUI's
  // answers.
  LPCTSTR GetClass() const override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
};

// A scroll bar control drawn by the kit and tied to a container, with its range, position and line
// step kept as whole numbers.
class UILIB_API CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  virtual CContainerUI* GetOwner() const;
  // The owner here is a container, unrelated to the IListOwnerUI that rows use under the same
  // method name.
  virtual void SetOwner(CContainerUI* pOwner);
  virtual bool IsHorizontal();
  virtual void SetHorizontal(bool bHorizontal = true);
  virtual int GetScrollRange() const;
  virtual void SetScrollRange(int nRange);
  virtual int GetScrollPos() const;
  virtual void SetScrollPos(int nPos);
  virtual int GetLineSize() const;
  virtual void SetLineSize(int nSize);
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
};

// "Slider": sends "slidervaluechanging" while dragged and "valuechanged" after a change.
class UILIB_API CSliderUI : public CProgressUI {
 public:
  CSliderUI();
  LPCTSTR GetClass() const override;
  UINT GetControlFlags() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetEnabled(bool bEnable = true) override;
  // Not const, so it cannot be called on a const slider; overrides must match that.
  virtual int GetChangeStep();
  virtual void SetChangeStep(int step);
  virtual void SetThumbSize(SIZE szXY);
  virtual RECT GetThumbRect() const;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
};

// "GifAnim": plays a GIF's frames on a timer.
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
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // Carries no override mark, so the compiler will not report it if a base method of this name
  // changes its signature.
  void SetBkImage(LPCTSTR pStrImage);
  // The manager's timer records hold a raw pointer to the control that set them, so a frame timer
  // set there must be stopped before this object is destroyed.
  virtual void PlayGif();
  virtual void PauseGif();
  virtual void StopGif();
};

// "ActiveX": hosts a windowed ActiveX control created by CLSID.
class UILIB_API CActiveXUI : public CControlUI, public IMessageFilterUI {
 public:
  CActiveXUI();
  ~CActiveXUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  virtual HWND GetHostWindow() const;
  virtual bool IsDelayCreate() const;
  virtual void SetDelayCreate(bool bDelayCreate = true);
  virtual bool CreateControl(const CLSID clsid);
  virtual bool CreateControl(LPCTSTR pstrCLSID);
  // Shaped like QueryInterface: check the HRESULT before using ppRet. Under COM rules an interface
  // pointer obtained this way carries a reference that the caller must release.
  virtual HRESULT GetControl(const IID iid, LPVOID* ppRet);
  virtual CLSID GetClisd() const;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // bHandled tells whether the message was taken. The return value cannot say so, since 0 is also
  // a valid result. The manager stores filters as raw pointers, so a control added as one must be
  // removed before it is destroyed.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 protected:
  // NULL while there is no host window.
  HWND m_hwndHost = NULL;
};

}  // namespace DuiLib
