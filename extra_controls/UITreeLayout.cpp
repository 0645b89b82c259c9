/*
 * Keeps a tree as nested layouts: a node holds a row and a child container, its children are the
 * nodes in that container, and the container's visible flag is the expanded state. Node heights
 * are fixed numbers kept by hand, so inserting, removing, expanding and collapsing pass each
 * difference up through the expanded ancestors. Mouse events are mapped to a node by HitTest and
 * turned into the hot or selected pointer and a notice; painting draws the highlights from these
 * pointers. They do not own their nodes, so the removal code clears them when a node goes.
 */
#include "extra_controls/UITreeLayout.h"

#include <cwchar>
#include <utility>

#include "extra_controls/ExtraAttr.h"

namespace DuiLib {

namespace {

// Exact and case-sensitive. Null matches nothing, not even another null.
bool Is(LPCTSTR a, LPCTSTR b) { return a != nullptr && b != nullptr && wcscmp(a, b) == 0; }

bool Answers(CControlUI* control, LPCTSTR name) {
  return control != nullptr && control->GetInterface(name) != nullptr;
}

// GetInterface returns a void pointer made from a CTreeElementUI pointer, so it has to be cast
// back to exactly that type; going straight to another base could give a wrong address.
CTreeElementUI* AsNode(CControlUI* control) {
  return control != nullptr ? static_cast<CTreeElementUI*>(control->GetInterface(L"TreeElement"))
                            : nullptr;
}

// Both bounds are markers and not events themselves, hence the strict comparisons.
bool IsMouseEvent(const TEventUI& event) {
  return event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
}

// Depth first, a container before its children.
CControlUI* FindByClass(CControlUI* control, LPCTSTR cls) {
  // A control that is no container has nothing below it, which ends the recursion. The control
  // passed in is not compared itself, only what lies under it.
  auto* container = static_cast<IContainerUI*>(control->GetInterface(L"IContainer"));
  if (container == nullptr) return nullptr;
  for (int i = 0; i < container->GetCount(); ++i) {
    CControlUI* child = container->GetItemAt(i);
    if (child == nullptr) continue;
    if (Is(child->GetClass(), cls)) return child;
    if (CControlUI* found = FindByClass(child, cls)) return found;
  }
  return nullptr;
}

// The callback for FindControl in HitTest; pData is the address of the point. PtInRect leaves out
// the right and bottom edges, so two rows that touch do not both claim the pixel on their border.
CControlUI* CALLBACK FromPoint(CControlUI* pThis, LPVOID pData) {
  const POINT* pt = static_cast<const POINT*>(pData);
  RECT rc = pThis->GetPos();
  return ::PtInRect(&rc, *pt) ? pThis : nullptr;
}

}  // namespace

// Looks at direct items only, so the container of a node further down is not mistaken for this
// node's own. Null for a null control, one that holds no items, or one without a child container.
CTreeChildElementUI* GetTreeChildContainer(CControlUI* pNode) {
  auto* node =
      static_cast<IContainerUI*>(pNode != nullptr ? pNode->GetInterface(L"IContainer") : nullptr);
  if (node == nullptr) return nullptr;
  for (int i = 0; i < node->GetCount(); ++i) {
    CControlUI* item = node->GetItemAt(i);
    if (auto* c = static_cast<CTreeChildElementUI*>(
            item != nullptr ? item->GetInterface(L"TreeChildElement") : nullptr))
      return c;
  }
  return nullptr;
}

// The search begins with the control itself, so a layout answers with itself. Null for a subtree
// that is not attached to a tree.
CTreeLayoutUI* GetOwningTreeLayout(CControlUI* pControl) {
  for (CControlUI* c = pControl; c != nullptr; c = c->GetParent()) {
    if (auto* layout = static_cast<CTreeLayoutUI*>(c->GetInterface(L"TreeLayout"))) return layout;
  }
  return nullptr;
}

namespace {

// Before a container of the tree lets go of its item at `index` (every item when index < 0).
void Leaving(CContainerUI* container, int index) {
  CTreeLayoutUI* layout = GetOwningTreeLayout(container);
  // A subtree outside a tree cannot hold the hot or selected node, so there is nothing to clear.
  if (layout == nullptr) return;
  if (index >= 0) {
    if (CControlUI* item = container->GetItemAt(index)) layout->ForgetNodesIn(item);
    return;
  }
  for (int i = 0; i < container->GetCount(); ++i) layout->ForgetNodesIn(container->GetItemAt(i));
}

}  // namespace

// ---------------------------------------------------------------- row, spacer, container

CTreeDataUI::CTreeDataUI() = default;

CTreeDataUI::CTreeDataUI(const CTreeDataUI& other) : CHorizontalLayoutUI() {
  CopyContainerSettings(other);
}
CTreeDataUI& CTreeDataUI::operator=(const CTreeDataUI& other) {
  if (this != &other) {
    CopyContainerSettings(other);
    NeedParentUpdate();
  }
  return *this;
}
CTreeDataUI::~CTreeDataUI() = default;
LPCTSTR CTreeDataUI::GetClass() const { return L"TreeDataUI"; }
LPVOID CTreeDataUI::GetInterface(LPCTSTR pstrName) {
  if (Is(pstrName, L"TreeData")) return static_cast<CTreeDataUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

CTreeIndentUI::CTreeIndentUI() = default;

CTreeIndentUI::CTreeIndentUI(const CTreeIndentUI& other) : CHorizontalLayoutUI() {
  CopyContainerSettings(other);
}
CTreeIndentUI& CTreeIndentUI::operator=(const CTreeIndentUI& other) {
  if (this != &other) {
    CopyContainerSettings(other);
    NeedParentUpdate();
  }
  return *this;
}
CTreeIndentUI::~CTreeIndentUI() = default;
LPCTSTR CTreeIndentUI::GetClass() const { return L"TreeIndentUI"; }
LPVOID CTreeIndentUI::GetInterface(LPCTSTR pstrName) {
  if (Is(pstrName, L"TreeIndent")) return static_cast<CTreeIndentUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

CTreeChildElementUI::CTreeChildElementUI() = default;

CTreeChildElementUI::CTreeChildElementUI(const CTreeChildElementUI& other) : CVerticalLayoutUI() {
  CopyContainerSettings(other);
}
CTreeChildElementUI& CTreeChildElementUI::operator=(const CTreeChildElementUI& other) {
  if (this != &other) {
    CopyContainerSettings(other);
    NeedParentUpdate();
  }
  return *this;
}
CTreeChildElementUI::~CTreeChildElementUI() = default;
LPCTSTR CTreeChildElementUI::GetClass() const { return L"TreeChildElementUI"; }
LPVOID CTreeChildElementUI::GetInterface(LPCTSTR pstrName) {
  if (Is(pstrName, L"TreeChildElement")) return static_cast<CTreeChildElementUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}
// This is the container's own flag, which IsExpand reads as the expanded state of the node around
// it.
bool CTreeChildElementUI::GetVisible() const { return m_bVisible; }

bool CTreeChildElementUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  // Has to come before the removal: ForgetNodesIn climbs the parent links, and afterwards these,
  // or the item itself, may no longer exist.
  Leaving(this, iIndex);
  return CVerticalLayoutUI::RemoveAt(iIndex, bDoNotDestroy);
}

void CTreeChildElementUI::RemoveAll() {
  Leaving(this, -1);
  CVerticalLayoutUI::RemoveAll();
}

// ---------------------------------------------------------------- node

CTreeElementUI::CTreeElementUI() = default;

CTreeElementUI::CTreeElementUI(const CTreeElementUI& other) : CVerticalLayoutUI() {
  CopyContainerSettings(other);
}
CTreeElementUI& CTreeElementUI::operator=(const CTreeElementUI& other) {
  if (this != &other) {
    CopyContainerSettings(other);
    NeedParentUpdate();
  }
  return *this;
}
CTreeElementUI::~CTreeElementUI() = default;
LPCTSTR CTreeElementUI::GetClass() const { return L"TreeElementUI"; }
LPVOID CTreeElementUI::GetInterface(LPCTSTR pstrName) {
  if (Is(pstrName, L"TreeElement")) return static_cast<CTreeElementUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

// The row is the first direct item that answers to TreeData. Null when the node has none, in which
// case expanding and collapsing leave the heights alone.
CTreeDataUI* CTreeElementUI::GetDataElement() const {
  for (int i = 0; i < GetCount(); ++i) {
    if (auto* data = static_cast<CTreeDataUI*>(ItemAt(i)->GetInterface(L"TreeData"))) return data;
  }
  return nullptr;
}

// Takes the first spacer found depth first. The row therefore has to stand before the child
// container, or the spacer of a child would be found instead.
int CTreeElementUI::GetIndent() const {
  CControlUI* spacer = FindByClass(const_cast<CTreeElementUI*>(this), L"TreeIndentUI");
  return spacer != nullptr ? spacer->GetFixedWidth() : 0;
}

void CTreeElementUI::SetIndent(int iIndent) {
  if (CControlUI* spacer = FindByClass(this, L"TreeIndentUI")) spacer->SetFixedWidth(iIndent);
}

bool CTreeElementUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  // Taking out a node's child container removes a whole branch, which may hold the hot or selected
  // node.
  Leaving(this, iIndex);
  return CVerticalLayoutUI::RemoveAt(iIndex, bDoNotDestroy);
}

void CTreeElementUI::RemoveAll() {
  Leaving(this, -1);
  CVerticalLayoutUI::RemoveAll();
}

// ---------------------------------------------------------------- layout

CTreeLayoutUI::CTreeLayoutUI() = default;

CTreeLayoutUI::CTreeLayoutUI(const CTreeLayoutUI& other) : CVerticalLayoutUI() {
  // The hot and selected pointers are not copied: they point to nodes of the source's tree.
  CopyContainerSettings(other);
  m_dwItemHotColor = other.m_dwItemHotColor;
  m_dwItemSelectedColor = other.m_dwItemSelectedColor;
  m_sItemHotImage = other.m_sItemHotImage;
  m_sItemSelectedImage = other.m_sItemSelectedImage;
  m_iIndent = other.m_iIndent;
}

CTreeLayoutUI& CTreeLayoutUI::operator=(const CTreeLayoutUI& other) {
  if (this == &other) return *this;
  CopyContainerSettings(other);
  m_dwItemHotColor = other.m_dwItemHotColor;
  m_dwItemSelectedColor = other.m_dwItemSelectedColor;
  m_sItemHotImage = other.m_sItemHotImage;
  m_sItemSelectedImage = other.m_sItemSelectedImage;
  m_iIndent = other.m_iIndent;
  Invalidate();
  return *this;
}

CTreeLayoutUI::~CTreeLayoutUI() = default;

LPCTSTR CTreeLayoutUI::GetClass() const { return L"TreeLayoutUI"; }

LPVOID CTreeLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (Is(pstrName, L"TreeLayout")) return static_cast<CTreeLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

void CTreeLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (Is(pstrName, L"itemhotimage"))
    SetItemHotImage(pstrValue);
  else if (Is(pstrName, L"itemselectedimage"))
    SetItemSelectedImage(pstrValue);
  else if (Is(pstrName, L"itemhotcolor"))
    SetItemHotColor(extra::ParseHexColor(pstrValue));
  else if (Is(pstrName, L"itemselectedcolor"))
    SetItemSelectedColor(extra::ParseHexColor(pstrValue));
  else
    CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void CTreeLayoutUI::SetItemHotImage(LPCTSTR pStrImage) {
  m_sItemHotImage = pStrImage != nullptr ? pStrImage : L"";
  Invalidate();
}
LPCTSTR CTreeLayoutUI::GetItemHotImage() const { return m_sItemHotImage; }
void CTreeLayoutUI::SetItemSelectedImage(LPCTSTR pStrImage) {
  m_sItemSelectedImage = pStrImage != nullptr ? pStrImage : L"";
  Invalidate();
}
LPCTSTR CTreeLayoutUI::GetItemSelectedImage() const { return m_sItemSelectedImage; }
void CTreeLayoutUI::SetItemHotColor(DWORD dwColor) { m_dwItemHotColor = dwColor; }
DWORD CTreeLayoutUI::GetItemHotColor() const { return m_dwItemHotColor; }
void CTreeLayoutUI::SetItemSelectedColor(DWORD dwColor) { m_dwItemSelectedColor = dwColor; }
DWORD CTreeLayoutUI::GetItemSelectedColor() const { return m_dwItemSelectedColor; }
// Only stores the number. Child containers take it as left padding when Insert creates them or
// puts a node into them; until then existing ones keep their old padding.
void CTreeLayoutUI::SetIndent(int iIndent) { m_iIndent = iIndent; }
int CTreeLayoutUI::GetIndent() const { return m_iIndent; }
CTreeElementUI* CTreeLayoutUI::GetSelectedItem() const { return m_pSelectedItem; }

void CTreeLayoutUI::RemoveAll() {
  CVerticalLayoutUI::RemoveAll();
  // The whole tree is gone, so both pointers are dropped without checking where they pointed.
  m_pSelectedItem = nullptr;
  m_pHotItem = nullptr;
}

bool CTreeLayoutUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (CControlUI* item = GetItemAt(iIndex)) ForgetNodesIn(item);
  return CVerticalLayoutUI::RemoveAt(iIndex, bDoNotDestroy);
}

void CTreeLayoutUI::ForgetNodesIn(CControlUI* pControl) {
  if (pControl == nullptr) return;
  // Climbs from the node to see whether pControl is the node itself or one of its ancestors. This
  // costs only the depth of the tree, however large the branch that leaves.
  auto inside = [pControl](CControlUI* node) {
    for (CControlUI* c = node; c != nullptr; c = c->GetParent()) {
      if (c == pControl) return true;
    }
    return false;
  };
  bool changed = false;
  if (m_pHotItem != nullptr && inside(m_pHotItem)) {
    m_pHotItem = nullptr;
    changed = true;
  }
  if (m_pSelectedItem != nullptr && inside(m_pSelectedItem)) {
    m_pSelectedItem = nullptr;
    changed = true;
  }
  if (changed) Invalidate();
}

// The last argument picks the overload: true appends and false inserts at the front, while an int
// is a position. Passing 1 therefore means the second place, not append.
bool CTreeLayoutUI::Add(CTreeElementUI* pParent, CTreeElementUI* pNode, bool bAppend) {
  if (pNode == nullptr) return false;
  int index = 0;
  if (bAppend) {
    CContainerUI* target = this;
    if (pParent != nullptr) target = GetTreeChildContainer(pParent);
    // A parent without a child container gives 0 here; Insert then refuses it.
    index = target != nullptr ? target->GetCount() : 0;
  }
  return Insert(pParent, pNode, index);
}

bool CTreeLayoutUI::Add(CTreeElementUI* pParent, CTreeElementUI* pNode, int iIndex) {
  if (pNode == nullptr || iIndex < 0) return false;
  return Insert(pParent, pNode, iIndex);
}

// Expects a node that is not null, which both Add overloads check. Its fixed height should be set
// beforehand, because that is the amount the ancestors grow by.
bool CTreeLayoutUI::Insert(CTreeElementUI* pParent, CTreeElementUI* pNode, int iIndex) {
  // A node has one owner, and a tree never contains itself.
  if (pNode->GetParent() != nullptr) return false;
  // The climb begins at pParent, so it catches both a node put under itself and one put somewhere
  // inside its own branch.
  for (CControlUI* c = pParent; c != nullptr; c = c->GetParent()) {
    if (c == pNode) return false;
  }
  // A node gets its child container even as a leaf, so that later insertions under it find one.
  if (GetTreeChildContainer(pNode) == nullptr) {
    auto* children = new CTreeChildElementUI();
    children->SetPadding(RECT{m_iIndent, 0, 0, 0});
    // Until Add succeeds the new container has no other owner, so it is deleted on failure.
    if (!pNode->Add(children)) {
      delete children;
      return false;
    }
  }
  if (pParent == nullptr) {
    // A position past the end means append: 10 in a tree with 3 top-level items becomes 3.
    if (iIndex > GetCount()) iIndex = GetCount();
    return CVerticalLayoutUI::AddAt(pNode, iIndex);
  }
  CTreeChildElementUI* container = GetTreeChildContainer(pParent);
  if (container == nullptr) return false;
  if (iIndex > container->GetCount()) iIndex = container->GetCount();
  if (!container->AddAt(pNode, iIndex)) return false;
  // Set again at each insertion, so a container that came with the node, or was made before
  // SetIndent, gets the current indent.
  container->SetPadding(RECT{m_iIndent, 0, 0, 0});
  GrowAncestors(pParent, pNode->GetFixedHeight());
  return true;
}

// Stops at the first collapsed ancestor, which shows only its row. If B is expanded inside a
// collapsed A, a new node of 24 makes B taller by 24 and leaves A as it is; ExpandElement adds up
// the children's heights when A opens.
void CTreeLayoutUI::GrowAncestors(CTreeElementUI* pNode, int delta) {
  for (CTreeElementUI* node = pNode; node != nullptr && IsExpand(node);
       node = GetParentItem(node)) {
    node->SetFixedHeight(node->GetFixedHeight() + delta);
  }
}

bool CTreeLayoutUI::Remove(CTreeElementUI* pNode, bool bDestroy) {
  if (pNode == nullptr || pNode->GetParent() == nullptr) return false;
  CControlUI* parent = pNode->GetParent();
  bool removed = false;
  if (auto* container =
          static_cast<CTreeChildElementUI*>(parent->GetInterface(L"TreeChildElement"))) {
    // The height and the owning node are read first, because the removal may destroy pNode.
    const int height = pNode->GetFixedHeight();
    CTreeElementUI* owner = AsNode(container->GetParent());
    // The container's flag has the opposite sense, do not destroy, hence the negation.
    removed = container->Remove(pNode, !bDestroy);
    if (removed) GrowAncestors(owner, -height);
  } else if (parent == this) {
    removed = CVerticalLayoutUI::Remove(pNode, !bDestroy);
  }
  // Both are cleared without a search, since either may have been pNode or a node below it.
  m_pSelectedItem = nullptr;
  m_pHotItem = nullptr;
  Invalidate();
  return removed;
}

CTreeElementUI* CTreeLayoutUI::GetRootItem() const {
  for (int i = 0; i < GetCount(); ++i) {
    if (CTreeElementUI* node = AsNode(ItemAt(i))) return node;
  }
  return nullptr;
}

CTreeElementUI* CTreeLayoutUI::GetNextItem(CTreeElementUI* pNode) const {
  if (pNode == nullptr || pNode->GetParent() == nullptr) return nullptr;
  auto* container = static_cast<IContainerUI*>(pNode->GetParent()->GetInterface(L"IContainer"));
  if (container == nullptr) return nullptr;
  // Siblings are the later items of the same container, whether that is a child container or the
  // layout itself. Items that are no nodes are passed over.
  const int at = container->GetItemIndex(pNode);
  if (at < 0) return nullptr;
  for (int i = at + 1; i < container->GetCount(); ++i) {
    if (CTreeElementUI* node = AsNode(container->GetItemAt(i))) return node;
  }
  return nullptr;
}

CTreeElementUI* CTreeLayoutUI::GetChildItem(CTreeElementUI* pNode) const {
  CTreeChildElementUI* container = GetTreeChildContainer(pNode);
  // Only the first item is considered: a container that begins with something other than a node
  // answers null, and ItemHasChildren follows from that.
  if (container == nullptr || container->GetCount() == 0) return nullptr;
  return AsNode(container->GetItemAt(0));
}

CTreeElementUI* CTreeLayoutUI::GetParentItem(CTreeElementUI* pNode) const {
  if (pNode == nullptr) return nullptr;
  CControlUI* container = pNode->GetParent();
  // A top-level node sits directly in the layout and so has no parent node. This null is what ends
  // the climb in GrowAncestors.
  if (!Answers(container, L"TreeChildElement")) return nullptr;
  return AsNode(container->GetParent());
}

bool CTreeLayoutUI::ItemHasChildren(CTreeElementUI* pNode) const {
  return GetChildItem(pNode) != nullptr;
}

// False as well for null and for a node without a child container; an empty but visible container
// counts as expanded.
bool CTreeLayoutUI::IsExpand(CTreeElementUI* pNode) const {
  CTreeChildElementUI* container = GetTreeChildContainer(pNode);
  return container != nullptr && container->GetVisible();
}

// Code 1 collapses, 2 expands and 3 switches to the other state; other codes do nothing.
void CTreeLayoutUI::Expand(CTreeElementUI* pNode, int nCode) {
  switch (nCode) {
    case 1:
      CollapseElement(pNode);
      break;
    case 2:
      ExpandElement(pNode);
      break;
    case 3:
      if (IsExpand(pNode))
        CollapseElement(pNode);
      else
        ExpandElement(pNode);
      break;
    default:
      break;
  }
}

void CTreeLayoutUI::CollapseElement(CTreeElementUI* pNode) {
  CTreeChildElementUI* container = GetTreeChildContainer(pNode);
  // Already collapsed means the height has been taken off before; going on would be pointless
  // work. This also catches a null node, before pNode is used.
  if (container == nullptr || !container->GetVisible()) return;
  container->SetVisible(false);
  CTreeDataUI* data = pNode->GetDataElement();
  if (data == nullptr) return;
  const int before = pNode->GetFixedHeight();
  const int after = data->GetFixedHeight();
  pNode->SetFixedHeight(after);
  // The difference is negative here. A node of 72 with a row of 24 shrinks to 24, and its expanded
  // ancestors each lose 48.
  GrowAncestors(GetParentItem(pNode), after - before);
}

void CTreeLayoutUI::ExpandElement(CTreeElementUI* pNode) {
  CTreeChildElementUI* container = GetTreeChildContainer(pNode);
  // A node that is already open must not pass its children's heights up a second time.
  if (container == nullptr || container->GetVisible()) return;
  container->SetVisible(true);
  CTreeDataUI* data = pNode->GetDataElement();
  if (data == nullptr) return;
  const int row = data->GetFixedHeight();
  // Added up from scratch, because changes made under a collapsed node were not passed up to it. A
  // row of 24 with two collapsed children of 24 gives 72.
  int height = row;
  for (int i = 0; i < container->GetCount(); ++i) {
    if (CTreeElementUI* child = AsNode(container->GetItemAt(i))) height += child->GetFixedHeight();
  }
  pNode->SetFixedHeight(height);
  // While collapsed the node counted with its row alone, so the ancestors grow by the rest: 72 -
  // 24 = 48.
  GrowAncestors(GetParentItem(pNode), height - row);
}

// Finds the topmost visible control under the point and climbs from it, so a hit on a label or
// image within a row still leads to its node.
CTreeElementUI* CTreeLayoutUI::HitTest(POINT pt) const {
  auto* self = const_cast<CTreeLayoutUI*>(this);
  CControlUI* hit =
      self->FindControl(&FromPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
  for (CControlUI* c = hit; c != nullptr; c = c->GetParent()) {
    if (CTreeElementUI* node = AsNode(c)) return node;
    // A child container reached before a node means the point is in the indent or a gap between
    // children. Climbing on would wrongly report the parent node.
    if (Answers(c, L"TreeLayout") || Answers(c, L"TreeChildElement")) return nullptr;
  }
  return nullptr;
}

RECT CTreeLayoutUI::GetItemRect(CTreeElementUI* pNode) const {
  CTreeDataUI* data = pNode != nullptr ? pNode->GetDataElement() : nullptr;
  if (data == nullptr) return RECT{0, 0, 0, 0};
  RECT rc = data->GetPos();
  // The row itself starts after the indents of its ancestors; moving the left edge to the layout's
  // lets a highlight run across the full depth.
  rc.left = m_rcItem.left;
  return rc;
}

void CTreeLayoutUI::SwapItems(CContainerUI* pContainer, int a, int b) {
  if (a == b) return;
  if (a > b) std::swap(a, b);
  // Items only change places here: they stay the hot or selected node.
  CControlUI* atB = pContainer->GetItemAt(b);
  // The call names CContainerUI to get past the overrides of RemoveAt, which would clear the
  // pointers. Taking out the later item first keeps a valid: for A B C D with 1 and 3, D goes in
  // at 1, B is then at 2 and moves to 3, giving A D C B.
  pContainer->CContainerUI::RemoveAt(b, true);
  pContainer->AddAt(atB, a);
  CControlUI* wasAtA = pContainer->GetItemAt(a + 1);
  pContainer->CContainerUI::RemoveAt(a + 1, true);
  pContainer->AddAt(wasAtA, b);
}

// Sorts the items from low to high, both included, with the first as pivot. The comparison returns
// a positive number when its first node belongs after its second; an item that is no node reaches
// it as null.
void CTreeLayoutUI::QuickSort(CContainerUI* pContainer, PFNTreeCompare compare, int low, int high) {
  if (pContainer == nullptr || compare == nullptr) return;
  auto node = [pContainer](int i) { return AsNode(pContainer->GetItemAt(i)); };
  for (;;) {
    // An empty container or a range outside it ends the sort before an item is used.
    if (low < 0 || pContainer->GetItemAt(low) == nullptr || high >= pContainer->GetCount()) return;
    // The control is remembered as well as the node, since the pivot changes place with each swap
    // and has to be found again afterwards.
    CControlUI* pivotControl = pContainer->GetItemAt(low);
    CTreeElementUI* pivot = AsNode(pivotControl);
    int i = low;
    int j = high;
    // Each swap puts an item on its final side of the pivot, so the bound passes it: for a
    // sound comparison that only skips a comparison whose answer is known, and a comparison
    // that calls equal items unequal (or answers at random) still ends after high - low steps.
    while (i < j) {
      while (i < j && compare(pivot, node(j), this) <= 0) --j;
      if (i < j) {
        // For 2, 3, 1 the pivot 2 first changes places with 1, giving 1, 3, 2; the scan from the
        // left then stops at 3 and swaps it with the pivot, giving 1, 2, 3.
        SwapItems(pContainer, i, j);  // the pivot moves to j
        ++i;
      }
      while (i < j && compare(node(i), pivot, this) <= 0) ++i;
      if (i < j) {
        SwapItems(pContainer, i, j);  // the pivot moves back to i
        --j;
      }
    }
    const int at = pContainer->GetItemIndex(pivotControl);
    // The pivot has to stand on the border before the two sides are sorted separately. After an
    // ordinary pass it already does, and nothing moves.
    if (pContainer->GetItemAt(i) != pivotControl && at >= 0) SwapItems(pContainer, at, i);
    // Only the left side is sorted by recursion, the right one by the next turn of the loop. Items
    // already in order leave the left side empty, so they need no recursion at all.
    if (low < i - 1) QuickSort(pContainer, compare, low, i - 1);
    if (i + 1 >= high) return;
    low = i + 1;
  }
}

void CTreeLayoutUI::SortChildren(CControlUI* pContainer, PFNTreeCompare compare) {
  if (pContainer == nullptr) return;
  CContainerUI* target = nullptr;
  // A node stands for its direct children and the layout for its top-level items; deeper levels
  // are not sorted along. Other controls leave the order as it is.
  if (AsNode(pContainer) != nullptr)
    target = GetTreeChildContainer(pContainer);
  else if (pContainer == this)
    target = this;
  if (target != nullptr && target->GetCount() > 1)
    QuickSort(target, compare, 0, target->GetCount() - 1);
  Invalidate();
}

void CTreeLayoutUI::ClickNotice(const TEventUI& event, LPCTSTR pstrType) {
  CTreeElementUI* node = HitTest(event.ptMouse);
  // A click in an empty area thus clears the selection, and no notice is sent for it.
  m_pSelectedItem = nullptr;
  if (node == nullptr) {
    Invalidate();
    return;
  }
  // Only a node without children becomes selected. For a click on a branch, GetSelectedItem is
  // null while the notice is handled, and the handler can find the node from the point in lParam.
  if (!ItemHasChildren(node)) m_pSelectedItem = node;
  if (m_pManager != nullptr)
    m_pManager->SendNotify(this, pstrType, 0, MAKELPARAM(event.ptMouse.x, event.ptMouse.y));
  Invalidate();
}

void CTreeLayoutUI::DoEvent(TEventUI& event) {
  // With the mouse switched off, the layout lets its parent have mouse events; other kinds still
  // go through the switch below.
  if (!IsMouseEnabled() && IsMouseEvent(event)) {
    if (m_pParent != nullptr)
      m_pParent->DoEvent(event);
    else
      CControlUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        // Handled clicks return here and do not reach the base class; on a disabled layout they
        // fall through to it.
        ClickNotice(event, L"treedbclick");
        return;
      }
      break;
    case UIEVENT_KEYDOWN:
      if (event.chKey == VK_RETURN && IsEnabled()) {
        Activate();
        Invalidate();
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) {
        ClickNotice(event, L"treeclick");
        return;
      }
      break;
    case UIEVENT_RBUTTONDOWN:
      if (IsEnabled()) {
        ClickNotice(event, L"treerclick");
        return;
      }
      break;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        CTreeElementUI* node = HitTest(event.ptMouse);
        // A notice goes out only when the pointer reaches a different node, not when it moves
        // between controls of the same one. A point over no node leaves the hot node to the leave
        // event.
        if (node != nullptr && node != m_pHotItem) {
          if (m_pManager != nullptr)
            m_pManager->SendNotify(this, L"treeitemhot", 0,
                                   MAKELPARAM(event.ptMouse.x, event.ptMouse.y));
          m_pHotItem = node;
        }
        Invalidate();
        return;
      }
      break;
    case UIEVENT_MOUSELEAVE:
      // Only a layout that was entered while enabled has something to undo.
      if ((m_uButtonState & UISTATE_HOT) != 0) {
        m_uButtonState &= ~UISTATE_HOT;
        CTreeElementUI* node = HitTest(event.ptMouse);
        // Leaving one control of a row can still end over the same node, which then stays hot and
        // causes no notice.
        if (node != m_pHotItem) {
          if (m_pManager != nullptr)
            m_pManager->SendNotify(this, L"treeitemleave", 0,
                                   MAKELPARAM(event.ptMouse.x, event.ptMouse.y));
          m_pHotItem = nullptr;
        }
        Invalidate();
        return;
      }
      break;
    default:
      break;
  }
  // Focus, the wheel and the scrolling keys are the container's.
  CVerticalLayoutUI::DoEvent(event);
}

