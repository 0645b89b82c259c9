/*
 * Shows a tree as a flat list: each node is a list row, and the hierarchy lives in the nodes'
 * parent pointers and child arrays instead of in nested controls. Nearly all tree work (inserting,
 * removing, expanding, dragging, editing) is forwarded to one shared template, bound here as Ops,
 * which reaches the private fields through friendship. What remains here is what differs by class:
 * building and copying the row, neutral answers for nodes without one, interface lookup, and
 * deciding whether a call goes to the tree code or to the list base. A view must exist with its
 * manager set before its drag control can be created and styled.
 */
#include "extra_controls/UIMVTreeView.h"

#include "extra_controls/UITreeViewT.h"

namespace DuiLib {
namespace tree_impl {

// Compile-time parameters that bind the shared tree code to this family. NodeName is the same
// string CMVTreeNodeUI::GetInterface answers to, so a rename has to touch both.
struct MVTraits {
  using Node = CMVTreeNodeUI;
  using View = CMVTreeViewUI;
  static LPCTSTR NodeName() { return _T("MVTreeNode"); }
  static constexpr bool kGroupRowsOnly = true;
  static constexpr bool kMenu = false;
};

}  // namespace tree_impl

namespace {
using Ops = tree_impl::TreeOps<tree_impl::MVTraits>;
// Used twice in BuildRow, for the inner layout and for the list element around it, so that the two
// heights agree.
constexpr int kGroupRowHeight = 30;
}  // namespace

// ---------------------------------------------------------------- CMVTreeNodeUI

CMVTreeNodeUI::CMVTreeNodeUI(CMVTreeNodeUI*) {}

// The base is default-constructed, not copied, so the new node takes over only what
// CopyAbstractSettings transfers.
CMVTreeNodeUI::CMVTreeNodeUI(const CMVTreeNodeUI& other) : CListContainerElementUI() {
  CopyAbstractSettings(other);
}

CMVTreeNodeUI& CMVTreeNodeUI::operator=(const CMVTreeNodeUI& other) {
  if (this != &other) CopyAbstractSettings(other);
  return *this;
}

CMVTreeNodeUI::~CMVTreeNodeUI() = default;

// Leaves out the child array, the parent and view links and the press and drag state. A copy
// therefore starts detached, and a node that is assigned to keeps its place in its own tree.
// Copying those links would make two nodes claim the same children.
void CMVTreeNodeUI::CopyAbstractSettings(const CMVTreeNodeUI& other) {
  CopyContainerSettings(other);
  m_bVisibleTag = other.m_bVisibleTag;
  m_bGroup = other.m_bGroup;
  m_bEditable = other.m_bEditable;
  m_sEditedText = other.m_sEditedText;
}

// These defaults let tree code call any operation on any node without first asking its kind. The
// price is that callers must test the returned controls for null, as a node without a full row has
// none.
void CMVTreeNodeUI::SetGroup(bool) {}
CLabelUI* CMVTreeNodeUI::GetDottedLine() { return nullptr; }
CCheckBoxUI* CMVTreeNodeUI::GetGroupButtonUICtrl() { return nullptr; }
void CMVTreeNodeUI::SetGroupButtonVisible(bool) {}
CCheckBoxUI* CMVTreeNodeUI::GetCheckBox() { return nullptr; }
void CMVTreeNodeUI::SetEleIconVisible(bool) {}
CCheckBoxUI* CMVTreeNodeUI::GetEleIconUICtrl() { return nullptr; }
void CMVTreeNodeUI::SetEleCheckVisible(bool) {}
int CMVTreeNodeUI::GetCountChild() { return 0; }
CMVTreeNodeUI* CMVTreeNodeUI::GetChildNode(int) { return nullptr; }
// Unlike its neighbours this one does store its argument, so a node that can't have children still
// knows its parent.
void CMVTreeNodeUI::SetParentNode(CMVTreeNodeUI* parent) { m_pParentNode = parent; }
CMVTreeNodeUI* CMVTreeNodeUI::GetParentNode() { return m_pParentNode; }
void CMVTreeNodeUI::AddToList(CStdPtrArray&) {}
void CMVTreeNodeUI::AddNodeFromList(CStdPtrArray&) {}
// Answers true without storing anything, so the result alone does not show that the child was
// attached.
bool CMVTreeNodeUI::AddChildNode(CMVTreeNodeUI*) { return true; }
void CMVTreeNodeUI::SetItemText(LPCTSTR) {}
CDuiString CMVTreeNodeUI::GetItemText() { return CDuiString(); }
// A node without children is itself the last row of its subtree. Returning null here would break a
// caller that looks for the row after which to insert.
CMVTreeNodeUI* CMVTreeNodeUI::GetLastNode() { return this; }
bool CMVTreeNodeUI::IsHasChild() { return false; }
bool CMVTreeNodeUI::RemoveAt(CMVTreeNodeUI*) { return true; }
COptionUI* CMVTreeNodeUI::GetItemButton() { return nullptr; }

// The array is a separate copy, so a caller can add or remove children while walking it. The
// pointers in it still refer to the live nodes, and ownership does not move.
CStdPtrArray CMVTreeNodeUI::GetTreeNodes() {
  CStdPtrArray copy;
  for (int i = 0; i < m_aChildren.GetSize(); ++i) copy.Add(m_aChildren.GetAt(i));
  return copy;
}

RECT CMVTreeNodeUI::GetItemTextRect() { return RECT{0, 0, 0, 0}; }

LPCTSTR CMVTreeNodeUI::GetClass() const { return _T("MVTreeNodeUI"); }

LPVOID CMVTreeNodeUI::GetInterface(LPCTSTR pstrName) {
  // The result travels as an untyped pointer, so it is cast to exactly the type the name stands
  // for, and the receiver must cast it back to that same type. The comparison is case-sensitive
  // and needs a non-null name.
  if (_tcscmp(pstrName, _T("MVTreeNode")) == 0) return static_cast<CMVTreeNodeUI*>(this);
  return CListContainerElementUI::GetInterface(pstrName);
}

void CMVTreeNodeUI::DoEvent(TEventUI& event) {
  // True from NodeEvent means the event is used up, and the list element then never sees it.
  if (Ops::NodeEvent(this, event)) return;
  CListContainerElementUI::DoEvent(event);
}

void CMVTreeNodeUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (extra::NameIs(pstrName, _T("editable"))) {
    m_bEditable = extra::IsTrue(pstrValue);
  } else if (extra::NameIs(pstrName, _T("selected"))) {
    Ops::SelectAttribute(this, pstrValue);
  } else {
    // Names CContainerUI directly and so steps over the list element's own attribute handling; an
    // attribute known only there has no effect on a node.
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

int CMVTreeNodeUI::GetTreeIndex() { return Ops::TreeIndex(this); }
int CMVTreeNodeUI::GetNodeIndex() { return Ops::NodeIndex(this); }

CMVTreeNodeUI* CMVTreeNodeUI::GetFirstCTreeNodeUIFromPoint(POINT pt) {
  return Ops::NodeFromPoint(this, pt);
}

// ---------------------------------------------------------------- CMVTreeGroupNodeUI

CMVTreeGroupNodeUI::CMVTreeGroupNodeUI(CMVTreeNodeUI* parent) : CMVTreeNodeUI(nullptr) {
  m_bGroup = true;
  BuildRow(parent);
}

// The row controls belong to one node each, so the copy builds its own set first.
// CopyGroupSettings writes through those pointers and would dereference null if it ran before
// BuildRow.
CMVTreeGroupNodeUI::CMVTreeGroupNodeUI(const CMVTreeGroupNodeUI& other) : CMVTreeNodeUI(nullptr) {
  m_bGroup = true;
  BuildRow(nullptr);
  CopyGroupSettings(other);
}

CMVTreeGroupNodeUI& CMVTreeGroupNodeUI::operator=(const CMVTreeGroupNodeUI& other) {
  if (this != &other) CopyGroupSettings(other);
  return *this;
}

CMVTreeGroupNodeUI::~CMVTreeGroupNodeUI() = default;

void CMVTreeGroupNodeUI::BuildRow(CMVTreeNodeUI* parent) {
  // Everything below relies on this reset: a parent that does not answer the node interface is
  // treated exactly like no parent, for the indent, the visibility and the link.
  if (parent != nullptr && parent->GetInterface(_T("MVTreeNode")) == nullptr) parent = nullptr;
  tree_impl::RowParts r = tree_impl::BuildRow(kGroupRowHeight, parent != nullptr,
                                              parent != nullptr ? parent->GetDottedLine() : nullptr,
                                              parent != nullptr && parent->IsVisible());
  m_pHoriz = r.horiz;
  m_pFolder = r.folder;
  m_pIcon = r.icon;
  m_pDotted = r.dotted;
  m_pCheck = r.check;
  m_pItem = r.item;
  // Sets the upward link only. The parent's child array is not changed here, so constructing a
  // node with a parent does not by itself make it one of that parent's children.
  m_pParentNode = parent;
  // The qualified call puts the layout straight into the list element, without passing through
  // this class's Add, which sorts nodes from ordinary controls. From here on the container owns
  // the row.
  CListContainerElementUI::Add(m_pHoriz);
  SetFixedHeight(kGroupRowHeight);
}

void CMVTreeGroupNodeUI::CopyGroupSettings(const CMVTreeGroupNodeUI& other) {
  // Copies m_bGroup as a plain field without going through SetGroup, which is why the folder
  // button's visibility has to be copied separately below.
  CopyAbstractSettings(other);
  SetFixedHeight(other.GetFixedHeight());
  m_pItem->SetText(other.m_pItem->GetText());
  m_pFolder->SetVisible(other.m_pFolder->IsVisible());
  m_pIcon->SetVisible(other.m_pIcon->IsVisible());
  m_pCheck->SetVisible(other.m_pCheck->IsVisible());
  // The false argument keeps the copy from triggering the selection event, so copying settings
  // does not look like a user's click.
  m_pCheck->Selected(other.m_pCheck->IsSelected(), false);
  m_pDotted->SetVisible(other.m_pDotted->IsVisible());
  // This width is the indent. A copy of a node whose label is 36 wide is drawn 36 in as well,
  // although a copy-constructed node has no parent.
  m_pDotted->SetFixedWidth(other.m_pDotted->GetFixedWidth());
}

void CMVTreeGroupNodeUI::SetGroup(bool bGroup) {
  // An unchanged flag leaves the folder button alone. If SetGroupButtonVisible(false) hid it on a
  // group node, SetGroup(true) does not bring it back; SetGroup(false) followed by SetGroup(true)
  // does.
  if (m_bGroup == bGroup) return;
  m_bGroup = bGroup;
  m_pFolder->SetVisible(bGroup);
}

void CMVTreeGroupNodeUI::SetGroupButtonVisible(bool bVisible) { m_pFolder->SetVisible(bVisible); }
void CMVTreeGroupNodeUI::SetEleIconVisible(bool bVisible) { m_pIcon->SetVisible(bVisible); }
void CMVTreeGroupNodeUI::SetEleCheckVisible(bool bVisible) { m_pCheck->SetVisible(bVisible); }
int CMVTreeGroupNodeUI::GetCountChild() { return m_aChildren.GetSize(); }

CMVTreeNodeUI* CMVTreeGroupNodeUI::GetChildNode(int index) {
  // The array stores untyped pointers, so the cast is valid only while everything put into it is a
  // CMVTreeNodeUI pointer, not a pointer to some other base or derived type.
  return static_cast<CMVTreeNodeUI*>(m_aChildren.GetAt(index));
}

void CMVTreeGroupNodeUI::SetParentNode(CMVTreeNodeUI* parent) { m_pParentNode = parent; }
CMVTreeNodeUI* CMVTreeGroupNodeUI::GetParentNode() { return m_pParentNode; }
void CMVTreeGroupNodeUI::AddToList(CStdPtrArray& list) { Ops::AddToList(this, list); }
void CMVTreeGroupNodeUI::AddNodeFromList(CStdPtrArray& list) { Ops::AddNodeFromList(this, list); }
bool CMVTreeGroupNodeUI::AddChildNode(CMVTreeNodeUI* child) {
  return Ops::AddChildNode(this, child);
}
void CMVTreeGroupNodeUI::SetItemText(LPCTSTR pstrValue) { m_pItem->SetText(pstrValue); }
CDuiString CMVTreeGroupNodeUI::GetItemText() { return m_pItem->GetText(); }
CMVTreeNodeUI* CMVTreeGroupNodeUI::GetLastNode() { return Ops::LastNode(this); }
bool CMVTreeGroupNodeUI::IsHasChild() { return m_aChildren.GetSize() > 0; }
bool CMVTreeGroupNodeUI::RemoveAt(CMVTreeNodeUI* child) { return Ops::RemoveChild(this, child); }

CStdPtrArray CMVTreeGroupNodeUI::GetTreeNodes() { return CMVTreeNodeUI::GetTreeNodes(); }

RECT CMVTreeGroupNodeUI::GetItemTextRect() {
  RECT rc = GetPos();
  // Works out to the right edge minus the button's width: for a row from 10 to 310 and a button
  // 200 wide, left becomes 110. Top and bottom stay those of the whole row.
  rc.left = rc.left + (rc.right - rc.left) - m_pItem->GetWidth();
  return rc;
}

LPCTSTR CMVTreeGroupNodeUI::GetClass() const { return _T("MVTreeGroupNodeUI"); }

LPVOID CMVTreeGroupNodeUI::GetInterface(LPCTSTR pstrName) {
  if (_tcscmp(pstrName, _T("MVTreeGroupNode")) == 0) return static_cast<CMVTreeGroupNodeUI*>(this);
  return CMVTreeNodeUI::GetInterface(pstrName);
}

void CMVTreeGroupNodeUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // The members are pointers, so this temporary still acts on the real controls. The values follow
  // the field order of RowParts, and since folder, icon and check share one type, swapping them
  // would compile without complaint.
  tree_impl::RowParts r{m_pHoriz, m_pFolder, m_pIcon, m_pDotted, m_pCheck, m_pItem};
  if (!tree_impl::SetRowAttribute(r, pstrName, pstrValue))
    CMVTreeNodeUI::SetAttribute(pstrName, pstrValue);
}

bool CMVTreeGroupNodeUI::Add(CControlUI* pControl) {
  // A node becomes a tree child, while any other control goes into this row as content. Remove
  // makes the same distinction, so each control leaves by the way it came in.
  if (CMVTreeNodeUI* node = Ops::AsNode(pControl)) return AddChildNode(node);
  return CMVTreeNodeUI::Add(pControl);
}

bool CMVTreeGroupNodeUI::AddAt(CControlUI* pControl, int iIndex) {
  return Ops::AddChildAt(this, pControl, iIndex);
}

bool CMVTreeGroupNodeUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  if (CMVTreeNodeUI* node = Ops::AsNode(pControl)) return RemoveAt(node);
  return CMVTreeNodeUI::Remove(pControl, bDoNotDestroy);
}

