/*
 * Edits a fixed-layout time text with colons at positions 2 and 5, one key at a time. The native
 * key handler reads the edit window's text and selection start, passes them to a function that
 * touches no window, and then writes back the text and caret it returns. Digits overwrite in place
 * and step over the colons, so typing runs on from one field to the next. The rest of the control
 * copies settings, converts selections and picks which base class answers a call.
 */
#include "extra_controls/UIXEdit.h"

#include <algorithm>
#include <vector>

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

namespace {

constexpr int kFirstColon = 2;
constexpr int kSecondColon = 5;

bool IsColonPlace(int c) { return c == kFirstColon || c == kSecondColon; }

XEditKeyResult Apply(std::wstring text, int caret) {
  XEditKeyResult r;
  r.action = XEditKeyResult::Action::kApply;
  r.text = std::move(text);
  r.caret = caret;
  return r;
}

XEditKeyResult Swallow() {
  XEditKeyResult r;
  r.action = XEditKeyResult::Action::kSwallow;
  return r;
}

}  // namespace

// Positions are caret gaps counted from 0, and an out-of-range caret is first clamped to the text.
// `ch` matters only when the key is not `kDelete`.
XEditKeyResult ApplyXEditKey(const std::wstring& text, int caret, XEditKey key, wchar_t ch,
                             size_t limit) {
  const int length = static_cast<int>(text.size());
  int c = std::max(0, std::min(caret, length));
  if (key == XEditKey::kDelete) {
    if (IsColonPlace(c)) return Swallow();
    if (c >= length) return Swallow();
    // The character after the caret goes. The hour keeps its two places (a blank comes in
    // before the first colon); the minute and second fields just get shorter.
    std::wstring out = text;
    out.erase(static_cast<size_t>(c), 1);
    // With "12:34:56" and the caret at 0, the erase gives "2:34:56" and the insert gives "2
    // :34:56", so the colons return to 2 and 5.
    if (c < kFirstColon) {
      const size_t colon = out.find(L':');
      if (colon != std::wstring::npos) out.insert(colon, 1, L' ');
    }
    return Apply(std::move(out), c);
  }
  if (ch >= L'0' && ch <= L'9') {
    if (IsColonPlace(c)) ++c;  // past the colon
    std::wstring out = text;
    // Overwriting keeps the length, so `limit` is checked only when a digit is appended.
    if (c < length) {
      out[static_cast<size_t>(c)] = ch;  // overwrite
    } else if (out.size() < limit) {
      out.push_back(ch);
    } else {
      return Swallow();  // full
    }
    ++c;
    // Typing 9 at caret 1 of "12:34:56" gives "19:34:56" with the caret at 3, past the colon. The
    // size test keeps the caret from moving beyond the end.
    if (IsColonPlace(c) && c < static_cast<int>(out.size())) ++c;
    return Apply(std::move(out), c);
  }
  if (ch == L'\b') {
    if (c == 0) return Swallow();
    // Just after a colon, backspace only moves the caret, so the separator survives. Elsewhere it
    // blanks the digit instead of erasing it, which keeps later characters in place.
    if (c == kFirstColon + 1 || c == kSecondColon + 1) return Apply(text, c - 1);
    std::wstring out = text;
    out[static_cast<size_t>(c - 1)] = L' ';
    return Apply(std::move(out), c - 1);
  }
  return Swallow();
}

// Before C++17, a static constexpr array member needs this definition when its address is used.
constexpr wchar_t CXEditUI::kEmptyTime[];

CXEditUI::CXEditUI() {
  m_uMaxChar = 8;
  m_sText = kEmptyTime;
}

CXEditUI::CXEditUI(const CXEditUI& other) : CEditUI() { CopyEditSettings(other); }

CXEditUI& CXEditUI::operator=(const CXEditUI& other) {
  if (this == &other) return *this;
  CopyEditSettings(other);
  // The native window holds its own text, so a live one must be updated too.
  if (m_pWindow != nullptr) ::SetWindowText(GetNativeWindow(), m_sText);
  Invalidate();
  return *this;
}

CXEditUI::~CXEditUI() = default;

LPCTSTR CXEditUI::GetClass() const { return L"XEditUI"; }

LPVOID CXEditUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"XEdit")) return static_cast<CXEditUI*>(this);
  // Goes straight to `CLabelUI`, bypassing any `CEditUI` answer.
  return CLabelUI::GetInterface(pstrName);
}

void CXEditUI::PaintFocusRect(HDC hDC) { CControlUI::PaintFocusRect(hDC); }

DWORD CXEditUI::GetSel() const {
  long start = 0;
  long end = 0;
  CEditUI::GetSel(start, end);
  // Start goes in the low word and end in the high word, matching what `SetSel(DWORD)` unpacks.
  return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
}

void CXEditUI::SetSel(DWORD dwSelection, bool bNoScroll) {
  SetSel(static_cast<long>(LOWORD(dwSelection)), static_cast<long>(HIWORD(dwSelection)), bNoScroll);
}

void CXEditUI::SetSel(long nStartChar, long nEndChar, bool bNoScroll) {
  HWND hWnd = GetNativeWindow();
  if (hWnd == NULL) return;
  ::SendMessage(hWnd, EM_SETSEL, nStartChar, nEndChar);
  if (!bNoScroll) ::SendMessage(hWnd, EM_SCROLLCARET, 0, 0);
}

bool CXEditUI::HandleNativeKey(UINT uMsg, WPARAM wParam, LPARAM) {
  HWND hWnd = GetNativeWindow();
  if (hWnd == NULL) return false;
  XEditKey key;
  wchar_t ch = 0;
  if (uMsg == WM_KEYDOWN && wParam == VK_DELETE) {
    key = XEditKey::kDelete;
  } else if (uMsg == WM_CHAR) {
    key = XEditKey::kChar;
    ch = static_cast<wchar_t>(wParam);
  } else {
    return false;
  }
  // Returning false leaves the key unhandled here.
  if (m_bReadOnly) return false;
  DWORD start = 0;
  ::SendMessage(hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  const int length = ::GetWindowTextLength(hWnd);
  // The extra element holds the terminator, so empty text still yields a valid buffer.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowText(hWnd, buffer.data(), length + 1);
  const XEditKeyResult r =
      ApplyXEditKey(std::wstring(buffer.data()), static_cast<int>(start), key, ch, m_uMaxChar);
  switch (r.action) {
    case XEditKeyResult::Action::kDefault:
      return false;
    case XEditKeyResult::Action::kSwallow:
      return true;
    case XEditKeyResult::Action::kApply:
      // One text change per key (the edit reports it as "textchanged" when it differs).
      if (r.text != buffer.data()) ::SetWindowText(hWnd, r.text.c_str());
      ::SendMessage(hWnd, EM_SETSEL, r.caret, r.caret);
      return true;
  }
  return false;
}

}  // namespace DuiLib
