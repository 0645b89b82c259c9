// A check box drawn inside another control (a header item, a list row): its images by state.
#pragma once

#include <windows.h>

#include "platform/uikit/UIlib.h"

namespace DuiLib {

// The box's images, borrowed from the control that draws it.
struct CheckBoxImages {
  CDuiString& selected;
  CDuiString& disabled;
  CDuiString& hot;
  CDuiString& focused;
  CDuiString& normal;
  CDuiString& fore;
};

// Paints the box: the selected image when checked, else the image of its state (falling back to
// the normal one), and the fore image when no state image was drawn or the box is checked.
// `draw(image)` draws one image and answers whether it did; an image that fails is forgotten.
template <class Draw>
void PaintCheckBoxImages(UINT& state, bool checked, bool focused, bool enabled,
                         const CheckBoxImages& images, Draw draw) {
  auto paint = [&](CDuiString& image) {
    if (image.IsEmpty()) return false;
    if (draw(image.GetData())) return true;
    image.Empty();
    return false;
  };
  state &= ~UISTATE_PUSHED;
  bool fore = false;
  if (checked && !images.selected.IsEmpty()) fore = paint(images.selected);
  if (!fore) {
    if (focused)
      state |= UISTATE_FOCUSED;
    else
      state &= ~UISTATE_FOCUSED;
    if (!enabled)
      state |= UISTATE_DISABLED;
    else
      state &= ~UISTATE_DISABLED;
    if ((state & UISTATE_DISABLED) != 0) {
      if (paint(images.disabled)) return;
    } else if ((state & UISTATE_HOT) != 0) {
      if (paint(images.hot)) return;
    } else if ((state & UISTATE_FOCUSED) != 0) {
      if (paint(images.focused)) return;
    }
    if (paint(images.normal)) return;
  }
  paint(images.fore);
}

}  // namespace DuiLib
