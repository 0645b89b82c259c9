/*
 * Plays the Remote Desktop ActiveX control inside the test process, so that code hosting it runs
 * without a server. The controller keeps a script and registers a class factory; each new control
 * gets a record with a copy of that script. Interface slots and by-name dispatch meet in the same
 * three functions for put, get and call, which journal the access, apply the scripted result and
 * then store, read or act. Records outlive their controls until the controller is reset. Nothing
 * here locks, so use it from one thread and set the script before the control is created.
 */
#include "tests/support/rdp/fake_rdp_control.h"

#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <tuple>

namespace rdpfake {

namespace {

// The script copied into every control created from now on.
struct Script {
  // Keyed by member name, for puts, gets and calls alike. A failure code stops the member before
  // it has an effect, but the access is still journaled.
  std::map<std::wstring, HRESULT> results;
  // Each Connect takes one from the front; once they run out, Connect succeeds.
  std::vector<HRESULT> connect_results;
  // Queries for these give E_NOINTERFACE, except for IUnknown, and a settings property that would
  // hand one out gives null.
  std::vector<IID> refused;
  std::vector<FakeEvent> events_after_connect;
  Delivery after_connect_delivery = Delivery::kPosted;
  // Id 0 means that Disconnect raises no event.
  FakeEvent inside_disconnect = {0, 0};
  Delivery inside_disconnect_delivery = Delivery::kSynchronous;
  long extended_reason = 0;
  // Only a failure code matters: creation then stops before a record is made, so InstanceCount
  // does not grow.
  HRESULT create_result = S_OK;
};

Script g_script;
// Shared with the COM objects, so a test can still read the journal after the control is gone.
std::vector<std::shared_ptr<FakeRdpInstance>> g_instances;
DWORD g_class_cookie = 0;
bool g_registered = false;

// Carries no data: the event itself waits in the control's posted_ queue.
const UINT kFirePostedEvent = WM_APP + 0x31;
const wchar_t kWindowClass[] = L"QuentaFakeRdpControl";

// The journal's text form of a value. Handles come out in hex, so 255 reads 0xFF; numbers and
// booleans come out in decimal, so VARIANT_TRUE reads -1.
std::wstring ValueText(const FakeRdpInstance::StoredValue& value) {
  if (value.vt == VT_BSTR) return value.text;
  if (value.vt == VT_INT_PTR) {
    wchar_t text[32];
    std::swprintf(text, 32, L"0x%llX", static_cast<unsigned long long>(value.number));
    return text;
  }
  if (value.vt == VT_EMPTY) return std::wstring();
  return std::to_wstring(value.number);
}

// A VARIANT argument as the fake keeps it: numbers and booleans as numbers, strings as text.
HRESULT ToStored(const VARIANT& in, FakeRdpInstance::StoredValue* out) {
  const VARIANT* v = &in;
  // Automation callers may pass an argument by reference; one level of VARIANT inside VARIANT is
  // unwrapped.
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal != nullptr) v = v->pvarVal;
  // Set before any conversion, because Put journals the value even when the conversion fails.
  out->vt = v->vt;
  switch (v->vt) {
    case VT_BSTR:
      // The length comes from the BSTR itself, so embedded nulls survive. A null BSTR has length
      // 0, which fits the literal used in its place.
      out->text.assign(v->bstrVal ? v->bstrVal : L"", ::SysStringLen(v->bstrVal));
      return S_OK;
    case VT_BOOL:
      out->number = v->boolVal;
      return S_OK;
    case VT_INT_PTR:
      // The handle travels in the pointer member, where ViewOf(HWND) puts it.
      out->number = static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(v->byref));
      return S_OK;
    default: {
      VARIANT n;
      ::VariantInit(&n);
      // Other types are read through VT_I8 and kept as VT_I4, so a VT_I2 of 24 and a VT_UI4 of 24
      // are stored and journaled alike.
      if (FAILED(::VariantChangeType(&n, const_cast<VARIANT*>(v), 0, VT_I8)))
        return DISP_E_TYPEMISMATCH;
      out->vt = VT_I4;
      out->number = n.llVal;
      return S_OK;
    }
  }
}

// The slot paths hand their argument over as a VARIANT that only borrows it.
VARIANT ViewOf(BSTR value) {
  VARIANT v;
  ::VariantInit(&v);
  // No copy is made, so clearing this VARIANT would free the caller's string. ToStored copies the
  // text.
  v.vt = VT_BSTR;
  v.bstrVal = value;
  return v;
}
VARIANT ViewOf(long value) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
// A short argument is taken as a boolean, because VARIANT_BOOL and short are the same C++ type and
// cannot have separate overloads.
VARIANT ViewOf(short value) {  // VARIANT_BOOL
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value;
  return v;
}
// Passing through long keeps the bits: 0xFFFFFFFF is stored as -1, and a get casts it back to
// 0xFFFFFFFF.
VARIANT ViewOf(unsigned int value) { return ViewOf(static_cast<long>(value)); }
VARIANT ViewOf(unsigned long value) { return ViewOf(static_cast<long>(value)); }
VARIANT ViewOf(HWND value) {
  VARIANT v;
  ::VariantInit(&v);
  // A pointer-sized type keeps a 64-bit handle whole, where the overloads for long would cut it.
  v.vt = VT_INT_PTR;
  v.byref = value;
  return v;
}

