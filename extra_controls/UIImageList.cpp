/*
 * Keeps a list of image names with a current index and shows the chosen one as the control's
 * background image. SetIL only replaces the list and SetILCurSel is what changes the picture, so a
 * caller sets the list first and then picks an index.
 */
#include "extra_controls/UIImageList.h"

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

CImageUI::CImageUI(const CImageUI& other) : CControlUI() {
  CopyControlSettings(other);
  m_nCurSel = other.m_nCurSel;
  m_images = other.m_images;
}

CImageUI& CImageUI::operator=(const CImageUI& other) {
  if (this == &other) return *this;
  CopyControlSettings(other);
  m_nCurSel = other.m_nCurSel;
  m_images = other.m_images;
  Invalidate();
  return *this;
}

CImageUI::CImageUI() = default;

CImageUI::~CImageUI() = default;

LPCTSTR CImageUI::GetClass() const { return L"ImageUI"; }

LPVOID CImageUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"ImageCtrl") || extra::NameIs(pstrName, L"Control"))
    return static_cast<CImageUI*>(this);
  return nullptr;
}

void CImageUI::SetIL(const std::vector<CDuiString>& images) { m_images = images; }
const std::vector<CDuiString>& CImageUI::GetIL() const { return m_images; }
int CImageUI::GetILMaxCnt() const { return static_cast<int>(m_images.size()); }
int CImageUI::GetILCurSel() const { return m_nCurSel; }

void CImageUI::SetILCurSel(int index) {
  if (index == m_nCurSel) return;
  // The starting value -1 is refused here as well, so a chosen image can be replaced by another
  // but not unselected.
  if (index < 0 || index >= GetILMaxCnt()) return;
  m_nCurSel = index;
  SetBkImage(m_images[static_cast<size_t>(index)]);
}

}  // namespace DuiLib
