/*
 * Ties a native child window to a control's rectangle and visibility. SetPos creates the control's
 * own window through DoCreateControl and Init, unless a handle is expected from outside;
 * ReleaseControl undoes either kind. m_pWindow is set only for an own window, while m_hWnd holds
 * the handle of both kinds, so m_pWindow decides whether a window is destroyed or just forgotten.
 * When an own window is destroyed from outside, OnFinalMessage reports back so that the control
 * drops both pointers.
 */
#include "extra_controls/UIChildWindow.h"

#include <string>

#include "extra_controls/ExtraAttr.h"
#include "foundation/core/win32_error.h"

namespace DuiLib {

// ---------------------------------------------------------------- CChildWindow

HWND CChildWindow::Init(CChildWindowUI* pOwner) {
  m_pOwner = pOwner;
  CPaintManagerUI* pm = pOwner->GetManager();
  HWND parent = pm != nullptr ? pm->GetPaintWindow() : NULL;
  if (parent == NULL) return NULL;
  // A class left by an earlier window counts as registered.
  if (!RegisterWindowClass()) return NULL;
  if (Create(parent, NULL, WS_CHILD | WS_VISIBLE, 0, pOwner->GetPos()) == NULL) {
    std::wstring line = L"extra controls: the child window could not be made: " +
                        Win32ErrorText(::GetLastError()) + L"\n";
    ::OutputDebugStringW(line.c_str());
    return NULL;
  }
  ::SetWindowText(m_hWnd, pOwner->GetText());
  m_bInit = true;
  return m_hWnd;
}

void CChildWindow::OnFinalMessage(HWND) {
  // Kept in a local because the members are gone after the delete below, and the owner is told
  // only then.
  CChildWindowUI* owner = m_pOwner;
  m_pOwner = nullptr;
  // The object is the window's: it goes with it.
  delete this;
  if (owner != nullptr) owner->OnChildWindowGone();
}

// ---------------------------------------------------------------- CChildWindowUI

CChildWindowUI::CChildWindowUI(const CChildWindowUI& other) : CControlUI() {
  CopyControlSettings(other);
  m_bUserSpecify = other.m_bUserSpecify;
}

CChildWindowUI& CChildWindowUI::operator=(const CChildWindowUI& other) {
  if (this == &other) return *this;
  ReleaseControl();
  CopyControlSettings(other);
  m_bUserSpecify = other.m_bUserSpecify;
  // ReleaseControl leaves this flag alone, so it is cleared here to let the next SetPos create a
  // window for the new settings.
  m_bCreated = false;
  NeedParentUpdate();
  return *this;
}

CChildWindow::CChildWindow() = default;
CChildWindowUI::CChildWindowUI() = default;

// In a destructor the virtual call runs this class's ReleaseControl, not an override in a derived
// class.
CChildWindowUI::~CChildWindowUI() { ReleaseControl(); }

LPCTSTR CChildWindowUI::GetClass() const { return L"ChildWindowUI"; }

LPVOID CChildWindowUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"ChildWindow") || extra::NameIs(pstrName, L"Control"))
    return static_cast<CChildWindowUI*>(this);
  return nullptr;
}

void CChildWindowUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // The base call comes first because both the creation and the move below read the rectangle it
  // stores.
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (!m_bCreated && m_hWnd == NULL && !m_bUserSpecify) DoCreateControl();
  if (m_hWnd != NULL && ::IsWindow(m_hWnd)) {
    ::MoveWindow(m_hWnd, m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left,
                 m_rcItem.bottom - m_rcItem.top, TRUE);
  }
}

void CChildWindowUI::ShowWindowAsControl() {
  if (m_hWnd == NULL || !::IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, IsVisible() ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CChildWindowUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  // Must follow the base call, since the window is shown or hidden by what IsVisible answers
  // afterwards.
  ShowWindowAsControl();
}

void CChildWindowUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  // A control being hidden gives up the manager's focus.
  if (!bVisible && m_pManager != nullptr && m_pManager->GetFocus() == this)
    m_pManager->SetFocus(nullptr);
  ShowWindowAsControl();
}

void CChildWindowUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"userspecifywindow"))
    SetUserSpecifyWindow(extra::IsTrue(pstrValue));
  else
    CControlUI::SetAttribute(pstrName, pstrValue);
}

bool CChildWindowUI::DoCreateControl() {
  ReleaseControl();
  // Set before the attempt and kept on failure, so SetPos does not try again on every layout.
  m_bCreated = true;
  auto* window = new CChildWindow();
  HWND hWnd = window->Init(this);
  if (hWnd == NULL) {
    // No window was made, so nothing will free the object but us.
    delete window;
    return true;
  }
  m_pWindow = window;
  m_hWnd = hWnd;
  ShowWindowAsControl();
  return true;
}

void CChildWindowUI::ReleaseControl() {
  if (m_pWindow != nullptr) {
    // Let go first: the window's last message must not reach a control that is going away.
    CChildWindow* window = m_pWindow;
    m_pWindow = nullptr;
    window->Detach();
    HWND hWnd = window->GetHWND();
    // Destroyed at once; the object deletes itself on the window's last message.
    if (hWnd != NULL && ::IsWindow(hWnd)) ::DestroyWindow(hWnd);
  }
  // For a handed-in window this is the only step: the handle is dropped and the window lives on.
  m_hWnd = NULL;
}

void CChildWindowUI::OnChildWindowGone() {
  // m_bCreated stays true, so a later SetPos does not bring back a window that was closed.
  m_pWindow = nullptr;
  m_hWnd = NULL;
  Invalidate();
}

void CChildWindowUI::SetWindowHandle(HWND hWnd) {
  ReleaseControl();
  // Stays set even for a null handle, which keeps SetPos from creating an own window in its place.
  m_bUserSpecify = true;
  m_hWnd = hWnd;
  m_bCreated = hWnd != NULL;
  if (hWnd != NULL && ::IsWindow(hWnd)) {
    ::MoveWindow(hWnd, m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left,
                 m_rcItem.bottom - m_rcItem.top, TRUE);
  }
}

HWND CChildWindowUI::GetWindowHandle() const { return m_hWnd; }
void CChildWindowUI::SetUserSpecifyWindow(bool bUserSpecify) { m_bUserSpecify = bUserSpecify; }
bool CChildWindowUI::GetUserSpecifyWindow() const { return m_bUserSpecify; }

}  // namespace DuiLib
