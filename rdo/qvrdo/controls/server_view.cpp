/*
 * Shows server tiles in a grid one page at a time: the tiles all stay children of the view, carry
 * their page number as temp data and are visible only while that page is current. RecountPages
 * turns the height and the column count into a page size and reports a changed page count;
 * AssignPages then numbers the tiles and sets their visibility. RecountPages has to run first,
 * because AssignPages overwrites the page count it compares against.
 */
#include "rdo/qvrdo/controls/server_view.h"

#include <algorithm>

#include "rdo/qvrdo/controls/name_util.h"
#include "rdo/qvrdo/controls/small_controls.h"

namespace DuiLib {

using qvrdo_controls::NameIs;

namespace {

// A descendant by name (the tile is not in a manager's tree yet when it is filled).
CControlUI* FindByName(CControlUI* root, LPCTSTR name) {
  if (root == nullptr) return nullptr;
  if (root->GetName() == name) return root;
  auto* box = static_cast<CContainerUI*>(root->GetInterface(_T("Container")));
  if (box == nullptr) return nullptr;
  for (int i = 0; i < box->GetCount(); ++i) {
    if (CControlUI* found = FindByName(box->GetItemAt(i), name)) return found;
  }
  return nullptr;
}

void SetTextAndTip(CControlUI* control, LPCTSTR text) {
  if (control == nullptr) return;
  control->SetText(text);
  control->SetToolTip(text);
}

}  // namespace

// The add tile is held from the start, so each page gives up one place to it until "addbutton" or
// a removal takes it away. "newbtnattributes" finds the inner button by the name set here.
CServerViewUI::CServerViewUI() {
  m_pAddTile = new CPanelButtonUI();
  auto* button = new CButtonUI();
  button->SetName(_T("ui.panelbtn.new"));
  m_pAddTile->Add(button);
  Add(m_pAddTile);
}

CServerViewUI::~CServerViewUI() = default;

LPCTSTR CServerViewUI::GetClass() const { return _T("ServerView"); }

LPVOID CServerViewUI::GetInterface(LPCTSTR pstrName) {
  if (NameIs(pstrName, _T("ServerView"))) return static_cast<CServerViewUI*>(this);
  return CTileLayoutUI::GetInterface(pstrName);
}

void CServerViewUI::OnChildEvent(CControlUI*, int) {}

// The first layout sets the rectangle from which the page size is worked out; the second places
// the tiles whose visibility AssignPages has just changed.
void CServerViewUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CTileLayoutUI::SetPos(rc, bNeedInvalidate);
  RecountPages();
  AssignPages();
  CTileLayoutUI::SetPos(rc, bNeedInvalidate);
}

void CServerViewUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (NameIs(pstrName, _T("addbutton"))) {
    if (m_pAddTile == nullptr) return;
    if (NameIs(pstrValue, _T("show"))) {
      m_pAddTile->SetVisible(true);
    } else {
      // A hidden add tile that stayed a child would be numbered and shown as a server tile.
      CPanelButtonUI* tile = m_pAddTile;
      // The member is cleared before the base destroys the tile, so no stale pointer is left. Each
      // page then has one more place, hence the new numbering. A later "show" finds no tile and
      // does nothing.
      m_pAddTile = nullptr;
      CTileLayoutUI::Remove(tile);
      AssignPages();
    }
  } else if (NameIs(pstrName, _T("childxml"))) {
    m_sChildXml = pstrValue;
  } else if (NameIs(pstrName, _T("newlayutattributes"))) {
    if (m_pAddTile != nullptr) m_pAddTile->ApplyAttributeList(pstrValue);
  } else if (NameIs(pstrName, _T("newbtnattributes"))) {
    if (m_pAddTile != nullptr) {
      CControlUI* button = FindByName(m_pAddTile, _T("ui.panelbtn.new"));
      if (button != nullptr) button->ApplyAttributeList(pstrValue);
    }
  } else if (NameIs(pstrName, _T("itemattributes"))) {
    m_sItemAttr = pstrValue;
  } else if (NameIs(pstrName, _T("iconattributes"))) {
    m_sIconAttr = pstrValue;
  } else {
    CTileLayoutUI::SetAttribute(pstrName, pstrValue);
  }
}

