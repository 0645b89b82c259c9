// GDI+'s flat interface for the charts and the ring progress, with owners for its objects.
// Private to the units of extra_controls/.
#pragma once

// GDI+ needs the COM declarations that the lean Windows headers leave out, and min/max.
#include <windows.h>
#include <objidl.h>

#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include "extra_controls/ExtraGdiplusUser.h"
#include "foundation/core/scoped_handle.h"

namespace DuiLib {
namespace extra {

template <typename T, Gdiplus::GpStatus(WINGDIPAPI* Delete)(T*)>
struct GdipTraits {
  using Handle = T*;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { Delete(h); }
};

using ScopedGdipGraphics = quenta::ScopedResource<
    GdipTraits<Gdiplus::GpGraphics, Gdiplus::DllExports::GdipDeleteGraphics>>;
using ScopedGdipPen =
    quenta::ScopedResource<GdipTraits<Gdiplus::GpPen, Gdiplus::DllExports::GdipDeletePen>>;
using ScopedGdipBrush =
    quenta::ScopedResource<GdipTraits<Gdiplus::GpBrush, Gdiplus::DllExports::GdipDeleteBrush>>;
using ScopedGdipFont =
    quenta::ScopedResource<GdipTraits<Gdiplus::GpFont, Gdiplus::DllExports::GdipDeleteFont>>;
using ScopedGdipStringFormat = quenta::ScopedResource<
    GdipTraits<Gdiplus::GpStringFormat, Gdiplus::DllExports::GdipDeleteStringFormat>>;
using ScopedGdipImage =
    quenta::ScopedResource<GdipTraits<Gdiplus::GpImage, Gdiplus::DllExports::GdipDisposeImage>>;

// A global memory block (GlobalAlloc), freed once.
struct GlobalMemoryTraits {
  using Handle = HGLOBAL;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::GlobalFree(h); }
};
using ScopedGlobalMemory = quenta::ScopedResource<GlobalMemoryTraits>;

}  // namespace extra
}  // namespace DuiLib
