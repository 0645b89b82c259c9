// The by-name wrapper against the fake control, the fake's COM rules (identity, references,
// connection point), and the fake created through the kit's ActiveX host.
#include <gtest/gtest.h>
#include <ole2.h>
#include <olectl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "platform/rdpclient/rdp_dispatch.h"
#include "platform/rdpclient/rdp_interfaces.h"
#include "platform/rdpclient/rdp_layout_table.h"
#include "tests/support/kit/window_fixture.h"
#include "tests/support/rdp/fake_rdp_control.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"

using quenta::ComPtr;
using rdpfake::Delivery;
using rdpfake::FakeRdpController;
using rdpfake::FakeRdpInstance;
using rdpfake::JournalEntry;

namespace {

// An event sink that records what it was told and counts its references (the test owns it).
class RecordingSink : public IDispatch {
 public:
  // Accepts the events interface id with the same pointer as IDispatch, because the events arrive
  // through Invoke. Any other id leaves *out null and returns E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) &&
        !IsEqualIID(iid, kIidMsTscAxEvents))
      return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    // The caller owns this reference, so a control that keeps the sink shows up in refs.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Reaching zero deletes nothing: the tests keep sinks as local variables. refs starts at 1 for
  // the test itself and must be back at 1 before the sink goes out of scope.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    // -1 marks an event that did not carry exactly one VT_I4 argument. A disconnect with reason 3
    // is stored as the pair (kDispidOnDisconnected, 3).
    long reason = -1;
    if (params != nullptr && params->cArgs == 1 && params->rgvarg[0].vt == VT_I4)
      reason = params->rgvarg[0].lVal;
    events.push_back({id, reason});
    return S_OK;
  }

  ULONG refs = 1;
  std::vector<std::pair<DISPID, long>> events;
};

// The table the layout check compares with the control's type library: every declared slot is
// virtual and follows its base's slots without a gap, so the offsets are the compiler's layout.
TEST(RdpLayoutTable, SlotsFollowTheirBaseWithoutGaps) {
  // Offsets are in bytes, so one slot is 8 on x64 and 4 on x86.
  const ptrdiff_t slot = sizeof(void*);
  // Seeds the map with the total slots of the two COM roots: IUnknown has 3 methods, and IDispatch
  // adds 4 to make 7. Each declared interface then adds its own total for the ones derived from
  // it.
  std::map<std::string, ptrdiff_t> slots_of = {{"IUnknown", 3}, {"IDispatch", 7}};
  const auto interfaces = rdpclient::DeclaredInterfaces();
  // An interface added to or taken from the declared list must change this number too.
  ASSERT_EQ(interfaces.size(), 17u);
  for (const rdpclient::DeclaredInterface& iface : interfaces) {
    SCOPED_TRACE(iface.name);
    // The list has to name a base before its derived interfaces. This must run before the lookup
    // below, since operator[] would silently insert 0 for an unknown base and shift every expected
    // offset.
    ASSERT_EQ(slots_of.count(iface.base), 1u) << "base declared first";
    const ptrdiff_t first = slots_of[iface.base];
    // For an interface directly on IDispatch, member 2 must be at (7 + 2) * 8 = 72 on x64. A
    // member that is not virtual has offset -1 and fails here as well.
    for (size_t i = 0; i < iface.slots.size(); ++i)
      EXPECT_EQ(iface.slots[i].offset, (first + static_cast<ptrdiff_t>(i)) * slot)
          << iface.slots[i].name;
    slots_of[iface.name] = first + static_cast<ptrdiff_t>(iface.slots.size());
  }
}

