/*
 * Keeps a row of tabs within the strip's width and moves what does not fit into a combo at its
 * end. A tab exists either as a row item or as a drop-down element. These are different controls,
 * so a move copies the tab's data out, removes the old control and builds the other kind. SetPos
 * sets the widths, lets the base class lay out, then works out the capacity and rebalances. Adding
 * and selecting show the tab's page first and push out the overflow afterwards. The controls' user
 * data, texts and tags are the only store of keys, titles and page pointers.
 */
#include "rdo/qvrdo/controls/auto_hide_tab.h"

#include <algorithm>

#include "rdo/qvrdo/controls/name_util.h"
#include "rdo/qvrdo/controls/small_controls.h"

namespace DuiLib {

using qvrdo_controls::NameIs;

namespace {

constexpr LPCTSTR kNewTabName = _T("ui.autohidetab.option.newtab");
constexpr LPCTSTR kComboName = _T("ui.autohidetab.combo.hide");
// Also the name of the text label in a drop-down element, so OptionOf checks the control's type as
// well as its name.
constexpr LPCTSTR kItemOptionName = _T("ui.autohidetabitem.option");
constexpr LPCTSTR kItemIconName = _T("ui.autohidetabitem.icon");
constexpr LPCTSTR kDropLayoutName = _T("ui.autohidetabitem.hlayout");
constexpr LPCTSTR kDropCloseName = _T("ui.combo.item.close");
// The new-tab option and the row's options share this group, so selecting one clears the others.
constexpr LPCTSTR kGroup = _T("switch");
// Distance from an item's right edge to the left edge of its close button: an item 139 wide has
// the button at x = 115.
constexpr int kCloseFromRight = 24;

// Tags are plain integers, so page pointers are cast in and out. The strip does not delete the
// pages; a page must outlive the tab that points to it.
CControlUI* PagePointer(UINT_PTR tag) { return reinterpret_cast<CControlUI*>(tag); }
UINT_PTR PageTag(CControlUI* page) { return reinterpret_cast<UINT_PTR>(page); }

}  // namespace

// The two fixed children are added once and stay last: tab items are inserted before them.
// GetTabItemCount and the row indexes depend on that order.
CAutoHideTabUI::CAutoHideTabUI() {
  m_pNewTab = new COptionUI();
  m_pNewTab->SetName(kNewTabName);
  m_pNewTab->SetGroup(kGroup);
  m_pNewTab->Selected(true, false);
  m_pCombo = new CComboUI();
  m_pCombo->SetName(kComboName);
  m_pCombo->SetVisible(false);
  Add(m_pNewTab);
  Add(m_pCombo);
}

LPCTSTR CAutoHideTabUI::GetClass() const { return _T("AutoHideTab"); }

LPVOID CAutoHideTabUI::GetInterface(LPCTSTR pstrName) {
  if (NameIs(pstrName, _T("AutoHideTab"))) return static_cast<CAutoHideTabUI*>(this);
  // Denies being a horizontal layout although it derives from one, and the call below skips that
  // base class too. Code that asks by interface sees a plain container.
  if (NameIs(pstrName, _T("HorizontalLayout"))) return nullptr;
  return CContainerUI::GetInterface(pstrName);
}

void CAutoHideTabUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (NameIs(pstrName, _T("newtabattribute"))) {
    m_pNewTab->ApplyAttributeList(pstrValue);
  } else if (NameIs(pstrName, _T("hidetabattribute"))) {
    m_pCombo->ApplyAttributeList(pstrValue);
  } else if (NameIs(pstrName, _T("tabitemattribute"))) {
    // The item attribute lists are only stored here. They apply to items built later, which
    // includes a tab rebuilt by a move between row and drop-down.
    m_sTabItemAttr = pstrValue;
  } else if (NameIs(pstrName, _T("tabitemiconattribute"))) {
    m_sTabItemIconAttr = pstrValue;
  } else if (NameIs(pstrName, _T("tabitemcloseattribute"))) {
    m_sTabItemCloseAttr = pstrValue;
  } else if (NameIs(pstrName, _T("itemwidth"))) {
    // Sets the minimum width only; the maximum keeps its default.
    m_nMinItemWidth = qvrdo_controls::ToInt(pstrValue);
  }
  // Names handled above reach the base class as well.
  CHorizontalLayoutUI::SetAttribute(pstrName, pstrValue);
}

