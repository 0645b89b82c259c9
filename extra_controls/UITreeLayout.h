// A tree made of layouts. CTreeLayoutUI is a vertical layout of nodes (CTreeElementUI, element
// name "TreeElement"); a node is a vertical layout holding its visible row (CTreeDataUI, with
// an optional CTreeIndentUI spacer) and, below it, the container of its child nodes
// (CTreeChildElementUI), indented by the layout's indent. Expanding and collapsing show or
// hide a child container and keep fixed heights so that the kit's vertical layout does the
// rest:
//   a node's fixed height is its row's fixed height when collapsed, and that plus the fixed
//   heights of its child nodes when expanded.
// Every walk up the ancestors stops at the first collapsed one, so the rule holds after every
// operation. The layout tracks a hot and a selected node, paints their rows and reports
// "treeclick", "treerclick", "treedbclick", "treeitemhot" and "treeitemleave" (wParam 0,
// lParam the cursor in client coordinates, x in the low word). Interface and attribute names
// of these classes are compared exactly, case included. UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class CTreeLayoutUI;
class CTreeElementUI;

// Sort order: greater than 0 when `a` belongs after `b`.
typedef int (*PFNTreeCompare)(CTreeElementUI* a, CTreeElementUI* b, CTreeLayoutUI* pLayout);

// The node's visible row; its fixed height is the node's collapsed height.
class UILIB_API CTreeDataUI : public CHorizontalLayoutUI {
 public:
  CTreeDataUI();
  // Copies the settings; no children.
  CTreeDataUI(const CTreeDataUI& other);
  CTreeDataUI& operator=(const CTreeDataUI& other);
  ~CTreeDataUI() override;
  LPCTSTR GetClass() const override;  // "TreeDataUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;
};

// A spacer in the row whose fixed width is the node's indent.
class UILIB_API CTreeIndentUI : public CHorizontalLayoutUI {
 public:
  CTreeIndentUI();
  CTreeIndentUI(const CTreeIndentUI& other);
  CTreeIndentUI& operator=(const CTreeIndentUI& other);
  ~CTreeIndentUI() override;
  LPCTSTR GetClass() const override;  // "TreeIndentUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;
};

// The container of a node's children. Its own visibility flag is the node's expanded state.
class UILIB_API CTreeChildElementUI : public CVerticalLayoutUI {
 public:
  CTreeChildElementUI();
  CTreeChildElementUI(const CTreeChildElementUI& other);
  CTreeChildElementUI& operator=(const CTreeChildElementUI& other);
  ~CTreeChildElementUI() override;
  LPCTSTR GetClass() const override;  // "TreeChildElementUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // The container's own flag, whatever its parents' visibility.
  virtual bool GetVisible() const;
  // A node that leaves is no longer the tree layout's hot or selected node.
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
};

class UILIB_API CTreeElementUI : public CVerticalLayoutUI {
 public:
  CTreeElementUI();
  // Copies the settings; the copy has no row, no children and no place in a tree.
  CTreeElementUI(const CTreeElementUI& other);
  CTreeElementUI& operator=(const CTreeElementUI& other);
  ~CTreeElementUI() override;
  LPCTSTR GetClass() const override;  // "TreeElementUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;

  // The first item answering "TreeData", null when none.
  CTreeDataUI* GetDataElement() const;
  // The fixed width of the first descendant of class "TreeIndentUI"; 0 without one.
  int GetIndent() const;
  // Sets that width (nothing without a spacer).
  void SetIndent(int iIndent);
  // Its child container leaving takes the children out of the layout's hot and selected node.
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
};

class UILIB_API CTreeLayoutUI : public CVerticalLayoutUI {
 public:
  CTreeLayoutUI();
  // Copies the settings, colours, images and indent; the copy has no nodes, and no hot or
  // selected node.
  CTreeLayoutUI(const CTreeLayoutUI& other);
  CTreeLayoutUI& operator=(const CTreeLayoutUI& other);
  ~CTreeLayoutUI() override;

  LPCTSTR GetClass() const override;  // "TreeLayoutUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(TEventUI& event) override;
  // "itemhotimage", "itemselectedimage", "itemhotcolor", "itemselectedcolor" (hexadecimal
  // ARGB, optional "#"); others as the vertical layout.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // The hot and selected rows' backgrounds, then the layout as usual.
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  // Also forgets the hot and selected nodes.
  void RemoveAll() override;
  // The container's, forgetting the hot and selected node when it lies in what leaves.
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  // Forgets the hot and the selected node where it is `pControl` or lies inside it. The
  // tree's containers call it for every control that leaves them, so the layout never paints
  // a node that is gone.
  void ForgetNodesIn(CControlUI* pControl);

