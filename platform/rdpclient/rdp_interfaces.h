// The RDP client control's COM interfaces, as far as the programs use them.
//
// The control itself is created by class id at run time; these are our own declarations of the
// interfaces it publishes. Each interface lists its vtable slots in the published order, up to
// the last member the programs use, as one slot list macro: the same list declares the interface
// and lets rdp_layout_check compare the compiled slots against the control's type library.
//
// Only the vtable-only interfaces (IMsRdpClientNonScriptable2/3) are called by slot. The dual
// interfaces (the control and its settings objects) are reached by member name through their
// IDispatch part (rdp_dispatch.h), so a slot slip there cannot reach users.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>
#include <unknwn.h>

// {54D38BF7-B1EF-4479-9674-1BD6EA465258}: the RDP client ActiveX control.
inline constexpr CLSID kClsidMsRdpClientControl = {
    0x54D38BF7, 0xB1EF, 0x4479, {0x96, 0x74, 0x1B, 0xD6, 0xEA, 0x46, 0x52, 0x58}};
// The class id as text, for CActiveXUI::CreateControl.
inline constexpr wchar_t kClsidMsRdpClientControlText[] = L"{54D38BF7-B1EF-4479-9674-1BD6EA465258}";

// {8C11EFAE-92C3-11D1-BC1E-00C04FA31489}
inline constexpr IID kIidMsTscAx = {
    0x8C11EFAE, 0x92C3, 0x11D1, {0xBC, 0x1E, 0x00, 0xC0, 0x4F, 0xA3, 0x14, 0x89}};
// {92B4A539-7115-4B7C-A5A9-E5D9EFC2780A}
inline constexpr IID kIidMsRdpClient = {
    0x92B4A539, 0x7115, 0x4B7C, {0xA5, 0xA9, 0xE5, 0xD9, 0xEF, 0xC2, 0x78, 0x0A}};
// {809945CC-4B3B-4A92-A6B0-DBF9B5F2EF2D}
inline constexpr IID kIidMsTscAdvancedSettings = {
    0x809945CC, 0x4B3B, 0x4A92, {0xA6, 0xB0, 0xDB, 0xF9, 0xB5, 0xF2, 0xEF, 0x2D}};
// {3C65B4AB-12B3-465B-ACD4-B8DAD3BFF9E2}
inline constexpr IID kIidMsRdpClientAdvancedSettings = {
    0x3C65B4AB, 0x12B3, 0x465B, {0xAC, 0xD4, 0xB8, 0xDA, 0xD3, 0xBF, 0xF9, 0xE2}};
// {9AC42117-2B76-4320-AA44-0E616AB8437B}
inline constexpr IID kIidMsRdpClientAdvancedSettings2 = {
    0x9AC42117, 0x2B76, 0x4320, {0xAA, 0x44, 0x0E, 0x61, 0x6A, 0xB8, 0x43, 0x7B}};
// {FBA7F64E-7345-4405-AE50-FA4A763DC0DE}
inline constexpr IID kIidMsRdpClientAdvancedSettings4 = {
    0xFBA7F64E, 0x7345, 0x4405, {0xAE, 0x50, 0xFA, 0x4A, 0x76, 0x3D, 0xC0, 0xDE}};
// {FBA7F64E-6783-4405-DA45-FA4A763DABD0}
inline constexpr IID kIidMsRdpClientAdvancedSettings5 = {
    0xFBA7F64E, 0x6783, 0x4405, {0xDA, 0x45, 0xFA, 0x4A, 0x76, 0x3D, 0xAB, 0xD0}};
// {222C4B5D-45D9-4DF0-A7C6-60CF9089D285}
inline constexpr IID kIidMsRdpClientAdvancedSettings6 = {
    0x222C4B5D, 0x45D9, 0x4DF0, {0xA7, 0xC6, 0x60, 0xCF, 0x90, 0x89, 0xD2, 0x85}};
// {89ACB528-2557-4D16-8625-226A30E97E9A}
inline constexpr IID kIidMsRdpClientAdvancedSettings8 = {
    0x89ACB528, 0x2557, 0x4D16, {0x86, 0x25, 0x22, 0x6A, 0x30, 0xE9, 0x7E, 0x9A}};
// {605BEFCF-39C1-45CC-A811-068FB7BE346D}
inline constexpr IID kIidMsRdpClientSecuredSettings = {
    0x605BEFCF, 0x39C1, 0x45CC, {0xA8, 0x11, 0x06, 0x8F, 0xB7, 0xBE, 0x34, 0x6D}};
