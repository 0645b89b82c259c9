/*
 * Lays out visible children in a grid, filling rows from left to right. SetPos does the work: it
 * settles the column count through ColumnsFor, then the cell width and gap, places the tiles row
 * by row, and reports the extent they need to the scroll bars. The setters store limits and ask
 * for a new layout through NeedUpdate.
 */
#include <algorithm>
#include <vector>

#include "platform/uikit/UIContainer.h"
#include "platform/uikit/src/UIAttrParse.h"

namespace DuiLib {

LPCTSTR CTileLayoutUI::GetClass() const { return _T("TileLayoutUI"); }
LPVOID CTileLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (attr::NameIs(pstrName, _T("TileLayout"))) return static_cast<CTileLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

SIZE CTileLayoutUI::GetItemSize() const { return m_szItem; }
void CTileLayoutUI::SetItemSize(SIZE szItem) {
  if (m_szItem.cx == szItem.cx && m_szItem.cy == szItem.cy) return;
  m_szItem = szItem;
  NeedUpdate();
}
int CTileLayoutUI::GetColumns() const { return m_nColumns; }
void CTileLayoutUI::SetColumns(int nCols) {
  // The requested count is kept apart from m_nColumns, which SetPos overwrites with the count in
  // use. A request of 0 is laid out as one column unless an item width is set.
  m_nColumnsSet = std::max(0, nCols);
  m_nColumns = std::max(1, m_nColumnsSet);
  NeedUpdate();
}
int CTileLayoutUI::GetChildVPadding() const { return m_iChildVPadding; }
void CTileLayoutUI::SetChildVPadding(int iPadding) {
  m_iChildVPadding = std::max(0, iPadding);
  NeedUpdate();
}

// A fixed item width decides the count and nColumns is ignored. Counting half the padding per tile
// admits a column that fits only with a tighter gap: width 210, tile 100 and padding 20 give 230 /
// 110 = 2 columns, and SetPos then cuts the gap from 20 to 10.
int CTileLayoutUI::ColumnsFor(int nViewWidth, SIZE szItem, int nColumns, int iChildPadding) {
  if (szItem.cx > 0) {
    const int per = iChildPadding / 2 + static_cast<int>(szItem.cx);
    if (per <= 0) return 1;
    return std::max(1, (iChildPadding + std::max(0, nViewWidth)) / per);
  }
  return std::max(1, nColumns);
}

void CTileLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const RECT view = GetViewRect();
  const SIZE scroll = GetScrollPos();
  const int width = static_cast<int>(view.right - view.left);
  const int padding = std::max(0, m_iChildPadding);
  const int columns = ColumnsFor(width, m_szItem, m_nColumnsSet, padding);
  m_nColumns = columns;

  // Cell width and the gap between columns.
  int cellWidth = 0;
  int gap = padding;
  if (m_szItem.cx > 0) {
    cellWidth = m_szItem.cx;
    if (columns > 1 && columns * cellWidth + (columns - 1) * gap > width)
      gap = std::max(0, (width - columns * cellWidth) / (columns - 1));
  } else {
    // Columns share what the gaps leave: width 320, 3 columns and gap 10 give 300 / 3 = 100.
    cellWidth = std::max(0, (width - (columns - 1) * gap) / columns);
  }

  std::vector<CControlUI*> tiles;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* p = GetItemAt(i);
    if (!p->IsVisible()) continue;
    if (p->IsFloat()) {
      // Floating children are placed by their own index and take no cell.
      SetFloatPos(i);
      continue;
    }
    tiles.push_back(p);
  }

  const SIZE available = {cellWidth, view.bottom - view.top};
  int y = static_cast<int>(view.top - scroll.cy);
  int cxNeeded = 0;
  for (size_t row = 0; row * columns < tiles.size(); ++row) {
    const size_t first = row * columns;
    const size_t last = std::min(tiles.size(), first + columns);
    int rowHeight = m_szItem.cy;
    // Without a fixed height the tallest tile, padding included, sets the row; if that is still 0,
    // cells become square.
    if (rowHeight <= 0) {
      for (size_t i = first; i < last; ++i) {
        const RECT pad = tiles[i]->GetPadding();
        rowHeight = std::max(rowHeight, static_cast<int>(tiles[i]->EstimateSize(available).cy +
                                                         pad.top + pad.bottom));
      }
      if (rowHeight <= 0) rowHeight = cellWidth;
    }
    int x = static_cast<int>(view.left - scroll.cx);
    for (size_t i = first; i < last; ++i) {
      const RECT pad = tiles[i]->GetPadding();
      RECT cell = {x + pad.left, y + pad.top, x + cellWidth - pad.right,
                   y + rowHeight - pad.bottom};
      // Padding larger than the cell collapses it to an empty rectangle instead of an inverted
      // one.
      if (cell.right < cell.left) cell.right = cell.left;
      if (cell.bottom < cell.top) cell.bottom = cell.top;
      tiles[i]->SetPos(cell, false);
      cxNeeded = std::max(cxNeeded, static_cast<int>(x + cellWidth - (view.left - scroll.cx)));
      x += cellWidth + gap;
    }
    y += rowHeight + m_iChildVPadding;
  }
  // Takes off the padding added after the last row and the scroll shift, leaving the pure content
  // height.
  const int cyNeeded =
      tiles.empty() ? 0 : static_cast<int>(y - m_iChildVPadding - (view.top - scroll.cy));
  ProcessScrollBar(view, cxNeeded, cyNeeded);
}

void CTileLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (attr::NameIs(pstrName, _T("itemsize"))) {
    SetItemSize(attr::ParseSize(pstrValue));
  } else if (attr::NameIs(pstrName, _T("columns"))) {
    SetColumns(attr::ParseInt(pstrValue));
  } else if (attr::NameIs(pstrName, _T("ychildpadding"))) {
    SetChildVPadding(attr::ParseInt(pstrValue));
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

}  // namespace DuiLib
