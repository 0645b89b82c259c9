// CCirqueProgressCtrlUI ("CirqueProgress"): a progress control drawn as a pie of a ring
// image, swept clockwise from twelve o'clock by the value's share of the range, with the text
// in the middle in a colour that changes with each quarter. The four quarter images are the
// skin's "IDB_CIRQUEPROGRESS_FOREIMAGE1" to "...4", loaded when the control first needs them
// (a ring on a page never shown decodes nothing); rings whose skin gives the same picture bytes
// share one decoded picture.
// The progress value holds the sweep angle (0 to 360). Sends no notices. UI thread only.
#pragma once

#include <windows.h>

#include <memory>

#include "extra_controls/ExtraGdiplusUser.h"
#include "platform/uikit/UIlib.h"

namespace DuiLib {

namespace cirque {

// The quarter (0 to 3) that an angle falls in: 0..90, 91..180, 181..270, anything else.
int QuarterOf(int angle);
// The text colour of a quarter (ARGB): green, blue, orange, red.
DWORD QuarterTextColor(int quarter);

}  // namespace cirque

class UILIB_API CCirqueProgressCtrlUI : public CProgressUI {
 public:
  // The four quarter images load when first needed (a missing one leaves its quarter without a
  // pie).
  CCirqueProgressCtrlUI();
  // Copies the settings; the copy finds its own images, as a new control does.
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

  // Whether quarter i's image loads (tests); loads the images when they were not yet.
  bool HasQuarterImageForTesting(int quarter);

  // A decoded quarter picture, shared by the rings whose skin gives the same bytes.
  class Picture;
  // The number of decoded pictures alive in the process (tests).
  static int PictureCountForTesting();

 private:
  // Finds the four quarter images once.
  void LoadQuarterImages();

  extra::GdiplusUser m_gdiplus;  // first: GDI+ runs while the images below exist
  bool m_bImagesLoaded = false;
  std::shared_ptr<Picture> m_pForeImage[4];  // shared with other rings
};

}  // namespace DuiLib
