/*
 * Implements a tree as a list whose rows are container elements, each built from a fixed set of
 * small controls. Nodes keep their parent and children as plain links next to the list, while the
 * view holds the settings for editing, dragging and check boxes. Almost every operation on the
 * structure is forwarded to TreeOps, a template bound to these two classes by RZTraits, so the
 * methods here mainly choose between that shared code and the list base classes. A node's row has
 * to be built before its settings are copied or its parts are used.
 */
#include "extra_controls/UIRZTreeView.h"

#include "extra_controls/UITreeViewT.h"

namespace DuiLib {
namespace tree_impl {

// Binds the shared tree code to this pair of classes at compile time. The node name is the same
// string that the node's GetInterface answers to and BuildRow checks a parent for.
struct RZTraits {
  using Node = CRZTreeNodeUI;
  using View = CRZTreeViewUI;
  static LPCTSTR NodeName() { return _T("RZTreeNode"); }
  static constexpr bool kGroupRowsOnly = false;
  static constexpr bool kMenu = true;
};

}  // namespace tree_impl

namespace {
using Ops = tree_impl::TreeOps<tree_impl::RZTraits>;
// Used both for building the row's parts and for the element's own height, so the two agree.
constexpr int kRowHeight = 22;
}  // namespace

// ---------------------------------------------------------------- CRZTreeNodeUI

CRZTreeNodeUI::CRZTreeNodeUI(CRZTreeNodeUI* parent) { BuildRow(parent); }

// The row comes first because CopyNodeSettings writes through the part pointers. The copy has no
// parent, and the children of the other node are not copied.
CRZTreeNodeUI::CRZTreeNodeUI(const CRZTreeNodeUI& other) : CListContainerElementUI() {
  BuildRow(nullptr);
  CopyNodeSettings(other);
}

// The node keeps its own controls, parent and children; just the settings and the state of the
// parts change.
CRZTreeNodeUI& CRZTreeNodeUI::operator=(const CRZTreeNodeUI& other) {
  if (this != &other) CopyNodeSettings(other);
  return *this;
}

CRZTreeNodeUI::~CRZTreeNodeUI() = default;

void CRZTreeNodeUI::BuildRow(CRZTreeNodeUI* parent) {
  // A parent of another family (reached through a cast) is ignored.
  if (parent != nullptr && parent->GetInterface(_T("RZTreeNode")) == nullptr) parent = nullptr;
  // Without a parent the row gets no dotted line to follow and counts as having an invisible
  // parent.
  tree_impl::RowParts r = tree_impl::BuildRow(kRowHeight, parent != nullptr,
                                              parent != nullptr ? parent->GetDottedLine() : nullptr,
                                              parent != nullptr && parent->IsVisible());
  m_pHoriz = r.horiz;
  m_pFolder = r.folder;
  m_pIcon = r.icon;
  m_pDotted = r.dotted;
  m_pCheck = r.check;
  m_pItem = r.item;
  // This is a link upwards only: the new node is not entered in the parent's m_aChildren here.
  m_pParentNode = parent;
  // Named with its class so that the row layout goes in as an ordinary control, without passing
  // through this class's Add and its test for nodes.
  CListContainerElementUI::Add(m_pHoriz);
  SetFixedHeight(kRowHeight);
}

void CRZTreeNodeUI::CopyNodeSettings(const CRZTreeNodeUI& other) {
  CopyContainerSettings(other);
  SetFixedHeight(other.GetFixedHeight());
  m_bVisibleTag = other.m_bVisibleTag;
  m_bEditable = other.m_bEditable;
  m_sEditedText = other.m_sEditedText;
  m_bGroup = other.m_bGroup;
  m_pItem->SetText(other.m_pItem->GetText());
  m_pFolder->SetVisible(other.m_pFolder->IsVisible());
  m_pIcon->SetVisible(other.m_pIcon->IsVisible());
  m_pCheck->SetVisible(other.m_pCheck->IsVisible());
  m_pCheck->Selected(other.m_pCheck->IsSelected(), false);
  m_pDotted->SetVisible(other.m_pDotted->IsVisible());
  // The width is taken as it stands and not worked out from this node's own place in a tree.
  m_pDotted->SetFixedWidth(other.m_pDotted->GetFixedWidth());
}

LPCTSTR CRZTreeNodeUI::GetClass() const { return _T("AdvTreeNodeUI"); }

LPVOID CRZTreeNodeUI::GetInterface(LPCTSTR pstrName) {
  // _tcscmp needs a real string, so pstrName must not be null.
  if (_tcscmp(pstrName, _T("RZTreeNode")) == 0) return static_cast<CRZTreeNodeUI*>(this);
  return CListContainerElementUI::GetInterface(pstrName);
}

void CRZTreeNodeUI::DoEvent(TEventUI& event) {
  // The shared handler looks at each event first, and one that it reports as handled does not
  // reach the list element.
  if (Ops::NodeEvent(this, event)) return;
  CListContainerElementUI::DoEvent(event);
}

void CRZTreeNodeUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  tree_impl::RowParts r{m_pHoriz, m_pFolder, m_pIcon, m_pDotted, m_pCheck, m_pItem};
  // Names that belong to the row's parts win, then the node's own two, and what is left goes to
  // the list element. The struct holds copies of the pointers, so the parts themselves are
  // changed.
  if (tree_impl::SetRowAttribute(r, pstrName, pstrValue)) return;
  if (extra::NameIs(pstrName, _T("editable"))) {
    m_bEditable = extra::IsTrue(pstrValue);
  } else if (extra::NameIs(pstrName, _T("selected"))) {
    Ops::SelectAttribute(this, pstrValue);
  } else {
    CListContainerElementUI::SetAttribute(pstrName, pstrValue);
  }
}

