/*
 * Gives the program's windows their shared behaviour: joining the module's subject, closing, the
 * background picture and access to controls by name. Attachment starts in OnInitWindow and ends at
 * the first of CloseFrame, OnDestroy or the destructor; a null m_attachedSubject makes the later
 * ones do nothing. Custom messages go to OnFrameMessage first and, if it declines, through the
 * observer calls to the derived class's HandleUIMessage or HandleUIMessageEx. Text from another
 * program is stored in a process-wide string and then announced by a posted message.
 */
#include "rdo/qvrdo/window_base.h"

#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/single_instance.h"
#include "rdo/qvrdo/ui_module.h"
#include "window_base/control_name.h"

using namespace DuiLib;

namespace mvrdo {

std::string& FrameBackgroundImage() {
  static std::string text;
  return text;
}

std::string& ForwardedRequestText() {
  static std::string text;
  return text;
}

namespace {

using quenta::ui::NameIs;

struct SpreadTarget {
  HWND from;
};

// EnumWindows passes top-level windows, and those owned by the sender get the message. The
// sender's handle travels as lParam; being non-zero, it marks the message as going down. Returning
// TRUE keeps the enumeration going.
BOOL CALLBACK PostToOwned(HWND hwnd, LPARAM lParam) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  if (GetWindow(hwnd, GW_OWNER) == from || GetParent(hwnd) == from) {
    PostMessageW(hwnd, kMsgBackgroundImage, 0, reinterpret_cast<LPARAM>(from));
  }
  return TRUE;
}

}  // namespace

// The handlers are virtual, so a derived class that overrides OnClick gets the clicks through this
// map without an entry of its own.
DUI_BEGIN_MESSAGE_MAP(CWindowImplWrap, WindowImplBase)
DUI_ON_MSGTYPE(_T("click"), CWindowImplWrap::OnClick)
DUI_ON_MSGTYPE(_T("windowinit"), CWindowImplWrap::OnWindowFirstLayoutFinished)
DUI_END_MESSAGE_MAP()

CWindowImplWrap::CWindowImplWrap() = default;
CWindowImplWrap::~CWindowImplWrap() { DetachFromSubject(); }

LPCTSTR CWindowImplWrap::GetWindowClassName() const { return _T("RZFrameUI"); }
CDuiString CWindowImplWrap::GetSkinFolder() { return _T("skin\\"); }
LRESULT CWindowImplWrap::ResponseDefaultKeyEvent(WPARAM key) { return key == VK_ESCAPE ? 1 : 0; }
UILIB_RESOURCETYPE CWindowImplWrap::GetResourceType() const { return UILIB_ZIPRESOURCE; }
CDuiString CWindowImplWrap::GetZIPFileName() const { return _T("Default.zip"); }
LPCTSTR CWindowImplWrap::GetResourceID() const { return MAKEINTRESOURCE(129); }

void CWindowImplWrap::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  // Nothing may touch the object after this. ShowModalFrameAt sets m_modal for objects held by a
  // caller, and CUIModule sets it in its constructor.
  if (m_modal == 0) delete this;
}

void CWindowImplWrap::AttachToSubject() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (m_attachedSubject != nullptr || m_hWnd == NULL) return;
  CUIModule* module = CUIModule::GetInstance();
  if (module == nullptr) return;
  module->subject().Attach(m_hWnd, this);
  m_attachedSubject = &module->subject();
}

void CWindowImplWrap::DetachFromSubject() {
  if (m_attachedSubject == nullptr) return;
  m_attachedSubject->Detach(m_hWnd, this);
  m_attachedSubject = nullptr;
}

void CWindowImplWrap::OnInitWindow() { AttachToSubject(); }
void CWindowImplWrap::OnWindowFirstLayoutFinished(TNotifyUI&) {}

