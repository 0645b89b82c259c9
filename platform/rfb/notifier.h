// The notifier (internal): the reader's notices go through a queue to the notifier thread,
// which copies changed areas of the decoded picture into the shown one, draws the remote
// cursor over them and calls the events, ending with exactly one final event.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/rfb/core_events_adapter.h"
#include "platform/rfb/core_thread.h"
#include "platform/rfb/frame_buffer.h"
#include "platform/rfb/local_mutex.h"
#include "platform/rfb/remote_cursor.h"

namespace rfb {

struct Notice {
  enum Kind { kDirty, kReplaced, kBell, kCutText, kDisconnected, kAuthError, kError };
  explicit Notice(Kind k) : kind(k) {}
  bool isFinal() const { return kind == kDisconnected || kind == kAuthError || kind == kError; }
  Kind kind;
  Rect rect;
  std::wstring text;
  int code = 0;
};

class Notifier {
 public:
  // decoded: the reader's picture; cursor: drawn over the shown picture. Both borrowed.
  Notifier(FrameBuffer* decoded, RemoteCursor* cursor);
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Empties the queue and starts the thread, which calls events (borrowed) until a final
  // notice. drawCursor says whether the cursor is drawn at the time of drawing.
  void start(CoreEventsAdapter* events, std::function<bool()> drawCursor);
  void post(Notice n);
  void dirty(const Rect& r);  // an area of the decoded picture changed
  CoreThread& thread() { return thread_; }

 private:
  void run();
  void present(const Rect& area);
  void flush(std::vector<Rect>* pending);

  FrameBuffer* decoded_;  // borrowed
  RemoteCursor* cursor_;  // borrowed
  FrameBuffer shown_;     // decoded plus the cursor; written by the notifier thread only
  CoreEventsAdapter* events_ = nullptr;  // borrowed
  std::function<bool()> drawCursor_;
  LocalMutex lock_;
  CONDITION_VARIABLE ready_;
  std::deque<Notice> queue_;
  CoreThread thread_;
};

}  // namespace rfb
