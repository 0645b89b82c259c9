// CWindowWnd (a native window owned by a C++ object) and CNotifyPump (notice maps).
// UI thread only: a CWindowWnd belongs to the thread its window was created (or subclassed) on;
// the test build checks that its message handling and window calls run there.
#pragma once

#include "foundation/core/thread_check.h"
#include "platform/uikit/UIManager.h"

namespace DuiLib {

class UILIB_API CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // Registers the window class (a superclass when GetSuperClassName names one). A class that
  // already exists counts as registered.
  bool RegisterWindowClass();
  bool RegisterSuperclass();

  // The window, or NULL when it could not be made; the object then stays the caller's, even
  // when the window existed for a moment (no OnFinalMessage is called for it).
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT rc,
              HMENU hMenu = NULL);
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle,
              int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT,
              int cy = CW_USEDEFAULT, HMENU hMenu = NULL);
  HWND Subclass(HWND hWnd);
  void Unsubclass();
  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Runs a modal loop: the owner is disabled until the window closes; returns the wParam of
  // the WM_CLOSE that closed it. A WM_QUIT seen here ends the loop and is posted again.
  UINT ShowModal();
  // Posts WM_CLOSE with the code.
  void Close(UINT nRet = IDOK);
  void CenterWindow();
  void SetIcon(UINT nRes);

  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0L);
  LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0L);
  void ResizeClient(int cx = -1, int cy = -1);

 protected:
  virtual LPCTSTR GetWindowClassName() const = 0;
  virtual LPCTSTR GetSuperClassName() const;
  virtual UINT GetClassStyle() const;
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // After WM_NCDESTROY; m_hWnd is already null. Not for a window that ends inside Create.
  virtual void OnFinalMessage(HWND hWnd);

  static LRESULT CALLBACK __WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK __ControlProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  ThreadOwnerCheck m_ownerThread;  // the thread of the window
  HWND m_hWnd = NULL;
  WNDPROC m_OldWndProc = ::DefWindowProc;
  bool m_bSubclassed = false;
  bool m_bModalLoop = false;
  bool m_bCreating = false;  // inside Create's CreateWindowEx
  UINT m_nCloseCode = 0;
};

// ---- notice maps ----
// A class declares DUI_DECLARE_MESSAGE_MAP() and lists its handlers between
// DUI_BEGIN_MESSAGE_MAP(theClass, baseClass) and DUI_END_MESSAGE_MAP(). NotifyPump searches
// the most derived map first, then each base's. An entry with a control name matches only
// notices from a control of that name. A handler declared with DUI_ON_MSGTYPE_HANDLED gets a
// `bool& handled` (true on entry); leaving it false lets the search go on.

class CNotifyPump;
typedef void (CNotifyPump::*DUI_PMSG)(TNotifyUI& msg);
typedef void (CNotifyPump::*DUI_PMSG_HANDLED)(TNotifyUI& msg, bool& handled);

enum DuiSig { DuiSig_end = 0, DuiSig_vn = 1, DuiSig_vnh = 2 };

struct DUI_MSGMAP_ENTRY {
  LPCTSTR sMsgType;
  LPCTSTR sCtrlName;  // "" for any control
  UINT nSig;
  DUI_PMSG pfn;                 // DuiSig_vn
  DUI_PMSG_HANDLED pfnHandled;  // DuiSig_vnh
};

struct DUI_MSGMAP {
  const DUI_MSGMAP* (*pfnGetBaseMap)();
  const DUI_MSGMAP_ENTRY* lpEntries;
};

class UILIB_API CNotifyPump {
 public:
  virtual ~CNotifyPump() = default;
  // Virtual windows: notices whose sVirtualWnd names one go to that object's maps.
  bool AddVirtualWnd(CDuiString strName, CNotifyPump* pObject);
  bool RemoveVirtualWnd(CDuiString strName);
  void NotifyPump(TNotifyUI& msg);
  bool LoopDispatch(TNotifyUI& msg);

 protected:
  static const DUI_MSGMAP* _GetBaseMessageMap();
  static const DUI_MSGMAP messageMap;
  virtual const DUI_MSGMAP* GetMessageMap() const;

 private:
  static const DUI_MSGMAP_ENTRY _messageEntries[];
  std::vector<std::pair<CDuiString, CNotifyPump*>> m_VirtualWndMap;  // borrowed
};

}  // namespace DuiLib

#define DUI_DECLARE_MESSAGE_MAP()                           \
 private:                                                   \
  static const DuiLib::DUI_MSGMAP_ENTRY _messageEntries[];  \
                                                            \
 protected:                                                 \
  static const DuiLib::DUI_MSGMAP messageMap;               \
  static const DuiLib::DUI_MSGMAP* _GetBaseMessageMap();    \
  const DuiLib::DUI_MSGMAP* GetMessageMap() const override; \
                                                            \
 private:

#define DUI_BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
  const DuiLib::DUI_MSGMAP* theClass::_GetBaseMessageMap() { return &baseClass::messageMap; } \
  const DuiLib::DUI_MSGMAP* theClass::GetMessageMap() const { return &theClass::messageMap; } \
  const DuiLib::DUI_MSGMAP theClass::messageMap = {&theClass::_GetBaseMessageMap,             \
                                                   &theClass::_messageEntries[0]};            \
  const DuiLib::DUI_MSGMAP_ENTRY theClass::_messageEntries[] = {
#define DUI_ON_MSGTYPE(msgtype, memberFxn) \
  {msgtype, _T(""), DuiLib::DuiSig_vn, static_cast<DuiLib::DUI_PMSG>(&memberFxn), nullptr},
#define DUI_ON_MSGTYPE_CTRNAME(msgtype, ctrname, memberFxn) \
  {msgtype, ctrname, DuiLib::DuiSig_vn, static_cast<DuiLib::DUI_PMSG>(&memberFxn), nullptr},
#define DUI_ON_MSGTYPE_HANDLED(msgtype, memberFxn) \
  {msgtype, _T(""), DuiLib::DuiSig_vnh, nullptr, static_cast<DuiLib::DUI_PMSG_HANDLED>(&memberFxn)},
#define DUI_ON_MSGTYPE_CTRNAME_HANDLED(msgtype, ctrname, memberFxn) \
  {msgtype, ctrname, DuiLib::DuiSig_vnh, nullptr,                   \
   static_cast<DuiLib::DUI_PMSG_HANDLED>(&memberFxn)},
#define DUI_ON_CLICK_CTRNAME(ctrname, memberFxn) \
  DUI_ON_MSGTYPE_CTRNAME(_T("click"), ctrname, memberFxn)
#define DUI_ON_SELECTCHANGED_CTRNAME(ctrname, memberFxn) \
  DUI_ON_MSGTYPE_CTRNAME(_T("optselectchanged"), ctrname, memberFxn)
#define DUI_ON_KILLFOCUS_CTRNAME(ctrname, memberFxn) \
  DUI_ON_MSGTYPE_CTRNAME(_T("killfocus"), ctrname, memberFxn)
#define DUI_END_MESSAGE_MAP()                          \
  { NULL, NULL, DuiLib::DuiSig_end, nullptr, nullptr } \
  }                                                    \
  ;
