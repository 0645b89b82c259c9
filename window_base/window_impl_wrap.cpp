/*
 * Gives windows their shared behaviour: the link to the subject, the caption buttons and system
 * commands, modal showing, and many helpers that reach controls by name. Messages enter through
 * HandleCustomMessage, which asks OnCustomMessage first and then splits the two subject messages
 * into codes; clicks enter through the message map. The subject link is made in OnInitWindow and
 * undone by CloseFrame, OnDestroy or the destructor, whichever comes first. The name helpers look
 * the control up at each call and, when it is missing, do nothing or return a neutral value.
 */
#include "window_base/window_impl_wrap.h"

#include "foundation/core/internal_log.h"
#include "foundation/core/win32_error.h"
#include "window_base/control_name.h"
#include "window_base/ui_prompt.h"

namespace quenta::ui {

namespace {
SubjectAccessor g_subjectAccessor = nullptr;
}  // namespace

void SetControllerSubjectAccessor(SubjectAccessor accessor) { g_subjectAccessor = accessor; }
// The accessor is asked at each call, so the subject may come into being after the accessor was
// set. Without an accessor the answer is null and windows stay unattached.
IMVSubject* ControllerSubject() {
  return g_subjectAccessor != nullptr ? g_subjectAccessor() : nullptr;
}

}  // namespace quenta::ui

namespace DuiLib {

namespace {

constexpr UINT kListRowHeight = 30;

// A combo row made by element name, as a layout would, filled and added; nothing when there is
// no combo.
template <typename Fill>
void AddComboRow(CComboUI* combo, LPCTSTR name, LPCTSTR text, Fill fill) {
  if (combo == nullptr) return;
  CControlUI* row = CDialogBuilder::CreateStockControl(_T("ListLabelElement"));
  if (row == nullptr) {
    CoreLogW(L"the kit has no list rows: combo %s keeps its items", name);
    return;
  }
  row->SetText(text);
  // The row gets its text, data and height before it is added, so the combo never holds a
  // half-filled row.
  fill(row);
  row->SetFixedHeight(kListRowHeight);
  // The combo owns the row once Add succeeds; after a refusal it still belongs to this function
  // and has to be deleted here.
  if (!combo->Add(row)) delete row;
}

using quenta::ui::NameIs;

}  // namespace

// Notifications of other types go on to the map of WindowImplBase, named here as the base.
DUI_BEGIN_MESSAGE_MAP(CWindowImplWrap, WindowImplBase)
DUI_ON_MSGTYPE(_T("click"), CWindowImplWrap::OnClick)
DUI_ON_MSGTYPE(_T("windowinit"), CWindowImplWrap::OnWindowFirstLayoutFinished)
DUI_END_MESSAGE_MAP()

CWindowImplWrap::CWindowImplWrap() = default;

// Members go before the bases: the shadow (which may still subclass a live native window) is
// taken down before the kit's part.
CWindowImplWrap::~CWindowImplWrap() { DetachFromSubject(); }

LPCTSTR CWindowImplWrap::GetWindowClassName() const { return _T("RZFrameUI"); }
CDuiString CWindowImplWrap::GetSkinFolder() { return _T("skin\\"); }
// Escape is answered with 1 and other keys with 0; the override itself closes nothing.
LRESULT CWindowImplWrap::ResponseDefaultKeyEvent(WPARAM key) { return key == VK_ESCAPE ? 1 : 0; }
UILIB_RESOURCETYPE CWindowImplWrap::GetResourceType() const { return UILIB_ZIPRESOURCE; }
CDuiString CWindowImplWrap::GetZIPFileName() const { return _T("Default.zip"); }
LPCTSTR CWindowImplWrap::GetResourceID() const { return MAKEINTRESOURCE(129); }

void CWindowImplWrap::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  // A window not shown through ShowModalFrame owns itself and must have been made with new. A
  // modal one belongs to its caller, who still uses it after ShowModal returns. The delete comes
  // last because the base call above still needs the object.
  if (m_modal == 0) delete this;
}

