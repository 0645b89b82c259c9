/*
 * Ties native windows to C++ objects and builds skinned, borderless windows on top. A window
 * procedure finds its object from the handle and passes messages to the virtual HandleMessage;
 * WindowImplBase sends them on to its On... handlers, then to the paint manager, then to the
 * default procedure. Control notifications take another path, through Notify and the message maps
 * of CNotifyPump. The object pointer is attached in WM_NCCREATE or by Subclass and detached in
 * WM_NCDESTROY, after which OnFinalMessage is the last call. A window belongs to the thread that
 * created or subclassed it.
 */
#include "platform/uikit/UIWindow.h"

#include <windowsx.h>

#include <vector>

#include "platform/uikit/WindowImplBase.h"
#include "platform/uikit/src/UIInstance.h"

namespace DuiLib {

namespace {

// Names the window property in which __ControlProc looks up its object.
const TCHAR kWndProp[] = _T("QuentaUIKitWnd");

}  // namespace

// ---------------------------------------------------------------- CWindowWnd

CWindowWnd::CWindowWnd() {}

CWindowWnd::~CWindowWnd() {
  // The native window must not call back into a dead object.
  if (m_hWnd != NULL && ::IsWindow(m_hWnd)) {
    // A subclassed window lives on with its former procedure. One created here keeps its class
    // procedure, which falls back to DefWindowProc once the pointer is gone.
    if (m_bSubclassed) {
      Unsubclass();
    } else {
      ::SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
      ::RemoveProp(m_hWnd, kWndProp);
    }
  }
}

// NULL selects a plain window class in Create; an override that names an existing class makes
// Create build on that class instead.
LPCTSTR CWindowWnd::GetSuperClassName() const { return NULL; }
UINT CWindowWnd::GetClassStyle() const { return 0; }

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASS wc = {};
  wc.style = GetClassStyle();
  wc.lpfnWndProc = CWindowWnd::__WndProc;
  wc.hInstance = KitInstance();
  wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
  // With no class brush, default erasing paints no background, so drawing is left to the window
  // itself.
  wc.hbrBackground = NULL;
  wc.lpszClassName = GetWindowClassName();
  ATOM ret = ::RegisterClass(&wc);
  // Another object of the same class registered it already.
  return ret != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Clones an existing class under a new name with __ControlProc in front. System classes are
// searched first, then those of this module.
bool CWindowWnd::RegisterSuperclass() {
  WNDCLASSEX wc = {};
  wc.cbSize = sizeof(WNDCLASSEX);
  if (!::GetClassInfoEx(NULL, GetSuperClassName(), &wc)) {
    if (!::GetClassInfoEx(KitInstance(), GetSuperClassName(), &wc)) return false;
  }
  // Saved per object, and before the registration, because a second object needs the original
  // procedure too even though its class already exists. HandleMessage forwards to it.
  m_OldWndProc = wc.lpfnWndProc;
  wc.lpfnWndProc = CWindowWnd::__ControlProc;
  wc.hInstance = KitInstance();
  wc.lpszClassName = GetWindowClassName();
  ATOM ret = ::RegisterClassEx(&wc);
  return ret != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle,
                        const RECT rc, HMENU hMenu) {
  // Converts the edges to a position and size: left 100 and right 500 become x 100 and width 400.
  return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left,
                rc.bottom - rc.top, hMenu);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x,
                        int y, int cx, int cy, HMENU hMenu) {
  if (GetSuperClassName() != NULL && !RegisterSuperclass()) return NULL;
  if (GetSuperClassName() == NULL && !RegisterWindowClass()) return NULL;
  // A window that dies inside CreateWindowEx (its WM_NCCREATE or WM_CREATE refused, or
  // destroyed there) gets no OnFinalMessage: the caller, told NULL, still owns the object.
  m_bCreating = true;
  // The last argument hands this object to the window procedure, which picks it up in WM_NCCREATE.
  // m_hWnd is therefore already valid inside WM_CREATE, before this call returns.
  m_hWnd = ::CreateWindowEx(dwExStyle, GetWindowClassName(), pstrName, dwStyle, x, y, cx, cy,
                            hwndParent, hMenu, KitInstance(), this);
  m_bCreating = false;
  return m_hWnd;
}

