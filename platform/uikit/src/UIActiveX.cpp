/*
 * Hosts an ActiveX object in a child window of the paint manager's window and keeps that window in
 * step with the control's rectangle and visibility. A request to create stores the class id and
 * either builds at once or stays pending until DoInit or SetPos can build it. Building makes the
 * object, the host window and the site, joins object and site, then activates the object in place.
 * Calls from the object come back through the site, which holds a borrowed pointer to the control.
 * Teardown must therefore shut the object down first, then detach the site, then drop the window.
 */
#include <ocidl.h>
#include <ole2.h>

#include <algorithm>
#include <string>

#include "foundation/core/win32_error.h"
#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

namespace {

constexpr wchar_t kHostClass[] = L"ActiveXHost";

// The error may be a Win32 code or an HRESULT cast to DWORD; callers pass both. The line goes to
// debugger output only, so callers still report failure through their own return values.
void LogFailure(const wchar_t* what, DWORD error) {
  const std::wstring line =
      std::wstring(L"uikit: ActiveX host: ") + what + L": " + Win32ErrorText(error) + L"\n";
  ::OutputDebugStringW(line.c_str());
}

}  // namespace

// The container side of one hosted object: client site, in-place site and a frame that
// offers no menus, tools or borders. The control holds one reference; the object holds
// others while it keeps the site. Detach cuts the way back to the control.
class CActiveXSite : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  explicit CActiveXSite(CActiveXUI* pOwner) : m_pOwner(pOwner) {}
  void Detach() { m_pOwner = nullptr; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // The class inherits IUnknown three times, so each answer casts to one definite base. IUnknown
    // must always give the same pointer, because COM compares it to tell whether two interfaces
    // belong to one object.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
      *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
      *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame)
      *ppv = static_cast<IOleInPlaceFrame*>(this);
    else
      return E_NOINTERFACE;
    // The caller receives a counted reference and must release it.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ::InterlockedIncrement(&m_cRef); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the member is gone once delete has run.
    const LONG n = ::InterlockedDecrement(&m_cRef);
    if (n == 0) delete this;
    return n;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return S_OK; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** ppmk) override {
    if (ppmk != nullptr) *ppmk = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** ppContainer) override {
    if (ppContainer != nullptr) *ppContainer = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (both sides)
  STDMETHODIMP GetWindow(HWND* phwnd) override {
    // After Detach the owner is null, so an object that still keeps the site gets a null window
    // and E_FAIL rather than a stale handle.
    if (phwnd == nullptr) return E_POINTER;
    *phwnd = m_pOwner != nullptr ? m_pOwner->GetHostWindow() : NULL;
    return *phwnd != NULL ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return m_pOwner != nullptr ? S_OK : S_FALSE; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // Tells the object where it may live: the whole client area of the host window, as both position
  // and clip rectangle. No document window is offered, so ppDoc is null. Without a host the
  // rectangles are empty and the call still succeeds.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                LPRECT lprcPosRect, LPRECT lprcClipRect,
                                LPOLEINPLACEFRAMEINFO lpFrameInfo) override {
    if (ppFrame == nullptr || ppDoc == nullptr || lprcPosRect == nullptr || lprcClipRect == nullptr)
      return E_POINTER;
    *ppFrame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out is this same site, so it needs its own reference for the object
    // to release later.
    AddRef();
    *ppDoc = nullptr;
    HWND host = m_pOwner != nullptr ? m_pOwner->GetHostWindow() : NULL;
    RECT rc = {0, 0, 0, 0};
    if (host != NULL) ::GetClientRect(host, &rc);
    *lprcPosRect = rc;
    *lprcClipRect = rc;
    if (lpFrameInfo != nullptr) {
      lpFrameInfo->fMDIApp = FALSE;
      lpFrameInfo->hwndFrame = host != NULL ? ::GetParent(host) : NULL;
      lpFrameInfo->haccel = NULL;
      lpFrameInfo->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return S_OK; }
  STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
  // Grants the rectangle the object asks for, unchanged, once the in-place interface is held. The
  // host window is not resized, and the next PlaceHost sets the object back to the host's full
  // size.
  STDMETHODIMP OnPosRectChange(LPCRECT lprcPosRect) override {
    if (lprcPosRect == nullptr) return E_POINTER;
    if (m_pOwner != nullptr && m_pOwner->m_inPlaceObject)
      m_pOwner->m_inPlaceObject->SetObjectRects(lprcPosRect, lprcPosRect);
    return S_OK;
  }

  // IOleInPlaceUIWindow
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }

  // IOleInPlaceFrame
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE says the keystroke was not used here, so the object goes on handling it.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  // Private, so the site can't be deleted directly or put on the stack; its life ends only through
  // Release.
  virtual ~CActiveXSite() = default;

  // Starts at one for the creator; m_site takes over that reference without another AddRef.
  LONG m_cRef = 1;
  CActiveXUI* m_pOwner;  // borrowed; null once detached
};

