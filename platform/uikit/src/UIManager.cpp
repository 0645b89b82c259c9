#include "platform/uikit/UIManager.h"

#include "foundation/core/scoped_handle.h"
#include "platform/uikit/UIResource.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/src/UIGdi.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace DuiLib {

namespace {

// Every live manager with a window, for TranslateMessage.
std::vector<CPaintManagerUI*>& Managers() {
  static std::vector<CPaintManagerUI*> managers;
  return managers;
}

std::vector<LPCREATECONTROL>& Plugins() {
  static std::vector<LPCREATECONTROL> plugins;
  return plugins;
}

bool IsSameOrBelow(CControlUI* pControl, CControlUI* pAncestor) {
  for (CControlUI* p = pControl; p != NULL; p = p->GetParent()) {
    if (p == pAncestor) return true;
  }
  return false;
}

template <class T>
void EraseValue(std::vector<T>& v, const T& value) {
  v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

HFONT ProvideFont(CPaintManagerUI* pManager, int iFont) {
  return pManager != NULL ? pManager->GetFont(iFont) : NULL;
}

struct ClassSearch {
  LPCTSTR pstrClass;
  int iIndex;
  std::vector<CControlUI*>* pFound;
};

}  // namespace

// ---------------------------------------------------------------- process-wide

HINSTANCE CPaintManagerUI::GetInstance() { return CResourceUI::GetInstance(); }
void CPaintManagerUI::SetInstance(HINSTANCE hInst) { CResourceUI::SetInstance(hInst); }
CDuiString CPaintManagerUI::GetInstancePath() { return CResourceUI::GetInstancePath(); }
HINSTANCE CPaintManagerUI::GetResourceDll() { return CResourceUI::GetResourceDll(); }
void CPaintManagerUI::SetResourceDll(HINSTANCE hInst) { CResourceUI::SetResourceDll(hInst); }
CDuiString CPaintManagerUI::GetResourcePath() { return CResourceUI::GetResourcePath(); }
void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath) { CResourceUI::SetResourcePath(pStrPath); }
void CPaintManagerUI::SetResourceZip(const void* pVoid, unsigned int len) {
  CResourceUI::SetResourceZip(pVoid, len);
}
void CPaintManagerUI::SetResourceZip(LPCTSTR pstrZip) { CResourceUI::SetResourceZip(pstrZip); }
void CPaintManagerUI::Term() { CResourceUI::Term(); }

const TImageInfo* CPaintManagerUI::GetImage(LPCTSTR bitmap) { return CResourceUI::GetImage(bitmap); }
const TImageInfo* CPaintManagerUI::GetImageEx(LPCTSTR bitmap, LPCTSTR type, DWORD mask) {
  return CResourceUI::GetImage(bitmap, type, mask);
}
const TImageInfo* CPaintManagerUI::AddImage(LPCTSTR bitmap, LPCTSTR type, DWORD mask) {
  return CResourceUI::GetImage(bitmap, type, mask);
}
bool CPaintManagerUI::RemoveImage(LPCTSTR bitmap, LPCTSTR type, DWORD mask) {
  return CResourceUI::RemoveImage(bitmap, type, mask);
}
void CPaintManagerUI::RemoveAllImages() { CResourceUI::RemoveAllImages(); }