// {17A5E535-4072-4FA4-AF32-C8D0D47345E9}
inline constexpr IID kIidMsRdpClientNonScriptable2 = {
    0x17A5E535, 0x4072, 0x4FA4, {0xAF, 0x32, 0xC8, 0xD0, 0xD4, 0x73, 0x45, 0xE9}};
// {B3378D90-0728-45C7-8ED7-B6159FB92219}
inline constexpr IID kIidMsRdpClientNonScriptable3 = {
    0xB3378D90, 0x0728, 0x45C7, {0x8E, 0xD7, 0xB6, 0x15, 0x9F, 0xB9, 0x22, 0x19}};
// {336D5562-EFA8-482E-8CB3-C5C0FC7A7DB6}: the control's event dispatch interface.
inline constexpr IID kIidMsTscAxEvents = {
    0x336D5562, 0xEFA8, 0x482E, {0x8C, 0xB3, 0xC5, 0xC0, 0xFC, 0x7A, 0x7D, 0xB6}};

// Dispatch ids of the events the programs follow (IMsTscAxEvents).
inline constexpr DISPID kDispidOnConnecting = 1;
inline constexpr DISPID kDispidOnConnected = 2;
inline constexpr DISPID kDispidOnLoginComplete = 3;
// A sink finds the reason in rgvarg[0] of the event's DISPPARAMS. It is numbered separately from
// the extended codes below, so the two must not be looked up in one table.
inline constexpr DISPID kDispidOnDisconnected = 4;  // one argument: the disconnect reason

// The control's extended disconnect reasons (IMsRdpClient::ExtendedDisconnectReason).
enum ExtendedDisconnectReasonCode : int {
  // Zero is also what DispatchGetLong leaves in *value when the read fails, so only the HRESULT
  // tells a control that gave no reason from a property that could not be read.
  exDiscReasonNoInfo = 0,
  exDiscReasonAPIInitiatedDisconnect = 1,
  exDiscReasonAPIInitiatedLogoff = 2,
  exDiscReasonServerIdleTimeout = 3,
  exDiscReasonServerLogonTimeout = 4,
  exDiscReasonReplacedByOtherConnection = 5,
  exDiscReasonOutOfMemory = 6,
  exDiscReasonServerDeniedConnection = 7,
  exDiscReasonServerDeniedConnectionFips = 8,
  exDiscReasonServerInsufficientPrivileges = 9,
  exDiscReasonServerFreshCredsRequired = 10,
  exDiscReasonRpcInitiatedDisconnectByUser = 11,
  exDiscReasonLogoffByUser = 12,
  // The licensing codes form a block of their own: 256 is 0x100, and the block runs without gaps
  // to 267, 0x10B. Nothing is defined here from 13 to 255, so a caller needs a default for unknown
  // values.
  exDiscReasonLicenseInternal = 256,
  exDiscReasonLicenseNoLicenseServer = 257,
  exDiscReasonLicenseNoLicense = 258,
  exDiscReasonLicenseErrClientMsg = 259,
  exDiscReasonLicenseHwidDoesntMatchLicense = 260,
  exDiscReasonLicenseErrClientLicense = 261,
  exDiscReasonLicenseCantFinishProtocol = 262,
  exDiscReasonLicenseClientEndedProtocol = 263,
  exDiscReasonLicenseErrClientEncryption = 264,
  exDiscReasonLicenseCantUpgradeLicense = 265,
  exDiscReasonLicenseNoRemoteConnections = 266,
  exDiscReasonLicenseCreatingLicStoreAccDenied = 267,
  exDiscReasonRdpEncInvalidCredentials = 768,
  // This and the next value are the ends of a range, not two reasons. A code such as 5000 equals
  // no enumerator, so it has to be recognised by comparing it with both ends, and reported by its
  // number.
  exDiscReasonProtocolRangeStart = 4096,
  exDiscReasonProtocolRangeEnd = 32767,
};

// What IMsRdpClient::RequestClose answers.
enum ControlCloseStatus : int {
  // A status variable that starts at zero already reads as this value, so the HRESULT of
  // RequestClose must be checked before the status is believed.
  controlCloseCanProceed = 0,
  // The container has to keep the control alive and wait for its events before closing. The call
  // itself still succeeds, so a good HRESULT alone is no permission to close.
  controlCloseWaitForEvents = 1,
};