bool CRZTreeNodeUI::Add(CControlUI* pControl) {
  // A node becomes a child in the tree, whereas any other control is placed inside this row.
  if (CRZTreeNodeUI* node = Ops::AsNode(pControl)) return AddChildNode(node);
  return CListContainerElementUI::Add(pControl);
}

bool CRZTreeNodeUI::AddAt(CControlUI* pControl, int iIndex) {
  return Ops::AddChildAt(this, pControl, iIndex);
}

bool CRZTreeNodeUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  // The same split as in Add: nodes leave the tree, other controls leave the row.
  if (CRZTreeNodeUI* node = Ops::AsNode(pControl)) return RemoveAt(node);
  return CListContainerElementUI::Remove(pControl, bDoNotDestroy);
}

// Goes to the tree code because the base version would clear out the row's own controls, which the
// part pointers still refer to.
void CRZTreeNodeUI::RemoveAll() { Ops::RemoveAllChildren(this); }

bool CRZTreeNodeUI::AddChildNode(CRZTreeNodeUI* child) { return Ops::AddChildNode(this, child); }
bool CRZTreeNodeUI::RemoveAt(CRZTreeNodeUI* child) { return Ops::RemoveChild(this, child); }
int CRZTreeNodeUI::GetTreeIndex() { return Ops::TreeIndex(this); }
int CRZTreeNodeUI::GetNodeIndex() { return Ops::NodeIndex(this); }

CRZTreeNodeUI* CRZTreeNodeUI::GetFirstCTreeNodeUIFromPoint(POINT pt) {
  return Ops::NodeFromPoint(this, pt);
}

CRZTreeNodeUI* CRZTreeNodeUI::GetLastNode() { return Ops::LastNode(this); }

void CRZTreeNodeUI::SetGroup(bool bGroup) {
  // An unchanged flag leaves the folder button alone, so a visibility set through
  // SetGroupButtonVisible survives a repeated call.
  if (m_bGroup == bGroup) return;
  m_bGroup = bGroup;
  m_pFolder->SetVisible(bGroup);
}

// A node with children is a group even after SetGroup(false); the flag matters for a node that has
// none.
bool CRZTreeNodeUI::IsGroup() const { return m_bGroup || m_aChildren.GetSize() > 0; }
// Changes what is shown and not m_bGroup, so IsGroup gives the same answer as before.
void CRZTreeNodeUI::SetGroupButtonVisible(bool bVisible) { m_pFolder->SetVisible(bVisible); }
bool CRZTreeNodeUI::CheckGroupButtonVisible() const { return m_pFolder->IsVisible(); }
void CRZTreeNodeUI::SetEleIconVisible(bool bVisible) { m_pIcon->SetVisible(bVisible); }
bool CRZTreeNodeUI::CheckEleIconVisible() const { return m_pIcon->IsVisible(); }
void CRZTreeNodeUI::SetEleCheckVisible(bool bVisible) { m_pCheck->SetVisible(bVisible); }
bool CRZTreeNodeUI::CheckEleCheckVisible() const { return m_pCheck->IsVisible(); }
void CRZTreeNodeUI::SetItemText(LPCTSTR pstrValue) { m_pItem->SetText(pstrValue); }

void CRZTreeNodeUI::SetItemButtonText(LPCTSTR pstrValue) {
  if (m_pItem != nullptr) m_pItem->SetText(pstrValue);
}

CDuiString CRZTreeNodeUI::GetItemText() const { return m_pItem->GetText(); }
void CRZTreeNodeUI::CheckBoxSelected(bool bSelected) { m_pCheck->Selected(bSelected); }
bool CRZTreeNodeUI::IsCheckBoxSelected() const { return m_pCheck->IsSelected(); }

