// Event and notice records and the small interfaces that windows, builders, containers and
// lists talk through.
#pragma once

#include "platform/uikit/UIBase.h"

namespace DuiLib {

// Event types carried by TEventUI::Type. Key events lie between the __KEY markers and mouse
// events between the __MOUSE markers so that a range test tells the family.
enum UILIB_EVENTTYPE {
  UIEVENT__FIRST = 1,
  UIEVENT__KEYBEGIN,
  UIEVENT_KEYDOWN,
  UIEVENT_KEYUP,
  UIEVENT_CHAR,
  UIEVENT_SYSKEY,
  UIEVENT__KEYEND,
  UIEVENT__MOUSEBEGIN,
  UIEVENT_MOUSEMOVE,
  UIEVENT_MOUSELEAVE,
  UIEVENT_MOUSEENTER,
  UIEVENT_MOUSEHOVER,
  UIEVENT_BUTTONDOWN,
  UIEVENT_BUTTONUP,
  UIEVENT_RBUTTONDOWN,
  UIEVENT_RBUTTONUP,
  UIEVENT_DBLCLICK,
  UIEVENT_CONTEXTMENU,
  UIEVENT_SCROLLWHEEL,
  UIEVENT__MOUSEEND,
  UIEVENT_KILLFOCUS,
  UIEVENT_SETFOCUS,
  UIEVENT_WINDOWSIZE,
  UIEVENT_SETCURSOR,
  UIEVENT_TIMER,
  UIEVENT_NOTIFY,
  UIEVENT_COMMAND,
  UIEVENT__LAST,
};

// A notice sent through CPaintManagerUI::SendNotify.
struct TNotifyUI {
  CDuiString sType;
  CDuiString sVirtualWnd;
  CControlUI* pSender = nullptr;  // borrowed
  DWORD dwTimestamp = 0;
  POINT ptMouse = {0, 0};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// An input or state event delivered to a control's Event/DoEvent.
struct TEventUI {
  int Type = 0;
  CControlUI* pSender = nullptr;  // borrowed
  DWORD dwTimestamp = 0;
  POINT ptMouse = {0, 0};
  TCHAR chKey = 0;
  WORD wKeyState = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

enum { UILIST_MAX_COLUMNS = 32 };

// A list's look, shared by its rows through IListOwnerUI::GetListInfo.
struct TListInfoUI {
  int nColumns = 0;
  RECT rcColumn[UILIST_MAX_COLUMNS] = {};
  int nFont = -1;  // -1: the manager's default font
  UINT uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT rcTextPadding = {0, 0, 0, 0};
  DWORD dwTextColor = 0xFF000000;
  DWORD dwBkColor = 0;
  CDuiString sBkImage;
  bool bAlternateBk = false;
  DWORD dwSelectedTextColor = 0xFF000000;
  DWORD dwSelectedBkColor = 0;
  CDuiString sSelectedImage;
  DWORD dwHotTextColor = 0xFF000000;
  DWORD dwHotBkColor = 0;
  CDuiString sHotImage;
  DWORD dwDisabledTextColor = 0xFFCCCCCC;
  DWORD dwDisabledBkColor = 0;
  CDuiString sDisabledImage;
  DWORD dwLineColor = 0;
  bool bShowHtml = false;
  bool bMultiExpandable = false;
};

class UILIB_API INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

class UILIB_API IMessageFilterUI {
 public:
  virtual ~IMessageFilterUI() = default;
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

class UILIB_API IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  // A new control for an element name, or null to create nothing.
  virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
};

class UILIB_API IContainerUI {
 public:
  virtual ~IContainerUI() = default;
  virtual CControlUI* GetItemAt(int iIndex) const = 0;
  virtual int GetItemIndex(CControlUI* pControl) const = 0;
  virtual bool SetItemIndex(CControlUI* pControl, int iIndex) = 0;
  virtual int GetCount() const = 0;
  virtual bool Add(CControlUI* pControl) = 0;
  virtual bool AddAt(CControlUI* pControl, int iIndex) = 0;
  virtual bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) = 0;
  virtual bool RemoveAt(int iIndex, bool bDoNotDestroy = false) = 0;
  virtual void RemoveAll() = 0;
};

// What list rows see of their owner (a list, a combo, or a program's own box). Six slots,
// in this order.
class UILIB_API IListOwnerUI {
 public:
  virtual TListInfoUI* GetListInfo() = 0;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int iIndex, bool bTakeFocus = false) = 0;
  virtual void DoEvent(TEventUI& event) = 0;
  // Two reserved slots kept for layout compatibility: the first does nothing, the second
  // answers 0.
  virtual void OwnerReserved(int iValue) {}
  virtual int OwnerReservedValue() { return 0; }

 protected:
  ~IListOwnerUI() = default;
};

class UILIB_API IListCallbackUI {
 public:
  virtual LPCTSTR GetItemText(CControlUI* pList, int iItem, int iSubItem) = 0;

 protected:
  ~IListCallbackUI() = default;
};

// A list's view of itself.
class UILIB_API IListUI : public IListOwnerUI {
 public:
  virtual CListHeaderUI* GetHeader() const = 0;
  virtual CContainerUI* GetList() const = 0;
  virtual IListCallbackUI* GetTextCallback() const = 0;
  virtual void SetTextCallback(IListCallbackUI* pCallback) = 0;
  virtual bool ExpandItem(int iIndex, bool bExpand = true) = 0;
  virtual int GetExpandedItem() const = 0;

 protected:
  ~IListUI() = default;
};

class UILIB_API IListItemUI {
 public:
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int iIndex) = 0;
  virtual IListOwnerUI* GetOwner() = 0;
  virtual void SetOwner(CControlUI* pOwner) = 0;
  virtual bool IsSelected() const = 0;
  virtual bool Select(bool bSelect = true) = 0;
  virtual bool IsExpanded() const = 0;
  virtual bool Expand(bool bExpand = true) = 0;
  virtual void DrawItemText(HDC hDC, const RECT& rcItem) = 0;

 protected:
  ~IListItemUI() = default;
};

}  // namespace DuiLib