// ---------------------------------------------------------------- sizes

int CAutoHideTabUI::ItemWidthFor(int width, int padding, int newTabWidth, int comboWidth, int n,
                                 int minWidth, int maxWidth) {
  if (n < 1) return maxWidth;
  // Every item pays for its own padding, and the division rounds down. With width 800, padding 5,
  // new-tab 40 and combo 30, 720 is left: five items get 720 / 5 - 5 = 139, while eight would get
  // 85 and are raised to a minimum of 100.
  int w = (width - 2 * padding - newTabWidth - comboWidth) / n - padding;
  return std::max(minWidth, std::min(maxWidth, w));
}

int CAutoHideTabUI::CapacityFor(int width, int padding, int newTabWidth, int comboWidth,
                                int itemWidth) {
  const int per = itemWidth + padding;
  // Guards the division below. Continuing the example above, 720 / (139 + 5) gives room for all
  // five items, but at the minimum width of 100 only 720 / 105 = 6 of eight fit and two must move
  // out.
  if (per <= 0) return 0;
  return std::max(0, (width - 2 * padding - newTabWidth - comboWidth) / per);
}

int CAutoHideTabUI::StripWidth() const {
  // Before the first layout the rectangle may still be empty; the fixed width then stands in for
  // it.
  return std::max(GetFixedWidth(), static_cast<int>(m_rcItem.right - m_rcItem.left));
}

int CAutoHideTabUI::ComputeItemWidth(int n) const {
  if (n < 1) return m_nMaxItemWidth;
  if (m_pNewTab == nullptr || m_pCombo == nullptr) return m_nMinItemWidth;
  return ItemWidthFor(StripWidth(), m_iChildPadding, m_pNewTab->GetFixedWidth(),
                      m_pCombo->GetFixedWidth(), n, m_nMinItemWidth, m_nMaxItemWidth);
}

int CAutoHideTabUI::ComputeCapacity() const {
  if (m_pNewTab == nullptr || m_pCombo == nullptr) return 0;
  return CapacityFor(StripWidth(), m_iChildPadding, m_pNewTab->GetFixedWidth(),
                     m_pCombo->GetFixedWidth(), m_nItemWidth);
}

// Leaves out the new-tab option and the combo. Tab items come first, so row index i is also child
// index i of the strip.
int CAutoHideTabUI::GetTabItemCount() const { return std::max(0, GetCount() - 2); }

int CAutoHideTabUI::GetHiddenItemCount() const { return m_pCombo->GetCount(); }

CControlUI* CAutoHideTabUI::GetTabItemAt(int iIndex) const {
  if (iIndex < 0 || iIndex >= GetTabItemCount()) return nullptr;
  return GetItemAt(iIndex);
}

void CAutoHideTabUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // The width rule reads the strip's width: take the new one first.
  m_rcItem.left = rc.left;
  m_rcItem.right = rc.right;
  m_nItemWidth = ComputeItemWidth(GetTabItemCount());
  for (int i = 0; i < GetTabItemCount(); ++i) {
    auto* item = static_cast<CContainerUI*>(GetItemAt(i));
    if (item->GetFixedWidth() != m_nItemWidth) item->SetFixedWidth(m_nItemWidth);
    // Searches from the end because CreateTabItem adds the close button last; the option, itself a
    // kind of button, must not be moved. The button floats, so the layout would not shift it when
    // the item's width changes.
    for (int j = item->GetCount() - 1; j >= 0; --j) {
      CControlUI* child = item->GetItemAt(j);
      if (child->GetInterface(_T("Button")) == nullptr) continue;
      SIZE xy = child->GetFixedXY();
      if (xy.cx != m_nItemWidth - kCloseFromRight) {
        xy.cx = m_nItemWidth - kCloseFromRight;
        child->SetFixedXY(xy);
      }
      break;
    }
  }
  CHorizontalLayoutUI::SetPos(rc, bNeedInvalidate);
  // Rebalancing comes after the base layout and uses the width just given to the items. It can add
  // and remove children, so it must not run inside the loop above.
  m_nCapacity = ComputeCapacity();
  Rebalance();
}