// Registers the fake control's class for each test and proves at the end that the test left no
// object or reference behind. Tests script the fake through the static controller and inspect one
// control through fake().
class RdpFakeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Comes before any COM call, and TearDown undoes it as its last step, once no interface
    // pointer is left to release.
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    ASSERT_TRUE(FakeRdpController::Register());
  }
  void TearDown() override {
    // The fixture's own pointers go first, otherwise they would be counted as leaks below. The
    // counts are read before Reset clears the controller's records.
    client_.reset();
    tsc_.reset();
    EXPECT_EQ(FakeRdpController::LiveObjects(), 0);
    EXPECT_EQ(FakeRdpController::OutstandingReferences(), 0);
    FakeRdpController::Reset();
    ::OleUninitialize();
  }

  // A control created straight through COM (not in a host).
  void Create() {
    ASSERT_EQ(::CoCreateInstance(kClsidMsRdpClientControl, nullptr, CLSCTX_INPROC_SERVER,
                                 kIidMsTscAx, tsc_.receive_void()),
              S_OK);
    // Asks the existing object for its second interface instead of creating another control, which
    // is why the instance count stays at 1.
    ASSERT_EQ(tsc_->QueryInterface(kIidMsRdpClient, client_.receive_void()), S_OK);
    ASSERT_EQ(FakeRdpController::InstanceCount(), 1u);
  }
  // The record of the first control created. It stays readable after the control itself is
  // destroyed, until Reset, so tests can still ask Alive() or References() then.
  FakeRdpInstance& fake() { return FakeRdpController::Instance(0); }

  // Two interfaces of one control, each holding its own reference. Both stay empty in tests that
  // do not call Create.
  ComPtr<IMsTscAx> tsc_;
  ComPtr<IMsRdpClient> client_;
};

TEST_F(RdpFakeTest, WrapperPutsGetsAndCallsByName) {
  Create();
  using rdpclient::DispatchGetLong;
  using rdpclient::DispatchPutBool;
  using rdpclient::DispatchPutLong;
  using rdpclient::DispatchPutString;

  // Each put lands in the journal under the interface it came through.
  EXPECT_EQ(DispatchPutString(tsc_.get(), QUENTA_RDP_PUT(IMsTscAx, Server), L"10.0.0.5"), S_OK);
  EXPECT_EQ(DispatchPutLong(tsc_.get(), L"DesktopWidth", 908), S_OK);
  // The same property goes through the other interface pointer. The journal must keep the two
  // apart by interface even though the value is the same.
  EXPECT_EQ(DispatchPutLong(client_.get(), L"DesktopWidth", 908), S_OK);
  // Automation's true is VARIANT_TRUE, which is -1, so the journal is expected to show "-1" and
  // not "1".
  EXPECT_EQ(DispatchPutBool(client_.get(), L"FullScreen", true), S_OK);
  EXPECT_EQ(DispatchPutBool(client_.get(), L"FullScreen", false), S_OK);
  const std::vector<JournalEntry>& journal = fake().Journal();
  // Stops the test here if the count differs, as the loop below indexes the five expected rows by
  // journal position.
  ASSERT_EQ(journal.size(), 5u);
  const struct {
    const wchar_t* iface;
    const wchar_t* member;
    const wchar_t* value;
  } expected[] = {
      {L"IMsTscAx", L"Server", L"10.0.0.5"},      {L"IMsTscAx", L"DesktopWidth", L"908"},
      {L"IMsRdpClient", L"DesktopWidth", L"908"}, {L"IMsRdpClient", L"FullScreen", L"-1"},
      {L"IMsRdpClient", L"FullScreen", L"0"},
  };
  for (size_t i = 0; i < journal.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(journal[i].kind, JournalEntry::Kind::kPut);
    EXPECT_EQ(journal[i].iface, expected[i].iface);
    EXPECT_EQ(journal[i].member, expected[i].member);
    EXPECT_EQ(journal[i].value, expected[i].value);
  }
  EXPECT_EQ(fake().DesktopWidth(), 908);

  // Reads: a stored value, the control's state, a string.
  long value = -1;
  // value starts at -1, so a get that reports success without writing the result is caught.
  EXPECT_EQ(DispatchGetLong(tsc_.get(), L"DesktopWidth", &value), S_OK);
  EXPECT_EQ(value, 908);
  // Set on the fake directly, with no put by the client, so the read that follows must reflect
  // live state and not a stored put.
  fake().SetConnected(1);
  EXPECT_EQ(DispatchGetLong(tsc_.get(), QUENTA_RDP_GET(IMsTscAx, Connected), &value), S_OK);
  EXPECT_EQ(value, 1);
  fake().SetExtendedDisconnectReason(768);
  EXPECT_EQ(DispatchGetLong(client_.get(), L"ExtendedDisconnectReason", &value), S_OK);
  EXPECT_EQ(value, 768);
  VARIANT text;
  EXPECT_EQ(rdpclient::DispatchGet(tsc_.get(), L"Server", &text), S_OK);
  // bstrVal may be read only when the type is VT_BSTR. The string belongs to the test, which frees
  // it with VariantClear.
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_STREQ(text.bstrVal, L"10.0.0.5");
  ::VariantClear(&text);

  // Calls: Connect and Disconnect change the state; RequestClose answers its status.
  EXPECT_EQ(rdpclient::DispatchCall(tsc_.get(), QUENTA_RDP_CALL(IMsTscAx, Connect)), S_OK);
  // Connect by itself leads to state 2, connecting. State 1, connected, follows only later, for
  // example after the login complete event in ConnectionPointCookies.
  EXPECT_EQ(fake().Connected(), 2);
  EXPECT_EQ(rdpclient::DispatchCall(tsc_.get(), L"Disconnect"), S_OK);
  EXPECT_EQ(fake().Connected(), 0);
  VARIANT status;
  EXPECT_EQ(rdpclient::DispatchCall(client_.get(), L"RequestClose", &status), S_OK);
  EXPECT_EQ(status.vt, VT_I4);
  EXPECT_EQ(status.lVal, controlCloseCanProceed);

  // A settings object by property, and its versions by query; a refused version is absent.
  ComPtr<IMsRdpClientAdvancedSettings> advanced;
  ASSERT_EQ(
      rdpclient::DispatchGetInterface(client_.get(), L"AdvancedSettings2",
                                      kIidMsRdpClientAdvancedSettings, advanced.receive_void()),
      S_OK);
  // The port is put through the older interface and the cache size through v5, both on one
  // settings object. The journal lists each under the interface used, as the LastPut checks show.
  EXPECT_EQ(DispatchPutLong(advanced.get(), L"RDPPort", 3390), S_OK);
  ComPtr<IMsRdpClientAdvancedSettings5> v5;
  ASSERT_EQ(advanced->QueryInterface(kIidMsRdpClientAdvancedSettings5, v5.receive_void()), S_OK);
  EXPECT_EQ(DispatchPutLong(v5.get(), L"BitmapVirtualCache32BppSize", 48), S_OK);
  std::wstring put;
  EXPECT_TRUE(fake().LastPut(L"IMsRdpClientAdvancedSettings", L"RDPPort", &put));
  EXPECT_EQ(put, L"3390");
  EXPECT_TRUE(
      fake().LastPut(L"IMsRdpClientAdvancedSettings5", L"BitmapVirtualCache32BppSize", &put));
  // The two are advanced and v5. References on the settings object are counted apart from those on
  // the control.
  EXPECT_EQ(fake().SettingsReferences(), 2);
}

