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
    queue_.clear();
  }
  thread_.start([this]() { run(); });
}

void Notifier::post(Notice n) {
  {
    AutoLock l(lock_);
    queue_.push_back(std::move(n));
  }
  WakeConditionVariable(&ready_);
}

void Notifier::dirty(const Rect& r) {
  if (r.isEmpty()) return;
  Notice n{Notice::kDirty};
  n.rect = r;
  post(std::move(n));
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

void Notifier::flush(std::vector<Rect>* pending) {
  // Merge overlapping rectangles so each area is announced once.
  std::vector<Rect>& p = *pending;
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < p.size() && !merged; ++i)
      for (size_t j = i + 1; j < p.size() && !merged; ++j)
        if (p[i].intersects(p[j])) {
          p[i] = p[i].unionWith(p[j]);
          p.erase(p.begin() + static_cast<long>(j));
          merged = true;
        }
  }
  for (const Rect& r : p) {
    present(r);
    Rect c = r.intersection(shown_.bounds());
    if (!c.isEmpty()) events_->onFrameBufferUpdate(&shown_, c);
  }
  p.clear();
}

void Notifier::run() {
  for (;;) {
    std::deque<Notice> batch;
    {
      AutoLock l(lock_);
      while (queue_.empty()) SleepConditionVariableCS(&ready_, lock_.native(), INFINITE);
      batch.swap(queue_);
    }
    std::vector<Rect> pending;
    for (Notice& n : batch) {
      try {
        switch (n.kind) {
          case Notice::kDirty:
            pending.push_back(n.rect);
            if (pending.size() > 64) flush(&pending);
            break;
          case Notice::kReplaced: {
            flush(&pending);
            {
              AutoLock ls(shown_.lock());
              AutoLock ld(decoded_->lock());
              shown_.setProperties(decoded_->width(), decoded_->height(), decoded_->format());
            }
            events_->onFrameBufferPropChange(&shown_);
            pending.push_back(shown_.bounds());
            break;
          }
          case Notice::kBell:
            flush(&pending);
            events_->onBell();
            break;
          case Notice::kCutText:
            flush(&pending);
            events_->onCutText(n.text);
            break;
          case Notice::kDisconnected:
            flush(&pending);
            events_->onDisconnected(n.text);
            return;
          case Notice::kAuthError:
            flush(&pending);
            events_->onAuthError(n.code, n.text);
            return;
          case Notice::kError:
            flush(&pending);
            events_->onError(n.text);
            return;
        }
      } catch (...) {
        // A receiver's failure must not end the notifier before the final event.
      }
    }
    try {
      flush(&pending);
    } catch (...) {
    }
  }
}

}  // namespace rfb
