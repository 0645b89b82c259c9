// The notifier (internal): what the reader learns goes to the notifier thread, which copies
// changed areas of the decoded picture into the shown one, draws the remote cursor over
// them and calls the events, ending with exactly one final event.
//
// Nothing here grows with what the server sends: changed areas are merged into a few
// rectangles, bells into one, cut texts keep only the latest, and a new picture size
// replaces the old. The final event and stop overtake whatever is still waiting.
//
// A new size makes the shown picture anew, black like the decoded one: only the areas
// written after the resize and the cursor are copied. When the shown picture or the
// receiver's copy cannot be made, nothing more is delivered and the failure callback ends
// the session; an empty picture never reaches the receiver.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/rfb/core_events_adapter.h"
#include "platform/rfb/core_thread.h"
#include "platform/rfb/frame_buffer.h"
#include "platform/rfb/local_mutex.h"
#include "platform/rfb/remote_cursor.h"

namespace rfb {

// How a session ended.
struct FinalNotice {
  enum Kind { kDisconnected, kAuthError, kError };
  Kind kind = kError;
  std::wstring text;
  int code = 0;  // the server's SecurityResult for kAuthError
};

class Notifier {
 public:
  // Changed areas kept apart before they are merged into one.
  static const size_t kMaxDirtyRects = 16;

  // decoded: the reader's picture; cursor: drawn over the shown picture. Both borrowed.
  Notifier(FrameBuffer* decoded, RemoteCursor* cursor);
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Empties what is waiting and starts the thread, which calls events (borrowed) until the
  // final notice. drawCursor says whether the cursor is drawn at the time of drawing;
  // failed gets the error text when a picture cannot be made (on the notifier thread).
  void start(CoreEventsAdapter* events, std::function<bool()> drawCursor,
             std::function<void(const std::wstring&)> failed);
  void dirty(const Rect& r);  // an area of the decoded picture changed
  // The decoded picture was made anew (a new size): areas changed before are gone with it.
  void replaced();
  void bell();
  void cutText(std::wstring text);
  void finish(FinalNotice end);  // the last notice of a session
  // Drops what is waiting, and everything posted later except the final notice.
  void abandon();
  // Notices waiting to be delivered (each merged kind counts once per rectangle or text).
  size_t waitingForTesting();
  CoreThread& thread() { return thread_; }

 private:
  struct Pending {
    std::vector<Rect> dirty;
    bool replaced = false, bell = false, hasCutText = false;
    std::wstring cutText;
  };
  void run();
  bool abandoned();
  bool replace(std::vector<Rect>* dirty);
  void fail(const std::wstring& text);
  void present(const Rect& area);
  void announce(const std::vector<Rect>& rects);
  static void addDirty(std::vector<Rect>* list, const Rect& r);

  FrameBuffer* decoded_;                 // borrowed
  RemoteCursor* cursor_;                 // borrowed
  FrameBuffer shown_;                    // decoded plus the cursor; written by the thread only
  CoreEventsAdapter* events_ = nullptr;  // borrowed
  std::function<bool()> drawCursor_;
  std::function<void(const std::wstring&)> failed_;
  LocalMutex lock_;
  CONDITION_VARIABLE ready_;
  Pending pending_;
  bool hasFinal_ = false, abandoned_ = false;
  FinalNotice final_;
  CoreThread thread_;
};

}  // namespace rfb