// The three removal overrides forget the add tile before the base can destroy it; GetTileCount and
// the paging then stop reserving a place for it.
bool CServerViewUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  if (pControl != nullptr && pControl == m_pAddTile) m_pAddTile = nullptr;
  return CTileLayoutUI::Remove(pControl, bDoNotDestroy);
}

bool CServerViewUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (m_pAddTile != nullptr && GetItemAt(iIndex) == m_pAddTile) m_pAddTile = nullptr;
  return CTileLayoutUI::RemoveAt(iIndex, bDoNotDestroy);
}

void CServerViewUI::RemoveAll() {
  m_pAddTile = nullptr;
  CTileLayoutUI::RemoveAll();
}

int CServerViewUI::GetTileCount() const { return GetCount() - (m_pAddTile != nullptr ? 1 : 0); }

CPanelButtonUI* CServerViewUI::AddTile(LPCTSTR userData, LPCTSTR name, LPCTSTR icon, UINT_PTR tag) {
  // The existing tile comes back as it is, without taking over the new name, icon or tag.
  if (CPanelButtonUI* existing = FindTileByUserData(userData)) return existing;
  if (m_sChildXml.IsEmpty()) return nullptr;
  CDialogBuilder builder;
  CControlUI* root = builder.Create(STRINGorID(m_sChildXml.GetData()), NULL, NULL, m_pManager);
  if (root == nullptr) return nullptr;

  auto* tile = new CPanelButtonUI();
  if (!m_sItemAttr.IsEmpty()) tile->ApplyAttributeList(m_sItemAttr);
  tile->SetUserData(userData);
  tile->SetTag(tag);
  tile->Add(root);
  auto* iconLabel = new CLabelUI();
  if (!m_sIconAttr.IsEmpty()) iconLabel->ApplyAttributeList(m_sIconAttr);
  iconLabel->SetBkImage(icon);
  iconLabel->SetName(_T("ui.panel.icon"));
  tile->Add(iconLabel);
  // The tile shows this part only while hovered, and a release over it does not count as a click
  // on the tile.
  tile->SetHotChild(FindByName(root, _T("ui.hLayout.edit.delect")));
  // Index 0 keeps the add tile last. The other tiles move back by one, which can push the last
  // tile of a page onto the next page, so AssignPages has to follow.
  AddAt(tile, 0);

  SetTextAndTip(FindByName(root, _T("ui.label.servername")), name);
  SetTextAndTip(FindByName(root, _T("ui.label.serverip.port")), userData);
  SetTextAndTip(FindByName(root, _T("ui.hlayout.label.servername")), name);
  CControlUI* edit = FindByName(root, _T("ui.btn.editserver"));
  CControlUI* del = FindByName(root, _T("ui.btn.deleteserver"));
  if (edit != nullptr && del != nullptr) {
    edit->SetTag(tag);
    del->SetTag(tag);
  }
  AssignPages();
  return tile;
}

void CServerViewUI::UpdateTile(LPCTSTR userData, LPCTSTR name, LPCTSTR icon, UINT_PTR tag) {
  CPanelButtonUI* tile = FindTileByTag(tag);
  if (tile == nullptr) return;
  if (userData != nullptr) {
    tile->SetUserData(userData);
    CControlUI* address = FindByName(tile, _T("ui.label.serverip.port"));
    if (address == nullptr) return;
    SetTextAndTip(address, userData);
  }
  if (name != nullptr) {
    SetTextAndTip(FindByName(tile, _T("ui.label.servername")), name);
    SetTextAndTip(FindByName(tile, _T("ui.hlayout.label.servername")), name);
  }
  if (icon != nullptr) {
    CControlUI* iconLabel = FindByName(tile, _T("ui.panel.icon"));
    if (iconLabel != nullptr) iconLabel->SetBkImage(icon);
  }
}