int CPaintManagerUI::MessageLoop() {
  MSG msg = {};
  while (::GetMessage(&msg, NULL, 0, 0) > 0) {
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

bool CPaintManagerUI::TranslateMessage(const LPMSG pMsg) {
  if (pMsg->hwnd == NULL) return false;
  // Copy: a filter may create or destroy windows.
  std::vector<CPaintManagerUI*> managers = Managers();
  for (CPaintManagerUI* pm : managers) {
    if (std::find(Managers().begin(), Managers().end(), pm) == Managers().end()) continue;
    HWND hWnd = pm->GetPaintWindow();
    // The manager's own window or one of its native child windows.
    for (HWND h = pMsg->hwnd; h != NULL; h = ::GetParent(h)) {
      if (h == hWnd) {
        LRESULT lRes = 0;
        if (pm->PreMessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, lRes)) return true;
        break;
      }
      if ((::GetWindowLong(h, GWL_STYLE) & WS_CHILD) == 0) break;
    }
  }
  return false;
}

void CPaintManagerUI::AddPlugin(LPCREATECONTROL pfnCreate) {
  if (pfnCreate == NULL) return;
  auto& v = Plugins();
  if (std::find(v.begin(), v.end(), pfnCreate) == v.end()) v.push_back(pfnCreate);
}
void CPaintManagerUI::RemovePlugin(LPCREATECONTROL pfnCreate) { EraseValue(Plugins(), pfnCreate); }
const std::vector<LPCREATECONTROL>& CPaintManagerUI::GetPlugins() { return Plugins(); }

// ---------------------------------------------------------------- life

CPaintManagerUI::CPaintManagerUI() { CResourceUI::SetFontProvider(&ProvideFont); }

CPaintManagerUI::~CPaintManagerUI() {
  RemoveAllTimers();
  // Tear the tree down while every list still exists: controls report back as they go.
  CControlUI* root = m_pRoot;
  m_pRoot = nullptr;
  delete root;
  FlushDelayedCleanup();
  RemoveAllOptionGroups();
  ReleaseFonts();
  if (m_hDcPaint != NULL) ::ReleaseDC(m_hWndPaint, m_hDcPaint);
  EraseValue(Managers(), this);
}

void CPaintManagerUI::Init(HWND hWnd) {
  if (m_hWndPaint == hWnd) return;
  if (m_hDcPaint != NULL) ::ReleaseDC(m_hWndPaint, m_hDcPaint);
  m_hWndPaint = hWnd;
  m_hDcPaint = ::GetDC(hWnd);
  if (std::find(Managers().begin(), Managers().end(), this) == Managers().end()) {
    Managers().push_back(this);
  }
}

SIZE CPaintManagerUI::GetClientSize() const {
  RECT rc = {0, 0, 0, 0};
  if (m_hWndPaint != NULL) ::GetClientRect(m_hWndPaint, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
  m_szInitWindowSize = {cx, cy};
  if (m_pRoot == NULL && m_hWndPaint != NULL) {
    ::SetWindowPos(m_hWndPaint, NULL, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
}

void CPaintManagerUI::SetHSL(bool bUseHSL, short H, short S, short L) {
  m_bUseHSL = bUseHSL;
  m_H = H;
  m_S = S;
  m_L = L;
  if (m_pRoot != NULL) m_pRoot->Invalidate();
}

void CPaintManagerUI::GetHSL(short* H, short* S, short* L) const {
  *H = m_H;
  *S = m_S;
  *L = m_L;
}

void CPaintManagerUI::SetShadow(bool show, LPCTSTR image, int size, RECT corner) {
  m_shadow.SetImage(image);
  m_shadow.SetSize(size);
  m_shadow.SetShadowCorner(corner);
  m_shadow.ShowShadow(show);
}

// ---------------------------------------------------------------- painting

void CPaintManagerUI::Invalidate(RECT& rcItem) {
  if (m_hWndPaint != NULL) ::InvalidateRect(m_hWndPaint, &rcItem, FALSE);
}

void CPaintManagerUI::LayoutIfNeeded() {
  if (m_pRoot == NULL) return;
  if (!m_bUpdateNeeded && !m_pRoot->IsUpdateNeeded() && !m_bFirstLayout) return;
  m_bUpdateNeeded = false;
  RECT rc = {0, 0, 0, 0};
  if (m_hWndPaint != NULL) ::GetClientRect(m_hWndPaint, &rc);
  if (!::IsRectEmpty(&rc)) m_pRoot->SetPos(rc, true);
  if (m_bFirstLayout) {
    m_bFirstLayout = false;
    SendNotify(m_pRoot, _T("windowinit"), 0, 0, false);
  }
  if (m_bFocusNeeded) {
    m_bFocusNeeded = false;
    CControlUI* wanted = m_pFocusNeeded;
    m_pFocusNeeded = nullptr;
    if (wanted != NULL)
      SetFocus(wanted);
    else
      SetNextTabControl();
  }
}

void CPaintManagerUI::PaintTo(HDC hDC, const RECT& rcPaint) {
  LayoutIfNeeded();
  if (m_pRoot == NULL) return;
  m_pRoot->DoPaint(hDC, rcPaint);
  std::vector<CControlUI*> post = m_aPostPaintControls;
  for (CControlUI* p : post) p->DoPostPaint(hDC, rcPaint);
}

// Paints rcPaint of the tree through a 32-bpp buffer (alpha blending needs one), then copies
// it to hDC in one go so nothing flickers.
void CPaintManagerUI::DoLayoutAndPaint(HDC hDC, const RECT& rcPaint) {
  int w = rcPaint.right - rcPaint.left;
  int h = rcPaint.bottom - rcPaint.top;
  if (w <= 0 || h <= 0) return;
  LPBYTE bits = nullptr;
  quenta::ScopedGdiObject<HBITMAP> buffer(gdi::CreateDib32(w, h, &bits));
  gdi::MemoryDC mem(hDC);
  if (!buffer || mem.h == NULL) {
    PaintTo(hDC, rcPaint);  // no memory for a buffer: paint directly
    return;
  }
  {
    gdi::ScopedSelect select(mem.h, buffer.get());
    ::SetWindowOrgEx(mem.h, rcPaint.left, rcPaint.top, NULL);
    if (!m_bTransparent) {
      HBRUSH white = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
      ::FillRect(mem.h, &rcPaint, white);
    }
    PaintTo(mem.h, rcPaint);
    ::SetWindowOrgEx(mem.h, 0, 0, NULL);
    ::BitBlt(hDC, rcPaint.left, rcPaint.top, w, h, mem.h, 0, 0, SRCCOPY);
  }
}

void CPaintManagerUI::ApplyMinMaxInfo(MINMAXINFO* lpMMI) const {
  if (m_szMinWindow.cx > 0) lpMMI->ptMinTrackSize.x = m_szMinWindow.cx;
  if (m_szMinWindow.cy > 0) lpMMI->ptMinTrackSize.y = m_szMinWindow.cy;
  if (m_szMaxWindow.cx > 0) lpMMI->ptMaxTrackSize.x = m_szMaxWindow.cx;
  if (m_szMaxWindow.cy > 0) lpMMI->ptMaxTrackSize.y = m_szMaxWindow.cy;
}

// ---------------------------------------------------------------- colours and fonts

DWORD CPaintManagerUI::GetDefaultDisabledColor() const {
  if (!m_bDisabledColorSet && m_pParentResourcePM)
    return m_pParentResourcePM->GetDefaultDisabledColor();
  return m_dwDefaultDisabledColor;
}
DWORD CPaintManagerUI::GetDefaultFontColor() const {
  if (!m_bFontColorSet && m_pParentResourcePM) return m_pParentResourcePM->GetDefaultFontColor();
  return m_dwDefaultFontColor;
}
DWORD CPaintManagerUI::GetDefaultLinkFontColor() const { return m_dwDefaultLinkFontColor; }
DWORD CPaintManagerUI::GetDefaultLinkHoverFontColor() const {
  return m_dwDefaultLinkHoverFontColor;
}
DWORD CPaintManagerUI::GetDefaultSelectedBkColor() const { return m_dwDefaultSelectedBkColor; }

static void FillMetrics(HWND hWnd, TFontInfo* info) {
  HDC hdc = ::GetDC(hWnd);
  HGDIOBJ old = ::SelectObject(hdc, info->hFont);
  ::GetTextMetrics(hdc, &info->tm);
  ::SelectObject(hdc, old);
  ::ReleaseDC(hWnd, hdc);
}

static HFONT MakeFont(LPCTSTR face, int size, bool bold, bool underline, bool italic) {
  LOGFONT lf = {};
  ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONT), &lf);
  lstrcpyn(lf.lfFaceName, face, LF_FACESIZE);
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = -size;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfUnderline = underline ? TRUE : FALSE;
  lf.lfItalic = italic ? TRUE : FALSE;
  lf.lfQuality = CLEARTYPE_QUALITY;
  return ::CreateFontIndirect(&lf);
}

TFontInfo* CPaintManagerUI::GetDefaultFontInfo() {
  if (!m_bDefaultFontSet) {
    if (m_pParentResourcePM != NULL) return m_pParentResourcePM->GetDefaultFontInfo();
    if (m_DefaultFontInfo.hFont == NULL) {
      LOGFONT lf = {};
      ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONT), &lf);
      m_DefaultFontInfo.hFont = ::CreateFontIndirect(&lf);
      m_DefaultFontInfo.sFontName = lf.lfFaceName;
      m_DefaultFontInfo.iSize = -lf.lfHeight;
    }
  }
  if (m_DefaultFontInfo.tm.tmHeight == 0) FillMetrics(m_hWndPaint, &m_DefaultFontInfo);
  return &m_DefaultFontInfo;
}

