#include "window_base/gdiplus_session.h"

// GDI+ needs the COM declarations that the lean Windows headers leave out, and min/max.
#include <windows.h>
#include <objidl.h>

#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include "foundation/core/internal_log.h"

namespace quenta::ui {

bool EnsureGdiplus() {
  static const bool started = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    const Gdiplus::Status status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    if (status != Gdiplus::Ok)
      CoreLogW(L"GDI+ did not start (status %d)", static_cast<int>(status));
    return status == Gdiplus::Ok;
  }();
  return started;
}

}  // namespace quenta::ui
