/*
 * Opens, rebuilds, reconnects and closes tabs that show an RDP control. Open builds a page,
 * creates the control with its event sink, writes the kSettings table into it, connects, and only
 * then adds the tab. The tab's CRdoServerData then holds the control, its client interface, the
 * sink and the host; the other methods work on these, and events find their tab by comparing
 * controls. A connect that succeeds with something other than S_OK is repeated from a timer and
 * counted in connect_calls_ by tab number. Tabs can change while a message box is open, so little
 * follows one.
 */
#include "rdo/qvrdo/rdp_tabs.h"

#include <cstdlib>

#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "platform/rdpclient/rdp_dispatch.h"
#include "platform/uikit/UIExtendedControls.h"
#include "rdo/qvrdo/controls/auto_hide_tab.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/qvrdo/server_texts.h"

using namespace DuiLib;

namespace mvrdo {

// The kit's host (the record's forward declaration names a type of its own).
using DuiLib::CActiveXUI;

namespace {

// The name the page layout gives the host; Open looks it up once and then renames the control.
const wchar_t kHostControl[] = L"ui.activex.show";
const wchar_t kOpeningText[] = L"请稍后...";
const wchar_t kRebuildingText[] = L"画面调整中...";
const wchar_t kOpenFailed[] = L"连接服务器失败!";

// Index of the session view in a page's state layout.
constexpr int kStateSession = 0;

struct ReasonText {
  long code;
  const wchar_t* text;
};

// Searched from the top for an exact code. The rows 4096 and 32767 match only themselves: a code
// between them, such as 5000, has no row and brings no message box.
const ReasonText kReasonTexts[] = {
    {1, L"应用程序启动断开连接"},
    {2, L"应用程序注销客户端"},
    {3, L"服务器已断开客户端，因为客户端已经空闲一段时间比指定的超时时间长"},
    {4, L"服务器已断开客户端，因为客户端已超过指定连接的时间段"},
    {5, L"客户端的连接被另一个连接所取代"},
    {6, L"没有内存可用"},
    {7, L"服务器拒绝连接"},
    {8, L"为安全起见，服务器拒绝了连接"},
    {9, L"为安全起见，服务器拒绝了连接"},
    {10, L"需要新的凭证"},
    {11, L"用户活动已启动断开连接"},
    {12, L"用户注销，断开会话"},
    {256, L"内部许可错误"},
    {257, L"没有许可证服务器可用"},
    {258, L"没有有效的软件许可证可用"},
    {259, L"远程计算机收到无效的许可消息"},
    {260, L"硬件ID与软件许可证上指定的硬件ID不匹配"},
    {261, L"客户端许可证错误"},
    {262, L"在许可协议期间发生网络问题"},
    {263, L"客户端过早终止许可协议"},
    {264, L"许可信息被加密不正确"},
    {265, L"本地计算机的客户端访问许可证无法升级或更新"},
    {266, L"远程计算机没有许可接受远程连接"},
    {267, L"在创建许可证存储的注册表项时收到访问被拒绝的错误"},
    {768, L"遇到无效的凭据"},
    {4096, L"开始内部协议错误的范围,检查服务器事件日志以获取更多详细信息"},
    {32767, L"结束内部协议错误的范围"},
};

// Written from top to bottom by ConfigureRdpControl, before the connect. The columns are the
// object, its member, where the value comes from, a number used by kLong and kBool rows, whether a
// failed write stops the configuration, and whether the row needs the share-disks option. Members
// are looked up by name at run time, so a wrong name shows up as a logged failure and not at build
// time; BitmapPeristence is the control's own spelling.
const RdpSetting kSettings[] = {
    {RdpObject::kTscAx, L"Server", RdpValue::kServer, 0, true, false},
    {RdpObject::kTscAx, L"UserName", RdpValue::kAccount, 0, true, false},
    {RdpObject::kTscAx, L"ConnectingText", RdpValue::kConnectingText, 0, false, false},
    {RdpObject::kTscAx, L"DesktopWidth", RdpValue::kWidth, 0, true, false},
    {RdpObject::kTscAx, L"DesktopHeight", RdpValue::kHeight, 0, true, false},
    {RdpObject::kRdpClient, L"DesktopWidth", RdpValue::kWidth, 0, true, false},
    {RdpObject::kRdpClient, L"DesktopHeight", RdpValue::kHeight, 0, true, false},
    {RdpObject::kTscAx, L"StartConnected", RdpValue::kLong, 1, false, false},
    {RdpObject::kRdpClient, L"ColorDepth", RdpValue::kLong, 32, false, false},
    {RdpObject::kAdvanced, L"RDPPort", RdpValue::kPort, 0, true, false},
    {RdpObject::kAdvanced, L"ClearTextPassword", RdpValue::kPassword, 0, true, false},
    {RdpObject::kAdvanced, L"GrabFocusOnConnect", RdpValue::kBool, 1, false, false},
    {RdpObject::kAdvanced, L"RedirectDrives", RdpValue::kBool, 1, false, true},
    {RdpObject::kAdvanced, L"RedirectPrinters", RdpValue::kBool, 1, false, false},
    {RdpObject::kAdvanced, L"singleConnectionTimeout", RdpValue::kLong, 30, false, false},
    {RdpObject::kAdvanced, L"DisableCtrlAltDel", RdpValue::kLong, 1, false, false},
    {RdpObject::kAdvanced, L"keepAliveInterval", RdpValue::kLong, 1, false, false},
    {RdpObject::kAdvanced, L"DoubleClickDetect", RdpValue::kLong, 1, false, false},
    {RdpObject::kSecured, L"KeyboardHookMode", RdpValue::kLong, 2, false, false},
    {RdpObject::kSecured, L"AudioRedirectionMode", RdpValue::kLong, 0, false, false},
    {RdpObject::kTscAdvanced, L"Compress", RdpValue::kLong, 1, false, false},
    {RdpObject::kTscAdvanced, L"BitmapPeristence", RdpValue::kLong, 1, false, false},
    {RdpObject::kAdvanced2, L"EnableAutoReconnect", RdpValue::kBool, 1, false, false},
    {RdpObject::kAdvanced2, L"MaxReconnectAttempts", RdpValue::kLong, 3, false, false},
    {RdpObject::kAdvanced4, L"AuthenticationLevel", RdpValue::kLong, 2, false, false},
    {RdpObject::kAdvanced5, L"RedirectClipboard", RdpValue::kBool, 1, false, false},
    {RdpObject::kAdvanced5, L"PublicMode", RdpValue::kBool, 1, false, false},
    {RdpObject::kAdvanced5, L"RedirectDevices", RdpValue::kBool, 1, false, false},
    {RdpObject::kAdvanced5, L"RedirectPOSDevices", RdpValue::kBool, 1, false, false},
    {RdpObject::kAdvanced5, L"BitmapVirtualCache32BppSize", RdpValue::kLong, 48, false, false},
    {RdpObject::kAdvanced6, L"ConnectToAdministerServer", RdpValue::kBool, 1, false, false},
    {RdpObject::kAdvanced8, L"BandwidthDetection", RdpValue::kBool, 1, false, false},
};

const wchar_t* ObjectName(RdpObject object) {
  switch (object) {
    case RdpObject::kTscAx:
      return L"IMsTscAx";
    case RdpObject::kRdpClient:
      return L"IMsRdpClient";
    case RdpObject::kAdvanced:
      return L"IMsRdpClientAdvancedSettings";
    case RdpObject::kSecured:
      return L"IMsRdpClientSecuredSettings";
    case RdpObject::kTscAdvanced:
      return L"IMsTscAdvancedSettings";
    case RdpObject::kAdvanced2:
      return L"IMsRdpClientAdvancedSettings2";
    case RdpObject::kAdvanced4:
      return L"IMsRdpClientAdvancedSettings4";
    case RdpObject::kAdvanced5:
      return L"IMsRdpClientAdvancedSettings5";
    case RdpObject::kAdvanced6:
      return L"IMsRdpClientAdvancedSettings6";
    case RdpObject::kAdvanced8:
      return L"IMsRdpClientAdvancedSettings8";
  }
  return L"?";
}

void LogComFailure(const wchar_t* object, const wchar_t* member, HRESULT hr) {
  QvrdoLogError(L"RDP control: %s.%s failed: 0x%08lX", object, member,
                static_cast<unsigned long>(hr));
}

// The 32-bit value of a property; 0 when it cannot be read (logged).
long ReadLong(IDispatch* object, const wchar_t* objectName, const wchar_t* member) {
  long value = 0;
  if (object == nullptr) return 0;
  const HRESULT hr = rdpclient::DispatchGetLong(object, member, &value);
  if (FAILED(hr)) {
    LogComFailure(objectName, member, hr);
    return 0;
  }
  return value;
}

// Only the value 1 counts as connected. A null control and a failed read, which gives 0, both come
// out as not connected, so callers need no null check of their own.
bool IsConnected(IMsTscAx* tsc_ax) {
  return tsc_ax != nullptr && ReadLong(tsc_ax, L"IMsTscAx", L"Connected") == 1;
}

HRESULT CallMethod(IDispatch* object, const wchar_t* objectName, const wchar_t* member) {
  const HRESULT hr = rdpclient::DispatchCall(object, member);
  if (FAILED(hr)) LogComFailure(objectName, member, hr);
  return hr;
}

// The result goes back unchanged because Open and OnConnectRetry tell S_OK from other success
// codes and repeat the call for the latter.
HRESULT Connect(IMsTscAx* tsc_ax) {
  const HRESULT hr = rdpclient::DispatchCall(tsc_ax, L"Connect");
  if (FAILED(hr)) LogComFailure(L"IMsTscAx", L"Connect", hr);
  return hr;
}

// The settings objects the table reaches.
struct SettingObjects {
  // Borrowed pointers, indexed by the RdpObject value, which must stay below 10. An entry is null
  // where the control did not give the object.
  IDispatch* by_kind[10] = {};
  // The references behind eight of those pointers, released when ConfigureRdpControl returns. The
  // control and its client interface belong to the caller.
  quenta::ComPtr<IDispatch> owned[8];
};

// A settings object read from a property of `from`, as the interface `iid`; null (logged) when
// it is not given.
void TakeObject(IDispatch* from, const wchar_t* fromName, const wchar_t* member, const IID& iid,
                quenta::ComPtr<IDispatch>* out) {
  if (from == nullptr) return;
  const HRESULT hr = rdpclient::DispatchGetInterface(from, member, iid, out->receive_void());
  if (FAILED(hr)) LogComFailure(fromName, member, hr);
}

// The password lives only in a BSTR that is wiped before it is freed.
HRESULT PutPassword(IDispatch* object, const wchar_t* member, CRdoServerData* rdp) {
  // Each copy is wiped as soon as the next one exists: the UTF-8 text once it is widened, the wide
  // text once the BSTR holds it. With an empty password, index 0 is the terminator and zero bytes
  // are wiped.
  std::string plain = rdp->GetPassword();
  std::wstring wide = Utf8ToWide(plain);
  SecureZeroMemory(&plain[0], plain.size());
  rdpclient::WipedBstr secret(wide.c_str());
  SecureZeroMemory(&wide[0], wide.size() * sizeof(wchar_t));
  // The password row is marked required, so this failure ends the whole configuration.
  if (secret.get() == nullptr) return E_OUTOFMEMORY;
  return rdpclient::DispatchPutBstr(object, member, secret.get());
}

// Asks a settings object for another version of its interface. A refusal goes to the "app" logger
// and not to "error", since a control may lack some versions; the table rows for that version are
// then passed over.
void QueryVersion(IDispatch* from, const IID& iid, RdpObject object,
                  quenta::ComPtr<IDispatch>* out) {
  if (from == nullptr) return;
  const HRESULT hr = from->QueryInterface(iid, out->receive_void());
  if (FAILED(hr))
    QvrdoLogApp(L"RDP control: %s not given (0x%08lX): its settings are skipped",
                ObjectName(object), static_cast<unsigned long>(hr));
}

// The two interfaces without IDispatch, reached by slot; a missing one is skipped.
void SetVtableOnlySettings(CActiveXUI* host) {
  quenta::ComPtr<IMsRdpClientNonScriptable2> second;
  if (SUCCEEDED(host->GetControl(kIidMsRdpClientNonScriptable2, second.receive_void()))) {
    const HRESULT hr = second->put_UIParentWindowHandle(nullptr);
    if (FAILED(hr)) LogComFailure(L"IMsRdpClientNonScriptable2", L"UIParentWindowHandle", hr);
  }
  quenta::ComPtr<IMsRdpClientNonScriptable3> third;
  if (SUCCEEDED(host->GetControl(kIidMsRdpClientNonScriptable3, third.receive_void()))) {
    // A server that insists on Network Level Authentication turns away a client without CredSSP.
    HRESULT hr = third->put_EnableCredSspSupport(VARIANT_TRUE);
    if (FAILED(hr)) LogComFailure(L"IMsRdpClientNonScriptable3", L"EnableCredSspSupport", hr);
    // Without a prompt, the logon rests on the account and password that ConfigureRdpControl
    // writes afterwards.
    hr = third->put_PromptForCredentials(VARIANT_FALSE);
    if (FAILED(hr)) LogComFailure(L"IMsRdpClientNonScriptable3", L"PromptForCredentials", hr);
  }
}

}  // namespace

// The desktop size is the frame's outer size less 2 across and 72 down, scaled by the percentage
// when that is in range. A frame of 1282 x 872 gives 1280 x 800, and at 75 percent 960 x 600.
// Fractions are cut off. A tiny frame gives a size below zero, which Relayout rules out
// beforehand.
SIZE RdpDesktopSize(const RECT& window, int resolution_width, bool rebuilding) {
  SIZE size = {window.right - window.left - 2, window.bottom - window.top - 72};
  // The lower limit is 60 for a rebuild and 50 otherwise; a percentage outside the range keeps the
  // full size.
  const int lowest = rebuilding ? 60 : 50;
  float scale = 1.0f;
  if (resolution_width >= lowest && resolution_width <= 100) {
    scale = static_cast<float>(resolution_width) / 100.0f;
  }
  size.cx = static_cast<LONG>(static_cast<float>(size.cx) * scale);
  size.cy = static_cast<LONG>(static_cast<float>(size.cy) * scale);
  return size;
}

// Null means there is no text for the user: OnDisconnected then logs the numbers alone and shows
// no box. Code 0, which a failed read also gives, has no row.
const wchar_t* DisconnectReasonText(long code) {
  for (const ReasonText& row : kReasonTexts) {
    if (row.code == code) return row.text;
  }
  return nullptr;
}

// The table is static, so the pointer stays valid. The count must not be null.
const RdpSetting* RdpSettings(size_t* count) {
  *count = sizeof(kSettings) / sizeof(kSettings[0]);
  return kSettings;
}

// Collects the settings objects, then writes the table row by row. The first failed write of a
// required row returns false and leaves the earlier rows written, so the callers drop the control;
// a failed optional row is logged and the loop goes on. The control pointers are borrowed.
bool ConfigureRdpControl(CRdoServerData* rdp, IMsTscAx* tsc_ax, IMsRdpClient* client, int width,
                         int height, const wchar_t* connecting_text) {
  if (rdp == nullptr) return false;
  SettingObjects objects;
  objects.by_kind[static_cast<int>(RdpObject::kTscAx)] = tsc_ax;
  objects.by_kind[static_cast<int>(RdpObject::kRdpClient)] = client;
  TakeObject(client, L"IMsRdpClient", L"AdvancedSettings2", kIidMsRdpClientAdvancedSettings,
             &objects.owned[0]);
  TakeObject(client, L"IMsRdpClient", L"SecuredSettings2", kIidMsRdpClientSecuredSettings,
             &objects.owned[1]);
  TakeObject(tsc_ax, L"IMsTscAx", L"AdvancedSettings", kIidMsTscAdvancedSettings,
             &objects.owned[2]);
  // The five later versions are asked of this one object; when it is null they all stay null as
  // well.
  IDispatch* tscAdvanced = objects.owned[2].get();
  QueryVersion(tscAdvanced, kIidMsRdpClientAdvancedSettings2, RdpObject::kAdvanced2,
               &objects.owned[3]);
  QueryVersion(tscAdvanced, kIidMsRdpClientAdvancedSettings4, RdpObject::kAdvanced4,
               &objects.owned[4]);
  QueryVersion(tscAdvanced, kIidMsRdpClientAdvancedSettings5, RdpObject::kAdvanced5,
               &objects.owned[5]);
  QueryVersion(tscAdvanced, kIidMsRdpClientAdvancedSettings6, RdpObject::kAdvanced6,
               &objects.owned[6]);
  QueryVersion(tscAdvanced, kIidMsRdpClientAdvancedSettings8, RdpObject::kAdvanced8,
               &objects.owned[7]);
  // Must follow the order in which objects.owned was filled: entry i names the kind held in
  // owned[i]. Entry 3, for example, is kAdvanced2, which was queried into owned[3].
  const RdpObject owned[] = {RdpObject::kAdvanced,  RdpObject::kSecured,   RdpObject::kTscAdvanced,
                             RdpObject::kAdvanced2, RdpObject::kAdvanced4, RdpObject::kAdvanced5,
                             RdpObject::kAdvanced6, RdpObject::kAdvanced8};
  for (int i = 0; i < 8; ++i) objects.by_kind[static_cast<int>(owned[i])] = objects.owned[i].get();

  const bool shareDisks = (rdp->options & kOptionShareDisks) != 0;
  for (const RdpSetting& row : kSettings) {
    IDispatch* object = objects.by_kind[static_cast<int>(row.object)];
    if (object == nullptr) continue;
    // Without the option the row is left out and not written as false, so the control's own
    // default holds.
    if (row.share_disk_only && !shareDisks) continue;
    HRESULT hr = S_OK;
    switch (row.value) {
      case RdpValue::kLong:
        hr = rdpclient::DispatchPutLong(object, row.member, row.number);
        break;
      case RdpValue::kBool:
        hr = rdpclient::DispatchPutBool(object, row.member, row.number != 0);
        break;
      case RdpValue::kServer:
        hr = rdpclient::DispatchPutString(object, row.member, Utf8ToWide(rdp->outnet_ip).c_str());
        break;
      case RdpValue::kAccount:
        hr = rdpclient::DispatchPutString(object, row.member, Utf8ToWide(rdp->acc).c_str());
        break;
      case RdpValue::kConnectingText:
        hr = rdpclient::DispatchPutString(object, row.member,
                                          connecting_text != nullptr ? connecting_text : L"");
        break;
      case RdpValue::kWidth:
        hr = rdpclient::DispatchPutLong(object, row.member, width);
        break;
      case RdpValue::kHeight:
        hr = rdpclient::DispatchPutLong(object, row.member, height);
        break;
      case RdpValue::kPort:
        hr = rdpclient::DispatchPutLong(object, row.member, rdp->port);
        break;
      case RdpValue::kPassword:
        hr = PutPassword(object, row.member, rdp);
        break;
    }
    if (SUCCEEDED(hr)) continue;
    LogComFailure(ObjectName(row.object), row.member, hr);
    if (row.required) return false;
  }
  return true;
}

// Takes a control down in an order that matters: silence the handler, disconnect, detach the sink
// while the control is still held, then clear the record. A tab without a control passes through
// with nothing to detach.
void ReleaseRdpControl(CRdoServerData* rdp) {
  if (rdp == nullptr) return;
  // Our own disconnect is no news for the user.
  if (rdp->event_sink != nullptr) {
    // The record's pointer has the base type of the same name, so it is cast to this namespace's
    // class to reach SetHandler.
    if (auto* sink = dynamic_cast<mvrdo::CMstscaxEvent*>(rdp->event_sink))
      sink->SetHandler(nullptr);
  }
  if (rdp->tsc_ax != nullptr && rdp->rdp_client != nullptr && IsConnected(rdp->tsc_ax)) {
    CallMethod(rdp->tsc_ax, L"IMsTscAx", L"Disconnect");
    CallMethod(rdp->rdp_client, L"IMsRdpClient", L"RequestClose");
  }
  if (rdp->event_sink != nullptr && rdp->tsc_ax != nullptr) {
    // Needs the control, so it comes before SetTscAx(nullptr). It also gives up the sink's own
    // reference to the control.
    rdp->event_sink->Advise(rdp->tsc_ax, false);
  }
  rdp->SetEventSink(nullptr);
  rdp->SetRdpClient(nullptr);
  rdp->SetTscAx(nullptr);
}

// ---------------------------------------------------------------- the RDP kind

namespace {

// Finds the host by its layout name, so it must run before Open renames the control. Later code
// takes the host from the record.
CActiveXUI* HostOf(SessionTabs& tabs, CControlUI* page) {
  CControlUI* found = tabs.FindInPage(page, kHostControl);
  return found != nullptr ? static_cast<CActiveXUI*>(found->GetInterface(L"ActiveX")) : nullptr;
}

RECT FrameRect(SessionTabs& tabs) {
  RECT rect = {};
  // A failed call gives an empty rectangle; less the margins its size is below zero, so Relayout
  // does nothing with it.
  if (!::GetWindowRect(tabs.frame()->GetHWND(), &rect)) rect = RECT{};
  return rect;
}

// The same COM object: compared through IUnknown.
bool SameObject(IUnknown* a, IUnknown* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  // COM promises one fixed IUnknown pointer for each object, while its other interface pointers
  // may differ. Comparing the pointers as received could miss a match.
  quenta::ComPtr<IUnknown> ua;
  quenta::ComPtr<IUnknown> ub;
  if (FAILED(a->QueryInterface(IID_IUnknown, ua.receive_void())) ||
      FAILED(b->QueryInterface(IID_IUnknown, ub.receive_void()))) {
    return false;
  }
  return ua.get() == ub.get();
}

// The record keeps its host under the store's own forward declaration of the kit's class.
CActiveXUI* RecordHost(const CRdoServerData* rdp) {
  // Undoes the cast made in SetRecordHost. The record's declared type is a different class, so the
  // pointer must be cast back before use.
  return reinterpret_cast<CActiveXUI*>(rdp->ax_control);
}
void SetRecordHost(CRdoServerData* rdp, CActiveXUI* host) {
  rdp->ax_control = reinterpret_cast<::CActiveXUI*>(host);
}

// Puts a raw pointer into the holder without adding a reference. A new sink starts at 0, so
// CreateObjects adds the first reference itself, and the holder's release matches that one.
template <typename T>
void Adopt(quenta::ComPtr<T>* holder, T* pointer) {
  *holder->receive() = pointer;
}

}  // namespace

RdpSessionKind::RdpSessionKind(SessionTabs* tabs) : tabs_(tabs) {}

// The tab list can hold other kinds too, so the searches and event methods here ask this before
// they touch a tab's RDP data.
bool RdpSessionKind::Owns(const SessionTab& tab) const {
  return tab.entry.protocol == kProtocolRdp && tab.entry.GetRdpData() != nullptr;
}

// Makes the control in the host and collects its two interfaces and an attached sink. Callers pass
// in empty holders: on true all three are filled, on false all are empty.
bool RdpSessionKind::CreateObjects(CActiveXUI* host, Objects* objects) {
  // With delayed creation there would be no control yet for the GetControl calls below.
  host->SetDelayCreate(false);
  if (!host->CreateControl(kClsidMsRdpClientControlText)) {
    QvrdoLogError(L"RDP control could not be made in %s", host->GetName().GetData());
    return false;
  }
  HRESULT hr = host->GetControl(kIidMsRdpClient, objects->rdp_client.receive_void());
  if (FAILED(hr)) LogComFailure(L"control", L"IMsRdpClient", hr);
  HRESULT hr2 = host->GetControl(kIidMsTscAx, objects->tsc_ax.receive_void());
  if (FAILED(hr2)) LogComFailure(L"control", L"IMsTscAx", hr2);
  if (objects->tsc_ax && objects->rdp_client) {
    SetVtableOnlySettings(host);
    Adopt(&objects->sink, new mvrdo::CMstscaxEvent(this));
    objects->sink->AddRef();
    // From here the sink holds the control and the control's connection point holds the sink.
    // Dropping the holders alone would free neither, so DropObjects or ReleaseRdpControl has to
    // detach the sink.
    objects->sink->Advise(objects->tsc_ax.get(), true);
    return true;
  }
  DropObjects(objects);
  return false;
}

// Undoes CreateObjects for a control that no record holds yet. The handler goes first so that
// nothing is reported on the way down, and the sink is detached while tsc_ax is still held.
void RdpSessionKind::DropObjects(Objects* objects) {
  if (objects->sink) {
    objects->sink->SetHandler(nullptr);
    if (objects->tsc_ax) objects->sink->Advise(objects->tsc_ax.get(), false);
  }
  objects->sink.reset();
  objects->rdp_client.reset();
  objects->tsc_ax.reset();
}

// Works on local objects and adds the tab only after the connect call has succeeded. A failure
// once the page exists removes the page again.
void RdpSessionKind::Open(SessionTabs& tabs, int number, const ServerHistoryEntry& entry) {
  CBaseServerData* base = entry.GetServerData();
  CRdoServerData* rdpPart = entry.GetRdpData();
  if (base == nullptr || rdpPart == nullptr) return;
  CControlUI* content = nullptr;
  CTabLayoutUI* page = tabs.BuildSessionPage(number, base, &content);
  if (page == nullptr) return;
  CTabLayoutUI* layout = tabs.frame()->tab_layout();
  CActiveXUI* host = HostOf(tabs, page);
  if (host == nullptr) {
    // A page that can hold no control is no tab.
    QvrdoLogError(L"page %d has no %s: RDP tab not opened", number, kHostControl);
    layout->Remove(page);
    return;
  }
  wchar_t name[40];
  _snwprintf(name, 40, L"ui.activex.rdp%d", number);
  // _snwprintf writes no terminator when the text fills the buffer.
  name[39] = 0;
  host->SetName(name);

  Objects objects;
  bool opened = CreateObjects(host, &objects);
  HRESULT connected = E_FAIL;
  if (opened) {
    const SIZE size = RdpDesktopSize(FrameRect(tabs), rdpPart->resolution_width, false);
    opened = ConfigureRdpControl(rdpPart, objects.tsc_ax.get(), objects.rdp_client.get(), size.cx,
                                 size.cy, kOpeningText);
  }
  if (opened) {
    // Success means only that connecting has begun; the events tell how it ends.
    connected = Connect(objects.tsc_ax.get());
    opened = SUCCEEDED(connected);
  }
  if (!opened) {
    // No half-built tab: the control goes with its page.
    DropObjects(&objects);
    layout->Remove(page);
    tabs.Ask(kOpenFailed, L"错误", 0x29);
    return;
  }

  tabs.AddSessionItem(entry, page);
  layout->SelectItem(page);
  auto record = std::make_unique<SessionTab>();
  record->entry = entry;
  // This running number, not the page number passed in, identifies the tab's retry timer and its
  // entry in connect_calls_.
  record->number = SessionTabCounter()++;
  record->page = page;
  SessionTab* tab = tabs.AddTab(std::move(record));
  // Read from the stored tab's entry, which the later methods use, and not from the caller's.
  CRdoServerData* rdp = tab->entry.GetRdpData();
  SetRecordHost(rdp, host);
  // Until the record holds tsc_ax, Holds matches no tab, so an event fired before then changes
  // nothing here.
  rdp->SetRdpClient(objects.rdp_client.get());
  rdp->SetEventSink(objects.sink.get());
  rdp->SetTscAx(objects.tsc_ax.get());
  // Only a success code other than S_OK gets this far, since a failure has already returned. The
  // call made above counts as the first.
  if (connected != S_OK) StartRetries(*tab, 1);
}

// The argument is the number of connect calls already made. The entry is taken back when no timer
// starts, because no tick would ever come to remove it.
void RdpSessionKind::StartRetries(SessionTab& tab, int calls) {
  connect_calls_[tab.number] = calls;
  if (!tabs_->StartTimer(kConnectRetryTimerBase + tab.number, kConnectRetryDelayMs)) {
    QvrdoLogError(L"connect retry of tab %d not scheduled: %s", tab.number,
                  Win32ErrorText(GetLastError()).c_str());
    connect_calls_.erase(tab.number);
  }
}

// Clears both halves of a retry. A count left without its timer would stay in the map, and a tick
// without a count is ignored by OnConnectRetry.
void RdpSessionKind::StopRetries(int number) {
  tabs_->StopTimer(kConnectRetryTimerBase + number);
  connect_calls_.erase(number);
}

// Serves the ids from base + 1 to base + kMaxSessionPages. False tells the caller that the timer
// is not one of these.
bool RdpSessionKind::OnTimer(SessionTabs& tabs, UINT_PTR id) {
  if (id <= kConnectRetryTimerBase || id > kConnectRetryTimerBase + kMaxSessionPages) return false;
  // Stopped before the retry, so each timer fires once; OnConnectRetry starts it again when
  // another try is due.
  tabs.StopTimer(id);
  OnConnectRetry(static_cast<int>(id - kConnectRetryTimerBase));
  return true;
}

// Null when the tab is gone or is of another kind. The pointer is borrowed and good only while the
// tab stays in the list.
SessionTab* RdpSessionKind::TabByNumber(int number) {
  for (const auto& tab : tabs_->tabs()) {
    if (tab->number == number && Owns(*tab)) return tab.get();
  }
  return nullptr;
}

void RdpSessionKind::OnConnectRetry(int number) {
  const auto it = connect_calls_.find(number);
  SessionTab* tab = TabByNumber(number);
  // The tab may have gone, or its retries may have been stopped, since the timer was set. A count
  // left behind is removed.
  if (it == connect_calls_.end() || tab == nullptr) {
    if (it != connect_calls_.end()) connect_calls_.erase(it);
    return;
  }
  // StartRetries stored 1 for the call made in Open, so the first tick makes this 2.
  const int calls = ++it->second;
  CRdoServerData* rdp = tab->entry.GetRdpData();
  const HRESULT hr = rdp->tsc_ax != nullptr ? Connect(rdp->tsc_ax) : E_POINTER;
  // At the limit the retries end whatever this last call returned, and the tab stays.
  if (hr == S_OK || calls >= kMaxConnectCalls) {
    connect_calls_.erase(number);
    return;
  }
  // Accepted, but not with S_OK: try again after another delay, with the count kept.
  if (SUCCEEDED(hr)) {
    tabs_->StartTimer(kConnectRetryTimerBase + number, kConnectRetryDelayMs);
    return;
  }
  // A refused connect ends the tab as a refused opening would.
  connect_calls_.erase(number);
  // Release works on the tab's record, so it comes before RemoveTab; the tab pointer is not to be
  // used after that. The box comes last because its message loop can run other tab code.
  Release(*tabs_, *tab);
  tabs_->RemoveTab(tab);
  tabs_->Ask(kOpenFailed, L"错误", 0x29);
}

// Ties an event to its tab. A tab whose control was released matches nothing, so late events of an
// old control find no tab.
bool RdpSessionKind::Holds(const SessionTab& tab, IMsTscAx* control) const {
  CRdoServerData* rdp = tab.entry.GetRdpData();
  return rdp != nullptr && rdp->tsc_ax != nullptr && SameObject(rdp->tsc_ax, control);
}

void RdpSessionKind::ShowError(SessionTab& tab) {
  CAutoHideTabUI* strip = tabs_->frame()->tab_strip();
  CBaseServerData* base = tab.entry.GetServerData();
  if (strip != nullptr && base != nullptr) {
    // OnLoginComplete makes the same call with true, so the icon in the strip follows the state of
    // the session.
    strip->SetTabItemInfo(Utf8ToWide(base->outnet_ip).c_str(), nullptr,
                          FormatKindIconSmall(tab.entry, false).c_str());
  }
  tabs_->ShowErrorPage(tab, nullptr);
}

// Makes a new control in the tab's existing host. The record's old control must be released first;
// both callers come here with the record empty. On false it stays empty, which Reconnect takes as
// the sign to try this again.
bool RdpSessionKind::Recreate(SessionTab& tab, bool rebuilding) {
  CRdoServerData* rdp = tab.entry.GetRdpData();
  CActiveXUI* host = RecordHost(rdp);
  Objects objects;
  // The host lets go of the old control itself, at once, before it makes the new one.
  bool made = host != nullptr && CreateObjects(host, &objects);
  if (made) {
    const SIZE size = RdpDesktopSize(FrameRect(*tabs_), rdp->resolution_width, rebuilding);
    made = ConfigureRdpControl(rdp, objects.tsc_ax.get(), objects.rdp_client.get(), size.cx,
                               size.cy, rebuilding ? kRebuildingText : kOpeningText);
  }
  if (made) made = SUCCEEDED(Connect(objects.tsc_ax.get()));
  if (!made) {
    // The sink is detached before the window is destroyed, so the end of the control is not
    // reported to this object.
    DropObjects(&objects);
    // Nothing half-made stays in the host: destroying its window releases the object, and the
    // reconnect button can make it again.
    if (host != nullptr && host->GetHostWindow() != nullptr) ::DestroyWindow(host->GetHostWindow());
    QvrdoLogError(L"RDP control of tab %d not made again", tab.number);
    return false;
  }
  // The record is filled only after the connect call succeeded, as in Open, so a failed attempt
  // never leaves it pointing at a dropped control.
  rdp->SetRdpClient(objects.rdp_client.get());
  rdp->SetEventSink(objects.sink.get());
  rdp->SetTscAx(objects.tsc_ax.get());
  // Hiding first makes the second call a real change of state, even for a host already marked
  // visible.
  host->SetVisible(false);
  host->SetVisible(true);
  if (HWND window = host->GetHostWindow()) ::ShowWindow(window, SW_SHOW);
  return true;
}

// Rebuilds a connected session when the frame now calls for a clearly different desktop size. The
// old control is disconnected and a new one made, since the size is written before the connect.
void RdpSessionKind::Relayout(SessionTabs& tabs, SessionTab& tab) {
  const RECT frame = FrameRect(tabs);
  // A minimized or very small frame leaves no room after the margins; the session then keeps its
  // size.
  if (frame.right - frame.left - 2 <= 0 || frame.bottom - frame.top - 72 <= 0) return;
  CRdoServerData* rdp = tab.entry.GetRdpData();
  if (rdp == nullptr || rdp->ax_control == nullptr) return;
  const SIZE size = RdpDesktopSize(frame, rdp->resolution_width, true);
  if (!IsConnected(rdp->tsc_ax)) return;
  const long width = ReadLong(rdp->tsc_ax, L"IMsTscAx", L"DesktopWidth");
  const long height = ReadLong(rdp->tsc_ax, L"IMsTscAx", L"DesktopHeight");
  // Either side reaching the threshold is enough to rebuild. A frame of 1282 x 872 at 100 percent
  // wants 1280 x 800, so a control of that size differs by 0 on both sides and stays.
  if (std::labs(width - size.cx) < kRebuildThreshold &&
      std::labs(height - size.cy) < kRebuildThreshold) {
    return;
  }
  // This comes before the release: a retry that ticked while the record had no control would count
  // as a refused connect and could remove the tab.
  StopRetries(tab.number);
  ReleaseRdpControl(rdp);
  if (!Recreate(tab, true)) ShowError(tab);
}

// A record without a control gets a new one, a control that is not connected is told to connect
// again, and a connected one is left alone. The result is true in each case.
bool RdpSessionKind::Reconnect(SessionTabs& tabs, SessionTab& tab, CControlUI*) {
  CRdoServerData* rdp = tab.entry.GetRdpData();
  if (rdp->tsc_ax == nullptr) {
    // A failed rebuild left no control: make it again at the current size.
    if (rdp->ax_control != nullptr) {
      if (CTabLayoutUI* state = tabs.StateLayout(tab.page)) state->SelectItem(kStateSession);
      // Passing false selects the lower limit and the connecting text of a first opening.
      if (!Recreate(tab, false)) ShowError(tab);
    }
    return true;
  }
  if (!IsConnected(rdp->tsc_ax)) {
    // The session view comes back before the attempt starts; a later disconnect event makes
    // OnDisconnected put up the error page again.
    if (CTabLayoutUI* state = tabs.StateLayout(tab.page)) state->SelectItem(kStateSession);
    Connect(rdp->tsc_ax);
  }
  return true;
}

// Unlike Reconnect, this does not rebuild a missing control. Both ways out return false.
bool RdpSessionKind::MenuConnect(SessionTabs& tabs, SessionTab& tab) {
  CRdoServerData* rdp = tab.entry.GetRdpData();
  if (rdp->tsc_ax == nullptr || IsConnected(rdp->tsc_ax)) return false;
  if (CTabLayoutUI* state = tabs.StateLayout(tab.page)) state->SelectItem(kStateSession);
  Connect(rdp->tsc_ax);
  return false;
}

// True only when the answer to the question is not 1; with no control there is no question and the
// result is false.
bool RdpSessionKind::MenuDisconnect(SessionTabs& tabs, SessionTab& tab) {
  CRdoServerData* rdp = tab.entry.GetRdpData();
  if (rdp->tsc_ax == nullptr) return false;
  if (tabs.Ask(L"是否确认断开此连接？", L"提示", 7) != 1) return true;
  // The box ran a message loop: the tab may have lost its control meanwhile.
  if (rdp->tsc_ax != nullptr && IsConnected(rdp->tsc_ax)) {
    // The handler stays in place, unlike in ReleaseRdpControl, so the resulting event reaches
    // OnDisconnected and the tab shows its error page.
    CallMethod(rdp->tsc_ax, L"IMsTscAx", L"Disconnect");
  }
  return false;
}

// Takes down the tab's control and leaves removing the tab to the caller. Retries stop first, even
// for a tab without RDP data, so no timer comes back for this number.
void RdpSessionKind::Release(SessionTabs&, SessionTab& tab) {
  StopRetries(tab.number);
  CRdoServerData* rdp = tab.entry.GetRdpData();
  if (rdp == nullptr) return;
  ReleaseRdpControl(rdp);
  SetRecordHost(rdp, nullptr);  // goes with the page
}

// Hides the control's window while it connects and shows the layer whose name the host keeps in
// its user data; OnLoginComplete reverses both. An event for a control that no tab holds changes
// nothing.
long RdpSessionKind::OnConnecting(IMsTscAx* control) {
  for (const auto& tab : tabs_->tabs()) {
    if (!Owns(*tab) || !Holds(*tab, control)) continue;
    CActiveXUI* host = RecordHost(tab->entry.GetRdpData());
    if (host == nullptr || !::IsWindow(host->GetHostWindow())) continue;
    ::ShowWindow(host->GetHostWindow(), SW_HIDE);
    if (CControlUI* parent = host->GetParent()) {
      CControlUI* layer = tabs_->frame()->GetPaintManager()->FindSubControlByName(
          parent, host->GetUserData().GetData());
      if (layer != nullptr) layer->SetVisible(true);
    }
    host->SetVisible(false);
  }
  // Gives back the reference the sink added for this call, so it must run exactly once and after
  // the last use of the control.
  return CIMsTscAxEventHandler::OnConnecting(control);
}

// Marks the session as established: the icon and times first, then the session view, and last the
// host window in place of the layer that OnConnecting showed.
long RdpSessionKind::OnLoginComplete(IMsTscAx* control) {
  for (const auto& tab : tabs_->tabs()) {
    if (!Owns(*tab) || !Holds(*tab, control)) continue;
    CBaseServerData* base = tab->entry.GetServerData();
    CAutoHideTabUI* strip = tabs_->frame()->tab_strip();
    if (strip != nullptr) {
      strip->SetTabItemInfo(Utf8ToWide(base->outnet_ip).c_str(), nullptr,
                            FormatKindIconSmall(tab->entry, true).c_str());
    }
    base->StampTimes();  // in memory only: the saved row stays as it is
    if (CTabLayoutUI* state = tabs_->StateLayout(tab->page)) state->SelectItem(kStateSession);
    CActiveXUI* host = RecordHost(tab->entry.GetRdpData());
    if (host != nullptr && ::IsWindow(host->GetHostWindow())) {
      ::ShowWindow(host->GetHostWindow(), SW_SHOW);
      if (CControlUI* parent = host->GetParent()) {
        CControlUI* layer = tabs_->frame()->GetPaintManager()->FindSubControlByName(
            parent, host->GetUserData().GetData());
        if (layer != nullptr) layer->SetVisible(false);
      }
      host->SetVisible(true);
    }
  }
  return CIMsTscAxEventHandler::OnLoginComplete(control);
}

// Puts up the tab's error page, logs both reason numbers and, for a known extended code, tells the
// user. Extended code 5 finds its row and brings a box; 0 finds none, so the error page and the
// log line are all there is.
long RdpSessionKind::OnDisconnected(IMsTscAx* control, long reason) {
  for (const auto& tab : tabs_->tabs()) {
    if (!Owns(*tab) || !Holds(*tab, control)) continue;
    ShowError(*tab);
    CRdoServerData* rdp = tab->entry.GetRdpData();
    // The event's own reason goes only to the log. The text is chosen by the extended code, read
    // here while the record still holds the client interface.
    const long code = rdp->rdp_client != nullptr
                          ? ReadLong(rdp->rdp_client, L"IMsRdpClient", L"ExtendedDisconnectReason")
                          : 0;
    const wchar_t* text = DisconnectReasonText(code);
    wchar_t reasons[64];
    // Each number takes at most 11 characters, which makes 55 in all and fits the 64.
    _snwprintf(reasons, 64, L"disconnected (reason %ld, extended %ld)", reason, code);
    reasons[63] = 0;
    LogFailedConnection(L"RDP", tab->entry.GetServerData()->outnet_ip, rdp->port,
                        text != nullptr ? std::wstring(reasons) + L": " + text : reasons);
    // Last: the box runs a message loop in which this tab may go.
    if (text != nullptr) tabs_->Ask(text, L"温馨提示", 0x21);
    // The tab list may have changed while the box was open, so the loop must not step on with its
    // old iterator.
    break;
  }
  // The sink's extra reference has kept the control alive through the box, even if its tab was
  // closed meanwhile; it is given back here.
  return CIMsTscAxEventHandler::OnDisconnected(control, reason);
}

}  // namespace mvrdo
