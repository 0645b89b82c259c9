// CImageUI ("ImageCtrl"): shows one image of a list as its background. The list is set from
// code; choosing an index in range shows that image. UI thread only.
#pragma once

#include <vector>

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class UILIB_API CImageUI : public CControlUI {
 public:
  CImageUI();
  // Copies the settings, the list and the current index.
  CImageUI(const CImageUI& other);
  CImageUI& operator=(const CImageUI& other);
  ~CImageUI() override;

  LPCTSTR GetClass() const override;  // "ImageUI"
  // "ImageCtrl" and "Control"; nothing for other names.
  LPVOID GetInterface(LPCTSTR pstrName) override;

  // Takes a copy of the list; the current index and the image shown stay.
  void SetIL(const std::vector<CDuiString>& images);
  const std::vector<CDuiString>& GetIL() const;
  int GetILMaxCnt() const;
  int GetILCurSel() const;
  // An index from 0 to count - 1 other than the current one becomes current and its image
  // the background; anything else changes nothing.
  void SetILCurSel(int index);

 private:
  int m_nCurSel = -1;
  std::vector<CDuiString> m_images;
};

}  // namespace DuiLib
