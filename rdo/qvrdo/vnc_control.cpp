#include "rdo/qvrdo/vnc_control.h"

#include "rdo/qvrdo/controls/name_util.h"

using namespace DuiLib;

namespace mvrdo {

CVncControlUI::CVncControlUI() = default;

CVncControlUI::~CVncControlUI() { connector_.Disconnect(); }

LPCTSTR CVncControlUI::GetClass() const { return L"Vnc"; }

LPVOID CVncControlUI::GetInterface(LPCTSTR pstrName) {
  if (qvrdo_controls::NameIs(pstrName, L"Vnc") || qvrdo_controls::NameIs(pstrName, L"Control"))
    return this;
  return nullptr;
}

UINT CVncControlUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

HWND CVncControlUI::ViewWindow() const {
  HWND window = connector_.GetViewWindow();  // takes the lock for the read only
  return window != nullptr && ::IsWindow(window) ? window : nullptr;
}

bool CVncControlUI::Connect(const std::wstring& host, const std::wstring& password,
                            std::string tag) {
  HWND parent = nullptr;
  if (m_pManager != nullptr) {
    parent = m_pManager->GetPaintWindow();
    HINSTANCE module = CPaintManagerUI::GetInstance();
    // Once per process; later calls answer false, which says nothing about this session.
    vnc::VncConnector::Init(module != nullptr ? module : ::GetModuleHandleW(nullptr));
  }
  return connector_.Connect(host, password, parent, tag);
}

void CVncControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const RECT pos = GetPos();
  connector_.SetPlacement(pos);
  if (HWND window = ViewWindow()) {
    // Redrawn where it lands: the frame does not paint under its child windows.
    ::SetWindowPos(window, nullptr, pos.left, pos.top, pos.right - pos.left, pos.bottom - pos.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CVncControlUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  SyncViewWindow();
}

void CVncControlUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);  // drops the kit's focus when hiding
  SyncViewWindow();
}

void CVncControlUI::SyncViewWindow() {
  HWND window = ViewWindow();
  if (window == nullptr) return;
  if (!IsVisible()) {
    ::ShowWindow(window, SW_HIDE);
    return;
  }
  const RECT pos = GetPos();
  // Not SWP_NOREDRAW: whatever the frame drew there before (the home page's tiles) must go.
  ::SetWindowPos(window, nullptr, pos.left, pos.top, pos.right - pos.left, pos.bottom - pos.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
  // The click that brought the session up (a tile, the strip, the dialog's button) left the
  // keyboard with the frame; the session takes it back while its window is the active one.
  HWND frame = m_pManager != nullptr ? m_pManager->GetPaintWindow() : nullptr;
  if (frame != nullptr && ::GetActiveWindow() == ::GetAncestor(frame, GA_ROOT)) {
    ::SetFocus(window);
  }
}

void CVncControlUI::SetFocus() {
  // Without a viewer window the thread's keyboard focus is dropped, as the session would.
  ::SetFocus(ViewWindow());
}

void CVncControlUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS ||
      (event.Type == UIEVENT_NOTIFY && event.wParam == static_cast<WPARAM>(UIEVENT_SETFOCUS))) {
    SetFocus();
    return;
  }
  CControlUI::DoEvent(event);
}

CControlUI* CreateSessionControl(LPCTSTR pstrClass) {
  if (pstrClass != nullptr && qvrdo_controls::NameIs(pstrClass, L"Vnc")) return new CVncControlUI();
  return nullptr;
}

}  // namespace mvrdo