// The getters of IMsTscAx and IMsRdpClient return pointers to settings interfaces that are defined
// further down, so the names have to be declared first.
struct IMsTscSecuredSettings;
struct IMsTscAdvancedSettings;
struct IMsRdpClientAdvancedSettings;
struct IMsRdpClientSecuredSettings;
// Stays an incomplete type here: get_Debugger needs only the pointer type to fill its slot, and no
// member can be called through it.
struct IMsTscDebug;
struct IMsRdpDeviceCollection;
struct IMsRdpDriveCollection;

// Slot lists. Each entry is one vtable slot, in the published order of its interface (the
// slots of the base interfaces come first and are not repeated):
//   P(Name, Type)      property put:  HRESULT put_Name(Type value)
//   G(Name, Type)      property get:  HRESULT get_Name(Type* value)
//   M(Name, (Params), (Args))  method: HRESULT Name(Params); Args names the parameters

// clang-format off
#define QUENTA_RDP_SLOTS_IMsTscAx(P, G, M)                             \
  P(Server, BSTR) G(Server, BSTR)                                      \
  P(Domain, BSTR) G(Domain, BSTR)                                      \
  P(UserName, BSTR) G(UserName, BSTR)                                  \
  P(DisconnectedText, BSTR) G(DisconnectedText, BSTR)                  \
  P(ConnectingText, BSTR) G(ConnectingText, BSTR)                      \
  G(Connected, short)                                                  \
  P(DesktopWidth, long) G(DesktopWidth, long)                          \
  P(DesktopHeight, long) G(DesktopHeight, long)                        \
  P(StartConnected, long) G(StartConnected, long)                      \
  G(HorizontalScrollBarVisible, long)                                  \
  G(VerticalScrollBarVisible, long)                                    \
  P(FullScreenTitle, BSTR)                                             \
  G(CipherStrength, long)                                              \
  G(Version, BSTR)                                                     \
  G(SecuredSettingsEnabled, long)                                      \
  G(SecuredSettings, IMsTscSecuredSettings*)                           \
  G(AdvancedSettings, IMsTscAdvancedSettings*)                         \
  G(Debugger, IMsTscDebug*)                                            \
  M(Connect, (), ())                                                   \
  M(Disconnect, (), ())                                                \
  M(CreateVirtualChannels, (BSTR names), (names))                      \
  M(SendOnVirtualChannel, (BSTR channel, BSTR data), (channel, data))

// Starts at slot 37: seven IDispatch slots (0 to 6) and the 30 of IMsTscAx come first, so
// put_ColorDepth is 37 and RequestClose is 46. The digit in a property name is not that of its
// interface: AdvancedSettings2 is typed as IMsRdpClientAdvancedSettings. DispatchGetInterface can
// read such a property and query the object for the IID of the version wanted.
#define QUENTA_RDP_SLOTS_IMsRdpClient(P, G, M)                                    \
  P(ColorDepth, long) G(ColorDepth, long)                                         \
  G(AdvancedSettings2, IMsRdpClientAdvancedSettings*)                             \
  G(SecuredSettings2, IMsRdpClientSecuredSettings*)                               \
  G(ExtendedDisconnectReason, ExtendedDisconnectReasonCode)                       \
  P(FullScreen, VARIANT_BOOL) G(FullScreen, VARIANT_BOOL)                         \
  M(SetVirtualChannelOptions, (BSTR channel, long options), (channel, options))   \
  M(GetVirtualChannelOptions, (BSTR channel, long* options), (channel, options))  \
  M(RequestClose, (ControlCloseStatus* status), (status))

// FullScreen is a long here but a VARIANT_BOOL on IMsRdpClient. They are separate members of
// separate interfaces, so the matching helper is DispatchPutLong for this one and DispatchPutBool
// for the other.
#define QUENTA_RDP_SLOTS_IMsTscSecuredSettings(P, G, M)  \
  P(StartProgram, BSTR) G(StartProgram, BSTR)            \
  P(WorkDir, BSTR) G(WorkDir, BSTR)                      \
  P(FullScreen, long) G(FullScreen, long)

// Follows the six slots of IMsTscSecuredSettings, so put_KeyboardHookMode is slot 13.
// AudioRedirectionMode appears again in IMsRdpClientAdvancedSettings5, as an unsigned int and at
// another place in another vtable.
#define QUENTA_RDP_SLOTS_IMsRdpClientSecuredSettings(P, G, M)  \
  P(KeyboardHookMode, long) G(KeyboardHookMode, long)          \
  P(AudioRedirectionMode, long) G(AudioRedirectionMode, long)