void CWindowImplWrap::AttachToSubject() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // A second call changes nothing, and without a window handle there is nothing to register yet.
  if (m_attachedSubject != nullptr || m_hWnd == NULL) return;
  IMVSubject* subject = quenta::ui::ControllerSubject();
  // No subject is not an error: the member stays null, so a later call can try again.
  if (subject == nullptr) return;
  subject->Attach(m_hWnd, this);
  // The subject itself is remembered, so the detach reaches the one that was attached to even if
  // the accessor has since begun to return another.
  m_attachedSubject = subject;
}

// Can be called repeatedly: the first call clears the member and later ones return at once, which
// lets CloseFrame, OnDestroy and the destructor all call it. The handle passed must be the one
// given to Attach, so the call belongs before m_hWnd is lost.
void CWindowImplWrap::DetachFromSubject() {
  if (m_attachedSubject == nullptr) return;
  m_attachedSubject->Detach(m_hWnd, this);
  m_attachedSubject = nullptr;
}

void CWindowImplWrap::OnInitWindow() { AttachToSubject(); }
void CWindowImplWrap::OnWindowFirstLayoutFinished(TNotifyUI&) {}

LRESULT CWindowImplWrap::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Closed some other way than CloseFrame: it must not stay in the subject's table.
  DetachFromSubject();
  return WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
}

// The size buttons send system commands instead of changing the window directly, so they pass
// through OnSysCommand, which also swaps the maximize and restore buttons.
void CWindowImplWrap::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (NameIs(sender, _T("ui.sys.btn.min"))) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (NameIs(sender, _T("ui.sys.btn.max"))) {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (NameIs(sender, _T("ui.sys.btn.restore"))) {
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (NameIs(sender, _T("ui.sys.btn.close"))) {
    // Closes directly: SC_CLOSE would come back as another click on this button, because
    // OnSysCommand answers that command with a click notification, and the two would call each
    // other without end.
    CloseFrame(IDCANCEL);
  }
}

LRESULT CWindowImplWrap::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // Windows uses the low four bits of wParam internally, so they are masked off before comparing:
  // 0xF063 & 0xFFF0 gives 0xF060, which is SC_CLOSE.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    // The window menu and Alt+F4 close this window the way its close button does (a window
    // that disables or hides its close button cannot be closed this way either), never the
    // whole message loop.
    bHandled = TRUE;
    CControlUI* closeButton = m_PaintManager.FindControl(_T("ui.sys.btn.close"));
    // A layout without a close button has nothing to click, so the window closes directly with the
    // same code that OnClick uses.
    if (closeButton == nullptr) {
      CloseFrame(IDCANCEL);
    } else if (closeButton->IsVisible() && closeButton->IsEnabled()) {
      m_PaintManager.SendNotify(closeButton, _T("click"));
    }
    return 0;
  }
  // The state is read on both sides of the default handling because many commands, such as a move,
  // leave it alone. The buttons are touched only when it really changed.
  const BOOL wasZoomed = ::IsZoomed(m_hWnd);
  const LRESULT result = ::DefWindowProc(m_hWnd, uMsg, wParam, lParam);
  const BOOL zoomed = ::IsZoomed(m_hWnd);
  if (zoomed != wasZoomed) {
    CControlUI* maxButton = m_PaintManager.FindControl(_T("ui.sys.btn.max"));
    CControlUI* restoreButton = m_PaintManager.FindControl(_T("ui.sys.btn.restore"));
    // Exactly one of the two is shown: maximize while the window is not zoomed, restore while it
    // is. Either may be missing from the layout.
    if (maxButton != nullptr) maxButton->SetVisible(!zoomed);
    if (restoreButton != nullptr) restoreButton->SetVisible(zoomed != FALSE);
  }
  bHandled = TRUE;
  return result;
}

LRESULT CWindowImplWrap::OnCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  // Tells HandleCustomMessage to go on with its own handling. An override that takes a message has
  // to set bHandled to TRUE, and its return value then becomes the result.
  bHandled = FALSE;
  return 0;
}

