// Pixel format, rectangles and the DIB-section backed framebuffer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/core/scoped_handle.h"
#include "platform/rfb/local_mutex.h"

namespace rfb {

// An RFB pixel format as sent on the wire. Defaults: 32 bpp, depth 24, true colour,
// little-endian, 8 bits per component at shifts 16, 8, 0.
struct PixelFormat {
  UINT8 bpp = 32, depth = 24;
  bool bigEndian = false, trueColour = true;
  UINT16 redMax = 255, greenMax = 255, blueMax = 255;
  UINT8 redShift = 16, greenShift = 8, blueShift = 0;

  bool operator==(const PixelFormat& o) const;
  bool operator!=(const PixelFormat& o) const { return !(*this == o); }
  // The core decodes only 32-bit true-colour formats with components of at most 8 bits.
  bool isSupported() const;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  Rect() = default;
  Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  static Rect fromXYWH(int x, int y, int w, int h) { return Rect(x, y, x + w, y + h); }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  Rect intersection(const Rect& o) const;
  Rect unionWith(const Rect& o) const;  // bounding box; an empty side is ignored
  bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// A top-down 32-bit DIB section. Pixels are stored as 0x00RRGGBB (the DIB's own order);
// format() remembers the wire format the picture was decoded from. Not copyable.
// Thread use: the owner decides; lock() is there for the owner's readers and writers.
class FrameBuffer {
 public:
  FrameBuffer();
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // (Re)creates the picture, black; the old one is freed first. false (and an empty picture)
  // when the size is not positive, the format unsupported or the DIB cannot be created (no
  // memory for it). The new picture's pages are not touched.
  bool setProperties(int width, int height, const PixelFormat& format);
  int width() const { return width_; }
  int height() const { return height_; }
  const PixelFormat& format() const { return format_; }
  void* bits() { return bits_; }
  const void* bits() const { return bits_; }
  int stride() const { return width_ * 4; }
  HBITMAP dib() const { return dib_.get(); }
  Rect bounds() const { return Rect(0, 0, width_, height_); }

  UINT32* row(int y) { return static_cast<UINT32*>(bits_) + static_cast<size_t>(y) * width_; }
  const UINT32* row(int y) const {
    return static_cast<const UINT32*>(bits_) + static_cast<size_t>(y) * width_;
  }
  // Fills the part of r inside the picture.
  void fillRect(const Rect& r, UINT32 pixel);
  // Copies src's area at (srcX, srcY) to dst in this picture, clipped to both pictures;
  // overlapping areas of one picture are handled. false when nothing was copied.
  bool copyFrom(const Rect& dst, const FrameBuffer& src, int srcX, int srcY);
  // Same, inside this picture (CopyRect).
  bool move(const Rect& dst, int srcX, int srcY) { return copyFrom(dst, *this, srcX, srcY); }

  LocalMutex& lock() { return lock_; }

  // Runs before every picture of the process is created, on the thread that creates it;
  // true makes that creation fail as when memory runs out. Empty: none.
  static void setCreationHookForTesting(std::function<bool(int width, int height)> fail);

 private:
  void release();

  int width_ = 0, height_ = 0;
  PixelFormat format_;
  quenta::ScopedGdiObject<HBITMAP> dib_;  // owned
  void* bits_ = nullptr;                  // owned by dib_
  LocalMutex lock_;
};

// What the user reads when a picture of the server's desktop cannot be made.
std::wstring NoMemoryForPictureText(int width, int height);

}  // namespace rfb
