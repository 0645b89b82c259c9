// The RFB client engine (protocol versions 3.3, 3.7 and 3.8).
//
// Threads: start() spawns three. The reader connects, runs the handshake and decodes
// server messages into the core's picture; the sender writes the queued client messages;
// the notifier merges changed rectangles and calls the events (bell, cut text, updates,
// and the final event). stop() closes the socket, drops queued work and wakes the queues;
// waitForThreads() joins. No thread is ever terminated.
//
// Untrusted input: every rectangle, CopyRect source, palette, length, JPEG and cursor is
// checked; a violation ends the session with onError, never a crash or an unbounded
// allocation. So does a picture that cannot be made (the core's two or the receiver's copy):
// no empty picture is shown while the session goes on. Nothing queued grows with what the server
// sends (update requests and events are merged), each handshake step has a time limit, and one
// update resizes at most once.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rfb/auth.h"
#include "platform/rfb/core_events_adapter.h"
#include "platform/rfb/frame_buffer.h"
#include "platform/rfb/rfb_exception.h"
#include "platform/rfb/tcp_connection.h"

namespace rfb {

// Encoding numbers.
enum : INT32 {
  kEncodingRaw = 0,
  kEncodingCopyRect = 1,
  kEncodingRRE = 2,
  kEncodingHextile = 5,
  kEncodingTight = 7,
  kEncodingZRLE = 16,
  kPseudoRichCursor = -239,
  kPseudoPointerPos = -232,
  kPseudoDesktopSize = -223,
  kPseudoLastRect = -224,
  kPseudoCompressLevel0 = -256,
  kPseudoQualityLevel0 = -32,  // JPEG quality levels 0..9: -32..-23
};

// Limits on what a server may ask of us. A side of 16384 takes four 4K screens in a row;
// the area is an 8K square, 256 MB per picture, of which a session keeps two and its viewer a
// third. A 32-bit process may find no room for them: a picture that cannot be made, at any
// size, ends the session with an error.
struct CoreLimits {
  static const int kMaxDimension = 16384;              // framebuffer width or height
  static const UINT64 kMaxPixels = 8192ull * 8192ull;  // framebuffer area
  static const UINT32 kMaxCutText = 16u << 20;         // server cut text bytes
  static const UINT32 kMaxZlibData = 64u << 20;        // one ZRLE rectangle, compressed
  static const int kMaxCursor = 256;                   // cursor width or height
  static const UINT32 kMaxText = 65536;                // reasons, desktop name
  static const UINT32 kMaxCapabilities = 1024;         // entries of one type-16 list
};

class RemoteViewerCore {
 public:
  RemoteViewerCore();
  ~RemoteViewerCore();  // stop() and waitForThreads()
  RemoteViewerCore(const RemoteViewerCore&) = delete;
  RemoteViewerCore& operator=(const RemoteViewerCore&) = delete;

  // Starts a session on a bound connection. Both are borrowed and must outlive the
  // session's threads; the core lets go of the connection when the session ends (before
  // the final event), so the owner may destroy it after that even before the core.
  // A core that ran before is stopped and joined first.
  void start(TcpConnection* connection, CoreEventsAdapter* events, bool sharedFlag);
  void stop();  // any thread, also from inside an event
  // Joins the threads without a time limit. Called from a core thread (an event), it
  // skips that thread, which the owner must join later from another thread.
  void waitForThreads();
  CapabilitiesManager* capabilities();

  // Decoding options; they take effect at the next start, except the encoding list,
  // which is sent again at once when it changes during a session.
  void setPixelFormat(const PixelFormat& format);  // ignored unless isSupported()
  void allowCopyRect(bool allow);
  void setPreferredEncoding(INT32 encoding);
  void enableCursorShapeUpdates(bool enable);  // request the cursor pseudo-encodings
  void ignoreCursorShapeUpdates(bool ignore);  // do not draw the remote cursor
  void setCompressionLevel(int level);         // 0..9, -1 none
  void setJpegQualityLevel(int level);         // 0..9, -1 none: no JPEG rectangles

  // Input from the UI thread: only queued. Throw RfbException when no session is
  // connected or stop() was called.
  void sendPointerEvent(UINT8 mask, UINT16 x, UINT16 y);
  void sendKeyboardEvent(bool down, UINT32 keysym);
  void sendCutTextEvent(const std::wstring& text);  // Latin-1; other characters dropped
  void refreshFrameBuffer();

  // Threads of this core that have been started and not yet joined. It reads the thread
  // objects that waitForThreads() changes: call it from the thread that joins.
  int threadCountForTesting() const;
  // Threads of every core in the process whose work has not returned yet; a joined core
  // leaves none behind.
  static int runningThreadsForTesting();
  // The encodings the next SetEncodings message carries.
  std::vector<INT32> encodingListForTesting() const;
  // Each handshake step's time limit (30 s), for the next start.
  void setHandshakeStepTimeoutForTesting(DWORD ms);
  // Runs on the reader thread when a session has ended, before it lets go of its
  // binding of the connection. Set it before start.
  void setReaderEndHookForTesting(std::function<void()> hook);
  // Client messages and events waiting to be sent or delivered.
  size_t queuedWorkForTesting() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rfb