// BitmapPeristence must keep this spelling. The name goes to GetIDsOfNames as text, and
// IMsRdpClientAdvancedSettings declares BitmapPersistence with the same parameter types. If both
// were spelled alike, the derived pair would override these two functions and take no slots of its
// own, and every slot after it would be two too low.
#define QUENTA_RDP_SLOTS_IMsTscAdvancedSettings(P, G, M)                   \
  P(Compress, long) G(Compress, long)                                      \
  P(BitmapPeristence, long) G(BitmapPeristence, long)                      \
  P(allowBackgroundInput, long) G(allowBackgroundInput, long)              \
  P(KeyBoardLayoutStr, BSTR)                                               \
  P(PluginDlls, BSTR)                                                      \
  P(IconFile, BSTR)                                                        \
  P(IconIndex, long)                                                       \
  P(ContainerHandledFullScreen, long) G(ContainerHandledFullScreen, long)  \
  P(DisableRdpdr, long) G(DisableRdpdr, long)

// Adds 104 slots, 21 to 124: 51 pairs of put and get, and two entries with a put only.
// PersistCacheDirectory and ClearTextPassword have no getter, so each takes one slot and
// QUENTA_RDP_GET on them does not compile. Giving either one a G would push all later slots up by
// one, here and in the interfaces derived from this one. put_RDPPort comes after seven pairs and
// is slot 21 + 14 = 35.
#define QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings(P, G, M)                     \
  P(SmoothScroll, long) G(SmoothScroll, long)                                      \
  P(AcceleratorPassthrough, long) G(AcceleratorPassthrough, long)                  \
  P(ShadowBitmap, long) G(ShadowBitmap, long)                                      \
  P(TransportType, long) G(TransportType, long)                                    \
  P(SasSequence, long) G(SasSequence, long)                                        \
  P(EncryptionEnabled, long) G(EncryptionEnabled, long)                            \
  P(DedicatedTerminal, long) G(DedicatedTerminal, long)                            \
  P(RDPPort, long) G(RDPPort, long)                                                \
  P(EnableMouse, long) G(EnableMouse, long)                                        \
  P(DisableCtrlAltDel, long) G(DisableCtrlAltDel, long)                            \
  P(EnableWindowsKey, long) G(EnableWindowsKey, long)                              \
  P(DoubleClickDetect, long) G(DoubleClickDetect, long)                            \
  P(MaximizeShell, long) G(MaximizeShell, long)                                    \
  P(HotKeyFullScreen, long) G(HotKeyFullScreen, long)                              \
  P(HotKeyCtrlEsc, long) G(HotKeyCtrlEsc, long)                                    \
  P(HotKeyAltEsc, long) G(HotKeyAltEsc, long)                                      \
  P(HotKeyAltTab, long) G(HotKeyAltTab, long)                                      \
  P(HotKeyAltShiftTab, long) G(HotKeyAltShiftTab, long)                            \
  P(HotKeyAltSpace, long) G(HotKeyAltSpace, long)                                  \
  P(HotKeyCtrlAltDel, long) G(HotKeyCtrlAltDel, long)                              \
  P(orderDrawThreshold, long) G(orderDrawThreshold, long)                          \
  P(BitmapCacheSize, long) G(BitmapCacheSize, long)                                \
  P(BitmapVirtualCacheSize, long) G(BitmapVirtualCacheSize, long)                  \
  P(ScaleBitmapCachesByBPP, long) G(ScaleBitmapCachesByBPP, long)                  \
  P(NumBitmapCaches, long) G(NumBitmapCaches, long)                                \
  P(CachePersistenceActive, long) G(CachePersistenceActive, long)                  \
  P(PersistCacheDirectory, BSTR)                                                   \
  P(brushSupportLevel, long) G(brushSupportLevel, long)                            \
  P(minInputSendInterval, long) G(minInputSendInterval, long)                      \
  P(InputEventsAtOnce, long) G(InputEventsAtOnce, long)                            \
  P(maxEventCount, long) G(maxEventCount, long)                                    \
  P(keepAliveInterval, long) G(keepAliveInterval, long)                            \
  P(shutdownTimeout, long) G(shutdownTimeout, long)                                \
  P(overallConnectionTimeout, long) G(overallConnectionTimeout, long)              \
  P(singleConnectionTimeout, long) G(singleConnectionTimeout, long)                \
  P(KeyboardType, long) G(KeyboardType, long)                                      \
  P(KeyboardSubType, long) G(KeyboardSubType, long)                                \
  P(KeyboardFunctionKey, long) G(KeyboardFunctionKey, long)                        \
  P(WinceFixedPalette, long) G(WinceFixedPalette, long)                            \
  P(ConnectToServerConsole, VARIANT_BOOL) G(ConnectToServerConsole, VARIANT_BOOL)  \
  P(BitmapPersistence, long) G(BitmapPersistence, long)                            \
  P(MinutesToIdleTimeout, long) G(MinutesToIdleTimeout, long)                      \
  P(SmartSizing, VARIANT_BOOL) G(SmartSizing, VARIANT_BOOL)                        \
  P(RdpdrLocalPrintingDocName, BSTR) G(RdpdrLocalPrintingDocName, BSTR)            \
  P(RdpdrClipCleanTempDirString, BSTR) G(RdpdrClipCleanTempDirString, BSTR)        \
  P(RdpdrClipPasteInfoString, BSTR) G(RdpdrClipPasteInfoString, BSTR)              \
  P(ClearTextPassword, BSTR)                                                       \
  P(DisplayConnectionBar, VARIANT_BOOL) G(DisplayConnectionBar, VARIANT_BOOL)      \
  P(PinConnectionBar, VARIANT_BOOL) G(PinConnectionBar, VARIANT_BOOL)              \
  P(GrabFocusOnConnect, VARIANT_BOOL) G(GrabFocusOnConnect, VARIANT_BOOL)          \
  P(LoadBalanceInfo, BSTR) G(LoadBalanceInfo, BSTR)                                \
  P(RedirectDrives, VARIANT_BOOL) G(RedirectDrives, VARIANT_BOOL)                  \
  P(RedirectPrinters, VARIANT_BOOL) G(RedirectPrinters, VARIANT_BOOL)