// The container's own RemoveAll would take down the row's layout and leave m_pFolder, m_pItem and
// the other row pointers dangling, so the call goes to the tree code instead.
void CMVTreeGroupNodeUI::RemoveAll() { Ops::RemoveAllChildren(this); }
void CMVTreeGroupNodeUI::CheckBoxSelected(bool bSelected) { m_pCheck->Selected(bSelected); }
bool CMVTreeGroupNodeUI::IsCheckBoxSelected() const { return m_pCheck->IsSelected(); }
bool CMVTreeGroupNodeUI::CheckGroupButtonVisible() const { return m_pFolder->IsVisible(); }
bool CMVTreeGroupNodeUI::CheckEleIconVisible() const { return m_pIcon->IsVisible(); }
bool CMVTreeGroupNodeUI::CheckEleCheckVisible() const { return m_pCheck->IsVisible(); }

void CMVTreeGroupNodeUI::SetItemButtonText(LPCTSTR pstrValue) {
  if (m_pItem != nullptr) m_pItem->SetText(pstrValue);
}

// ---------------------------------------------------------------- CMVTreeItemNodeUI

CMVTreeItemNodeUI::CMVTreeItemNodeUI(CMVTreeNodeUI*) : CMVTreeNodeUI(nullptr) {}

// The base copy is enough because this class adds no fields, and there are no row controls to
// rebuild as in the group node.
CMVTreeItemNodeUI::CMVTreeItemNodeUI(const CMVTreeItemNodeUI& other) : CMVTreeNodeUI(other) {}

