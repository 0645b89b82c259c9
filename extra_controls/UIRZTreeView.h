// CRZTreeViewUI ("RZTreeView") and its node CRZTreeNodeUI: a tree that lies flat in a list, one
// row per node in display order (a node, its subtree, its next sibling). Collapsing hides rows;
// nothing leaves the list. Each row shows an indent (18 pixels per level), a folder button
// (selected = collapsed), an icon box, a check box and an item button with the node's text.
// The view adds expansion and check propagation through handlers it hangs on each node, moving
// a subtree under another node, dragging a node onto another and renaming a node in place
// (second click on a selected row, 500 ms, focus leaving the editor commits).
//
// Ownership: the view's list owns the rows (nodes); a node's children array only refers to
// other rows. A node out of a view owns its own row controls only. Removing a node from the
// view removes and destroys its subtree rows and its own row once each; a node that leaves a
// view keeps no parent link. A node removed without being destroyed (RemoveAt or Remove with
// bDoNotDestroy) comes back to the caller with its subtree linked and owned by the caller,
// ready for another view. UI thread only, like every kit control.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class CRZTreeViewUI;

namespace tree_impl {
template <class Traits>
struct TreeOps;
struct RZTraits;
}  // namespace tree_impl

class UILIB_API CRZTreeNodeUI : public CListContainerElementUI {
 public:
  // Builds the row. A parent of this family gives the indent and the parent link (the caller
  // still adds the node with AddChildNode); anything else is ignored.
  explicit CRZTreeNodeUI(CRZTreeNodeUI* parent = nullptr);
  // A copy builds its own row and takes the source's settings, text and flags; it has no
  // children, parent or view.
  CRZTreeNodeUI(const CRZTreeNodeUI& other);
  // Takes the source's settings, text and flags; keeps its own row, links and children.
  CRZTreeNodeUI& operator=(const CRZTreeNodeUI& other);
  ~CRZTreeNodeUI() override;

  LPCTSTR GetClass() const override;               // "AdvTreeNodeUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;  // "RZTreeNode", then the list element's
  void DoEvent(TEventUI& event) override;
  // "text" (exact case), "horizattr", "dotlineattr", "folderattr", "checkboxattr", "itemattr",
  // "iconattr", "editable" ("true" in any case), "selected" (selects only for "true").
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  // Container level: nodes of this family go through the tree, other controls become plain
  // children of the node.
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  void RemoveAll() override;  // every child with its subtree; the row stays

  // Adds a child after this node's subtree; in a view its rows come at once. False for null,
  // for this node or one above it, and when the view refuses the row.
  bool AddChildNode(CRZTreeNodeUI* child);
  // Removes a child with its subtree (in a view: rows removed and destroyed). False when it
  // is not a child.
  bool RemoveAt(CRZTreeNodeUI* child);
  using CListContainerElementUI::RemoveAt;

  int GetTreeIndex();  // row index in the view, -1 without one
  int GetNodeIndex();  // index among the parent's children; top level: GetTreeIndex()
  CRZTreeNodeUI* GetFirstCTreeNodeUIFromPoint(POINT pt);
  CRZTreeNodeUI* GetLastNode();  // the last node of this subtree in display order

  void SetGroup(bool bGroup);
  bool IsGroup() const;  // group flag or at least one child
  void SetGroupButtonVisible(bool bVisible);
  bool CheckGroupButtonVisible() const;
  void SetEleIconVisible(bool bVisible);
  bool CheckEleIconVisible() const;
  void SetEleCheckVisible(bool bVisible);
  bool CheckEleCheckVisible() const;
  void SetItemText(LPCTSTR pstrValue);
  void SetItemButtonText(LPCTSTR pstrValue);
  CDuiString GetItemText() const;
  void CheckBoxSelected(bool bSelected);
  bool IsCheckBoxSelected() const;
  RECT GetItemTextRect() const;
  CStdPtrArray GetTreeNodes() const;
  // Saves the subtree for a move (records freed by AddNodeFromList) and rebuilds it.
  void AddToList(CStdPtrArray& list);
  void AddNodeFromList(CStdPtrArray& list);

