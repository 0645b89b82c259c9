// CCirqueProgressCtrlUI ("CirqueProgress"): a progress control drawn as a pie of a ring
// image, swept clockwise from twelve o'clock by the value's share of the range, with the text
// in the middle in a colour that changes with each quarter. The four quarter images are the
// skin's "IDB_CIRQUEPROGRESS_FOREIMAGE1" to "...4", loaded once when the control is made.
// The progress value holds the sweep angle (0 to 360). Sends no notices. UI thread only.
#pragma once

#include <windows.h>

#include "extra_controls/ExtraGdiplusUser.h"
#include "platform/uikit/UIlib.h"

namespace Gdiplus {
class GpImage;
}

namespace DuiLib {

namespace cirque {

// The quarter (0 to 3) that an angle falls in: 0..90, 91..180, 181..270, anything else.
int QuarterOf(int angle);
// The text colour of a quarter (ARGB): green, blue, orange, red.
DWORD QuarterTextColor(int quarter);

}  // namespace cirque

class UILIB_API CCirqueProgressCtrlUI : public CProgressUI {
 public:
  // Loads the four quarter images (a missing one leaves its quarter without a pie).
  CCirqueProgressCtrlUI();
  // Copies the settings; the copy loads its own images, as a new control does.
  CCirqueProgressCtrlUI(const CCirqueProgressCtrlUI& other);
  // Copies the settings; keeps its own images.
  CCirqueProgressCtrlUI& operator=(const CCirqueProgressCtrlUI& other);
  ~CCirqueProgressCtrlUI() override;

  LPCTSTR GetClass() const override;  // "CCirqueProgressCtrlUI"
  // "CirqueProgress" (exactly), then "Progress", "Label", "Control" (any case).
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // "foreimage" is ignored; "value" goes to SetValue in attribute order; the rest to the
  // progress control.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // The pie and the text.
  void PaintStatusImage(HDC hDC) override;
  // Nothing: the text is drawn with the pie.
  void PaintText(HDC hDC) override;

  // Sweep angle := (value - minimum) * 360 / (maximum - minimum), 0 to 360. A maximum not above
  // the minimum is first raised to minimum + 1.
  void SetValue(int nValue);
  // Nothing: the quarter images come from the skin.
  void SetForeImage(LPCTSTR pStrImage);

  // Whether quarter i's image loaded (tests).
  bool HasQuarterImageForTesting(int quarter) const;

 private:
  void LoadQuarterImages();
  void FreeQuarterImages();
  // One image from the skin by id into a memory block kept in `block`; null on failure.
  Gdiplus::GpImage* LoadImage(LPCTSTR id, HGLOBAL& block);

  extra::GdiplusUser m_gdiplus;            // first: GDI+ runs while the images below exist
  Gdiplus::GpImage* m_pForeImage[4] = {};  // owned
  HGLOBAL m_hForeImageMem[4] = {};         // owned; backs the image of the same index
};

}  // namespace DuiLib
