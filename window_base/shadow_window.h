// CShadowWindow: a soft drop shadow behind a borderless top-level window. The shadow is a
// layered, click-through popup owned by the window, a little larger than it, whose per-pixel
// alpha is computed from the window's outline (its window region, else its rectangle) or taken
// from a picture. It follows the window's moves, resizes, hides and shows by subclassing it, and
// is destroyed with it.
//
// The computed shadow is MakeShadow below, a pure function over a pixel buffer. A picture is
// drawn with the kit's image code (the path the kit's own layout shadow uses).
// UI thread only; the process-wide window map is touched only by windows of that thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "foundation/core/thread_check.h"

namespace DuiLib {
struct TImageInfo;
}

namespace GKestrelLib {

// The settings the shadow is computed from.
struct ShadowParams {
  BYTE darkness = 150;  // alpha of the full shadow
  BYTE sharpness = 5;   // width of the blurred rim in pixels
  int size = 0;         // reach beyond the window on every side, -40 to 40
  int xOffset = 5;      // -20 to 20
  int yOffset = 5;      // -20 to 20
  COLORREF color = 0;
};

// One row of the window's outline: the first and last pixel inside it; first > last when the
// row is empty.
struct RowSpan {
  int first;
  int last;
};

// The spans of a window of `width` x `height` with the given window region (null: the whole
// rectangle).
std::vector<RowSpan> WindowSpans(HRGN region, int width, int height);

// Where the shadow of a window at `windowRect` goes: the window's corner plus the offsets
// minus the size; (width + 2 size) x (height + 2 size). Empty (zero size) when that is not
// positive.
RECT ShadowRect(const RECT& windowRect, const ShadowParams& params);

// Each channel of `color` times alpha / 255, as a 32-bit pixel (blue in bits 0-7, green 8-15,
// red 16-23, nothing in the alpha byte).
uint32_t PreMultiply(COLORREF color, BYTE alpha);

// Computes the shadow of a window whose outline is `spans` (one per window row) into `pixels`,
// a top-down buffer of `width` x `height` (the shadow's size from ShadowRect) 32-bit
// premultiplied ARGB pixels, which the caller has cleared. Writes only inside the buffer, for
// any settings and any spans.
void MakeShadow(uint32_t* pixels, int width, int height, const std::vector<RowSpan>& spans,
                const ShadowParams& params);

class CShadowWindow {
 public:
  CShadowWindow();
  // Takes the subclass off a window that still lives, destroys the shadow window and frees
  // the picture.
  virtual ~CShadowWindow();
  CShadowWindow(const CShadowWindow&) = delete;
  CShadowWindow& operator=(const CShadowWindow&) = delete;

  // Registers the shadow window class once per process (1); later calls return 0. Also 0 when
  // the system has no UpdateLayeredWindow, and then no shadow is ever created.
  static int RegisterShadowClass(HINSTANCE module);

  // Makes the shadow window around `window` and subclasses it. False (nothing done) without
  // the class, for a window that is not one, or for a window that already has a shadow (a
  // second subclass would call itself for ever).
  bool Create(HWND window);
  // A picture by kit image name (resolved like every kit image) with its reach (-40 to 40;
  // out of range: the old reach stays). A picture that does not load changes nothing.
  void SetImage(LPCTSTR image, int size);
  // Offsets from the window, each -20 to 20: 0 (nothing changed) outside, else 1.
  int SetPosition(int x, int y);
  void SetDarkness(BYTE darkness) { params_.darkness = darkness; }
  void SetSharpness(BYTE sharpness) { params_.sharpness = sharpness; }
  void SetColor(COLORREF color) { params_.color = color; }

  // Shows the shadow when the window is visible and neither minimised nor maximised; hides it
  // otherwise.
  void Show(HWND window);
  // Draws the shadow again for the window's current place and outline.
  void Update(HWND window);

  HWND hwnd() const { return shadow_; }
  const ShadowParams& params() const { return params_; }
  bool has_picture() const { return picture_ != nullptr; }
  bool is_shown() const { return (status_ & kShown) != 0; }

 private:
  enum : BYTE { kEnabled = 0x01, kShown = 0x02, kParentVisible = 0x04 };

  static LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnParentMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void ShowAs(HWND window, bool windowVisible);
  void MoveToWindow(HWND window);
  void Detach();

  ThreadOwnerCheck thread_;
  WNDPROC parentProc_ = nullptr;  // the shadowed window's previous procedure
  HWND parent_ = nullptr;         // the shadowed window (borrowed)
  HWND shadow_ = nullptr;         // owned; also destroyed with the window
  ShadowParams params_;
  BYTE status_ = 0;
  bool updatePending_ = false;
  LPARAM lastSize_ = 0;
  DuiLib::TImageInfo* picture_ = nullptr;  // owned
};

}  // namespace GKestrelLib
