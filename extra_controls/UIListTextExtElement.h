// CListTextExtElementUI ("ListTextExElementUI"): a row of the extended list (CXListUI) with
// one text per column, links in HTML text (8 per row), a background colour per cell (32
// columns), one check box in the first checkable column, and the click that opens the list's
// in-place editor on a cell. A click on the check box toggles it and sends "listitemchecked"
// (wParam the row's index, lParam the new check); a button up on a link sends "link" (wParam
// the link's index). A row whose owner is not an extended list is a plain text row: no
// editor, no check box. UI thread only.
#pragma once

#include <windows.h>

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class CXListUI;

class UILIB_API CListTextExtElementUI : public CListLabelElementUI {
 public:
  static constexpr int kMaxLinks = 8;
  static constexpr int kMaxColumns = 32;

  CListTextExtElementUI();
  // A copy takes the texts (as its own strings), cell colours, check and check box settings;
  // not the owner, index, selection or the links of the last paint.
  CListTextExtElementUI(const CListTextExtElementUI& other);
  CListTextExtElementUI& operator=(const CListTextExtElementUI& other);
  ~CListTextExtElementUI() override;

  LPCTSTR GetClass() const override;  // "ListTextExElementUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  void PaintStatusImage(HDC hDC) override;
  void SetOwner(CControlUI* pOwner) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
  // Remembers whether the focus was in the owner list before this row takes it: a first
  // click into an unfocused list opens no editor.
  void SetFocus() override;

  // Nothing without an extended list as owner or for a column outside its columns. A null
  // text leaves an absent entry absent.
  void SetText(int iColumn, LPCTSTR pstrText);
  using CListLabelElementUI::SetText;
  // Null when absent or out of range.
  LPCTSTR GetText(int iColumn) const;
  using CListLabelElementUI::GetText;
  // Null for an index outside the links of the last paint.
  LPCTSTR GetLinkContent(int iIndex) const;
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
  // The check box at the left edge of the column + 10 (the row's left edge + 10 while the
  // column has no place yet), as high as the box from the row's top.
  void GetCheckBoxRect(int iColumn, RECT& rc) const;
  // (column left, row top, column right, row bottom).
  void GetColumRect(int iColumn, RECT& rc) const;
  // The first column whose cell, less the list's text padding, holds the point; -1 when none.
  int HitTestColum(POINT pt) const;
  bool CheckColumEditable(int iColumn) const;
  // Columns outside 0..31 are ignored.
  void SetColumItemColor(int iColumn, DWORD dwColor);
  // False for a cell without a colour (or a column outside 0..31); else writes it.
  bool GetColumItemColor(int iColumn, DWORD& dwColor) const;
  bool DrawCheckBoxImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify, const RECT& rc);
  // The column that carries the row's check box: the owner's first checkable one, or -1.
  int GetCheckBoxColumn() const;
  CXListUI* GetOwnerList() const { return m_pOwnerList; }

 protected:
  void CopyRowSettings(const CListTextExtElementUI& other);
  void FreeTexts();
  int ColumnCount() const;

  int m_nLinks = 0;
  RECT m_rcLinks[kMaxLinks] = {};
  CDuiString m_sLinks[kMaxLinks];
  int m_nHoverLink = -1;
  CXListUI* m_pOwnerList = nullptr;  // borrowed: the list that holds the row
  CStdPtrArray m_aTexts;             // owned CDuiString*, null for an absent entry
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
  struct CellColor {
    bool set;
    DWORD color;
  };
  CellColor m_aCellColors[kMaxColumns] = {};
  bool m_bListHadFocus = false;  // at the last focus change onto this row
};

}  // namespace DuiLib