  using CVerticalLayoutUI::Add;
  // Puts a node under the parent (into its child container: at the end when bAppend, else
  // first) or, without a parent, into the layout. A node without a child container gets an
  // empty one. Under a parent, the container takes the layout's indent and the heights of the
  // expanded ancestors grow by the node's. False for no node, a node that is already in a
  // container, a parent inside the node's own subtree, a parent without a child container, or
  // when the container refuses the node.
  bool Add(CTreeElementUI* pParent, CTreeElementUI* pNode, bool bAppend = true);
  // As above at the index (past the end: at the end); false for a negative index.
  bool Add(CTreeElementUI* pParent, CTreeElementUI* pNode, int iIndex);
  // Takes a node out of its container (destroying it when bDestroy, else the caller gets it
  // back), shrinks its expanded ancestors, and forgets the hot and selected nodes. False for
  // no node or a node that is in neither a child container nor the layout.
  bool Remove(CTreeElementUI* pNode, bool bDestroy);

  CTreeElementUI* GetRootItem() const;
  CTreeElementUI* GetNextItem(CTreeElementUI* pNode) const;
  CTreeElementUI* GetChildItem(CTreeElementUI* pNode) const;
  CTreeElementUI* GetParentItem(CTreeElementUI* pNode) const;
  bool ItemHasChildren(CTreeElementUI* pNode) const;
  bool IsExpand(CTreeElementUI* pNode) const;
  // 1 collapses, 2 expands, 3 toggles; other codes do nothing.
  void Expand(CTreeElementUI* pNode, int nCode);
  void CollapseElement(CTreeElementUI* pNode);
  void ExpandElement(CTreeElementUI* pNode);

  // The node under a point of the window's client area, null when none.
  CTreeElementUI* HitTest(POINT pt) const;
  // The node's row with its left edge at the layout's; empty without a row.
  RECT GetItemRect(CTreeElementUI* pNode) const;

  // Sorts one level: a node's children, or the layout's own items; then repaints.
  void SortChildren(CControlUI* pContainer, PFNTreeCompare compare);
  // Sorts items low..high of a container in place by detaching and inserting them again;
  // items are never destroyed.
  void QuickSort(CContainerUI* pContainer, PFNTreeCompare compare, int low, int high);

  void SetItemHotImage(LPCTSTR pStrImage);
  LPCTSTR GetItemHotImage() const;
  void SetItemSelectedImage(LPCTSTR pStrImage);
  LPCTSTR GetItemSelectedImage() const;
  void SetItemHotColor(DWORD dwColor);
  DWORD GetItemHotColor() const;
  void SetItemSelectedColor(DWORD dwColor);
  DWORD GetItemSelectedColor() const;
  void SetIndent(int iIndent);
  int GetIndent() const;
  CTreeElementUI* GetSelectedItem() const;
  CTreeElementUI* GetHotItem() const { return m_pHotItem; }
  UINT GetButtonState() const { return m_uButtonState; }

 protected:
  bool Insert(CTreeElementUI* pParent, CTreeElementUI* pNode, int iIndex);
  // Adds delta to the fixed height of each ancestor from pNode up while it is expanded.
  void GrowAncestors(CTreeElementUI* pNode, int delta);
  void SwapItems(CContainerUI* pContainer, int a, int b);
  // Sends a click notice by the click rule: the selection is cleared; a leaf becomes selected.
  void ClickNotice(const TEventUI& event, LPCTSTR pstrType);
  void PaintItemBackgrounds(HDC hDC);

  CTreeElementUI* m_pSelectedItem = nullptr;  // borrowed
  CTreeElementUI* m_pHotItem = nullptr;       // borrowed
  DWORD m_dwItemHotColor = 0xFF3F6289;
  DWORD m_dwItemSelectedColor = 0xFF3F6289;
  CDuiString m_sItemHotImage;
  CDuiString m_sItemSelectedImage;
  int m_iIndent = 10;
  UINT m_uButtonState = 0;
};

// The child container of a node, null when it has none.
UILIB_API CTreeChildElementUI* GetTreeChildContainer(CControlUI* pNode);
// The tree layout a control lies in, null when none.
UILIB_API CTreeLayoutUI* GetOwningTreeLayout(CControlUI* pControl);

}  // namespace DuiLib