// Out values of the slot paths, from the VARIANT a get produced (which is cleared).
HRESULT TakeOut(VARIANT* v, BSTR* out) {
  *out = nullptr;
  // A property that was never put arrives as VT_EMPTY and converts to an empty string, so the
  // caller gets S_OK and a BSTR to free.
  HRESULT hr = ::VariantChangeType(v, v, 0, VT_BSTR);
  if (SUCCEEDED(hr)) {
    *out = v->bstrVal;
    // The string now belongs to the caller; marking the VARIANT empty keeps the clear below from
    // freeing it.
    v->vt = VT_EMPTY;
  }
  ::VariantClear(v);
  return hr;
}
template <typename Number>
HRESULT TakeNumber(VARIANT* v, Number* out) {
  *out = 0;
  // VT_EMPTY converts to 0, so a number that was never put reads 0. A failed conversion leaves the
  // 0 set above.
  HRESULT hr = ::VariantChangeType(v, v, 0, VT_I8);
  if (SUCCEEDED(hr)) *out = static_cast<Number>(v->llVal);
  ::VariantClear(v);
  return hr;
}
HRESULT TakeOut(VARIANT* v, long* out) { return TakeNumber(v, out); }
HRESULT TakeOut(VARIANT* v, short* out) {
  // A boolean needs no conversion and owns no memory, so the VARIANT is left uncleared. Connected,
  // which OnGet answers as VT_I2, takes the numeric path below.
  if (v->vt == VT_BOOL) {
    *out = v->boolVal;
    return S_OK;
  }
  return TakeNumber(v, out);
}
HRESULT TakeOut(VARIANT* v, unsigned int* out) { return TakeNumber(v, out); }
HRESULT TakeOut(VARIANT* v, unsigned long* out) { return TakeNumber(v, out); }
HRESULT TakeOut(VARIANT* v, ExtendedDisconnectReasonCode* out) {
  // TakeNumber assigns a plain 0, which an enum does not accept, so the value passes through a
  // long.
  long n = 0;
  const HRESULT hr = TakeNumber(v, &n);
  *out = static_cast<ExtendedDisconnectReasonCode>(n);
  return hr;
}
HRESULT TakeOut(VARIANT* v, HWND* out) {
  // Get hands a handle over as VT_I8; a 64-bit intermediate keeps all of it.
  LONGLONG n = 0;
  const HRESULT hr = TakeNumber(v, &n);
  *out = reinterpret_cast<HWND>(static_cast<INT_PTR>(n));
  return hr;
}
// Object properties: the fake hands out the face of the declared type as the dispatch pointer.
template <typename Object>
HRESULT TakeOut(VARIANT* v, Object** out) {
  *out = nullptr;
  // The reference taken by SettingsProperty moves to the caller. No query is made, so the face
  // chosen in OnGet must match the property's declared type. A refused version arrives as a null
  // pointer with S_OK. BSTR and HWND are pointers too, but their non-template overloads win over
  // this one.
  if (v->vt == VT_DISPATCH) {
    *out = reinterpret_cast<Object*>(v->pdispVal);
    v->vt = VT_EMPTY;
    return S_OK;
  }
  ::VariantClear(v);
  return E_NOINTERFACE;
}

// The members an object answers by name, from the same slot lists as its interfaces.
struct MemberInfo {
  const wchar_t* name;
  bool put;
  bool get;
  bool method;
};

// A property listed once for put and once for get becomes one entry with both flags, at the place
// of its first row: put A, get A, put B gives A and B. The order must stay fixed, because
// IdsOfNames turns an entry's index into its DISPID.
std::vector<MemberInfo> MergeMembers(std::initializer_list<MemberInfo> slots) {
  std::vector<MemberInfo> members;
  for (const MemberInfo& slot : slots) {
    auto it = std::find_if(members.begin(), members.end(), [&](const MemberInfo& m) {
      return std::wcscmp(m.name, slot.name) == 0;
    });
    if (it == members.end()) {
      members.push_back(slot);
    } else {
      it->put |= slot.put;
      it->get |= slot.get;
      it->method |= slot.method;
    }
  }
  return members;
}

// Each slot expands to one braced row with its comma, so a whole chain forms the list that
// MergeMembers takes. Joining the stringized name to a wide literal makes it wide.
#define FAKE_TABLE_PUT(name, type) {L"" #name, true, false, false},
#define FAKE_TABLE_GET(name, type) {L"" #name, false, true, false},
#define FAKE_TABLE_CALL(name, params, args) {L"" #name, false, false, true},

const std::vector<MemberInfo>& ControlMembers() {
  // Static, because each FakeObject keeps a reference to the table and not a copy.
  static const std::vector<MemberInfo> members = MergeMembers(
      {QUENTA_RDP_CHAIN_IMsRdpClient(FAKE_TABLE_PUT, FAKE_TABLE_GET, FAKE_TABLE_CALL)});
  return members;
}
const std::vector<MemberInfo>& AdvancedMembers() {
  static const std::vector<MemberInfo> members =
      MergeMembers({QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings8(FAKE_TABLE_PUT, FAKE_TABLE_GET,
                                                                   FAKE_TABLE_CALL)});
  return members;
}
const std::vector<MemberInfo>& SecuredMembers() {
  static const std::vector<MemberInfo> members =
      MergeMembers({QUENTA_RDP_CHAIN_IMsRdpClientSecuredSettings(FAKE_TABLE_PUT, FAKE_TABLE_GET,
                                                                 FAKE_TABLE_CALL)});
  return members;
}

#undef FAKE_TABLE_PUT
#undef FAKE_TABLE_GET
#undef FAKE_TABLE_CALL

}  // namespace

// The common part of the fake's COM objects: reference count, identity, the journal, and the
// by-name dispatch over a member table.
class FakeObject {
 public:
  // An object starts with no references. Its creator takes one before using it and drops it
  // afterwards, so an object that nobody kept deletes itself.
  FakeObject(std::shared_ptr<FakeRdpInstance> record, bool is_control,
             const std::vector<MemberInfo>& members)
      : record_(std::move(record)), is_control_(is_control), members_(members) {
    // Counts settings objects and connection points; the control reports itself through alive_
    // instead.
    if (!is_control_) ++record_->settings_live_;
  }
  virtual ~FakeObject() {
    if (!is_control_) --record_->settings_live_;
  }