void CServerViewUI::RemoveTileByTag(UINT_PTR tag) {
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (child == m_pAddTile || child->GetTag() != tag) continue;
    RemoveAt(i);
    break;
  }
  RecountPages();
  AssignPages();
}

CPanelButtonUI* CServerViewUI::FindTileByTag(UINT_PTR tag) const {
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (child != m_pAddTile && child->GetTag() == tag)
      return static_cast<CPanelButtonUI*>(child->GetInterface(_T("PanelButton")));
  }
  return nullptr;
}

CPanelButtonUI* CServerViewUI::FindTileByUserData(LPCTSTR userData) const {
  if (userData == nullptr) return nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (child != m_pAddTile && child->GetUserData() == userData)
      return static_cast<CPanelButtonUI*>(child->GetInterface(_T("PanelButton")));
  }
  return nullptr;
}

void CServerViewUI::SetCurrentPage(int page) {
  if (page == m_nCurPage || page < 1 || page > m_nPageCount) return;
  m_nCurPage = page;
  AssignPages();
}

// Whole rows are counted before the columns are applied: height 500, items of 100, a gap of 10 and
// 3 columns give 500 / 110 = 4 rows, so 12 tiles. Multiplying first would give 13.
int CServerViewUI::PageSizeFor(int height, int itemHeight, int rowGap, int columns) {
  const int row = itemHeight + rowGap;
  if (row <= 0) return 1;
  return std::max(1, height / row * std::max(1, columns));
}

// A page is opened only when a tile needs it, so a full last page is not followed by an empty one,
// and zero tiles still make one page. 12 tiles with page size 6 take 2 pages, but 3 with the add
// tile, which leaves 5 places on each.
int CServerViewUI::PageCountFor(int n, int pageSize, bool addTile) {
  const int perPage = pageSize - (addTile ? 1 : 0);
  int pages = 1;
  int onPage = 0;
  for (int i = 0; i < n; ++i) {
    if (onPage >= perPage) {
      ++pages;
      onPage = 0;
    }
    ++onPage;
  }
  return pages;
}

void CServerViewUI::RecountPages() {
  // A fixed height, when set, takes precedence over the height of the last layout.
  int height = GetFixedHeight();
  if (height == 0) height = m_rcItem.bottom - m_rcItem.top;
  m_nPageSize = PageSizeFor(height, m_szItem.cy, m_iChildVPadding, m_nColumns);
  const int count = PageCountFor(GetTileCount(), m_nPageSize, m_pAddTile != nullptr);
  if (count == m_nPageCount) return;
  m_nPageCount = count;
  if (m_nCurPage > m_nPageCount) m_nCurPage = 1;
  // Sent after both members are updated, so a handler reads the new count and a page that exists.
  if (m_pManager != nullptr) m_pManager->SendNotify(this, _T("pagenumchange"));
}

void CServerViewUI::AssignPages() {
  const int n = GetTileCount();
  const int perPage = m_nPageSize - (m_pAddTile != nullptr ? 1 : 0);
  int page = 1;
  int onPage = 0;
  // Relies on the add tile being the last child: the first n children are then exactly the server
  // tiles.
  for (int i = 0; i < n; ++i) {
    CControlUI* tile = GetItemAt(i);
    if (tile == nullptr || tile == m_pAddTile) continue;
    if (onPage >= perPage) {
      ++page;
      onPage = 0;
    }
    ++onPage;
    tile->SetTempData(static_cast<UINT_PTR>(page));
  }
  m_nPageCount = page;
  if (m_nCurPage > m_nPageCount) m_nCurPage = 1;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (child == m_pAddTile)
      child->SetVisible(true);
    else
      child->SetVisible(static_cast<int>(child->GetTempData()) == m_nCurPage);
  }
}

}  // namespace DuiLib
