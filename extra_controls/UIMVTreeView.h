// The MV tree family: the tree of UIRZTreeView.h with the node split in two kinds.
//   CMVTreeNodeUI       abstract node (no element name); its virtual operations answer "no row
//                       controls, no children" unless a kind overrides them
//   CMVTreeGroupNodeUI  "MVTreeGroupNode": the full row (indent, folder button, icon box, check
//                       box, item button), 30 pixels high, may have children
//   CMVTreeItemNodeUI   "MVTreeItemNode": a bare row whose content is whatever is put into it;
//                       never has children
//   CMVTreeViewUI       "MVTreeView": GetClass answers "RZTreeView" like the RZ view, so code
//                       tells the two apart with GetInterface("MVTreeView")
// Only group nodes are indented, get the view's handlers and show icons; no node sends "menu".
// Ownership and removal as in the RZ tree. UI thread only.
#pragma once

#include "platform/uikit/UIlib.h"

namespace DuiLib {

class CMVTreeViewUI;

namespace tree_impl {
template <class Traits>
struct TreeOps;
struct MVTraits;
}  // namespace tree_impl

class UILIB_API CMVTreeNodeUI : public CListContainerElementUI {
 public:
  // The parent is ignored: only a group node uses it.
  explicit CMVTreeNodeUI(CMVTreeNodeUI* parent = nullptr);
  CMVTreeNodeUI(const CMVTreeNodeUI& other);
  CMVTreeNodeUI& operator=(const CMVTreeNodeUI& other);
  ~CMVTreeNodeUI() override;

  virtual void SetGroup(bool bGroup);
  virtual CLabelUI* GetDottedLine();
  virtual CCheckBoxUI* GetGroupButtonUICtrl();
  virtual void SetGroupButtonVisible(bool bVisible);
  virtual CCheckBoxUI* GetCheckBox();
  virtual void SetEleIconVisible(bool bVisible);
  virtual CCheckBoxUI* GetEleIconUICtrl();
  virtual void SetEleCheckVisible(bool bVisible);
  virtual int GetCountChild();
  virtual CMVTreeNodeUI* GetChildNode(int index);
  virtual void SetParentNode(CMVTreeNodeUI* parent);
  virtual CMVTreeNodeUI* GetParentNode();
  virtual void AddToList(CStdPtrArray& list);
  virtual void AddNodeFromList(CStdPtrArray& list);
  virtual bool AddChildNode(CMVTreeNodeUI* child);
  virtual void SetItemText(LPCTSTR pstrValue);
  virtual CDuiString GetItemText();
  virtual CMVTreeNodeUI* GetLastNode();
  virtual bool IsHasChild();
  virtual bool RemoveAt(CMVTreeNodeUI* child);
  virtual COptionUI* GetItemButton();
  virtual CStdPtrArray GetTreeNodes();
  virtual RECT GetItemTextRect();
  using CListContainerElementUI::RemoveAt;

  LPCTSTR GetClass() const override;               // "MVTreeNodeUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;  // "MVTreeNode", then the list element's
  void DoEvent(TEventUI& event) override;
  // "editable" ("true" in any case), "selected" (selects only for "true"); others go to the
  // container.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  int GetTreeIndex();
  int GetNodeIndex();
  CMVTreeNodeUI* GetFirstCTreeNodeUIFromPoint(POINT pt);
  void SetMoveProcessing(bool bMoving) { m_bMoveProcessing = bMoving; }
  bool CheckMoveProcessing() const { return m_bMoveProcessing; }
  void SetNodeEditable(bool bEditable) { m_bEditable = bEditable; }
  bool GetNodeEditable() const { return m_bEditable; }
  CDuiString GetItemEditedText() const { return m_sEditedText; }
  void SetItemEditedText(LPCTSTR text) { m_sEditedText = text; }
  void SetTreeView(CMVTreeViewUI* view) { m_pTreeView = view; }
  CMVTreeViewUI* GetTreeView() const { return m_pTreeView; }
  bool GetVisibleTag() const { return m_bVisibleTag; }
  void SetVisibleTag(bool bTag) { m_bVisibleTag = bTag; }
  bool IsGroup() const { return m_bGroup; }

 protected:
  friend struct tree_impl::TreeOps<tree_impl::MVTraits>;
  void CopyAbstractSettings(const CMVTreeNodeUI& other);

