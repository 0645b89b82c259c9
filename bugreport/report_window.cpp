#include "bugreport/report_window.h"

#include "bugreport/report_controller.h"
#include "foundation/core/file_util.h"
#include "foundation/core/internal_log.h"
#include "foundation/core/process_util.h"
#include "foundation/core/string_util.h"

namespace bugreport {
namespace {

using DuiLib::CDuiString;
using DuiLib::TNotifyUI;

// The marker the updater's window carries too.
constexpr wchar_t kWindowMarker[] = L"{38A0CB6E-619F-492F-97D1-C05462255A60}";
constexpr UINT_PTR kWindowMarkerValue = 0x5462B;

constexpr wchar_t kSendButton[] = L"ui.ctrl.btn.page1.send";
constexpr wchar_t kCloseButton[] = L"ui.sys.btn.close";
constexpr wchar_t kContactEdit[] = L"ui.ctrl.edit.contact.information";
constexpr wchar_t kDescriptionEdit[] = L"ui.ctrl.rich.describe";
constexpr wchar_t kErrorNumberLabel[] = L"ui.ctrl.label.fail.num";
constexpr wchar_t kModuleLabel[] = L"ui.ctrl.label.module";
constexpr wchar_t kSendingText[] = L"\u6B63\u5728\u53D1\u9001\u2026";  // "正在发送…"

bool NameIs(const TNotifyUI& msg, const wchar_t* name) {
  return msg.pSender != nullptr && msg.pSender->GetName() == name;
}

// At most `limit` UTF-16 units, never ending inside a surrogate pair.
std::wstring Cut(std::wstring text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  if (end > 0 && IS_HIGH_SURROGATE(text[end - 1])) --end;
  text.resize(end);
  return text;
}

}  // namespace

DUI_BEGIN_MESSAGE_MAP(CMFrameWnd, DuiLib::CWindowImplWrap)
DUI_ON_MSGTYPE(_T("click"), CMFrameWnd::OnBNClick)
DUI_END_MESSAGE_MAP()

CMFrameWnd::CMFrameWnd(const ReportFolders& folders) : folders_(folders) {}

CMFrameWnd::~CMFrameWnd() { PostQuitMessage(0); }

LPCTSTR CMFrameWnd::GetWindowClassName() const { return kReportWindowClass; }

CDuiString CMFrameWnd::GetSkinFile() { return _T("IDX_MAINFRAME"); }

void CMFrameWnd::OnInitWindow() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  SetPropW(m_hWnd, kWindowMarker, reinterpret_cast<HANDLE>(kWindowMarkerValue));
  CWindowImplWrap::OnInitWindow();  // attaches to the controller's subject

  CUIModuleController& controller = *CUIModuleController::Instance();
  report_ = PrepareDumpReport(controller, folders_);
  program_path_ = VetReportPaths(controller.record(), folders_).program_path;
  modelname_ = controller.record().modelname;

  SetCtrlText(kErrorNumberLabel, Utf8ToUnicode(report_.error_number).c_str());
  SetCtrlText(kModuleLabel, Utf8ToUnicode(modelname_).c_str());
}

void CMFrameWnd::OnBNClick(TNotifyUI& msg) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (NameIs(msg, kSendButton)) {
    StartSend();
  } else if (NameIs(msg, kCloseButton)) {
    RestartOnce();
  }
  // The base turns the caption buttons into their commands (close: CloseFrame).
  CWindowImplWrap::OnClick(msg);
}

void CMFrameWnd::StartSend() {
  if (sending_ || sender_.running()) return;
  SetCtrlEnabled(kSendButton, false);
  report_.contact = UnicodeToUtf8(Cut(GetCtrlText(kContactEdit).GetData(), kMaxContactChars));
  report_.description =
      UnicodeToUtf8(Cut(GetCtrlText(kDescriptionEdit).GetData(), kMaxDescriptionChars));
  if (!sender_.Start(report_, m_hWnd, kSendFinished)) {
    // Nothing can be sent: the window ends as after a send.
    CloseFrame(IDOK);
    return;
  }
  sending_ = true;
  SetCtrlText(kSendButton, kSendingText);
  SetCtrlEnabled(kContactEdit, false);
  SetCtrlEnabled(kDescriptionEdit, false);
}

LRESULT CMFrameWnd::OnCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg != kSendFinished) {
    bHandled = FALSE;
    return 0;
  }
  bHandled = TRUE;
  // Any program on the desktop can post this: it counts only while this window's send runs,
  // and only once the send says it ended, with the send's own result.
  bool uploaded = false;
  bool registered = false;
  if (!sending_ || !sender_.TakeOutcome(&uploaded, &registered)) return 0;
  sending_ = false;
  if (!uploaded || !registered) {
    CoreLogW(L"qvbugreport: the report was not taken whole (upload %d, registration %d)",
             uploaded ? 1 : 0, registered ? 1 : 0);
  }
  // The restart comes with the close.
  CloseFrame(IDOK);
  return 0;
}

void CMFrameWnd::CloseFrame(UINT code) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  DetachFromSubject();
  if (::IsWindow(m_hWnd)) Close(code);
}

LRESULT CMFrameWnd::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Every way out passes here (the close button, Alt+F4 and the window menu through the base,
  // the end of a send, a WM_CLOSE from outside): a send still running is given up.
  sender_.Stop(0);
  RestartOnce();
  return CWindowImplWrap::OnClose(uMsg, wParam, lParam, bHandled);
}

LRESULT CMFrameWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // A window destroyed without WM_CLOSE still restarts the program.
  sender_.Stop(0);
  RestartOnce();
  RemovePropW(m_hWnd, kWindowMarker);
  return CWindowImplWrap::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void CMFrameWnd::RestartOnce() {
  if (restart_done_) return;
  restart_done_ = true;
  if (program_path_.empty()) {
    if (!CUIModuleController::Instance()->record().appname.empty()) {
      CoreLogW(L"qvbugreport: the program to restart is refused: %s",
               Utf8ToUnicode(CUIModuleController::Instance()->record().appname).c_str());
    }
    return;
  }
  if (FindFileKind(program_path_) != kFileKindFile) {
    CoreLogW(L"qvbugreport: no program to restart at %s", program_path_.c_str());
    return;
  }
  if (!ShellExecuteNoWait(program_path_, L"", SW_SHOW)) {
    CoreLogW(L"qvbugreport: cannot restart %s", program_path_.c_str());
  }
}

}  // namespace bugreport