// ---------------------------------------------------------------- items

COptionUI* CAutoHideTabUI::OptionOf(CControlUI* item) const {
  // Gives null for a drop-down element, whose only direct child is a layout. Callers must allow
  // for null.
  auto* box =
      item != nullptr ? static_cast<CContainerUI*>(item->GetInterface(_T("Container"))) : nullptr;
  if (box == nullptr) return nullptr;
  for (int i = 0; i < box->GetCount(); ++i) {
    CControlUI* c = box->GetItemAt(i);
    if (c->GetName() == kItemOptionName && c->GetInterface(_T("Option")) != nullptr)
      return static_cast<COptionUI*>(c->GetInterface(_T("Option")));
  }
  return nullptr;
}

int CAutoHideTabUI::FindRowIndex(LPCTSTR key) const {
  for (int i = 0; i < GetTabItemCount(); ++i) {
    // Compares the text, not the pointer, and is case-sensitive.
    if (GetItemAt(i)->GetUserData() == key) return i;
  }
  return -1;
}

int CAutoHideTabUI::FindDropIndex(LPCTSTR key) const {
  for (int i = 0; i < m_pCombo->GetCount(); ++i) {
    if (m_pCombo->GetItemAt(i)->GetUserData() == key) return i;
  }
  return -1;
}

// The returned control is valid only until the tab moves, because a move builds a new control for
// the same key.
CControlUI* CAutoHideTabUI::FindTabItem(LPCTSTR key) const {
  if (key == nullptr) return nullptr;
  int i = FindRowIndex(key);
  if (i >= 0) return GetItemAt(i);
  i = FindDropIndex(key);
  return i >= 0 ? m_pCombo->GetItemAt(i) : nullptr;
}

// Builds the row form of a tab: the item holds the key and first page, the option holds the title,
// second page and icon string. RowItemData reads them back from the same places, so the two must
// change together. It also overwrites m_nItemWidth and m_nCapacity. Items already in the row keep
// their old width until the next SetPos.
CControlUI* CAutoHideTabUI::CreateTabItem(const ItemData& data, bool append) {
  // Room is reckoned for one more item.
  m_nItemWidth = ComputeItemWidth(GetTabItemCount() + 1);
  m_nCapacity = ComputeCapacity();

  auto* item = new CHorizontalLayoutUI();
  item->SetUserData(data.key);
  item->SetTag(PageTag(data.firstPage));
  item->SetFixedWidth(m_nItemWidth);

  auto* option = new COptionUI();
  option->SetName(kItemOptionName);
  option->SetGroup(kGroup);
  option->SetText(data.text);
  option->SetToolTip(data.text);
  option->SetTag(PageTag(data.secondPage));
  option->SetUserData(data.icon);
  if (!m_sTabItemAttr.IsEmpty()) option->ApplyAttributeList(m_sTabItemAttr);
  item->Add(option);

  auto* icon = new CLabelUI();
  icon->SetName(kItemIconName);
  if (!m_sTabItemIconAttr.IsEmpty()) icon->ApplyAttributeList(m_sTabItemIconAttr);
  // Set after the attribute list, so the tab's own icon wins over any image named there.
  icon->SetBkImage(data.icon);
  item->Add(icon);

  auto* close = new CButtonUI();
  if (!m_sTabItemCloseAttr.IsEmpty()) close->ApplyAttributeList(m_sTabItemCloseAttr);
  close->SetTag(reinterpret_cast<UINT_PTR>(item));
  close->SetFloat(true);
  // Only x is fixed here; y stays as the attribute list set it.
  close->SetFixedXY(SIZE{m_nItemWidth - kCloseFromRight, close->GetFixedXY().cy});
  close->OnNotify += MakeDelegate(this, &CAutoHideTabUI::OnCloseNotify);
  item->Add(close);

  if (append)
    AddAt(item, GetTabItemCount());
  else
    AddAt(item, 0);
  return item;
}

