// A check box drawn inside another control (a header item, a list row): its images by state.
#pragma once

#include <windows.h>

#include "extra_controls/ExtraAttr.h"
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

// The box's attributes on `control`; false when `name` is none of them.
template <class Control>
bool SetCheckBoxAttribute(Control& control, LPCTSTR name, LPCTSTR value) {
  using extra::NameIs;
  if (NameIs(name, L"checkboxwidth")) {
    control.SetCheckBoxWidth(extra::ParseInt(value));
  } else if (NameIs(name, L"checkboxheight")) {
    control.SetCheckBoxHeight(extra::ParseInt(value));
  } else if (NameIs(name, L"checkboxnormalimage")) {
    control.SetCheckBoxNormalImage(value);
  } else if (NameIs(name, L"checkboxhotimage")) {
    control.SetCheckBoxHotImage(value);
  } else if (NameIs(name, L"checkboxpushedimage")) {
    control.SetCheckBoxPushedImage(value);
  } else if (NameIs(name, L"checkboxfocusedimage")) {
    control.SetCheckBoxFocusedImage(value);
  } else if (NameIs(name, L"checkboxdisabledimage")) {
    control.SetCheckBoxDisabledImage(value);
  } else if (NameIs(name, L"checkboxselectedimage")) {
    control.SetCheckBoxSelectedImage(value);
  } else if (NameIs(name, L"checkboxforeimage")) {
    control.SetCheckBoxForeImage(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace DuiLib
