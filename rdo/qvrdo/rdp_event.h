// The RDP control's event sink and the interface through which it reports.
//
// A session tab attaches one sink to its control (Advise with true); the control calls the
// sink's IDispatch::Invoke for its events and the sink hands them to its handler. A sink is
// freed with its last reference. A detached sink, or one whose handler was taken away, reports
// nothing more. UI thread only (the control fires its events on the thread that made it); only
// the reference count is atomic.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include "platform/rdpclient/rdp_interfaces.h"

namespace mvrdo {

// What a sink reports to. Each operation receives the control with one reference of its own,
// which it releases before it returns; each returns 0. The bodies here only release it.
class CIMsTscAxEventHandler {
 public:
  virtual long OnDisconnected(IMsTscAx* control, long reason);
  virtual long OnConnected(IMsTscAx* control);
  virtual long OnLoginComplete(IMsTscAx* control);
  virtual long OnConnecting(IMsTscAx* control);

 protected:
  ~CIMsTscAxEventHandler() = default;
};

// The sink. Made with a reference count of 0: the maker takes the first reference.
class CMstscaxEvent final : public ::CMstscaxEvent {
 public:
  explicit CMstscaxEvent(CIMsTscAxEventHandler* handler);
  CMstscaxEvent(const CMstscaxEvent&) = delete;
  CMstscaxEvent& operator=(const CMstscaxEvent&) = delete;

  // IUnknown: the sink answers IUnknown, IDispatch and the event interface.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IDispatch: no type information; Invoke hands events 1-4 to the handler, always S_OK.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override;

  // Null control: S_FALSE. Otherwise attaches to (true) or detaches from (false) the control's
  // event connection point; the result is that of the last call made. Detaching also stops the
  // reports and lets go of the control.
  HRESULT Advise(IMsTscAx* control, bool advise) override;

  // The handler (borrowed); null stops the reports (before our own Disconnect, whose event
  // nobody should see).
  void SetHandler(CIMsTscAxEventHandler* handler) { handler_ = handler; }
  CIMsTscAxEventHandler* handler() const { return handler_; }
  DWORD cookie() const { return cookie_; }
  // The attached control (borrowed view of the sink's own reference), or null.
  IMsTscAx* control() const { return control_; }
  // Sinks alive in this process (for leak checks).
  static long LiveCountForTesting();

 private:
  ~CMstscaxEvent() override;

  volatile LONG refs_ = 0;
  DWORD cookie_ = 0;
  CIMsTscAxEventHandler* handler_;  // borrowed
  IMsTscAx* control_ = nullptr;     // one reference held while attached
};

}  // namespace mvrdo