// Builds the drop-down form: the element holds the key and first page, the inner layout holds the
// title as user data, the icon string as text and the second page as tag. DropItemData reads these
// back, and SetTabItemInfo relies on the icon being the layout's child 0 and the label child 1.
CControlUI* CAutoHideTabUI::CreateDropItem(const ItemData& data) {
  auto* element = new CListHotContainerElementUI();
  element->SetFixedHeight(32);
  element->SetUserData(data.key);
  element->SetTag(PageTag(data.firstPage));
  element->SetHotChildName(kDropCloseName);

  auto* layout = new CHorizontalLayoutUI();
  layout->SetName(kDropLayoutName);
  layout->SetTag(PageTag(data.secondPage));
  layout->SetUserData(data.text);
  layout->SetText(data.icon);
  element->Add(layout);

  auto* icon = new CLabelUI();
  icon->SetName(kItemIconName);
  icon->SetFixedWidth(16);
  icon->SetFixedHeight(16);
  if (!m_sTabItemIconAttr.IsEmpty()) icon->ApplyAttributeList(m_sTabItemIconAttr);
  icon->SetBkImage(data.icon);
  layout->Add(icon);

  auto* text = new CLabelUI();
  text->SetName(kItemOptionName);
  text->SetText(data.text);
  text->SetToolTip(data.text);
  if (!m_sTabItemAttr.IsEmpty()) text->ApplyAttributeList(m_sTabItemAttr);
  layout->Add(text);

  auto* close = new CButtonUI();
  close->SetName(kDropCloseName);
  if (!m_sTabItemCloseAttr.IsEmpty()) close->ApplyAttributeList(m_sTabItemCloseAttr);
  close->SetFloat(true);
  close->SetAttribute(_T("pos"), _T("124,8,0,0"));
  close->SetTag(reinterpret_cast<UINT_PTR>(element));
  // Starts hidden; the element knows this button by the name passed to SetHotChildName, so both
  // must use the same constant.
  close->SetVisible(false);
  close->SetKeyboardEnabled(false);
  close->OnNotify += MakeDelegate(this, &CAutoHideTabUI::OnCloseNotify);
  layout->Add(close);
  return element;
}

CAutoHideTabUI::ItemData CAutoHideTabUI::RowItemData(CControlUI* item) const {
  ItemData data;
  data.key = item->GetUserData();
  data.firstPage = PagePointer(item->GetTag());
  if (COptionUI* option = OptionOf(item)) {
    data.text = option->GetText();
    data.icon = option->GetUserData();
    data.secondPage = PagePointer(option->GetTag());
  }
  return data;
}

CAutoHideTabUI::ItemData CAutoHideTabUI::DropItemData(CControlUI* element) const {
  ItemData data;
  data.key = element->GetUserData();
  data.firstPage = PagePointer(element->GetTag());
  auto* box = static_cast<CContainerUI*>(element->GetInterface(_T("Container")));
  CControlUI* layout = box != nullptr ? box->GetItemAt(0) : nullptr;
  if (layout != nullptr) {
    data.text = layout->GetUserData();
    data.icon = layout->GetText();
    data.secondPage = PagePointer(layout->GetTag());
  }
  return data;
}

// The data is copied before Remove, after which the old item must not be used. Inserting at the
// top keeps the order: with A B C D E and room for three, E goes first, then D above it, leaving
// D, E in the list.
void CAutoHideTabUI::MoveToDropDown(CControlUI* item) {
  ItemData data = RowItemData(item);
  Remove(item);
  m_pCombo->AddAt(CreateDropItem(data), 0);
  m_pCombo->SetVisible(true);
}

CControlUI* CAutoHideTabUI::MoveToRow(CControlUI* element) {
  ItemData data = DropItemData(element);
  m_pCombo->Remove(element);
  return CreateTabItem(data, true);
}

void CAutoHideTabUI::UpdateComboVisibility() {
  const bool show = m_pCombo->GetCount() > 0;
  if (m_pCombo->IsVisible() != show) m_pCombo->SetVisible(show);
}

void CAutoHideTabUI::MoveOverflowToDropDown() {
  // The item whose page shows stays in the row: it was just added or picked from the
  // drop-down, and would otherwise go straight back (it is the last one after a pick).
  CControlUI* shown =
      m_pTabLayout != nullptr ? m_pTabLayout->GetItemAt(m_pTabLayout->GetCurSel()) : nullptr;
  int i = GetTabItemCount() - 1;
  // Stops at the row's front even if the row is still too long, as happens when the capacity is 0
  // and the one item left is showing. Without a tab layout no item is exempt.
  while (GetTabItemCount() > m_nCapacity && i >= 0) {
    CControlUI* item = GetItemAt(i);
    COptionUI* option = OptionOf(item);
    const bool showing =
        shown != nullptr && option != nullptr && PagePointer(option->GetTag()) == shown;
    if (!showing) MoveToDropDown(item);
    --i;
  }
  UpdateComboVisibility();
}

