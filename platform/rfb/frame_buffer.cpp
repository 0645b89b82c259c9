/*
 * Keeps a 32-bit picture in a DIB section and does the rectangle arithmetic for drawing into it.
 * setProperties() drops the old picture, then builds the new one and stores its size and bits only
 * once creation has succeeded. fillRect() and copyFrom() clip against bounds() before touching a
 * row, so an empty picture takes no writes. The testing hook is shared by the whole process and
 * guarded by its own mutex, apart from a picture's lock(), which no method here takes.
 */
#include "platform/rfb/frame_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace rfb {
namespace {

// A function-local static is built on first use, so a picture created during static initialisation
// still finds it ready.
LocalMutex& HookLock() {
  static LocalMutex lock;
  return lock;
}

std::function<bool(int, int)>& CreationHook() {
  static std::function<bool(int, int)> hook;
  return hook;
}

}  // namespace

std::wstring NoMemoryForPictureText(int width, int height) {
  return L"There is not enough memory to show the server's desktop of " + std::to_wstring(width) +
         L"x" + std::to_wstring(height) + L" pixels.";
}

void FrameBuffer::setCreationHookForTesting(std::function<bool(int width, int height)> fail) {
  AutoLock l(HookLock());
  CreationHook() = std::move(fail);
}

bool PixelFormat::operator==(const PixelFormat& o) const {
  return bpp == o.bpp && depth == o.depth && bigEndian == o.bigEndian &&
         trueColour == o.trueColour && redMax == o.redMax && greenMax == o.greenMax &&
         blueMax == o.blueMax && redShift == o.redShift && greenShift == o.greenShift &&
         blueShift == o.blueShift;
}

// A maximum of 255 at shift 24 ends exactly at bit 31, so a larger shift could push a component
// out of the 32-bit value.
bool PixelFormat::isSupported() const {
  auto fits = [](UINT16 max, UINT8 shift) {
    return max > 0 && max <= 255 && shift <= 24 &&
           (static_cast<UINT32>(max) << shift) <= 0xFFFFFFFFu;
  };
  return bpp == 32 && trueColour && fits(redMax, redShift) && fits(greenMax, greenShift) &&
         fits(blueMax, blueShift);
}

// Disjoint or merely touching rectangles give all zeros, not inverted edges.
Rect Rect::intersection(const Rect& o) const {
  Rect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
         std::min(bottom, o.bottom));
  if (r.isEmpty()) return Rect();
  return r;
}

Rect Rect::unionWith(const Rect& o) const {
  if (isEmpty()) return o;
  if (o.isEmpty()) return *this;
  return Rect(std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
              std::max(bottom, o.bottom));
}

FrameBuffer::FrameBuffer() = default;

FrameBuffer::~FrameBuffer() { release(); }

// format_ keeps its last value; the zero size is what marks the picture as empty.
void FrameBuffer::release() {
  dib_.reset();
  bits_ = nullptr;
  width_ = height_ = 0;
}

bool FrameBuffer::setProperties(int width, int height, const PixelFormat& format) {
  release();
  if (width <= 0 || height <= 0 || !format.isSupported()) return false;
  // The hook is copied under the lock and called after it is let go, so a slow hook does not hold
  // up other threads.
  std::function<bool(int, int)> hook;
  {
    AutoLock l(HookLock());
    hook = CreationHook();
  }
  if (hook && hook(width, height)) return false;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top-down: row 0 is the top line, as in RFB
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  quenta::ScopedGdiObject<HBITMAP> dib(
      CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib || !bits) return false;
  dib_ = std::move(dib);
  bits_ = bits;
  width_ = width;
  height_ = height;
  format_ = format;
  // A fresh section is zero (black) already; writing it would touch every page of a picture
  // that may be hundreds of megabytes.
  return true;
}

void FrameBuffer::fillRect(const Rect& r, UINT32 pixel) {
  Rect c = r.intersection(bounds());
  for (int y = c.top; y < c.bottom; ++y) std::fill(row(y) + c.left, row(y) + c.right, pixel);
}

bool FrameBuffer::copyFrom(const Rect& dst, const FrameBuffer& src, int srcX, int srcY) {
  // Clip the destination to this picture and the source area to src, keeping them aligned.
  Rect d = dst.intersection(bounds());
  if (d.isEmpty()) return false;
  // Clipping moves both sides together: with dst.left -5 and srcX 20, dx is 25, so the clipped
  // column 0 reads source column 25.
  int dx = srcX - dst.left, dy = srcY - dst.top;  // source = destination + (dx, dy)
  Rect s = Rect(d.left + dx, d.top + dy, d.right + dx, d.bottom + dy).intersection(src.bounds());
  if (s.isEmpty()) return false;
  // Whatever the source's bounds cut off is taken from the destination too, which keeps both the
  // same size.
  d = Rect(s.left - dx, s.top - dy, s.right - dx, s.bottom - dy);
  const size_t bytes = static_cast<size_t>(d.width()) * 4;
  // A negative dy means the source lies above: moving down by one row, top-down order would
  // overwrite row 1 before it is copied to row 2. memmove covers overlap within a row, when dy is
  // 0.
  if (&src == this && dy < 0) {
    // Moving down inside one picture: copy bottom-up so rows are read before they are written.
    for (int y = d.bottom - 1; y >= d.top; --y)
      std::memmove(row(y) + d.left, src.row(y + dy) + s.left, bytes);
  } else {
    for (int y = d.top; y < d.bottom; ++y)
      std::memmove(row(y) + d.left, src.row(y + dy) + s.left, bytes);
  }
  return true;
}

}  // namespace rfb
