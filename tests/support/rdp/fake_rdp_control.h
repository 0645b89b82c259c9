// A fake RDP client control for tests, and its controller.
//
// Tests register the fake's class factory for the control's class id in their apartment; the
// kit's CActiveXUI::CreateControl then reaches it through CoCreateInstance like the real control.
// With nothing registered, creation fails as on a machine without the control.
//
// The fake is a windowed OLE control (a child window of the host that shows the server, the
// desktop size and the state, and records the characters typed into it). It answers the members
// the programs use: by name on the dual interfaces (an unknown name answers DISP_E_UNKNOWNNAME)
// and by slot on the vtable-only IMsRdpClientNonScriptable2/3; its advanced and secured settings
// are objects of their own that give the queried versions. IMsTscAx and IMsRdpClient are distinct
// pointers of one COM object (IUnknown identity is kept), so a test can reach the same control
// through another pointer. A connection point for IMsTscAxEvents gives cookies on Advise and
// checks them on Unadvise.
//
// Everything here runs on the test's UI thread. The journal holds the clear-text password as it
// was put: it is never logged or written to a file.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rdpclient/rdp_interfaces.h"

namespace rdpfake {

// One call on the fake. For puts, value is the text of the value: decimal for numbers and
// booleans (-1 true, 0 false), the text for strings, "0x..." for a window handle. Empty for gets
// and calls.
struct JournalEntry {
  enum class Kind { kPut, kGet, kCall };
  Kind kind;
  std::wstring iface;   // the interface the call came through: "IMsTscAx", "IMsRdpClient",
                        // "IMsRdpClientAdvancedSettings", "IMsRdpClientNonScriptable3", ...
  std::wstring member;  // "Server", "Connect", ...
  std::wstring value;
};

// How an event reaches the sinks: at once, or posted to the control's window and delivered
// when the test pumps messages (as the real control does).
enum class Delivery { kSynchronous, kPosted };

struct FakeEvent {
  DISPID id;        // kDispidOnConnecting .. kDispidOnDisconnected
  long reason = 0;  // the argument of kDispidOnDisconnected
};

// The record of one created control. It outlives the COM object, so a test can inspect a
// control after the program released it.
class FakeRdpInstance {
 public:
  // The COM object still exists.
  bool Alive() const { return alive_; }
  // References held on the control object (all its pointers) and, separately, on each of its
  // settings objects and its connection point; 0 once everything was released.
  LONG References() const { return refs_; }
  LONG SettingsReferences() const { return settings_refs_; }
  // The control's own window (null before in-place activation and after it closed), and the
  // window of the site it was activated in.
  HWND Window() const { return window_; }
  HWND SiteWindow() const { return site_window_; }

  const std::vector<JournalEntry>& Journal() const { return journal_; }
  // Puts, gets or calls of a member through any interface.
  size_t Count(const std::wstring& member) const;
  // The value of the last put of member through iface; false when it was never put.
  bool LastPut(const std::wstring& iface, const std::wstring& member, std::wstring* value) const;

  // Characters typed into the control's window.
  const std::wstring& Keys() const { return keys_; }
  long DesktopWidth() const { return desktop_width_; }
  long DesktopHeight() const { return desktop_height_; }

  // Connected: 0 at first, 2 after a Connect that answered S_OK, 1 after the connected or login
  // event, 0 after Disconnect or the disconnected event. A test may set it.
  short Connected() const { return connected_; }
  void SetConnected(short value) { connected_ = value; }
  // ExtendedDisconnectReason as the control answers it.
  void SetExtendedDisconnectReason(long reason) { extended_reason_ = reason; }
  // An HRESULT the member answers from now on (puts, gets and calls, every interface).
  void SetResult(const std::wstring& member, HRESULT hr) { results_[member] = hr; }
  // Fires event inside the next Disconnect calls, before Disconnect returns (as the real
  // control may), delivered as given. Off when id is 0.
  void SetEventInsideDisconnect(FakeEvent event, Delivery delivery);

  // Fires an event to every attached sink. Answers S_FALSE when no sink is attached, or an
  // error when the object is gone or the post failed.
  HRESULT Fire(FakeEvent event, Delivery delivery);

  // IMsTscAx as the object gives it (QueryInterface) and through its IMsRdpClient pointer:
  // two different pointers of the same object. Each call adds a reference the caller releases;
  // null when the object is gone.
  IMsTscAx* TscAx() const;
  IMsTscAx* OtherTscAxPointer() const;