CMVTreeItemNodeUI& CMVTreeItemNodeUI::operator=(const CMVTreeItemNodeUI& other) {
  CMVTreeNodeUI::operator=(other);
  return *this;
}

CMVTreeItemNodeUI::~CMVTreeItemNodeUI() = default;

LPCTSTR CMVTreeItemNodeUI::GetClass() const { return _T("MVTreeItemNodeUI"); }

LPVOID CMVTreeItemNodeUI::GetInterface(LPCTSTR pstrName) {
  if (_tcscmp(pstrName, _T("MVTreeItemNode")) == 0) return static_cast<CMVTreeItemNodeUI*>(this);
  return CMVTreeNodeUI::GetInterface(pstrName);
}

// ---------------------------------------------------------------- CMVTreeViewUI

CMVTreeViewUI::CMVTreeViewUI() { GetHeader()->SetVisible(false); }

// Delegates to the default constructor so that the list header is hidden in a copy too, before the
// settings are transferred.
CMVTreeViewUI::CMVTreeViewUI(const CMVTreeViewUI& other) : CMVTreeViewUI() {
  CopyViewSettings(other);
}

CMVTreeViewUI& CMVTreeViewUI::operator=(const CMVTreeViewUI& other) {
  if (this != &other) CopyViewSettings(other);
  return *this;
}

