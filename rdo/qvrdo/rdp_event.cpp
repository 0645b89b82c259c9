/*
 * Receives the RDP control's events over IDispatch and passes four of them to a handler, each with
 * an extra control reference that the handler must give back. Advise connects the sink to the
 * control's connection point and keeps the control and the cookie; Invoke then turns event numbers
 * into handler calls. Advise with false disconnects and clears handler and control, after which
 * Invoke reports nothing. The sink deletes itself when its count reaches zero, so whoever detaches
 * it must hold a reference across the call.
 */
#include "rdo/qvrdo/rdp_event.h"

#include <cstdio>

#include "foundation/core/scoped_handle.h"
#include "rdo/qvrdo/qvrdo_log.h"

namespace mvrdo {

namespace {

volatile LONG g_liveSinks = 0;

// The control as the handler receives it: with a reference of its own.
IMsTscAx* WithReference(IMsTscAx* control) {
  if (control != nullptr) control->AddRef();
  return control;
}

}  // namespace

long CIMsTscAxEventHandler::OnDisconnected(IMsTscAx* control, long) {
  if (control != nullptr) control->Release();
  return 0;
}

long CIMsTscAxEventHandler::OnConnected(IMsTscAx* control) {
  if (control != nullptr) control->Release();
  return 0;
}

long CIMsTscAxEventHandler::OnLoginComplete(IMsTscAx* control) {
  if (control != nullptr) control->Release();
  return 0;
}

long CIMsTscAxEventHandler::OnConnecting(IMsTscAx* control) {
  if (control != nullptr) control->Release();
  return 0;
}

// ---------------------------------------------------------------- the sink

CMstscaxEvent::CMstscaxEvent(CIMsTscAxEventHandler* handler) : handler_(handler) {
  ::InterlockedIncrement(&g_liveSinks);
}

CMstscaxEvent::~CMstscaxEvent() {
  if (control_ != nullptr) control_->Release();
  ::InterlockedDecrement(&g_liveSinks);
}

long CMstscaxEvent::LiveCountForTesting() { return g_liveSinks; }

STDMETHODIMP CMstscaxEvent::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Events arrive through Invoke, so the IDispatch pointer serves for the event interface too.
  if (iid != IID_IUnknown && iid != IID_IDispatch && iid != kIidMsTscAxEvents) {
    return E_NOINTERFACE;
  }
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CMstscaxEvent::AddRef() {
  return static_cast<ULONG>(::InterlockedIncrement(&refs_));
}

STDMETHODIMP_(ULONG) CMstscaxEvent::Release() {
  // The count is kept in a local because the object is gone after the delete.
  const LONG count = ::InterlockedDecrement(&refs_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

STDMETHODIMP CMstscaxEvent::GetTypeInfoCount(UINT* count) {
  if (count != nullptr) *count = 0;
  return E_NOTIMPL;
}

STDMETHODIMP CMstscaxEvent::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CMstscaxEvent::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

STDMETHODIMP CMstscaxEvent::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) {
  // The handler may close the tab that holds this sink: stay alive until the call is done.
  AddRef();
  CIMsTscAxEventHandler* handler = handler_;
  if (handler != nullptr && control_ != nullptr) {
    switch (id) {
      case kDispidOnConnecting:
        std::fputs("Begin Connect \n", stdout);
        handler->OnConnecting(WithReference(control_));
        break;
      case kDispidOnConnected:
        std::fputs("On Connected\n", stdout);
        handler->OnConnected(WithReference(control_));
        break;
      case kDispidOnLoginComplete:
        std::fputs("Login Success\n", stdout);
        handler->OnLoginComplete(WithReference(control_));
        break;
      case kDispidOnDisconnected: {
        // The first parameter is the last in the array.
        long reason = 0;
        // With one argument the index below is 0. A missing argument, or one that does not convert
        // to a 32-bit number, leaves the reason at 0.
        if (params != nullptr && params->cArgs > 0 && params->rgvarg != nullptr) {
          VARIANT value;
          ::VariantInit(&value);
          if (SUCCEEDED(
                  ::VariantChangeType(&value, &params->rgvarg[params->cArgs - 1], 0, VT_I4))) {
            reason = value.lVal;
          }
          ::VariantClear(&value);
        }
        handler->OnDisconnected(WithReference(control_), reason);
        break;
      }
      default:
        break;
    }
  }
  // This may delete the sink, so no member is touched afterwards.
  Release();
  return S_OK;
}

HRESULT CMstscaxEvent::Advise(IMsTscAx* control, bool advise) {
  if (control == nullptr) return S_FALSE;
  // The new reference is taken before the old one is dropped: on detaching both are usually the
  // same control, and its count must not reach zero in between.
  control->AddRef();
  if (control_ != nullptr) control_->Release();
  control_ = control;

  quenta::ComPtr<IConnectionPointContainer> container;
  HRESULT hr = control->QueryInterface(IID_IConnectionPointContainer, container.receive_void());
  quenta::ComPtr<IConnectionPoint> point;
  if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(kIidMsTscAxEvents, point.receive());
  if (SUCCEEDED(hr)) {
    if (advise) {
      DWORD cookie = 0;
      hr = point->Advise(static_cast<IDispatch*>(this), &cookie);
      // Unadvise needs this cookie later to name the connection.
      if (SUCCEEDED(hr)) cookie_ = cookie;
    } else {
      hr = point->Unadvise(cookie_);
      cookie_ = 0;
    }
  }
  if (FAILED(hr)) {
    QvrdoLogError(L"RDP event sink %s failed: 0x%08lX", advise ? L"advise" : L"unadvise",
                  static_cast<unsigned long>(hr));
  }
  // Runs even when Unadvise failed, so a detached sink is cut off in either case.
  if (!advise) {
    // Detached: nothing more is reported, and the control may go.
    handler_ = nullptr;
    // The member is cleared before the release, so code that the release sets off finds no control
    // here.
    IMsTscAx* old = control_;
    control_ = nullptr;
    old->Release();
  }
  return hr;
}

}  // namespace mvrdo
