/*
 * Draws a soft shadow for a window into a layered popup and keeps it in step by subclassing the
 * window. RegisterShadowClass must run before Create, since it finds UpdateLayeredWindow and
 * stores the module. Afterwards the window's messages reach ParentProc, which looks up the object
 * in the process-wide map and has OnParentMessage move, hide or redraw the shadow. A redraw runs
 * through Update: ShadowRect gives the place, WindowSpans turns the window region into one span
 * per row, and MakeShadow computes premultiplied pixels for UpdateLayeredWindow. A picture, when
 * set, takes the place of the computed pixels.
 */
#include "window_base/shadow_window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

#include "foundation/core/internal_log.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/win32_error.h"
#include "platform/uikit/UIRender.h"

namespace GKestrelLib {

namespace {

constexpr wchar_t kClassName[] = L"Brimwater.ShadowWindow.Class";

typedef BOOL(WINAPI* PFN_UPDATELAYEREDWINDOW)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                              BLENDFUNCTION*, DWORD);

// State shared by all shadows of the process. A null updateLayered doubles as the "no shadows
// here" flag that Create and Update test.
struct Process {
  bool registerTried = false;
  HINSTANCE module = nullptr;
  PFN_UPDATELAYEREDWINDOW updateLayered = nullptr;
  // A subclassed window: its shadow (null once the object went away first) and the procedure
  // that was in place before, which every message is passed on to.
  struct Hook {
    CShadowWindow* shadow;
    WNDPROC previous;
  };
  std::map<HWND, Hook> windows;
};

// Allocated once and not freed, so a window message that arrives during static destruction still
// finds a valid map.
Process& P() {
  static Process* process = new Process();
  return *process;
}

// The span table keeps an empty sentinel row at each end; an empty row has first > last, with
// values that keep it empty through the shrinking below.
constexpr int kEmptyFirst = INT_MAX / 2;
// The sentinels also steer rimParts: an empty neighbour above or below pushes leftEnd to the row's
// last pixel and rightStart to its first, so the whole row counts as rim.
constexpr int kEmptyLast = INT_MIN / 2;

bool Empty(const RowSpan& s) { return s.first > s.last; }

}  // namespace

// Keeps just the outermost pixels of a row: rectangles covering 0-10 and 20-30 (right edge
// exclusive) on one row give the span 0 to 29, gap included. If the region data cannot be read,
// the full rectangle is returned.
std::vector<RowSpan> WindowSpans(HRGN region, int width, int height) {
  std::vector<RowSpan> spans(static_cast<size_t>(std::max(height, 0)), RowSpan{0, width - 1});
  if (region == nullptr || height <= 0) return spans;
  // With no buffer, GetRegionData returns the number of bytes it needs.
  const DWORD bytes = GetRegionData(region, 0, nullptr);
  std::vector<BYTE> data(bytes);
  if (bytes == 0 || GetRegionData(region, bytes, reinterpret_cast<RGNDATA*>(data.data())) == 0)
    return spans;
  // From here rows start out empty, so the min and max below take the first rectangle's edges as
  // they are, and a row that no rectangle touches stays empty.
  for (RowSpan& s : spans) s = RowSpan{kEmptyFirst, kEmptyLast};
  const RGNDATA* rd = reinterpret_cast<const RGNDATA*>(data.data());
  const RECT* rects = reinterpret_cast<const RECT*>(rd->Buffer);
  for (DWORD i = 0; i < rd->rdh.nCount; ++i) {
    const int top = std::max<int>(rects[i].top, 0);
    const int bottom = std::min<int>(rects[i].bottom, height);
    const int left = std::max<int>(rects[i].left, 0);
    // RECT edges on the right are exclusive while a span's last pixel is inclusive, hence the
    // minus one.
    const int right = std::min<int>(rects[i].right, width) - 1;
    if (left > right) continue;
    for (int y = top; y < bottom; ++y) {
      spans[y].first = std::min(spans[y].first, left);
      spans[y].last = std::max(spans[y].last, right);
    }
  }
  return spans;
}