  ULONG AddRefObject() {
    // Two counts move together: refs_ decides when this object dies, and the record's total shows
    // a test which references are still outstanding.
    ++(is_control_ ? record_->refs_ : record_->settings_refs_);
    return ++refs_;
  }
  ULONG ReleaseObject() {
    // The record is updated before the delete, which destroys record_ along with the object. The
    // new count is returned from a local for the same reason.
    --(is_control_ ? record_->refs_ : record_->settings_refs_);
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT QueryObject(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // A refusal of IUnknown is ignored, because InstanceOf needs it to find the object behind a
    // pointer.
    for (const IID& refused : record_->refused_)
      if (IsEqualIID(refused, iid) && !IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
    // Face only lends a pointer; the caller's reference is added here.
    IUnknown* face = Face(iid);
    if (face == nullptr) return E_NOINTERFACE;
    face->AddRef();
    *out = face;
    return S_OK;
  }

  HRESULT IdsOfNames(LPOLESTR* names, UINT count, DISPID* ids) {
    if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    // Names resolve without regard to case, as type-library dispatch does.
    for (size_t i = 0; i < members_.size(); ++i) {
      if (names[0] != nullptr && _wcsicmp(names[0], members_[i].name) == 0) {
        // Ids are the index plus one: the first member gets 1, and DispatchInvoke subtracts it
        // again.
        ids[0] = static_cast<DISPID>(i + 1);
        // Further names would be named arguments, which are not supported. A request for two names
        // therefore fails even though ids[0] is filled in.
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT DispatchInvoke(const wchar_t* face, DISPID id, WORD flags, DISPPARAMS* params,
                         VARIANT* result) {
    // Valid ids run from 1 to the table's size, so DISPID_UNKNOWN, which is -1, is turned away
    // here too.
    if (id < 1 || static_cast<size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
    const MemberInfo& member = members_[id - 1];
    const UINT args = params != nullptr ? params->cArgs : 0;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (!member.put) return DISP_E_MEMBERNOTFOUND;
      if (args != 1) return DISP_E_BADPARAMCOUNT;
      return Put(face, member.name, params->rgvarg[0]);
    }
    // Tested before the property get, because late-bound callers often pass both flags at once.
    // The arguments go no further: the journal records a call by its name alone.
    if (member.method && (flags & DISPATCH_METHOD)) return Call(face, member.name, result);
    if (member.get && (flags & DISPATCH_PROPERTYGET)) {
      if (args != 0) return DISP_E_BADPARAMCOUNT;
      // Get needs somewhere to write. When the caller wants no result, a local takes it and is
      // then cleared, which frees a string or releases a settings object.
      VARIANT ignored;
      VARIANT* out = result != nullptr ? result : &ignored;
      ::VariantInit(out);
      const HRESULT hr = Get(face, member.name, out);
      if (out == &ignored) ::VariantClear(&ignored);
      return hr;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT Put(const wchar_t* face, const wchar_t* member, const VARIANT& value) {
    FakeRdpInstance::StoredValue stored;
    // Converted first so that the journal has a text, but a conversion failure is reported last:
    // the attempt is journaled, and a scripted failure wins over a type mismatch.
    const HRESULT converted = ToStored(value, &stored);
    Journal(JournalEntry::Kind::kPut, face, member, ValueText(stored));
    HRESULT hr = Scripted(member);
    if (FAILED(hr)) return hr;
    if (FAILED(converted)) return converted;
    // Keyed by the member and not by the face, so a value put through one interface version reads
    // back through another. The map belongs to the record and therefore survives the settings
    // object that took the put.
    record_->values_[member] = stored;
    OnPut(member, stored);
    // A scripted success code such as S_FALSE reaches the caller with the value stored.
    return hr;
  }
  HRESULT Get(const wchar_t* face, const wchar_t* member, VARIANT* out) {
    ::VariantInit(out);
    Journal(JournalEntry::Kind::kGet, face, member, std::wstring());
    HRESULT hr = Scripted(member);
    if (FAILED(hr)) return hr;
    bool handled = false;
    const HRESULT own = OnGet(member, out, &handled);
    // Handled members answer from live state and not from values_. Their own failure wins;
    // otherwise the scripted success code stands.
    if (handled) return FAILED(own) ? own : hr;
    auto it = record_->values_.find(member);
    if (it == record_->values_.end()) return hr;  // never put: empty
    const FakeRdpInstance::StoredValue& v = it->second;
    if (v.vt == VT_BSTR) {
      out->vt = VT_BSTR;
      // A new string, which the caller frees. The explicit length keeps embedded nulls.
      out->bstrVal = ::SysAllocStringLen(v.text.data(), static_cast<UINT>(v.text.size()));
    } else if (v.vt == VT_BOOL) {
      out->vt = VT_BOOL;
      out->boolVal = static_cast<VARIANT_BOOL>(v.number);
    } else if (v.vt == VT_INT_PTR) {
      // A handle goes out as a 64-bit number, which TakeNumber reads in full.
      out->vt = VT_I8;
      out->llVal = v.number;
    } else {
      out->vt = VT_I4;
      out->lVal = static_cast<LONG>(v.number);
    }
    return hr;
  }
  HRESULT Call(const wchar_t* face, const wchar_t* member, VARIANT* result) {
    if (result != nullptr) ::VariantInit(result);
    Journal(JournalEntry::Kind::kCall, face, member, std::wstring());
    HRESULT hr = Scripted(member);
    if (FAILED(hr)) return hr;
    // Behaviour runs only when the script lets the member succeed. Any code from it other than
    // S_OK replaces the scripted one: E_FAIL from Connect's own list beats a scripted S_FALSE.
    const HRESULT own = OnCall(member, result);
    return own != S_OK ? own : hr;
  }

  // The slot paths.
  template <typename Value>
  HRESULT SlotPut(const wchar_t* face, const wchar_t* member, Value value) {
    // ViewOf's overload picks the VARIANT type from the slot's C++ type, so slot puts and by-name
    // puts share one path and one journal format.
    return Put(face, member, ViewOf(value));
  }
  template <typename Out>
  HRESULT SlotGet(const wchar_t* face, const wchar_t* member, Out* out) {
    if (out == nullptr) return E_POINTER;
    VARIANT v;
    const HRESULT hr = Get(face, member, &v);
    // The out value is reset on failure, so a caller that ignores the result reads zero or null
    // and not leftover memory.
    if (FAILED(hr)) {
      ::VariantClear(&v);
      *out = Out();
      return hr;
    }
    const HRESULT taken = TakeOut(&v, out);
    return FAILED(taken) ? taken : hr;
  }
  // The tuple's type is there to choose an overload. This one ignores the arguments; the two below
  // also fill an out value.
  template <typename... Args>
  HRESULT SlotCall(const wchar_t* face, const wchar_t* member, std::tuple<Args...>) {
    return Call(face, member, nullptr);
  }
  HRESULT SlotCall(const wchar_t* face, const wchar_t* member,
                   std::tuple<ControlCloseStatus*> args) {
    ControlCloseStatus* status = std::get<0>(args);
    if (status == nullptr) return E_POINTER;
    VARIANT v;
    const HRESULT hr = Call(face, member, &v);
    // When the call fails or produces nothing, the VARIANT is still empty and the status becomes
    // 0.
    long n = 0;
    TakeNumber(&v, &n);
    *status = static_cast<ControlCloseStatus>(n);
    return hr;
  }
  HRESULT SlotCall(const wchar_t* face, const wchar_t* member, std::tuple<BSTR, long*> args) {
    // The string is dropped and the number answers 0; the journal gets the name only.
    if (std::get<1>(args) == nullptr) return E_POINTER;
    *std::get<1>(args) = 0;
    return Call(face, member, nullptr);
  }

  FakeRdpInstance& record() { return *record_; }

 protected:
  virtual IUnknown* Face(REFIID iid) = 0;
  virtual void OnPut(const std::wstring& member, const FakeRdpInstance::StoredValue& value) {}
  // Members with behaviour of their own set *handled.
  virtual HRESULT OnGet(const std::wstring& member, VARIANT* out, bool* handled) { return S_OK; }
  // S_OK: the scripted result stands.
  virtual HRESULT OnCall(const std::wstring& member, VARIANT* result) { return S_OK; }

  // Shared, so an object released after the controller's Reset still finds its counters.
  std::shared_ptr<FakeRdpInstance> record_;

 private:
  void Journal(JournalEntry::Kind kind, const wchar_t* face, const wchar_t* member,
               std::wstring value) {
    record_->journal_.push_back(JournalEntry{kind, face, member, std::move(value)});
  }
  HRESULT Scripted(const wchar_t* member) const {
    // The lookup is case-sensitive. By-name callers may spell a member in any case, but
    // DispatchInvoke passes the table's spelling on.
    auto it = record_->results_.find(member);
    return it != record_->results_.end() ? it->second : S_OK;
  }

  const bool is_control_;
  const std::vector<MemberInfo>& members_;
  ULONG refs_ = 0;
};

// clang-format off
// Faces: the interface pointers an object gives out. Each knows its interface name (for the
// journal) and hands everything to its object.
#define FAKE_FACE_PUT(name, type)                               \
  HRESULT STDMETHODCALLTYPE put_##name(type value) override {   \
    return owner_->SlotPut(face_, L"" #name, value);            \
  }
#define FAKE_FACE_GET(name, type)                               \
  HRESULT STDMETHODCALLTYPE get_##name(type* value) override {  \
    return owner_->SlotGet(face_, L"" #name, value);            \
  }
// The slot list supplies args with its parentheses, so make_tuple followed by args reads as an
// ordinary call.
#define FAKE_FACE_CALL(name, params, args)                      \
  HRESULT STDMETHODCALLTYPE name params override {              \
    return owner_->SlotCall(face_, L"" #name, std::make_tuple args); \
  }

// Every face forwards to its owner, so the pointers differ while the reference count and the
// identity belong to the one object behind them.
#define FAKE_FACE_UNKNOWN                                                              \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {          \
    return owner_->QueryObject(iid, out);                                              \
  }                                                                                    \
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRefObject(); }         \
  ULONG STDMETHODCALLTYPE Release() override { return owner_->ReleaseObject(); }

// No type information is offered; late-bound callers have to get their ids from GetIDsOfNames.
#define FAKE_FACE_DISPATCH                                                                   \
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {                         \
    if (count == nullptr) return E_POINTER;                                                  \
    *count = 0;                                                                              \
    return S_OK;                                                                             \
  }                                                                                          \
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {             \
    if (info != nullptr) *info = nullptr;                                                    \
    return E_NOTIMPL;                                                                        \
  }                                                                                          \
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,         \
                                          DISPID* ids) override {                            \
    return owner_->IdsOfNames(names, count, ids);                                            \
  }                                                                                          \
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,  \
                                   VARIANT* result, EXCEPINFO*, UINT*) override {            \
    return owner_->DispatchInvoke(face_, id, flags, params, result);                         \
  }

// One class implements the widest interface of a chain and also serves the narrower ones, whose
// slots it inherits. The name given to the constructor is all that differs. Faces are members of
// their object, so the owner pointer needs no reference.
#define FAKE_FACE_CLASS(ClassName, Iface, Dispatch)                                  \
  class ClassName : public Iface {                                                   \
   public:                                                                           \
    ClassName(FakeObject* owner, const wchar_t* face) : owner_(owner), face_(face) {} \
    FAKE_FACE_UNKNOWN                                                                \
    Dispatch QUENTA_RDP_CHAIN_##Iface(FAKE_FACE_PUT, FAKE_FACE_GET, FAKE_FACE_CALL)  \
   private:                                                                          \
    FakeObject* owner_;                                                              \
    const wchar_t* face_;                                                            \
  };

// The non-scriptable face gets an empty dispatch part, because that interface is used through its
// slots alone.
FAKE_FACE_CLASS(ClientFace, IMsRdpClient, FAKE_FACE_DISPATCH)
FAKE_FACE_CLASS(AdvancedFace, IMsRdpClientAdvancedSettings8, FAKE_FACE_DISPATCH)
FAKE_FACE_CLASS(SecuredFace, IMsRdpClientSecuredSettings, FAKE_FACE_DISPATCH)
FAKE_FACE_CLASS(NonScriptableFace, IMsRdpClientNonScriptable3, )
// clang-format on

// The settings objects: one object, one face per interface version it gives.
class FakeAdvancedSettings : public FakeObject {
 public:
  explicit FakeAdvancedSettings(std::shared_ptr<FakeRdpInstance> record)
      : FakeObject(std::move(record), false, AdvancedMembers()) {}

  // The face the control hands out for one of its settings properties.
  IDispatch* FaceFor(const IID& iid) {
    // Face knows nothing of refusals, so the test from QueryObject is repeated here. A refused
    // version makes the property null.
    for (const IID& refused : record_->refused_)
      if (IsEqualIID(refused, iid)) return nullptr;
    // Holds because Face returns nothing but AdvancedFace pointers, and these derive from
    // IDispatch.
    IDispatch* face = static_cast<IDispatch*>(Face(iid));
    if (face != nullptr) face->AddRef();
    return face;
  }

 protected:
  IUnknown* Face(REFIID iid) override {
    // IUnknown is tied to one fixed face: COM identity requires the same pointer whichever face is
    // asked.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, kIidMsTscAdvancedSettings))
      return &tsc_;
    if (IsEqualIID(iid, kIidMsRdpClientAdvancedSettings)) return &v1_;
    if (IsEqualIID(iid, kIidMsRdpClientAdvancedSettings2)) return &v2_;
    if (IsEqualIID(iid, kIidMsRdpClientAdvancedSettings4)) return &v4_;
    if (IsEqualIID(iid, kIidMsRdpClientAdvancedSettings5)) return &v5_;
    if (IsEqualIID(iid, kIidMsRdpClientAdvancedSettings6)) return &v6_;
    if (IsEqualIID(iid, kIidMsRdpClientAdvancedSettings8)) return &v8_;
    return nullptr;
  }

 private:
  AdvancedFace tsc_{this, L"IMsTscAdvancedSettings"};
  AdvancedFace v1_{this, L"IMsRdpClientAdvancedSettings"};
  AdvancedFace v2_{this, L"IMsRdpClientAdvancedSettings2"};
  AdvancedFace v4_{this, L"IMsRdpClientAdvancedSettings4"};
  AdvancedFace v5_{this, L"IMsRdpClientAdvancedSettings5"};
  AdvancedFace v6_{this, L"IMsRdpClientAdvancedSettings6"};
  AdvancedFace v8_{this, L"IMsRdpClientAdvancedSettings8"};
};

class FakeSecuredSettings : public FakeObject {
 public:
  explicit FakeSecuredSettings(std::shared_ptr<FakeRdpInstance> record)
      : FakeObject(std::move(record), false, SecuredMembers()) {}

  // The iid is only compared with the refusals, while tsc picks the face. SecuredSettings passes
  // IID_IDispatch, so refusing that IID makes the property null.
  IDispatch* FaceFor(const IID& iid, bool tsc) {
    for (const IID& refused : record_->refused_)
      if (IsEqualIID(refused, iid)) return nullptr;
    IDispatch* face = tsc ? static_cast<IDispatch*>(&tsc_) : static_cast<IDispatch*>(&rdp_);
    face->AddRef();
    return face;
  }

 protected:
  IUnknown* Face(REFIID iid) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) return &tsc_;
    if (IsEqualIID(iid, kIidMsRdpClientSecuredSettings)) return &rdp_;
    return nullptr;
  }

 private:
  SecuredFace tsc_{this, L"IMsTscSecuredSettings"};
  SecuredFace rdp_{this, L"IMsRdpClientSecuredSettings"};
};

// Hands out a new settings object's face as the property's value.
template <typename Settings, typename... Args>
HRESULT SettingsProperty(std::shared_ptr<FakeRdpInstance> record, VARIANT* out, Args... args) {
  // Each read of the property makes a new settings object. What was put earlier is still there,
  // because the values live in the record.
  Settings* settings = new Settings(std::move(record));
  // Keeps the count above zero until the face has taken its own reference.
  settings->AddRefObject();
  IDispatch* face = settings->FaceFor(args...);
  settings->ReleaseObject();  // the face holds it, or it is gone
  out->vt = VT_DISPATCH;
  out->pdispVal = face;  // null when that version is refused
  return S_OK;
}

// The control. Its IUnknown is the IMsRdpClient face; IMsTscAx is a second face of the same
// object, so the two are different pointers with one identity.
class FakeControl : public FakeObject,
                    public IOleObject,
                    public IOleInPlaceObject,
                    public IConnectionPointContainer {
 public:
  explicit FakeControl(std::shared_ptr<FakeRdpInstance> record)
      : FakeObject(std::move(record), true, ControlMembers()) {
    // A plain pointer, cleared by the destructor. The control holds the record and not the
    // reverse, so no ownership cycle keeps it alive.
    record_->object_ = this;
    record_->alive_ = true;
  }

  // IUnknown of the OLE parts.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QueryObject(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }

  // Must stay the pointer that Face returns for IID_IUnknown, because InstanceOf compares the two.
  IUnknown* Identity() { return static_cast<IUnknown*>(&client_); }
  // This and the next function give two IMsTscAx pointers with different addresses for one object.
  // Only a query for IUnknown shows that they are the same.
  IMsTscAx* TscAxFace() { return &tsc_; }
  IMsTscAx* ClientFaceAsTscAx() { return &client_; }

  // Posted events wait in posted_ and come back from WindowProc as synchronous ones. Synchronous
  // events update the state first and then call each sink before this returns.
  HRESULT Fire(FakeEvent event, Delivery delivery) {
    if (delivery == Delivery::kPosted) {
      if (window_ == NULL) return E_UNEXPECTED;
      // Queued before posting and taken back when the post fails, so each queued event has a
      // message to deliver it.
      posted_.push_back(event);
      if (!::PostMessageW(window_, kFirePostedEvent, 0, 0)) {
        posted_.pop_back();
        return HRESULT_FROM_WIN32(::GetLastError());
      }
      return S_OK;
    }
    // The state changes before the sinks are called, so a handler that reads Connected sees 1
    // after a connect or login and 0 after a disconnect.
    if (event.id == kDispidOnConnected || event.id == kDispidOnLoginComplete)
      record_->connected_ = 1;
    if (event.id == kDispidOnDisconnected) record_->connected_ = 0;
    Repaint();
    // S_FALSE tells the test that nobody was listening; the state has changed all the same.
    if (record_->sinks_.empty()) return S_FALSE;
    // A handler may release the control or detach sinks: hold both for the round.
    std::vector<IDispatch*> sinks;
    // The copy also fixes who hears the event: a sink that an earlier handler detaches during this
    // round still gets it.
    for (auto& sink : record_->sinks_) {
      sink.second->AddRef();
      sinks.push_back(sink.second);
    }
    AddRefObject();
    for (IDispatch* sink : sinks) {
      VARIANT arg;
      ::VariantInit(&arg);
      arg.vt = VT_I4;
      arg.lVal = event.reason;
      DISPPARAMS params = {};
      // Only the disconnect event carries an argument, its reason. The others go out with no
      // arguments.
      if (event.id == kDispidOnDisconnected) {
        params.rgvarg = &arg;
        params.cArgs = 1;
      }
      sink->Invoke(event.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                   nullptr, nullptr);
      sink->Release();
    }
    // This can delete the control, so nothing of it may be touched afterwards.
    ReleaseObject();
    return S_OK;
  }

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released; setting the same site again could
    // otherwise drop its last reference.
    if (site != nullptr) site->AddRef();
    if (site_ != nullptr) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
    if (site == nullptr) return E_POINTER;
    *site = site_;
    if (site_ != nullptr) site_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override {
    // Only the window goes. The client site is kept until SetClientSite replaces it or the control
    // dies.
    InPlaceDeactivate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                   LPCRECT) override {
    if (verb != OLEIVERB_INPLACEACTIVATE || site == nullptr) return E_NOTIMPL;
    // A second activation keeps the existing window and does not notify the site again.
    if (window_ != NULL) return S_OK;
    IOleInPlaceSite* in_place = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&in_place))))
      return E_FAIL;
    // The results are compared with S_OK itself, because a site declines activation with S_FALSE,
    // which SUCCEEDED would accept.
    HRESULT hr = in_place->CanInPlaceActivate();
    HWND site_window = NULL;
    if (hr == S_OK) hr = in_place->GetWindow(&site_window);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO info = {};
    info.cb = sizeof(info);
    if (hr == S_OK) hr = in_place->GetWindowContext(&frame, &doc, &pos, &clip, &info);
    // Only the position is used, so the frame and document are released right away, also when the
    // call failed.
    if (frame != nullptr) frame->Release();
    if (doc != nullptr) doc->Release();
    // The parent handed to DoVerb must be the window the site reports; otherwise no window is made
    // and the result is E_FAIL.
    if (hr == S_OK && site_window == parent) {
      in_place->OnInPlaceActivate();
      RegisterWindowClass();
      // The last argument reaches WindowProc in WM_NCCREATE and ties the window to this control. A
      // position of left 10, top 20, right 810, bottom 620 makes a child of 800 by 600.
      window_ = ::CreateWindowExW(0, kWindowClass, L"RDP", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                  pos.left, pos.top, pos.right - pos.left, pos.bottom - pos.top,
                                  parent, NULL, ::GetModuleHandleW(nullptr), this);
      record_->window_ = window_;
      record_->site_window_ = site_window;
    }
    in_place->Release();
    return window_ != NULL ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = kClsidMsRdpClientControl;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    if (status == nullptr) return E_POINTER;
    *status = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = window_;
    return window_ != NULL ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
    if (window_ != NULL) {
      // The window is gone and window_ is null before the site is told, so a site that calls back
      // into this function finds nothing left to do.
      DestroyOwnWindow();
      IOleInPlaceSite* in_place = nullptr;
      if (site_ != nullptr && SUCCEEDED(site_->QueryInterface(
                                  IID_IOleInPlaceSite, reinterpret_cast<void**>(&in_place)))) {
        in_place->OnInPlaceDeactivate();
        in_place->Release();
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override {
    // Moves the window only; DesktopWidth and DesktopHeight keep what was put.
    if (window_ != NULL && pos != nullptr)
      ::MoveWindow(window_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top,
                   TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

 protected:
  IUnknown* Face(REFIID iid) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, kIidMsRdpClient))
      return static_cast<IMsRdpClient*>(&client_);
    if (IsEqualIID(iid, kIidMsTscAx)) return &tsc_;
    if (IsEqualIID(iid, kIidMsRdpClientNonScriptable2)) return &ns2_;
    if (IsEqualIID(iid, kIidMsRdpClientNonScriptable3)) return &ns3_;
    // The casts matter: each OLE base sits at its own address inside the control, so the matching
    // one must be returned.
    if (IsEqualIID(iid, IID_IOleObject)) return static_cast<IOleObject*>(this);
    if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceObject))
      return static_cast<IOleInPlaceObject*>(this);
    if (IsEqualIID(iid, IID_IConnectionPointContainer))
      return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
  }

  void OnPut(const std::wstring& member, const FakeRdpInstance::StoredValue& value) override {
    // The size gets fields of its own, which OnGet answers from and Paint reads.
    if (member == L"DesktopWidth") record_->desktop_width_ = static_cast<long>(value.number);
    if (member == L"DesktopHeight") record_->desktop_height_ = static_cast<long>(value.number);
    Repaint();
  }

  HRESULT OnGet(const std::wstring& member, VARIANT* out, bool* handled) override {
    *handled = true;
    // 0 is disconnected, 1 connected and 2 connecting, as Paint shows them.
    if (member == L"Connected") {
      out->vt = VT_I2;
      out->iVal = record_->connected_;
    } else if (member == L"DesktopWidth" || member == L"DesktopHeight") {
      out->vt = VT_I4;
      out->lVal = member == L"DesktopWidth" ? record_->desktop_width_ : record_->desktop_height_;
    } else if (member == L"ExtendedDisconnectReason") {
      out->vt = VT_I4;
      out->lVal = record_->extended_reason_;
    } else if (member == L"AdvancedSettings") {
      return SettingsProperty<FakeAdvancedSettings>(record_, out, kIidMsTscAdvancedSettings);
    } else if (member == L"AdvancedSettings2") {
      // The 2 belongs to the property and not to the interface: this hands out the first
      // IMsRdpClientAdvancedSettings. Callers reach later versions by querying that face.
      return SettingsProperty<FakeAdvancedSettings>(record_, out, kIidMsRdpClientAdvancedSettings);
    } else if (member == L"SecuredSettings") {
      return SettingsProperty<FakeSecuredSettings>(record_, out, IID_IDispatch, true);
    } else if (member == L"SecuredSettings2") {
      return SettingsProperty<FakeSecuredSettings>(record_, out, kIidMsRdpClientSecuredSettings,
                                                   false);
    } else if (member == L"Debugger") {
      // The member still counts as handled, so the caller gets this failure and not an empty
      // value.
      return E_NOTIMPL;
    } else {
      *handled = false;
    }
    return S_OK;
  }

  HRESULT OnCall(const std::wstring& member, VARIANT* result) override {
    if (member == L"Connect") {
      HRESULT hr = S_OK;
      // Results are used up in order: with E_FAIL then S_OK, the first Connect fails and the
      // second succeeds, as do later ones.
      if (!record_->connect_results_.empty()) {
        hr = record_->connect_results_.front();
        record_->connect_results_.erase(record_->connect_results_.begin());
      }
      if (hr == S_OK) {
        // The control stays at connecting until an event moves it on. With no scripted events, the
        // test has to fire one itself. Results other than S_OK leave the state alone and raise
        // nothing.
        record_->connected_ = 2;
        Repaint();
        for (const FakeEvent& event : record_->events_after_connect_)
          Fire(event, record_->after_connect_delivery_);
      }
      return hr;
    }
    if (member == L"Disconnect") {
      // Cleared first, so a handler called from inside Disconnect already reads 0. Without a
      // scripted event, no disconnect event is raised at all.
      record_->connected_ = 0;
      Repaint();
      if (record_->inside_disconnect_.id != 0)
        Fire(record_->inside_disconnect_, record_->inside_disconnect_delivery_);
      return S_OK;
    }
    if (member == L"RequestClose" && result != nullptr) {
      result->vt = VT_I4;
      result->lVal = controlCloseCanProceed;
    }
    return S_OK;
  }

 private:
  // Private, so that a control ends only through its reference count.
  ~FakeControl() override {
    DestroyOwnWindow();
    if (site_ != nullptr) site_->Release();
    // Sinks still attached at the end are counted, which lets a test notice a host that never
    // called Unadvise.
    record_->sinks_left_ += static_cast<int>(record_->sinks_.size());
    // Releasing a sink can run the host's code, which then finds the record's list already empty.
    auto sinks = std::move(record_->sinks_);
    record_->sinks_.clear();
    for (auto& sink : sinks) sink.second->Release();
    // From here on the record's Fire fails and its pointer getters return null, while the journal
    // stays readable.
    record_->object_ = nullptr;
    record_->alive_ = false;
  }

  static void RegisterWindowClass() {
    // The class stays registered for the rest of the process. A failed registration is tried again
    // at the next activation.
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &FakeControl::WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(NULL, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    registered = ::RegisterClassExW(&wc) != 0;
  }

  void DestroyOwnWindow() {
    if (window_ == NULL) return;
    // Every link to the window is cut before DestroyWindow, which sends messages synchronously.
    // With the user data at 0, WindowProc gives them the default handling and does not touch a
    // control that may be in its destructor.
    HWND window = window_;
    window_ = NULL;
    record_->window_ = NULL;
    // Posted events that were not yet delivered are dropped with the window.
    posted_.clear();
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
  }

  void Repaint() {
    if (window_ != NULL) ::InvalidateRect(window_, nullptr, TRUE);
  }

  void Paint(HDC dc) {
    RECT rc;
    ::GetClientRect(window_, &rc);
    HBRUSH back = ::CreateSolidBrush(RGB(0x1F, 0x4E, 0x79));
    ::FillRect(dc, &rc, back);
    ::DeleteObject(back);
    // A taskbar along the bottom, as a remote desktop shows one.
    RECT bar = {rc.left, rc.bottom - 32, rc.right, rc.bottom};
    HBRUSH bar_brush = ::CreateSolidBrush(RGB(0x20, 0x24, 0x2B));
    ::FillRect(dc, &bar, bar_brush);
    ::DeleteObject(bar_brush);
    // A negative height asks for a character height of 16 pixels, without the internal leading.
    HFONT font = ::CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                               CLEARTYPE_QUALITY, 0, L"Microsoft YaHei");
    // Kept so that the new font can be deselected before it is deleted; GDI does not delete a
    // selected font properly.
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    // A plain lookup, so that painting never adds a Server entry that no one put.
    auto server = record_->values_.find(L"Server");
    const wchar_t* state = record_->connected_ == 1   ? L"已连接"
                           : record_->connected_ == 2 ? L"正在连接"
                                                      : L"未连接";
    wchar_t text[512];
    std::swprintf(text, 512, L"远程桌面（测试控件）\n服务器：%ls\n桌面：%ld × %ld\n状态：%ls",
                  server != record_->values_.end() ? server->second.text.c_str() : L"",
                  record_->desktop_width_, record_->desktop_height_, state);
    // The bottom margin of 48 is the 32-pixel bar plus 16. In a window of 800 by 600 the text ends
    // at 552 and the bar starts at 568.
    RECT text_rc = {rc.left + 16, rc.top + 16, rc.right - 16, rc.bottom - 48};
    ::DrawTextW(dc, text, -1, &text_rc, DT_LEFT | DT_TOP | DT_NOPREFIX);
    RECT start_rc = {bar.left + 12, bar.top, bar.right, bar.bottom};
    ::DrawTextW(dc, L"开始", -1, &start_rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<FakeControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // No control is attached before WM_NCCREATE or after DestroyOwnWindow has cut the link, and
    // messages then get the default handling.
    if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
      case kFirePostedEvent:
        if (!self->posted_.empty()) {
          // Copied and removed before firing, because a handler may close the control, which
          // clears the queue, or release it altogether.
          const FakeEvent event = self->posted_.front();
          self->posted_.pop_front();
          self->Fire(event, Delivery::kSynchronous);
        }
        return 0;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        self->Paint(dc);
        ::EndPaint(window, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        // Paint covers the whole client area, so erasing it first would only cause flicker.
        return 1;
      // A plain child window does not take the keyboard focus on a click by itself.
      case WM_LBUTTONDOWN:
        ::SetFocus(window);
        return 0;
      case WM_GETDLGCODE:
        // Keeps a dialog-style message loop from using Tab, Enter and the arrow keys for
        // navigation, so that they reach this window.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
      case WM_CHAR:
        // One UTF-16 unit per message, so a character outside the basic plane takes two entries.
        self->record_->keys_.push_back(static_cast<wchar_t>(wparam));
        return 0;
      default:
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
  }

  ClientFace client_{this, L"IMsRdpClient"};
  ClientFace tsc_{this, L"IMsTscAx"};
  NonScriptableFace ns2_{this, L"IMsRdpClientNonScriptable2"};
  NonScriptableFace ns3_{this, L"IMsRdpClientNonScriptable3"};
  IOleClientSite* site_ = nullptr;
  HWND window_ = NULL;
  std::deque<FakeEvent> posted_;
};

// The control's connection point for IMsTscAxEvents. It holds a reference on the control.
class FakeConnectionPoint : public FakeObject, public IConnectionPoint {
 public:
  // Counted in the record with the settings objects, and given an empty member table because it
  // answers nothing by name.
  FakeConnectionPoint(std::shared_ptr<FakeRdpInstance> record, FakeControl* control)
      : FakeObject(std::move(record), false, none_), control_(control) {
    control_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QueryObject(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    if (iid == nullptr) return E_POINTER;
    *iid = kIidMsTscAxEvents;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override {
    return control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (cookie == nullptr) return E_POINTER;
    *cookie = 0;
    if (sink == nullptr) return E_POINTER;
    // The events interface is preferred and plain IDispatch is enough, since Fire only calls
    // Invoke. The reference from the query goes into sinks_ and is released by Unadvise or by the
    // control's destructor.
    IDispatch* events = nullptr;
    if (FAILED(sink->QueryInterface(kIidMsTscAxEvents, reinterpret_cast<void**>(&events))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&events))))
      return CONNECT_E_CANNOTCONNECT;
    // Cookies count up and are not reused, so an Unadvise with an old cookie cannot hit a newer
    // sink.
    FakeRdpInstance& r = record();
    *cookie = r.next_cookie_++;
    r.sinks_.emplace_back(*cookie, events);
    r.advised_.push_back(*cookie);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    FakeRdpInstance& r = record();
    auto it =
        std::find_if(r.sinks_.begin(), r.sinks_.end(),
                     [&](const std::pair<DWORD, IDispatch*>& s) { return s.first == cookie; });
    if (it == r.sinks_.end()) {
      // Counted, so that a test can notice a host that detaches twice or with a wrong cookie.
      ++r.bad_unadvise_;
      return CONNECT_E_NOCONNECTION;
    }
    // Taken off the list before the release, which may run the sink's destructor and lead back
    // into this code.
    IDispatch* sink = it->second;
    r.sinks_.erase(it);
    r.unadvised_.push_back(cookie);
    sink->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

 protected:
  IUnknown* Face(REFIID iid) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint))
      return static_cast<IConnectionPoint*>(this);
    return nullptr;
  }

 private:
  // This may destroy the control. The record survives it through the share held in the base class.
  ~FakeConnectionPoint() override { control_->Release(); }

  static const std::vector<MemberInfo> none_;
  FakeControl* control_;
};