  CRZTreeNodeUI* GetChildNode(int index) const;
  int GetCountChild() const;
  bool IsHasChild() const;
  CRZTreeNodeUI* GetParentNode() const { return m_pParentNode; }
  void SetParentNode(CRZTreeNodeUI* parent) { m_pParentNode = parent; }
  CRZTreeViewUI* GetTreeView() const { return m_pTreeView; }
  void SetTreeView(CRZTreeViewUI* view) { m_pTreeView = view; }
  bool GetVisibleTag() const { return m_bVisibleTag; }
  void SetVisibleTag(bool bTag) { m_bVisibleTag = bTag; }
  void SetMoveProcessing(bool bMoving) { m_bMoveProcessing = bMoving; }
  bool CheckMoveProcessing() const { return m_bMoveProcessing; }
  void SetNodeEditable(bool bEditable) { m_bEditable = bEditable; }
  bool GetNodeEditable() const { return m_bEditable; }
  CDuiString GetItemEditedText() const { return m_sEditedText; }
  void SetItemEditedText(LPCTSTR text) { m_sEditedText = text; }

  CHorizontalLayoutUI* GetTreeNodeHoriznotal() const { return m_pHoriz; }
  CCheckBoxUI* GetGroupButtonUICtrl() const { return m_pFolder; }
  CCheckBoxUI* GetEleIconUICtrl() const { return m_pIcon; }
  CLabelUI* GetDottedLine() const { return m_pDotted; }
  CCheckBoxUI* GetCheckBox() const { return m_pCheck; }
  COptionUI* GetItemButton() const { return m_pItem; }

 private:
  friend struct tree_impl::TreeOps<tree_impl::RZTraits>;
  void BuildRow(CRZTreeNodeUI* parent);
  void CopyNodeSettings(const CRZTreeNodeUI& other);

  bool m_bVisibleTag = true;
  CRZTreeViewUI* m_pTreeView = nullptr;     // borrowed
  CHorizontalLayoutUI* m_pHoriz = nullptr;  // owned through the container
  CCheckBoxUI* m_pFolder = nullptr;
  CCheckBoxUI* m_pIcon = nullptr;
  CLabelUI* m_pDotted = nullptr;
  CCheckBoxUI* m_pCheck = nullptr;
  COptionUI* m_pItem = nullptr;
  CRZTreeNodeUI* m_pParentNode = nullptr;  // borrowed
  CStdPtrArray m_aChildren;                // borrowed rows
  bool m_bMoveProcessing = false;
  bool m_bEditable = true;
  bool m_bPressed = false;
  bool m_bDragStarted = false;
  POINT m_ptPress{};
  bool m_bSelectedAtPress = false;
  CDuiString m_sEditedText;
  bool m_bGroup = false;
};

class UILIB_API CRZTreeViewUI : public CListUI, public INotifyUI {
 public:
  CRZTreeViewUI();
  // A copy takes the source's settings and flags, without rows, drag label, editor or timer.
  CRZTreeViewUI(const CRZTreeViewUI& other);
  CRZTreeViewUI& operator=(const CRZTreeViewUI& other);
  // Ends a drag (cursor restored), stops the edit timer and forgets the drag label.
  ~CRZTreeViewUI() override;

  void Notify(TNotifyUI& msg) override;

  // Appends the node and its subtree; false for null or a control of another kind.
  virtual bool Add(CRZTreeNodeUI* node);
  // Inserts the node in front of `before`; false when either is null or `before` has no row.
  virtual bool AddAt(CRZTreeNodeUI* node, CRZTreeNodeUI* before);
  // Inserts the node and its subtree at a row index; the index after the last row inserted,
  // -1 for null or an index outside 0..count.
  virtual long AddAt(CRZTreeNodeUI* node, int index);
  // Removes the node with its subtree; true when its row was in this view.
  virtual bool Remove(CRZTreeNodeUI* node);
  virtual bool OnCheckBoxChanged(void* param);
  virtual bool OnFolderChanged(void* param);
  virtual bool OnDBClickItem(void* param);
  virtual bool SetItemCheckBox(bool bSelected, CRZTreeNodeUI* node = nullptr);
  virtual void SetItemExpand(bool bExpanded, CRZTreeNodeUI* node = nullptr);
  virtual void SetItemMinWidth(UINT uItemMinWidth);
  virtual UINT GetItemMinWidth();

