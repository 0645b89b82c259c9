// The server's cursor shape and where it is drawn (internal). Thread-safe: the reader sets
// the shape and position, the input calls move it, the notifier draws it.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/rfb/frame_buffer.h"
#include "platform/rfb/local_mutex.h"

namespace rfb {

struct CursorShape {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<UINT32> pixels;
  std::vector<UINT8> mask;  // one bit per pixel, rows padded to bytes
  bool opaque(int x, int y) const {
    return (mask[static_cast<size_t>(y) * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
  }
};

class RemoteCursor {
 public:
  void reset();  // no shape, at (0, 0)
  // The areas the cursor covered before and covers after the change, for redrawing.
  void setShape(CursorShape shape, Rect* before, Rect* after);
  // false (and nothing to redraw) when the position does not change.
  bool moveTo(int x, int y, Rect* before, Rect* after);
  // The area the shape covers now (empty without a shape).
  Rect area();
  // Draws the shape's opaque pixels that fall inside clip into picture.
  void drawInto(FrameBuffer* picture, const Rect& clip);

 private:
  Rect rectLocked() const;

  LocalMutex lock_;
  CursorShape shape_;
  int x_ = 0, y_ = 0;
};

}  // namespace rfb