const std::vector<MemberInfo> FakeConnectionPoint::none_;

HRESULT FakeControl::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, kIidMsTscAxEvents)) return CONNECT_E_NOCONNECTION;
  // Each call makes a new connection point, but the sinks live in the record, so a cookie from one
  // point also works at another.
  auto* point = new FakeConnectionPoint(record_, this);
  point->AddRef();
  *out = point;
  return S_OK;
}

// Turns a creation request for the registered class into a record and a control that shares it.
class FakeFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // A static object: its count does not matter.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (FAILED(g_script.create_result)) return g_script.create_result;
    auto record = std::make_shared<FakeRdpInstance>();
    record->results_ = g_script.results;
    record->connect_results_ = g_script.connect_results;
    record->refused_ = g_script.refused;
    record->events_after_connect_ = g_script.events_after_connect;
    record->after_connect_delivery_ = g_script.after_connect_delivery;
    record->inside_disconnect_ = g_script.inside_disconnect;
    record->inside_disconnect_delivery_ = g_script.inside_disconnect_delivery;
    record->extended_reason_ = g_script.extended_reason;
    // Listed before the query below, so a control refused its first interface still leaves a
    // record, with alive_ false.
    g_instances.push_back(record);
    auto* control = new FakeControl(record);
    // A temporary reference: if the query fails, the release below destroys the control; otherwise
    // the caller's reference keeps it.
    control->AddRefObject();
    const HRESULT hr = control->QueryObject(iid, out);
    control->ReleaseObject();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