// CanAutoReconnect has no put and takes the single slot 125; the two pairs after it fill 126 to
// 129.
#define QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings2(P, G, M)              \
  G(CanAutoReconnect, VARIANT_BOOL)                                          \
  P(EnableAutoReconnect, VARIANT_BOOL) G(EnableAutoReconnect, VARIANT_BOOL)  \
  P(MaxReconnectAttempts, long) G(MaxReconnectAttempts, long)

// This header defines no IID for this interface, but its four slots, 130 to 133, still have to be
// declared: without them put_AuthenticationLevel of the next interface would land on 130 instead
// of 134.
#define QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings3(P, G, M)                                      \
  P(ConnectionBarShowMinimizeButton, VARIANT_BOOL) G(ConnectionBarShowMinimizeButton, VARIANT_BOOL)  \
  P(ConnectionBarShowRestoreButton, VARIANT_BOOL) G(ConnectionBarShowRestoreButton, VARIANT_BOOL)

#define QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings4(P, G, M)              \
  P(AuthenticationLevel, unsigned int) G(AuthenticationLevel, unsigned int)

#define QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings5(P, G, M)                            \
  P(RedirectClipboard, VARIANT_BOOL) G(RedirectClipboard, VARIANT_BOOL)                    \
  P(AudioRedirectionMode, unsigned int) G(AudioRedirectionMode, unsigned int)              \
  P(ConnectionBarShowPinButton, VARIANT_BOOL) G(ConnectionBarShowPinButton, VARIANT_BOOL)  \
  P(PublicMode, VARIANT_BOOL) G(PublicMode, VARIANT_BOOL)                                  \
  P(RedirectDevices, VARIANT_BOOL) G(RedirectDevices, VARIANT_BOOL)                        \
  P(RedirectPOSDevices, VARIANT_BOOL) G(RedirectPOSDevices, VARIANT_BOOL)                  \
  P(BitmapVirtualCache32BppSize, long) G(BitmapVirtualCache32BppSize, long)

// The put does not always come first: AuthenticationServiceClass and PCB list the getter before
// it, so get_PCB is slot 154 and put_PCB is 155. Turning them round to match their neighbours
// would keep the slot count but swap the two functions. AuthenticationType has no put, which makes
// 15 slots, 150 to 164.
#define QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings6(P, G, M)                          \
  P(RelativeMouseMode, VARIANT_BOOL) G(RelativeMouseMode, VARIANT_BOOL)                  \
  G(AuthenticationServiceClass, BSTR) P(AuthenticationServiceClass, BSTR)                \
  G(PCB, BSTR) P(PCB, BSTR)                                                              \
  P(HotKeyFocusReleaseLeft, long) G(HotKeyFocusReleaseLeft, long)                        \
  P(HotKeyFocusReleaseRight, long) G(HotKeyFocusReleaseRight, long)                      \
  P(EnableCredSspSupport, VARIANT_BOOL) G(EnableCredSspSupport, VARIANT_BOOL)            \
  G(AuthenticationType, unsigned int)                                                    \
  P(ConnectToAdministerServer, VARIANT_BOOL) G(ConnectToAdministerServer, VARIANT_BOOL)

