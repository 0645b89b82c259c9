// CEditUI and its native edit window.
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "foundation/core/win32_error.h"
#include "platform/uikit/UIExtendedControls.h"
#include "platform/uikit/UIManager.h"
#include "platform/uikit/UIRender.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

namespace {

// Messages the paint manager reflects back to the native child that sent them.
constexpr UINT kOcmCommand = OCM__BASE + WM_COMMAND;
constexpr UINT kOcmCtlColorEdit = OCM__BASE + WM_CTLCOLOREDIT;
constexpr UINT kOcmCtlColorStatic = OCM__BASE + WM_CTLCOLORSTATIC;

constexpr DWORD kSystemBkColor = 0xFFFFFFFF;

COLORREF ToColorRef(DWORD argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

UINT ClampMaxChar(UINT uMax) {
  return (uMax == 0 || uMax > CEditUI::kMaxChars) ? CEditUI::kMaxChars : uMax;
}

// The text cut to the limit (never split between the halves of a surrogate pair).
CDuiString CutText(LPCTSTR text, UINT limit) {
  if (text == NULL) return CDuiString();
  size_t len = _tcslen(text);
  if (len <= limit) return CDuiString(text);
  size_t cut = limit;
  if (cut > 0 && IS_HIGH_SURROGATE(text[cut - 1])) --cut;
  return CDuiString(text, static_cast<int>(cut));
}

}  // namespace

// ---------------------------------------------------------------- CEditWnd

class CEditWnd : public CWindowWnd {
 public:
  explicit CEditWnd(CEditUI* pOwner) : m_pOwner(pOwner) {}

  // Creates the window over the box's text area and gives it the focus. False (and the
  // object still the caller's) when the window cannot be made.
  bool Open();
  // The box is going away: the window no longer reports to it.
  void Detach() { m_pOwner = nullptr; }
  // Closes the window once the current message is over (it may be running one of its own).
  void RequestClose() {
    m_bCloseWanted = true;
    ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
  }
  // The box has the focus again before a requested close arrived: stay open and take the
  // native focus back.
  void KeepOpen() {
    m_bCloseWanted = false;
    if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  }
  // Where the native window sits: the text area, as high as one line of the box's font.
  RECT CalPos() const;

 protected:
  LPCTSTR GetWindowClassName() const override { return _T("EditWnd"); }
  LPCTSTR GetSuperClassName() const override { return _T("Edit"); }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  void OnTextChanged();