  bool m_bVisibleTag = true;
  bool m_bGroup = false;
  CStdPtrArray m_aChildren;  // borrowed rows
  CMVTreeNodeUI* m_pParentNode = nullptr;
  bool m_bMoveProcessing = false;
  bool m_bEditable = true;
  bool m_bPressed = false;
  bool m_bDragStarted = false;
  POINT m_ptPress{};
  bool m_bSelectedAtPress = false;
  CDuiString m_sEditedText;
  CMVTreeViewUI* m_pTreeView = nullptr;  // borrowed
};

class UILIB_API CMVTreeGroupNodeUI : public CMVTreeNodeUI {
 public:
  // A parent that answers "MVTreeNode" gives the indent (its indent label's width + 18; 0 + 18
  // for a parent without one) and the parent link; anything else is ignored.
  explicit CMVTreeGroupNodeUI(CMVTreeNodeUI* parent = nullptr);
  CMVTreeGroupNodeUI(const CMVTreeGroupNodeUI& other);
  CMVTreeGroupNodeUI& operator=(const CMVTreeGroupNodeUI& other);
  ~CMVTreeGroupNodeUI() override;

  void SetGroup(bool bGroup) override;
  CLabelUI* GetDottedLine() override { return m_pDotted; }
  CCheckBoxUI* GetGroupButtonUICtrl() override { return m_pFolder; }
  void SetGroupButtonVisible(bool bVisible) override;
  CCheckBoxUI* GetCheckBox() override { return m_pCheck; }
  void SetEleIconVisible(bool bVisible) override;
  CCheckBoxUI* GetEleIconUICtrl() override { return m_pIcon; }
  void SetEleCheckVisible(bool bVisible) override;
  int GetCountChild() override;
  CMVTreeNodeUI* GetChildNode(int index) override;
  void SetParentNode(CMVTreeNodeUI* parent) override;
  CMVTreeNodeUI* GetParentNode() override;
  void AddToList(CStdPtrArray& list) override;
  void AddNodeFromList(CStdPtrArray& list) override;
  bool AddChildNode(CMVTreeNodeUI* child) override;
  void SetItemText(LPCTSTR pstrValue) override;
  CDuiString GetItemText() override;
  CMVTreeNodeUI* GetLastNode() override;
  bool IsHasChild() override;
  bool RemoveAt(CMVTreeNodeUI* child) override;
  COptionUI* GetItemButton() override { return m_pItem; }
  CStdPtrArray GetTreeNodes() override;
  RECT GetItemTextRect() override;
  using CMVTreeNodeUI::RemoveAt;

  LPCTSTR GetClass() const override;  // "MVTreeGroupNodeUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  void CheckBoxSelected(bool bSelected);
  bool IsCheckBoxSelected() const;
  bool CheckGroupButtonVisible() const;
  bool CheckEleIconVisible() const;
  bool CheckEleCheckVisible() const;
  void SetItemButtonText(LPCTSTR pstrValue);
  CHorizontalLayoutUI* GetTreeNodeHoriznotal() const { return m_pHoriz; }

 private:
  void BuildRow(CMVTreeNodeUI* parent);
  void CopyGroupSettings(const CMVTreeGroupNodeUI& other);

  CHorizontalLayoutUI* m_pHoriz = nullptr;  // owned through the container
  CCheckBoxUI* m_pFolder = nullptr;
  CCheckBoxUI* m_pIcon = nullptr;
  CLabelUI* m_pDotted = nullptr;
  CCheckBoxUI* m_pCheck = nullptr;
  COptionUI* m_pItem = nullptr;
};

class UILIB_API CMVTreeItemNodeUI : public CMVTreeNodeUI {
 public:
  explicit CMVTreeItemNodeUI(CMVTreeNodeUI* parent = nullptr);
  CMVTreeItemNodeUI(const CMVTreeItemNodeUI& other);
  CMVTreeItemNodeUI& operator=(const CMVTreeItemNodeUI& other);
  ~CMVTreeItemNodeUI() override;

  LPCTSTR GetClass() const override;  // "MVTreeItemNodeUI"
  LPVOID GetInterface(LPCTSTR pstrName) override;
};

class UILIB_API CMVTreeViewUI : public CListUI, public INotifyUI {
 public:
  CMVTreeViewUI();
  CMVTreeViewUI(const CMVTreeViewUI& other);
  CMVTreeViewUI& operator=(const CMVTreeViewUI& other);
  ~CMVTreeViewUI() override;

