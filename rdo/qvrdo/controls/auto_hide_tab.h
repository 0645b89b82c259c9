// CAutoHideTabUI: the session tab strip. Tab items sit in a row; those that do not fit move
// into a drop-down list at the end of the row and come back when there is room. The strip also
// carries the new-tab option that shows the home page. UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class CAutoHideTabUI : public CHorizontalLayoutUI {
 public:
  static constexpr int kDefaultMinItemWidth = 100;
  static constexpr int kMaxItemWidth = 165;

  CAutoHideTabUI();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  // Kinds 3 (an option was activated: show its page, or "newserver" for the new-tab option
  // while its page shows) and 31 (an item was picked in the drop-down: back into the row).
  void OnChildEvent(CControlUI* pSender, int nCode) override;

  // The tab layout whose pages the items show (borrowed); the strip does nothing without it.
  void SetTabLayout(CTabLayoutUI* pLayout) { m_pTabLayout = pLayout; }
  CTabLayoutUI* GetTabLayout() const { return m_pTabLayout; }
  COptionUI* GetNewTabOption() const { return m_pNewTab; }
  CComboUI* GetHideCombo() const { return m_pCombo; }

  // A new item at the front of the row, selected; nothing when the key exists (row or
  // drop-down). firstPage goes to the item's tag, secondPage to its option's tag.
  void AddTabItem(LPCTSTR key, LPCTSTR text, LPCTSTR icon, CControlUI* firstPage,
                  CControlUI* secondPage);
  void RemoveTabItem(LPCTSTR key);
  // False when no item has the key; an item in the drop-down comes back into the row first.
  bool SelectTabItem(LPCTSTR key);
  // Null leaves that part as it is.
  void SetTabItemInfo(LPCTSTR key, LPCTSTR text, LPCTSTR icon);
  // The row's item with that user data (exact), else the drop-down element, else null.
  CControlUI* FindTabItem(LPCTSTR key) const;

  LPCTSTR GetTabItemAttributes() const { return m_sTabItemAttr; }
  LPCTSTR GetTabItemIconAttributes() const { return m_sTabItemIconAttr; }
  LPCTSTR GetTabItemCloseAttributes() const { return m_sTabItemCloseAttr; }

  int GetTabItemCount() const;  // in the row
  int GetHiddenItemCount() const;
  CControlUI* GetTabItemAt(int iIndex) const;  // row item, null outside
  int GetCapacity() const { return m_nCapacity; }
  int GetItemWidth() const { return m_nItemWidth; }
  int GetMinItemWidth() const { return m_nMinItemWidth; }

  // The width rule: n < 1 gives the maximum; else (W - 2P - Wn - Wc) / n - P clamped to
  // [minimum, maximum] (W the strip's width, P the child padding, Wn and Wc the widths of the
  // new-tab option and the combo).
  static int ItemWidthFor(int width, int padding, int newTabWidth, int comboWidth, int n,
                          int minWidth, int maxWidth);
  // (W - 2P - Wn - Wc) / (item width + P), never below 0.
  static int CapacityFor(int width, int padding, int newTabWidth, int comboWidth, int itemWidth);

 private:
  struct ItemData {
    CDuiString key, text, icon;
    CControlUI* firstPage = nullptr;
    CControlUI* secondPage = nullptr;
  };

  int StripWidth() const;
  int ComputeItemWidth(int n) const;
  int ComputeCapacity() const;
  void Rebalance();
  // Moves row items (last first, never the selected one) into the drop-down while the row
  // holds more than the capacity.
  void MoveOverflowToDropDown();
  CControlUI* CreateTabItem(const ItemData& data, bool append);
  CControlUI* CreateDropItem(const ItemData& data);
  ItemData RowItemData(CControlUI* item) const;
  ItemData DropItemData(CControlUI* element) const;
  void MoveToDropDown(CControlUI* item);
  CControlUI* MoveToRow(CControlUI* element);
  COptionUI* OptionOf(CControlUI* item) const;
  int FindRowIndex(LPCTSTR key) const;
  int FindDropIndex(LPCTSTR key) const;
  void ActivateOption(COptionUI* option);
  bool OnCloseNotify(void* param);
  void UpdateComboVisibility();

  CDuiString m_sTabItemAttr;
  CDuiString m_sTabItemIconAttr;
  CDuiString m_sTabItemCloseAttr;
  CTabLayoutUI* m_pTabLayout = nullptr;  // borrowed
  COptionUI* m_pNewTab = nullptr;        // a child of the strip
  CComboUI* m_pCombo = nullptr;          // a child of the strip
  int m_nCapacity = 0;
  int m_nMinItemWidth = kDefaultMinItemWidth;
  int m_nMaxItemWidth = kMaxItemWidth;
  int m_nItemWidth = kMaxItemWidth;
};

}  // namespace DuiLib
