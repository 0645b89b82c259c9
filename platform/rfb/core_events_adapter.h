// Events of the core, in the order of a session's life: established, connected, then
// bell, cut text, framebuffer updated and framebuffer replaced as they come, and at the
// end exactly one of authentication error, error or disconnected.
#pragma once

#include <string>

#include "platform/rfb/frame_buffer.h"

namespace rfb {

class RfbOutputStream;

class CoreEventsAdapter {
 public:
  virtual ~CoreEventsAdapter();
  virtual void onBell();
  virtual void onCutText(const std::wstring& text);   // decoded from Latin-1
  virtual void onEstablished();                       // TCP connection up (reader thread)
  virtual void onConnected(RfbOutputStream* output);  // handshake done (reader thread)
  virtual void onDisconnected(const std::wstring& message);
  virtual void onAuthError(int code, const std::wstring& message);
  virtual void onError(const std::wstring& message);
  // The core's picture changed in rect. The picture is written only by the thread that
  // calls this, so the receiver may read it here without further locking.
  virtual void onFrameBufferUpdate(const FrameBuffer* fb, const Rect& rect);
  // The core's picture was made anew (black) at a new size or format. false when the
  // receiver cannot make its own picture of that size: the session then ends with an error.
  virtual bool onFrameBufferPropChange(const FrameBuffer* fb);
};

// Keyboard hook notifications of the core; this system never drives them.
class HookEventListener {
 public:
  virtual ~HookEventListener() = default;
  virtual void onKeyHook() = 0;
};

}  // namespace rfb