// A window at 100,100 to 300,200 with size 10 and offsets 5 gives 95,95 to 315,215: the corner
// moves by 5 - 10 and each dimension grows by 20. A size of -40 on a window 60 wide gives a width
// of -20, so the result collapses to a point.
RECT ShadowRect(const RECT& windowRect, const ShadowParams& params) {
  const int width = windowRect.right - windowRect.left + 2 * params.size;
  const int height = windowRect.bottom - windowRect.top + 2 * params.size;
  const int left = windowRect.left + params.xOffset - params.size;
  const int top = windowRect.top + params.yOffset - params.size;
  if (width <= 0 || height <= 0) return RECT{left, top, left, top};
  return RECT{left, top, left + width, top + height};
}

// Rounds down: a channel of 200 at alpha 150 becomes 30000 / 255 = 117. COLORREF holds red in its
// lowest byte, so red and blue change places on the way into the pixel.
uint32_t PreMultiply(COLORREF color, BYTE alpha) {
  const uint32_t r = GetRValue(color) * alpha / 255u;
  const uint32_t g = GetGValue(color) * alpha / 255u;
  const uint32_t b = GetBValue(color) * alpha / 255u;
  return (r << 16) | (g << 8) | b;
}

void MakeShadow(uint32_t* pixels, int width, int height, const std::vector<RowSpan>& spans,
                const ShadowParams& params) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const int size = params.size;
  const int sharpness = params.sharpness;
  const int windowRows = static_cast<int>(spans.size());

  // 1. The outline in shadow coordinates: window row r is shadow row r + size, shifted right by
  //    size, cut to the bitmap (a negative size drops the window's outer rows and columns).
  std::vector<RowSpan> table(static_cast<size_t>(height) + 2, RowSpan{kEmptyFirst, kEmptyLast});
  // Shadow row y is kept in table[y + 1]. The unused first and last entries let the later steps
  // read t - 1 and t + 1 without a bounds check.
  for (int y = 0; y < height; ++y) {
    const int r = y - size;
    if (r < 0 || r >= windowRows || Empty(spans[r])) continue;
    RowSpan s{std::max(spans[r].first + size, 0), std::min(spans[r].last + size, width - 1)};
    if (!Empty(s)) table[y + 1] = s;
  }

  // 2. A rim wider than the reach: shrink the outline so that the blur ends at the reach.
  if (sharpness > size) {
    std::vector<RowSpan> next(table.size(), RowSpan{kEmptyFirst, kEmptyLast});
    for (int round = 0; round < sharpness - size; ++round) {
      bool any = false;
      for (int t = 1; t <= height; ++t) {
        const RowSpan &a = table[t - 1], &b = table[t], &c = table[t + 1];
        if (Empty(a) || Empty(b) || Empty(c)) {
          // After a swap, next holds the table of an earlier round, so a row that has become empty
          // must be written too, or its old span would come back.
          next[t] = RowSpan{kEmptyFirst, kEmptyLast};
          continue;
        }
        // Taking the tightest edge of the three rows and one pixel more also shrinks slanted and
        // rounded corners, not just straight sides.
        RowSpan s{std::max({a.first, b.first, c.first}) + 1,
                  std::min({a.last, b.last, c.last}) - 1};
        next[t] = Empty(s) ? RowSpan{kEmptyFirst, kEmptyLast} : s;
        any = any || !Empty(s);
      }
      table.swap(next);
      // Once a round leaves no row filled, further rounds cannot change anything.
      if (!any) break;
    }
  }

  // 3. The round kernel: full darkness inside the inner radius, fading over the rim.
  const int radius = std::max(size, sharpness);
  // Zero when the rim is as wide as the reach or wider; the fade then starts at the kernel's
  // centre.
  const int inner = size > sharpness ? size - sharpness : 0;
  const int side = 2 * radius + 1;
  std::vector<uint32_t> kernel(static_cast<size_t>(side) * side, 0);
  for (int ky = -radius; ky <= radius; ++ky) {
    for (int kx = -radius; kx <= radius; ++kx) {
      // Example with darkness 150, size 10 and sharpness 5: inner is 5 and radius 10, so distance
      // 4 gives 150 and distance 8 gives (1 - 3/6) * 150 = 75. Dividing by sharpness + 1 keeps the
      // factor above zero at the outermost distance and avoids a division by zero when sharpness
      // is 0.
      const double d = std::sqrt(static_cast<double>(kx * kx + ky * ky));
      int alpha = 0;
      if (d < inner) {
        alpha = params.darkness;
      } else if (d <= radius) {
        alpha = static_cast<int>((1.0 - (d - inner) / (sharpness + 1)) * params.darkness);
      }
      alpha = std::clamp(alpha, 0, 255);
      kernel[(ky + radius) * side + (kx + radius)] =
          (static_cast<uint32_t>(alpha) << 24) |
          PreMultiply(params.color, static_cast<BYTE>(alpha));
    }
  }
  // Lays the kernel over the bitmap, centred on one outline pixel; the parts that fall outside the
  // bitmap are skipped.
  auto stamp = [&](int cx, int cy) {
    for (int ky = -radius; ky <= radius; ++ky) {
      const int y = cy + ky;
      if (y < 0 || y >= height) continue;
      uint32_t* row = pixels + static_cast<size_t>(y) * width;
      const uint32_t* k = &kernel[(ky + radius) * side];
      for (int kx = -radius; kx <= radius; ++kx) {
        const int x = cx + kx;
        if (x < 0 || x >= width) continue;
        // Alpha sits in the top byte and the colour is the same everywhere, so the larger number
        // is the darker pixel. Taking the maximum keeps overlapping stamps from adding up to more
        // than the wanted darkness.
        row[x] = std::max(row[x], k[kx + radius]);
      }
    }
  };
  // The parts of a row that border the outside: up to where both neighbours have begun, and
  // from where the first of them ends.
  auto rimParts = [&](int t, int* leftEnd, int* rightStart) {
    // Example: a row 10 to 50 between rows 14 to 46 and 8 to 52 gets leftEnd 14 and rightStart 46,
    // so 10 to 14 and 46 to 50 are rim. On a straight vertical edge each part is a single pixel.
    const RowSpan &s = table[t], &above = table[t - 1], &below = table[t + 1];
    *leftEnd = std::min(std::max(above.first, below.first), s.last);
    *rightStart = std::max(std::min(above.last, below.last), s.first);
  };

  // 4. Blur the rim, in the rows where the whole kernel fits.
  for (int y = radius; y < height - radius; ++y) {
    const int t = y + 1;
    if (Empty(table[t])) continue;
    int leftEnd, rightStart;
    rimParts(t, &leftEnd, &rightStart);
    // The two parts meet or overlap, as in the outline's top and bottom rows, so the row is walked
    // once from end to end instead of stamping shared pixels twice.
    if (leftEnd + 1 >= rightStart) {
      for (int x = table[t].first; x <= table[t].last; ++x) stamp(x, y);
      continue;
    }
    for (int x = table[t].first; x <= leftEnd; ++x) stamp(x, y);
    for (int x = rightStart; x <= table[t].last; ++x) stamp(x, y);
  }

  // 5. Fill between the rim parts; then clear what lies under the window itself.
  const uint32_t full =
      (static_cast<uint32_t>(params.darkness) << 24) | PreMultiply(params.color, params.darkness);
  // No stamp exceeds the full value, so plain assignment cannot lighten what step 4 drew. Filling
  // the inside this way spares it the costly kernel.
  for (int y = 0; y < height; ++y) {
    const int t = y + 1;
    if (Empty(table[t])) continue;
    int leftEnd, rightStart;
    rimParts(t, &leftEnd, &rightStart);
    uint32_t* row = pixels + static_cast<size_t>(y) * width;
    for (int x = std::max(leftEnd + 1, 0); x < std::min(rightStart, width); ++x) row[x] = full;
  }
  // An owned window stays above its owner, so pixels left here would darken the window's own
  // content. The spans passed in are used, not the shrunk table, as the area to clear is the real
  // window.
  for (int r = 0; r < windowRows; ++r) {
    // The bitmap's top lies at the window's top + yOffset - size, which gives this conversion.
    // With size 0 and yOffset 5, window row 5 is bitmap row 0 and rows 0 to 4 lie above the
    // bitmap.
    const int y = r + size - params.yOffset;
    if (y < 0 || y >= height || Empty(spans[r])) continue;
    const int first = std::max(spans[r].first + size - params.xOffset, 0);
    const int last = std::min(spans[r].last + size - params.xOffset, width - 1);
    if (first > last) continue;
    std::memset(pixels + static_cast<size_t>(y) * width + first, 0,
                static_cast<size_t>(last - first + 1) * sizeof(uint32_t));
  }
}