// Eight pairs, slots 165 to 180. NegotiateSecurityLayer also exists in IMsRdpClientNonScriptable3,
// where it is reached by slot and not by name. SuperPanAccelerationFactor is an unsigned long, a
// different C++ type from the unsigned int entries around it, though equally wide on Windows.
#define QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings7(P, G, M)                              \
  P(AudioCaptureRedirectionMode, VARIANT_BOOL) G(AudioCaptureRedirectionMode, VARIANT_BOOL)  \
  P(VideoPlaybackMode, unsigned int) G(VideoPlaybackMode, unsigned int)                      \
  P(EnableSuperPan, VARIANT_BOOL) G(EnableSuperPan, VARIANT_BOOL)                            \
  P(SuperPanAccelerationFactor, unsigned long) G(SuperPanAccelerationFactor, unsigned long)  \
  P(NegotiateSecurityLayer, VARIANT_BOOL) G(NegotiateSecurityLayer, VARIANT_BOOL)            \
  P(AudioQualityMode, unsigned int) G(AudioQualityMode, unsigned int)                        \
  P(RedirectDirectX, VARIANT_BOOL) G(RedirectDirectX, VARIANT_BOOL)                          \
  P(NetworkConnectionType, unsigned int) G(NetworkConnectionType, unsigned int)

#define QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings8(P, G, M)            \
  P(BandwidthDetection, VARIANT_BOOL) G(BandwidthDetection, VARIANT_BOOL)

// This chain starts from IUnknown, not IDispatch, so its first slot is 3 and put_ClearTextPassword
// sits there. Without an IDispatch part the helpers of rdp_dispatch.h cannot be used on it. A
// member is found by position alone, so the ten slots here, 3 to 12, must be complete even for
// members nobody calls.
#define QUENTA_RDP_SLOTS_IMsTscNonScriptable(P, G, M)  \
  P(ClearTextPassword, BSTR)                           \
  P(PortablePassword, BSTR) G(PortablePassword, BSTR)  \
  P(PortableSalt, BSTR) G(PortableSalt, BSTR)          \
  P(BinaryPassword, BSTR) G(BinaryPassword, BSTR)      \
  P(BinarySalt, BSTR) G(BinarySalt, BSTR)              \
  M(ResetPassword, (), ())

// SendKeys takes two parallel arrays, and count is the number of elements in both; nothing in the
// signature checks the caller's sizes. The parameters of NotifyRedirectDeviceChange are
// pointer-sized, like those of a window message, so they widen in a 64-bit build.
#define QUENTA_RDP_SLOTS_IMsRdpClientNonScriptable(P, G, M)                                   \
  M(NotifyRedirectDeviceChange, (UINT_PTR wparam, LONG_PTR lparam), (wparam, lparam))         \
  M(SendKeys, (long count, VARIANT_BOOL* key_up, long* key_data), (count, key_up, key_data))

// put_UIParentWindowHandle is slot 15, after 3 + 10 + 2 others: offset 60 in a 32-bit vtable and
// 120 in a 64-bit one. If one earlier entry were dropped, the call would go to slot 14, SendKeys,
// which expects three arguments; on x86 the callee would also remove the wrong number of bytes
// from the stack.
#define QUENTA_RDP_SLOTS_IMsRdpClientNonScriptable2(P, G, M)   \
  P(UIParentWindowHandle, HWND) G(UIParentWindowHandle, HWND)

// Slots 17 to 24. These calls go straight to the vtable, so no DispatchPutBool turns a bool into a
// VARIANT_BOOL: the caller has to pass VARIANT_TRUE, which is -1, because a C++ true would arrive
// as 1. EnableCredSspSupport has a namesake in IMsRdpClientAdvancedSettings6 that is reached by
// name.
#define QUENTA_RDP_SLOTS_IMsRdpClientNonScriptable3(P, G, M)                                   \
  P(ShowRedirectionWarningDialog, VARIANT_BOOL) G(ShowRedirectionWarningDialog, VARIANT_BOOL)  \
  P(PromptForCredentials, VARIANT_BOOL) G(PromptForCredentials, VARIANT_BOOL)                  \
  P(NegotiateSecurityLayer, VARIANT_BOOL) G(NegotiateSecurityLayer, VARIANT_BOOL)              \
  P(EnableCredSspSupport, VARIANT_BOOL) G(EnableCredSspSupport, VARIANT_BOOL)

