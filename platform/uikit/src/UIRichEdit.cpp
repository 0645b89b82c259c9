// commctrl.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/core/system_dlls.h"
#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

namespace {

constexpr int kDefaultLimitText = 32767;
// Texts stay in memory whole; this bounds what a box may be asked to hold.
constexpr int kMaxLimitText = 1 << 20;

// The rich edit window class. Its library stays loaded for the life of the process, since
// windows of the class may live until the end.
LPCWSTR RichEditClass() {
  static const LPCWSTR cls = []() -> LPCWSTR {
    // From the system folder by full path: neither is a known system DLL, so a bare name
    // would find a copy beside the program first.
    if (quenta::LoadSystemLibrary(L"msftedit.dll") != NULL) return L"RICHEDIT50W";
    if (quenta::LoadSystemLibrary(L"riched20.dll") != NULL) return L"RichEdit20W";
    return nullptr;
  }();
  return cls;
}

struct StreamSource {
  const BYTE* data;
  size_t left;
};

DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  const size_t n = std::min(source->left, static_cast<size_t>(std::max(0L, cb)));
  memcpy(buffer, source->data, n);
  source->data += n;
  source->left -= n;
  *pcb = static_cast<LONG>(n);
  return 0;
}

CDuiString ReadNativeText(HWND hWnd) {
  GETTEXTLENGTHEX gtl = {GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, 1200};
  const LRESULT n = ::SendMessageW(hWnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gtl), 0);
  if (n <= 0) return CDuiString();
  std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
  GETTEXTEX gt = {};
  gt.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  gt.flags = GT_USECRLF;
  gt.codepage = 1200;
  ::SendMessageW(hWnd, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt),
                 reinterpret_cast<LPARAM>(&buffer[0]));
  return CDuiString(buffer.c_str());
}

}  // namespace

CRichEditUI::CRichEditUI() {}

CRichEditUI::~CRichEditUI() { DestroyNativeWindow(); }

LPCTSTR CRichEditUI::GetClass() const { return _T("RichEditUI"); }

LPVOID CRichEditUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("RichEdit"))) return static_cast<CRichEditUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CRichEditUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_TABSTOP : 0; }

void CRichEditUI::DoInit() { CreateNativeWindow(); }

void CRichEditUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  // The native window belongs to the old manager's window: it goes, and comes back on Init.
  if (pManager != m_pManager) DestroyNativeWindow();
  CContainerUI::SetManager(pManager, pParent, bInit);
  // Taken out of the tree but kept: hidden until it is placed again.
  if (pParent == NULL && m_hWndRich != NULL) ::ShowWindow(m_hWndRich, SW_HIDE);
}