RECT CRZTreeNodeUI::GetItemTextRect() const {
  RECT rc = GetPos();
  // Comes down to the right edge less the item's width. A row from 10 to 210 with an item 150 wide
  // gives a left edge of 60; top and bottom stay those of the row.
  rc.left = rc.left + (rc.right - rc.left) - m_pItem->GetWidth();
  return rc;
}

// The array is a copy, so changing it does not alter the tree, but its entries are the tree's own
// nodes.
CStdPtrArray CRZTreeNodeUI::GetTreeNodes() const {
  CStdPtrArray copy;
  for (int i = 0; i < m_aChildren.GetSize(); ++i) copy.Add(m_aChildren.GetAt(i));
  return copy;
}

void CRZTreeNodeUI::AddToList(CStdPtrArray& list) { Ops::AddToList(this, list); }
void CRZTreeNodeUI::AddNodeFromList(CStdPtrArray& list) { Ops::AddNodeFromList(this, list); }

CRZTreeNodeUI* CRZTreeNodeUI::GetChildNode(int index) const {
  // The array stores untyped pointers, and the cast relies on nothing but nodes having been put
  // in.
  return static_cast<CRZTreeNodeUI*>(m_aChildren.GetAt(index));
}

int CRZTreeNodeUI::GetCountChild() const { return m_aChildren.GetSize(); }
bool CRZTreeNodeUI::IsHasChild() const { return m_aChildren.GetSize() > 0; }

// ---------------------------------------------------------------- CRZTreeViewUI

CRZTreeViewUI::CRZTreeViewUI() { GetHeader()->SetVisible(false); }

// Delegates to the default constructor so that the header is hidden here too. Settings are copied,
// rows are not.
CRZTreeViewUI::CRZTreeViewUI(const CRZTreeViewUI& other) : CRZTreeViewUI() {
  CopyViewSettings(other);
}

CRZTreeViewUI& CRZTreeViewUI::operator=(const CRZTreeViewUI& other) {
  if (this != &other) CopyViewSettings(other);
  return *this;
}

// Runs while the view's members and its list base are still whole.
CRZTreeViewUI::~CRZTreeViewUI() { Ops::Destroy(this); }

void CRZTreeViewUI::CopyViewSettings(const CRZTreeViewUI& other) {
  CopyContainerSettings(other);
  m_ListInfo = other.m_ListInfo;
  m_uItemMinWidth = other.m_uItemMinWidth;
  // Copies the flag without making a drag control; SetManager does that when the view is given its
  // manager.
  m_bDragAble = other.m_bDragAble;
  m_bAutoDrag = other.m_bAutoDrag;
  m_bAutoEdit = other.m_bAutoEdit;
  m_bEditAble = other.m_bEditAble;
  m_bAutoExpand = other.m_bAutoExpand;
  m_bEleIconVisible = other.m_bEleIconVisible;
  m_bEleCheckVisible = other.m_bEleCheckVisible;
}

void CRZTreeViewUI::Notify(TNotifyUI&) {}

bool CRZTreeViewUI::Add(CRZTreeNodeUI* node) { return Ops::Add(this, node); }

bool CRZTreeViewUI::AddAt(CRZTreeNodeUI* node, CRZTreeNodeUI* before) {
  return Ops::AddBefore(this, node, before);
}

// A literal 0 as the second argument selects this index overload, not the one that takes a node.
long CRZTreeViewUI::AddAt(CRZTreeNodeUI* node, int index) { return Ops::AddAt(this, node, index); }
bool CRZTreeViewUI::Remove(CRZTreeNodeUI* node) { return Ops::RemoveTree(this, node, false); }
bool CRZTreeViewUI::OnCheckBoxChanged(void* param) { return Ops::OnCheckBoxChanged(this, param); }
bool CRZTreeViewUI::OnFolderChanged(void* param) { return Ops::OnFolderChanged(this, param); }
bool CRZTreeViewUI::OnDBClickItem(void* param) { return Ops::OnDBClickItem(this, param); }

// Returns true whatever the node is, so the result says nothing about success.
bool CRZTreeViewUI::SetItemCheckBox(bool bSelected, CRZTreeNodeUI* node) {
  Ops::SetItemCheckBox(this, bSelected, node);
  return true;
}

void CRZTreeViewUI::SetItemExpand(bool bExpanded, CRZTreeNodeUI* node) {
  Ops::SetItemExpand(this, bExpanded, node);
}

