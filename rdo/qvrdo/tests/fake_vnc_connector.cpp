// The fake never makes a viewer instance, so the connector's instance pointer stays empty and its
// deleter must not need the real class: this deleter is declared before the header is read.
namespace vnc {
class ViewerInstance;
}
#include <memory>
namespace std {
template <>
struct default_delete<vnc::ViewerInstance> {
  void operator()(vnc::ViewerInstance*) const {}
};
}  // namespace std

#include <map>
#include <mutex>
#include <set>

#include "rdo/qvrdo/tests/fake_vnc_connector.h"
#include "rdo/vnc/rfb_key_sym.h"
#include "rdo/vnc/vnc_connector.h"

namespace {

// What one successful Connect leaves behind; Disconnect destroys the window and drops the record.
struct FakeSession {
  HWND window = nullptr;
  std::string tag;
};

// Keyed by the connector's address. An entry here is the fake's whole notion of a live session:
// the other methods test for it before they answer.
std::map<const vnc::VncConnector*, FakeSession>& Sessions() {
  static std::map<const vnc::VncConnector*, FakeSession> sessions;
  return sessions;
}

// Kept apart from FakeState, so Reset does not undo it: a later Init in the same process answers
// false.
bool g_initialized = false;

}  // namespace

namespace vnc_fake {

FakeState& State() {
  static FakeState state;
  return state;
}

void Reset() {
  // The sessions survive a reset, so their count must too; at zero, the next Disconnect would take
  // it to -1.
  const int live = State().live_sessions;
  State() = FakeState();
  State().live_sessions = live;
}

void PostNotice(HWND parent, const std::string& tag, int code) {
  ::PostMessageW(parent, 0x4400, static_cast<WPARAM>(code),
                 reinterpret_cast<LPARAM>(vnc::InternTag(tag.c_str())));
}

HWND ViewWindowOf(const vnc::VncConnector* connector) {
  const auto it = Sessions().find(connector);
  return it != Sessions().end() ? it->second.window : nullptr;
}

}  // namespace vnc_fake

namespace vnc {

const char* InternTag(const char* tag) {
  static std::mutex lock;
  static std::set<std::string>* tags = new std::set<std::string>();
  // A null tag counts as empty. Tags are cut to 31 bytes, so two that differ only after that share
  // one pointer.
  std::string value(tag ? tag : "");
  if (value.size() > 31) value.resize(31);
  std::lock_guard<std::mutex> l(lock);
  // Set nodes do not move and the set is never freed, so the pointer stays valid while a posted
  // message waits. Equal tags give the same pointer, which lets them be compared by address.
  return tags->insert(value).first->c_str();
}

VncConnector::VncConnector() = default;
VncConnector::~VncConnector() = default;

bool VncConnector::Init(HINSTANCE module) {
  ++vnc_fake::State().init_calls;
  if (g_initialized || module == nullptr) return false;
  g_initialized = true;
  return true;
}

bool VncConnector::IsInitialized() { return g_initialized; }

bool VncConnector::Connect(const std::wstring& host, const std::wstring& password, HWND parent,
                           const std::string& tag) {
  // Recorded before the checks below, so refused attempts show up in the list as well.
  vnc_fake::State().connects.push_back({this, host, password, parent, tag});
  // A connector holds one session at a time: a second Connect is refused until Disconnect has
  // removed the first.
  if (parent == nullptr || !::IsWindow(parent) || Sessions().count(this) != 0) return false;
  if (!vnc_fake::State().connect_result) return false;
  FakeSession session;
  session.tag = tag;
  // The window takes the rectangle last given to SetPlacement. It lacks WS_VISIBLE, so it starts
  // hidden.
  session.window = ::CreateWindowExW(0, L"STATIC", L"fake viewer", WS_CHILD, rect_.left, rect_.top,
                                     rect_.right - rect_.left, rect_.bottom - rect_.top, parent,
                                     nullptr, nullptr, nullptr);
  parent_ = parent;
  Sessions()[this] = session;
  ++vnc_fake::State().live_sessions;
  return true;
}

bool VncConnector::Connect(const VncConnectArgs& args) {
  return Connect(args.host, args.password, args.parent, args.tag);
}

bool VncConnector::Disconnect() {
  const auto it = Sessions().find(this);
  if (it == Sessions().end()) return false;
  if (it->second.window != nullptr) ::DestroyWindow(it->second.window);
  Sessions().erase(it);
  ++vnc_fake::State().disconnects;
  --vnc_fake::State().live_sessions;
  return true;
}

void VncConnector::Reconnect() {
  if (Sessions().count(this) != 0) ++vnc_fake::State().reconnects;
}

bool VncConnector::GetLastErrorText(std::wstring* text) const {
  // Cleared before the session check, so a caller without a session does not keep stale text.
  if (text != nullptr) text->clear();
  if (Sessions().count(this) == 0) return false;
  if (text != nullptr) *text = vnc_fake::State().last_error;
  return true;
}

bool VncConnector::IsEstablished() const {
  return Sessions().count(this) != 0 && vnc_fake::State().established;
}

HWND VncConnector::GetViewWindow() const { return vnc_fake::ViewWindowOf(this); }

void VncConnector::SetPlacement(const RECT& rect) { rect_ = rect; }

int VncConnector::PendingTeardownsForTesting() { return 0; }

}  // namespace vnc