void CTreeLayoutUI::PaintItemBackgrounds(HDC hDC) {
  // A node that is both hot and selected gets only the selected look.
  if (m_pHotItem != nullptr && m_pHotItem != m_pSelectedItem) {
    RECT rc = GetItemRect(m_pHotItem);
    // Colour 0 means that no colour is set, so nothing is filled.
    if (m_dwItemHotColor != 0) CRenderEngine::DrawColor(hDC, rc, GetAdjustColor(m_dwItemHotColor));
    if (!m_sItemHotImage.IsEmpty()) {
      if (DrawImage(hDC, m_sItemHotImage)) return;
      // An image that could not be drawn is forgotten, so later paints do not try it again.
      m_sItemHotImage.Empty();
    }
  }
  if (m_pSelectedItem != nullptr) {
    RECT rc = GetItemRect(m_pSelectedItem);
    if (m_dwItemSelectedColor != 0)
      CRenderEngine::DrawColor(hDC, rc, GetAdjustColor(m_dwItemSelectedColor));
    if (!m_sItemSelectedImage.IsEmpty() && !DrawImage(hDC, m_sItemSelectedImage))
      m_sItemSelectedImage.Empty();
  }
}

void CTreeLayoutUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT rc;
  if (!::IntersectRect(&rc, &rcPaint, &m_rcItem)) return;
  // The highlights go down before the base class paints the items, so the contents of the rows end
  // up on top of them.
  PaintItemBackgrounds(hDC);
  CVerticalLayoutUI::DoPaint(hDC, rcPaint);
}

}  // namespace DuiLib
