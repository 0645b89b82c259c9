// Calls on the RDP control's dual interfaces by member name, through their IDispatch part
// (GetIDsOfNames, then Invoke). No call throws; every call answers the HRESULT of the first
// step that failed, or of Invoke. Nothing here logs: the caller knows which interface and member
// it was and logs that, and a secret value never reaches a log line from here.
// Any thread the object may be called on (the control: its UI thread).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "platform/rdpclient/rdp_interfaces.h"

namespace rdpclient {

// Member names checked against the declarations when compiled: QUENTA_RDP_PUT(IMsTscAx, Server)
// is L"Server" and compiles only when IMsTscAx declares put_Server. rdp_layout_check checks every
// declared name against the real control, so names written this way are checked there too.
template <typename Member>
constexpr const wchar_t* CheckedName(Member, const wchar_t* name) {
  return name;
}
#define QUENTA_RDP_PUT(iface, member) ::rdpclient::CheckedName(&iface::put_##member, L"" #member)
#define QUENTA_RDP_GET(iface, member) ::rdpclient::CheckedName(&iface::get_##member, L"" #member)
#define QUENTA_RDP_CALL(iface, member) ::rdpclient::CheckedName(&iface::member, L"" #member)

// Owns one BSTR; overwrites its characters with zeros before SysFreeString. For secrets such
// as the clear-text password, which must not stay in freed memory. Move-only.
class WipedBstr {
 public:
  WipedBstr() = default;
  // Copies text (null counts as empty). get() is null when the allocation failed.
  explicit WipedBstr(const wchar_t* text);
  ~WipedBstr() { reset(); }
  WipedBstr(WipedBstr&& other) noexcept : bstr_(other.bstr_) { other.bstr_ = nullptr; }
  WipedBstr& operator=(WipedBstr&& other) noexcept;
  WipedBstr(const WipedBstr&) = delete;
  WipedBstr& operator=(const WipedBstr&) = delete;

  BSTR get() const { return bstr_; }
  // Overwrites the characters with zeros; the string keeps its length.
  void Wipe();
  // Wipes and frees what is held.
  void reset();

 private:
  BSTR bstr_ = nullptr;
};

// The dispatch id of a member name. DISP_E_UNKNOWNNAME when the object has no such member.
HRESULT DispatchIdOf(IDispatch* object, const wchar_t* name, DISPID* id);

// Property put. The value is passed as it stands and stays the caller's.
HRESULT DispatchPut(IDispatch* object, const wchar_t* name, const VARIANT& value);
HRESULT DispatchPutLong(IDispatch* object, const wchar_t* name, long value);
// A VARIANT_BOOL: true is -1, false 0.
HRESULT DispatchPutBool(IDispatch* object, const wchar_t* name, bool value);
// The text is copied into a BSTR that lives for the call only (wiped when freed).
HRESULT DispatchPutString(IDispatch* object, const wchar_t* name, const wchar_t* value);
// A BSTR the caller owns (a WipedBstr for secrets): no copy is made here.
HRESULT DispatchPutBstr(IDispatch* object, const wchar_t* name, BSTR value);

// Property get. *result is initialised here; the caller clears it (VariantClear).
HRESULT DispatchGet(IDispatch* object, const wchar_t* name, VARIANT* result);
// A numeric property read as a 32-bit value; on failure *value is 0.
HRESULT DispatchGetLong(IDispatch* object, const wchar_t* name, long* value);
// An object property, queried for iid; on failure *out is null. E_NOINTERFACE when the property
// holds no object or the object does not give iid.
HRESULT DispatchGetInterface(IDispatch* object, const wchar_t* name, REFIID iid, void** out);

// Method call without arguments. result may be null; when given, it is initialised here and the
// caller clears it.
HRESULT DispatchCall(IDispatch* object, const wchar_t* name, VARIANT* result = nullptr);

}  // namespace rdpclient