static FakeFactory g_factory;

// Counts puts, gets and calls together, through whichever interface they came.
size_t FakeRdpInstance::Count(const std::wstring& member) const {
  return static_cast<size_t>(std::count_if(
      journal_.begin(), journal_.end(), [&](const JournalEntry& e) { return e.member == member; }));
}

bool FakeRdpInstance::LastPut(const std::wstring& iface, const std::wstring& member,
                              std::wstring* value) const {
  // Searched from the end, so the latest put wins. Puts that the script made fail are in the
  // journal too and count here.
  for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
    if (it->kind == JournalEntry::Kind::kPut && it->iface == iface && it->member == member) {
      if (value != nullptr) *value = it->value;
      return true;
    }
  }
  return false;
}

void FakeRdpInstance::SetEventInsideDisconnect(FakeEvent event, Delivery delivery) {
  // Changes this record only; the controller's function of the same name changes the script for
  // controls created later.
  inside_disconnect_ = event;
  inside_disconnect_delivery_ = delivery;
}

HRESULT FakeRdpInstance::Fire(FakeEvent event, Delivery delivery) {
  // The record can outlive its control, in which case there is nothing left to raise the event.
  if (object_ == nullptr) return E_UNEXPECTED;
  return object_->Fire(event, delivery);
}

