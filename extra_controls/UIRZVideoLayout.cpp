/*
 * Lays out a grid of video tiles and builds those tiles on demand from one markup layout. The
 * layout stays a plain string until InsertVideo first needs it; once the markup has parsed, the
 * builder holds it and later tiles are made from that. SetPos does the arranging: it takes the
 * area inside the insets and scroll bars, settles columns and rows, places the tiles and reports
 * the height they need to the scroll bar. Hidden and floating tiles take no cell. The tile class
 * adds only its own identity to a vertical layout.
 */
#include "extra_controls/UIRZVideoLayout.h"

#include <algorithm>

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

// ---------------------------------------------------------------- tile

CRZVideoItemLayoutUI::CRZVideoItemLayoutUI(const CRZVideoItemLayoutUI& other)
    : CVerticalLayoutUI() {
  CopyContainerSettings(other);
}

CRZVideoItemLayoutUI& CRZVideoItemLayoutUI::operator=(const CRZVideoItemLayoutUI& other) {
  if (this == &other) return *this;
  CopyContainerSettings(other);
  // New settings can change the room a tile asks for, so the parent has to lay out again; the
  // site's assignment updates the site itself instead.
  NeedParentUpdate();
  return *this;
}

CRZVideoItemLayoutUI::CRZVideoItemLayoutUI() = default;

CRZVideoItemLayoutUI::~CRZVideoItemLayoutUI() = default;

LPCTSTR CRZVideoItemLayoutUI::GetClass() const { return L"RZVideoItemLayoutUI"; }

LPVOID CRZVideoItemLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"RZVideoItemLayout") || extra::NameIs(pstrName, L"VerticalLayout"))
    return static_cast<CRZVideoItemLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

// ---------------------------------------------------------------- site

CRZVideoSiteLayoutUI::CRZVideoSiteLayoutUI(const CRZVideoSiteLayoutUI& other) : CTileLayoutUI() {
  CopyContainerSettings(other);
  m_szItem = other.m_szItem;
  m_nColumns = other.m_nColumns;
  m_nColumnsSet = other.m_nColumnsSet;
  m_iChildVPadding = other.m_iChildVPadding;
  m_sItemXML = other.m_sItemXML;
}

CRZVideoSiteLayoutUI& CRZVideoSiteLayoutUI::operator=(const CRZVideoSiteLayoutUI& other) {
  if (this == &other) return *this;
  CopyContainerSettings(other);
  m_szItem = other.m_szItem;
  m_nColumns = other.m_nColumns;
  m_nColumnsSet = other.m_nColumnsSet;
  m_iChildVPadding = other.m_iChildVPadding;
  // Only the text is taken over. If this site has already parsed a layout, m_bItemParsed stays set
  // and InsertVideo goes on building from the earlier markup.
  m_sItemXML = other.m_sItemXML;
  NeedUpdate();
  return *this;
}

CRZVideoSiteLayoutUI::CRZVideoSiteLayoutUI() = default;

CRZVideoSiteLayoutUI::~CRZVideoSiteLayoutUI() = default;

LPCTSTR CRZVideoSiteLayoutUI::GetClass() const { return L"RZVideoSiteLayoutUI"; }

LPVOID CRZVideoSiteLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (extra::NameIs(pstrName, L"RZVideoSiteLayout") || extra::NameIs(pstrName, L"TileLayout"))
    return static_cast<CRZVideoSiteLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

void CRZVideoSiteLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, L"itemxml"))
    SetItemXML(pstrValue);
  else
    CTileLayoutUI::SetAttribute(pstrName, pstrValue);
}

void CRZVideoSiteLayoutUI::SetItemXML(LPCTSTR pstrXML) {
  m_sItemXML = pstrXML != nullptr ? pstrXML : L"";
}

CDuiString CRZVideoSiteLayoutUI::GetItemXML() const { return m_sItemXML; }

CControlUI* CRZVideoSiteLayoutUI::InsertVideo(LPCTSTR pstrName) {
  CControlUI* tile = nullptr;
  if (!m_bItemParsed) {
    // Nothing is marked as parsed here, so a later call can still succeed once SetItemXML has
    // supplied a layout.
    if (m_sItemXML.IsEmpty()) return nullptr;
    tile = m_itemBuilder.Create(m_sItemXML.GetData(), nullptr, nullptr, m_pManager, nullptr);
    // Kept once read, even when this first build made nothing.
    m_bItemParsed = m_itemBuilder.GetMarkup()->IsValid();
  } else {
    // This overload takes no layout: it builds again from the markup the builder already holds.
    tile = m_itemBuilder.Create(nullptr, m_pManager, nullptr);
  }
  if (tile == nullptr) return nullptr;
  // The name is set while the tile is still loose, so it enters the tree already named.
  tile->SetName(pstrName != nullptr ? pstrName : L"");
  // The site takes over the tile only when Add succeeds; after a refusal it still belongs to this
  // method and would leak without the delete.
  if (!Add(tile)) {
    delete tile;
    return nullptr;
  }
  return tile;
}

void CRZVideoSiteLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // Calls the control's SetPos rather than the tile layout's, because the arranging is done below.
  // The area is then read back from m_rcItem.
  CControlUI::SetPos(rc, bNeedInvalidate);
  rc = m_rcItem;
  rc.left += m_rcInset.left;
  rc.top += m_rcInset.top;
  rc.right -= m_rcInset.right;
  rc.bottom -= m_rcInset.bottom;

  if (m_items.GetSize() == 0) {
    ProcessScrollBar(rc, 0, 0);
    return;
  }
  CScrollBarUI* vbar = m_pVerticalScrollBar.get();
  CScrollBarUI* hbar = m_pHorizontalScrollBar.get();
  const bool vbarShown = vbar != nullptr && vbar->IsVisible();
  const bool hbarShown = hbar != nullptr && hbar->IsVisible();
  if (vbarShown) rc.right -= vbar->GetFixedWidth();
  if (hbarShown) rc.bottom -= hbar->GetFixedHeight();
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;

  int columns = std::max(1, m_nColumnsSet);
  // The width of an item decides how many fit: 640 pixels with items of 200 give 3 columns. A
  // width below one item would give 0, so the result is held at 1 or more, which the divisions
  // below rely on.
  if (m_szItem.cx > 0) columns = std::max(1, width / static_cast<int>(m_szItem.cx));
  // The count in effect is kept apart from m_nColumnsSet, so a count derived from the width never
  // overwrites the configured one.
  m_nColumns = columns;
  int cellWidth = width / columns;
  if (hbarShown) cellWidth = (width + hbar->GetScrollRange()) / columns;

  // The tiles that take a cell are counted first, because the row count and the cell width depend
  // on the total.
  int tiles = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* p = ItemAt(i);
    if (!p->IsVisible()) continue;
    if (p->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    ++tiles;
  }
  // Rounds up so that a partly filled last row counts: 7 tiles in 3 columns give (7 + 2) / 3 = 3
  // rows.
  const int rows = (tiles + columns - 1) / columns;
  int rowShare = 0;
  if (rows > 0) rowShare = (height + (hbarShown ? hbar->GetScrollRange() : 0)) / rows;
  // Tiles that fit in one row share the whole width: 2 tiles in 640 pixels get 320 each, although
  // 3 columns would have given them 213.
  if (tiles > 0 && tiles <= columns) cellWidth = width / tiles;

  const int half = m_iChildPadding / 2;
  POINT cursor = {rc.left, rc.top};
  if (hbarShown) cursor.x -= hbar->GetScrollPos();
  if (vbarShown) cursor.y -= vbar->GetScrollPos();
  int rowHeight = 0;
  int needed = 0;
  int placed = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CControlUI* p = ItemAt(i);
    if (!p->IsVisible()) continue;
    if (p->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const RECT pad = p->GetPadding();
    // The height is worked out once, at the first tile of a row, by looking ahead over that row;
    // rowHeight then serves its other tiles unchanged.
    if (placed % columns == 0) {
      // The row is as tall as its tallest tile, and at least its share of the height.
      int tallest = 0;
      int inRow = 0;
      for (int j = i; j < m_items.GetSize() && inRow < columns; ++j) {
        CControlUI* q = ItemAt(j);
        // Skipped here exactly as in the placing loop, so both agree on which tiles make up the
        // row.
        if (!q->IsVisible() || q->IsFloat()) continue;
        const RECT qpad = q->GetPadding();
        const bool edge = inRow == 0 || inRow == columns - 1;
        int available = cellWidth - qpad.left - qpad.right - (edge ? half : m_iChildPadding);
        available = std::max(p->GetMinWidth(), std::min(p->GetMaxWidth(), available));
        SIZE sz = q->EstimateSize(SIZE{available, 9999});
        sz.cx = std::max(p->GetMinWidth(), std::min(p->GetMaxWidth(), static_cast<int>(sz.cx)));
        sz.cy = std::max(p->GetMinHeight(), std::min(p->GetMaxHeight(), static_cast<int>(sz.cy)));
        tallest = std::max(tallest, static_cast<int>(sz.cy + qpad.top + qpad.bottom));
        ++inRow;
      }
      rowHeight = std::max(tallest, rowShare);
    }
    const int column = placed % columns;
    RECT cell;
    cell.left = cursor.x + pad.left + (column == 0 ? 0 : half);
    cell.right = cursor.x + cellWidth - pad.right - (column == columns - 1 ? 0 : half);
    cell.top = cursor.y + pad.top;
    cell.bottom = cell.top + rowHeight;
    const int cellW = cell.right - cell.left;
    const int cellH = cell.bottom - cell.top;
    SIZE sz = p->EstimateSize(SIZE{cellW, cellH});
    // An estimate of 0 means the tile has no size of its own in that direction and fills its cell.
    if (sz.cx == 0) sz.cx = cellW;
    if (sz.cy == 0) sz.cy = cellH;
    // The minimum is applied last, so it wins should a tile's minimum exceed its maximum.
    sz.cx = std::max(p->GetMinWidth(), std::min(p->GetMaxWidth(), static_cast<int>(sz.cx)));
    sz.cy = std::max(p->GetMinHeight(), std::min(p->GetMaxHeight(), static_cast<int>(sz.cy)));
    p->SetPos(RECT{cell.left, cell.top, cell.left + sz.cx, cell.top + sz.cy}, false);
    ++placed;
    if (placed % columns == 0) {
      cursor.x = rc.left - (hbarShown ? hbar->GetScrollPos() : 0);
      cursor.y += m_iChildPadding + sz.cy;
    } else {
      cursor.x += sz.cx;
    }
    // Adding the scroll position back makes the needed height independent of scrolling: a cell
    // ending at 500 with the view scrolled by 100 and rc.top at 0 needs 600.
    needed = cell.bottom - rc.top + (vbarShown ? vbar->GetScrollPos() : 0);
  }
  ProcessScrollBar(rc, 0, needed);
}

}  // namespace DuiLib