void CAutoHideTabUI::Rebalance() {
  const int a = GetTabItemCount();
  // Copied because each MoveToRow overwrites m_nCapacity through CreateTabItem. With 3 items and
  // room for 5, at most two come back, taken from the top of the list.
  const int c = m_nCapacity;
  if (a > c) {
    MoveOverflowToDropDown();
  } else if (a < c) {
    for (int moved = 0; moved < c - a && m_pCombo->GetCount() > 0; ++moved)
      MoveToRow(m_pCombo->GetItemAt(0));
    if (!m_pNewTab->IsSelected() && GetTabItemCount() > 0) {
      bool any = false;
      for (int i = 0; i < GetTabItemCount() && !any; ++i) {
        COptionUI* option = OptionOf(GetItemAt(i));
        any = option != nullptr && option->IsSelected();
      }
      if (!any) {
        // Only marks the option as selected; the page on show does not change, since OnChildEvent
        // is not called.
        if (COptionUI* first = OptionOf(GetItemAt(0))) first->Selected(true, false);
      }
    }
  }
  UpdateComboVisibility();
}

void CAutoHideTabUI::ActivateOption(COptionUI* option) {
  if (option == nullptr) return;
  option->Selected(true, false);
  // Called directly because the option was selected with its event switched off; this is what
  // switches the page.
  OnChildEvent(option, UICHILDEVENT_ACTIVATE);
}

void CAutoHideTabUI::AddTabItem(LPCTSTR key, LPCTSTR text, LPCTSTR icon, CControlUI* firstPage,
                                CControlUI* secondPage) {
  if (key == nullptr || FindTabItem(key) != nullptr) return;
  ItemData data;
  data.key = key;
  data.text = text;
  data.icon = icon;
  data.firstPage = firstPage;
  data.secondPage = secondPage;
  CControlUI* item = CreateTabItem(data, false);
  // Must precede the overflow step, which spares the item whose page is showing.
  ActivateOption(OptionOf(item));
  if (GetTabItemCount() > m_nCapacity) MoveOverflowToDropDown();
}

void CAutoHideTabUI::RemoveTabItem(LPCTSTR key) {
  if (key == nullptr) return;
  int drop = FindDropIndex(key);
  if (drop >= 0) {
    // Removing a tab from the drop-down leaves the selection and the page alone.
    m_pCombo->RemoveAt(drop);
    UpdateComboVisibility();
    return;
  }
  int row = FindRowIndex(key);
  if (row < 0) return;
  Remove(GetItemAt(row));
  // One tab left the row, so one may return. After that the first tab is activated, whichever one
  // was removed.
  if (m_pCombo->GetCount() > 0) MoveToRow(m_pCombo->GetItemAt(0));
  UpdateComboVisibility();
  if (GetTabItemCount() > 0) {
    ActivateOption(OptionOf(GetItemAt(0)));
    return;
  }
  m_pNewTab->Selected(true, false);
  CControlUI* home = PagePointer(m_pNewTab->GetTag());
  bool shown = m_pTabLayout != nullptr &&
               m_pTabLayout->GetItemAt(m_pTabLayout->GetCurSel()) == home && home != nullptr;
  // Skipped when the home page already shows, because activating the new-tab option then would
  // send "newserver" instead of switching pages.
  if (!shown) OnChildEvent(m_pNewTab, UICHILDEVENT_ACTIVATE);
}

bool CAutoHideTabUI::SelectTabItem(LPCTSTR key) {
  if (key == nullptr) return false;
  CControlUI* item = nullptr;
  int drop = FindDropIndex(key);
  if (drop >= 0) {
    // The tab joins the end of the row and may exceed the capacity for a moment. Once its page
    // shows, the overflow step pushes out another tab instead.
    item = MoveToRow(m_pCombo->GetItemAt(drop));
    UpdateComboVisibility();
  } else {
    int row = FindRowIndex(key);
    if (row < 0) return false;
    item = GetItemAt(row);
  }
  ActivateOption(OptionOf(item));
  if (GetTabItemCount() > m_nCapacity) MoveOverflowToDropDown();
  return true;
}

