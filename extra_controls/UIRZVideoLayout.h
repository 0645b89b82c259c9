// The video wall: CRZVideoSiteLayoutUI ("RZVideoSiteLayout") builds video tiles from a tile
// layout ("itemxml": a layout name or XML text, parsed on the first InsertVideo and reused)
// and arranges them in a grid that fills its area: the column count follows "itemsize"'s
// width (else "columns"), a single short row spreads over the whole width, and rows share the
// height. CRZVideoItemLayoutUI ("RZVideoItemLayout") is the tile: a vertical layout that marks
// itself as a video item. UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class UILIB_API CRZVideoItemLayoutUI : public CVerticalLayoutUI {
 public:
  CRZVideoItemLayoutUI();
  // Copies the settings; the copy has no children.
  CRZVideoItemLayoutUI(const CRZVideoItemLayoutUI& other);
  CRZVideoItemLayoutUI& operator=(const CRZVideoItemLayoutUI& other);
  ~CRZVideoItemLayoutUI() override;

  LPCTSTR GetClass() const override;  // "RZVideoItemLayoutUI"
  // "RZVideoItemLayout" and "VerticalLayout"; others as the container.
  LPVOID GetInterface(LPCTSTR pstrName) override;
};

class UILIB_API CRZVideoSiteLayoutUI : public CTileLayoutUI {
 public:
  CRZVideoSiteLayoutUI();
  // Copies the settings and the item layout's name; the copy parses the layout itself when it
  // first needs it and has no tiles.
  CRZVideoSiteLayoutUI(const CRZVideoSiteLayoutUI& other);
  CRZVideoSiteLayoutUI& operator=(const CRZVideoSiteLayoutUI& other);
  ~CRZVideoSiteLayoutUI() override;

  LPCTSTR GetClass() const override;  // "RZVideoSiteLayoutUI"
  // "RZVideoSiteLayout" and "TileLayout"; others as the container.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  void SetItemXML(LPCTSTR pstrXML);
  CDuiString GetItemXML() const;
  // Builds one tile from the item layout, names it and appends it; null (nothing added) when
  // no tile could be built. The layout is read once: later calls reuse it even when the item
  // layout's name changed since.
  CControlUI* InsertVideo(LPCTSTR pstrName);

 private:
  CDialogBuilder m_itemBuilder;
  bool m_bItemParsed = false;
  CDuiString m_sItemXML;
};

}  // namespace DuiLib