// Runs in the destructor body, while the view's fields and the list base still exist; once the
// body ends, the shared code could no longer use either.
CMVTreeViewUI::~CMVTreeViewUI() { Ops::Destroy(this); }

// Takes over settings only. Nodes, the edit and drag controls and any drag or edit in progress
// stay with the source, since those pointers refer to objects tied to that view. The flags are
// assigned directly, so no rows are updated to match them.
void CMVTreeViewUI::CopyViewSettings(const CMVTreeViewUI& other) {
  CopyContainerSettings(other);
  m_ListInfo = other.m_ListInfo;
  m_uItemMinWidth = other.m_uItemMinWidth;
  m_bDragAble = other.m_bDragAble;
  m_bAutoDrag = other.m_bAutoDrag;
  m_bAutoEdit = other.m_bAutoEdit;
  m_bEditAble = other.m_bEditAble;
  m_bAutoExpand = other.m_bAutoExpand;
  m_bEleIconVisible = other.m_bEleIconVisible;
  m_bEleCheckVisible = other.m_bEleCheckVisible;
}

// INotifyUI demands this method, but the view does nothing with notifications; check box, folder
// and double-click changes are handled by the On... methods below.
void CMVTreeViewUI::Notify(TNotifyUI&) {}

bool CMVTreeViewUI::Add(CMVTreeNodeUI* node) { return Ops::Add(this, node); }