LRESULT CWindowImplWrap::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Done while m_hWnd is still set, since Detach is given the same handle and pointer as Attach.
  DetachFromSubject();
  return WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void CWindowImplWrap::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (NameIs(sender, _T("ui.sys.btn.min"))) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (NameIs(sender, _T("ui.sys.btn.max"))) {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (NameIs(sender, _T("ui.sys.btn.restore"))) {
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (NameIs(sender, _T("ui.sys.btn.close"))) {
    CloseFrame(IDCANCEL);
  }
}

void CWindowImplWrap::OnSysClose() {
  CControlUI* closeButton = m_PaintManager.FindControl(_T("ui.sys.btn.close"));
  if (closeButton == nullptr) {
    CloseFrame(IDCANCEL);
  } else if (closeButton->IsVisible() && closeButton->IsEnabled()) {
    // Sent as a click so that a derived OnClick with its own closing steps sees the same event as
    // from the mouse.
    m_PaintManager.SendNotify(closeButton, _T("click"));
  }
}

LRESULT CWindowImplWrap::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // Windows uses the low four bits of wParam itself, so they are masked off: 0xF063 still counts
  // as SC_CLOSE, 0xF060.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    // Alt+F4 and the window menu close this window the way its own close path does; ending
    // the message loop here would skip the main window's questions and clean-up, or end the
    // whole program from a message box.
    bHandled = TRUE;
    OnSysClose();
    return 0;
  }
  // The zoom state is compared before and after the default handling, so whichever command changed
  // it, the maximise and restore buttons are swapped to match.
  const BOOL wasZoomed = ::IsZoomed(m_hWnd);
  const LRESULT result = ::DefWindowProc(m_hWnd, uMsg, wParam, lParam);
  const BOOL zoomed = ::IsZoomed(m_hWnd);
  if (zoomed != wasZoomed) {
    CControlUI* maxButton = m_PaintManager.FindControl(_T("ui.sys.btn.max"));
    CControlUI* restoreButton = m_PaintManager.FindControl(_T("ui.sys.btn.restore"));
    if (maxButton != nullptr) maxButton->SetVisible(!zoomed);
    if (restoreButton != nullptr) restoreButton->SetVisible(zoomed != FALSE);
  }
  bHandled = TRUE;
  return result;
}

// Take a dialog D owned by the main window M. A message with lParam 0 at D is applied there and
// posted to M, again with 0. M applies it and posts it to D with M's handle, so D applies it once
// more but does not send it back up.
LRESULT CWindowImplWrap::OnFrameMessage(UINT uMsg, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = FALSE;
  if (uMsg != kMsgBackgroundImage) return 0;
  ApplyBackgroundImage();
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (owner == NULL) owner = ::GetParent(m_hWnd);
  // A message passed down carries the passing window: it never travels up again.
  if (owner != NULL && lParam == 0) ::PostMessageW(owner, kMsgBackgroundImage, 0, 0);
  ::EnumWindows(PostToOwned, reinterpret_cast<LPARAM>(m_hWnd));
  bHandled = TRUE;
  return 0;
}

void CWindowImplWrap::ApplyBackgroundImage() {
  CControlUI* background = FindCtrl(_T("ui.mframe.bk"));
  if (background == nullptr || FrameBackgroundImage().empty()) return;
  std::wstring image = Utf8ToWide(FrameBackgroundImage());
  // Each pass drops one backslash and searches on from the next character, so the kept one is not
  // paired again: two become one, and four become two.
  for (size_t at = image.find(L"\\\\"); at != std::wstring::npos;
       at = image.find(L"\\\\", at + 1)) {
    image.erase(at, 1);
  }
  background->SetBkImage(image.c_str());
}

LRESULT CWindowImplWrap::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam,
                                             BOOL& bHandled) {
  const LRESULT own = OnFrameMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return own;
  if (uMsg == kMsgSubjectNotify) {
    // The low word is the code and the high word the sub-code: wParam 0x00020005 arrives as code
    // 5, sub-code 2.
    OnSubjectMessage(LOWORD(wParam), HIWORD(wParam), lParam, bHandled);
  } else if (uMsg == kMsgSubjectNotifyEx) {
    OnSubjectMessageEx(LOWORD(wParam), HIWORD(wParam), lParam, bHandled);
  } else {
    return 0;
  }
  bHandled = TRUE;
  return 0;
}

LRESULT CWindowImplWrap::OnCopyData(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (wParam != kMsgBackgroundImage && wParam != kMsgForwardedRequest) {
    bHandled = FALSE;
    return 0;
  }
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (data == nullptr || data->cbData == 0) return 1;
  std::string& text =
      wParam == kMsgBackgroundImage ? FrameBackgroundImage() : ForwardedRequestText();
  // The sender's buffer is valid only during this call, so the text is copied now. The message
  // posted below carries no data; its handler has to read the stored string, and a second text
  // arriving before that replaces the first.
  text = CopyDataNarrowText(data, kMaxCopyDataBytes);
  bHandled = TRUE;
  PostMessage(static_cast<UINT>(wParam), 0, 0);
  return 0;
}

void CWindowImplWrap::OnSubjectMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) {
  HandleUIMessage(code, subCode, lParam, handled);
}
void CWindowImplWrap::OnSubjectMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) {
  HandleUIMessageEx(code, subCode, lParam, handled);
}

