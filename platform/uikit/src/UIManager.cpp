// The paint manager: process-wide settings, fonts, defaults and styles, the control tree,
// layout and painting, timers, notices and the window-level messages. Input routing (mouse,
// keyboard, focus, tooltips, reflection) is in UIManagerInput.cpp.
#include "platform/uikit/UIManager.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "platform/uikit/UIRender.h"
#include "platform/uikit/UIResource.h"
#include "platform/uikit/src/UIAttrParse.h"
#include "platform/uikit/src/UIGdi.h"

namespace DuiLib {

namespace {

// Every live manager with a window, for TranslateMessage.
std::vector<CPaintManagerUI*>& Managers() {
  // Static inside the function, so the list is built on first use, whatever order other globals
  // are set up in.
  static std::vector<CPaintManagerUI*> managers;
  return managers;
}

// Process-wide list of create functions. AddPlugin is the only way in, so it holds no NULL and no
// duplicate.
std::vector<LPCREATECONTROL>& Plugins() {
  static std::vector<LPCREATECONTROL> plugins;
  return plugins;
}

// Walks up the parent links from pControl. A control counts as below itself, and a NULL pControl
// gives false. ReapObjects and KillTimersOf rely on this walk, so the parent links inside a
// subtree must still stand when they run.
bool IsSameOrBelow(CControlUI* pControl, CControlUI* pAncestor) {
  for (CControlUI* p = pControl; p != NULL; p = p->GetParent()) {
    if (p == pAncestor) return true;
  }
  return false;
}

// Removes every entry equal to value and keeps the order of the rest. A value that is not in the
// vector changes nothing.
template <class T>
void EraseValue(std::vector<T>& v, const T& value) {
  v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

// Registered with CResourceUI by the constructor, so that class can ask for a font by index
// without calling the manager itself. The font still belongs to the manager.
HFONT ProvideFont(CPaintManagerUI* pManager, int iFont) {
  return pManager != NULL ? pManager->GetFont(iFont) : NULL;
}

// Search state passed through FindControl as its LPVOID. With pFound set, every match is collected
// and iIndex is not looked at; with pFound NULL, iIndex counts down to the wanted match.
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

const TImageInfo* CPaintManagerUI::GetImage(LPCTSTR bitmap) {
  return CResourceUI::GetImage(bitmap);
}
const TImageInfo* CPaintManagerUI::GetImageEx(LPCTSTR bitmap, LPCTSTR type, DWORD mask) {
  return CResourceUI::GetImage(bitmap, type, mask);
}
// Does the same lookup as GetImageEx: both hand their three arguments to CResourceUI::GetImage.
const TImageInfo* CPaintManagerUI::AddImage(LPCTSTR bitmap, LPCTSTR type, DWORD mask) {
  return CResourceUI::GetImage(bitmap, type, mask);
}
bool CPaintManagerUI::RemoveImage(LPCTSTR bitmap, LPCTSTR type, DWORD mask) {
  return CResourceUI::RemoveImage(bitmap, type, mask);
}
void CPaintManagerUI::RemoveAllImages() { CResourceUI::RemoveAllImages(); }

int CPaintManagerUI::MessageLoop() {
  MSG msg = {};
  // GetMessage returns 0 for WM_QUIT and -1 on an error, so testing for more than 0 ends the loop
  // in both cases. Testing for non-zero would spin on an error.
  while (::GetMessage(&msg, NULL, 0, 0) > 0) {
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

// Offers a message to the managers before it is dispatched. True means a PreMessageHandler
// consumed it, and MessageLoop then neither translates nor dispatches it. Thread messages, which
// have no window, are refused at once.
bool CPaintManagerUI::TranslateMessage(const LPMSG pMsg) {
  if (pMsg->hwnd == NULL) return false;
  // Copy: a filter may create or destroy windows.
  std::vector<CPaintManagerUI*> managers = Managers();
  for (CPaintManagerUI* pm : managers) {
    // The copy may hold a manager that an earlier handler destroyed, so the pointer is looked up
    // in the live list before it is used.
    if (std::find(Managers().begin(), Managers().end(), pm) == Managers().end()) continue;
    HWND hWnd = pm->GetPaintWindow();
    // The manager's own window or one of its native child windows.
    for (HWND h = pMsg->hwnd; h != NULL; h = ::GetParent(h)) {
      if (h == hWnd) {
        LRESULT lRes = 0;
        if (pm->PreMessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, lRes)) return true;
        break;
      }
      // GetParent returns the owner for a popup window. Stopping at the first window without
      // WS_CHILD keeps a popup's messages from being offered to the manager of its owner.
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

// The order matters: timers go first, then the tree, then the controls queued for cleanup, and the
// fonts only after every control that might use them.
CPaintManagerUI::~CPaintManagerUI() {
  RemoveAllTimers();
  // Tear the tree down while every list still exists: controls report back as they go.
  std::unique_ptr<CControlUI> root(m_pRoot);
  // Cleared before the delete, so that a control calling back during its destruction finds no root
  // instead of a half-destroyed one.
  m_pRoot = nullptr;
  root.reset();
  // Frees what was waiting already and whatever the tree queued while it was going down.
  FlushDelayedCleanup();
  RemoveAllOptionGroups();
  ReleaseFonts();
  // Leaves the live list, which is what makes TranslateMessage skip this manager if it was
  // destroyed during that loop.
  EraseValue(Managers(), this);
}

void CPaintManagerUI::Init(HWND hWnd) {
  // A second call with the same window changes nothing, so the thread binding and the DC are kept.
  if (m_hWndPaint == hWnd) return;
  // The window's thread owns the manager from here on.
  m_ownerThread.Rebind();
  // The DC of the former window is given up before m_hWndPaint changes to the new one.
  m_paintDc.reset();
  m_hWndPaint = hWnd;
  m_paintDc.reset(::GetDC(hWnd));
  // A manager moved from one window to another is already listed; a second entry would offer it
  // each message twice.
  if (std::find(Managers().begin(), Managers().end(), this) == Managers().end()) {
    Managers().push_back(this);
  }
}

// Without a window the size is 0 by 0.
SIZE CPaintManagerUI::GetClientSize() const {
  RECT rc = {0, 0, 0, 0};
  if (m_hWndPaint != NULL) ::GetClientRect(m_hWndPaint, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// The size is always remembered, but the window is resized only while no tree is attached. A later
// call does not change the size of a window already showing a dialog.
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
  // FALSE asks for no background erase; DoLayoutAndPaint fills the background itself.
  if (m_hWndPaint != NULL) ::InvalidateRect(m_hWndPaint, &rcItem, FALSE);
}

void CPaintManagerUI::LayoutIfNeeded() {
  // Layout belongs to the thread that Init bound the manager to.
  QUENTA_CHECK_OWNER_THREAD(m_ownerThread);
  if (m_pRoot == NULL) return;
  // Makes repeated calls cheap: WM_PAINT calls this directly and PaintTo calls it again, and the
  // second call normally stops here.
  if (!m_bUpdateNeeded && !m_pRoot->IsUpdateNeeded() && !m_bFirstLayout) return;
  // Cleared before SetPos, so that a request made during the layout stays set for the next pass
  // instead of being wiped afterwards.
  m_bUpdateNeeded = false;
  RECT rc = {0, 0, 0, 0};
  if (m_hWndPaint != NULL) ::GetClientRect(m_hWndPaint, &rc);
  // A minimised window has an empty client area. The controls then keep their positions, and the
  // WM_SIZE sent on restoring sets the flag again.
  if (!::IsRectEmpty(&rc)) m_pRoot->SetPos(rc, true);
  if (m_bFirstLayout) {
    // Cleared before the notice is sent, so a handler that leads back into layout does not cause a
    // second "windowinit". The notice goes out once for each attached tree, after the first SetPos
    // and even when the client area was empty.
    m_bFirstLayout = false;
    SendNotify(m_pRoot, _T("windowinit"), 0, 0, false);
  }
  if (m_bFocusNeeded) {
    // Both fields are taken and cleared before focus moves, so a nested layout does not repeat the
    // step. A NULL wanted control, as AttachDialog leaves it, means focus goes to the next tab
    // control.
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
  // Post painters draw after the whole tree and so appear on top of it, in list order. The copy
  // lets one of them change the list without upsetting the loop.
  std::vector<CControlUI*> post = m_aPostPaintControls;
  for (CControlUI* p : post) p->DoPostPaint(hDC, rcPaint);
}

// Paints rcPaint of the tree through a 32-bpp buffer (alpha blending needs one), then copies
// it to hDC in one go so nothing flickers.
CPaintManagerUI::PaintBuffer::~PaintBuffer() {
  // A bitmap cannot be deleted while it is selected into a DC, so the DC's first bitmap is put
  // back before the DC goes and the bitmap member is destroyed.
  if (dc == nullptr) return;
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
}

// Makes sure the buffer is at least width by height and keeps it between paints. False means that
// no buffer of that size could be made.
bool CPaintManagerUI::PaintBuffer::Fit(int width, int height) {
  if (dc != nullptr && width <= cx && height <= cy) return true;
  if (dc == nullptr) {
    dc = ::CreateCompatibleDC(nullptr);
    if (dc == nullptr) return false;
  }
  // Each side only grows. With an 800 by 100 buffer and a request for 200 by 300, the new one is
  // 800 by 300, so alternating wide and tall paints soon stop allocating.
  const int w = std::max(width, cx), h = std::max(height, cy);
  LPBYTE bits = nullptr;
  quenta::ScopedGdiObject<HBITMAP> made(gdi::CreateDib32(w, h, &bits));
  // Nothing has been replaced yet: on failure an existing smaller bitmap stays selected, with cx
  // and cy still matching it.
  if (!made) return false;
  const HGDIOBJ previous = ::SelectObject(dc, made.get());
  if (bitmap) {
    bitmap.reset();  // no longer selected: the new one took its place
  } else {
    // The first SelectObject returns the bitmap the DC was created with. It is kept for the
    // destructor; later calls return our own former bitmap, which must not overwrite it.
    old = previous;
  }
  bitmap = std::move(made);
  cx = w;
  cy = h;
  return true;
}

// Only the rectangle to paint is buffered, with its top left corner at the buffer's origin. For
// rcPaint from (100,50) to (300,150) the buffer needs 200 by 100, and the window origin set below
// makes client point (100,50) land on buffer pixel (0,0).
void CPaintManagerUI::DoLayoutAndPaint(HDC hDC, const RECT& rcPaint) {
  int w = rcPaint.right - rcPaint.left;
  int h = rcPaint.bottom - rcPaint.top;
  if (w <= 0 || h <= 0) return;
  if (!m_paintBuffer.Fit(w, h)) {
    PaintTo(hDC, rcPaint);  // no memory for a buffer: paint directly
    return;
  }
  // The buffer may be larger than this paint and still holds older pixels outside it, so only w by
  // h is filled, drawn and copied.
  const HDC mem = m_paintBuffer.dc;
  // Whatever a paint leaves set on the kept DC goes with it.
  const int saved = ::SaveDC(mem);
  ::SetWindowOrgEx(mem, rcPaint.left, rcPaint.top, NULL);
  // A transparent window starts from clear pixels, as a new buffer did.
  ::FillRect(mem, &rcPaint,
             static_cast<HBRUSH>(::GetStockObject(m_bTransparent ? BLACK_BRUSH : WHITE_BRUSH)));
  // Controls draw in client coordinates. RestoreDC then undoes the shifted origin, which is why
  // BitBlt reads from (0,0).
  PaintTo(mem, rcPaint);
  ::RestoreDC(mem, saved);
  ::BitBlt(hDC, rcPaint.left, rcPaint.top, w, h, mem, 0, 0, SRCCOPY);
}

// A limit of 0 or less means none, and each axis is judged alone. A minimum of 300 by 0 limits the
// width and leaves the height as Windows filled it in.
void CPaintManagerUI::ApplyMinMaxInfo(MINMAXINFO* lpMMI) const {
  if (m_szMinWindow.cx > 0) lpMMI->ptMinTrackSize.x = m_szMinWindow.cx;
  if (m_szMinWindow.cy > 0) lpMMI->ptMinTrackSize.y = m_szMinWindow.cy;
  if (m_szMaxWindow.cx > 0) lpMMI->ptMaxTrackSize.x = m_szMaxWindow.cx;
  if (m_szMaxWindow.cy > 0) lpMMI->ptMaxTrackSize.y = m_szMaxWindow.cy;
}

// ---------------------------------------------------------------- colours and fonts

DWORD CPaintManagerUI::GetDefaultDisabledColor() const {
  // A colour set on this manager wins; otherwise the parent resource manager is asked, which may
  // ask its own parent. The built-in value is used only at the end of that chain.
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

// Fills info->tm for the font. A NULL hWnd gives the screen DC, so this also works before Init. If
// no DC can be had, tm stays as it was.
static void FillMetrics(HWND hWnd, TFontInfo* info) {
  quenta::ScopedWindowDC hdc(::GetDC(hWnd));
  if (!hdc) return;
  gdi::ScopedSelect select(hdc.get(), info->hFont);
  ::GetTextMetrics(hdc.get(), &info->tm);
}

// Starts from the system GUI font, so the LOGFONT fields not set here keep its values. The caller
// owns the returned font, which is NULL on failure.
static HFONT MakeFont(LPCTSTR face, int size, bool bold, bool underline, bool italic) {
  LOGFONT lf = {};
  ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONT), &lf);
  // Cuts a longer name to LF_FACESIZE - 1 characters and always ends it with a zero.
  lstrcpyn(lf.lfFaceName, face, LF_FACESIZE);
  lf.lfCharSet = DEFAULT_CHARSET;
  // A negative height asks for the character height without internal leading: size 12 becomes -12.
  // A positive 12 would be read as the full cell height and give smaller letters.
  lf.lfHeight = -size;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfUnderline = underline ? TRUE : FALSE;
  lf.lfItalic = italic ? TRUE : FALSE;
  lf.lfQuality = CLEARTYPE_QUALITY;
  return ::CreateFontIndirect(&lf);
}

// Returns the font set here, else the parent's, else one built from the system GUI font on first
// need. The result points into the manager that supplied it and is not the caller's to free.
TFontInfo* CPaintManagerUI::GetDefaultFontInfo() {
  if (!m_bDefaultFontSet) {
    if (m_pParentResourcePM != NULL) return m_pParentResourcePM->GetDefaultFontInfo();
    if (m_DefaultFontInfo.hFont == NULL) {
      LOGFONT lf = {};
      ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONT), &lf);
      m_defaultFont.reset(::CreateFontIndirect(&lf));
      m_DefaultFontInfo.hFont = m_defaultFont.get();
      m_DefaultFontInfo.sFontName = lf.lfFaceName;
      // Turns the LOGFONT height back into the size used by this class, the reverse of MakeFont:
      // an lfHeight of -11 gives a size of 11.
      m_DefaultFontInfo.iSize = -lf.lfHeight;
    }
  }
  // A zero height means the metrics were never read, perhaps because no DC was available, so they
  // are tried again here.
  if (m_DefaultFontInfo.tm.tmHeight == 0) FillMetrics(m_hWndPaint, &m_DefaultFontInfo);
  return &m_DefaultFontInfo;
}

// Builds the font and its description together, so that info.hFont is the handle the same object
// owns. Returns nullptr when Windows cannot create the font; nothing is stored by then.
std::unique_ptr<CPaintManagerUI::OwnedFont> CPaintManagerUI::MakeOwnedFont(HWND hWnd, LPCTSTR face,
                                                                           int size, bool bold,
                                                                           bool underline,
                                                                           bool italic) {
  quenta::ScopedGdiObject<HFONT> hFont(MakeFont(face, size, bold, underline, italic));
  if (!hFont) return nullptr;
  auto owned = std::make_unique<OwnedFont>();
  owned->font = std::move(hFont);
  TFontInfo& info = owned->info;
  info.hFont = owned->font.get();
  // Keeps the name as it was asked for, not as MakeFont may have cut it, because GetFont compares
  // against this text.
  info.sFontName = face;
  info.iSize = size;
  info.bBold = bold;
  info.bUnderline = underline;
  info.bItalic = italic;
  FillMetrics(hWnd, &info);
  return owned;
}

void CPaintManagerUI::SetDefaultFont(LPCTSTR face, int nSize, bool bBold, bool bUnderline,
                                     bool bItalic) {
  std::unique_ptr<OwnedFont> made =
      MakeOwnedFont(m_hWndPaint, face, nSize, bBold, bUnderline, bItalic);
  // On failure the former default font stays in use.
  if (!made) return;
  m_defaultFont = std::move(made->font);
  // The handle in info stays valid after the move, since m_defaultFont now owns that same font.
  m_DefaultFontInfo = made->info;
  m_bDefaultFontSet = true;
}

int CPaintManagerUI::GetCustomFontCount() const { return static_cast<int>(m_aCustomFonts.size()); }

// Returns the index of the new font, or -1 on failure. It does not look for an equal font, so
// adding the same one twice gives two indexes; call GetFont with the same values first to reuse
// one.
int CPaintManagerUI::AddFont(LPCTSTR face, int nSize, bool bBold, bool bUnderline, bool bItalic) {
  std::unique_ptr<OwnedFont> made =
      MakeOwnedFont(m_hWndPaint, face, nSize, bBold, bUnderline, bItalic);
  if (!made) return -1;
  m_aCustomFonts.push_back(std::move(made));
  return static_cast<int>(m_aCustomFonts.size()) - 1;
}

// An index in range gives the custom font. Otherwise the parent is asked only if this manager has
// no fonts of its own. With two fonts here, index 5 or -1 gives the default font, not the parent's
// font 5.
TFontInfo* CPaintManagerUI::GetFontInfo(int index) {
  if (index >= 0 && index < static_cast<int>(m_aCustomFonts.size()))
    return &m_aCustomFonts[index]->info;
  if (m_aCustomFonts.empty() && m_pParentResourcePM != NULL)
    return m_pParentResourcePM->GetFontInfo(index);
  return GetDefaultFontInfo();
}

HFONT CPaintManagerUI::GetFont(int index) { return GetFontInfo(index)->hFont; }

// Finds an existing font with exactly these values, here and then up the parent chain. It creates
// nothing: NULL means no match.
HFONT CPaintManagerUI::GetFont(LPCTSTR face, int nSize, bool bBold, bool bUnderline, bool bItalic) {
  for (const auto& owned : m_aCustomFonts) {
    const TFontInfo* f = &owned->info;
    if (f->sFontName == face && f->iSize == nSize && f->bBold == bBold &&
        f->bUnderline == bUnderline && f->bItalic == bItalic)
      return f->hFont;
  }
  if (m_pParentResourcePM)
    return m_pParentResourcePM->GetFont(face, nSize, bBold, bUnderline, bItalic);
  return NULL;
}

// Searches this manager's custom fonts only, so the default font and a parent's fonts give -1.
int CPaintManagerUI::GetFontIndex(HFONT hFont) {
  for (size_t i = 0; i < m_aCustomFonts.size(); ++i) {
    if (m_aCustomFonts[i]->info.hFont == hFont) return static_cast<int>(i);
  }
  return -1;
}

TFontInfo* CPaintManagerUI::GetFontInfo(HFONT hFont) {
  int i = GetFontIndex(hFont);
  return i >= 0 ? &m_aCustomFonts[i]->info : GetDefaultFontInfo();
}

// Removes a custom font of this manager only and destroys it, so no control or DC should still be
// using the handle.
bool CPaintManagerUI::RemoveFont(HFONT hFont) {
  int i = GetFontIndex(hFont);
  if (i < 0) return false;
  // Later fonts move down one index: after removing font 1 of 0 to 3, the former font 2 answers to
  // index 1. Their TFontInfo pointers stay good, because each font is its own heap object.
  m_aCustomFonts.erase(m_aCustomFonts.begin() + i);
  return true;
}

void CPaintManagerUI::RemoveAllFonts() { m_aCustomFonts.clear(); }

// The handle in m_DefaultFontInfo is cleared together with its owner, so it does not go on naming
// a destroyed font.
void CPaintManagerUI::ReleaseFonts() {
  RemoveAllFonts();
  m_defaultFont.reset();
  m_DefaultFontInfo.hFont = NULL;
}

// ---------------------------------------------------------------- defaults and styles

void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR name, LPCTSTR list) {
  // A name already present has its list replaced, so each name occurs once and lookups may stop at
  // the first match.
  for (auto& e : m_aDefaultAttrs) {
    if (attr::NameIs(e.first.c_str(), name)) {
      e.second = list;
      return;
    }
  }
  m_aDefaultAttrs.emplace_back(name, list);
}

// An entry here hides the parent's entry of the same name as a whole; the two lists are not
// merged. The text belongs to the manager, so copy it if the defaults may change while it is in
// use.
LPCTSTR CPaintManagerUI::GetDefaultAttributeList(LPCTSTR name) const {
  for (const auto& e : m_aDefaultAttrs) {
    if (attr::NameIs(e.first.c_str(), name)) return e.second.c_str();
  }
  if (m_pParentResourcePM != NULL) return m_pParentResourcePM->GetDefaultAttributeList(name);
  return NULL;
}

bool CPaintManagerUI::RemoveDefaultAttributeList(LPCTSTR name) {
  for (auto it = m_aDefaultAttrs.begin(); it != m_aDefaultAttrs.end(); ++it) {
    if (attr::NameIs(it->first.c_str(), name)) {
      m_aDefaultAttrs.erase(it);
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::RemoveAllDefaultAttributeList() { m_aDefaultAttrs.clear(); }

// Adds the style or replaces the one of that name. Names are compared with ==, unlike the default
// attribute lists, which use attr::NameIs.
void CPaintManagerUI::AddStyle(LPCTSTR pName, LPCTSTR pStyle) {
  for (auto& e : m_aStyles) {
    if (e.first == pName) {
      e.second = pStyle;
      return;
    }
  }
  m_aStyles.emplace_back(pName, pStyle);
}

// Falls back to the parent only when the name is missing here; NULL means that no manager in the
// chain has it. The text is valid until the styles change.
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
  // Focus is dropped first, while the old tree is still the root. A NULL pControl still detaches
  // the old tree; the result is then false.
  SetFocus(NULL, false);
  m_pEventKey = m_pEventHover = m_pEventClick = m_pFocusNeeded = nullptr;
  if (m_pRoot != NULL) {
    // Clears all timers and groups, including those of controls outside the old tree, so the new
    // dialog starts without any.
    RemoveAllTimers();
    RemoveAllOptionGroups();
    CControlUI* old = m_pRoot;
    // The old tree is queued instead of deleted, since this call may come from a handler of one of
    // its own controls.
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

// Joins a control and what is below it to this manager. Without a pParent the control keeps the
// parent it already has. Only a NULL control gives false.
bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (pControl == NULL) return false;
  pControl->SetManager(this, pParent != NULL ? pParent : pControl->GetParent(), true);
  return true;
}

// Makes the manager forget a control and everything below it: event and focus pointers, timers,
// post paints, queued notices and group entries. Call it while the subtree's parent links are
// intact, or its descendants are not recognised.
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
    CStdPtrArray* a = g.second.get();
    // Runs backwards because Remove shifts the later items down. A group left empty stays in the
    // list here, unlike in RemoveOptionGroup.
    for (int i = a->GetSize() - 1; i >= 0; --i) {
      if (IsSameOrBelow(static_cast<CControlUI*>(a->GetAt(i)), pControl)) a->Remove(i);
    }
  }
}

// Creates the group with its first member. False means that the control is already in it; a
// control is never listed twice in one group.
bool CPaintManagerUI::AddOptionGroup(LPCTSTR name, CControlUI* pControl) {
  for (auto& g : m_aOptionGroups) {
    if (g.first == name) {
      if (g.second->Find(pControl) >= 0) return false;
      g.second->Add(pControl);
      return true;
    }
  }
  auto a = std::make_unique<CStdPtrArray>(6);
  a->Add(pControl);
  m_aOptionGroups.emplace_back(name, std::move(a));
  return true;
}

// NULL means that there is no such group. The array belongs to the manager, and removing the last
// member through RemoveOptionGroup destroys it.
CStdPtrArray* CPaintManagerUI::GetOptionGroup(LPCTSTR name) {
  for (auto& g : m_aOptionGroups) {
    if (g.first == name) return g.second.get();
  }
  return NULL;
}

// An unknown name or a control that is not a member is ignored.
void CPaintManagerUI::RemoveOptionGroup(LPCTSTR name, CControlUI* pControl) {
  for (auto it = m_aOptionGroups.begin(); it != m_aOptionGroups.end(); ++it) {
    if (it->first != name) continue;
    int i = it->second->Find(pControl);
    if (i >= 0) it->second->Remove(i);
    // The erase invalidates the iterator; the return below follows at once, so the loop does not
    // use it again.
    if (it->second->IsEmpty()) m_aOptionGroups.erase(it);
    return;
  }
}

void CPaintManagerUI::RemoveAllOptionGroups() { m_aOptionGroups.clear(); }

// ---------------------------------------------------------------- timers

bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
  if (pControl == NULL || m_hWndPaint == NULL) return false;
  // Setting a timer that exists keeps its entry and Windows id and only restarts it with the new
  // interval.
  for (TimerInfo& t : m_aTimers) {
    if (t.pSender == pControl && t.nLocalID == nTimerID) {
      return ::SetTimer(m_hWndPaint, t.uWinTimer, uElapse, NULL) != 0;
    }
  }
  // Controls choose their own timer ids, so two may both use 1. Each pair of control and id gets a
  // separate window timer id, which WM_TIMER maps back.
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

// Stops the control's timers and, with bBelowToo, those of its descendants. After an erase the
// index stays put, because the next entry has moved into its place.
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

// Without a window there is nothing to tell Windows, but the entries are dropped all the same.
void CPaintManagerUI::RemoveAllTimers() {
  for (TimerInfo& t : m_aTimers) {
    if (m_hWndPaint) ::KillTimer(m_hWndPaint, t.uWinTimer);
  }
  m_aTimers.clear();
}

// ---------------------------------------------------------------- notices and filters

bool CPaintManagerUI::AddNotifier(INotifyUI* p) {
  if (p == NULL || std::find(m_aNotifiers.begin(), m_aNotifiers.end(), p) != m_aNotifiers.end())
    return false;
  // Only the pointer is stored. The notifier must be removed before it is destroyed.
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
  // Set again on each pass, so a queued notice reaches its receivers with the mouse position and
  // time of its delivery, not of its posting. The caller's Msg is changed too.
  Msg.ptMouse = m_ptLastMousePos;
  Msg.dwTimestamp = ::GetTickCount();
  // Without a window no message could wake the queue, so an asynchronous notice is then delivered
  // at once.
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

// Adds a filter once and refuses NULL. The filter is not owned and must be removed before it is
// destroyed.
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
// These filters see each window message in DispatchToControls, in the order they were added and
// before any control does.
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
// The index counts positions after p has been taken out. With three entries including p, valid
// indexes are 0 to 2, and 2 puts p last, to be drawn on top.
bool CPaintManagerUI::SetPostPaintIndex(CControlUI* p, int iIndex) {
  RemovePostPaint(p);
  if (iIndex < 0 || iIndex > static_cast<int>(m_aPostPaintControls.size())) return false;
  m_aPostPaintControls.insert(m_aPostPaintControls.begin() + iIndex, p);
  return true;
}

// Takes ownership of the control and puts off its deletion, so a control can be removed from
// inside its own event. The caller must have taken it out of its container already and must not
// delete it.
void CPaintManagerUI::AddDelayedCleanup(CControlUI* pControl) {
  if (pControl == NULL) return;
  ReapObjects(pControl);
  // The manager stays set while the parent becomes NULL, so the waiting control no longer counts
  // as part of the old tree.
  pControl->SetManager(this, NULL, false);
  m_aDelayedCleanup.emplace_back(pControl);
  // Without a window no cleanup message comes, and the control waits for the next flush, at the
  // latest the one in the destructor.
  if (m_hWndPaint != NULL) ::PostMessage(m_hWndPaint, UIMSG_DELAYED_CLEANUP, 0, 0);
}

void CPaintManagerUI::FlushDelayedCleanup() {
  // Each turn moves the whole queue into a local vector that is destroyed at the end of the turn.
  // Controls queued by those destructors land in the emptied member and are freed by the next
  // turn.
  while (!m_aDelayedCleanup.empty()) {
    // Freeing a control may queue more.
    std::vector<std::unique_ptr<CControlUI>> items;
    items.swap(m_aDelayedCleanup);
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

// Returning NULL tells FindControl to go on. When collecting, this returns NULL even for a match,
// so the whole subtree is visited.
CControlUI* CALLBACK CPaintManagerUI::__FindControlsFromClass(CControlUI* pThis, LPVOID pData) {
  auto* s = static_cast<ClassSearch*>(pData);
  if (!attr::NameIs(pThis->GetClass(), s->pstrClass)) return NULL;
  if (s->pFound != NULL) {
    s->pFound->push_back(pThis);
    return NULL;
  }
  // Counts matches down. For iIndex 2 the first two matches see 2 and 1 and are passed over; the
  // third sees 0 and is returned.
  return s->iIndex-- == 0 ? pThis : NULL;
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
  return FindSubControlByName(NULL, pstrName);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const { return FindSubControlByPoint(NULL, pt); }

// Searches from the root when pParent is NULL, and limits the search by the visible and hit-test
// flags, unlike the searches by name and class.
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

// iIndex counts from 0 in document order. NULL means that there are fewer matches than that.
CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass,
                                                   int iIndex) {
  if (pParent == NULL) pParent = m_pRoot;
  if (pParent == NULL) return NULL;
  ClassSearch s{pstrClass, iIndex, nullptr};
  return pParent->FindControl(__FindControlsFromClass, &s, UIFIND_ALL | UIFIND_ME_FIRST);
}

// Returns every match in document order. The array is never NULL, only empty, and the caller must
// not free it.
CStdPtrArray* CPaintManagerUI::FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass) {
  m_aFoundControls.clear();
  if (pParent == NULL) pParent = m_pRoot;
  // One array per thread, shared by all managers: the next call on the same thread overwrites it.
  // Copy the pointers out before searching again.
  static thread_local CStdPtrArray result;
  result.Empty();
  if (pParent == NULL) return &result;
  ClassSearch s{pstrClass, 0, &m_aFoundControls};
  pParent->FindControl(__FindControlsFromClass, &s, UIFIND_ALL | UIFIND_ME_FIRST);
  for (CControlUI* p : m_aFoundControls) result.Add(p);
  return &result;
}

// ---------------------------------------------------------------- messages

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  // True means the message was handled and lRes is the window procedure's result. After false the
  // window should go on with its own handling.
  if (m_hWndPaint == NULL) return false;
  QUENTA_CHECK_OWNER_THREAD(m_ownerThread);
  // Before the filters: the shadow follows the frame whoever handles the message.
  m_shadow.OnFrameMessage(uMsg, wParam, lParam);
  // Counts nesting, since a handler can send messages or run a modal loop. For example, a cleanup
  // message arriving inside a click is seen at depth 2 and only sets m_bCleanupPending; the flush
  // runs when the click brings the count back to 0.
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
    // Skips a filter that an earlier one removed, as it may be destroyed by now.
    if (std::find(m_aMessageFilters.begin(), m_aMessageFilters.end(), f) == m_aMessageFilters.end())
      continue;
    bool bHandled = false;
    LRESULT r = f->MessageHandler(uMsg, wParam, lParam, bHandled);
    // The first filter that sets bHandled ends the dispatch: later filters and the controls do not
    // see the message. The result of any other filter is dropped.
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
      // Takes the whole queue with the first message, so later messages posted for these notices
      // find it empty. Notices queued by the receivers go into the new list and wait for their own
      // message.
      queued.swap(m_aAsyncNotify);
      for (TNotifyUI& n : queued) SendNotify(n, false);
      lRes = 0;
      return true;
    }
    // Reports the background as erased, because WM_PAINT fills and draws every pixel of its
    // rectangle; a separate erase would show as flicker.
    case WM_ERASEBKGND:
      lRes = 1;
      return true;
    case WM_PAINT: {
      // Layout comes before BeginPaint, so that areas it invalidates still join the update region
      // of this paint.
      LayoutIfNeeded();
      PAINTSTRUCT ps = {};
      HDC hdc = ::BeginPaint(m_hWndPaint, &ps);
      DoLayoutAndPaint(hdc, ps.rcPaint);
      ::EndPaint(m_hWndPaint, &ps);
      lRes = 0;
      return true;
    }
    // Draws the whole client area into the caller's DC, which comes in wParam, with no BeginPaint
    // and no regard to the update region.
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
      // Leaves the message unhandled, so the window can still work on the same MINMAXINFO.
      break;
    // Only marks the layout as outdated; SetPos runs with the next paint, so several size messages
    // in a row cost one layout. The window still gets the message.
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
          // The control gets its own timer id, not the window's. The return right after matters:
          // the handler may set or kill timers, which changes the vector this loop walks.
          FireEvent(t.pSender, UIEVENT_TIMER, m_ptLastMousePos, t.nLocalID, lParam);
          lRes = 0;
          return true;
        }
      }
      // Not one of ours: the window's own timer.
      break;
    }
    default:
      // Mouse, keyboard and focus messages, and those of native children.
      return DispatchInput(uMsg, wParam, lParam, lRes);
  }
  return false;
}

}  // namespace DuiLib