// ---------------------------------------------------------------- CShadowWindow

CShadowWindow::CShadowWindow() = default;

CShadowWindow::~CShadowWindow() {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  // Comes first so that ParentProc can no longer reach this object while the rest is torn down.
  Detach();
  if (shadow_ != nullptr && IsWindow(shadow_)) DestroyWindow(shadow_);
  shadow_ = nullptr;
  DuiLib::CRenderEngine::FreeImage(picture_);
}

int CShadowWindow::RegisterShadowClass(HINSTANCE module) {
  Process& p = P();
  if (p.registerTried) return 0;
  // Set before the work starts, so a failed attempt is not repeated either.
  p.registerTried = true;
  HMODULE user32 = GetModuleHandleW(L"USER32.DLL");
  // Through void (*)(): the compiler's accepted route between unrelated function types.
  p.updateLayered = user32 != nullptr
                        ? reinterpret_cast<PFN_UPDATELAYEREDWINDOW>(reinterpret_cast<void (*)()>(
                              GetProcAddress(user32, "UpdateLayeredWindow")))
                        : nullptr;
  if (p.updateLayered == nullptr) {
    CoreLogW(L"no UpdateLayeredWindow: windows get no shadow");
    return 0;
  }
  p.module = module;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  // The shadow needs no message handling of its own: its content is pushed in by Update and its
  // changes are driven from the owner's messages.
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kClassName;
  // A class that already exists is good enough. Another failure is just logged here; Create then
  // gets no window and returns false.
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    CoreLogW(L"shadow class not registered: %s", Win32ErrorText(GetLastError()).c_str());
  }
  return 1;
}