IMsTscAx* FakeRdpInstance::TscAx() const {
  if (object_ == nullptr) return nullptr;
  IMsTscAx* p = object_->TscAxFace();
  // The caller owns this reference and has to release it, or the control stays alive.
  p->AddRef();
  return p;
}

IMsTscAx* FakeRdpInstance::OtherTscAxPointer() const {
  if (object_ == nullptr) return nullptr;
  IMsTscAx* p = object_->ClientFaceAsTscAx();
  p->AddRef();
  return p;
}

bool FakeRdpController::Register() {
  // Repeated calls keep the one registration until Reset. COM must be initialised on this thread
  // for the first call to succeed.
  if (g_registered) return true;
  const HRESULT hr =
      ::CoRegisterClassObject(kClsidMsRdpClientControl, &g_factory, CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &g_class_cookie);
  g_registered = SUCCEEDED(hr);
  return g_registered;
}

void FakeRdpController::Reset() {
  // Revoked first, so COM hands out no further controls from here. Objects still alive keep their
  // share of a record but vanish from the counts below, so leak checks belong before Reset.
  if (g_registered) ::CoRevokeClassObject(g_class_cookie);
  g_registered = false;
  g_class_cookie = 0;
  g_script = Script();
  g_instances.clear();
}

void FakeRdpController::SetResult(const std::wstring& member, HRESULT hr) {
  g_script.results[member] = hr;
}
void FakeRdpController::SetConnectResults(std::vector<HRESULT> results) {
  g_script.connect_results = std::move(results);
}
// Refusals add up until Reset.
void FakeRdpController::RefuseInterface(const IID& iid) { g_script.refused.push_back(iid); }
void FakeRdpController::SetEventsAfterConnect(std::vector<FakeEvent> events, Delivery delivery) {
  g_script.events_after_connect = std::move(events);
  g_script.after_connect_delivery = delivery;
}
void FakeRdpController::SetEventInsideDisconnect(FakeEvent event, Delivery delivery) {
  g_script.inside_disconnect = event;
  g_script.inside_disconnect_delivery = delivery;
}
void FakeRdpController::SetExtendedDisconnectReason(long reason) {
  g_script.extended_reason = reason;
}
void FakeRdpController::SetCreateResult(HRESULT hr) { g_script.create_result = hr; }

