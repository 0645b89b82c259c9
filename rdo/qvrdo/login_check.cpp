// The login window's connection check: the TCP test on a check thread (connection_check.h),
// its progress text, then for the VNC kind the VNC service test through a viewer session.
#include <cstdio>
#include <string>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/login_frame.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/vnc/vnc_connector.h"

namespace mvrdo {

const wchar_t kMsgUnreachable[] = L"服务器无法连接，请检查IP及端口！";
const wchar_t kMsgVncSilent[] = L"VNC服务未启动，请检查防火墙配置!";
const wchar_t kMsgNoVncPart[] = L"该服务器没有VNC配置，无法检测VNC服务！";
const wchar_t kMsgVncCheckBusy[] = L"VNC服务检测正在进行，请稍候再试！";

namespace {

const wchar_t kCheckingText[] = L"正在检测连接可用性";
const wchar_t kCheckingVnc[] = L"检测是否安装VNC...";

// Shared by all login windows: the dots of the progress text run 0..5 and go on where the
// previous check left them.
int g_progressDots = 0;

}  // namespace

void CLoginFrame::CancelConnectionCheck() {
  if (checkTicket_) checkTicket_->cancelled = true;
  checkTicket_.reset();
}

LRESULT CLoginFrame::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (wParam == kTimerCheckProgress) {
    bHandled = TRUE;
    std::wstring text = kCheckingText;
    text.append(static_cast<size_t>(g_progressDots), L'.');
    g_progressDots = g_progressDots + 1 > 5 ? 0 : g_progressDots + 1;
    ShowStatusText(text, kKeepColour);
    return 0;
  }
  if (wParam == kTimerVncTimeout) {
    bHandled = TRUE;
    ::KillTimer(m_hWnd, kTimerVncTimeout);
    ShowStatusText(kMsgVncSilent, ErrorRed);
    LogFailedConnection(L"VNC check", checkIp, checkPort, kMsgVncSilent);
    StopVncCheck();
    checkIp.clear();
    EnableKindButtons();
    return 0;
  }
  return CWindowImplWrap::OnTimer(uMsg, wParam, lParam, bHandled);
}

bool CLoginFrame::StartConnectionCheck(int port, std::string ip) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (!checkIp.empty()) return false;
  ::SetTimer(m_hWnd, kTimerCheckProgress, kCheckProgressMs, nullptr);
  ShowStatusText(std::wstring(kCheckingText) + L"...", CheckGreen);
  checkIp = ip;
  checkPort = port;
  checkTicket_ = StartCheckThread(m_hWnd, ip, port, ++checkSerial_);
  if (!checkTicket_) {
    ::KillTimer(m_hWnd, kTimerCheckProgress);
    checkIp.clear();
    ShowStatusText(kMsgUnreachable, ErrorRed);
    return false;
  }
  return true;
}

void CLoginFrame::OnCheckWake() {
  // The posted message only wakes the window (any program can post its number and guess the
  // serial): the outcome is what the running check's own thread wrote into its ticket. A check
  // that was replaced or cancelled has no ticket here any more.
  if (!checkTicket_) return;
  const CheckOutcome outcome = checkTicket_->outcome.load();
  if (outcome == CheckOutcome::kPending) return;
  const bool reachable = outcome == CheckOutcome::kReachable;
  checkTicket_.reset();
  ::KillTimer(m_hWnd, kTimerCheckProgress);
  if (!reachable) {
    LogFailedConnection(L"check", checkIp, checkPort, kMsgUnreachable);
    checkIp.clear();
    EnableKindButtons();
    ShowStatusText(kMsgUnreachable, ErrorRed);
    return;
  }
  if (entry.protocol != kProtocolVnc) {
    CloseFrame(IDOK);
    return;
  }
  ShowStatusText(kCheckingVnc, kKeepColour);
  CVncServerData* vnc = entry.GetVncData();
  if (vnc == nullptr) {
    checkIp.clear();
    ShowStatusText(kMsgNoVncPart, ErrorRed);
    EnableKindButtons();
    return;
  }
  if (vnc_check_running()) {
    checkIp.clear();
    ShowStatusText(kMsgVncCheckBusy, ErrorRed);
    EnableKindButtons();
    return;
  }
  if (!StartVncCheck(GetCurrentText(Field::kIp), vnc->vnc_port, GetCurrentText(Field::kPassword))) {
    ::KillTimer(m_hWnd, kTimerVncTimeout);
    StopVncCheck();
    checkIp.clear();
    ShowStatusText(kMsgVncSilent, ErrorRed);
    EnableKindButtons();
  }
}

bool CLoginFrame::StartVncCheck(const std::wstring& ip, int port, const std::wstring& password) {
  wchar_t host[128] = {};
  _snwprintf(host, 127, L"%ls:%d", ip.c_str(), port);
  if (vncCheck) return false;
  vncCheck = std::make_unique<vnc::VncConnector>();
  vnc::VncConnector::Init(::GetModuleHandleW(nullptr));
  ::SetTimer(m_hWnd, kTimerVncTimeout, kVncTimeoutMs, nullptr);
  return vncCheck->Connect(host, password, m_hWnd, std::string());
}

void CLoginFrame::StopVncCheck() {
  std::unique_ptr<vnc::VncConnector> check = std::move(vncCheck);
  if (check) check->Disconnect();
}

void CLoginFrame::OnVncNotice(WPARAM code) {
  // Any program can post 0x4400 here: a notice counts only when the check's own session shows
  // the same (the engine set "established" on its thread; the viewer window ends itself before
  // an error notice reaches us).
  switch (code) {
    case vnc::kVncNotifyClosed:
      ::OutputDebugStringW(L"The Vnc Is Closed\n");
      break;
    case vnc::kVncNotifyDisconnected:
      ::OutputDebugStringW(L"The Vnc is Disconnect\n");
      break;
    case vnc::kVncNotifyAuthError:
    case vnc::kVncNotifyError:
      if (vncCheck && vncCheck->GetViewWindow() == nullptr) {
        EnableKindButtons();
        std::wstring text;
        vncCheck->GetLastErrorText(&text);
        ShowStatusText(text, ErrorRed);
        LogFailedConnection(L"VNC check", checkIp, checkPort, text);
        ::KillTimer(m_hWnd, kTimerVncTimeout);
        StopVncCheck();
        checkIp.clear();
      }
      break;
    case vnc::kVncNotifyConnected:
      if (vncCheck && vncCheck->IsEstablished()) {
        EnableKindButtons();
        ShowStatusText(L"", kKeepColour);
        ::KillTimer(m_hWnd, kTimerVncTimeout);
        StopVncCheck();
        CloseFrame(IDOK);
      }
      break;
    default:
      break;
  }
  ::OutputDebugStringW(L"Recv The Vnc Notify\n");
}

}  // namespace mvrdo