bool CShadowWindow::Create(HWND window) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  Process& p = P();
  if (p.updateLayered == nullptr || !IsWindow(window)) return false;
  // Refuses both a window that still has a map entry, even one whose shadow object is gone, and an
  // object that already serves a living window.
  if (p.windows.count(window) != 0 || (parent_ != nullptr && IsWindow(parent_))) {
    CoreLogW(L"a second shadow for window %p refused", static_cast<void*>(window));
    return false;
  }
  // The layered style is what UpdateLayeredWindow requires, and passing the window as owner ties
  // the popup's lifetime to it. The size stays zero until Update sets it.
  shadow_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kClassName, nullptr, WS_POPUPWINDOW,
                            CW_USEDEFAULT, 0, 0, 0, window, nullptr, p.module, nullptr);
  if (shadow_ == nullptr) {
    CoreLogW(L"shadow window not created: %s", Win32ErrorText(GetLastError()).c_str());
    return false;
  }
  parent_ = window;
  // Must be set before Show, because ShowAs does nothing but hide the shadow without kEnabled.
  status_ = kEnabled;
  lastSize_ = 0;
  Show(window);
  // The entry goes in before the procedure is swapped, since ParentProc hands a window it cannot
  // find to DefWindowProcW, bypassing the window's own procedure.
  p.windows[window] = Process::Hook{this, nullptr};
  p.windows[window].previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ParentProc)));
  return true;
}

void CShadowWindow::Detach() {
  if (parent_ == nullptr) return;
  Process& p = P();
  auto it = p.windows.find(parent_);
  if (it != p.windows.end() && it->second.shadow == this) {
    // The old procedure may be put back only while ParentProc is still the outermost one;
    // otherwise a subclass installed later would be cut off. In that case the entry stays until
    // WM_NCDESTROY, and Create refuses the window until then.
    const bool ours = IsWindow(parent_) && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(
                                               parent_, GWLP_WNDPROC)) == &ParentProc;
    if (ours) {
      SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
      p.windows.erase(it);
    } else {
      // Somebody subclassed the window after us: keep passing its messages on, without us.
      it->second.shadow = nullptr;
    }
  }
  parent_ = nullptr;
}

void CShadowWindow::SetImage(LPCTSTR image, int size) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  if (image == nullptr || image[0] == L'\0') return;
  // Loaded before the old picture is released, so a failed load leaves the current shadow as it
  // was.
  DuiLib::TImageInfo* picture = DuiLib::CRenderEngine::LoadImage(image);
  if (picture == nullptr) return;
  DuiLib::CRenderEngine::FreeImage(picture_);
  picture_ = picture;
  if (size >= -40 && size <= 40) params_.size = size;
  if (is_shown()) Update(parent_);
}