size_t FakeRdpController::InstanceCount() { return g_instances.size(); }
// Indexes follow the order of creation, and at() throws when the index is past the end. The
// reference lasts until Reset, unless something else still shares the record.
FakeRdpInstance& FakeRdpController::Instance(size_t index) { return *g_instances.at(index); }

FakeRdpInstance* FakeRdpController::InstanceOf(IUnknown* pointer) {
  if (pointer == nullptr) return nullptr;
  IUnknown* identity = nullptr;
  // The query reduces whichever face was passed to the object's identity pointer, so every
  // interface of a control leads to the same record. A settings object has an identity of its own
  // and gives null.
  if (FAILED(pointer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))))
    return nullptr;
  FakeRdpInstance* found = nullptr;
  for (auto& record : g_instances)
    if (record->object_ != nullptr && record->object_->Identity() == identity) found = record.get();
  identity->Release();
  return found;
}

LONG FakeRdpController::LiveObjects() {
  LONG n = 0;
  // A live control counts as 1, and its settings objects and connection points are added: a
  // control with two settings objects gives 3.
  for (auto& record : g_instances) n += (record->alive_ ? 1 : 0) + record->settings_live_;
  return n;
}

LONG FakeRdpController::OutstandingReferences() {
  LONG n = 0;
  // Sums references over all faces: a control held twice and a settings object held once give 3.
  for (auto& record : g_instances) n += record->refs_ + record->settings_refs_;
  return n;
}

}  // namespace rdpfake