LRESULT CWindowImplWrap::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam,
                                             BOOL& bHandled) {
  const LRESULT own = OnCustomMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return own;
  // wParam packs two 16-bit codes: 0x00020005 arrives as code 5 (low word) and subcode 2 (high
  // word). lParam is passed on unchanged.
  if (uMsg == WM_MV_SUBJECT_NOTIFY) {
    OnSubjectMessage(LOWORD(wParam), HIWORD(wParam), lParam, bHandled);
  } else if (uMsg == WM_MV_SUBJECT_NOTIFY_EX) {
    OnSubjectMessageEx(LOWORD(wParam), HIWORD(wParam), lParam, bHandled);
  } else {
    // bHandled is still FALSE here, since a TRUE would have returned above, so the message is left
    // to others.
    return 0;
  }
  // Set after the call, so a subject message counts as handled whatever its handler wrote to the
  // flag.
  bHandled = TRUE;
  return 0;
}

void CWindowImplWrap::OnSubjectMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) {
  HandleUIMessage(code, subCode, lParam, handled);
}
void CWindowImplWrap::OnSubjectMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) {
  HandleUIMessageEx(code, subCode, lParam, handled);
}

// Detaches first, while the handle is still valid, so the subject no longer knows the window when
// it goes. OnDestroy then finds nothing left to detach. For a modal window the code becomes the
// result of ShowModal.
void CWindowImplWrap::CloseFrame(UINT code) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  DetachFromSubject();
  Close(code);
}

UINT CWindowImplWrap::ShowModalFrame(HWND parent) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // Set before Create: if the window is destroyed during creation, OnFinalMessage must already
  // know that the caller owns the object. The flag is not reset afterwards.
  m_modal = 1;
  if (Create(parent, NULL,
             WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME, 0, 0, 0,
             200, 200) == NULL) {
    CoreLogW(L"window %s not created: %s", GetWindowClassName(),
             Win32ErrorText(GetLastError()).c_str());
    // Zero stands for "no window"; the modal loop is not entered.
    return 0;
  }
  CenterWindow();
  return ShowModal();
}

CControlUI* CWindowImplWrap::FindSubControlByName(CControlUI* parent, LPCTSTR name) {
  return m_PaintManager.FindSubControlByName(parent, name);
}

// Call this once the window exists, because the shadow is created for m_hWnd. The class has to be
// registered before Create, and the image and offset are set before it too, so the shadow starts
// out with them.
void CWindowImplWrap::ShowShadow(LPCTSTR image, int size) {
  GKestrelLib::CShadowWindow::RegisterShadowClass(CPaintManagerUI::GetInstance());
  m_shadow.SetImage(image, size);
  m_shadow.SetPosition(0, 0);
  m_shadow.Create(m_hWnd);
}

// ---------------------------------------------------------------- IFrameCtrl

int CWindowImplWrap::ShowMessageBox(HWND parent, LPCTSTR content, LPCTSTR title, int type,
                                    BOOL autoClose, int elapseMs) {
  // A null or destroyed parent gives 0 without asking anybody. ShowAutoMsgBox has no such test and
  // passes its parent on as it is.
  if (!::IsWindow(parent)) return 0;
  quenta::ui::PromptRequest request;
  request.kind = quenta::ui::PromptKind::kMessageBox;
  request.parent = parent;
  request.text = content != nullptr ? content : L"";
  request.title = title != nullptr ? title : L"";
  request.flags = static_cast<UINT>(type);
  request.autoClose = autoClose != FALSE;
  request.elapseMs = elapseMs;
  return quenta::ui::ShowPrompt(request);
}

// Title, flags and autoClose keep their defaults, as the tip branch of ShowRealPrompt reads none
// of them.
int CWindowImplWrap::ShowAutoMsgBox(HWND parent, LPCTSTR text, int elapseMs) {
  quenta::ui::PromptRequest request;
  request.kind = quenta::ui::PromptKind::kTip;
  request.parent = parent;
  request.text = text != nullptr ? text : L"";
  request.elapseMs = elapseMs;
  return quenta::ui::ShowPrompt(request);
}