// One offset out of range rejects both. Success redraws a visible shadow at once, whereas
// SetDarkness, SetSharpness and SetColor just store their value for the next Update.
int CShadowWindow::SetPosition(int x, int y) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  if (x < -20 || x > 20 || y < -20 || y > 20) return 0;
  params_.xOffset = x;
  params_.yOffset = y;
  if (is_shown()) Update(parent_);
  return 1;
}

void CShadowWindow::Show(HWND window) {
  // Reads the window's own style bit; IsWindowVisible would also depend on its parents.
  ShowAs(window, (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0);
}

// Rebuilds the status from kEnabled alone. A visible window in normal state ends at 0x07, a
// visible but maximised or minimised one at 0x05, a hidden one at 0x01.
void CShadowWindow::ShowAs(HWND window, bool windowVisible) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  status_ &= kEnabled;
  if ((status_ & kEnabled) != 0 && windowVisible) {
    status_ |= kParentVisible;
    if (!IsIconic(window) && !IsZoomed(window)) status_ |= kShown;
  }
  if (shadow_ == nullptr) return;
  if (is_shown()) {
    // SW_SHOWNA shows the shadow without activating it, so the window keeps the focus.
    ShowWindow(shadow_, SW_SHOWNA);
    Update(window);
  } else {
    ShowWindow(shadow_, SW_HIDE);
  }
}

