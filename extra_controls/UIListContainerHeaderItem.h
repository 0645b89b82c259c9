// CListContainerHeaderItemUI ("ListContainerHeaderItem"): a column title of the extended list
// (CXListUI) that can hold child controls. It marks its column editable, comboable or
// checkable, drags its separator to resize the column (never to the minimum width or below),
// and carries a check box that checks or unchecks every row. Sends "listheaderclick" on a
// press outside the separator and "listheaditemchecked" (wParam its index in its parent,
// lParam the new check) when its check box is clicked. Created by code and added to the list's
// header container (the list's own Add does not route it there). UI thread only.
#pragma once

#include <windows.h>

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class UILIB_API CListContainerHeaderItemUI : public CHorizontalLayoutUI {
 public:
  CListContainerHeaderItemUI();
  // A copy takes every setting and the check, not the children, a drag in progress or the
  // transient hot and pushed states.
  CListContainerHeaderItemUI(const CListContainerHeaderItemUI& other);
  CListContainerHeaderItemUI& operator=(const CListContainerHeaderItemUI& other);
  ~CListContainerHeaderItemUI() override;

  LPCTSTR GetClass() const override;  // "ListContainerHeaderItem"
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

  void SetDragable(bool bDragable);
  bool IsDragable() const;
  void SetSepWidth(int iWidth);
  int GetSepWidth() const;
  void SetTextStyle(UINT uStyle);
  UINT GetTextStyle() const;
  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const;
  void SetTextPadding(RECT rc);
  RECT GetTextPadding() const;
  void SetFont(int index);
  void SetShowHtml(bool bShowHtml = true);
  bool IsShowHtml() const;
  LPCTSTR GetNormalImage() const;
  void SetNormalImage(LPCTSTR pStrImage);
  LPCTSTR GetHotImage() const;
  void SetHotImage(LPCTSTR pStrImage);
  LPCTSTR GetPushedImage() const;
  void SetPushedImage(LPCTSTR pStrImage);
  LPCTSTR GetFocusedImage() const;
  void SetFocusedImage(LPCTSTR pStrImage);
  LPCTSTR GetSepImage() const;
  void SetSepImage(LPCTSTR pStrImage);
  void SetColumeEditable(bool bEnable);
  bool GetColumeEditable() const;
  void SetColumeComboable(bool bEnable);
  bool GetColumeComboable() const;
  void SetColumeCheckable(bool bEnable);
  bool GetColumeCheckable() const;
  // Sets or clears the check with the selected bit of the box; repaints on a change.
  void SetCheck(bool bCheck);
  bool GetCheck() const;
  LPCTSTR GetCheckBoxNormalImage() const;
  void SetCheckBoxNormalImage(LPCTSTR pStrImage);
  LPCTSTR GetCheckBoxHotImage() const;
  void SetCheckBoxHotImage(LPCTSTR pStrImage);
  LPCTSTR GetCheckBoxPushedImage() const;
  void SetCheckBoxPushedImage(LPCTSTR pStrImage);
  LPCTSTR GetCheckBoxFocusedImage() const;
  void SetCheckBoxFocusedImage(LPCTSTR pStrImage);
  LPCTSTR GetCheckBoxDisabledImage() const;
  void SetCheckBoxDisabledImage(LPCTSTR pStrImage);
  LPCTSTR GetCheckBoxSelectedImage() const;
  void SetCheckBoxSelectedImage(LPCTSTR pStrImage);
  LPCTSTR GetCheckBoxForeImage() const;
  void SetCheckBoxForeImage(LPCTSTR pStrImage);
  // Negative sizes are ignored.
  void SetCheckBoxWidth(int cx);
  int GetCheckBoxWidth() const;
  void SetCheckBoxHeight(int cy);
  int GetCheckBoxHeight() const;
  // Borrowed; kept for the owner's use only.
  void SetOwner(CContainerUI* pOwner);
  CContainerUI* GetOwner() const;

  // The separator: at the right edge (width >= 0) or at the left edge (width < 0).
  RECT GetThumbRect() const;
  // (left + 10, top, left + 10 + box width, top + box height).
  RECT GetCheckBoxRect() const;
  // Draws an image into the check box rectangle; false when it cannot be drawn.
  bool DrawCheckBoxImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify = NULL);

 protected:
  // The thumb widened by 4 pixels into the item, where a press starts a drag.
  RECT GetThumbHitRect() const;
  void CopyHeaderItemSettings(const CListContainerHeaderItemUI& other);
  void PaintCheckBox(HDC hDC);

  POINT m_ptLastMouse{0, 0};
  bool m_bDragable = true;
  UINT m_uButtonState = 0;
  int m_iSepWidth = 4;
  DWORD m_dwTextColor = 0;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
  bool m_bShowHtml = false;
  RECT m_rcTextPadding{2, 0, 2, 0};
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sPushedImage;
  CDuiString m_sFocusedImage;
  CDuiString m_sSepImage;
  CDuiString m_sSepImageModify;
  bool m_bEditable = false;
  bool m_bComboable = false;
  bool m_bCheckable = false;
  UINT m_uCheckBoxState = 0;
  bool m_bChecked = false;
  CDuiString m_sCheckBoxNormalImage;
  CDuiString m_sCheckBoxHotImage;
  CDuiString m_sCheckBoxPushedImage;
  CDuiString m_sCheckBoxFocusedImage;
  CDuiString m_sCheckBoxDisabledImage;
  CDuiString m_sCheckBoxSelectedImage;
  CDuiString m_sCheckBoxForeImage;
  int m_cxCheckBox = 0;
  int m_cyCheckBox = 0;
  CContainerUI* m_pOwner = nullptr;  // borrowed
};

namespace extra {
// "textpadding": up to four decimal numbers (left, top, right, bottom), one separator
// character after each. Parsing stops at the end of the text; sides without a number keep
// their value in rc.
void ParseTextPadding(LPCTSTR pstrValue, RECT& rc);
}  // namespace extra

}  // namespace DuiLib