// Most name helpers below end up here, so this one thread check covers them too. A null name
// counts as not found and does not reach the kit.
CControlUI* CWindowImplWrap::FindCtrl(LPCTSTR name) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  return name != nullptr ? m_PaintManager.FindControl(name) : nullptr;
}

// Searches only below the given parent, which tells apart controls that share a name, such as the
// same label in several list rows.
CControlUI* CWindowImplWrap::FindSubCtrl(CControlUI* parent, LPCTSTR name) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  return name != nullptr ? FindSubControlByName(parent, name) : nullptr;
}

void CWindowImplWrap::SetCtrlVirtualWnd(LPCTSTR name, LPCTSTR virtualWnd) {
  if (CControlUI* c = FindCtrl(name)) c->SetVirtualWnd(virtualWnd);
}
// An empty string can mean a missing control or an empty value, here and in the other string
// getters; IsCtrlExist tells the two apart.
CDuiString CWindowImplWrap::GetCtrlVirtualWnd(LPCTSTR name) {
  CControlUI* c = FindCtrl(name);
  return c != nullptr ? c->GetVirtualWnd() : CDuiString();
}
void CWindowImplWrap::SetCtrlEnabled(LPCTSTR name, bool enabled) {
  if (CControlUI* c = FindCtrl(name)) c->SetEnabled(enabled);
}
// A missing control counts as not visible, so false does not prove that the control exists.
bool CWindowImplWrap::IsCtrlVisible(LPCTSTR name) {
  CControlUI* c = FindCtrl(name);
  return c != nullptr && c->IsVisible();
}
void CWindowImplWrap::SetCtrlVisible(LPCTSTR name, bool visible) {
  if (CControlUI* c = FindCtrl(name)) c->SetVisible(visible);
}
void CWindowImplWrap::SetSubCtrlText(CControlUI* parent, LPCTSTR name, LPCTSTR text) {
  if (CControlUI* c = FindSubCtrl(parent, name)) c->SetText(text);
}
void CWindowImplWrap::SetCtrlText(LPCTSTR name, LPCTSTR text) {
  if (CControlUI* c = FindCtrl(name)) c->SetText(text);
}
CDuiString CWindowImplWrap::GetCtrlText(LPCTSTR name) {
  CControlUI* c = FindCtrl(name);
  return c != nullptr ? c->GetText() : CDuiString();
}
void CWindowImplWrap::SetCtrlTag(LPCTSTR name, UINT_PTR tag) {
  if (CControlUI* c = FindCtrl(name)) c->SetTag(tag);
}
// A missing control gives all bits set (0xFFFFFFFF in a 32-bit build), which keeps it apart from a
// tag of 0. That value should therefore not be used as a real tag.
UINT_PTR CWindowImplWrap::GetCtrlTag(LPCTSTR name) {
  CControlUI* c = FindCtrl(name);
  return c != nullptr ? c->GetTag() : static_cast<UINT_PTR>(-1);
}
void CWindowImplWrap::SetCtrlUserData(LPCTSTR name, LPCTSTR data) {
  if (CControlUI* c = FindCtrl(name)) c->SetUserData(data);
}
CDuiString CWindowImplWrap::GetCtrlUserData(LPCTSTR name) {
  CControlUI* c = FindCtrl(name);
  return c != nullptr ? c->GetUserData() : CDuiString();
}
bool CWindowImplWrap::IsCtrlExist(LPCTSTR name) { return FindCtrl(name) != nullptr; }
void CWindowImplWrap::SetCtrlPos(LPCTSTR name, RECT pos) {
  if (CControlUI* c = FindCtrl(name)) c->SetPos(pos);
}
void CWindowImplWrap::SetCtrlFixedWidth(LPCTSTR name, int width) {
  if (CControlUI* c = FindCtrl(name)) c->SetFixedWidth(width);
}
// The width the control has on screen after layout, which can differ from the one asked for with
// SetCtrlFixedWidth.
int CWindowImplWrap::GetCtrlWidth(LPCTSTR name) {
  CControlUI* c = FindCtrl(name);
  return c != nullptr ? c->GetWidth() : 0;
}
void CWindowImplWrap::SetSubCtrlFixedHeight(CControlUI* parent, LPCTSTR name, int height) {
  if (CControlUI* c = FindSubCtrl(parent, name)) c->SetFixedHeight(height);
}
void CWindowImplWrap::SetCtrlFixedHeight(LPCTSTR name, int height) {
  if (CControlUI* c = FindCtrl(name)) c->SetFixedHeight(height);
}
int CWindowImplWrap::GetSubCtrlFixedHeight(CControlUI* parent, LPCTSTR name) {
  CControlUI* c = FindSubCtrl(parent, name);
  return c != nullptr ? c->GetFixedHeight() : 0;
}
int CWindowImplWrap::GetCtrlFixedHeight(LPCTSTR name) {
  CControlUI* c = FindCtrl(name);
  return c != nullptr ? c->GetFixedHeight() : 0;
}
void CWindowImplWrap::SetSubCtrlFocus(CControlUI* parent, LPCTSTR name) {
  if (CControlUI* c = FindSubCtrl(parent, name)) c->SetFocus();
}
void CWindowImplWrap::SetCtrlFocus(LPCTSTR name) {
  if (CControlUI* c = FindCtrl(name)) c->SetFocus();
}
void CWindowImplWrap::KillCtrlFocus() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // Focusing no control takes the focus away from whichever one has it.
  m_PaintManager.SetFocus(NULL, false);
}
void CWindowImplWrap::SetCtrlAttribute(LPCTSTR name, LPCTSTR attribute, LPCTSTR value) {
  if (CControlUI* c = FindCtrl(name)) c->SetAttribute(attribute, value);
}
void CWindowImplWrap::SetSubCtrlDrawFocusRect(CControlUI* parent, LPCTSTR name, bool allow) {
  if (CControlUI* c = FindSubCtrl(parent, name)) c->SetDrawFocusRectPermition(allow);
}
void CWindowImplWrap::SetCtrlDrawFocusRect(LPCTSTR name, bool allow) {
  if (CControlUI* c = FindCtrl(name)) c->SetDrawFocusRectPermition(allow);
}
void CWindowImplWrap::SetCtrlBkImage(LPCTSTR name, LPCTSTR image) {
  if (CControlUI* c = FindCtrl(name)) c->SetBkImage(image);
}
CDuiString CWindowImplWrap::GetCtrlBkImage(LPCTSTR name) {
  CControlUI* c = FindCtrl(name);
  // Wrapped in a string of its own, so the caller does not depend on the control's storage.
  return c != nullptr ? CDuiString(c->GetBkImage()) : CDuiString();
}

