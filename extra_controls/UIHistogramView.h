// CHistogramViewUI ("HistogramView"): a bar chart of named values. Each bar is the bar image
// ("pillarimage") scaled to the value's share of the largest value, with "%.1f%%" of the value
// beside it and the name (plain or the kit's HTML text) under it. Sends no notices. UI thread
// only.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class UILIB_API CHistogramViewUI : public CControlUI {
 public:
  struct Item {
    CDuiString name;
    double value;
  };

  CHistogramViewUI();
  // Copies the settings and the items.
  CHistogramViewUI(const CHistogramViewUI& other);
  CHistogramViewUI& operator=(const CHistogramViewUI& other);
  ~CHistogramViewUI() override;

  LPCTSTR GetClass() const override;  // "HistogramViewUI"
  // "HistogramView" and "Control" (any case); nothing for other names.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // "font" (any case); "shadowimage", "shadowimageheight", "pillarimage", "pillarimagewidth",
  // "showhtml", "showtext" (exactly so; booleans true only for "true"). Every attribute then
  // goes to the kit's control handling as well.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;

  // A null name is an empty name. Always true.
  bool Add(LPCTSTR name, double value);
  // Inserts before `index`; false (nothing changed) when index is negative or past the end.
  bool AddAt(LPCTSTR name, double value, int index);
  bool RemoveAll();
  // The caption above the plot (null empties it). No repaint.
  void SetViewDesc(LPCTSTR text);
  void SetFont(int index);
  int GetFont() const;

 protected:
  // The bars into `plot` without the axis, through DoPaintHistogram.
  void DrawView(HDC hDC, const RECT& plot);
  // Bars, value labels and names. Without a bar width (0 or less) nothing is drawn; bars need
  // a largest value above 0 and a value of 0 or more, while labels and names are drawn anyway.
  virtual void DoPaintHistogram(HDC hDC, const RECT& plot);

  int m_iFont = -1;
  CDuiString m_sCaption;
  std::vector<Item> m_items;
  CDuiString m_sShadowImage;  // stored only
  int m_nShadowImageHeight = 0;
  CDuiString m_sPillarImage;
  int m_nPillarWidth = 0;
  DWORD m_dwTextColor = 0xFF00A8E5;
  bool m_bShowHtml = false;
  bool m_bShowText = true;

 private:
  void CopyFrom(const CHistogramViewUI& other);
};

}  // namespace DuiLib