void CPaintManagerUI::SetDefaultFont(LPCTSTR face, int nSize, bool bBold, bool bUnderline,
                                     bool bItalic) {
  HFONT hFont = MakeFont(face, nSize, bBold, bUnderline, bItalic);
  if (hFont == NULL) return;
  if (m_DefaultFontInfo.hFont != NULL) ::DeleteObject(m_DefaultFontInfo.hFont);
  m_DefaultFontInfo = TFontInfo();
  m_DefaultFontInfo.hFont = hFont;
  m_DefaultFontInfo.sFontName = face;
  m_DefaultFontInfo.iSize = nSize;
  m_DefaultFontInfo.bBold = bBold;
  m_DefaultFontInfo.bUnderline = bUnderline;
  m_DefaultFontInfo.bItalic = bItalic;
  FillMetrics(m_hWndPaint, &m_DefaultFontInfo);
  m_bDefaultFontSet = true;
}

int CPaintManagerUI::GetCustomFontCount() const { return static_cast<int>(m_aCustomFonts.size()); }

int CPaintManagerUI::AddFont(LPCTSTR face, int nSize, bool bBold, bool bUnderline, bool bItalic) {
  HFONT hFont = MakeFont(face, nSize, bBold, bUnderline, bItalic);
  if (hFont == NULL) return -1;
  TFontInfo* info = new TFontInfo();
  info->hFont = hFont;
  info->sFontName = face;
  info->iSize = nSize;
  info->bBold = bBold;
  info->bUnderline = bUnderline;
  info->bItalic = bItalic;
  FillMetrics(m_hWndPaint, info);
  m_aCustomFonts.push_back(info);
  return static_cast<int>(m_aCustomFonts.size()) - 1;
}

TFontInfo* CPaintManagerUI::GetFontInfo(int index) {
  if (index >= 0 && index < static_cast<int>(m_aCustomFonts.size())) return m_aCustomFonts[index];
  if (m_aCustomFonts.empty() && m_pParentResourcePM != NULL)
    return m_pParentResourcePM->GetFontInfo(index);
  return GetDefaultFontInfo();
}

HFONT CPaintManagerUI::GetFont(int index) { return GetFontInfo(index)->hFont; }

HFONT CPaintManagerUI::GetFont(LPCTSTR face, int nSize, bool bBold, bool bUnderline, bool bItalic) {
  for (TFontInfo* f : m_aCustomFonts) {
    if (f->sFontName == face && f->iSize == nSize && f->bBold == bBold &&
        f->bUnderline == bUnderline && f->bItalic == bItalic)
      return f->hFont;
  }
  if (m_pParentResourcePM)
    return m_pParentResourcePM->GetFont(face, nSize, bBold, bUnderline, bItalic);
  return NULL;
}

int CPaintManagerUI::GetFontIndex(HFONT hFont) {
  for (size_t i = 0; i < m_aCustomFonts.size(); ++i) {
    if (m_aCustomFonts[i]->hFont == hFont) return static_cast<int>(i);
  }
  return -1;
}

TFontInfo* CPaintManagerUI::GetFontInfo(HFONT hFont) {
  int i = GetFontIndex(hFont);
  return i >= 0 ? m_aCustomFonts[i] : GetDefaultFontInfo();
}

bool CPaintManagerUI::RemoveFont(HFONT hFont) {
  int i = GetFontIndex(hFont);
  if (i < 0) return false;
  ::DeleteObject(m_aCustomFonts[i]->hFont);
  delete m_aCustomFonts[i];
  m_aCustomFonts.erase(m_aCustomFonts.begin() + i);
  return true;
}

void CPaintManagerUI::RemoveAllFonts() {
  for (TFontInfo* f : m_aCustomFonts) {
    ::DeleteObject(f->hFont);
    delete f;
  }
  m_aCustomFonts.clear();
}

void CPaintManagerUI::ReleaseFonts() {
  RemoveAllFonts();
  if (m_DefaultFontInfo.hFont != NULL) ::DeleteObject(m_DefaultFontInfo.hFont);
  m_DefaultFontInfo.hFont = NULL;
}

// ---------------------------------------------------------------- defaults and styles

void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR name, LPCTSTR list) {
  for (auto& e : m_aDefaultAttrs) {
    if (_wcsicmp(e.first.c_str(), name) == 0) {
      e.second = list;
      return;
    }
  }
  m_aDefaultAttrs.emplace_back(name, list);
}

LPCTSTR CPaintManagerUI::GetDefaultAttributeList(LPCTSTR name) const {
  for (const auto& e : m_aDefaultAttrs) {
    if (_wcsicmp(e.first.c_str(), name) == 0) return e.second.c_str();
  }
  if (m_pParentResourcePM != NULL) return m_pParentResourcePM->GetDefaultAttributeList(name);
  return NULL;
}