// Takes over a window that already exists. No WM_NCCREATE will arrive for it, so the owner thread,
// the handle and the object pointer are set here by hand. The GWLP_USERDATA slot of the window is
// overwritten. Returns NULL if the handle is no window or its procedure can't be replaced.
HWND CWindowWnd::Subclass(HWND hWnd) {
  if (!::IsWindow(hWnd)) return NULL;
  m_OldWndProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(__WndProc)));
  if (m_OldWndProc == NULL) return NULL;
  m_ownerThread.Rebind();
  m_bSubclassed = true;
  m_hWnd = hWnd;
  ::SetWindowLongPtr(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return m_hWnd;
}

// Puts the former procedure back. Nothing happens for a window that was created rather than
// subclassed. m_hWnd keeps its value, so the handle stays usable.
void CWindowWnd::Unsubclass() {
  if (!::IsWindow(m_hWnd) || !m_bSubclassed) return;
  ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
  ::SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
  // From now on a call to HandleMessage ends in the default procedure rather than in one that no
  // longer belongs to this object.
  m_OldWndProc = ::DefWindowProc;
  m_bSubclassed = false;
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (!::IsWindow(m_hWnd)) return;
  QUENTA_CHECK_OWNER_THREAD(m_ownerThread);
  ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

// Runs a nested message loop until the window is destroyed, with the owner disabled meanwhile, and
// returns the code given to Close. The object must outlive its window here: m_hWnd, m_bModalLoop
// and m_nCloseCode are read or written after the window has gone, so OnFinalMessage may not delete
// it.
UINT CWindowWnd::ShowModal() {
  if (!::IsWindow(m_hWnd)) return 0;
  QUENTA_CHECK_OWNER_THREAD(m_ownerThread);
  HWND hWndOwner = ::GetWindow(m_hWnd, GW_OWNER);
  m_bModalLoop = true;
  // Cleared first, so a window destroyed without WM_CLOSE returns 0 and not the code of an earlier
  // run.
  m_nCloseCode = 0;
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  if (hWndOwner != NULL) ::EnableWindow(hWndOwner, FALSE);
  MSG msg = {};
  bool quit = false;
  while (::IsWindow(m_hWnd)) {
    BOOL got = ::GetMessage(&msg, NULL, 0, 0);
    // GetMessage returns 0 for WM_QUIT and takes it off the queue, hence the repost below.
    if (got == 0) {
      quit = true;
      break;
    }
    if (got < 0) break;
    // The paint manager sees the message first; one it reports as consumed is not dispatched. This
    // is how Escape can close a dialog while a control has the focus.
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  // WM_CLOSE has usually enabled the owner by now. Doing it again covers a window destroyed
  // directly and a loop ended by a quit.
  if (hWndOwner != NULL) {
    ::EnableWindow(hWndOwner, TRUE);
    ::SetFocus(hWndOwner);
  }
  m_bModalLoop = false;
  // Copied before DestroyWindow, which runs further handlers on this object.
  UINT code = m_nCloseCode;
  if (quit) {
    // The outer loop must see the quit too.
    if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    ::PostQuitMessage(static_cast<int>(msg.wParam));
  }
  return code;
}

// Posts rather than sends, so the caller finishes before the window goes and may be one of its own
// handlers. The code travels in wParam, where the window procedure stores it for ShowModal.
void CWindowWnd::Close(UINT nRet) {
  if (!::IsWindow(m_hWnd)) return;
  ::PostMessage(m_hWnd, WM_CLOSE, static_cast<WPARAM>(nRet), 0L);
}

void CWindowWnd::CenterWindow() {
  if (!::IsWindow(m_hWnd)) return;
  QUENTA_CHECK_OWNER_THREAD(m_ownerThread);
  RECT rcDlg = {};
  ::GetWindowRect(m_hWnd, &rcDlg);
  RECT rcArea = {};
  RECT rcCenter = {};
  // An owner that is hidden or minimised has no useful position on screen, so the work area takes
  // its place.
  HWND hWndCenter = ::GetWindow(m_hWnd, GW_OWNER);
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  ::GetMonitorInfo(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
  rcArea = mi.rcWork;
  if (hWndCenter == NULL || !::IsWindowVisible(hWndCenter) || ::IsIconic(hWndCenter)) {
    rcCenter = rcArea;
  } else {
    ::GetWindowRect(hWndCenter, &rcCenter);
  }
  int w = rcDlg.right - rcDlg.left;
  int h = rcDlg.bottom - rcDlg.top;
  // The result is pulled back into the work area of the window's own monitor. With an area from 0
  // to 1920, an owner centred at 1900 and a width of 400, x starts at 1700, ends at 2100 and so
  // becomes 1520.
  int x = (rcCenter.left + rcCenter.right) / 2 - w / 2;
  int y = (rcCenter.top + rcCenter.bottom) / 2 - h / 2;
  if (x < rcArea.left)
    x = rcArea.left;
  else if (x + w > rcArea.right)
    x = rcArea.right - w;
  if (y < rcArea.top)
    y = rcArea.top;
  else if (y + h > rcArea.bottom)
    y = rcArea.bottom - h;
  ::SetWindowPos(m_hWnd, NULL, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Loads the resource in the two system sizes and sets both. LR_SHARED leaves the icons to the
// system, so they must not be destroyed here. A size that fails to load leaves the icon in use
// unchanged.
void CWindowWnd::SetIcon(UINT nRes) {
  HINSTANCE hRes = CPaintManagerUI::GetResourceDll();
  if (hRes == NULL) hRes = KitInstance();
  HICON hIcon = static_cast<HICON>(
      ::LoadImage(hRes, MAKEINTRESOURCE(nRes), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                  ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR | LR_SHARED));
  if (hIcon != NULL) ::SendMessage(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
  hIcon = static_cast<HICON>(
      ::LoadImage(hRes, MAKEINTRESOURCE(nRes), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                  ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
  if (hIcon != NULL) ::SendMessage(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIcon));
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Returns the success flag of posting, not a result from the handler, which runs later.
  return ::PostMessage(m_hWnd, uMsg, wParam, lParam);
}

// Sets the size of the client area; -1 keeps that dimension as it is.
void CWindowWnd::ResizeClient(int cx, int cy) {
  QUENTA_CHECK_OWNER_THREAD(m_ownerThread);
  RECT rc = {};
  if (!::GetClientRect(m_hWnd, &rc)) return;
  if (cx != -1) rc.right = cx;
  if (cy != -1) rc.bottom = cy;
  // Grows the client rectangle by the frame and any menu, which can make left and top negative.
  // That is why the size is taken as a difference of edges.
  if (!::AdjustWindowRectEx(&rc, static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)),
                            ::GetMenu(m_hWnd) != NULL,
                            static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE))))
    return;
  ::SetWindowPos(m_hWnd, NULL, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// End of the chain: whatever an override doesn't deal with reaches the procedure that was there
// before, so overrides should call this for the rest.
LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::CallWindowProc(m_OldWndProc, m_hWnd, uMsg, wParam, lParam);
}

// Hook run when the native window is gone and m_hWnd is NULL. Neither window procedure touches the
// object afterwards, so an override may delete it, unless ShowModal is still running.
void CWindowWnd::OnFinalMessage(HWND hWnd) {}

// Finds the object through GWLP_USERDATA. Messages that arrive before WM_NCCREATE, such as
// WM_GETMINMAXINFO, find no object and get default handling.
LRESULT CALLBACK CWindowWnd::__WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* pThis = NULL;
  if (uMsg == WM_NCCREATE) {
    LPCREATESTRUCT lpcs = reinterpret_cast<LPCREATESTRUCT>(lParam);
    pThis = static_cast<CWindowWnd*>(lpcs->lpCreateParams);
    if (pThis != NULL) {
      // The window's thread owns the object from here on, whoever constructed it.
      pThis->m_ownerThread.Rebind();
      pThis->m_hWnd = hWnd;
      ::SetWindowLongPtr(hWnd, GWLP_USERDATA, reinterpret_cast<LPARAM>(pThis));
    }
  } else {
    pThis = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtr(hWnd, GWLP_USERDATA));
    if (uMsg == WM_NCDESTROY && pThis != NULL) {
      // WM_NCDESTROY is the last message and skips HandleMessage. The former procedure runs first,
      // while its pointer is still stored, and the result is kept in a local because the object
      // may not survive OnFinalMessage.
      LRESULT lRes = ::CallWindowProc(pThis->m_OldWndProc, hWnd, uMsg, wParam, lParam);
      ::SetWindowLongPtr(pThis->m_hWnd, GWLP_USERDATA, 0L);
      if (pThis->m_bSubclassed) pThis->Unsubclass();
      // Cleared before OnFinalMessage, so the hook and the destructor don't act on a dead handle.
      pThis->m_hWnd = NULL;
      if (!pThis->m_bCreating) pThis->OnFinalMessage(hWnd);
      return lRes;
    }
  }
  if (pThis == NULL) return ::DefWindowProc(hWnd, uMsg, wParam, lParam);
  QUENTA_CHECK_OWNER_THREAD(pThis->m_ownerThread);
  if (uMsg == WM_CLOSE) {
    // Stored before the handler runs, since the default handling of WM_CLOSE destroys the window
    // and ends the modal loop.
    pThis->m_nCloseCode = static_cast<UINT>(wParam);
    if (pThis->m_bModalLoop) {
      // Give the owner back its input before this window goes, so activation returns to it.
      HWND hWndOwner = ::GetWindow(hWnd, GW_OWNER);
      if (hWndOwner != NULL) ::EnableWindow(hWndOwner, TRUE);
    }
  }
  return pThis->HandleMessage(uMsg, wParam, lParam);
}

// Counterpart of __WndProc for superclassed windows. The pointer sits in a window property, which
// leaves GWLP_USERDATA to the code of the original class.
LRESULT CALLBACK CWindowWnd::__ControlProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* pThis = NULL;
  if (uMsg == WM_NCCREATE) {
    LPCREATESTRUCT lpcs = reinterpret_cast<LPCREATESTRUCT>(lParam);
    pThis = static_cast<CWindowWnd*>(lpcs->lpCreateParams);
    if (pThis != NULL) {
      pThis->m_ownerThread.Rebind();
      ::SetProp(hWnd, kWndProp, static_cast<HANDLE>(pThis));
      pThis->m_hWnd = hWnd;
    }
  } else {
    pThis = static_cast<CWindowWnd*>(::GetProp(hWnd, kWndProp));
    if (uMsg == WM_NCDESTROY && pThis != NULL) {
      // The original class cleans up first; the property is removed afterwards, as it must be
      // before the window disappears.
      LRESULT lRes = ::CallWindowProc(pThis->m_OldWndProc, hWnd, uMsg, wParam, lParam);
      if (pThis->m_bSubclassed) pThis->Unsubclass();
      ::RemoveProp(hWnd, kWndProp);
      pThis->m_hWnd = NULL;
      if (!pThis->m_bCreating) pThis->OnFinalMessage(hWnd);
      return lRes;
    }
  }
  if (pThis == NULL) {
    return ::DefWindowProc(hWnd, uMsg, wParam, lParam);
  }
  QUENTA_CHECK_OWNER_THREAD(pThis->m_ownerThread);
  if (uMsg == WM_CLOSE) pThis->m_nCloseCode = static_cast<UINT>(wParam);
  return pThis->HandleMessage(uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- CNotifyPump

const DUI_MSGMAP_ENTRY CNotifyPump::_messageEntries[] = {
    {NULL, NULL, DuiSig_end, nullptr, nullptr}};
const DUI_MSGMAP CNotifyPump::messageMap = {&CNotifyPump::_GetBaseMessageMap,
                                            &CNotifyPump::_messageEntries[0]};
// NULL marks the end of the chain that LoopDispatch climbs.
const DUI_MSGMAP* CNotifyPump::_GetBaseMessageMap() { return NULL; }
const DUI_MSGMAP* CNotifyPump::GetMessageMap() const { return &CNotifyPump::messageMap; }

// Registers another pump under a name; a taken name or a NULL object is refused. Removal just
// erases the entry and deletes no object, so whoever registered the pump must remove it before it
// dies.
bool CNotifyPump::AddVirtualWnd(CDuiString strName, CNotifyPump* pObject) {
  if (pObject == NULL) return false;
  for (auto& e : m_VirtualWndMap) {
    if (e.first == strName) return false;
  }
  m_VirtualWndMap.emplace_back(strName, pObject);
  return true;
}

bool CNotifyPump::RemoveVirtualWnd(CDuiString strName) {
  for (auto it = m_VirtualWndMap.begin(); it != m_VirtualWndMap.end(); ++it) {
    if (it->first == strName) {
      m_VirtualWndMap.erase(it);
      return true;
    }
  }
  return false;
}

// Searches the maps from the most derived class up to the base and runs the first entry whose
// message type, and control name if it has one, match. An entry in a derived class thus hides one
// in its base.
bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
  CDuiString senderName = msg.pSender != NULL ? msg.pSender->GetName() : CDuiString();
  for (const DUI_MSGMAP* map = GetMessageMap(); map != NULL;
       map = map->pfnGetBaseMap != NULL ? map->pfnGetBaseMap() : NULL) {
    for (const DUI_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != DuiSig_end; ++e) {
      if (msg.sType != e->sMsgType) continue;
      // An entry without a control name accepts any sender, so within one table it belongs after
      // entries that name a control.
      if (e->sCtrlName != NULL && e->sCtrlName[0] != 0 && senderName != e->sCtrlName) continue;
      if (e->nSig == DuiSig_vnh) {
        // Handlers of this signature can decline by clearing the flag, and the search then goes
        // on. The other kind has no such flag and ends the search once called.
        bool handled = true;
        (this->*(e->pfnHandled))(msg, handled);
        if (handled) return true;
        continue;
      }
      (this->*(e->pfn))(msg);
      return true;
    }
  }
  return false;
}

// A message marked with a virtual window goes first to the pumps registered under that name,
// ignoring case. If none handles it, or it has no mark, this object's own map gets it.
void CNotifyPump::NotifyPump(TNotifyUI& msg) {
  if (!msg.sVirtualWnd.IsEmpty()) {
    for (auto& e : m_VirtualWndMap) {
      if (e.first.CompareNoCase(msg.sVirtualWnd) == 0) {
        if (e.second->LoopDispatch(msg)) return;
      }
    }
  }
  LoopDispatch(msg);
}

// ---------------------------------------------------------------- WindowImplBase

namespace {

CDuiString& LoadFailedText() {
  // A local static is built on first use, so the text is ready even when it is set during the
  // start of the program.
  static CDuiString text(_T("Load xml failed!"));
  return text;
}

int DefaultPrompt(HWND hWnd, LPCTSTR text, LPCTSTR caption, UINT type) {
  return ::MessageBox(hWnd, text, caption, type);
}

// Called through a pointer so that a test can replace the blocking message box.
WindowImplBase::PFN_PROMPT g_prompt = &DefaultPrompt;

// The skin archive loaded from the program's own "ZIPRES" resource when none was set.
std::vector<BYTE>& OwnZip() {
  // Static storage keeps the bytes in place after LoadLayout has passed a pointer to them, and
  // lets later windows reuse them.
  static std::vector<BYTE> zip;
  return zip;
}

}  // namespace

// Routes two notification types to virtual methods, so a derived window can override them without
// a map of its own.
DUI_BEGIN_MESSAGE_MAP(WindowImplBase, CNotifyPump)
DUI_ON_MSGTYPE(_T("click"), WindowImplBase::OnBNClick)
DUI_ON_MSGTYPE(_T("windowinit"), WindowImplBase::OnWindowFirstLayoutFinished)
DUI_END_MESSAGE_MAP()

WindowImplBase::WindowImplBase() {}
WindowImplBase::~WindowImplBase() {}

void WindowImplBase::SetLoadFailedText(LPCTSTR pstrText) { LoadFailedText() = pstrText; }
CDuiString WindowImplBase::GetLoadFailedText() { return LoadFailedText(); }
void WindowImplBase::SetPromptFunctionForTesting(PFN_PROMPT pfn) {
  // NULL brings the real message box back.
  g_prompt = pfn != NULL ? pfn : &DefaultPrompt;
}

LPCTSTR WindowImplBase::GetSuperClassName() const { return NULL; }
// CS_DBLCLKS is needed for the window to receive double-click messages at all.
UINT WindowImplBase::GetClassStyle() const { return CS_DBLCLKS; }

void WindowImplBase::InitWindow() {}

// Handles the buttons of the self-drawn title bar by control name. The size commands go through
// WM_SYSCOMMAND, so OnSysCommand can swap the maximise and restore buttons. A derived class that
// overrides this must call it to keep those buttons working.
void WindowImplBase::OnBNClick(TNotifyUI& msg) {
  CDuiString name = msg.pSender != NULL ? msg.pSender->GetName() : CDuiString();
  if (name == _T("ui.sys.btn.close")) {
    // ShowModal then returns 1, while Escape makes it return IDCANCEL, which is 2.
    Close(1);
  } else if (name == _T("minbtn")) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == _T("maxbtn")) {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == _T("restorebtn")) {
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

CDuiString WindowImplBase::GetSkinFolder() { return CDuiString(); }

// A nonzero result swallows the key. Enter is let through to the focused control; an override can
// turn it into a default button.
LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_RETURN) return FALSE;
  if (wParam == VK_ESCAPE) {
    Close(IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

UILIB_RESOURCETYPE WindowImplBase::GetResourceType() const { return UILIB_FILE; }
CDuiString WindowImplBase::GetZIPFileName() const { return CDuiString(); }
LPCTSTR WindowImplBase::GetResourceID() const { return _T(""); }

// This and the similar stubs clear bHandled, which sends the message further down the chain in
// HandleMessage. The flag comes in as TRUE, so an override that leaves it alone stops the message
// there; for WM_CLOSE that would keep the window open.
LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

// The frame is drawn by the layout: no system caption or border.
LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // A minimised window gets the default treatment as well.
  if (::IsIconic(m_hWnd)) bHandled = FALSE;
  // For a deactivation TRUE lets the change go ahead. Default handling is skipped because it would
  // paint a system title bar over the layout.
  return (wParam == 0) ? TRUE : FALSE;
}
// Returning 0 without changing the rectangle makes the whole window client area, which removes the
// standard frame.
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&) {
  // These macros keep the sign: on a monitor left of the primary one, screen coordinates are
  // negative.
  POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_hWnd, &pt);
  RECT rcClient;
  ::GetClientRect(m_hWnd, &rcClient);
  // With no system frame, the sizing edges are worked out here from the size box. Corners are
  // tested before plain edges, or a corner would resize in one direction only. A maximised window
  // has no sizing edges.
  if (!::IsZoomed(m_hWnd)) {
    RECT rcSizeBox = m_PaintManager.GetSizeBox();
    if (pt.y < rcClient.top + rcSizeBox.top) {
      if (pt.x < rcClient.left + rcSizeBox.left) return HTTOPLEFT;
      if (pt.x > rcClient.right - rcSizeBox.right) return HTTOPRIGHT;
      return HTTOP;
    }
    if (pt.y > rcClient.bottom - rcSizeBox.bottom) {
      if (pt.x < rcClient.left + rcSizeBox.left) return HTBOTTOMLEFT;
      if (pt.x > rcClient.right - rcSizeBox.right) return HTBOTTOMRIGHT;
      return HTBOTTOM;
    }
    if (pt.x < rcClient.left + rcSizeBox.left) return HTLEFT;
    if (pt.x > rcClient.right - rcSizeBox.right) return HTRIGHT;
  }
  RECT rcCaption = m_PaintManager.GetCaptionRect();
  // The right value of the caption is a margin from the client's right edge, not a coordinate. A
  // caption of 0, 0, 0, 32 in a client 800 wide covers x 0 to 799 and y 0 to 31.
  if (pt.x >= rcClient.left + rcCaption.left && pt.x < rcClient.right - rcCaption.right &&
      pt.y >= rcCaption.top && pt.y < rcCaption.bottom) {
    CControlUI* pControl = m_PaintManager.FindControl(pt);
    // Buttons and other controls that take input stay clickable inside the caption.
    bool interactive = pControl != NULL &&
                       (pControl->GetInterface(_T("Button")) != NULL ||
                        (pControl->GetControlFlags() & (UIFLAG_TABSTOP | UIFLAG_SETCURSOR)) != 0);
    // HTCAPTION lets Windows drag the window and maximise it on a double click. Clicks there
    // arrive as non-client messages, so a control that needs them must get HTCLIENT.
    if (!interactive) return HTCAPTION;
  }
  return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  LPMINMAXINFO lpMMI = reinterpret_cast<LPMINMAXINFO>(lParam);
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  ::GetMonitorInfo(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
  RECT rcWork = mi.rcWork;
  ::OffsetRect(&rcWork, -mi.rcMonitor.left, -mi.rcMonitor.top);
  // Maximised, the borderless frame covers the work area, not the task bar.
  lpMMI->ptMaxPosition.x = rcWork.left;
  lpMMI->ptMaxPosition.y = rcWork.top;
  lpMMI->ptMaxSize.x = rcWork.right - rcWork.left;
  lpMMI->ptMaxSize.y = rcWork.bottom - rcWork.top;
  lpMMI->ptMaxTrackSize.x = rcWork.right - rcWork.left;
  lpMMI->ptMaxTrackSize.y = rcWork.bottom - rcWork.top;
  // Runs last, so the paint manager's own limits are applied on top of the values set above.
  m_PaintManager.ApplyMinMaxInfo(lpMMI);
  bHandled = TRUE;
  return 0;
}

LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMouseHover(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  SIZE szRoundCorner = m_PaintManager.GetRoundCorner();
  // A minimised window is skipped because its size isn't that of the layout.
  if (!::IsIconic(m_hWnd) && (szRoundCorner.cx != 0 || szRoundCorner.cy != 0)) {
    RECT rcWnd;
    ::GetWindowRect(m_hWnd, &rcWnd);
    ::OffsetRect(&rcWnd, -rcWnd.left, -rcWnd.top);
    quenta::ScopedGdiObject<HRGN> rgn(::CreateRoundRectRgn(rcWnd.left, rcWnd.top, rcWnd.right + 1,
                                                           rcWnd.bottom + 1, szRoundCorner.cx,
                                                           szRoundCorner.cy));
    // The window owns the region once it takes it.
    if (rgn && ::SetWindowRgn(m_hWnd, rgn.get(), TRUE) != 0) rgn.release();
  }
  // Left unhandled so that the paint manager also learns of the new size.
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Closing goes straight to WM_CLOSE, so OnClose is asked in the same way as for any other close.
  if (wParam == SC_CLOSE) {
    bHandled = TRUE;
    SendMessage(WM_CLOSE);
    return 0;
  }
  BOOL bZoomed = ::IsZoomed(m_hWnd);
  // The default action runs here so the zoom state can be compared before and after. bHandled
  // stays TRUE, which keeps HandleMessage from running the command a second time.
  LRESULT lRes = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  if (::IsZoomed(m_hWnd) != bZoomed) {
    CControlUI* pMax = m_PaintManager.FindControl(_T("maxbtn"));
    CControlUI* pRestore = m_PaintManager.FindControl(_T("restorebtn"));
    // bZoomed holds the state before the command. After maximising it is FALSE, so the maximise
    // button is hidden and the restore button shown; after restoring it is the reverse.
    if (pMax != NULL) pMax->SetVisible(bZoomed != FALSE);
    if (pRestore != NULL) pRestore->SetVisible(bZoomed == FALSE);
  }
  return lRes;
}

// Makes the skin source ready, then builds the control tree from the skin file and attaches it.
// The resource path and archive are shared through static members, so a source set earlier, by the
// program or another window, is kept. Returns false when no root control could be built.
bool WindowImplBase::LoadLayout() {
  switch (GetResourceType()) {
    case UILIB_FILE:
      if (CPaintManagerUI::GetResourcePath().IsEmpty() && !GetSkinFolder().IsEmpty()) {
        CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + GetSkinFolder());
      }
      break;
    case UILIB_ZIP:
      if (CResourceUI::GetResourceZip() == NULL) {
        CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + GetSkinFolder());
        CResourceUI::SetResourceZip(GetZIPFileName());
      }
      break;
    case UILIB_ZIPRESOURCE:
      if (CResourceUI::GetResourceZip() == NULL) {
        // No archive handed over: try the program's own "ZIPRES" resource once.
        std::vector<BYTE>& zip = OwnZip();
        if (zip.empty()) CResourceUI::ReadResource(GetResourceID(), _T("ZIPRES"), zip);
        if (!zip.empty())
          CResourceUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size()));
      }
      break;
    default:
      break;
  }
  CDialogBuilder builder;
  CDuiString skin = GetSkinFile();
  // Passes this object as the callback for controls the builder doesn't know, and the paint
  // manager, which must have been initialised by then.
  CControlUI* pRoot = builder.Create(skin.GetData(), (LPCTSTR)NULL, this, &m_PaintManager);
  if (pRoot == NULL) return false;
  m_PaintManager.AttachDialog(pRoot);
  // Needed for control notifications to reach Notify; OnFinalMessage takes it back.
  m_PaintManager.AddNotifier(this);
  return true;
}