// Check boxes and radios are options: checking one selects it.
void CWindowImplWrap::SetCheckBoxCheck(LPCTSTR name, bool check) {
  if (COptionUI* o = FindAs<COptionUI>(name, _T("Option"))) o->Selected(check);
}
bool CWindowImplWrap::GetCheckBoxCheck(LPCTSTR name) {
  COptionUI* o = FindAs<COptionUI>(name, _T("Option"));
  return o != nullptr && o->IsSelected();
}
// Radios take the same path as check boxes. Clearing the other members of a group is left to the
// kit, which does it for options that share a group name.
void CWindowImplWrap::SetRadioCheck(LPCTSTR name, bool check) { SetCheckBoxCheck(name, check); }
bool CWindowImplWrap::GetRadioCheck(LPCTSTR name) { return GetCheckBoxCheck(name); }
void CWindowImplWrap::SetOptionSelected(LPCTSTR name, bool selected) {
  SetCheckBoxCheck(name, selected);
}
bool CWindowImplWrap::IsOptionSelected(LPCTSTR name) { return GetCheckBoxCheck(name); }

// ---- combos: items are the rows of the combo's drop list
CComboUI* CWindowImplWrap::FindCombo(LPCTSTR name) { return FindAs<CComboUI>(name, _T("Combo")); }

