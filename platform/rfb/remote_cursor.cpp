/*
 * Holds the cursor's shape and position under one lock and turns them into areas to redraw and
 * pixels to paint. Both areas of a change are taken under the same lock as the change itself.
 */
#include "platform/rfb/remote_cursor.h"

#include <utility>

namespace rfb {

void RemoteCursor::reset() {
  AutoLock l(lock_);
  shape_ = CursorShape();
  x_ = y_ = 0;
}

Rect RemoteCursor::rectLocked() const {
  // The position is that of the hot spot: (10, 10) with hot spot (3, 2) puts the corner at (7, 8).
  return Rect::fromXYWH(x_ - shape_.hotX, y_ - shape_.hotY, shape_.width, shape_.height);
}

void RemoteCursor::setShape(CursorShape shape, Rect* before, Rect* after) {
  AutoLock l(lock_);
  *before = rectLocked();
  shape_ = std::move(shape);
  *after = rectLocked();
}

bool RemoteCursor::moveTo(int x, int y, Rect* before, Rect* after) {
  AutoLock l(lock_);
  if (x == x_ && y == y_) return false;
  *before = rectLocked();
  x_ = x;
  y_ = y;
  *after = rectLocked();
  return true;
}

Rect RemoteCursor::area() {
  AutoLock l(lock_);
  return shape_.width == 0 ? Rect() : rectLocked();
}

void RemoteCursor::drawInto(FrameBuffer* picture, const Rect& clip) {
  AutoLock l(lock_);
  if (shape_.width == 0) return;
  Rect c = rectLocked();
  // Rows are written unchecked, so clip must lie inside picture.
  Rect hit = c.intersection(clip);
  for (int y = hit.top; y < hit.bottom; ++y)
    for (int x = hit.left; x < hit.right; ++x)
      if (shape_.opaque(x - c.left, y - c.top))
        picture->row(y)[x] =
            shape_.pixels[static_cast<size_t>(y - c.top) * shape_.width + (x - c.left)];
}

}  // namespace rfb