// Every slot of an interface with its bases' slots first (IUnknown and IDispatch not listed).
#define QUENTA_RDP_CHAIN_IMsTscAx(P, G, M) QUENTA_RDP_SLOTS_IMsTscAx(P, G, M)
// Entries are set side by side with no separator, so the P, G and M given here must themselves
// supply what the use needs, such as a closing semicolon or comma. This chain yields 40 entries,
// and entry 0 is vtable slot 7, because the seven IDispatch slots are not listed.
#define QUENTA_RDP_CHAIN_IMsRdpClient(P, G, M) \
  QUENTA_RDP_CHAIN_IMsTscAx(P, G, M) QUENTA_RDP_SLOTS_IMsRdpClient(P, G, M)
#define QUENTA_RDP_CHAIN_IMsTscSecuredSettings(P, G, M) \
  QUENTA_RDP_SLOTS_IMsTscSecuredSettings(P, G, M)
#define QUENTA_RDP_CHAIN_IMsRdpClientSecuredSettings(P, G, M) \
  QUENTA_RDP_CHAIN_IMsTscSecuredSettings(P, G, M)             \
      QUENTA_RDP_SLOTS_IMsRdpClientSecuredSettings(P, G, M)
#define QUENTA_RDP_CHAIN_IMsTscAdvancedSettings(P, G, M) \
  QUENTA_RDP_SLOTS_IMsTscAdvancedSettings(P, G, M)
#define QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings(P, G, M) \
  QUENTA_RDP_CHAIN_IMsTscAdvancedSettings(P, G, M)             \
      QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings(P, G, M)
#define QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings2(P, G, M) \
  QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings(P, G, M)        \
      QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings2(P, G, M)
#define QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings3(P, G, M) \
  QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings2(P, G, M)       \
      QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings3(P, G, M)
#define QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings4(P, G, M) \
  QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings3(P, G, M)       \
      QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings4(P, G, M)
#define QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings5(P, G, M) \
  QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings4(P, G, M)       \
      QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings5(P, G, M)
#define QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings6(P, G, M) \
  QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings5(P, G, M)       \
      QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings6(P, G, M)
#define QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings7(P, G, M) \
  QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings6(P, G, M)       \
      QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings7(P, G, M)
// Expands to 176 entries: 14 + 104 + 5 + 4 + 2 + 14 + 15 + 16 + 2. With the first at slot 7, the
// last is slot 182.
#define QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings8(P, G, M) \
  QUENTA_RDP_CHAIN_IMsRdpClientAdvancedSettings7(P, G, M)       \
      QUENTA_RDP_SLOTS_IMsRdpClientAdvancedSettings8(P, G, M)
#define QUENTA_RDP_CHAIN_IMsTscNonScriptable(P, G, M) QUENTA_RDP_SLOTS_IMsTscNonScriptable(P, G, M)
#define QUENTA_RDP_CHAIN_IMsRdpClientNonScriptable(P, G, M) \
  QUENTA_RDP_CHAIN_IMsTscNonScriptable(P, G, M) QUENTA_RDP_SLOTS_IMsRdpClientNonScriptable(P, G, M)
#define QUENTA_RDP_CHAIN_IMsRdpClientNonScriptable2(P, G, M) \
  QUENTA_RDP_CHAIN_IMsRdpClientNonScriptable(P, G, M)        \
      QUENTA_RDP_SLOTS_IMsRdpClientNonScriptable2(P, G, M)
// Yields 22 entries, 10 + 2 + 2 + 8, and with the first at slot 3 the last is slot 24,
// get_EnableCredSspSupport. The base named here must agree with the row in QUENTA_RDP_INTERFACES:
// the compiler builds the vtable from that table and not from this chain, so after a mismatch the
// chain would no longer describe the struct.
#define QUENTA_RDP_CHAIN_IMsRdpClientNonScriptable3(P, G, M) \
  QUENTA_RDP_CHAIN_IMsRdpClientNonScriptable2(P, G, M)       \
      QUENTA_RDP_SLOTS_IMsRdpClientNonScriptable3(P, G, M)