// Takes the first row whose text matches, ignoring case. Without a match the selection stays as it
// was and the result is false.
bool CWindowImplWrap::SetComboSelByText(LPCTSTR name, LPCTSTR text) {
  CComboUI* combo = FindCombo(name);
  if (combo == nullptr || text == nullptr) return false;
  for (int i = 0; i < combo->GetCount(); ++i) {
    CControlUI* item = combo->GetItemAt(i);
    if (item != nullptr && item->GetText().CompareNoCase(text) == 0) {
      combo->SelectItem(i, false);
      return true;
    }
  }
  return false;
}
void CWindowImplWrap::SetComboSel(LPCTSTR name, int index) {
  if (CComboUI* combo = FindCombo(name)) combo->SelectItem(index, false);
}
bool CWindowImplWrap::SetComboSelByTag(LPCTSTR name, UINT_PTR tag) {
  CComboUI* combo = FindCombo(name);
  if (combo == nullptr) return false;
  // An open drop list is closed before the search, and therefore also when no row carries the tag.
  combo->CloseDropList();
  for (int i = 0; i < combo->GetCount(); ++i) {
    CControlUI* item = combo->GetItemAt(i);
    if (item != nullptr && item->GetTag() == tag) {
      combo->SelectItem(i, false);
      return true;
    }
  }
  return false;
}
CDuiString CWindowImplWrap::GetComboText(LPCTSTR name) {
  CComboUI* combo = FindCombo(name);
  return combo != nullptr ? combo->GetText() : CDuiString();
}
// Returns the selected index, or -1 for both a missing combo and no selection. The tag is written
// only when there is a selected row, so the caller should set it beforehand: with nothing
// selected, the caller's old value survives.
int CWindowImplWrap::GetComboSelTag(LPCTSTR name, UINT_PTR& tag) {
  CComboUI* combo = FindCombo(name);
  if (combo == nullptr) return -1;
  const int selected = combo->GetCurSel();
  CControlUI* item = selected >= 0 ? combo->GetItemAt(selected) : nullptr;
  if (item != nullptr) tag = item->GetTag();
  return selected;
}
// Same contract as GetComboSelTag: data stays untouched unless a row is selected.
int CWindowImplWrap::GetComboSelUserData(LPCTSTR name, CDuiString& data) {
  CComboUI* combo = FindCombo(name);
  if (combo == nullptr) return -1;
  const int selected = combo->GetCurSel();
  CControlUI* item = selected >= 0 ? combo->GetItemAt(selected) : nullptr;
  if (item != nullptr) data = item->GetUserData();
  return selected;
}
void CWindowImplWrap::AddComboItemWithTag(LPCTSTR name, LPCTSTR text, UINT_PTR tag) {
  AddComboRow(FindCombo(name), name, text, [tag](CControlUI* row) { row->SetTag(tag); });
}
void CWindowImplWrap::AddComboItemWithUserData(LPCTSTR name, LPCTSTR text, LPCTSTR data) {
  // The lambda holds only the pointer, not the text. That is enough because AddComboRow runs it
  // before returning.
  AddComboRow(FindCombo(name), name, text, [data](CControlUI* row) { row->SetUserData(data); });
}