// A move leaves the outline unchanged and a layered window keeps its pixels, so a new position is
// enough and the costly redraw is skipped.
void CShadowWindow::MoveToWindow(HWND window) {
  RECT rc;
  if (!GetWindowRect(window, &rc)) return;
  const RECT place = ShadowRect(rc, params_);
  SetWindowPos(shadow_, nullptr, place.left, place.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CShadowWindow::Update(HWND window) {
  QUENTA_CHECK_OWNER_THREAD(thread_);
  Process& p = P();
  if (p.updateLayered == nullptr || !IsWindow(window) || shadow_ == nullptr || !IsWindow(shadow_))
    return;
  RECT rc;
  if (!GetWindowRect(window, &rc)) return;
  const RECT place = ShadowRect(rc, params_);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  if (width <= 0 || height <= 0) return;

  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;  // rows top-down, as MakeShadow writes them
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  quenta::ScopedGdiObject<HBITMAP> bitmap(
      CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
  const quenta::ScopedMemoryDC memory = quenta::ScopedMemoryDC(::CreateCompatibleDC(nullptr));
  if (!bitmap || bits == nullptr || !memory) {
    CoreLogW(L"shadow bitmap %dx%d not made: %s", width, height,
             Win32ErrorText(GetLastError()).c_str());
    return;
  }
  // MakeShadow keeps the larger of the old and new pixel, so it has to start from zero.
  std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
  if (picture_ == nullptr) {
    quenta::ScopedGdiObject<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    // A window without a region reports ERROR. That and an empty region both lead to the plain
    // rectangle.
    const int kind = region ? GetWindowRgn(window, region.get()) : ERROR;
    const bool shaped = kind == SIMPLEREGION || kind == COMPLEXREGION;
    MakeShadow(static_cast<uint32_t*>(bits), width, height,
               WindowSpans(shaped ? region.get() : nullptr, rc.right - rc.left, rc.bottom - rc.top),
               params_);
  }
  HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
  if (picture_ != nullptr) {
    const RECT dest = {0, 0, width, height};
    const RECT source = {0, 0, picture_->nX, picture_->nY};
    const RECT noCorners = {0, 0, 0, 0};
    DuiLib::CRenderEngine::DrawImage(memory.get(), picture_->hBitmap, dest, dest, source, noCorners,
                                     true);
    // GDI may batch drawing calls; the flush completes them in the bitmap's memory before it is
    // handed over.
    GdiFlush();
  }
  SetWindowPos(shadow_, nullptr, place.left, place.top, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  const quenta::ScopedScreenDC screen(GetDC(nullptr));
  POINT to = {place.left, place.top};
  SIZE extent = {width, height};
  POINT from = {0, 0};
  // The constant alpha of 255 leaves the per-pixel alpha in sole charge, and AC_SRC_ALPHA expects
  // colours already multiplied by it, which is what PreMultiply provides.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  if (!p.updateLayered(shadow_, screen.get(), &to, &extent, memory.get(), &from, 0, &blend,
                       ULW_ALPHA)) {
    CoreLogW(L"shadow not drawn: %s", Win32ErrorText(GetLastError()).c_str());
  }
  // GDI does not delete a bitmap that is selected into a device context, so it is taken out before
  // the scoped handles clean up.
  SelectObject(memory.get(), old);
}

// Runs the shadow's handling first and the previous procedure afterwards, except for
// WM_SHOWWINDOW, where the order is reversed. The window's result is the previous procedure's in
// both cases.
LRESULT CALLBACK CShadowWindow::ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Process& p = P();
  auto it = p.windows.find(hwnd);
  if (it == p.windows.end()) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Copied out because the entry may be erased before the call that needs it.
  const WNDPROC previous = it->second.previous;
  // The last message a window gets. Clearing parent_ makes a later Detach return at once, and
  // erasing the entry keeps a reused handle value from finding it.
  if (message == WM_NCDESTROY) {
    if (CShadowWindow* self = it->second.shadow) self->parent_ = nullptr;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    p.windows.erase(it);
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
  }
  if (CShadowWindow* self = it->second.shadow) {
    if (message == WM_SHOWWINDOW && (self->status_ & kEnabled) != 0) {
      // The previous procedure can destroy the window or the shadow object, so self is compared
      // with the map entry again before it is used.
      const LRESULT result = CallWindowProcW(previous, hwnd, message, wParam, lParam);
      // The window may have gone meanwhile.
      if (p.windows.count(hwnd) != 0 && p.windows[hwnd].shadow == self) {
        self->OnParentMessage(hwnd, message, wParam, lParam);
      }
      return result;
    }
    self->OnParentMessage(hwnd, message, wParam, lParam);
  }
  return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

LRESULT CShadowWindow::OnParentMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // Owned windows usually go first; when not, the shadow goes with its window here.
      if (shadow_ != nullptr && IsWindow(shadow_)) DestroyWindow(shadow_);
      shadow_ = nullptr;
      break;
    case WM_MOVE:
      if (is_shown() && shadow_ != nullptr) MoveToWindow(hwnd);
      break;
    case WM_SIZE:
      // Without a shadow window or kEnabled, lastSize_ is left untouched as well.
      if ((status_ & kEnabled) == 0 || shadow_ == nullptr) break;
      if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
        ShowWindow(shadow_, SW_HIDE);
        status_ &= ~kShown;
      } else if ((GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0) {
        status_ |= kParentVisible;
        // Back from maximised or minimised: the content is redrawn before the popup appears, so
        // the outdated shadow does not flash up.
        if (!is_shown()) {
          status_ |= kShown;
          Update(hwnd);
          ShowWindow(shadow_, SW_SHOWNA);
          updatePending_ = true;
        } else if (LOWORD(lParam) > LOWORD(lastSize_) || HIWORD(lParam) > HIWORD(lastSize_)) {
          // Growing: the window paints its new area first, the shadow follows on WM_PAINT.
          updatePending_ = true;
        } else {
          // Reached when neither dimension grew. Going from 300x200 to 320x180 still counts as
          // growing, since one larger dimension is enough.
          Update(hwnd);
        }
      }
      lastSize_ = lParam;
      break;
    case WM_PAINT:
      // The flag limits the work to the first WM_PAINT after a show, a restore or a growth;
      // ordinary repaints leave the shadow alone.
      if (updatePending_) {
        Update(hwnd);
        updatePending_ = false;
      }
      break;
    case WM_SHOWWINDOW:
      if (wParam != 0) {
        updatePending_ = true;
        // The window gets WS_VISIBLE only after this message: it counts as visible already.
        ShowAs(hwnd, true);
      } else if (shadow_ != nullptr) {
        ShowWindow(shadow_, SW_HIDE);
        // kEnabled stays set, so the next WM_SHOWWINDOW can bring the shadow back.
        status_ &= ~(kShown | kParentVisible);
      }
      break;
    case WM_EXITSIZEMOVE:
      if (is_shown()) Update(hwnd);
      break;
    case WM_DWMCOMPOSITIONCHANGED:
      Show(hwnd);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace GKestrelLib