bool CMVTreeViewUI::AddAt(CMVTreeNodeUI* node, CMVTreeNodeUI* before) {
  return Ops::AddBefore(this, node, before);
}

long CMVTreeViewUI::AddAt(CMVTreeNodeUI* node, int index) { return Ops::AddAt(this, node, index); }
bool CMVTreeViewUI::OnCheckBoxChanged(void* param) { return Ops::OnCheckBoxChanged(this, param); }
bool CMVTreeViewUI::OnFolderChanged(void* param) { return Ops::OnFolderChanged(this, param); }
bool CMVTreeViewUI::OnDBClickItem(void* param) { return Ops::OnDBClickItem(this, param); }

bool CMVTreeViewUI::SetItemCheckBox(bool bSelected, CMVTreeNodeUI* node) {
  Ops::SetItemCheckBox(this, bSelected, node);
  // Answers true whatever the shared code did, so the result says nothing about whether a node was
  // changed.
  return true;
}

void CMVTreeViewUI::SetItemExpand(bool bExpanded, CMVTreeNodeUI* node) {
  Ops::SetItemExpand(this, bExpanded, node);
}

void CMVTreeViewUI::SetItemMinWidth(UINT uItemMinWidth) {
  Ops::SetItemMinWidth(this, uItemMinWidth);
}
UINT CMVTreeViewUI::GetItemMinWidth() { return m_uItemMinWidth; }

LPCTSTR CMVTreeViewUI::GetClass() const { return _T("RZTreeView"); }

LPVOID CMVTreeViewUI::GetInterface(LPCTSTR pstrName) {
  if (_tcscmp(pstrName, _T("MVTreeView")) == 0) return static_cast<CMVTreeViewUI*>(this);
  return CListUI::GetInterface(pstrName);
}

void CMVTreeViewUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  // The base call comes first so that the view has its manager before the drag control is made.
  // Because m_bDragAble starts as true, this happens for a view unless dragging was switched off
  // earlier.
  CListUI::SetManager(pManager, pParent, bInit);
  if (m_bDragAble) CreateDragCtrl(pParent);
}