bool CPaintManagerUI::RemoveDefaultAttributeList(LPCTSTR name) {
  for (auto it = m_aDefaultAttrs.begin(); it != m_aDefaultAttrs.end(); ++it) {
    if (_wcsicmp(it->first.c_str(), name) == 0) {
      m_aDefaultAttrs.erase(it);
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::RemoveAllDefaultAttributeList() { m_aDefaultAttrs.clear(); }

void CPaintManagerUI::AddStyle(LPCTSTR pName, LPCTSTR pStyle) {
  for (auto& e : m_aStyles) {
    if (e.first == pName) {
      e.second = pStyle;
      return;
    }
  }
  m_aStyles.emplace_back(pName, pStyle);
}

LPCTSTR CPaintManagerUI::GetStyle(LPCTSTR pName) const {
  for (const auto& e : m_aStyles) {
    if (e.first == pName) return e.second.c_str();
  }
  if (m_pParentResourcePM != NULL) return m_pParentResourcePM->GetStyle(pName);
  return NULL;
}

bool CPaintManagerUI::RemoveStyle(LPCTSTR pName) {
  for (auto it = m_aStyles.begin(); it != m_aStyles.end(); ++it) {
    if (it->first == pName) {
      m_aStyles.erase(it);
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::RemoveAllStyle() { m_aStyles.clear(); }

// ---------------------------------------------------------------- tree

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
  SetFocus(NULL, false);
  m_pEventKey = m_pEventHover = m_pEventClick = m_pFocusNeeded = nullptr;
  if (m_pRoot != NULL) {
    RemoveAllTimers();
    RemoveAllOptionGroups();
    CControlUI* old = m_pRoot;
    m_pRoot = nullptr;
    AddDelayedCleanup(old);
  }
  m_pRoot = pControl;
  m_bUpdateNeeded = true;
  m_bFirstLayout = true;
  m_bFocusNeeded = true;
  // The layout has set the shadow up by now.
  if (m_hWndPaint != NULL && m_shadow.IsShowShadow()) m_shadow.Create(this);
  // Focus cues as Windows shows them: hidden after a start by mouse, until the keyboard is used.
  if (m_hWndPaint != NULL) {
    ::SendMessage(m_hWndPaint, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
  }
  return InitControls(pControl);
}

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (pControl == NULL) return false;
  pControl->SetManager(this, pParent != NULL ? pParent : pControl->GetParent(), true);
  return true;
}

void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
  if (pControl == NULL) return;
  if (m_pEventKey && IsSameOrBelow(m_pEventKey, pControl)) m_pEventKey = nullptr;
  if (m_pEventHover && IsSameOrBelow(m_pEventHover, pControl)) m_pEventHover = nullptr;
  if (m_pEventClick && IsSameOrBelow(m_pEventClick, pControl)) m_pEventClick = nullptr;
  if (m_pFocus && IsSameOrBelow(m_pFocus, pControl)) m_pFocus = nullptr;
  if (m_pFocusNeeded && IsSameOrBelow(m_pFocusNeeded, pControl)) m_pFocusNeeded = nullptr;
  KillTimersOf(pControl, true);
  m_aPostPaintControls.erase(
      std::remove_if(m_aPostPaintControls.begin(), m_aPostPaintControls.end(),
                     [&](CControlUI* p) { return IsSameOrBelow(p, pControl); }),
      m_aPostPaintControls.end());
  m_aAsyncNotify.erase(std::remove_if(m_aAsyncNotify.begin(), m_aAsyncNotify.end(),
                                      [&](const TNotifyUI& n) {
                                        return n.pSender && IsSameOrBelow(n.pSender, pControl);
                                      }),
                       m_aAsyncNotify.end());
  for (auto& g : m_aOptionGroups) {
    CStdPtrArray* a = g.second;
    for (int i = a->GetSize() - 1; i >= 0; --i) {
      if (IsSameOrBelow(static_cast<CControlUI*>(a->GetAt(i)), pControl)) a->Remove(i);
    }
  }
}

bool CPaintManagerUI::AddOptionGroup(LPCTSTR name, CControlUI* pControl) {
  for (auto& g : m_aOptionGroups) {
    if (g.first == name) {
      if (g.second->Find(pControl) >= 0) return false;
      g.second->Add(pControl);
      return true;
    }
  }
  CStdPtrArray* a = new CStdPtrArray(6);
  a->Add(pControl);
  m_aOptionGroups.emplace_back(name, a);
  return true;
}

CStdPtrArray* CPaintManagerUI::GetOptionGroup(LPCTSTR name) {
  for (auto& g : m_aOptionGroups) {
    if (g.first == name) return g.second;
  }
  return NULL;
}

void CPaintManagerUI::RemoveOptionGroup(LPCTSTR name, CControlUI* pControl) {
  for (auto it = m_aOptionGroups.begin(); it != m_aOptionGroups.end(); ++it) {
    if (it->first != name) continue;
    int i = it->second->Find(pControl);
    if (i >= 0) it->second->Remove(i);
    if (it->second->IsEmpty()) {
      delete it->second;
      m_aOptionGroups.erase(it);
    }
    return;
  }
}

void CPaintManagerUI::RemoveAllOptionGroups() {
  for (auto& g : m_aOptionGroups) delete g.second;
  m_aOptionGroups.clear();
}

// ---------------------------------------------------------------- focus

void CPaintManagerUI::SetFocus(CControlUI* pControl, bool bFocusWnd) {
  if (bFocusWnd && pControl != NULL && m_hWndPaint != NULL && ::GetFocus() != m_hWndPaint) {
    ::SetFocus(m_hWndPaint);
  }
  if (pControl == m_pFocus) return;
  if (m_pFocus != NULL) {
    CControlUI* old = m_pFocus;
    m_pFocus = nullptr;
    TEventUI event;
    event.Type = UIEVENT_KILLFOCUS;
    event.pSender = pControl;
    event.dwTimestamp = ::GetTickCount();
    old->Event(event);
    SendNotify(old, _T("killfocus"));
  }
  if (pControl != NULL && pControl->GetManager() == this && pControl->IsVisible() &&
      pControl->IsEnabled()) {
    m_pFocus = pControl;
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = pControl;
    event.dwTimestamp = ::GetTickCount();
    pControl->Event(event);
    SendNotify(pControl, _T("setfocus"));
  }
}

void CPaintManagerUI::SetFocusNeeded(CControlUI* pControl) {
  if (m_hWndPaint != NULL) ::SetFocus(m_hWndPaint);
  if (pControl == NULL) return;
  if (m_pFocus != NULL) {
    SetFocus(NULL, false);
  }
  m_pFocusNeeded = pControl;
  m_bFocusNeeded = true;
  if (m_pRoot != NULL) m_pRoot->NeedUpdate();
}

CControlUI* CALLBACK CPaintManagerUI::__FindControlFromTab(CControlUI* pThis, LPVOID pData) {
  auto* list = static_cast<std::vector<CControlUI*>*>(pData);
  if ((pThis->GetControlFlags() & UIFLAG_TABSTOP) != 0 && pThis->IsKeyboardEnabled()) {
    list->push_back(pThis);
  }
  return NULL;
}

bool CPaintManagerUI::SetNextTabControl(bool bForward) {
  if (m_pRoot == NULL) return false;
  std::vector<CControlUI*> stops;
  m_pRoot->FindControl(__FindControlFromTab, &stops,
                       UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
  if (stops.empty()) return false;
  int n = static_cast<int>(stops.size());
  int cur = -1;
  for (int i = 0; i < n; ++i) {
    if (stops[i] == m_pFocus) cur = i;
  }
  int next;
  if (cur < 0)
    next = bForward ? 0 : n - 1;
  else
    next = bForward ? (cur + 1) % n : (cur - 1 + n) % n;
  SetFocus(stops[next]);
  return true;
}

// ---------------------------------------------------------------- timers

bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
  if (pControl == NULL || m_hWndPaint == NULL) return false;
  for (TimerInfo& t : m_aTimers) {
    if (t.pSender == pControl && t.nLocalID == nTimerID) {
      return ::SetTimer(m_hWndPaint, t.uWinTimer, uElapse, NULL) != 0;
    }
  }
  UINT_PTR id = m_uNextTimerId++;
  if (::SetTimer(m_hWndPaint, id, uElapse, NULL) == 0) return false;
  m_aTimers.push_back(TimerInfo{pControl, nTimerID, id});
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
  for (size_t i = 0; i < m_aTimers.size(); ++i) {
    if (m_aTimers[i].pSender == pControl && m_aTimers[i].nLocalID == nTimerID) {
      if (m_hWndPaint) ::KillTimer(m_hWndPaint, m_aTimers[i].uWinTimer);
      m_aTimers.erase(m_aTimers.begin() + i);
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::KillTimer(CControlUI* pControl) { KillTimersOf(pControl, false); }

void CPaintManagerUI::KillTimersOf(CControlUI* pControl, bool bBelowToo) {
  for (size_t i = 0; i < m_aTimers.size();) {
    CControlUI* sender = m_aTimers[i].pSender;
    if (sender == pControl || (bBelowToo && IsSameOrBelow(sender, pControl))) {
      if (m_hWndPaint) ::KillTimer(m_hWndPaint, m_aTimers[i].uWinTimer);
      m_aTimers.erase(m_aTimers.begin() + i);
    } else {
      ++i;
    }
  }
}

void CPaintManagerUI::RemoveAllTimers() {
  for (TimerInfo& t : m_aTimers) {
    if (m_hWndPaint) ::KillTimer(m_hWndPaint, t.uWinTimer);
  }
  m_aTimers.clear();
}

// ---------------------------------------------------------------- capture

void CPaintManagerUI::SetCapture() {
  ::SetCapture(m_hWndPaint);
  m_bMouseCapture = true;
}
void CPaintManagerUI::ReleaseCapture() {
  ::ReleaseCapture();
  m_bMouseCapture = false;
}
bool CPaintManagerUI::IsCaptured() const { return m_bMouseCapture; }

// ---------------------------------------------------------------- notices and filters

bool CPaintManagerUI::AddNotifier(INotifyUI* p) {
  if (p == NULL || std::find(m_aNotifiers.begin(), m_aNotifiers.end(), p) != m_aNotifiers.end())
    return false;
  m_aNotifiers.push_back(p);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* p) {
  auto it = std::find(m_aNotifiers.begin(), m_aNotifiers.end(), p);
  if (it == m_aNotifiers.end()) return false;
  m_aNotifiers.erase(it);
  return true;
}

void CPaintManagerUI::SendNotify(TNotifyUI& Msg, bool bAsync) {
  Msg.ptMouse = m_ptLastMousePos;
  Msg.dwTimestamp = ::GetTickCount();
  if (bAsync && m_hWndPaint != NULL) {
    m_aAsyncNotify.push_back(Msg);
    ::PostMessage(m_hWndPaint, UIMSG_ASYNC_NOTIFY, 0, 0);
    return;
  }
  if (Msg.pSender != NULL) {
    Msg.sVirtualWnd = Msg.pSender->GetVirtualWnd();
    // A delegate that returns false stops only the later delegates of this source.
    Msg.pSender->OnNotify(&Msg);
  }
  std::vector<INotifyUI*> notifiers = m_aNotifiers;
  for (INotifyUI* n : notifiers) {
    // A notifier removed by an earlier one is skipped.
    if (std::find(m_aNotifiers.begin(), m_aNotifiers.end(), n) == m_aNotifiers.end()) continue;
    n->Notify(Msg);
  }
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam,
                                 LPARAM lParam, bool bAsync) {
  TNotifyUI Msg;
  Msg.pSender = pControl;
  Msg.sType = pstrMessage;
  Msg.wParam = wParam;
  Msg.lParam = lParam;
  SendNotify(Msg, bAsync);
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* p) {
  if (p == NULL || std::find(m_aPreMessageFilters.begin(), m_aPreMessageFilters.end(), p) !=
                       m_aPreMessageFilters.end())
    return false;
  m_aPreMessageFilters.push_back(p);
  return true;
}
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* p) {
  auto it = std::find(m_aPreMessageFilters.begin(), m_aPreMessageFilters.end(), p);
  if (it == m_aPreMessageFilters.end()) return false;
  m_aPreMessageFilters.erase(it);
  return true;
}
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* p) {
  if (p == NULL ||
      std::find(m_aMessageFilters.begin(), m_aMessageFilters.end(), p) != m_aMessageFilters.end())
    return false;
  m_aMessageFilters.push_back(p);
  return true;
}
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* p) {
  auto it = std::find(m_aMessageFilters.begin(), m_aMessageFilters.end(), p);
  if (it == m_aMessageFilters.end()) return false;
  m_aMessageFilters.erase(it);
  return true;
}

int CPaintManagerUI::GetPostPaintCount() const {
  return static_cast<int>(m_aPostPaintControls.size());
}
bool CPaintManagerUI::AddPostPaint(CControlUI* p) {
  if (std::find(m_aPostPaintControls.begin(), m_aPostPaintControls.end(), p) !=
      m_aPostPaintControls.end())
    return false;
  m_aPostPaintControls.push_back(p);
  return true;
}
bool CPaintManagerUI::RemovePostPaint(CControlUI* p) {
  auto it = std::find(m_aPostPaintControls.begin(), m_aPostPaintControls.end(), p);
  if (it == m_aPostPaintControls.end()) return false;
  m_aPostPaintControls.erase(it);
  return true;
}
bool CPaintManagerUI::SetPostPaintIndex(CControlUI* p, int iIndex) {
  RemovePostPaint(p);
  if (iIndex < 0 || iIndex > static_cast<int>(m_aPostPaintControls.size())) return false;
  m_aPostPaintControls.insert(m_aPostPaintControls.begin() + iIndex, p);
  return true;
}

void CPaintManagerUI::AddDelayedCleanup(CControlUI* pControl) {
  if (pControl == NULL) return;
  ReapObjects(pControl);
  pControl->SetManager(this, NULL, false);
  m_aDelayedCleanup.push_back(pControl);
  if (m_hWndPaint != NULL) ::PostMessage(m_hWndPaint, UIMSG_DELAYED_CLEANUP, 0, 0);
}

void CPaintManagerUI::FlushDelayedCleanup() {
  while (!m_aDelayedCleanup.empty()) {
    std::vector<CControlUI*> items;
    items.swap(m_aDelayedCleanup);
    for (CControlUI* p : items) delete p;
  }
}

// ---------------------------------------------------------------- finding

CControlUI* CALLBACK CPaintManagerUI::__FindControlFromName(CControlUI* pThis, LPVOID pData) {
  LPCTSTR name = static_cast<LPCTSTR>(pData);
  return pThis->GetName() == name ? pThis : NULL;
}

CControlUI* CALLBACK CPaintManagerUI::__FindControlFromPoint(CControlUI* pThis, LPVOID pData) {
  LPPOINT pPoint = static_cast<LPPOINT>(pData);
  RECT rc = pThis->GetPos();
  return ::PtInRect(&rc, *pPoint) ? pThis : NULL;
}

CControlUI* CALLBACK CPaintManagerUI::__FindControlsFromClass(CControlUI* pThis, LPVOID pData) {
  auto* s = static_cast<ClassSearch*>(pData);
  if (_wcsicmp(pThis->GetClass(), s->pstrClass) != 0) return NULL;
  if (s->pFound != NULL) {
    s->pFound->push_back(pThis);
    return NULL;
  }
  return s->iIndex-- == 0 ? pThis : NULL;
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
  return FindSubControlByName(NULL, pstrName);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const { return FindSubControlByPoint(NULL, pt); }

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* pParent, POINT pt) const {
  if (pParent == NULL) pParent = m_pRoot;
  if (pParent == NULL) return NULL;
  return pParent->FindControl(__FindControlFromPoint, &pt,
                              UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

// Document order: a parent comes before its children, children in their order.
CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const {
  if (pstrName == NULL || *pstrName == 0) return NULL;
  if (pParent == NULL) pParent = m_pRoot;
  if (pParent == NULL) return NULL;
  return pParent->FindControl(__FindControlFromName, const_cast<LPTSTR>(pstrName),
                              UIFIND_ALL | UIFIND_ME_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass,
                                                   int iIndex) {
  if (pParent == NULL) pParent = m_pRoot;
  if (pParent == NULL) return NULL;
  ClassSearch s{pstrClass, iIndex, nullptr};
  return pParent->FindControl(__FindControlsFromClass, &s, UIFIND_ALL | UIFIND_ME_FIRST);
}

CStdPtrArray* CPaintManagerUI::FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass) {
  m_aFoundControls.clear();
  if (pParent == NULL) pParent = m_pRoot;
  static thread_local CStdPtrArray result;
  result.Empty();
  if (pParent == NULL) return &result;
  ClassSearch s{pstrClass, 0, &m_aFoundControls};
  pParent->FindControl(__FindControlsFromClass, &s, UIFIND_ALL | UIFIND_ME_FIRST);
  for (CControlUI* p : m_aFoundControls) result.Add(p);
  return &result;
}

// ---------------------------------------------------------------- tooltips

void CPaintManagerUI::ShowToolTip(CControlUI* pControl) {
  if (m_hWndPaint == NULL) return;
  m_sToolTipText = pControl->GetToolTip();
  if (m_sToolTipText.IsEmpty()) {
    HideToolTip();
    return;
  }
  TOOLINFO ti = {};
  ti.cbSize = sizeof(TOOLINFO);
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = m_hWndPaint;
  ti.uId = reinterpret_cast<UINT_PTR>(m_hWndPaint);
  ti.hinst = GetInstance();
  ti.lpszText = const_cast<LPTSTR>(m_sToolTipText.GetData());
  ti.rect = pControl->GetPos();
  if (m_hwndTooltip == NULL) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&icc);
    m_hwndTooltip = ::CreateWindowEx(
        0, TOOLTIPS_CLASS, NULL, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWndPaint, NULL, GetInstance(), NULL);
    if (m_hwndTooltip == NULL) return;
    ::SendMessage(m_hwndTooltip, TTM_SETMAXTIPWIDTH, 0, 400);
    ::SendMessage(m_hwndTooltip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  } else {
    ::SendMessage(m_hwndTooltip, TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti));
  }
  ::SendMessage(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

void CPaintManagerUI::HideToolTip() {
  if (m_hwndTooltip == NULL || !::IsWindow(m_hwndTooltip)) return;
  TOOLINFO ti = {};
  ti.cbSize = sizeof(TOOLINFO);
  ti.hwnd = m_hWndPaint;
  ti.uId = reinterpret_cast<UINT_PTR>(m_hWndPaint);
  ::SendMessage(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
}

// ---------------------------------------------------------------- messages

void CPaintManagerUI::FireEvent(CControlUI* pControl, int type, POINT pt, WPARAM wParam,
                                LPARAM lParam, TCHAR chKey) {
  if (pControl == NULL) return;
  TEventUI event;
  event.Type = type;
  event.pSender = pControl;
  event.ptMouse = pt;
  event.chKey = chKey;
  event.wParam = wParam;
  event.lParam = lParam;
  event.dwTimestamp = ::GetTickCount();
  WORD keys = 0;
  if (::GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (::GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  event.wKeyState = keys;
  pControl->Event(event);
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  std::vector<IMessageFilterUI*> filters = m_aPreMessageFilters;
  for (IMessageFilterUI* f : filters) {
    bool bHandled = false;
    LRESULT r = f->MessageHandler(uMsg, wParam, lParam, bHandled);
    if (bHandled) {
      lRes = r;
      return true;
    }
  }
  if (uMsg == WM_KEYDOWN && wParam == VK_TAB) {
    // Tab and Shift+Tab walk the tab stops in document order.
    if (m_pFocus != NULL && (m_pFocus->GetControlFlags() & UIFLAG_WANTRETURN) != 0 &&
        m_pFocus->GetInterface(_T("RichEdit")) != NULL)
      return false;
    ::SendMessage(m_hWndPaint, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetNextTabControl(::GetKeyState(VK_SHIFT) >= 0);
    return true;
  }
  return false;
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  if (m_hWndPaint == NULL) return false;
  // Before the filters: the shadow follows the frame whoever handles the message.
  m_shadow.OnFrameMessage(uMsg, wParam, lParam);
  ++m_nInMessage;
  bool handled = DispatchToControls(uMsg, wParam, lParam, lRes);
  // Controls removed while their own event ran go once the outermost message is over.
  if (--m_nInMessage == 0 && m_bCleanupPending) {
    m_bCleanupPending = false;
    FlushDelayedCleanup();
  }
  return handled;
}

bool CPaintManagerUI::DispatchToControls(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  std::vector<IMessageFilterUI*> filters = m_aMessageFilters;
  for (IMessageFilterUI* f : filters) {
    if (std::find(m_aMessageFilters.begin(), m_aMessageFilters.end(), f) == m_aMessageFilters.end())
      continue;
    bool bHandled = false;
    LRESULT r = f->MessageHandler(uMsg, wParam, lParam, bHandled);
    if (bHandled) {
      lRes = r;
      return true;
    }
  }

  switch (uMsg) {
    case UIMSG_DELAYED_CLEANUP:
      if (m_nInMessage > 1) {
        // Arrived inside another message of this window (a modal loop in a handler, say):
        // wait until that message is over.
        m_bCleanupPending = true;
      } else {
        FlushDelayedCleanup();
      }
      lRes = 0;
      return true;
    case UIMSG_ASYNC_NOTIFY: {
      std::vector<TNotifyUI> queued;
      queued.swap(m_aAsyncNotify);
      for (TNotifyUI& n : queued) SendNotify(n, false);
      lRes = 0;
      return true;
    }
    case WM_CLOSE: {
      // Hover and press states must not survive the window.
      POINT pt = m_ptLastMousePos;
      if (m_pEventHover != NULL) FireEvent(m_pEventHover, UIEVENT_MOUSELEAVE, pt, 0, 0);
      // Released away from every control: a press in progress never turns into a click.
      if (m_pEventClick != NULL)
        FireEvent(m_pEventClick, UIEVENT_BUTTONUP, POINT{-32768, -32768}, 0, 0);
      m_pEventHover = m_pEventClick = nullptr;
      SetFocus(NULL, false);
      break;
    }
    case WM_ERASEBKGND:
      lRes = 1;
      return true;
    case WM_PAINT: {
      LayoutIfNeeded();
      PAINTSTRUCT ps = {};
      HDC hdc = ::BeginPaint(m_hWndPaint, &ps);
      DoLayoutAndPaint(hdc, ps.rcPaint);
      ::EndPaint(m_hWndPaint, &ps);
      lRes = 0;
      return true;
    }
    case WM_PRINTCLIENT: {
      if (m_pRoot == NULL) break;
      RECT rc;
      ::GetClientRect(m_hWndPaint, &rc);
      LayoutIfNeeded();
      DoLayoutAndPaint(reinterpret_cast<HDC>(wParam), rc);
      lRes = 0;
      return true;
    }
    case WM_GETMINMAXINFO:
      ApplyMinMaxInfo(reinterpret_cast<LPMINMAXINFO>(lParam));
      break;
    case WM_SIZE: {
      if (m_pFocus != NULL)
        FireEvent(m_pFocus, UIEVENT_WINDOWSIZE, m_ptLastMousePos, wParam, lParam);
      if (m_pRoot != NULL) m_pRoot->NeedUpdate();
      m_bUpdateNeeded = true;
      break;
    }
    case WM_TIMER: {
      for (const TimerInfo& t : m_aTimers) {
        if (t.uWinTimer == wParam) {
          FireEvent(t.pSender, UIEVENT_TIMER, m_ptLastMousePos, t.nLocalID, lParam);
          lRes = 0;
          return true;
        }
      }
      // Not one of ours: the window's own timer.
      break;
    }
    case WM_MOUSEHOVER: {
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_bMouseTracking = false;
      CControlUI* pHover = FindControl(pt);
      if (pHover == NULL) break;
      FireEvent(pHover, UIEVENT_MOUSEHOVER, pt, wParam, lParam);
      ShowToolTip(pHover);
      break;
    }
    case WM_MOUSELEAVE: {
      HideToolTip();
      m_bMouseTracking = false;
      if (m_pEventHover != NULL) {
        CControlUI* old = m_pEventHover;
        m_pEventHover = nullptr;
        FireEvent(old, UIEVENT_MOUSELEAVE, m_ptLastMousePos, wParam, lParam);
      }
      break;
    }
    case WM_MOUSEMOVE: {
      if (!m_bMouseTracking) {
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWndPaint;
        tme.dwHoverTime = 400;
        ::TrackMouseEvent(&tme);
        m_bMouseTracking = true;
      }
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_ptLastMousePos = pt;
      CControlUI* pNewHover = FindControl(pt);
      if (pNewHover != NULL && pNewHover->GetManager() != this) break;
      if (pNewHover != m_pEventHover) {
        HideToolTip();
        CControlUI* old = m_pEventHover;
        m_pEventHover = pNewHover;
        if (old != NULL) FireEvent(old, UIEVENT_MOUSELEAVE, pt, wParam, lParam);
        if (pNewHover != NULL && m_pEventHover == pNewHover) {
          FireEvent(pNewHover, UIEVENT_MOUSEENTER, pt, wParam, lParam);
        }
      }
      if (m_pEventClick != NULL)
        FireEvent(m_pEventClick, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
      else if (m_pEventHover != NULL)
        FireEvent(m_pEventHover, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      ::SetFocus(m_hWndPaint);
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_ptLastMousePos = pt;
      CControlUI* pControl = FindControl(pt);
      if (pControl == NULL || pControl->GetManager() != this) break;
      m_pEventClick = pControl;
      pControl->SetFocus();
      SetCapture();
      // The focus change may have removed the control.
      if (m_pEventClick != NULL) {
        FireEvent(m_pEventClick, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, pt,
                  wParam, lParam);
      }
      break;
    }
    case WM_LBUTTONUP: {
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_ptLastMousePos = pt;
      if (m_bMouseCapture) ReleaseCapture();
      if (m_pEventClick == NULL) break;
      CControlUI* pClick = m_pEventClick;
      m_pEventClick = nullptr;
      FireEvent(pClick, UIEVENT_BUTTONUP, pt, wParam, lParam);
      break;
    }
    case WM_RBUTTONDOWN: {
      ::SetFocus(m_hWndPaint);
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_ptLastMousePos = pt;
      CControlUI* pControl = FindControl(pt);
      if (pControl == NULL || pControl->GetManager() != this) break;
      pControl->SetFocus();
      FireEvent(pControl, UIEVENT_RBUTTONDOWN, pt, wParam, lParam);
      break;
    }
    case WM_RBUTTONUP: {
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_ptLastMousePos = pt;
      CControlUI* pControl = FindControl(pt);
      if (pControl == NULL || pControl->GetManager() != this) break;
      FireEvent(pControl, UIEVENT_RBUTTONUP, pt, wParam, lParam);
      break;
    }
    case WM_CONTEXTMENU: {
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (pt.x == -1 && pt.y == -1) {
        pt = m_ptLastMousePos;
      } else {
        ::ScreenToClient(m_hWndPaint, &pt);
      }
      CControlUI* pControl = FindControl(pt);
      if (pControl == NULL || pControl->GetManager() != this) break;
      FireEvent(pControl, UIEVENT_CONTEXTMENU, pt, reinterpret_cast<WPARAM>(pControl), lParam);
      lRes = 0;
      return true;
    }
    case WM_MOUSEWHEEL: {
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ScreenToClient(m_hWndPaint, &pt);
      m_ptLastMousePos = pt;
      CControlUI* pControl = FindControl(pt);
      if (pControl == NULL || pControl->GetManager() != this) break;
      int zDelta = static_cast<short>(HIWORD(wParam));
      FireEvent(pControl, UIEVENT_SCROLLWHEEL, pt,
                MAKELPARAM(zDelta < 0 ? SB_LINEDOWN : SB_LINEUP, 0), lParam);
      // The wheel scrolls one control only.
      lRes = 0;
      return true;
    }
    case WM_CHAR: {
      if (m_pFocus == NULL) break;
      FireEvent(m_pFocus, UIEVENT_CHAR, m_ptLastMousePos, wParam, lParam,
                static_cast<TCHAR>(wParam));
      break;
    }
    case WM_UPDATEUISTATE:
      // The focus rectangle comes or goes with the cues; Windows keeps the state itself.
      if (m_pFocus != NULL) m_pFocus->Invalidate();
      break;
    case WM_KEYDOWN: {
      if (m_pFocus == NULL) break;
      m_pEventKey = m_pFocus;
      FireEvent(m_pFocus, UIEVENT_KEYDOWN, m_ptLastMousePos, wParam, lParam,
                static_cast<TCHAR>(wParam));
      break;
    }
    case WM_SYSKEYDOWN: {
      if (m_pFocus == NULL) break;
      FireEvent(m_pFocus, UIEVENT_SYSKEY, m_ptLastMousePos, wParam, lParam,
                static_cast<TCHAR>(wParam));
      break;
    }
    case WM_KEYUP: {
      if (m_pEventKey == NULL) break;
      CControlUI* p = m_pEventKey;
      m_pEventKey = nullptr;
      FireEvent(p, UIEVENT_KEYUP, m_ptLastMousePos, wParam, lParam, static_cast<TCHAR>(wParam));
      break;
    }
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT) break;
      if (m_bMouseCapture) {
        lRes = TRUE;
        return true;
      }
      POINT pt;
      ::GetCursorPos(&pt);
      ::ScreenToClient(m_hWndPaint, &pt);
      CControlUI* pControl = FindControl(pt);
      if (pControl == NULL || (pControl->GetControlFlags() & UIFLAG_SETCURSOR) == 0) break;
      FireEvent(pControl, UIEVENT_SETCURSOR, pt, wParam, lParam);
      lRes = TRUE;
      return true;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != m_hWndPaint) m_bMouseCapture = false;
      break;
    case WM_NOTIFY: {
      LPNMHDR lpNMHDR = reinterpret_cast<LPNMHDR>(lParam);
      if (lpNMHDR == NULL || lpNMHDR->hwndFrom == NULL || lpNMHDR->hwndFrom == m_hWndPaint) break;
      lRes = ::SendMessage(lpNMHDR->hwndFrom, OCM__BASE + uMsg, wParam, lParam);
      return true;
    }
    case WM_COMMAND: {
      if (lParam == 0) break;
      HWND hWndChild = reinterpret_cast<HWND>(lParam);
      if (hWndChild == m_hWndPaint) break;
      lRes = ::SendMessage(hWndChild, OCM__BASE + uMsg, wParam, lParam);
      return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      if (lParam == 0) break;
      HWND hWndChild = reinterpret_cast<HWND>(lParam);
      if (hWndChild == m_hWndPaint) break;
      lRes = ::SendMessage(hWndChild, OCM__BASE + uMsg, wParam, lParam);
      if (lRes != 0) return true;
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace DuiLib
