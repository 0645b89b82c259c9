#include "platform/rfb/notifier.h"

#include <utility>

namespace rfb {

Notifier::Notifier(FrameBuffer* decoded, RemoteCursor* cursor)
    : decoded_(decoded), cursor_(cursor) {
  InitializeConditionVariable(&ready_);
}

void Notifier::start(CoreEventsAdapter* events, std::function<bool()> drawCursor,
                     std::function<void(const std::wstring&)> failed) {
  events_ = events;
  drawCursor_ = std::move(drawCursor);
  failed_ = std::move(failed);
  {
    AutoLock l(lock_);
    pending_ = Pending();
    hasFinal_ = abandoned_ = false;
    final_ = FinalNotice();
  }
  thread_.start([this]() { run(); });
}

// Overlapping areas become one; past the limit all become their bounding box.
void Notifier::addDirty(std::vector<Rect>* list, const Rect& r) {
  Rect merged = r;
  for (size_t i = 0; i < list->size();) {
    if ((*list)[i].intersects(merged)) {
      merged = merged.unionWith((*list)[i]);
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
      i = 0;  // the grown area may now touch an earlier one
    } else {
      ++i;
    }
  }
  list->push_back(merged);
  if (list->size() > kMaxDirtyRects) {
    Rect all;
    for (const Rect& x : *list) all = all.unionWith(x);
    list->assign(1, all);
  }
}

void Notifier::dirty(const Rect& r) {
  if (r.isEmpty()) return;
  {
    AutoLock l(lock_);
    if (abandoned_) return;
    addDirty(&pending_.dirty, r);
  }
  WakeConditionVariable(&ready_);
}

void Notifier::replaced() {
  {
    AutoLock l(lock_);
    if (abandoned_) return;
    pending_.dirty.clear();
    pending_.replaced = true;
  }
  WakeConditionVariable(&ready_);
}

void Notifier::bell() {
  {
    AutoLock l(lock_);
    if (abandoned_) return;
    pending_.bell = true;
  }
  WakeConditionVariable(&ready_);
}

void Notifier::cutText(std::wstring text) {
  {
    AutoLock l(lock_);
    if (abandoned_) return;
    pending_.cutText = std::move(text);
    pending_.hasCutText = true;
  }
  WakeConditionVariable(&ready_);
}

void Notifier::finish(FinalNotice end) {
  {
    AutoLock l(lock_);
    final_ = std::move(end);
    hasFinal_ = true;
  }
  WakeConditionVariable(&ready_);
}

void Notifier::abandon() {
  {
    AutoLock l(lock_);
    abandoned_ = true;
    pending_ = Pending();
  }
  WakeConditionVariable(&ready_);
}

bool Notifier::abandoned() {
  AutoLock l(lock_);
  return abandoned_ || hasFinal_;
}

size_t Notifier::waitingForTesting() {
  AutoLock l(lock_);
  return pending_.dirty.size() + pending_.replaced + pending_.bell + pending_.hasCutText;
}

// Copies area from the decoded picture into the shown one and draws the cursor over it.
void Notifier::present(const Rect& area) {
  const bool draw = drawCursor_();
  AutoLock ls(shown_.lock());
  AutoLock ld(decoded_->lock());
  Rect r = area.intersection(shown_.bounds()).intersection(decoded_->bounds());
  if (r.isEmpty()) return;
  shown_.copyFrom(r, *decoded_, r.left, r.top);
  if (draw) cursor_->drawInto(&shown_, r);
}

// Makes the shown picture at the decoded picture's new size and tells the receiver; false
// when nothing more is to be shown (stopped, or a picture could not be made).
bool Notifier::replace(std::vector<Rect>* dirty) {
  int width, height;
  PixelFormat format;
  {
    AutoLock l(decoded_->lock());
    width = decoded_->width();
    height = decoded_->height();
    format = decoded_->format();
  }
  // An empty decoded picture could not be made: the reader ends the session with that error.
  if (width <= 0 || height <= 0 || abandoned()) return false;
  bool made;
  {
    AutoLock l(shown_.lock());
    made = shown_.setProperties(width, height, format);
  }
  if (!made) {
    fail(NoMemoryForPictureText(width, height));
    return false;
  }
  if (abandoned()) return false;  // stopped while the picture was made
  if (!events_->onFrameBufferPropChange(&shown_)) {
    fail(NoMemoryForPictureText(width, height));
    return false;
  }
  const Rect cursor = cursor_->area();
  if (!cursor.isEmpty()) addDirty(dirty, cursor);
  return true;
}

void Notifier::fail(const std::wstring& text) {
  abandon();  // only the final notice follows
  if (failed_) failed_(text);
}

void Notifier::announce(const std::vector<Rect>& rects) {
  for (const Rect& r : rects) {
    if (abandoned()) return;  // the end overtakes the rest
    present(r);
    Rect c = r.intersection(shown_.bounds());
    if (!c.isEmpty()) events_->onFrameBufferUpdate(&shown_, c);
  }
}

void Notifier::run() {
  for (;;) {
    Pending work;
    {
      AutoLock l(lock_);
      while (!hasFinal_ && !pending_.replaced && !pending_.bell && !pending_.hasCutText &&
             pending_.dirty.empty())
        SleepConditionVariableCS(&ready_, lock_.native(), INFINITE);
      if (hasFinal_) break;
      std::swap(work, pending_);
    }
    // A receiver's failure must not end the notifier before the final event.
    try {
      if (work.replaced && !replace(&work.dirty)) continue;
      announce(work.dirty);
    } catch (...) {
    }
    try {
      if (work.hasCutText && !abandoned()) events_->onCutText(work.cutText);
    } catch (...) {
    }
    try {
      if (work.bell && !abandoned()) events_->onBell();
    } catch (...) {
    }
  }
  FinalNotice end;
  {
    AutoLock l(lock_);
    end = std::move(final_);
  }
  try {
    switch (end.kind) {
      case FinalNotice::kDisconnected:
        events_->onDisconnected(end.text);
        break;
      case FinalNotice::kAuthError:
        events_->onAuthError(end.code, end.text);
        break;
      case FinalNotice::kError:
        events_->onError(end.text);
        break;
    }
  } catch (...) {
  }
}

}  // namespace rfb