  // Sinks attached now, references the control holds on them, and the cookies given and taken.
  size_t SinkCount() const { return sinks_.size(); }
  const std::vector<DWORD>& AdvisedCookies() const { return advised_; }
  const std::vector<DWORD>& UnadvisedCookies() const { return unadvised_; }
  // Unadvise calls that named no attached sink (answered CONNECT_E_NOCONNECTION).
  int BadUnadviseCount() const { return bad_unadvise_; }
  // Sinks still attached when the object went (it released them then).
  int SinksLeftAtDestruction() const { return sinks_left_; }

  // A property value as last put.
  struct StoredValue {
    VARTYPE vt = VT_EMPTY;
    LONGLONG number = 0;
    std::wstring text;
  };

 private:
  friend class FakeObject;
  friend class FakeControl;
  friend class FakeAdvancedSettings;
  friend class FakeSecuredSettings;
  friend class FakeConnectionPoint;
  friend class FakeFactory;
  friend class FakeRdpController;

  class FakeControl* object_ = nullptr;  // borrowed; null once the object is gone
  bool alive_ = false;
  LONG refs_ = 0;
  LONG settings_refs_ = 0;
  HWND window_ = NULL;
  HWND site_window_ = NULL;
  std::vector<JournalEntry> journal_;
  std::wstring keys_;
  long desktop_width_ = 0;
  long desktop_height_ = 0;
  short connected_ = 0;
  long extended_reason_ = 0;
  std::map<std::wstring, HRESULT> results_;
  std::vector<HRESULT> connect_results_;  // answers still to give, first first
  std::vector<FakeEvent> events_after_connect_;
  Delivery after_connect_delivery_ = Delivery::kPosted;
  FakeEvent inside_disconnect_ = {0, 0};
  Delivery inside_disconnect_delivery_ = Delivery::kSynchronous;
  std::vector<IID> refused_;
  // Property values as last put, by member name.
  std::map<std::wstring, StoredValue> values_;
  LONG settings_live_ = 0;                           // settings objects and connection points alive
  std::vector<std::pair<DWORD, IDispatch*>> sinks_;  // held with one reference each
  std::vector<DWORD> advised_;
  std::vector<DWORD> unadvised_;
  int bad_unadvise_ = 0;
  int sinks_left_ = 0;
  DWORD next_cookie_ = 1;
};

// The test-wide controller. Register in SetUp, Reset in TearDown.
class FakeRdpController {
 public:
  // Registers the class factory for kClsidMsRdpClientControl in this apartment
  // (CoRegisterClassObject). False when registration failed.
  static bool Register();
  // Revokes the registration, forgets the scripts and the instances (objects still alive stay
  // valid COM objects, but are no longer listed).
  static void Reset();

  // Scripts for the controls created from now on (each copies them at creation).
  // An HRESULT a member answers (puts, gets and calls, every interface).
  static void SetResult(const std::wstring& member, HRESULT hr);
  // The answers of successive Connect calls; S_OK once they are used up.
  static void SetConnectResults(std::vector<HRESULT> results);
  // Interface ids the control and its settings objects refuse (E_NOINTERFACE).
  static void RefuseInterface(const IID& iid);
  // Events fired after every Connect that answered S_OK, in order.
  static void SetEventsAfterConnect(std::vector<FakeEvent> events, Delivery delivery);
  // An event fired inside every Disconnect (see FakeRdpInstance::SetEventInsideDisconnect).
  static void SetEventInsideDisconnect(FakeEvent event, Delivery delivery);
  static void SetExtendedDisconnectReason(long reason);
  // CoCreateInstance of the control fails with this (S_OK: created).
  static void SetCreateResult(HRESULT hr);

  // The controls created since the last Reset, in creation order.
  static size_t InstanceCount();
  static FakeRdpInstance& Instance(size_t index);
  // The instance whose object gives this pointer's IUnknown; null when none.
  static FakeRdpInstance* InstanceOf(IUnknown* pointer);
  // Fake COM objects alive (controls, settings objects, connection points) and references held
  // on them, over every instance since the last Reset.
  static LONG LiveObjects();
  static LONG OutstandingReferences();
};

}  // namespace rdpfake