void CRZTreeViewUI::SetItemMinWidth(UINT uItemMinWidth) {
  Ops::SetItemMinWidth(this, uItemMinWidth);
}
UINT CRZTreeViewUI::GetItemMinWidth() { return m_uItemMinWidth; }

LPCTSTR CRZTreeViewUI::GetClass() const { return _T("RZTreeView"); }

LPVOID CRZTreeViewUI::GetInterface(LPCTSTR pstrName) {
  if (_tcscmp(pstrName, _T("RZTreeView")) == 0) return static_cast<CRZTreeViewUI*>(this);
  return CListUI::GetInterface(pstrName);
}

void CRZTreeViewUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  // The base goes first so that the view has its manager by the time the drag control is made.
  CListUI::SetManager(pManager, pParent, bInit);
  if (m_bDragAble) CreateDragCtrl(pParent);
}

void CRZTreeViewUI::DoEvent(TEventUI& event) {
  CListUI::DoEvent(event);
  // The id separates the edit timer from other timer events, which have been through the list's
  // own handling by then.
  if (event.Type == UIEVENT_TIMER && event.wParam == tree_impl::kEditTimerId)
    Ops::OnEditTimer(this);
}

void CRZTreeViewUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // The tree's attribute names are tried first, and unknown ones fall through to the list.
  if (!Ops::SetAttribute(this, pstrName, pstrValue)) CListUI::SetAttribute(pstrName, pstrValue);
}

void CRZTreeViewUI::SetAutoDestroy(bool bAuto) {
  // The rows sit in the inner list, which has a flag of its own, so both are kept the same.
  GetList()->SetAutoDestroy(bAuto);
  CListUI::SetAutoDestroy(bAuto);
}

bool CRZTreeViewUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  return Ops::RemoveAtIndex(this, iIndex, bDoNotDestroy);
}

void CRZTreeViewUI::RemoveAll() { Ops::RemoveAll(this); }

void CRZTreeViewUI::Move(CRZTreeNodeUI* newParent, CRZTreeNodeUI* node) {
  Ops::Move(this, newParent, node);
}

void CRZTreeViewUI::SetEleIconVisible(bool bVisible) { Ops::SetEleIconVisible(this, bVisible); }
void CRZTreeViewUI::SetEleCheckVisible(bool bVisible) { Ops::SetEleCheckVisible(this, bVisible); }
void CRZTreeViewUI::BeginDrag(CRZTreeNodeUI* node) { Ops::BeginDrag(this, node); }
void CRZTreeViewUI::Draging(POINT pt) { Ops::Draging(this, pt); }
void CRZTreeViewUI::EndDrag(CRZTreeNodeUI* target) { Ops::EndDrag(this, target); }

bool CRZTreeViewUI::IsChildNodeOfSrcNode(CRZTreeNodeUI* source, CRZTreeNodeUI* node) {
  return Ops::IsChildNodeOfSrcNode(source, node);
}

CEditUI* CRZTreeViewUI::GetItemTextEditCtrl() { return Ops::GetEditCtrl(this); }
void CRZTreeViewUI::BeginEdit(CRZTreeNodeUI* node, UINT elapse) {
  Ops::BeginEdit(this, node, elapse);
}
void CRZTreeViewUI::DoEdit(CRZTreeNodeUI* node) { Ops::DoEdit(this, node); }
void CRZTreeViewUI::FinishEdit(CRZTreeNodeUI* node) { Ops::FinishEdit(this, node); }
void CRZTreeViewUI::CancelEdit() { Ops::CancelEdit(this); }
bool CRZTreeViewUI::OnEditCtrlKillFocus(void* param) {
  return Ops::OnEditCtrlKillFocus(this, param);
}

bool CRZTreeViewUI::OnDragLabelDestroy(void*) {
  // The label is going away by itself. Clearing the pointer keeps the null checks in the drag
  // setters valid.
  m_pDragCtrl = nullptr;
  return true;
}

void CRZTreeViewUI::SetDragAble(bool bAble) { Ops::SetDragAble(this, bAble); }

void CRZTreeViewUI::SetDragBkimage(LPCTSTR image) {
  // Without a drag control the image is dropped and not remembered for one made later, so dragging
  // has to be set up first.
  if (m_pDragCtrl != nullptr) m_pDragCtrl->SetBkImage(image);
}

void CRZTreeViewUI::SetDragSize(const SIZE& size) {
  // As with the image, a size given before the control exists is lost.
  if (m_pDragCtrl == nullptr) return;
  m_pDragCtrl->SetFixedWidth(size.cx);
  m_pDragCtrl->SetFixedHeight(size.cy);
}

void CRZTreeViewUI::CreateDragCtrl(CControlUI* parent) { Ops::CreateDragCtrl(this, parent); }

}  // namespace DuiLib