CActiveXUI::CActiveXUI() {}

CActiveXUI::~CActiveXUI() { ReleaseControl(); }

LPCTSTR CActiveXUI::GetClass() const { return _T("ActiveXUI"); }
LPVOID CActiveXUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("ActiveX"))) return static_cast<CActiveXUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

HWND CActiveXUI::GetHostWindow() const { return m_hwndHost.get(); }
bool CActiveXUI::IsDelayCreate() const { return m_bDelayCreate; }
void CActiveXUI::SetDelayCreate(bool bDelayCreate) { m_bDelayCreate = bDelayCreate; }
CLSID CActiveXUI::GetClisd() const { return m_clsid; }

// Hands out an interface of the live object, with a reference the caller must release. E_PENDING
// means no object exists now, whether creation is still waiting, has failed or was never asked
// for.
HRESULT CActiveXUI::GetControl(const IID iid, LPVOID* ppRet) {
  if (ppRet == nullptr) return E_POINTER;
  *ppRet = nullptr;
  if (!m_oleObject) return E_PENDING;
  return m_oleObject->QueryInterface(iid, ppRet);
}

bool CActiveXUI::CreateControl(LPCTSTR pstrCLSID) {
  CLSID clsid{};
  HRESULT hr = E_INVALIDARG;
  if (pstrCLSID != nullptr && *pstrCLSID != 0) {
    // A leading brace selects the textual class id form; any other text is looked up as a ProgID.
    hr = pstrCLSID[0] == L'{' ? ::CLSIDFromString(pstrCLSID, &clsid)
                              : ::CLSIDFromProgID(pstrCLSID, &clsid);
  }
  if (FAILED(hr)) {
    LogFailure(L"the class name does not parse", static_cast<DWORD>(hr));
    // A bad name also removes the object hosted so far and cancels a pending request, so no later
    // layout can revive the old class.
    ReleaseControl();
    m_bCreatePending = false;
    m_clsid = CLSID{};
    return false;
  }
  return CreateControl(clsid);
}

// Replaces any current object. True can also mean that the request was only stored, so callers
// needing the object must check GetControl.
bool CActiveXUI::CreateControl(const CLSID clsid) {
  ReleaseControl();
  m_clsid = clsid;
  m_bCreatePending = true;
  if (m_pManager == NULL || m_pManager->GetPaintWindow() == NULL) return true;
  const bool placed = m_rcItem.right > m_rcItem.left && m_rcItem.bottom > m_rcItem.top;
  // Delayed creation waits for a visible control with a real area. A rectangle of {0,0,0,0} leaves
  // the request pending, and a later SetPos tests it again.
  if (m_bDelayCreate && !(placed && IsVisible())) return true;
  return DoCreateControl();
}