void CRichEditUI::CreateNativeWindow() {
  if (m_hWndRich != NULL || m_pManager == NULL) return;
  HWND hWndParent = m_pManager->GetPaintWindow();
  LPCWSTR cls = RichEditClass();
  if (hWndParent == NULL || cls == nullptr) return;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | ES_NOHIDESEL;
  if (m_bMultiLine) {
    style |= ES_MULTILINE;
    if (m_bWantReturn) style |= ES_WANTRETURN;
  }
  if (m_bVScrollBar) style |= WS_VSCROLL | ES_AUTOVSCROLL;
  if (m_bAutoVScroll) style |= ES_AUTOVSCROLL;
  if (m_bHScrollBar) style |= WS_HSCROLL | ES_AUTOHSCROLL;
  if (m_bAutoHScroll) style |= ES_AUTOHSCROLL;
  if (m_bReadOnly) style |= ES_READONLY;
  if (!IsEnabled()) style |= WS_DISABLED;
  // Until the layout places it, the box takes the frame's size: at no width every character
  // would wrap onto a line of its own, and line numbers read before the first layout with it.
  RECT rcParent = {0, 0, 0, 0};
  ::GetClientRect(hWndParent, &rcParent);
  m_hWndRich = ::CreateWindowExW(0, cls, L"", style, 0, 0, rcParent.right, rcParent.bottom,
                                 hWndParent, NULL, CPaintManagerUI::GetInstance(), NULL);
  if (m_hWndRich == NULL) return;
  ::SetWindowSubclass(m_hWndRich, NativeSubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
  ::SendMessageW(m_hWndRich, EM_EXLIMITTEXT, 0, m_iLimitText);
  if (HFONT font = m_pManager->GetFont(m_iFont))
    ::SendMessageW(m_hWndRich, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (m_dwBackColor != 0) {
    ::SendMessageW(
        m_hWndRich, EM_SETBKGNDCOLOR, 0,
        RGB((m_dwBackColor >> 16) & 0xFF, (m_dwBackColor >> 8) & 0xFF, m_dwBackColor & 0xFF));
  }
  StreamInText();
  PlaceNativeWindow();
}

void CRichEditUI::DestroyNativeWindow() {
  if (m_hWndRich == NULL) return;
  HWND hWnd = m_hWndRich;
  m_sText = ReadNativeText(hWnd);
  ::RemoveWindowSubclass(hWnd, NativeSubclassProc, 0);
  m_hWndRich = NULL;
  ::DestroyWindow(hWnd);
}

LRESULT CALLBACK CRichEditUI::NativeSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                                 UINT_PTR uIdSubclass, DWORD_PTR dwRefData) {
  auto* self = reinterpret_cast<CRichEditUI*>(dwRefData);
  switch (uMsg) {
    case WM_SETFOCUS:
      // A click straight into the box: the manager's focus follows.
      if (self->m_pManager != NULL && self->m_pManager->GetFocus() != self)
        self->m_pManager->SetFocus(self, false);
      break;
    case WM_DESTROY:
      // The frame is closing under the control: keep the text for readers that come later.
      self->m_sText = ReadNativeText(hWnd);
      break;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(hWnd, NativeSubclassProc, uIdSubclass);
      self->m_hWndRich = NULL;
      break;
    default:
      break;
  }
  return ::DefSubclassProc(hWnd, uMsg, wParam, lParam);
}

// The padding is left to the control's own background rather than set as the box's text
// area: the box does not repaint outside its text area, so a resize would leave stale pixels.
void CRichEditUI::PlaceNativeWindow() {
  if (m_hWndRich == NULL) return;
  RECT rc = m_rcItem;
  if (m_nBorderSize > 0) ::InflateRect(&rc, -m_nBorderSize, -m_nBorderSize);
  rc.left += m_rcTextPadding.left;
  rc.top += m_rcTextPadding.top;
  rc.right -= m_rcTextPadding.right;
  rc.bottom -= m_rcTextPadding.bottom;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) {
    // Not placed yet (or squeezed away): hidden, with the size it had.
    ::ShowWindow(m_hWndRich, SW_HIDE);
    return;
  }
  ::SetWindowPos(m_hWndRich, NULL, rc.left, rc.top, w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE | (IsVisible() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void CRichEditUI::ApplyBaseFormat() {
  if (m_hWndRich == NULL || m_pManager == NULL) return;
  CHARFORMAT2W cf = {};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_COLOR;
  const DWORD color = m_dwTextColor != 0 ? m_dwTextColor : m_pManager->GetDefaultFontColor();
  cf.crTextColor = RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
  LOGFONTW lf = {};
  HFONT font = m_pManager->GetFont(m_iFont);
  if (font != NULL && ::GetObjectW(font, sizeof(lf), &lf) == sizeof(lf)) {
    cf.dwMask |= CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_CHARSET;
    wcsncpy(cf.szFaceName, lf.lfFaceName, LF_FACESIZE - 1);
    // The kit's font sizes are pixels; a twip is a twentieth of a point, 15 of them a pixel.
    cf.yHeight = std::abs(lf.lfHeight) * 15;
    cf.bCharSet = lf.lfCharSet;
    if (lf.lfWeight >= FW_BOLD) cf.dwEffects |= CFE_BOLD;
    if (lf.lfItalic) cf.dwEffects |= CFE_ITALIC;
    if (lf.lfUnderline) cf.dwEffects |= CFE_UNDERLINE;
  }
  ::SendMessageW(m_hWndRich, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
  ::SendMessageW(m_hWndRich, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
}

// Plain text in, never RTF: a text that happens to start like RTF stays text.
void CRichEditUI::StreamInText() {
  if (m_hWndRich == NULL) return;
  StreamSource source = {reinterpret_cast<const BYTE*>(m_sText.GetData()),
                         static_cast<size_t>(m_sText.GetLength()) * sizeof(wchar_t)};
  EDITSTREAM es = {};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
  es.pfnCallback = ReadStream;
  ::SendMessageW(m_hWndRich, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&es));
  ApplyBaseFormat();
  CHARRANGE start = {0, 0};
  ::SendMessageW(m_hWndRich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
}

CDuiString CRichEditUI::GetText() const {
  if (m_hWndRich != NULL) return ReadNativeText(m_hWndRich);
  return m_sText;
}

void CRichEditUI::SetText(LPCTSTR pstrText) {
  CDuiString text = pstrText != NULL ? pstrText : _T("");
  if (text.GetLength() > m_iLimitText) {
    int keep = m_iLimitText;
    // Never keep half of a surrogate pair.
    if (keep > 0 && IS_HIGH_SURROGATE(text[keep - 1])) --keep;
    text = text.Left(keep);
  }
  m_sText = text;
  StreamInText();
  Invalidate();
}

bool CRichEditUI::IsReadOnly() const { return m_bReadOnly; }

void CRichEditUI::SetReadOnly(bool bReadOnly) {
  m_bReadOnly = bReadOnly;
  if (m_hWndRich != NULL) ::SendMessageW(m_hWndRich, EM_SETREADONLY, bReadOnly, 0);
}

bool CRichEditUI::IsMultiLine() const { return m_bMultiLine; }

void CRichEditUI::SetMultiLine(bool bMultiLine) {
  if (m_bMultiLine == bMultiLine) return;
  m_bMultiLine = bMultiLine;
  // The style is fixed when the window is made.
  if (m_hWndRich != NULL) {
    DestroyNativeWindow();
    CreateNativeWindow();
  }
}

int CRichEditUI::GetLimitText() const { return m_iLimitText; }

void CRichEditUI::SetLimitText(int iChars) {
  m_iLimitText = iChars <= 0 ? kDefaultLimitText : std::min(iChars, kMaxLimitText);
  if (m_hWndRich != NULL) ::SendMessageW(m_hWndRich, EM_EXLIMITTEXT, 0, m_iLimitText);
}

void CRichEditUI::SetSel(long nStartChar, long nEndChar) {
  if (m_hWndRich == NULL) return;
  CHARRANGE cr = {nStartChar, nEndChar};
  ::SendMessageW(m_hWndRich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
}

void CRichEditUI::GetSel(long& nStartChar, long& nEndChar) const {
  CHARRANGE cr = {0, 0};
  if (m_hWndRich != NULL) ::SendMessageW(m_hWndRich, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
  nStartChar = cr.cpMin;
  nEndChar = cr.cpMax;
}

int CRichEditUI::LineIndex(int nLine) const {
  if (m_hWndRich == NULL) return -1;
  return static_cast<int>(::SendMessageW(m_hWndRich, EM_LINEINDEX, nLine, 0));
}

bool CRichEditUI::SetSelectionCharFormat(CHARFORMAT2W& cf) {
  if (m_hWndRich == NULL) return false;
  if (cf.cbSize == 0) cf.cbSize = sizeof(cf);
  return ::SendMessageW(m_hWndRich, EM_SETCHARFORMAT, SCF_SELECTION,
                        reinterpret_cast<LPARAM>(&cf)) != 0;
}

void CRichEditUI::SetFont(int index) {
  m_iFont = index;
  if (m_hWndRich != NULL && m_pManager != NULL) {
    if (HFONT font = m_pManager->GetFont(m_iFont))
      ::SendMessageW(m_hWndRich, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

int CRichEditUI::GetFont() const { return m_iFont; }

void CRichEditUI::SetTextColor(DWORD dwTextColor) {
  m_dwTextColor = dwTextColor;
  if (m_hWndRich == NULL) return;
  CHARFORMAT2W cf = {};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_COLOR;
  cf.crTextColor = RGB((dwTextColor >> 16) & 0xFF, (dwTextColor >> 8) & 0xFF, dwTextColor & 0xFF);
  ::SendMessageW(m_hWndRich, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
  ::SendMessageW(m_hWndRich, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
}

DWORD CRichEditUI::GetTextColor() const { return m_dwTextColor; }

HWND CRichEditUI::GetNativeWindow() const { return m_hWndRich; }

void CRichEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CContainerUI::SetPos(rc, bNeedInvalidate);
  PlaceNativeWindow();
}

void CRichEditUI::SetVisible(bool bVisible) {
  CContainerUI::SetVisible(bVisible);
  PlaceNativeWindow();
}

void CRichEditUI::SetInternVisible(bool bVisible) {
  CContainerUI::SetInternVisible(bVisible);
  PlaceNativeWindow();
}

void CRichEditUI::SetEnabled(bool bEnable) {
  CContainerUI::SetEnabled(bEnable);
  if (m_hWndRich != NULL) ::EnableWindow(m_hWndRich, bEnable);
}

void CRichEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    if (m_hWndRich != NULL && ::GetFocus() != m_hWndRich) ::SetFocus(m_hWndRich);
    return;
  }
  CContainerUI::DoEvent(event);
}

void CRichEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("readonly"))) {
    SetReadOnly(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("multiline"))) {
    SetMultiLine(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("vscrollbar"))) {
    // The box's own scroll bar, not the container's.
    m_bVScrollBar = attr::IsTrue(pstrValue);
  } else if (attr::NameIs(pstrName, _T("autovscroll"))) {
    m_bAutoVScroll = attr::IsTrue(pstrValue);
  } else if (attr::NameIs(pstrName, _T("hscrollbar"))) {
    m_bHScrollBar = attr::IsTrue(pstrValue);
  } else if (attr::NameIs(pstrName, _T("autohscroll"))) {
    m_bAutoHScroll = attr::IsTrue(pstrValue);
  } else if (attr::NameIs(pstrName, _T("wantreturn"))) {
    m_bWantReturn = attr::IsTrue(pstrValue);
  } else if (attr::NameIs(pstrName, _T("maxchar")) || attr::NameIs(pstrName, _T("limittext"))) {
    SetLimitText(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("font"))) {
    SetFont(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("textcolor"))) {
    SetTextColor(attr::ParseColor(pstrValue));
  } else if (attr::NameIs(pstrName, _T("textpadding"))) {
    m_rcTextPadding = attr::ParseRect(pstrValue);
    PlaceNativeWindow();
  } else if (attr::NameIs(pstrName, _T("text"))) {
    SetText(pstrValue);
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

}  // namespace DuiLib
