// The reader's half after the handshake (internal): server messages decoded into the
// picture, the cursor and notices for the notifier. The stop request is looked at before
// every rectangle, and one update resizes the picture at most once.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "platform/rfb/decoders.h"
#include "platform/rfb/frame_buffer.h"
#include "platform/rfb/notifier.h"
#include "platform/rfb/remote_cursor.h"
#include "platform/rfb/tcp_connection.h"

namespace rfb {

class MessageReader {
 public:
  // All borrowed. requestUpdate asks the server for the next update (incremental or not);
  // stopping is the core's stop request.
  MessageReader(RfbInputStream* in, DecoderTable* decoders, FrameBuffer* decoded,
                RemoteCursor* cursor, Notifier* notifier, const PixelFormat& format,
                std::function<void(bool incremental)> requestUpdate,
                const std::atomic<bool>* stopping);

  // Gives the decoded picture a checked new size; announce: tell the notifier.
  // Throws RfbException when the size is not acceptable, the picture cannot be made or a
  // stop was requested.
  void resize(int width, int height, bool announce);
  // Reads messages until the server closes the stream between two messages, and returns
  // the reason then. Throws RfbException on bad data, a broken connection or a stop.
  std::wstring run();

 private:
  static void checkSize(int width, int height);
  void readUpdate();
  void readCursor(const Rect& r);
  void moveCursor(int x, int y);

  RfbInputStream* in_;
  DecoderTable* decoders_;
  FrameBuffer* decoded_;
  RemoteCursor* cursor_;
  Notifier* notifier_;
  PixelFormat format_;
  PixelReader px_;
  std::function<void(bool)> requestUpdate_;
  const std::atomic<bool>* stopping_;
};

// Latin-1 bytes as wide text.
std::wstring Latin1ToWide(const std::string& bytes);

}  // namespace rfb