bool CActiveXUI::DoCreateControl() {
  // Cleared before the attempt, so a failing class is tried once and not again on every layout
  // pass.
  m_bCreatePending = false;
  HWND parent = m_pManager != NULL ? m_pManager->GetPaintWindow() : NULL;
  if (parent == NULL) return false;
  const HINSTANCE instance = CPaintManagerUI::GetInstance();
  WNDCLASSEXW wc = {};
  if (!::GetClassInfoExW(instance, kHostClass, &wc)) {
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CActiveXUI::HostWndProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = kHostClass;
    // A class that is already registered under this name counts as success.
    if (::RegisterClassExW(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      LogFailure(L"the host window class could not be registered", ::GetLastError());
      return false;
    }
  }

  quenta::ComPtr<IOleObject> object;
  HRESULT hr = ::CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                  IID_IOleObject, object.receive_void());
  if (FAILED(hr)) {
    LogFailure(L"the object could not be made", static_cast<DWORD>(hr));
    return false;
  }
  const int w = std::max(0L, m_rcItem.right - m_rcItem.left);
  const int h = std::max(0L, m_rcItem.bottom - m_rcItem.top);
  // Created without WS_VISIBLE; PlaceHost shows it after activation. Passing this as the create
  // parameter lets HostWndProc find the control from WM_NCCREATE on.
  m_hwndHost.reset(::CreateWindowExW(0, kHostClass, L"",
                                     WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, m_rcItem.left,
                                     m_rcItem.top, w, h, parent, NULL, instance, this));
  if (!m_hwndHost) {
    LogFailure(L"the host window could not be made", ::GetLastError());
    return false;
  }
  *m_site.receive() = new CActiveXSite(this);
  // The site is set before initialisation and activation, since the object calls it for its window
  // and rectangles while DoVerb runs.
  hr = object->SetClientSite(m_site.get());
  if (SUCCEEDED(hr)) {
    quenta::ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(object->QueryInterface(IID_IPersistStreamInit, persist.receive_void())))
      persist->InitNew();
    // Ownership moves to the member before DoVerb, so if activation fails ReleaseControl can close
    // the object properly.
    m_oleObject = std::move(object);
    RECT rc = {0, 0, w, h};
    hr = m_oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site.get(), 0, m_hwndHost.get(),
                             &rc);
  }
  if (FAILED(hr)) {
    LogFailure(L"the object could not be activated in place", static_cast<DWORD>(hr));
    // The local still holds the object only if SetClientSite failed; ReleaseControl can't reach it
    // then, so the site is withdrawn here.
    if (object) object->SetClientSite(nullptr);
    ReleaseControl();
    return false;
  }
  // This interface is optional: without it the pointer stays empty and the code that uses it skips
  // its calls.
  m_oleObject->QueryInterface(IID_IOleInPlaceObject, m_inPlaceObject.receive_void());
  PlaceHost();
  return true;
}

// Can be called repeatedly, as each step runs only if its member is set. The object is deactivated
// and closed while the site still answers with a valid window. m_bCreatePending is left alone, so
// callers decide whether a rebuild follows.
void CActiveXUI::ReleaseControl() {
  if (m_inPlaceObject) {
    m_inPlaceObject->InPlaceDeactivate();
    m_inPlaceObject.reset();
  }
  if (m_oleObject) {
    m_oleObject->Close(OLECLOSE_NOSAVE);
    m_oleObject->SetClientSite(nullptr);
    m_oleObject.reset();
  }
  if (m_site) {
    // The object may still hold references to the site, so the owner pointer is cut before the
    // control drops its own.
    m_site->Detach();
    m_site.reset();
  }
  if (m_hwndHost) {
    ::SetWindowLongPtrW(m_hwndHost.get(), GWLP_USERDATA, 0);
    m_hwndHost.reset();
  }
}