  CEditUI* m_pOwner;                        // borrowed; null once the box is gone
  quenta::ScopedGdiObject<HBRUSH> m_brush;  // native background, made on first use
  bool m_bInit = false;                     // text changes count from here on
  bool m_bCloseWanted = false;              // a posted WM_CLOSE is to be honoured
  std::wstring m_lastText;                  // the native text the box last heard of
};

RECT CEditWnd::CalPos() const {
  RECT rc = m_pOwner->GetPos();
  RECT pad = m_pOwner->GetTextPadding();
  rc.left += pad.left;
  rc.top += pad.top;
  rc.right -= pad.right;
  rc.bottom -= pad.bottom;
  CPaintManagerUI* pm = m_pOwner->GetManager();
  TFontInfo* font = pm != NULL ? pm->GetFontInfo(m_pOwner->GetFont()) : NULL;
  LONG lineHeight = font != NULL ? font->tm.tmHeight : 0;
  if (lineHeight > 0 && lineHeight < rc.bottom - rc.top) {
    rc.top += (rc.bottom - rc.top - lineHeight) / 2;
    rc.bottom = rc.top + lineHeight;
  }
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

bool CEditWnd::Open() {
  CPaintManagerUI* pm = m_pOwner->GetManager();
  if (pm == NULL || pm->GetPaintWindow() == NULL) return false;
  DWORD style = WS_CHILD | ES_AUTOHSCROLL | static_cast<DWORD>(m_pOwner->GetWindowStyls());
  UINT textStyle = m_pOwner->GetTextStyle();
  if ((textStyle & DT_CENTER) != 0)
    style |= ES_CENTER;
  else if ((textStyle & DT_RIGHT) != 0)
    style |= ES_RIGHT;
  if (m_pOwner->IsPasswordMode()) style |= ES_PASSWORD;
  if (m_pOwner->IsReadOnly()) style |= ES_READONLY;
  if (Create(pm->GetPaintWindow(), NULL, style, 0, CalPos()) == NULL) {
    std::wstring line = L"uikit: the native edit window could not be made: " +
                        Win32ErrorText(::GetLastError()) + L"\n";
    ::OutputDebugStringW(line.c_str());
    return false;
  }
  ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pm->GetFont(m_pOwner->GetFont())),
                TRUE);
  ::SendMessage(m_hWnd, EM_LIMITTEXT, m_pOwner->GetMaxChar(), 0);
  if (m_pOwner->IsPasswordMode())
    ::SendMessage(m_hWnd, EM_SETPASSWORDCHAR, m_pOwner->GetPasswordChar(), 0);
  m_lastText = m_pOwner->GetText().GetData();
  ::SetWindowText(m_hWnd, m_lastText.c_str());
  ::SendMessage(m_hWnd, EM_SETMODIFY, FALSE, 0);
  ::SendMessage(m_hWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  // The caret after the text.
  int length = ::GetWindowTextLength(m_hWnd);
  ::SendMessage(m_hWnd, EM_SETSEL, length, length);
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  ::SetFocus(m_hWnd);
  m_bInit = true;
  return true;
}

void CEditWnd::OnTextChanged() {
  if (!m_bInit || m_pOwner == NULL) return;
  int length = ::GetWindowTextLength(m_hWnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int got = ::GetWindowText(m_hWnd, &text[0], length + 1);
  text.resize(static_cast<size_t>(std::max(0, got)));
  // The edit also reports refused keys (a full box) as changes.
  if (text == m_lastText) return;
  m_lastText = text;
  // Straight into the member: SetText would write the window back.
  m_pOwner->m_sText = CutText(text.c_str(), m_pOwner->GetMaxChar());
  CEditUI* owner = m_pOwner;
  if (owner->GetManager() != NULL) owner->GetManager()->SendNotify(owner, _T("textchanged"));
  // A handler may have closed this window (and so detached it).
  if (m_pOwner != NULL) m_pOwner->RaiseChildEvent(UICHILDEVENT_TEXTCHANGED);
}

LRESULT CEditWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_KILLFOCUS: {
      LRESULT lRes = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
      // The window lives only while it has the focus.
      RequestClose();
      return lRes;
    }
    case kOcmCommand:
      if (GET_WM_COMMAND_CMD(wParam, lParam) == EN_CHANGE) {
        OnTextChanged();
      } else if (GET_WM_COMMAND_CMD(wParam, lParam) == EN_UPDATE) {
        ::InvalidateRect(m_hWnd, NULL, FALSE);
      }
      return 0;
    case WM_CHAR:
      if (m_pOwner != NULL && wParam != VK_RETURN &&
          m_pOwner->HandleNativeKey(uMsg, wParam, lParam))
        return 0;
      break;
    case WM_KEYDOWN:
      if (m_pOwner != NULL && wParam != VK_RETURN &&
          m_pOwner->HandleNativeKey(uMsg, wParam, lParam))
        return 0;
      if (wParam == VK_RETURN && m_pOwner != NULL) {
        CEditUI* owner = m_pOwner;
        if (owner->GetManager() != NULL) owner->GetManager()->SendNotify(owner, _T("return"));
        if (m_pOwner != NULL) m_pOwner->RaiseChildEvent(UICHILDEVENT_RETURN);
        return 0;
      }
      break;
    case kOcmCtlColorEdit:
    case kOcmCtlColorStatic: {
      if (m_pOwner == NULL) return 0;
      DWORD bk = m_pOwner->GetNativeEditBkColor();
      // 0: the parent's default colours.
      if (bk == kSystemBkColor) return 0;
      HDC hDC = reinterpret_cast<HDC>(wParam);
      ::SetBkMode(hDC, TRANSPARENT);
      ::SetTextColor(hDC, ToColorRef(m_pOwner->GetTextColor()));
      if (!m_brush) m_brush.reset(::CreateSolidBrush(ToColorRef(bk)));
      return reinterpret_cast<LRESULT>(m_brush.get());
    }
    case WM_CLOSE:
      // Destroyed at once: the box may open a new window right after. A close the box took
      // back (the focus returned first) is dropped.
      if (m_bCloseWanted) ::DestroyWindow(m_hWnd);
      return 0;
    default:
      break;
  }
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CEditWnd::OnFinalMessage(HWND hWnd) {
  CEditUI* owner = m_pOwner;
  if (owner != NULL) {
    owner->m_pWindow = nullptr;
    owner->m_uButtonState &= ~UISTATE_FOCUSED;
    owner->Invalidate();
  }
  // The object is the window's: it goes with it.
  delete this;
  if (owner != NULL) owner->RaiseChildEvent(UICHILDEVENT_NATIVECLOSED);
}

// ---------------------------------------------------------------- CEditUI

CEditUI::CEditUI() {
  SetTextPadding(RECT{4, 3, 4, 3});
  SetBkColor(0xFFFFFFFF);
}

CEditUI::~CEditUI() {
  if (m_pWindow != NULL) {
    // The window outlives nothing of ours: detach it, then destroy it now.
    CEditWnd* window = m_pWindow;
    m_pWindow = nullptr;
    window->Detach();
    HWND hWnd = window->GetHWND();
    if (::IsWindow(hWnd)) ::DestroyWindow(hWnd);
  }
}

void CEditUI::CopyEditSettings(const CEditUI& other) {
  if (this == &other) return;
  CopyLabelSettings(other);
  m_uMaxChar = other.m_uMaxChar;
  m_bReadOnly = other.m_bReadOnly;
  m_bPasswordMode = other.m_bPasswordMode;
  m_cPasswordChar = other.m_cPasswordChar;
  m_iWindowStyls = other.m_iWindowStyls;
  m_dwEditbkColor = other.m_dwEditbkColor;
  m_sNormalImage = other.m_sNormalImage;
  m_sHotImage = other.m_sHotImage;
  m_sFocusedImage = other.m_sFocusedImage;
  m_sDisabledImage = other.m_sDisabledImage;
  m_sTipText = other.m_sTipText;
  m_dwTipTextColor = other.m_dwTipTextColor;
  m_bChildEvent = other.m_bChildEvent;
}

bool CEditUI::HandleNativeKey(UINT, WPARAM, LPARAM) { return false; }

LPCTSTR CEditUI::GetClass() const { return _T("EditUI"); }

LPVOID CEditUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("Edit"))) return static_cast<CEditUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