// Every interface with its base, from the root of each chain down. X(Name, Base).
#define QUENTA_RDP_INTERFACES(X)                                  \
  X(IMsTscAx, IDispatch)                                          \
  X(IMsRdpClient, IMsTscAx)                                       \
  X(IMsTscSecuredSettings, IDispatch)                             \
  X(IMsRdpClientSecuredSettings, IMsTscSecuredSettings)           \
  X(IMsTscAdvancedSettings, IDispatch)                            \
  X(IMsRdpClientAdvancedSettings, IMsTscAdvancedSettings)         \
  X(IMsRdpClientAdvancedSettings2, IMsRdpClientAdvancedSettings)  \
  X(IMsRdpClientAdvancedSettings3, IMsRdpClientAdvancedSettings2) \
  X(IMsRdpClientAdvancedSettings4, IMsRdpClientAdvancedSettings3) \
  X(IMsRdpClientAdvancedSettings5, IMsRdpClientAdvancedSettings4) \
  X(IMsRdpClientAdvancedSettings6, IMsRdpClientAdvancedSettings5) \
  X(IMsRdpClientAdvancedSettings7, IMsRdpClientAdvancedSettings6) \
  X(IMsRdpClientAdvancedSettings8, IMsRdpClientAdvancedSettings7) \
  X(IMsTscNonScriptable, IUnknown)                                \
  X(IMsRdpClientNonScriptable, IMsTscNonScriptable)               \
  X(IMsRdpClientNonScriptable2, IMsRdpClientNonScriptable)        \
  X(IMsRdpClientNonScriptable3, IMsRdpClientNonScriptable2)

#define QUENTA_RDP_DECLARE_PUT(name, type) virtual HRESULT STDMETHODCALLTYPE put_##name(type) = 0;
// The list gives the type of the value and the star is added here: G(Server, BSTR) becomes
// get_Server(BSTR*), and an entry of type IMsTscDebug* takes a pointer to a pointer.
#define QUENTA_RDP_DECLARE_GET(name, type) virtual HRESULT STDMETHODCALLTYPE get_##name(type*) = 0;
// params comes with its own parentheses, which keep the commas of a parameter list inside one
// macro argument, so it can simply follow the name, as in RequestClose (ControlCloseStatus*
// status). args plays no part in a declaration but must be accepted, because the lists pass three
// values to M.
#define QUENTA_RDP_DECLARE_CALL(name, params, args) virtual HRESULT STDMETHODCALLTYPE name params = 0;
// The slot list is picked by pasting the interface name, so a row in QUENTA_RDP_INTERFACES needs a
// QUENTA_RDP_SLOTS_ macro of exactly that name. Nothing else virtual may be added to the struct,
// not even a destructor: it would take a slot that the control's vtable does not have.
#define QUENTA_RDP_DECLARE_INTERFACE(name, base)                            \
  struct name : public base {                                               \
    QUENTA_RDP_SLOTS_##name(QUENTA_RDP_DECLARE_PUT, QUENTA_RDP_DECLARE_GET, \
                            QUENTA_RDP_DECLARE_CALL)                        \
  };

// Defines the 17 interfaces in row order. A base has to be complete before a struct can derive
// from it, so a new row goes below the row of its base. Within one chain no two members may share
// both name and parameter types: the second would override the first instead of opening a new
// slot.
QUENTA_RDP_INTERFACES(QUENTA_RDP_DECLARE_INTERFACE)

#undef QUENTA_RDP_DECLARE_INTERFACE
#undef QUENTA_RDP_DECLARE_CALL
#undef QUENTA_RDP_DECLARE_GET
#undef QUENTA_RDP_DECLARE_PUT

// clang-format on

// The events the control fires, delivered through IDispatch::Invoke (ids above).
struct IMsTscAxEvents : public IDispatch {};

// The event sink that a session tab attaches to its control. Reference counted like any COM
// object; Advise attaches it to (true) or detaches it from (false) the control's connection
// point for IMsTscAxEvents and answers the HRESULT of the last call it made.
class CMstscaxEvent : public IMsTscAxEvents {
 public:
  // Comes after the seven IDispatch functions in the vtable, so it does not disturb a control that
  // calls the sink through IDispatch. A connection point holds a reference to each sink it has
  // accepted, so an attached sink stays alive until it is detached, even when its tab has released
  // it.
  virtual HRESULT Advise(IMsTscAx* control, bool advise) = 0;

 protected:
  // Protected, so that outside code cannot delete the sink through a CMstscaxEvent pointer;
  // holders give it up through Release.
  virtual ~CMstscaxEvent() = default;
};