// Applies the item rectangle to host and object. For an item of {10,20,110,70} the host goes to
// (10,20) sized 100 by 50, and the object gets {0,0,100,50}, relative to the host. An inverted
// rectangle is clamped to zero size and hides the host.
void CActiveXUI::PlaceHost() {
  if (!m_hwndHost) return;
  const int w = std::max(0L, m_rcItem.right - m_rcItem.left);
  const int h = std::max(0L, m_rcItem.bottom - m_rcItem.top);
  const bool show = IsVisible() && m_pManager != NULL && w > 0 && h > 0;
  // Read before SetWindowPos changes it. The style bit gives the host's own state, whereas
  // IsWindowVisible would also depend on its parents.
  const bool wasShown = (::GetWindowLongPtrW(m_hwndHost.get(), GWL_STYLE) & WS_VISIBLE) != 0;
  ::SetWindowPos(m_hwndHost.get(), NULL, m_rcItem.left, m_rcItem.top, w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  if (m_inPlaceObject) {
    RECT rc = {0, 0, w, h};
    m_inPlaceObject->SetObjectRects(&rc, &rc);
  }
  // Shown again (its page switched back) while the keyboard rests on the frame itself or on
  // the hidden object: the object gets it, so typing reaches it without a click.
  HWND focus = ::GetFocus();
  if (show && !wasShown && focus != NULL &&
      (focus == m_pManager->GetPaintWindow() || focus == m_hwndHost.get() ||
       ::IsChild(m_hwndHost.get(), focus))) {
    HWND object = ::GetWindow(m_hwndHost.get(), GW_CHILD);
    ::SetFocus(object != NULL ? object : m_hwndHost.get());
  }
}

LRESULT CALLBACK CActiveXUI::HostWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  } else if (uMsg == WM_DESTROY) {
    // Gone by itself (closed, or its parent went): the object goes with it.
    auto* owner = reinterpret_cast<CActiveXUI*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (owner != nullptr) {
      ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
      // The window is already being destroyed, so the handle is given up first; otherwise
      // ReleaseControl would try to destroy it again.
      owner->m_hwndHost.release();
      owner->ReleaseControl();
    }
  } else if (uMsg == WM_ERASEBKGND) {
    // Claims the background as erased, so nothing is painted beneath the object.
    return 1;
  }
  return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

void CActiveXUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  PlaceHost();
}

void CActiveXUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  PlaceHost();
}

void CActiveXUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // The base call comes first because the checks below and PlaceHost read m_rcItem.
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (m_bCreatePending && m_pManager != NULL && m_pManager->GetPaintWindow() != NULL) {
    const bool placed = m_rcItem.right > m_rcItem.left && m_rcItem.bottom > m_rcItem.top;
    if (!m_bDelayCreate || (placed && IsVisible())) DoCreateControl();
  }
  PlaceHost();
}

void CActiveXUI::DoInit() {
  CControlUI::DoInit();
  if (m_bCreatePending && !m_bDelayCreate) DoCreateControl();
}

void CActiveXUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  // The host is a child of the old manager's window: the object is made again in the new one.
  if (pManager != m_pManager && m_hwndHost) {
    // Must run before the base call, while m_pManager still names the old manager. The class id is
    // kept, and the pending flag lets a later DoInit or SetPos rebuild the object.
    ReleaseControl();
    m_bCreatePending = true;
  }
  CControlUI::SetManager(pManager, pParent, bInit);
  if (pParent == NULL && m_hwndHost) ::ShowWindow(m_hwndHost.get(), SW_HIDE);
}

void CActiveXUI::DoPaint(HDC hDC, const RECT& rcPaint) { CControlUI::DoPaint(hDC, rcPaint); }

void CActiveXUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("clsid"))) {
    // With a paint window present this may create at once using the current delay flag, so
    // delaycreate has to be set earlier to affect it. Without a window the flag is read later.
    CreateControl(pstrValue);
  } else if (attr::NameIs(pstrName, _T("delaycreate"))) {
    SetDelayCreate(attr::IsTrue(pstrValue));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

LRESULT CActiveXUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // The hosted object has its own window: nothing of the frame's input is for it.
  bHandled = false;
  return 0;
}

}  // namespace DuiLib
