// Fake COM objects for the record tests: they count their references so that tests can check
// that records take and give back exactly the references they should.
#pragma once

#include <windows.h>

#include "platform/rdpclient/rdp_interfaces.h"
#include "tests/support/rdp/rdp_stubs.h"

namespace session_store_testing {

// A COM object that counts its references and never deletes itself (the test owns it).
template <typename Interface>
class Counted : public Interface {
 public:
  ULONG refs = 1;  // the creator's own reference

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }
};

// The control's interfaces declare their members: stand-ins answer them with E_NOTIMPL.
template <>
class Counted<IMsTscAx> : public Counted<rdpfake::StubMsTscAx> {};
template <>
class Counted<IMsRdpClient> : public Counted<rdpfake::StubMsRdpClient> {};

class CountedSink : public Counted<CMstscaxEvent> {
 public:
  HRESULT Advise(IMsTscAx*, bool) override { return S_OK; }
};

// One of each object an RDP record holds.
struct ComObjects {
  Counted<IMsRdpClient> client;
  Counted<IMsTscAx> tsc_ax;
  CountedSink sink;
};

}  // namespace session_store_testing
