// A counted start of GDI+ for the charts and the ring progress: the first control that draws
// with GDI+ starts it (whether or not the program started it too) and the last one to go shuts
// that start down again. Each control holds one as its first member, so GDI+ runs before the
// ring loads its images in its constructor and until its images are freed.
#pragma once

namespace DuiLib {
namespace extra {

// One counted start of GDI+, held for the holder's lifetime. GDI+ counts its own starts, so
// this pairs with any start the program made itself. Copies hold a start of their own.
// UI thread (the count is guarded all the same).
class GdiplusUser {
 public:
  GdiplusUser();
  GdiplusUser(const GdiplusUser&);
  GdiplusUser& operator=(const GdiplusUser&) { return *this; }
  ~GdiplusUser();

  // True when this holder's start succeeded.
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// The number of holders alive (tests).
int GdiplusUserCountForTesting();

}  // namespace extra
}  // namespace DuiLib