void CAutoHideTabUI::SetTabItemInfo(LPCTSTR key, LPCTSTR text, LPCTSTR icon) {
  if (key == nullptr) return;
  int row = FindRowIndex(key);
  if (row >= 0) {
    auto* item = static_cast<CContainerUI*>(GetItemAt(row));
    COptionUI* option = OptionOf(item);
    CControlUI* iconLabel =
        m_pManager != nullptr ? m_pManager->FindSubControlByName(item, kItemIconName) : nullptr;
    if (iconLabel == nullptr) {
      for (int i = 0; i < item->GetCount(); ++i) {
        if (item->GetItemAt(i)->GetName() == kItemIconName) iconLabel = item->GetItemAt(i);
      }
    }
    // Both parts must be found before either is changed.
    if (option == nullptr || iconLabel == nullptr) return;
    if (icon != nullptr) {
      // The icon is stored twice: the label draws it, and RowItemData reads this copy when the tab
      // moves.
      option->SetUserData(icon);
      iconLabel->SetBkImage(icon);
    }
    if (text != nullptr) {
      option->SetText(text);
      option->SetToolTip(text);
    }
    return;
  }
  int drop = FindDropIndex(key);
  if (drop < 0) return;
  auto* element =
      static_cast<CContainerUI*>(m_pCombo->GetItemAt(drop)->GetInterface(_T("Container")));
  CControlUI* inner = element != nullptr ? element->GetItemAt(0) : nullptr;
  auto* layout =
      inner != nullptr ? static_cast<CContainerUI*>(inner->GetInterface(_T("Container"))) : nullptr;
  if (layout == nullptr) return;
  CControlUI* iconLabel = layout->GetItemAt(0);
  CControlUI* label = layout->GetItemAt(1);
  if (iconLabel == nullptr || label == nullptr) return;
  if (text != nullptr) {
    label->SetText(text);
    label->SetToolTip(text);
    // DropItemData takes the title from here, so without this a renamed tab would get its old
    // title back on returning to the row.
    layout->SetUserData(text);
  }
  if (icon != nullptr) {
    iconLabel->SetBkImage(icon);
    layout->SetText(icon);
  }
}

// ---------------------------------------------------------------- events

void CAutoHideTabUI::OnChildEvent(CControlUI* pSender, int nCode) {
  if (m_pTabLayout == nullptr || pSender == nullptr) return;
  if (nCode == UICHILDEVENT_ITEMSELECT && pSender == m_pCombo) {
    CControlUI* element = m_pCombo->GetItemAt(m_pCombo->GetCurSel());
    if (element == nullptr) return;
    ItemData data = DropItemData(element);
    m_pCombo->CloseDropList();
    // The old element must go before AddTabItem, which ignores a key it can still find. A tab
    // picked this way lands at the front of the row, while SelectTabItem puts it at the end.
    m_pCombo->Remove(element);
    m_pCombo->SelectItem(-1);
    UpdateComboVisibility();
    AddTabItem(data.key, data.text, data.icon, data.firstPage, data.secondPage);
    return;
  }
  if (nCode != UICHILDEVENT_ACTIVATE) return;
  if (_tcscmp(pSender->GetClass(), _T("OptionUI")) != 0) return;
  CControlUI* page = PagePointer(pSender->GetTag());
  if (pSender == m_pNewTab && page != nullptr &&
      m_pTabLayout->GetItemAt(m_pTabLayout->GetCurSel()) == page) {
    if (m_pManager != nullptr) m_pManager->SendNotify(pSender, _T("newserver"));
    return;
  }
  if (page != nullptr) m_pTabLayout->SelectItem(page);
}

bool CAutoHideTabUI::OnCloseNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg == nullptr || msg->sType != _T("click") || msg->pSender == nullptr) return true;
  if (m_pManager != nullptr)
    m_pManager->SendNotify(this, _T("close"), static_cast<WPARAM>(msg->pSender->GetTag()), 0);
  return true;
}

}  // namespace DuiLib
