/*
 * Default handlers that ignore their event, so a receiver overrides just the ones it needs.
 */
#include "platform/rfb/core_events_adapter.h"

namespace rfb {

CoreEventsAdapter::~CoreEventsAdapter() = default;
void CoreEventsAdapter::onBell() {}
void CoreEventsAdapter::onCutText(const std::wstring&) {}
void CoreEventsAdapter::onEstablished() {}
void CoreEventsAdapter::onConnected(RfbOutputStream*) {}
void CoreEventsAdapter::onDisconnected(const std::wstring&) {}
void CoreEventsAdapter::onAuthError(int, const std::wstring&) {}
void CoreEventsAdapter::onError(const std::wstring&) {}
void CoreEventsAdapter::onFrameBufferUpdate(const FrameBuffer*, const Rect&) {}
// True accepts the new picture, so a receiver that keeps no copy of its own doesn't end the
// session.
bool CoreEventsAdapter::onFrameBufferPropChange(const FrameBuffer*) { return true; }

}  // namespace rfb