void CMVTreeViewUI::DoEvent(TEventUI& event) {
  // The list handles every event first. Only the timer with the edit id goes on to the edit code,
  // so timers with other ids can run on the same control.
  CListUI::DoEvent(event);
  if (event.Type == UIEVENT_TIMER && event.wParam == tree_impl::kEditTimerId)
    Ops::OnEditTimer(this);
}

void CMVTreeViewUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (!Ops::SetAttribute(this, pstrName, pstrValue)) CListUI::SetAttribute(pstrName, pstrValue);
}

void CMVTreeViewUI::SetAutoDestroy(bool bAuto) {
  // The rows sit in the inner list, not directly in the view, so both need the same flag for rows
  // and view to follow one destruction policy.
  GetList()->SetAutoDestroy(bAuto);
  CListUI::SetAutoDestroy(bAuto);
}

bool CMVTreeViewUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  // The list's own Remove would take out a single row and leave the rows of its descendants behind
  // in the flat list, so nodes go through RemoveTree.
  if (CMVTreeNodeUI* node = Ops::AsNode(pControl))
    return Ops::RemoveTree(this, node, bDoNotDestroy);
  return CListUI::Remove(pControl, bDoNotDestroy);
}

bool CMVTreeViewUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  return Ops::RemoveAtIndex(this, iIndex, bDoNotDestroy);
}

void CMVTreeViewUI::RemoveAll() { Ops::RemoveAll(this); }

void CMVTreeViewUI::Move(CMVTreeNodeUI* newParent, CMVTreeNodeUI* node) {
  Ops::Move(this, newParent, node);
}

void CMVTreeViewUI::SetEleIconVisible(bool bVisible) { Ops::SetEleIconVisible(this, bVisible); }
void CMVTreeViewUI::SetEleCheckVisible(bool bVisible) { Ops::SetEleCheckVisible(this, bVisible); }
void CMVTreeViewUI::BeginDrag(CMVTreeNodeUI* node) { Ops::BeginDrag(this, node); }
void CMVTreeViewUI::Draging(POINT pt) { Ops::Draging(this, pt); }
void CMVTreeViewUI::EndDrag(CMVTreeNodeUI* target) { Ops::EndDrag(this, target); }

bool CMVTreeViewUI::IsChildNodeOfSrcNode(CMVTreeNodeUI* source, CMVTreeNodeUI* node) {
  return Ops::IsChildNodeOfSrcNode(source, node);
}

CEditUI* CMVTreeViewUI::GetItemTextEditCtrl() { return Ops::GetEditCtrl(this); }
void CMVTreeViewUI::BeginEdit(CMVTreeNodeUI* node, UINT elapse) {
  Ops::BeginEdit(this, node, elapse);
}
void CMVTreeViewUI::DoEdit(CMVTreeNodeUI* node) { Ops::DoEdit(this, node); }
void CMVTreeViewUI::FinishEdit(CMVTreeNodeUI* node) { Ops::FinishEdit(this, node); }
void CMVTreeViewUI::CancelEdit() { Ops::CancelEdit(this); }
bool CMVTreeViewUI::OnEditCtrlKillFocus(void* param) {
  return Ops::OnEditCtrlKillFocus(this, param);
}

bool CMVTreeViewUI::OnDragLabelDestroy(void*) {
  // The drag control can be destroyed by the container it floats in. Clearing the pointer keeps
  // the null tests in SetDragBkimage and SetDragSize meaningful; without it they would write to a
  // freed control.
  m_pDragCtrl = nullptr;
  return true;
}

void CMVTreeViewUI::SetDragAble(bool bAble) { Ops::SetDragAble(this, bAble); }

void CMVTreeViewUI::SetDragBkimage(LPCTSTR image) {
  // The image is not remembered when there is no drag control yet, so a call takes effect only
  // after the control has been created. The same holds for SetDragSize.
  if (m_pDragCtrl != nullptr) m_pDragCtrl->SetBkImage(image);
}

void CMVTreeViewUI::SetDragSize(const SIZE& size) {
  if (m_pDragCtrl == nullptr) return;
  m_pDragCtrl->SetFixedWidth(size.cx);
  m_pDragCtrl->SetFixedHeight(size.cy);
}

void CMVTreeViewUI::CreateDragCtrl(CControlUI* parent) { Ops::CreateDragCtrl(this, parent); }

}  // namespace DuiLib
