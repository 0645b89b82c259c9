#include "platform/rfb/notifier.h"

#include <utility>

namespace rfb {

Notifier::Notifier(FrameBuffer* decoded, RemoteCursor* cursor)
    : decoded_(decoded), cursor_(cursor) {
  InitializeConditionVariable(&ready_);
}

void Notifier::start(CoreEventsAdapter* events, std::function<bool()> drawCursor) {
  events_ = events;
  drawCursor_ = std::move(drawCursor);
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
      if (work.replaced) {
        {
          AutoLock ls(shown_.lock());
          AutoLock ld(decoded_->lock());
          shown_.setProperties(decoded_->width(), decoded_->height(), decoded_->format());
        }
        events_->onFrameBufferPropChange(&shown_);
        work.dirty.assign(1, shown_.bounds());
      }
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