UINT CEditUI::GetControlFlags() const {
  if (!IsEnabled()) return CControlUI::GetControlFlags();
  return UIFLAG_SETCURSOR | (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0);
}

HWND CEditUI::GetNativeWindow() const { return m_pWindow != NULL ? m_pWindow->GetHWND() : NULL; }

void CEditUI::OpenNativeWindow() {
  if (m_pWindow != NULL) {
    m_pWindow->KeepOpen();
    return;
  }
  if (m_pManager == NULL) return;
  CEditWnd* window = new CEditWnd(this);
  m_pWindow = window;
  if (!window->Open()) {
    // No window was made, so nothing will free the object but us.
    m_pWindow = nullptr;
    delete window;
    return;
  }
  Invalidate();
}

void CEditUI::CloseNativeWindow() {
  if (m_pWindow != NULL && ::IsWindow(m_pWindow->GetHWND())) m_pWindow->RequestClose();
}

void CEditUI::RaiseChildEvent(int nCode) {
  if (m_bChildEvent && m_pParent != NULL) m_pParent->OnChildEvent(this, nCode);
}

void CEditUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!IsEnabled()) {
    m_uButtonState = 0;
    CloseNativeWindow();
  }
}

void CEditUI::SetText(LPCTSTR pstrText) {
  m_sText = CutText(pstrText, m_uMaxChar);
  if (m_pWindow != NULL) ::SetWindowText(m_pWindow->GetHWND(), m_sText);
  Invalidate();
}

void CEditUI::SetMaxChar(UINT uMax) {
  m_uMaxChar = ClampMaxChar(uMax);
  if (m_sText.GetLength() > static_cast<int>(m_uMaxChar)) SetText(CDuiString(m_sText));
  if (m_pWindow != NULL) ::SendMessage(m_pWindow->GetHWND(), EM_LIMITTEXT, m_uMaxChar, 0);
}

UINT CEditUI::GetMaxChar() { return m_uMaxChar; }
void CEditUI::SetLimitText(UINT uMax) { SetMaxChar(uMax); }

void CEditUI::SetReadOnly(bool bReadOnly) {
  if (m_bReadOnly == bReadOnly) return;
  m_bReadOnly = bReadOnly;
  if (m_pWindow != NULL) ::SendMessage(m_pWindow->GetHWND(), EM_SETREADONLY, bReadOnly, 0);
  Invalidate();
}

