/*
 * Shows a prompt as a skinned modal window and returns the button's id. ShowMessageBox calls
 * through a replaceable function pointer, which by default builds a CMessageBox and runs
 * ShowModalBox. That stores the texts and type bits and enters the modal frame; OnInitWindow then
 * reads them to fill and arrange the skin's controls. A click on submit or cancel closes the frame
 * with IDOK or IDCANCEL, and key presses the base class leaves unhandled can move the button
 * focus.
 */
#include "rdo/qvrdo/message_box.h"

#include "window_base/box_button_keys.h"
#include "window_base/control_name.h"

using namespace DuiLib;

namespace mvrdo {

namespace {

constexpr int kSingleLineMax = 20;
constexpr int kDefaultWidth = 360;

using quenta::ui::NameIs;

int RealMessageBox(HWND parent, const std::wstring& content, const std::wstring& title, int type) {
  CMessageBox box;
  return static_cast<int>(box.ShowModalBox(parent, content.c_str(), title.c_str(), type));
}

// Never null, since the setter swaps null for RealMessageBox; ShowMessageBox therefore calls it
// without a check.
MessageBoxFunction g_function = RealMessageBox;

}  // namespace

int ShowMessageBox(HWND parent, const std::wstring& content, const std::wstring& title, int type) {
  return g_function(parent, content, title, type);
}

MessageBoxFunction SetMessageBoxFunctionForTesting(MessageBoxFunction function) {
  MessageBoxFunction previous = g_function;
  g_function = function != nullptr ? function : RealMessageBox;
  return previous;
}

DUI_BEGIN_MESSAGE_MAP(CMessageBox, CWindowImplWrap)
DUI_ON_MSGTYPE(_T("click"), CMessageBox::OnBoxClick)
DUI_END_MESSAGE_MAP()

CMessageBox::CMessageBox() : m_layout(L"IDX_SYSTIPDLGTEMPLATE") {}
CMessageBox::~CMessageBox() = default;

CDuiString CMessageBox::GetSkinFile() { return m_layout; }

// The bits are tested in a fixed order, so question wins over warning and warning over error. Type
// 0x06 (cancel and question) gives the question icon, 0x0A the warning icon.
LPCTSTR CMessageBox::IconFor(int type) {
  if (type & kMsgBoxQuestion) return L"ui.image.msgbox.question";
  if (type & kMsgBoxWarning) return L"ui.image.msgbox.warning";
  if (type & kMsgBoxError) return L"ui.image.msgbox.error";
  return L"ui.image.msgbox.info";
}

// Measures the whole text as one line. A width equal to `available` still fits; an empty text or a
// null DC never asks for the rich edit.
bool CMessageBox::NeedsRichEdit(HDC dc, HFONT font, const std::wstring& content, int available) {
  if (dc == NULL || content.empty()) return false;
  HGDIOBJ old = font != NULL ? ::SelectObject(dc, font) : NULL;
  SIZE size = {0, 0};
  ::GetTextExtentPoint32W(dc, content.c_str(), static_cast<int>(content.size()), &size);
  // The DC belongs to the caller, so its earlier font goes back in.
  if (old != NULL) ::SelectObject(dc, old);
  return size.cx > available;
}

UINT CMessageBox::ShowModalBox(HWND parent, LPCTSTR content, LPCTSTR title, int type) {
  // The members must be set before ShowModalFrame, because OnInitWindow reads them while the
  // window is being set up.
  m_content = content != nullptr ? content : L"";
  m_title = title != nullptr ? title : L"";
  m_type = type;
  return ShowModalFrame(parent);
}

void CMessageBox::OnInitWindow() {
  if (!m_title.IsEmpty()) SetCtrlText(L"ui.label.title", m_title);
  CControlUI* text = FindCtrl(L"ui.text.content");
  CControlUI* rich = FindCtrl(L"ui.richedit.content");
  if (!m_content.IsEmpty() && text != nullptr && rich != nullptr) {
    int available = text->GetFixedWidth();
    // A label without a fixed width falls back to its current width, and if that is not positive
    // either, to 360 pixels.
    if (available <= 0) available = text->GetWidth();
    if (available <= 0) available = kDefaultWidth;
    CLabelUI* title = static_cast<CLabelUI*>(
        FindCtrl(L"ui.label.title") != nullptr ? FindCtrl(L"ui.label.title")->GetInterface(L"Label")
                                               : nullptr);
    HFONT font = m_PaintManager.GetFont(title != nullptr ? title->GetFont() : -1);
    if (NeedsRichEdit(m_PaintManager.GetPaintDC(), font, m_content.GetData(), available)) {
      text->SetVisible(false);
      rich->SetVisible(true);
      rich->SetText(m_content);
    } else {
      text->SetText(m_content);
    }
  }
  if ((m_type & kMsgBoxCancel) == 0) SetCtrlVisible(L"ui.button.cancel", false);
  SetCtrlVisible(IconFor(m_type), true);
  // A text of 20 characters stays on a single line; 21 switches the label to multi-line.
  SetCtrlAttribute(L"ui.text.content", L"singleline",
                   m_content.GetLength() <= kSingleLineMax ? L"true" : L"false");
  CenterWindow();
  ApplyBackgroundImage();
  AttachToSubject();
}

void CMessageBox::OnFinalMessage(HWND hWnd) { WindowImplBase::OnFinalMessage(hWnd); }

void CMessageBox::HandleUIMessage(WORD code, WORD, LPARAM, BOOL&) {
  if (code == 1) {
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  } else if (code == 2) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

void CMessageBox::HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) {}

LRESULT CMessageBox::OnFrameMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == kMsgBackgroundImage) ApplyBackgroundImage();
  return CWindowImplWrap::OnFrameMessage(uMsg, wParam, lParam, bHandled);
}

void CMessageBox::OnBoxClick(TNotifyUI& msg) {
  if (NameIs(msg.pSender, L"ui.button.submit")) {
    CloseFrame(IDOK);
  } else if (NameIs(msg.pSender, L"ui.button.cancel")) {
    CloseFrame(IDCANCEL);
  } else {
    OnClick(msg);
  }
}

LRESULT CMessageBox::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // Keys are ignored while the box is disabled, and `bHandled` keeps its value then.
  if (uMsg != WM_KEYDOWN || !::IsWindowEnabled(m_hWnd)) return 0;
  const LRESULT result = WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
  // The base class goes first, so a key it has handled does not also move the focus.
  if (bHandled) return result;
  return quenta::ui::MoveBoxButtonFocus(m_PaintManager, wParam, bHandled);
}

}  // namespace mvrdo
