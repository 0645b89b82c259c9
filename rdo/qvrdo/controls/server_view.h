// CServerViewUI: the server tiles in a grid cut into pages as large as fit into the view's
// height; only the current page's tiles show. Each tile is a CPanelButtonUI built from the
// child layout ("childxml") and tagged with the caller's number (the server id). An optional
// add tile closes every page. A changed page count sends "pagenumchange". UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class CPanelButtonUI;

class CServerViewUI : public CTileLayoutUI {
 public:
  CServerViewUI();
  ~CServerViewUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // The tiles' child events stop here.
  void OnChildEvent(CControlUI* pSender, int nCode) override;
  // Lays out, recounts the pages, shows the current one and lays out its tiles.
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  // "addbutton" ("show", else the add tile goes), "childxml", "newlayutattributes",
  // "newbtnattributes", "itemattributes", "iconattributes"; others go to the tile layout.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  // A new tile in front of all others; the existing tile when one has the same user data;
  // null without a child layout or when it cannot be built.
  CPanelButtonUI* AddTile(LPCTSTR userData, LPCTSTR name, LPCTSTR icon, UINT_PTR tag);
  // Null arguments leave that part as it is.
  void UpdateTile(LPCTSTR userData, LPCTSTR name, LPCTSTR icon, UINT_PTR tag);
  void RemoveTileByTag(UINT_PTR tag);
  CPanelButtonUI* FindTileByTag(UINT_PTR tag) const;
  CPanelButtonUI* FindTileByUserData(LPCTSTR userData) const;
  // A page from 1 to the page count that differs from the current one.
  void SetCurrentPage(int page);
  // Page size and count from the height; sends "pagenumchange" when the count changed (the
  // current page falls back to 1 when it is gone).
  void RecountPages();
  // Numbers the tiles by page and shows those of the current page.
  void AssignPages();

  int GetCurrentPage() const { return m_nCurPage; }
  int GetPageCount() const { return m_nPageCount; }
  int GetPageSize() const { return m_nPageSize; }
  CPanelButtonUI* GetAddTile() const { return m_pAddTile; }
  int GetTileCount() const;

  void SetItemAttributes(LPCTSTR pstrList) { m_sItemAttr = pstrList; }
  LPCTSTR GetItemAttributes() const { return m_sItemAttr; }
  void SetIconAttributes(LPCTSTR pstrList) { m_sIconAttr = pstrList; }
  LPCTSTR GetIconAttributes() const { return m_sIconAttr; }

  // Tiles per page for a height: height / (item height + row gap) * columns, at least 1.
  static int PageSizeFor(int height, int itemHeight, int rowGap, int columns);
  // Pages for n tiles with the page size (the add tile, when held, takes a place on each).
  static int PageCountFor(int n, int pageSize, bool addTile);

 private:
  int m_nCurPage = 1;
  int m_nPageCount = 1;
  int m_nPageSize = 6;
  CDuiString m_sItemAttr;
  CDuiString m_sIconAttr;
  CDuiString m_sChildXml;
  CPanelButtonUI* m_pAddTile = nullptr;  // a child of the view while held
};

}  // namespace DuiLib