bool CEditUI::IsReadOnly() const { return m_bReadOnly; }

void CEditUI::SetPasswordMode(bool bPasswordMode) {
  if (m_bPasswordMode == bPasswordMode) return;
  m_bPasswordMode = bPasswordMode;
  Invalidate();
}

bool CEditUI::IsPasswordMode() const { return m_bPasswordMode; }

void CEditUI::SetPasswordChar(TCHAR cPasswordChar) {
  if (m_cPasswordChar == cPasswordChar) return;
  m_cPasswordChar = cPasswordChar;
  if (m_pWindow != NULL && m_bPasswordMode)
    ::SendMessage(m_pWindow->GetHWND(), EM_SETPASSWORDCHAR, m_cPasswordChar, 0);
  Invalidate();
}

TCHAR CEditUI::GetPasswordChar() const { return m_cPasswordChar; }

void CEditUI::SetNumberOnly(bool bNumberOnly) {
  if (bNumberOnly)
    m_iWindowStyls |= ES_NUMBER;
  else
    m_iWindowStyls &= ~ES_NUMBER;
  if (m_pWindow != NULL) {
    HWND hWnd = m_pWindow->GetHWND();
    LONG style = ::GetWindowLong(hWnd, GWL_STYLE);
    style = bNumberOnly ? (style | ES_NUMBER) : (style & ~ES_NUMBER);
    ::SetWindowLong(hWnd, GWL_STYLE, style);
  }
}

bool CEditUI::IsNumberOnly() const { return (m_iWindowStyls & ES_NUMBER) != 0; }
int CEditUI::GetWindowStyls() const { return m_iWindowStyls; }
void CEditUI::SetWindowStyls(int nStyle) { m_iWindowStyls = nStyle; }

void CEditUI::SetSel(long nStartChar, long nEndChar) {
  if (m_pWindow == NULL) return;
  HWND hWnd = m_pWindow->GetHWND();
  ::SendMessage(hWnd, EM_SETSEL, nStartChar, nEndChar);
  ::SendMessage(hWnd, EM_SCROLLCARET, 0, 0);
}

void CEditUI::SetSelAll() { SetSel(0, -1); }