// ---- containers and tabs
void CWindowImplWrap::RemoveAllItems(LPCTSTR name) {
  // IContainerUI is a base class separate from CControlUI, so its pointer may hold a different
  // address. Asking by interface name yields the right one, and works for layouts, lists and
  // combos alike.
  if (auto* container = FindAs<IContainerUI>(name, _T("IContainer"))) container->RemoveAll();
}
void CWindowImplWrap::RemoveAllListItems(LPCTSTR name) { RemoveAllItems(name); }
int CWindowImplWrap::GetItemCount(LPCTSTR name) {
  auto* container = FindAs<IContainerUI>(name, _T("IContainer"));
  // Zero covers an empty container as well as a missing one.
  return container != nullptr ? container->GetCount() : 0;
}
// Without append the control goes in at index 0, ahead of the existing items. Once added it
// belongs to the container; when the container or the control is missing, nothing has been taken
// over and the caller keeps what it passed.
bool CWindowImplWrap::AddItem(LPCTSTR name, CControlUI* control, bool append) {
  auto* container = FindAs<IContainerUI>(name, _T("IContainer"));
  if (container == nullptr || control == nullptr) return false;
  return append ? container->Add(control) : container->AddAt(control, 0);
}
bool CWindowImplWrap::SelectTabItem(LPCTSTR name, int index) {
  CTabLayoutUI* tab = FindAs<CTabLayoutUI>(name, _T("TabLayout"));
  return tab != nullptr && tab->SelectItem(index);
}
int CWindowImplWrap::GetTabCurSel(LPCTSTR name) {
  CTabLayoutUI* tab = FindAs<CTabLayoutUI>(name, _T("TabLayout"));
  // -1 stands for a missing tab control, because 0 is a real page.
  return tab != nullptr ? tab->GetCurSel() : -1;
}
bool CWindowImplWrap::SelectAnimationTabItem(LPCTSTR name, int index) {
  auto* tab = FindAs<CAnimationTabLayoutUI>(name, _T("AnimationTabLayout"));
  return tab != nullptr && tab->SelectItem(index);
}
// The animated tab is a kind of TabLayout and answers to that interface name too, so one reader
// serves both.
int CWindowImplWrap::GetAnimationTabCurSel(LPCTSTR name) { return GetTabCurSel(name); }

// ---- lists
int CWindowImplWrap::SetListSelByUserData(LPCTSTR name, LPCTSTR data) {
  CListUI* list = FindAs<CListUI>(name, _T("List"));
  if (list == nullptr) return -1;
  for (int i = 0; data != nullptr && i < list->GetCount(); ++i) {
    CControlUI* row = list->GetItemAt(i);
    if (row != nullptr && row->GetUserData().CompareNoCase(data) == 0) {
      // A row that is already current is not selected again.
      if (list->GetCurSel() != i) list->SelectItem(i, false);
      break;
    }
  }
  return list->GetCurSel();
}
CDuiString CWindowImplWrap::GetListSelUserData(LPCTSTR name) {
  CListUI* list = FindAs<CListUI>(name, _T("List"));
  // The index is tested first so that -1, meaning no selection, is not used as a row number.
  CControlUI* row =
      list != nullptr && list->GetCurSel() >= 0 ? list->GetItemAt(list->GetCurSel()) : nullptr;
  return row != nullptr ? row->GetUserData() : CDuiString();
}
CDuiString CWindowImplWrap::GetListSelUserData2(LPCTSTR name) { return GetListSelUserData(name); }
int CWindowImplWrap::GetListSelTag(LPCTSTR name) {
  CListUI* list = FindAs<CListUI>(name, _T("List"));
  CControlUI* row =
      list != nullptr && list->GetCurSel() >= 0 ? list->GetItemAt(list->GetCurSel()) : nullptr;
  // The tag is narrowed to int, so only tags within its range come back unchanged. -1 also stands
  // for no list or no selection.
  return row != nullptr ? static_cast<int>(row->GetTag()) : -1;
}
void CWindowImplWrap::SelectListItem(LPCTSTR name, int index) {
  if (CListUI* list = FindAs<CListUI>(name, _T("List"))) list->SelectItem(index, false);
}
CDuiString CWindowImplWrap::GetListItemUserData(LPCTSTR name, int index) {
  CListUI* list = FindAs<CListUI>(name, _T("List"));
  CControlUI* row = list != nullptr ? list->GetItemAt(index) : nullptr;
  return row != nullptr ? row->GetUserData() : CDuiString();
}
// Tells whether an arrow key may leave the list because there is no row further that way. With
// three rows, Down gives true only at row 2, and Up gives true at row 0 or with no selection (-1).
// An empty list lets any key pass; a missing list and other keys give false.
bool CWindowImplWrap::CheckCtrlNextTabPermition(LPCTSTR name, WPARAM key) {
  CListUI* list = FindAs<CListUI>(name, _T("List"));
  if (list == nullptr) return false;
  const int count = list->GetCount();
  if (count == 0) return true;
  const int selected = list->GetCurSel();
  if (key == VK_DOWN) return selected == count - 1;
  if (key == VK_UP) return selected <= 0;
  return false;
}

