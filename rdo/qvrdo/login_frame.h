// CLoginFrame: the modal window in which the user enters or edits one server and chooses how to
// reach it (RDP, SSH with its advanced page, VNC). Login mode checks the fields and that the
// server answers before it closes with 1; edit mode ("确定") checks the fields only. The caller
// keeps the object on its stack, presets it, shows it modal and reads `entry` after result 1.
// UI thread only; the connection check's thread never touches the object (connection_check.h).
//
// One class, its code by job: login_frame.cpp the window (life, clicks, messages, control
// access), login_pages.cpp what the pages show, login_form.cpp reading and checking them,
// login_check.cpp the connection check, login_request.cpp requests forwarded to the window.
#pragma once

#include <memory>
#include <string>

#include "rdo/qvrdo/connection_check.h"
#include "rdo/qvrdo/login_messages.h"
#include "rdo/qvrdo/login_validators.h"
#include "rdo/qvrdo/main_frame.h"
#include "rdo/qvrdo/window_base.h"
#include "rdo/session_store/server_history.h"

namespace vnc {
class VncConnector;
}

namespace mvrdo {

constexpr UINT_PTR kTimerCheckProgress = 1280;
constexpr UINT_PTR kTimerVncTimeout = 1281;
constexpr UINT kCheckProgressMs = 200;
constexpr UINT kVncTimeoutMs = 5000;
// Colours of the status line; kKeepColour leaves the labels' colour as it is.
constexpr DWORD ErrorRed = 0xFFF73D3D;
constexpr DWORD CheckGreen = 0xFF99CB55;
constexpr DWORD kKeepColour = static_cast<DWORD>(-1);
// Display scale rows of the slider (percent): a row of both tables is what an RDP part stores.
constexpr int WidthPercent[9] = {60, 65, 70, 75, 80, 85, 90, 95, 100};
constexpr int HeightPercent[9] = {60, 65, 70, 75, 80, 85, 90, 95, 100};

extern const wchar_t kMsgUnreachable[];
extern const wchar_t kMsgVncSilent[];
extern const wchar_t kMsgNoVncPart[];
extern const wchar_t kMsgVncCheckBusy[];

// Opens the key file dialog; true with the chosen path. Replaceable for tests.
typedef bool (*KeyFileChooser)(HWND owner, std::wstring* path);
// Null restores the system dialog.
KeyFileChooser SetKeyFileChooserForTesting(KeyFileChooser chooser);

class CLoginFrame : public CWindowImplWrap {
 public:
  CLoginFrame();
  ~CLoginFrame() override;

  // Presets and results (see the top of the file).
  int centreX = 0;
  int centreY = 0;
  ServerHistoryEntry entry;
  ServerHistoryEntry scratchEntry;
  std::wstring title;
  int editMode = 0;
  std::wstring keyFilePath;
  std::string checkIp;  // the running check's address; empty while none runs
  int checkPort = 0;
  int kindMask = 7;  // bit 0 Windows, bit 1 Linux, bit 2 VNC: options that may be enabled
  bool vncAllowed = false;

  LPCTSTR GetWindowClassName() const override;  // "MLOGINDLG"
  DuiLib::CDuiString GetSkinFile() override;    // "IDX_LOGINFRAME"
  void OnFinalMessage(HWND hWnd) override;
  // The VNC check's viewer window goes while its parent still exists.
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnInitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void HandleUIMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& bHandled) override;
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
  // The close button of the window cancels.
  void OnSysClose() override;

  // Notices of the pages (login_pages.cpp).
  void OnSliderChanged(DuiLib::TNotifyUI& msg);
  void OnCheckChanged(DuiLib::TNotifyUI& msg);
  void OnTextChanged(DuiLib::TNotifyUI& msg);
  void OnOptionSelected(DuiLib::TNotifyUI& msg);

  // The pages (login_pages.cpp).
  int GetSelectedKind();
  int GetSelectedProtocol();
  int GetSshProtocol();
  void ShowStatusText(const std::wstring& text, DWORD colour);
  void EnableControl(LPCTSTR name, bool enabled);
  void EnableKindButtons();
  void ShowConfirmButtons();
  void SelectOption(LPCTSTR name);
  void LoadEntry(ServerHistoryEntry& source);
  void FillRdpForm(const ServerHistoryEntry& source);
  void FillSshForm(const ServerHistoryEntry& source);
  void FillVncForm(const ServerHistoryEntry& source);
  void FillSshAdvanced();
  void SyncProtocolCombos(int protocol);
  void UpdateResolutionLabel(int index);
  void EnableAgentFields(bool enabled);
  void BrowseKeyFile();

  // Reading and checking the pages (login_form.cpp).
  void Submit();
  void OnConfirm();
  bool CollectRdpFields();
  bool CollectSshFields();
  bool CollectVncFields();
  // Checks the whole page first and writes into the SSH part only when every check passed.
  bool CollectSshAdvanced(ServerHistoryEntry& target);
  bool ValidateEntry(ServerHistoryEntry& target);
  // False (with a message) when a port field holds no port of 1-65535.
  bool SetPorts(ServerHistoryEntry& target);
  void SetVncPasswords(ServerHistoryEntry& target);
  enum class Field { kServerName, kIp, kPort, kAccount, kPassword };
  std::wstring GetCurrentText(Field field);
  bool IsRememberChecked();
  void ShowSshAdvanced();
  void OnSshAdvancedOk();
  void OnSshAdvancedCancel();

  // The connection check (login_check.cpp).
  bool StartConnectionCheck(int port, std::string ip);
  bool StartVncCheck(const std::wstring& ip, int port, const std::wstring& password);
  void StopVncCheck();
  bool vnc_check_running() const { return vncCheck != nullptr; }

 private:
  // Control access: a missing control reads as empty, unchecked, unselected, index -1.
  DuiLib::CControlUI* Find(LPCTSTR name) { return FindCtrl(name); }
  std::wstring TextOf(LPCTSTR name);
  bool IsChecked(LPCTSTR name);
  bool IsOptionSelected(LPCTSTR name);
  int ComboIndex(LPCTSTR name);
  void SelectComboItem(LPCTSTR name, int index);
  void SetCheckBox(LPCTSTR name, bool checked, bool notify);

  void ApplyComboDefaults();
  // The message in red; false.
  bool Fail(const wchar_t* message);
  void CancelConnectionCheck();
  // A check's message came: acts on the running check's outcome, if it has one.
  void OnCheckWake();
  void OnVncNotice(WPARAM code);
  // A second start's command line (WM_COPYDATA 0): a forwarded request when it names a server.
  void OnSecondStart(const COPYDATASTRUCT* data);
  void OnForwardedRequest();

  // The running VNC service check's connector; null while none runs.
  std::unique_ptr<vnc::VncConnector> vncCheck;
  std::shared_ptr<CheckTicket> checkTicket_;
  WPARAM checkSerial_ = 0;
  bool portRejected_ = false;

  DUI_DECLARE_MESSAGE_MAP()
};

// Fills `target` from ForwardedRequestText (a command-line record): the request's server,
// completed by the history's record of the same IP and the protocol's defaults; the text is
// emptied. A text that is no JSON changes nothing.
void ParseForwardedRequest(ServerHistoryEntry& target);

// The program's login runner (see main_frame.h).
int RunLoginFrame(const LoginRequest& request, ServerHistoryEntry* result);

}  // namespace mvrdo