void CEditUI::GetSel(long& nStartChar, long& nEndChar) const {
  nStartChar = nEndChar = 0;
  if (m_pWindow == NULL) return;
  DWORD start = 0;
  DWORD end = 0;
  ::SendMessage(m_pWindow->GetHWND(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                reinterpret_cast<LPARAM>(&end));
  nStartChar = static_cast<long>(start);
  nEndChar = static_cast<long>(end);
}

void CEditUI::SetNativeEditBkColor(DWORD dwBkColor) { m_dwEditbkColor = dwBkColor; }
DWORD CEditUI::GetNativeEditBkColor() const { return m_dwEditbkColor; }

void CEditUI::SetTipText(LPCTSTR pstrText) {
  m_sTipText = pstrText;
  Invalidate();
}

void CEditUI::SetTipTextColor(DWORD dwColor) {
  m_dwTipTextColor = dwColor;
  Invalidate();
}

void CEditUI::SetChildEventEnabled(bool bEnable) { m_bChildEvent = bEnable; }

void CEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (m_pWindow != NULL) {
    RECT pos = m_pWindow->CalPos();
    ::SetWindowPos(m_pWindow->GetHWND(), NULL, pos.left, pos.top, pos.right - pos.left,
                   pos.bottom - pos.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CEditUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  if (!IsVisible()) CloseNativeWindow();
}

void CEditUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  if (!IsVisible()) CloseNativeWindow();
}

SIZE CEditUI::EstimateSize(SIZE szAvailable) {
  if (m_cxyFixed.cy == 0 && m_pManager != NULL) {
    TFontInfo* info = m_pManager->GetFontInfo(m_iFont);
    int h = info != NULL ? info->tm.tmHeight : 12;
    return SIZE{m_cxyFixed.cx, h + 8};
  }
  return m_cxyFixed;
}

void CEditUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent != NULL)
      m_pParent->DoEvent(event);
    else
      CLabelUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      if (IsEnabled()) {
        ::SetCursor(::LoadCursor(NULL, IDC_IBEAM));
        return;
      }
      break;
    case UIEVENT_WINDOWSIZE:
      // The resize takes the native focus; give the box its focus back afterwards.
      if (m_pWindow != NULL && m_pManager != NULL) m_pManager->SetFocusNeeded(this);
      return;
    case UIEVENT_SCROLLWHEEL:
      if (m_pWindow != NULL) return;
      break;
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_FOCUSED;
        OpenNativeWindow();
        Invalidate();
      }
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      m_uButtonState &= ~UISTATE_FOCUSED;
      // Focus moved on in the kit while the native window still had it.
      CloseNativeWindow();
      Invalidate();
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        if (m_pManager != NULL) m_pManager->ReleaseCapture();
        // The press took the native focus away first: open again, or keep the open window.
        if (IsFocused()) OpenNativeWindow();
        if (m_pWindow != NULL && ::PtInRect(&m_rcItem, event.ptMouse)) SetSelAll();
        // A click into the box is its activation: child event 3 to the parents.
        if (event.Type == UIEVENT_BUTTONDOWN) Activate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
    case UIEVENT_BUTTONUP:
    case UIEVENT_CONTEXTMENU:
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("readonly"))) {
    SetReadOnly(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("numberonly"))) {
    SetNumberOnly(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("password"))) {
    SetPasswordMode(attr::IsTrue(pstrValue));
  } else if (attr::NameIs(pstrName, _T("maxchar"))) {
    // Negative, zero and huge values all mean the largest limit.
    long long value = pstrValue != NULL ? _wtoi64(pstrValue) : 0;
    SetMaxChar(value <= 0 || value > kMaxChars ? kMaxChars : static_cast<UINT>(value));
  } else if (attr::NameIs(pstrName, _T("normalimage"))) {
    m_sNormalImage = pstrValue;
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("hotimage"))) {
    m_sHotImage = pstrValue;
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("focusedimage"))) {
    m_sFocusedImage = pstrValue;
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("disabledimage"))) {
    m_sDisabledImage = pstrValue;
    Invalidate();
  } else if (attr::NameIs(pstrName, _T("nativebkcolor"))) {
    SetNativeEditBkColor(attr::ParseColor(pstrValue));
  } else if (attr::NameIs(pstrName, _T("tiptext"))) {
    SetTipText(pstrValue);
  } else if (attr::NameIs(pstrName, _T("tiptextcolor"))) {
    SetTipTextColor(attr::ParseColor(pstrValue));
  } else if (attr::NameIs(pstrName, _T("disablechinesecharacters"))) {
    // Accepted: the skins carry it; the native edit takes any text.
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
  }
}

void CEditUI::PaintStatusImage(HDC hDC) {
  CDuiString* image = &m_sNormalImage;
  if (!IsEnabled())
    image = &m_sDisabledImage;
  else if ((m_uButtonState & UISTATE_FOCUSED) != 0 || m_pWindow != NULL)
    image = &m_sFocusedImage;
  else if ((m_uButtonState & UISTATE_HOT) != 0)
    image = &m_sHotImage;
  if (image->IsEmpty()) image = &m_sNormalImage;
  if (image->IsEmpty()) return;
  if (!DrawImage(hDC, *image)) image->Empty();
}

void CEditUI::PaintFocusRect(HDC hDC) {}

void CEditUI::PaintText(HDC hDC) {
  if (m_pManager == NULL) return;
  FillDefaultTextColors();
  CDuiString text = GetText();
  RECT rc = m_rcItem;
  rc.left += m_rcTextPadding.left;
  rc.right -= m_rcTextPadding.right;
  rc.top += m_rcTextPadding.top;
  rc.bottom -= m_rcTextPadding.bottom;
  if (text.IsEmpty()) {
    // The hint shows only while nothing is typed and the box is not being edited.
    if (m_sTipText.IsEmpty() || m_pWindow != NULL || IsFocused()) return;
    CRenderEngine::DrawText(hDC, m_pManager, rc, m_sTipText, GetAdjustColor(m_dwTipTextColor),
                            m_iFont, DT_SINGLELINE | (m_uTextStyle & ~DT_WORDBREAK));
    return;
  }
  if (m_bPasswordMode) {
    std::wstring masked(static_cast<size_t>(text.GetLength()), m_cPasswordChar);
    text = masked.c_str();
  }
  DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, GetAdjustColor(color), m_iFont,
                          DT_SINGLELINE | (m_uTextStyle & ~DT_WORDBREAK));
}

}  // namespace DuiLib
