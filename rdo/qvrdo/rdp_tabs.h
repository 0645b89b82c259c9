// The RDP kind of session tab: the system's RDP client control in the page's ActiveX host,
// configured from the server record, connected, followed through its events, rebuilt when the
// window changes size, and released when the tab goes. UI thread only.
//
// Every COM call's result is checked; nothing throws. Opening fails whole: when the control
// cannot be made, lacks its two main interfaces, refuses one of the settings a session cannot
// do without, or refuses to connect, the user gets "连接服务器失败!" and no tab, page or
// record is left behind.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "rdo/qvrdo/rdp_event.h"
#include "rdo/qvrdo/session_tabs.h"

namespace DuiLib {
class CActiveXUI;
}

namespace mvrdo {

// Connect answers "not yet" (a success other than S_OK): asked again after this delay, up to
// this many calls in all. The retries run from the main window's timers with ids from this base
// plus the tab number, so the window never freezes meanwhile.
constexpr UINT kConnectRetryDelayMs = 500;
constexpr int kMaxConnectCalls = 4;
constexpr UINT_PTR kConnectRetryTimerBase = 0x6000;
// A rebuild happens when the desktop would change by at least this many pixels.
constexpr int kRebuildThreshold = 5;

// The remote desktop's size for a main window whose outer rectangle is `window`: its width − 2
// and height − 72, scaled by `resolution_width` percent when that lies from 50 (when opening)
// or 60 (when rebuilding) to 100, and truncated. The size without scaling may be 0 or less.
SIZE RdpDesktopSize(const RECT& window, int resolution_width, bool rebuilding);

// The user's text for an extended disconnect reason; null for 0 and every unlisted code.
const wchar_t* DisconnectReasonText(long code);

// The objects whose properties the configuration sets.
enum class RdpObject {
  kTscAx,        // IMsTscAx
  kRdpClient,    // IMsRdpClient
  kAdvanced,     // IMsRdpClientAdvancedSettings, IMsRdpClient.AdvancedSettings2
  kSecured,      // IMsRdpClientSecuredSettings, IMsRdpClient.SecuredSettings2
  kTscAdvanced,  // IMsTscAdvancedSettings, IMsTscAx.AdvancedSettings
  kAdvanced2,    // queried from kTscAdvanced
  kAdvanced4,
  kAdvanced5,
  kAdvanced6,
  kAdvanced8,
};

// Where a setting's value comes from.
enum class RdpValue {
  kLong,            // `number` as a 32-bit integer
  kBool,            // `number` != 0 as VARIANT_BOOL (true is −1)
  kServer,          // the outnet IP
  kAccount,         // the account
  kConnectingText,  // the text given to ConfigureRdpControl
  kWidth,           // the desktop size given
  kHeight,
  kPort,      // the base part's port
  kPassword,  // the decrypted password, in a BSTR wiped before it is freed
};

struct RdpSetting {
  RdpObject object;
  const wchar_t* member;
  RdpValue value;
  long number;
  bool required;         // its failure fails the opening
  bool share_disk_only;  // set only with the share-disk option bit
};

// The settings in the order they are made.
const RdpSetting* RdpSettings(size_t* count);

// Sets the table's properties on the control. A missing optional object skips its rows, a failing
// optional setting is logged and skipped; false (logged with interface, member and result) when a
// required one fails.
bool ConfigureRdpControl(CRdoServerData* rdp, IMsTscAx* tsc_ax, IMsRdpClient* client, int width,
                         int height, const wchar_t* connecting_text);

// Ends the control's session (when connected: Disconnect, RequestClose), detaches the sink after
// silencing it (our own disconnect reports nothing), and lets go of the record's interfaces.
void ReleaseRdpControl(CRdoServerData* rdp);

// The RDP kind of the session tabs; it is also the handler of its tabs' event sinks.
class RdpSessionKind : public SessionKind, public CIMsTscAxEventHandler {
 public:
  explicit RdpSessionKind(SessionTabs* tabs);  // `tabs` borrowed: the owner

  bool Owns(const SessionTab& tab) const override;
  void Open(SessionTabs& tabs, int number, const ServerHistoryEntry& entry) override;
  bool Reconnect(SessionTabs& tabs, SessionTab& tab, DuiLib::CControlUI* button) override;
  void Release(SessionTabs& tabs, SessionTab& tab) override;
  bool MenuConnect(SessionTabs& tabs, SessionTab& tab) override;
  bool MenuDisconnect(SessionTabs& tabs, SessionTab& tab) override;
  void Relayout(SessionTabs& tabs, SessionTab& tab) override;
  // The connect retries' timers.
  bool OnTimer(SessionTabs& tabs, UINT_PTR id) override;

  // CIMsTscAxEventHandler
  long OnDisconnected(IMsTscAx* control, long reason) override;
  long OnLoginComplete(IMsTscAx* control) override;
  long OnConnecting(IMsTscAx* control) override;

 private:
  // The control's objects while a tab gets it.
  struct Objects {
    quenta::ComPtr<IMsTscAx> tsc_ax;
    quenta::ComPtr<IMsRdpClient> rdp_client;
    quenta::ComPtr<mvrdo::CMstscaxEvent> sink;
  };
  // Makes the control in `host` and attaches a sink; false (logged) without its two main
  // interfaces, with whatever was made let go again.
  bool CreateObjects(DuiLib::CActiveXUI* host, Objects* objects);
  // Lets go of objects that never reached a record.
  static void DropObjects(Objects* objects);
  // Makes the control again in the tab's host at the current size; false (error page) on failure.
  bool Recreate(SessionTab& tab, bool rebuilding);
  SessionTab* TabByNumber(int number);
  bool Holds(const SessionTab& tab, IMsTscAx* control) const;
  void StartRetries(SessionTab& tab, int calls);
  void StopRetries(int number);
  // The connect-retry timer of tab `number` fired.
  void OnConnectRetry(int number);
  // Error page with the tab's icon idle.
  void ShowError(SessionTab& tab);

  SessionTabs* tabs_;                 // borrowed: the owner
  std::map<int, int> connect_calls_;  // by tab number: Connect calls made while retrying
};

}  // namespace mvrdo