  void Notify(TNotifyUI& msg) override;

  virtual bool Add(CMVTreeNodeUI* node);
  virtual bool AddAt(CMVTreeNodeUI* node, CMVTreeNodeUI* before);
  virtual long AddAt(CMVTreeNodeUI* node, int index);
  virtual bool OnCheckBoxChanged(void* param);
  virtual bool OnFolderChanged(void* param);
  virtual bool OnDBClickItem(void* param);
  virtual bool SetItemCheckBox(bool bSelected, CMVTreeNodeUI* node = nullptr);
  virtual void SetItemExpand(bool bExpanded, CMVTreeNodeUI* node = nullptr);
  virtual void SetItemMinWidth(UINT uItemMinWidth);
  virtual UINT GetItemMinWidth();

  using CListUI::Add;
  using CListUI::AddAt;

  LPCTSTR GetClass() const override;               // "RZTreeView", as the RZ view
  LPVOID GetInterface(LPCTSTR pstrName) override;  // "MVTreeView" (not "RZTreeView")
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void SetAutoDestroy(bool bAuto) override;
  // A node of this family leaves with its subtree: true when its row was in this view.
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  void Move(CMVTreeNodeUI* newParent, CMVTreeNodeUI* node);

  void SetEleIconVisible(bool bVisible);  // group rows only
  bool CheckEleIconVisible() const { return m_bEleIconVisible; }
  void SetEleCheckVisible(bool bVisible);
  bool CheckEleCheckVisible() const { return m_bEleCheckVisible; }
  void SetAutoExpand(bool b) { m_bAutoExpand = b; }
  bool CheckAutoExpand() const { return m_bAutoExpand; }
  void SetAutoEdit(bool b) { m_bAutoEdit = b; }
  bool CheckAutoEdit() const { return m_bAutoEdit; }
  void SetEditAble(bool b) { m_bEditAble = b; }
  bool CheckEditAble() const { return m_bEditAble; }

  void BeginDrag(CMVTreeNodeUI* node);
  void Draging(POINT pt);
  void EndDrag(CMVTreeNodeUI* target);
  bool IsChildNodeOfSrcNode(CMVTreeNodeUI* source, CMVTreeNodeUI* node);
  CMVTreeNodeUI* GetNeedMoveNode() const { return m_pNeedMoveNode; }
  CMVTreeNodeUI* GetMoveNodedstParentNode() const { return m_pMoveDstParent; }
  CControlUI* GetDragCtrlForTesting() const { return m_pDragCtrl; }

  CEditUI* GetItemTextEditCtrl();
  void BeginEdit(CMVTreeNodeUI* node, UINT elapse);
  void DoEdit(CMVTreeNodeUI* node);
  void FinishEdit(CMVTreeNodeUI* node);
  void CancelEdit();
  bool OnEditCtrlKillFocus(void* param);
  CMVTreeNodeUI* GetEditNode() const { return m_pEditNode; }

  bool OnDragLabelDestroy(void* param);

 private:
  friend struct tree_impl::TreeOps<tree_impl::MVTraits>;
  void SetDragAble(bool bAble);
  bool CheckDragAble() const { return m_bDragAble; }
  void SetAutoDrag(bool b) { m_bAutoDrag = b; }
  bool CheckAutoDrag() const { return m_bAutoDrag; }
  void SetDragBkimage(LPCTSTR image);
  void SetDragSize(const SIZE& size);
  void CreateDragCtrl(CControlUI* parent);
  void CopyViewSettings(const CMVTreeViewUI& other);

  UINT m_uItemMinWidth = 0;
  CMVTreeNodeUI* m_pNeedMoveNode = nullptr;
  CMVTreeNodeUI* m_pMoveDstParent = nullptr;
  CControlUI* m_pDragCtrl = nullptr;  // owned by the parent container it floats in, else here
  bool m_bDragAble = true;
  bool m_bAutoDrag = true;
  bool m_bDraging = false;
  HCURSOR m_hSavedCursor = NULL;
  CEditUI* m_pEditCtrl = nullptr;
  CMVTreeNodeUI* m_pEditNode = nullptr;
  bool m_bAutoEdit = false;
  bool m_bEditAble = true;
  bool m_bAutoExpand = false;
  bool m_bEleIconVisible = false;
  bool m_bEleCheckVisible = false;
  bool m_bCursorSaved = false;
  bool m_bMoving = false;
};

}  // namespace DuiLib