TEST_F(RdpFakeTest, WrapperPassesFailuresThrough) {
  // The failures are scripted on the controller before Create, so the control has them from its
  // first call.
  FakeRdpController::SetResult(L"RDPPort", E_INVALIDARG);
  // Results are used up one per Connect call: S_FALSE, then E_FAIL, and S_OK once the list is
  // empty.
  FakeRdpController::SetConnectResults({S_FALSE, E_FAIL});
  FakeRdpController::RefuseInterface(kIidMsRdpClientAdvancedSettings6);
  Create();
  // Taken as a baseline so that the later check counts only what the failing calls add, which must
  // be nothing.
  const size_t before = fake().Journal().size();

  // Unknown names never reach Invoke; outputs are cleared.
  long value = 7;
  EXPECT_EQ(rdpclient::DispatchPutLong(tsc_.get(), L"NoSuchMember", 1), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(rdpclient::DispatchGetLong(tsc_.get(), L"NoSuchMember", &value), DISP_E_UNKNOWNNAME);
  // The 7 from above must be gone, so a caller that ignores the error cannot mistake an old value
  // for an answer.
  EXPECT_EQ(value, 0);
  EXPECT_EQ(rdpclient::DispatchCall(tsc_.get(), L"NoSuchMember"), DISP_E_UNKNOWNNAME);
  // A property of the settings object is not a member of the control.
  EXPECT_EQ(rdpclient::DispatchPutLong(tsc_.get(), L"RDPPort", 1), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(fake().Journal().size(), before);
  // A name that exists only as a read cannot be put.
  EXPECT_EQ(rdpclient::DispatchPutLong(tsc_.get(), L"Connected", 1), DISP_E_MEMBERNOTFOUND);

  // The object's answers come back as they are, success codes included.
  ComPtr<IDispatch> advanced;
  ASSERT_EQ(rdpclient::DispatchGetInterface(client_.get(), L"AdvancedSettings2", IID_IDispatch,
                                            advanced.receive_void()),
            S_OK);
  EXPECT_EQ(rdpclient::DispatchPutLong(advanced.get(), L"RDPPort", 3389), E_INVALIDARG);
  // S_FALSE is a success code, so SUCCEEDED alone would hide it. The wrapper must not turn it into
  // S_OK.
  EXPECT_EQ(rdpclient::DispatchCall(tsc_.get(), L"Connect"), S_FALSE);
  EXPECT_EQ(rdpclient::DispatchCall(tsc_.get(), L"Connect"), E_FAIL);
  EXPECT_EQ(rdpclient::DispatchCall(tsc_.get(), L"Connect"), S_OK);
  // The call that answered E_FAIL counts too: it reached the object, unlike the unknown names
  // above.
  EXPECT_EQ(fake().Count(L"Connect"), 3u);
  ComPtr<IUnknown> v6;
  EXPECT_EQ(advanced->QueryInterface(kIidMsRdpClientAdvancedSettings6, v6.receive_void()),
            E_NOINTERFACE);
  EXPECT_EQ(v6.get(), nullptr);
  // Server can be read, but it holds a string and not an object, so there is no interface to hand
  // out.
  EXPECT_EQ(
      rdpclient::DispatchGetInterface(tsc_.get(), L"Server", IID_IDispatch, v6.receive_void()),
      E_NOINTERFACE);
}

TEST_F(RdpFakeTest, ClearTextPasswordTravelsInAWipedBstr) {
  Create();
  ComPtr<IDispatch> advanced;
  ASSERT_EQ(
      rdpclient::DispatchGetInterface(client_.get(), L"AdvancedSettings2",
                                      kIidMsRdpClientAdvancedSettings, advanced.receive_void()),
      S_OK);
  // The text is 9 UTF-16 units, two of them outside ASCII, so a narrowing conversion on the way
  // would show in the comparison below.
  rdpclient::WipedBstr password(L"s3cret-密码");
  ASSERT_NE(password.get(), nullptr);
  const UINT length = ::SysStringLen(password.get());
  EXPECT_EQ(rdpclient::DispatchPutBstr(advanced.get(), L"ClearTextPassword", password.get()), S_OK);
  std::wstring put;
  EXPECT_TRUE(fake().LastPut(L"IMsRdpClientAdvancedSettings", L"ClearTextPassword", &put));
  EXPECT_EQ(put, L"s3cret-密码");

  // Wiping keeps the length and leaves only zeros.
  password.Wipe();
  // SysStringLen reads the length stored in front of the BSTR, not the distance to the first zero.
  // It therefore still gives 9 after the wipe, and the loop can check every unit.
  ASSERT_EQ(::SysStringLen(password.get()), length);
  for (UINT i = 0; i < length; ++i) EXPECT_EQ(password.get()[i], L'\0') << i;
  password.reset();
  EXPECT_EQ(password.get(), nullptr);

  // Moves hand the string over; an absent text is an empty string.
  rdpclient::WipedBstr a(nullptr);
  // An empty BSTR and a null one are different here: a null text still allocates a string, of
  // length 0.
  ASSERT_NE(a.get(), nullptr);
  EXPECT_EQ(::SysStringLen(a.get()), 0u);
  rdpclient::WipedBstr b(std::move(a));
  // The source gives up its pointer, so exactly one of the two objects wipes and frees the string.
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_NE(b.get(), nullptr);
}

TEST_F(RdpFakeTest, OneIdentityAndBalancedReferences) {
  Create();
  // IMsTscAx and IMsRdpClient are different pointers of one object.
  EXPECT_NE(static_cast<void*>(tsc_.get()), static_cast<void*>(client_.get()));
  // COM promises a stable pointer only for IUnknown. Comparing objects therefore means querying
  // both for IUnknown, not comparing the interface pointers at hand.
  ComPtr<IUnknown> a, b;
  ASSERT_EQ(tsc_->QueryInterface(IID_IUnknown, a.receive_void()), S_OK);
  ASSERT_EQ(client_->QueryInterface(IID_IUnknown, b.receive_void()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(FakeRdpController::InstanceOf(tsc_.get()), &fake());
  // Filled through receive(), so this ComPtr takes over the reference that comes with the pointer
  // and releases it later. It is one of the six counted below.
  ComPtr<IMsTscAx> other;
  *other.receive() = fake().OtherTscAxPointer();
  EXPECT_NE(static_cast<void*>(other.get()), static_cast<void*>(tsc_.get()));
  EXPECT_EQ(FakeRdpController::InstanceOf(other.get()), &fake());
  ComPtr<IMsRdpClientNonScriptable3> ns3;
  ASSERT_EQ(tsc_->QueryInterface(kIidMsRdpClientNonScriptable3, ns3.receive_void()), S_OK);
  // Called directly through the vtable, not by name, and still expected in the journal.
  EXPECT_EQ(ns3->put_EnableCredSspSupport(VARIANT_TRUE), S_OK);
  EXPECT_TRUE(fake().LastPut(L"IMsRdpClientNonScriptable3", L"EnableCredSspSupport", nullptr));
  // One reference each for tsc_, client_, a, b, other and ns3.
  EXPECT_EQ(fake().References(), 6);

  a.reset();
  b.reset();
  other.reset();
  ns3.reset();
  // With this, only tsc_ still holds the control, so the count must drop from 6 to 1 without
  // destroying it.
  client_.reset();
  EXPECT_TRUE(fake().Alive());
  EXPECT_EQ(fake().References(), 1);
  tsc_.reset();
  EXPECT_FALSE(fake().Alive());
  EXPECT_EQ(fake().References(), 0);
}

TEST_F(RdpFakeTest, ConnectionPointCookies) {
  Create();
  // Declared outside the inner block so that both sinks outlive the control, which is released at
  // the end of the test.
  RecordingSink first, second;
  {
    // The block ends the life of container and point before the control is released. Left open,
    // they would keep it alive past the checks at the end.
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(tsc_->QueryInterface(IID_IConnectionPointContainer, container.receive_void()), S_OK);
    ComPtr<IConnectionPoint> none;
    EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, none.receive()),
              CONNECT_E_NOCONNECTION);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(kIidMsTscAxEvents, point.receive()), S_OK);
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(point->Advise(&first, &c1), S_OK);
    ASSERT_EQ(point->Advise(&second, &c2), S_OK);
    EXPECT_NE(c1, c2);
    // 1 for the test itself plus 1 from Advise.
    EXPECT_EQ(first.refs, 2u);  // the control holds each sink once

    // Synchronous delivery calls the sinks before Fire returns, so no message pump is needed
    // before the checks.
    EXPECT_EQ(fake().Fire({kDispidOnDisconnected, 3}, Delivery::kSynchronous), S_OK);
    ASSERT_EQ(first.events.size(), 1u);
    EXPECT_EQ(first.events[0], std::make_pair(kDispidOnDisconnected, 3L));
    EXPECT_EQ(second.events.size(), 1u);

    // A wrong cookie detaches nothing.
    EXPECT_EQ(point->Unadvise(c1 + c2 + 100), CONNECT_E_NOCONNECTION);
    // Read before the second Unadvise of c1 below, which is refused in the same way.
    EXPECT_EQ(fake().BadUnadviseCount(), 1);
    EXPECT_EQ(point->Unadvise(c1), S_OK);
    EXPECT_EQ(point->Unadvise(c1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(first.refs, 1u);
    fake().Fire({kDispidOnLoginComplete, 0}, Delivery::kSynchronous);
    // The first sink is detached and stays at one event, while the second moves on to two.
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 2u);
    // Firing login complete also moves the fake's own state to connected.
    EXPECT_EQ(fake().Connected(), 1);

    // An event inside Disconnect reaches the sinks before Disconnect returns.
    fake().SetEventInsideDisconnect({kDispidOnDisconnected, 1}, Delivery::kSynchronous);
    EXPECT_EQ(rdpclient::DispatchCall(tsc_.get(), L"Disconnect"), S_OK);
    EXPECT_EQ(second.events.back(), std::make_pair(kDispidOnDisconnected, 1L));
    EXPECT_EQ(point->Unadvise(c2), S_OK);
    // S_FALSE tells that no sink was left to receive the event.
    EXPECT_EQ(fake().Fire({kDispidOnConnecting, 0}, Delivery::kSynchronous), S_FALSE);
    EXPECT_EQ(fake().AdvisedCookies(), (std::vector<DWORD>{c1, c2}));
    // Only successful calls are listed: the wrong cookie is missing, and c1 appears once although
    // it was passed twice.
    EXPECT_EQ(fake().UnadvisedCookies(), (std::vector<DWORD>{c1, c2}));
    EXPECT_GT(fake().SettingsReferences(), 0);  // the connection point
  }
  // Released here and not left to TearDown, so that the control is destroyed while the sinks still
  // exist and its final counts can be checked.
  client_.reset();
  tsc_.reset();
  EXPECT_EQ(second.refs, 1u);
  EXPECT_EQ(fake().SinksLeftAtDestruction(), 0);
}

using kit_test::CActiveXUI;
using kit_test::TestWindow;
using quenta::test::Pump;

const wchar_t kHostXml[] =
    L"<Window size=\"400,300\"><VerticalLayout>"
    L"<ActiveX name=\"ui.activex.show\"/>"
    L"</VerticalLayout></Window>";

// Adds a real window with the kit's ActiveX element. The control is made by that host and not by
// Create, so tsc_ and client_ stay empty in these tests.
class RdpFakeHostTest : public RdpFakeTest {
 protected:
  void SetUp() override {
    // OLE and the class registration must be in place before the host window exists.
    RdpFakeTest::SetUp();
    win_ = std::make_unique<TestWindow>(kHostXml);
    hwnd_ = win_->CreateAt(400, 300);
    ASSERT_NE(hwnd_, nullptr);
    Pump(30);
    ax_ = static_cast<CActiveXUI*>(win_->Find(L"ui.activex.show")->GetInterface(L"ActiveX"));
    ASSERT_NE(ax_, nullptr);
    // Makes CreateControl build the control at once, so tests can check the instance and its
    // windows right after the call.
    ax_->SetDelayCreate(false);
  }
  void TearDown() override {
    // The window and its control must be gone before the base TearDown counts objects and
    // references. The pump lets messages still queued by the destruction run first.
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump(30);
    win_.reset();
    RdpFakeTest::TearDown();
  }

  std::unique_ptr<TestWindow> win_;
  HWND hwnd_ = nullptr;
  CActiveXUI* ax_ = nullptr;
};

TEST_F(RdpFakeHostTest, KitHostCreatesTheRegisteredFake) {
  ASSERT_TRUE(ax_->CreateControl(kClsidMsRdpClientControlText));
  ASSERT_EQ(FakeRdpController::InstanceCount(), 1u);
  HWND host = ax_->GetHostWindow();
  ASSERT_NE(host, nullptr);
  HWND window = fake().Window();
  ASSERT_NE(window, nullptr);
  // The fake's window sits directly in the host window, and the site given to the control reports
  // that same window.
  EXPECT_EQ(::GetParent(window), host);
  EXPECT_EQ(fake().SiteWindow(), host);

  {
    // This block releases every pointer the test holds before the host is closed. Otherwise the
    // reference count could not reach 0 at the end.
    ComPtr<IMsTscAx> tsc;
    ASSERT_EQ(ax_->GetControl(kIidMsTscAx, tsc.receive_void()), S_OK);
    RecordingSink sink;
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(tsc->QueryInterface(IID_IConnectionPointContainer, container.receive_void()), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(kIidMsTscAxEvents, point.receive()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

    // Scripted events after Connect arrive through the window's queue, in order.
    fake().SetConnected(0);
    FakeRdpController::SetEventsAfterConnect({}, Delivery::kPosted);  // new instances only
    EXPECT_EQ(fake().Fire({kDispidOnConnecting, 0}, Delivery::kPosted), S_OK);
    EXPECT_EQ(fake().Fire({kDispidOnLoginComplete, 0}, Delivery::kPosted), S_OK);
    // Posted events wait in the message queue, so nothing may have arrived before the pump runs.
    EXPECT_TRUE(sink.events.empty());
    Pump(30);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].first, kDispidOnConnecting);
    EXPECT_EQ(sink.events[1].first, kDispidOnLoginComplete);

    // Keys typed into the control's window are recorded.
    ::SetFocus(window);
    ::PostMessageW(window, WM_CHAR, L'a', 0);
    ::PostMessageW(window, WM_CHAR, L'中', 0);
    Pump(30);
    EXPECT_EQ(fake().Keys(), L"a中");
    // The sink ends with this block, so the control must drop it first or it would keep a pointer
    // to a dead object.
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
  }

  // Closing the host releases the control and every reference on it.
  ::PostMessageW(host, WM_CLOSE, 0, 0);
  // WM_CLOSE was only posted, so the host closes during this pump and not before it.
  Pump(30);
  EXPECT_FALSE(fake().Alive());
  EXPECT_EQ(fake().References(), 0);
}

TEST_F(RdpFakeHostTest, WithNothingRegisteredCreationFails) {
  // Takes back the registration made in SetUp, so creating the class must fail.
  FakeRdpController::Reset();
  EXPECT_FALSE(ax_->CreateControl(kClsidMsRdpClientControlText));
  EXPECT_EQ(ax_->GetHostWindow(), nullptr);
  void* p = nullptr;
  // E_PENDING is the host's answer while it has no control, and differs from a refused interface.
  EXPECT_EQ(ax_->GetControl(kIidMsTscAx, &p), E_PENDING);
  EXPECT_EQ(FakeRdpController::InstanceCount(), 0u);

  // A scripted creation failure takes the same road.
  ASSERT_TRUE(FakeRdpController::Register());
  // This time the class is registered but creation itself fails. The host must report the same
  // failure, and no instance may be recorded.
  FakeRdpController::SetCreateResult(E_OUTOFMEMORY);
  EXPECT_FALSE(ax_->CreateControl(kClsidMsRdpClientControlText));
  EXPECT_EQ(FakeRdpController::InstanceCount(), 0u);
}

// The fake as a session tab shows it: a picture for the screenshot folder.
TEST_F(RdpFakeHostTest, Screenshot) {
  // The picture is taken from the real screen, so the test runs only where one is declared
  // available.
  if (quenta::test::GetEnv(L"QUENTA_SCREEN") != L"1") GTEST_SKIP() << "needs the test screen";
  ::SetWindowPos(hwnd_, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  ASSERT_TRUE(ax_->CreateControl(kClsidMsRdpClientControlText));
  {
    // The pointer is released before the picture is taken, leaving the host as the control's
    // holder.
    ComPtr<IMsTscAx> tsc;
    ASSERT_EQ(ax_->GetControl(kIidMsTscAx, tsc.receive_void()), S_OK);
    rdpclient::DispatchPutString(tsc.get(), L"Server", L"192.168.10.20");
    rdpclient::DispatchPutLong(tsc.get(), L"DesktopWidth", 908);
    rdpclient::DispatchPutLong(tsc.get(), L"DesktopHeight", 507);
  }
  fake().SetConnected(1);
  ::RedrawWindow(hwnd_, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(300);
  // The whole window in screen coordinates, frame included, because the picture is cut from the
  // screen.
  RECT rc;
  ::GetWindowRect(hwnd_, &rc);
  EXPECT_TRUE(
      quenta::test::SaveScreenPng(rc, quenta::test::ScreenshotPath(L"rdp_fake_control.png")));
}

}  // namespace
