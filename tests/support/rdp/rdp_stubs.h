// Test stand-ins for the control's interfaces: every declared slot answers E_NOTIMPL, and
// IUnknown and IDispatch are left to the test's own class.
#pragma once

#include "platform/rdpclient/rdp_interfaces.h"

namespace rdpfake {

template <typename... Args>
inline void IgnoreArguments(const Args&...) {}

#define QUENTA_RDP_STUB_PUT(name, type) \
  HRESULT STDMETHODCALLTYPE put_##name(type) override { return E_NOTIMPL; }
#define QUENTA_RDP_STUB_GET(name, type) \
  HRESULT STDMETHODCALLTYPE get_##name(type*) override { return E_NOTIMPL; }
#define QUENTA_RDP_STUB_CALL(name, params, args)   \
  HRESULT STDMETHODCALLTYPE name params override { \
    IgnoreArguments args;                          \
    return E_NOTIMPL;                              \
  }

struct StubMsTscAx : public IMsTscAx {
  QUENTA_RDP_CHAIN_IMsTscAx(QUENTA_RDP_STUB_PUT, QUENTA_RDP_STUB_GET, QUENTA_RDP_STUB_CALL)
};

struct StubMsRdpClient : public IMsRdpClient {
  QUENTA_RDP_CHAIN_IMsRdpClient(QUENTA_RDP_STUB_PUT, QUENTA_RDP_STUB_GET, QUENTA_RDP_STUB_CALL)
};

#undef QUENTA_RDP_STUB_CALL
#undef QUENTA_RDP_STUB_GET
#undef QUENTA_RDP_STUB_PUT

}  // namespace rdpfake