// Drops the system caption, starts the paint manager and loads the layout, in that order. bHandled
// stays TRUE, so the returned 0 goes to Windows and lets creation continue.
LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  LONG styleValue = ::GetWindowLong(m_hWnd, GWL_STYLE);
  styleValue &= ~WS_CAPTION;
  ::SetWindowLong(m_hWnd, GWL_STYLE, styleValue | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  RECT rcClient;
  ::GetClientRect(m_hWnd, &rcClient);
  ::SetWindowPos(m_hWnd, NULL, rcClient.left, rcClient.top, rcClient.right - rcClient.left,
                 rcClient.bottom - rcClient.top,
                 SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);

  m_PaintManager.Init(m_hWnd);
  // Registers MessageHandler to see keys before they are dispatched.
  m_PaintManager.AddPreMessageFilter(this);
  if (!LoadLayout()) {
    // Without a layout the window can't work, so the process ends after the prompt. Code after
    // this block can count on a control tree.
    g_prompt(NULL, LoadFailedText(), _T("Duilib"), MB_OK | MB_ICONERROR);
    ::ExitProcess(1);
  }
  // Both hooks run once the controls exist, so they can look them up by name. InitWindow comes
  // first.
  InitWindow();
  OnInitWindow();
  return 0;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
// Second chance for messages that have no handler of their own or whose handler declined. Derived
// windows take registered or WM_USER messages here.
LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnSizing(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
// Returns the current style without the caption bit and doesn't apply it.
LONG WindowImplBase::GetStyle() {
  LONG styleValue = ::GetWindowLong(m_hWnd, GWL_STYLE);
  styleValue &= ~WS_CAPTION;
  return styleValue;
}
// Hook for work that needs final control positions, reached through the "windowinit" entry of the
// message map.
void WindowImplBase::OnWindowFirstLayoutFinished(TNotifyUI&) {}
LRESULT WindowImplBase::OnTimer(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnNotify(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMoving(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMove(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnWMCommand(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnRButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnCopyData(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnErasebkgnd(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnWindowPosChangIng(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMouseActive(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

// Offers the message to its specific handler, then HandleCustomMessage, then the paint manager,
// then the default procedure, and stops at the first that takes it. A new case belongs in the
// switch with a matching virtual method.
LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  // Starts as TRUE, so a handler has to decline explicitly; messages without a case decline in the
  // default branch.
  BOOL bHandled = TRUE;
  switch (uMsg) {
    case WM_CREATE:
      lRes = OnCreate(uMsg, wParam, lParam, bHandled);
      break;
    case WM_CLOSE:
      lRes = OnClose(uMsg, wParam, lParam, bHandled);
      break;
    case WM_DESTROY:
      lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCACTIVATE:
      lRes = OnNcActivate(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCCALCSIZE:
      lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCPAINT:
      lRes = OnNcPaint(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCHITTEST:
      lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
      break;
    case WM_GETMINMAXINFO:
      lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSEWHEEL:
      lRes = OnMouseWheel(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSEHOVER:
      lRes = OnMouseHover(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSELEAVE:
      lRes = OnMouseLeave(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SIZE:
      lRes = OnSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_CHAR:
      lRes = OnChar(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SYSCOMMAND:
      lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
      break;
    case WM_KEYDOWN:
      lRes = OnKeyDown(uMsg, wParam, lParam, bHandled);
      break;
    case WM_KILLFOCUS:
      lRes = OnKillFocus(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SETFOCUS:
      lRes = OnSetFocus(uMsg, wParam, lParam, bHandled);
      break;
    case WM_LBUTTONDOWN:
      lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled);
      break;
    case WM_LBUTTONUP:
      lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSEMOVE:
      lRes = OnMouseMove(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SIZING:
      lRes = OnSizing(uMsg, wParam, lParam, bHandled);
      break;
    case WM_TIMER:
      lRes = OnTimer(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NOTIFY:
      lRes = OnNotify(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOVING:
      lRes = OnMoving(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOVE:
      lRes = OnMove(uMsg, wParam, lParam, bHandled);
      break;
    case WM_COMMAND:
      lRes = OnWMCommand(uMsg, wParam, lParam, bHandled);
      break;
    case WM_RBUTTONDOWN:
      lRes = OnRButtonDown(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SETCURSOR:
      lRes = OnSetCursor(uMsg, wParam, lParam, bHandled);
      break;
    case WM_COPYDATA:
      lRes = OnCopyData(uMsg, wParam, lParam, bHandled);
      break;
    case WM_ERASEBKGND:
      lRes = OnErasebkgnd(uMsg, wParam, lParam, bHandled);
      break;
    case WM_WINDOWPOSCHANGING:
      lRes = OnWindowPosChangIng(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSEACTIVATE:
      lRes = OnMouseActive(uMsg, wParam, lParam, bHandled);
      break;
    default:
      bHandled = FALSE;
      break;
  }
  if (bHandled) return lRes;
  lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return lRes;
  // The paint manager writes its answer into lRes, replacing what a declining handler returned.
  if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// Undoes the registrations from OnCreate and LoadLayout. It doesn't delete the object, so a window
// made with new needs an override that calls this first and then deletes.
void WindowImplBase::OnFinalMessage(HWND hWnd) {
  m_PaintManager.RemovePreMessageFilter(this);
  m_PaintManager.RemoveNotifier(this);
  // Controls must not outlive the window with timers pointing at them; queued ones go now.
  m_PaintManager.RemoveAllTimers();
  m_PaintManager.DoDelayedCleanup();
}

// Entry point for control notifications; the message maps pick the handler.
void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }

// Filter registered in OnCreate, run before dispatch and so ahead of the focused control. It looks
// at Enter and Escape alone and leaves bHandled untouched for other messages.
LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    LRESULT r = ResponseDefaultKeyEvent(wParam);
    bHandled = r != 0;
    return r;
  }
  return FALSE;
}

// Override to build controls for names the skin file uses and the builder doesn't know; NULL means
// this window supplies none.
CControlUI* WindowImplBase::CreateControl(LPCTSTR) { return NULL; }

}  // namespace DuiLib