// ---- typed finders: each kind of control has its own entry; all of them find by name.
CRichEditUI* CWindowImplWrap::FindRichEdit(LPCTSTR name) {
  return FindAs<CRichEditUI>(name, _T("RichEdit"));
}
CProgressUI* CWindowImplWrap::FindProgress(LPCTSTR name) {
  return FindAs<CProgressUI>(name, _T("Progress"));
}
// The point is in client coordinates of this window. A position needs no name, so this goes to the
// kit directly and does its own thread check.
CControlUI* CWindowImplWrap::FindCtrlAt(POINT pt) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  return m_PaintManager.FindControl(pt);
}
CControlUI* CWindowImplWrap::FindCtrlAt2(POINT pt) { return FindCtrlAt(pt); }

// The numbered finders are plain name lookups and do not check the control's type, so a caller
// that casts the result has to know what the layout put under that name.
#define QUENTA_TYPED_FINDER(n) \
  CControlUI* CWindowImplWrap::FindTypedCtrl##n(LPCTSTR name) { return FindCtrl(name); }
// The same for lookups below a parent, with null names handled by FindSubCtrl.
#define QUENTA_TYPED_SUB_FINDER(n)                                                     \
  CControlUI* CWindowImplWrap::FindTypedSubCtrl##n(CControlUI* parent, LPCTSTR name) { \
    return FindSubCtrl(parent, name);                                                  \
  }
// Each number must have a matching declaration in the class, with a parent parameter for the sub
// finders. Number 99 is generated only while QUENTA_FRAME_CTRL_99_OPS is not defined. The macros
// are undefined after the list.
QUENTA_TYPED_SUB_FINDER(32)
QUENTA_TYPED_FINDER(33)
QUENTA_TYPED_FINDER(36)
QUENTA_TYPED_SUB_FINDER(39)
QUENTA_TYPED_FINDER(41)
QUENTA_TYPED_FINDER(51)
QUENTA_TYPED_FINDER(54)
QUENTA_TYPED_FINDER(57)
QUENTA_TYPED_FINDER(67)
QUENTA_TYPED_SUB_FINDER(72)
QUENTA_TYPED_FINDER(73)
QUENTA_TYPED_FINDER(75)
QUENTA_TYPED_SUB_FINDER(76)
QUENTA_TYPED_FINDER(77)
QUENTA_TYPED_FINDER(78)
QUENTA_TYPED_SUB_FINDER(79)
QUENTA_TYPED_FINDER(80)
QUENTA_TYPED_FINDER(81)
QUENTA_TYPED_FINDER(82)
QUENTA_TYPED_SUB_FINDER(83)
QUENTA_TYPED_FINDER(84)
QUENTA_TYPED_FINDER(86)
QUENTA_TYPED_FINDER(88)
QUENTA_TYPED_FINDER(89)
QUENTA_TYPED_FINDER(90)
QUENTA_TYPED_FINDER(91)
QUENTA_TYPED_FINDER(92)
QUENTA_TYPED_FINDER(93)
QUENTA_TYPED_FINDER(94)
QUENTA_TYPED_FINDER(95)
QUENTA_TYPED_FINDER(96)
QUENTA_TYPED_FINDER(97)
QUENTA_TYPED_FINDER(98)
#if !defined(QUENTA_FRAME_CTRL_99_OPS)
QUENTA_TYPED_FINDER(99)
#endif
#undef QUENTA_TYPED_FINDER
#undef QUENTA_TYPED_SUB_FINDER

}  // namespace DuiLib
