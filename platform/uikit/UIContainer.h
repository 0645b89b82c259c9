// Containers and layouts. A container owns its children unless auto-destroy is off; removed
// children are destroyed at once, or after the current message when delayed destroy is on.
#pragma once

#include <memory>

#include "platform/uikit/UIControl.h"

namespace DuiLib {

class CScrollBarUI;

class UILIB_API CContainerUI : public CControlUI, public IContainerUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CControlUI* GetItemAt(int iIndex) const override;
  int GetItemIndex(CControlUI* pControl) const override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  int GetCount() const override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  // Removes without destroying (the caller takes the control back).
  bool Erase(CControlUI* pControl) { return Remove(pControl, true); }

  void DoEvent(TEventUI& event) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetMouseEnabled(bool bEnable = true) override;

  virtual RECT GetInset() const;
  virtual void SetInset(RECT rcInset);
  virtual int GetChildPadding() const;
  virtual void SetChildPadding(int iPadding);
  virtual bool IsAutoDestroy() const;
  virtual void SetAutoDestroy(bool bAuto);
  virtual bool IsDelayedDestroy() const;
  virtual void SetDelayedDestroy(bool bDelayed);
  virtual bool IsMouseChildEnabled() const;
  virtual void SetMouseChildEnabled(bool bEnable = true);

  // Index of the next (or previous) selectable item from iIndex, -1 when none.
  virtual int FindSelectable(int iIndex, bool bForward = true) const;

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;

  // Places the floating child at index iIndex by its "pos" (the float rule).
  void SetFloatPos(int iIndex);

  // Scrolling ("vscrollbar", "hscrollbar"). An enabled bar belongs to the container, takes the
  // manager's "VScrollBar"/"HScrollBar" default attributes and then "vscrollbarstyle"/
  // "hscrollbarstyle", and shows while the content is larger than the view. The content is
  // clipped to the view and offset by the scroll position. Positions are in pixels, clamped
  // to 0..range; a change sends "scroll".
  virtual void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false);
  virtual CScrollBarUI* GetVerticalScrollBar() const;
  virtual CScrollBarUI* GetHorizontalScrollBar() const;
  virtual SIZE GetScrollPos() const;
  virtual SIZE GetScrollRange() const;
  virtual void SetScrollPos(SIZE szPos);
  virtual void LineUp();
  virtual void LineDown();
  virtual void PageUp();
  virtual void PageDown();
  virtual void HomeUp();
  virtual void EndDown();
  virtual void LineLeft();
  virtual void LineRight();
  virtual void PageLeft();
  virtual void PageRight();
  virtual void HomeLeft();
  virtual void EndRight();
  // The area the children are shown in: the rectangle less the inset and the visible bars.
  RECT GetViewRect() const;

 protected:
  // CopyControlSettings plus inset, child padding, destroy and mouse flags, scroll bars and
  // their styles. Children are not copied.
  void CopyContainerSettings(const CContainerUI& other);
  // Places the container at rc and lays its children out side by side (bVertical false) or
  // one above the other, as the horizontal and vertical layouts do.
  void SetPosAsBox(RECT rc, bool bNeedInvalidate, bool bVertical);
  // The container's own child (subclasses may give GetItemAt another meaning).
  CControlUI* ItemAt(int iIndex) const { return static_cast<CControlUI*>(m_items.GetAt(iIndex)); }
  // Drops the child's manager and destroys it as the flags say.
  void ReleaseChild(CControlUI* pControl, bool bDoNotDestroy);
  // Called at the end of a layout with the view rectangle (the visible bars already taken
  // off) and the size the content needs (scroll position included): sets the bars' ranges,
  // shows a bar while its range is above 0 and places it beside the view. When a bar comes or
  // goes, the container is laid out once more.
  virtual void ProcessScrollBar(RECT rc, int cxRequired, int cyRequired);
  // One line of scrolling: the bar's line size, else the default font's height plus 8.
  int GetScrollLineSize(const CScrollBarUI* pBar) const;

  CStdPtrArray m_items;
  RECT m_rcInset{};
  int m_iChildPadding = 0;
  bool m_bAutoDestroy = true;
  bool m_bDelayedDestroy = true;
  bool m_bMouseChildEnabled = true;
  std::unique_ptr<CScrollBarUI> m_pVerticalScrollBar;
  std::unique_ptr<CScrollBarUI> m_pHorizontalScrollBar;
  CDuiString m_sVerticalScrollBarStyle;
  CDuiString m_sHorizontalScrollBarStyle;
  bool m_bScrollProcess = false;  // ProcessScrollBar's own second layout is running
};

class UILIB_API CVerticalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

class UILIB_API CHorizontalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

// Shows one child at a time. No page is selected until one is added or selected; an index
// that does not exist leaves the current page.
class UILIB_API CTabLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  int GetCurSel() const;
  virtual bool SelectItem(int iIndex);
  virtual bool SelectItem(CControlUI* pControl);

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  int m_iCurSel = -1;
};

// The animated tab layout of other kits; here it switches pages like CTabLayoutUI.
class UILIB_API CAnimationTabLayoutUI : public CTabLayoutUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
};

// A container whose content comes from another layout ("xmlfile": a layout id or a name).
class UILIB_API CChildLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void Init() override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void SetChildLayoutXML(CDuiString pXML);
  CDuiString GetChildLayoutXML() const;

 private:
  CDuiString m_pstrXMLFile;
};

// Children in rows of equal cells ("TileLayout"). With a positive item width ("itemsize") the
// column count follows the width, (childpadding + view width) / (childpadding / 2 + item
// width), at least 1; otherwise it is "columns" (0 counts as 1) and the cells share the
// width. Columns that would not fit close their gaps up to nothing. Rows are as high as the
// item height, else as their tallest child, with "ychildpadding" between them; the rows
// scroll like any container's content.
class UILIB_API CTileLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  SIZE GetItemSize() const;
  void SetItemSize(SIZE szItem);
  // The column count of the last layout (before one: the one asked for, at least 1).
  int GetColumns() const;
  void SetColumns(int nCols);
  int GetChildVPadding() const;
  void SetChildVPadding(int iPadding);
  // The column count for a view width, by the rule above.
  static int ColumnsFor(int nViewWidth, SIZE szItem, int nColumns, int iChildPadding);

 protected:
  SIZE m_szItem{};
  int m_nColumns = 1;     // the count in use
  int m_nColumnsSet = 1;  // "columns"
  int m_iChildVPadding = 0;
};

}  // namespace DuiLib
