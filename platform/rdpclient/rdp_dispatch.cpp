/*
 * Reaches an automation object's members by name: the put, get and call helpers all funnel into
 * InvokeByName, which looks the name up through DispatchIdOf and passes the id to Invoke. The
 * typed puts only build a VARIANT around the value and hand it to DispatchPut, while the typed
 * gets run DispatchGet, convert or query the answer and then clear it. No state is kept between
 * calls, so each one repeats the name lookup. WipedBstr serves the string path by zeroing its text
 * before the memory is freed.
 */
#include "platform/rdpclient/rdp_dispatch.h"

#include <oleauto.h>

namespace rdpclient {

WipedBstr::WipedBstr(const wchar_t* text) : bstr_(::SysAllocString(text ? text : L"")) {}

WipedBstr& WipedBstr::operator=(WipedBstr&& other) noexcept {
  // Without this test a self-move would free the string and then keep nothing.
  if (this != &other) {
    reset();
    bstr_ = other.bstr_;
    other.bstr_ = nullptr;
  }
  return *this;
}

void WipedBstr::Wipe() {
  // SysStringByteLen covers every byte of the text; the terminator is already zero.
  if (bstr_ != nullptr) ::SecureZeroMemory(bstr_, ::SysStringByteLen(bstr_));
}

void WipedBstr::reset() {
  if (bstr_ == nullptr) return;
  Wipe();
  ::SysFreeString(bstr_);
  bstr_ = nullptr;
}

HRESULT DispatchIdOf(IDispatch* object, const wchar_t* name, DISPID* id) {
  *id = DISPID_UNKNOWN;
  if (object == nullptr || name == nullptr) return E_POINTER;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

namespace {

HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, VARIANT* argument,
                     VARIANT* result) {
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = DispatchIdOf(object, name, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS params = {};
  // Invoke reads this through a pointer, so it has to live until the call returns.
  DISPID named = DISPID_PROPERTYPUT;
  if (argument != nullptr) {
    params.rgvarg = argument;
    params.cArgs = 1;
  }
  if (flags == DISPATCH_PROPERTYPUT) {
    // A property put names its single argument.
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception = {};
  UINT bad_argument = 0;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception,
                      &bad_argument);
  if (hr == DISP_E_EXCEPTION) {
    // The object's own failure code is the useful one.
    if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
    // An object that reports E_ACCESSDENIED in scode gives the caller that code; if scode holds no
    // failure, DISP_E_EXCEPTION stays the answer.
    if (FAILED(exception.scode)) hr = exception.scode;
  }
  ::SysFreeString(exception.bstrSource);
  ::SysFreeString(exception.bstrDescription);
  ::SysFreeString(exception.bstrHelpFile);
  return hr;
}

}  // namespace

HRESULT DispatchPut(IDispatch* object, const wchar_t* name, const VARIANT& value) {
  // Invoke takes a non-const array; the callee does not own or change the argument.
  VARIANT argument = value;
  return InvokeByName(object, name, DISPATCH_PROPERTYPUT, &argument, nullptr);
}

HRESULT DispatchPutLong(IDispatch* object, const wchar_t* name, long value) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return DispatchPut(object, name, v);
}

HRESULT DispatchPutBool(IDispatch* object, const wchar_t* name, bool value) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return DispatchPut(object, name, v);
}

HRESULT DispatchPutString(IDispatch* object, const wchar_t* name, const wchar_t* value) {
  WipedBstr text(value);
  // Null can only mean a failed allocation here, since a null value has already become an empty
  // string.
  if (text.get() == nullptr) return E_OUTOFMEMORY;
  return DispatchPutBstr(object, name, text.get());
}

HRESULT DispatchPutBstr(IDispatch* object, const wchar_t* name, BSTR value) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = value;
  return DispatchPut(object, name, v);
}

HRESULT DispatchGet(IDispatch* object, const wchar_t* name, VARIANT* result) {
  ::VariantInit(result);
  return InvokeByName(object, name, DISPATCH_PROPERTYGET, nullptr, result);
}

HRESULT DispatchGetLong(IDispatch* object, const wchar_t* name, long* value) {
  *value = 0;
  VARIANT v;
  HRESULT hr = DispatchGet(object, name, &v);
  if (SUCCEEDED(hr)) {
    // The object may answer in another numeric type: a VT_I2 of 5 becomes a VT_I4 of 5. A value
    // that cannot be converted leaves *value at 0.
    hr = ::VariantChangeType(&v, &v, 0, VT_I4);
    if (SUCCEEDED(hr)) *value = v.lVal;
  }
  ::VariantClear(&v);
  return hr;
}

HRESULT DispatchGetInterface(IDispatch* object, const wchar_t* name, REFIID iid, void** out) {
  *out = nullptr;
  VARIANT v;
  HRESULT hr = DispatchGet(object, name, &v);
  if (SUCCEEDED(hr)) {
    IUnknown* unknown = nullptr;
    if (v.vt == VT_DISPATCH) unknown = v.pdispVal;
    if (v.vt == VT_UNKNOWN) unknown = v.punkVal;
    // QueryInterface adds its own reference for out, so clearing v afterwards does not end the
    // caller's pointer. A VT_DISPATCH that holds null also ends in E_NOINTERFACE.
    hr = unknown != nullptr ? unknown->QueryInterface(iid, out) : E_NOINTERFACE;
    if (FAILED(hr)) *out = nullptr;
  }
  ::VariantClear(&v);
  return hr;
}

HRESULT DispatchCall(IDispatch* object, const wchar_t* name, VARIANT* result) {
  if (result != nullptr) ::VariantInit(result);
  return InvokeByName(object, name, DISPATCH_METHOD, nullptr, result);
}

}  // namespace rdpclient
