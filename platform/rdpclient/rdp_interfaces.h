// The RDP client control's COM interfaces, as far as the programs use them.
//
// The control itself is created by class id at run time; these are our own declarations of
// the interfaces it publishes. For now they carry only their identity (IUnknown/IDispatch
// and the published interface ids); the members the session tabs call are added with them.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <unknwn.h>

// {54D38BF7-B1EF-4479-9674-1BD6EA465258}: the RDP client ActiveX control.
inline constexpr CLSID kClsidMsRdpClientControl = {
    0x54D38BF7, 0xB1EF, 0x4479, {0x96, 0x74, 0x1B, 0xD6, 0xEA, 0x46, 0x52, 0x58}};

// {8C11EFAE-92C3-11D1-BC1E-00C04FA31489}
inline constexpr IID kIidMsTscAx = {
    0x8C11EFAE, 0x92C3, 0x11D1, {0xBC, 0x1E, 0x00, 0xC0, 0x4F, 0xA3, 0x14, 0x89}};
// {92B4A539-7115-4B7C-A5A9-E5D9EFC2780A}
inline constexpr IID kIidMsRdpClient = {
    0x92B4A539, 0x7115, 0x4B7C, {0xA5, 0xA9, 0xE5, 0xD9, 0xEF, 0xC2, 0x78, 0x0A}};
// {336D5562-EFA8-482E-8CB3-C5C0FC7A7DB6}: the control's event dispatch interface.
inline constexpr IID kIidMsTscAxEvents = {
    0x336D5562, 0xEFA8, 0x482E, {0x8C, 0xB3, 0xC5, 0xC0, 0xFC, 0x7A, 0x7D, 0xB6}};

// The control through its base interface.
struct IMsTscAx : public IDispatch {};

// The control's RDP client interface; it extends the base interface.
struct IMsRdpClient : public IMsTscAx {};

// The events the control fires, delivered through IDispatch::Invoke.
struct IMsTscAxEvents : public IDispatch {};

// The event sink that a session tab attaches to its control. Reference counted like any
// COM object; Advise attaches it to (true) or detaches it from (false) the control.
class CMstscaxEvent : public IMsTscAxEvents {
 public:
  virtual HRESULT Advise(IMsTscAx* control, bool advise) = 0;

 protected:
  virtual ~CMstscaxEvent() = default;
};