void CWindowImplWrap::CloseFrame(UINT code) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // Detaching comes first because Close only posts WM_CLOSE: otherwise notices could still reach
  // the window while that message waits.
  DetachFromSubject();
  if (::IsWindow(m_hWnd)) Close(code);
}

void CWindowImplWrap::SetProgramIcon() {
  HINSTANCE instance = CPaintManagerUI::GetResourceDll();
  // LR_SHARED leaves the icons to the system, so nothing here destroys them. If one size fails to
  // load, that icon stays as it was.
  auto load = [&](int metricX, int metricY) {
    return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                           ::GetSystemMetrics(metricX), ::GetSystemMetrics(metricY),
                                           LR_DEFAULTCOLOR | LR_SHARED));
  };
  if (HICON big = load(SM_CXICON, SM_CYICON)) SendMessage(WM_SETICON, ICON_BIG, (LPARAM)big);
  if (HICON small = load(SM_CXSMICON, SM_CYSMICON)) {
    SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)small);
  }
}

void CWindowImplWrap::CentreAt(int x, int y) {
  RECT rc = {};
  ::GetWindowRect(m_hWnd, &rc);
  // Half the size is taken off each coordinate: a 200 by 200 window centred on (500, 400) gets its
  // corner at (400, 300).
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  ::SetWindowPos(m_hWnd, NULL, x - width / 2, y - height / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT CWindowImplWrap::ShowModalFrameAt(int x, int y, HWND parent) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // Set before Create, so that a window destroyed during a failed creation does not delete an
  // object its caller still holds.
  m_modal = 1;
  if (Create(parent, NULL,
             WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME, 0, 0, 0,
             200, 200) == NULL) {
    QvrdoLogError(L"window %s not created: %s", GetWindowClassName(),
                  Win32ErrorText(GetLastError()).c_str());
    return 0;
  }
  SetProgramIcon();
  // Zero in either coordinate counts as no position, so (0, 300) also ends in CenterWindow.
  if (x != 0 && y != 0) {
    CentreAt(x, y);
  } else {
    CenterWindow();
  }
  return ShowModal();
}

UINT CWindowImplWrap::ShowModalFrame(HWND parent) { return ShowModalFrameAt(0, 0, parent); }

// ---------------------------------------------------------------- IFrameCtrl

CControlUI* CWindowImplWrap::FindCtrl(LPCTSTR name) { return m_PaintManager.FindControl(name); }

int CWindowImplWrap::ShowMessageBox(HWND parent, LPCTSTR content, LPCTSTR title, int type) {
  if (!::IsWindow(parent)) return 0;
  // The qualified name is needed: inside the class the plain name finds this member instead.
  return mvrdo::ShowMessageBox(parent, content != nullptr ? content : L"",
                               title != nullptr ? title : L"", type);
}

bool CWindowImplWrap::IsCtrlVisible(LPCTSTR name) {
  CControlUI* control = FindCtrl(name);
  return control != nullptr && control->IsVisible();
}

void CWindowImplWrap::SetCtrlVisible(LPCTSTR name, bool visible) {
  if (CControlUI* control = FindCtrl(name)) control->SetVisible(visible);
}

void CWindowImplWrap::SetSubCtrlText(CControlUI* parent, LPCTSTR name, LPCTSTR text) {
  CControlUI* control =
      parent != nullptr ? m_PaintManager.FindSubControlByName(parent, name) : FindCtrl(name);
  // A name the skin lacks is ignored, as in the other setters here, so callers get no sign that
  // nothing was changed.
  if (control != nullptr) control->SetText(text);
}

void CWindowImplWrap::SetCtrlText(LPCTSTR name, LPCTSTR text) {
  if (CControlUI* control = FindCtrl(name)) control->SetText(text);
}

void CWindowImplWrap::SetSubCtrlFocus(CControlUI* parent, LPCTSTR name) {
  CControlUI* control =
      parent != nullptr ? m_PaintManager.FindSubControlByName(parent, name) : FindCtrl(name);
  if (control != nullptr) control->SetFocus();
}

void CWindowImplWrap::SetCtrlFocus(LPCTSTR name) {
  if (CControlUI* control = FindCtrl(name)) control->SetFocus();
}

void CWindowImplWrap::SetCtrlAttribute(LPCTSTR name, LPCTSTR attribute, LPCTSTR value) {
  if (CControlUI* control = FindCtrl(name)) control->SetAttribute(attribute, value);
}

}  // namespace mvrdo