  using CListUI::Add;
  using CListUI::AddAt;
  using CListUI::Remove;

  LPCTSTR GetClass() const override;  // "RZTreeView"
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  void DoEvent(TEventUI& event) override;
  // The view's flags take only "TRUE" as true.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void SetAutoDestroy(bool bAuto) override;
  // The row at the index with its subtree; false outside the rows.
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  // Every row goes; a pending or open edit and a drag are forgotten.
  void RemoveAll() override;

  // Moves the node with its subtree under the new parent. Nothing for a top-level node or a
  // new parent in the node's own subtree.
  void Move(CRZTreeNodeUI* newParent, CRZTreeNodeUI* node);

  void SetEleIconVisible(bool bVisible);
  bool CheckEleIconVisible() const { return m_bEleIconVisible; }
  void SetEleCheckVisible(bool bVisible);
  bool CheckEleCheckVisible() const { return m_bEleCheckVisible; }
  void SetAutoExpand(bool b) { m_bAutoExpand = b; }
  bool CheckAutoExpand() const { return m_bAutoExpand; }
  void SetAutoEdit(bool b) { m_bAutoEdit = b; }
  bool CheckAutoEdit() const { return m_bAutoEdit; }
  void SetEditAble(bool b) { m_bEditAble = b; }
  bool CheckEditAble() const { return m_bEditAble; }

  // Dragging.
  void BeginDrag(CRZTreeNodeUI* node);
  void Draging(POINT pt);
  void EndDrag(CRZTreeNodeUI* target);
  bool IsChildNodeOfSrcNode(CRZTreeNodeUI* source, CRZTreeNodeUI* node);
  CRZTreeNodeUI* GetNeedMoveNode() const { return m_pNeedMoveNode; }
  CRZTreeNodeUI* GetMoveNodedstParentNode() const { return m_pMoveDstParent; }
  CControlUI* GetDragCtrlForTesting() const { return m_pDragCtrl; }

  // In-place editing.
  CEditUI* GetItemTextEditCtrl();
  void BeginEdit(CRZTreeNodeUI* node, UINT elapse);
  void DoEdit(CRZTreeNodeUI* node);
  void FinishEdit(CRZTreeNodeUI* node);
  void CancelEdit();
  bool OnEditCtrlKillFocus(void* param);
  CRZTreeNodeUI* GetEditNode() const { return m_pEditNode; }

  bool OnDragLabelDestroy(void* param);

 private:
  friend struct tree_impl::TreeOps<tree_impl::RZTraits>;
  void SetDragAble(bool bAble);
  bool CheckDragAble() const { return m_bDragAble; }
  void SetAutoDrag(bool b) { m_bAutoDrag = b; }
  bool CheckAutoDrag() const { return m_bAutoDrag; }
  void SetDragBkimage(LPCTSTR image);
  void SetDragSize(const SIZE& size);
  void CreateDragCtrl(CControlUI* parent);
  void CopyViewSettings(const CRZTreeViewUI& other);

  UINT m_uItemMinWidth = 0;
  CRZTreeNodeUI* m_pNeedMoveNode = nullptr;
  CRZTreeNodeUI* m_pMoveDstParent = nullptr;
  CControlUI* m_pDragCtrl = nullptr;  // owned by the parent container it floats in, else here
  bool m_bDragAble = true;
  bool m_bAutoDrag = true;
  bool m_bDraging = false;
  HCURSOR m_hSavedCursor = NULL;
  CEditUI* m_pEditCtrl = nullptr;  // a row of the list while a text is edited
  CRZTreeNodeUI* m_pEditNode = nullptr;
  bool m_bAutoEdit = false;
  bool m_bEditAble = true;
  bool m_bAutoExpand = false;
  bool m_bEleIconVisible = false;
  bool m_bEleCheckVisible = false;
  bool m_bCursorSaved = false;
  bool m_bMoving = false;  // rows leave only to come back (no clean-up, nothing destroyed)
};

}  // namespace DuiLib
