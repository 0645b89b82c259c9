// The tree views' algorithms, written once over a family's node and view types (private to the
// two tree units). A family's traits give its node type, its view type, the interface name its
// nodes answer and where the family differs:
//   kGroupRowsOnly   icons and handlers go to rows whose group flag is set only
//   kMenu            a right press on a node sends "menu"
// The tree lies flat in the view's list: a node's row, then its subtree's rows, then its next
// sibling's. Links live in the nodes; a node that leaves the view keeps no link to its parent,
// its view or the view's handlers (a subtree the caller keeps still links its own nodes).
#pragma once

#include <algorithm>
#include <cwchar>

#include "extra_controls/ExtraAttr.h"
#include "platform/uikit/UIlib.h"

namespace DuiLib {
namespace tree_impl {

constexpr int kIndentStep = 18;
constexpr UINT kEditTimerId = 1;
constexpr UINT kEditDelayMs = 500;
constexpr int kDragMinWidth = 20;

// One saved child of a moving node, with its own saved children.
struct MoveRecord {
  CControlUI* node = nullptr;
  CStdPtrArray children;
};

// The row controls of a node that has a full row.
struct RowParts {
  CHorizontalLayoutUI* horiz = nullptr;
  CCheckBoxUI* folder = nullptr;
  CCheckBoxUI* icon = nullptr;
  CLabelUI* dotted = nullptr;
  CCheckBoxUI* check = nullptr;
  COptionUI* item = nullptr;
};

// Builds the five row controls into a new row layout. The folder button and the check box are
// square (as wide and as high as the row): a width of 0 would make them stretch and share the
// row with the text, a height of 0 would leave them as high as a line of text. `parentLine` is the
// parent's indent label (null: no parent, or one without).
inline RowParts BuildRow(int rowHeight, bool hasParent, CLabelUI* parentLine, bool parentShown) {
  RowParts r;
  r.horiz = new CHorizontalLayoutUI();
  r.folder = new CCheckBoxUI();
  r.icon = new CCheckBoxUI();
  r.check = new CCheckBoxUI();
  r.dotted = new CLabelUI();
  r.item = new COptionUI();

  r.folder->SetFixedWidth(rowHeight);
  r.folder->SetFixedHeight(rowHeight);
  r.folder->Selected(true, false);
  r.folder->SetBorderColor(0xFFFF0000);
  r.folder->SetBorderSize(0);

  r.icon->SetVisible(false);
  r.icon->SetBorderColor(0xFF00FF00);
  r.icon->SetBorderSize(0);
  r.icon->SetKeyboardEnabled(false);
  r.icon->SetMouseEnabled(false);
  r.icon->Selected(true, false);

  r.check->SetFixedWidth(rowHeight);
  r.check->SetFixedHeight(rowHeight);
  r.check->SetVisible(false);
  r.dotted->SetFixedWidth(0);
  r.dotted->SetVisible(false);

  r.item->SetMouseEnabled(false);
  r.item->SetAttribute(_T("align"), _T("left"));
  r.item->SetAttribute(_T("textpadding"), _T("6,0,0,0"));
  r.item->SetBorderColor(0xFF0000FF);
  r.item->SetBorderSize(0);

  if (hasParent) {
    r.dotted->SetVisible(parentShown);
    r.dotted->SetFixedWidth((parentLine != nullptr ? parentLine->GetFixedWidth() : 0) +
                            kIndentStep);
  }
  r.horiz->Add(r.dotted);
  r.horiz->Add(r.folder);
  r.horiz->Add(r.icon);
  r.horiz->Add(r.check);
  r.horiz->Add(r.item);
  return r;
}

// The row attributes shared by the RZ node and the MV group node; false for other names.
inline bool SetRowAttribute(const RowParts& r, LPCTSTR name, LPCTSTR value) {
  if (_tcscmp(name, _T("text")) == 0) {
    r.item->SetText(value);
  } else if (extra::NameIs(name, _T("horizattr"))) {
    r.horiz->ApplyAttributeList(value);
  } else if (extra::NameIs(name, _T("dotlineattr"))) {
    r.dotted->ApplyAttributeList(value);
  } else if (extra::NameIs(name, _T("folderattr"))) {
    r.folder->ApplyAttributeList(value);
  } else if (extra::NameIs(name, _T("checkboxattr"))) {
    r.check->ApplyAttributeList(value);
  } else if (extra::NameIs(name, _T("itemattr"))) {
    r.item->ApplyAttributeList(value);
  } else if (extra::NameIs(name, _T("iconattr"))) {
    r.icon->ApplyAttributeList(value);
  } else {
    return false;
  }
  return true;
}

// View flags are true only for the exact text "TRUE".
inline bool ViewBool(LPCTSTR value) { return value != nullptr && _tcscmp(value, _T("TRUE")) == 0; }

// "w,h" with any one separator. Stops at the end of the text: "100" sets the width and keeps
// the height; a text without a leading number changes nothing. False when nothing was read.
inline bool ParseDragSize(LPCTSTR value, SIZE& size) {
  if (value == nullptr) return false;
  wchar_t* end = nullptr;
  long cx = wcstol(value, &end, 10);
  if (end == value) return false;
  size.cx = cx;
  if (*end == 0) return true;
  LPCTSTR rest = end + 1;
  long cy = wcstol(rest, &end, 10);
  if (end != rest) size.cy = cy;
  return true;
}

// Places a floating control at a rectangle in window client coordinates.
inline void PlaceFloating(CControlUI* control, const RECT& rc) {
  CControlUI* parent = control->GetParent();
  RECT base = parent != nullptr ? parent->GetPos() : RECT{};
  wchar_t pos[64];
  _snwprintf(pos, 63, L"%ld,%ld,%ld,%ld", rc.left - base.left, rc.top - base.top,
             rc.right - base.left, rc.bottom - base.top);
  pos[63] = 0;
  control->SetAttribute(_T("pos"), pos);
  control->SetPos(rc);
}

template <class Traits>
struct TreeOps {
  using Node = typename Traits::Node;
  using View = typename Traits::View;

  static Node* AsNode(CControlUI* control) {
    return control != nullptr ? static_cast<Node*>(control->GetInterface(Traits::NodeName()))
                              : nullptr;
  }

  // The node whose row holds the control (the control itself when it is a node).
  static Node* NodeOf(CControlUI* control) {
    for (CControlUI* c = control; c != nullptr; c = c->GetParent()) {
      if (Node* n = AsNode(c)) return n;
    }
    return nullptr;
  }

  static Node* ChildAt(Node* n, int i) { return static_cast<Node*>(n->m_aChildren.GetAt(i)); }
  static int ChildCount(Node* n) { return n->m_aChildren.GetSize(); }

  static int IndentOf(Node* n) {
    CLabelUI* line = n->GetDottedLine();
    return line != nullptr ? line->GetFixedWidth() : 0;
  }

  static Node* LastNode(Node* n) {
    while (ChildCount(n) > 0) n = ChildAt(n, ChildCount(n) - 1);
    return n;
  }

  // True when `node` is `root` or lies in its subtree.
  static bool InSubtree(Node* root, Node* node) {
    for (Node* n = node; n != nullptr; n = n->m_pParentNode) {
      if (n == root) return true;
    }
    return false;
  }

  static bool Indented(Node* child) { return !Traits::kGroupRowsOnly || child->m_bGroup; }

  // Indents every node below `n` from n's indent (a subtree built elsewhere may come in at
  // another depth).
  static void ReindentBelow(Node* n) {
    for (int i = 0; i < ChildCount(n); ++i) {
      Node* c = ChildAt(n, i);
      CLabelUI* line = c->GetDottedLine();
      if (line != nullptr && Indented(c)) line->SetFixedWidth(IndentOf(n) + kIndentStep);
      ReindentBelow(c);
    }
  }

  static void CalcIndent(Node* self, Node* child) {
    CLabelUI* line = child->GetDottedLine();
    if (line != nullptr && Indented(child)) {
      line->SetVisible(true);
      line->SetFixedWidth(IndentOf(self) + kIndentStep);
      COptionUI* mine = self->GetItemButton();
      COptionUI* theirs = child->GetItemButton();
      if (mine != nullptr && theirs != nullptr) theirs->SetGroup(mine->GetGroup());
    }
    ReindentBelow(child);
    child->SetParentNode(self);
    child->SetTreeView(self->m_pTreeView);
  }

  static void HideBelow(Node* n) {
    for (int i = 0; i < ChildCount(n); ++i) {
      ChildAt(n, i)->SetVisible(false);
      HideBelow(ChildAt(n, i));
    }
  }

  static bool AddChildNode(Node* self, Node* child) {
    if (AsNode(child) == nullptr || child == self || InSubtree(child, self)) return false;
    CalcIndent(self, child);
    View* view = self->m_pTreeView;
    if (view != nullptr && view->GetItemIndex(self) >= 0) {
      Node* anchor =
          ChildCount(self) == 0 ? self : ChildAt(self, ChildCount(self) - 1)->GetLastNode();
      if (view->AddAt(child, view->GetItemIndex(anchor) + 1) < 0) {
        child->SetParentNode(nullptr);
        return false;
      }
      self->m_aChildren.Add(child);
    } else {
      self->m_aChildren.Add(child);
    }
    CCheckBoxUI* folder = self->GetGroupButtonUICtrl();
    if (folder != nullptr && !folder->IsVisible()) self->SetGroupButtonVisible(true);
    if (view != nullptr && view->GetItemIndex(self) >= 0) {
      bool open = view->m_bAutoExpand || (folder != nullptr && !folder->IsSelected());
      child->SetVisibleTag(open);
      // Under a hidden row the new rows stay hidden too.
      bool shown = open && self->m_bVisible;
      child->SetVisible(shown);
      if (!shown) HideBelow(child);
    }
    return true;
  }

  // Container-level insert at a child position. Past the children the node goes last, its row
  // after the rows of the current last subtree, so rows stay in display order.
  static bool AddChildAt(Node* self, CControlUI* control, int index) {
    Node* child = AsNode(control);
    if (child == nullptr || child == self || InSubtree(child, self)) return false;
    CalcIndent(self, child);
    View* view = self->m_pTreeView;
    bool inView = view != nullptr && view->GetItemIndex(self) >= 0;
    if (index >= 0 && index < ChildCount(self)) {
      if (inView && !view->AddAt(child, ChildAt(self, index))) return false;
      self->m_aChildren.InsertAt(index, child);
      return true;
    }
    if (inView) {
      Node* anchor =
          ChildCount(self) == 0 ? self : ChildAt(self, ChildCount(self) - 1)->GetLastNode();
      if (view->AddAt(child, view->GetItemIndex(anchor) + 1) < 0) return false;
    }
    self->m_aChildren.Add(child);
    return true;
  }

  static bool RemoveChild(Node* self, Node* child) {
    int i = self->m_aChildren.Find(child);
    if (i < 0) return false;
    View* view = self->m_pTreeView;
    if (view != nullptr && view->GetItemIndex(child) >= 0) return RemoveTree(view, child, false);
    // Out of a view nothing is destroyed: the child leaves with its subtree, for the caller.
    self->m_aChildren.Remove(i);
    child->SetParentNode(nullptr);
    return true;
  }

  static void RemoveAllChildren(Node* self) {
    while (ChildCount(self) > 0) {
      int before = ChildCount(self);
      self->RemoveAt(ChildAt(self, 0));
      if (ChildCount(self) == before) self->m_aChildren.Remove(0);  // never loop forever
    }
  }

  static int TreeIndex(Node* self) {
    return self->m_pTreeView != nullptr ? self->m_pTreeView->GetItemIndex(self) : -1;
  }

  static int NodeIndex(Node* self) {
    if (self->m_pParentNode != nullptr) return self->m_pParentNode->m_aChildren.Find(self);
    return self->m_pTreeView != nullptr ? TreeIndex(self) : -1;
  }

  static Node* NodeFromPoint(Node* self, POINT pt) {
    CPaintManagerUI* pm = self->GetManager();
    if (pm == nullptr) return nullptr;
    CControlUI* scope =
        self->m_pTreeView != nullptr ? static_cast<CControlUI*>(self->m_pTreeView) : pm->GetRoot();
    return NodeOf(pm->FindSubControlByPoint(scope, pt));
  }

  static void AddToList(Node* self, CStdPtrArray& list) {
    for (int i = 0; i < ChildCount(self); ++i) {
      Node* c = ChildAt(self, i);
      auto* rec = new MoveRecord();
      rec->node = c;
      c->SetMoveProcessing(true);
      c->AddToList(rec->children);
      list.Add(rec);
    }
  }

  static void AddNodeFromList(Node* self, CStdPtrArray& list) {
    for (int i = 0; i < list.GetSize(); ++i) {
      auto* rec = static_cast<MoveRecord*>(list.GetAt(i));
      Node* c = static_cast<Node*>(rec->node);
      self->AddChildNode(c);
      c->SetMoveProcessing(false);
      c->SetParentNode(self);
      c->AddNodeFromList(rec->children);
      delete rec;
    }
    list.Empty();
  }

  // Returns true when the event is fully handled (the list element's handling must not run).
  static bool NodeEvent(Node* self, TEventUI& event) {
    View* view = self->m_pTreeView;
    switch (event.Type) {
      case UIEVENT_BUTTONDOWN:
        self->m_bPressed = true;
        self->m_ptPress = event.ptMouse;
        self->m_bSelectedAtPress = self->IsSelected();
        break;
      case UIEVENT_MOUSEMOVE:
        if (self->m_bPressed && view != nullptr) {
          if (!self->m_bDragStarted &&
              (event.ptMouse.x != self->m_ptPress.x || event.ptMouse.y != self->m_ptPress.y)) {
            view->BeginDrag(NodeFromPoint(self, event.ptMouse));
            self->m_bDragStarted = true;
          }
          if (self->m_bDragStarted) view->Draging(event.ptMouse);
        }
        break;
      case UIEVENT_BUTTONUP:
        if (self->m_bPressed && self->m_bDragStarted) {
          self->m_bDragStarted = false;
          if (view != nullptr) view->EndDrag(NodeFromPoint(self, event.ptMouse));
        } else if (view != nullptr && self->IsSelected() && self->m_bSelectedAtPress &&
                   self->m_bEditable) {
          view->BeginEdit(self, kEditDelayMs);
        }
        self->m_bPressed = false;
        break;
      case UIEVENT_RBUTTONDOWN:
        if (Traits::kMenu && self->IsContextMenuUsed() && self->GetManager() != nullptr) {
          self->GetManager()->SendNotify(self, _T("menu"), event.wParam, event.lParam);
        }
        break;
      case UIEVENT_DBLCLICK:
        self->m_bSelectedAtPress = false;
        if (view != nullptr) view->CancelEdit();
        if (self->IsEnabled()) {
          if (self->GetManager() != nullptr)
            self->GetManager()->SendNotify(self, _T("itemdbclick"));
          self->Invalidate();
        }
        return true;
      default:
        break;
    }
    return false;
  }

  // "selected" selects the row only for "true" in any case.
  static void SelectAttribute(Node* self, LPCTSTR value) {
    if (!extra::IsTrue(value)) return;
    IListOwnerUI* owner = self->GetOwner();
    if (owner != nullptr)
      owner->SelectItem(self->GetIndex());
    else
      self->Select(true);
  }

  // ---------------------------------------------------------------- view side

  static void AttachHandlers(View* v, Node* n) {
    CCheckBoxUI* folder = n->GetGroupButtonUICtrl();
    if (folder == nullptr) return;  // bare rows get no handlers
    n->OnNotify += MakeDelegate(v, &View::OnDBClickItem);
    folder->OnNotify += MakeDelegate(v, &View::OnFolderChanged);
    if (CCheckBoxUI* check = n->GetCheckBox())
      check->OnNotify += MakeDelegate(v, &View::OnCheckBoxChanged);
  }

  static void DetachHandlers(View* v, Node* n) {
    n->OnNotify -= MakeDelegate(v, &View::OnDBClickItem);
    if (CCheckBoxUI* folder = n->GetGroupButtonUICtrl())
      folder->OnNotify -= MakeDelegate(v, &View::OnFolderChanged);
    if (CCheckBoxUI* check = n->GetCheckBox())
      check->OnNotify -= MakeDelegate(v, &View::OnCheckBoxChanged);
  }

  static void PrepareRow(View* v, Node* n) {
    if (CCheckBoxUI* folder = n->GetGroupButtonUICtrl()) folder->Selected(!v->m_bAutoExpand, false);
    AttachHandlers(v, n);
  }

  static void ShowRowParts(View* v, Node* n) {
    n->SetGroupButtonVisible(n->IsGroup());
    if (!Traits::kGroupRowsOnly || n->m_bGroup) n->SetEleIconVisible(v->m_bEleIconVisible);
    n->SetEleCheckVisible(v->m_bEleCheckVisible);
  }

  static bool Add(View* v, Node* n) {
    if (AsNode(n) == nullptr) return false;
    PrepareRow(v, n);
    ShowRowParts(v, n);
    if (v->m_uItemMinWidth != 0) n->SetMinWidth(static_cast<int>(v->m_uItemMinWidth));
    if (!v->CListUI::Add(n)) return false;
    n->SetTreeView(v);
    if (ChildCount(n) == 0) {
      n->SetGroupButtonVisible(n->m_bGroup);
    } else {
      for (int i = 0; i < ChildCount(n); ++i) Add(v, ChildAt(n, i));
    }
    return true;
  }

  static long AddAt(View* v, Node* n, int index) {
    if (AsNode(n) == nullptr) return -1;
    if (index < 0 || index > v->GetCount()) return -1;
    PrepareRow(v, n);
    if (!n->CheckMoveProcessing()) ShowRowParts(v, n);
    if (v->m_uItemMinWidth != 0) n->SetMinWidth(static_cast<int>(v->m_uItemMinWidth));
    if (!v->CListUI::AddAt(n, index)) return -1;
    n->SetTreeView(v);
    if (ChildCount(n) == 0) {
      n->SetGroupButtonVisible(n->m_bGroup);
      return index + 1;
    }
    long next = index + 1;
    for (int i = 0; i < ChildCount(n) && next >= 0; ++i) next = AddAt(v, ChildAt(n, i), next);
    return next;
  }

  static bool AddBefore(View* v, Node* n, Node* before) {
    if (n == nullptr || before == nullptr) return false;
    int index = v->GetItemIndex(before);
    if (index < 0) return false;
    return AddAt(v, n, index) >= 0;
  }

  // Forgets an edit and a drag that concern the subtree leaving the view for good.
  static void LeaveCleanup(View* v, Node* root) {
    if (v->m_pEditNode != nullptr && InSubtree(root, v->m_pEditNode)) v->CancelEdit();
    bool drag = false;
    if (v->m_pNeedMoveNode != nullptr && InSubtree(root, v->m_pNeedMoveNode)) {
      v->m_pNeedMoveNode = nullptr;
      drag = true;
    }
    if (v->m_pMoveDstParent != nullptr && InSubtree(root, v->m_pMoveDstParent)) {
      v->m_pMoveDstParent = nullptr;
      drag = true;
    }
    if (drag) {
      EndDragLook(v);
      v->m_bDraging = false;
    }
  }

  // Takes the subtree's rows out depth first (each descendant before its parent), each node
  // out of its parent's array first, so no removal ever calls back into one under way.
  static void RemoveRows(View* v, Node* n, bool keep) {
    while (ChildCount(n) > 0) {
      Node* c = ChildAt(n, 0);
      n->m_aChildren.Remove(0);
      c->SetParentNode(nullptr);
      RemoveRows(v, c, keep);
    }
    if (Node* p = n->m_pParentNode) {
      int i = p->m_aChildren.Find(n);
      if (i >= 0) p->m_aChildren.Remove(i);
      n->SetParentNode(nullptr);
    }
    n->SetTreeView(nullptr);
    if (!keep) DetachHandlers(v, n);
    int index = v->GetItemIndex(n);
    if (index >= 0) v->CListUI::RemoveAt(index, keep);
  }

  // A subtree the caller keeps leaves whole: its own links stay, so it can enter another view
  // with its rows; nothing of it refers to this view any more (handlers, view, list owner).
  static void KeepSubtree(View* v, Node* n) {
    for (int i = 0; i < ChildCount(n); ++i) KeepSubtree(v, ChildAt(n, i));
    DetachHandlers(v, n);
    n->SetTreeView(nullptr);
    int index = v->GetItemIndex(n);
    if (index >= 0) v->CListUI::RemoveAt(index, true);
    n->SetOwner(nullptr);
  }

  // True when the node's row was in the view and has gone, with its subtree. Kept (not
  // destroyed), the node leaves its parent and brings its subtree along.
  static bool RemoveTree(View* v, Node* n, bool keep) {
    if (AsNode(n) == nullptr || v->GetItemIndex(n) < 0) return false;
    if (v->m_bMoving) {
      RemoveRows(v, n, true);
      return true;
    }
    LeaveCleanup(v, n);
    if (!keep) {
      RemoveRows(v, n, false);
      return true;
    }
    if (Node* p = n->m_pParentNode) {
      int i = p->m_aChildren.Find(n);
      if (i >= 0) p->m_aChildren.Remove(i);
      n->SetParentNode(nullptr);
    }
    KeepSubtree(v, n);
    return true;
  }

  static bool RemoveAtIndex(View* v, int index, bool keep) {
    CControlUI* row = v->GetItemAt(index);
    if (row == nullptr) return false;
    if (Node* n = AsNode(row)) return RemoveTree(v, n, keep);
    if (row == v->m_pEditCtrl) {
      v->CancelEdit();
      return true;
    }
    return v->CListUI::RemoveAt(index, keep);
  }

  static void RemoveAll(View* v) {
    v->CancelEdit();
    EndDragLook(v);
    v->m_bDraging = false;
    v->m_pNeedMoveNode = nullptr;
    v->m_pMoveDstParent = nullptr;
    v->m_pEditNode = nullptr;
    for (int i = 0; i < v->GetCount(); ++i) {
      if (Node* n = AsNode(v->GetItemAt(i))) {
        DetachHandlers(v, n);
        n->SetTreeView(nullptr);
        n->SetParentNode(nullptr);
        n->m_aChildren.Empty();
      }
    }
    v->CListUI::RemoveAll();
  }

  static void Move(View* v, Node* newParent, Node* n) {
    if (newParent == nullptr || n == nullptr || n->m_pParentNode == nullptr) return;
    if (n->m_pTreeView != v || InSubtree(n, newParent)) return;
    n->SetMoveProcessing(true);
    CStdPtrArray saved;
    n->AddToList(saved);
    v->m_bMoving = true;
    RemoveRows(v, n, true);
    v->m_bMoving = false;
    newParent->AddChildNode(n);
    n->SetMoveProcessing(false);
    n->SetParentNode(newParent);
    n->AddNodeFromList(saved);
    for (int i = 0; i < v->GetCount(); ++i) {
      if (Node* row = AsNode(v->GetItemAt(i))) row->Select(false);
    }
    v->SelectItem(-1);
    int index = v->GetItemIndex(n);
    if (index >= 0) v->SelectItem(index);
  }

  static void ShowChildren(Node* n, bool show) {
    for (int i = 0; i < ChildCount(n); ++i) {
      Node* c = ChildAt(n, i);
      if (c == nullptr) break;
      c->SetVisible(show);
      CCheckBoxUI* folder = c->GetGroupButtonUICtrl();
      if (ChildCount(c) > 0 && folder != nullptr && !folder->IsSelected()) ShowChildren(c, show);
    }
  }

  static void SetItemExpand(View* v, bool expand, Node* n) {
    if (n != nullptr) {
      ShowChildren(n, expand);
      if (CCheckBoxUI* icon = n->GetEleIconUICtrl()) icon->Selected(expand);
      if (CCheckBoxUI* folder = n->GetGroupButtonUICtrl()) folder->Selected(!expand);
      return;
    }
    for (int i = 0; i < v->GetCount(); ++i) {
      if (Node* row = AsNode(v->GetItemAt(i))) row->SetVisible(expand);
    }
  }

  static void SetItemCheckBox(View* v, bool check, Node* n) {
    if (n != nullptr) {
      for (int i = 0; i < ChildCount(n); ++i) {
        Node* c = ChildAt(n, i);
        if (CCheckBoxUI* box = c->GetCheckBox()) box->Selected(check);
        if (ChildCount(c) > 0) SetItemCheckBox(v, check, c);
      }
      return;
    }
    for (int i = 0; i < v->GetCount(); ++i) {
      Node* row = AsNode(v->GetItemAt(i));
      if (row == nullptr) continue;
      if (CCheckBoxUI* box = row->GetCheckBox()) box->Selected(check);
      if (ChildCount(row) > 0) SetItemCheckBox(v, check, row);
    }
  }

  static bool OnFolderChanged(View* v, void* param) {
    auto* msg = static_cast<TNotifyUI*>(param);
    if (msg == nullptr || msg->sType != _T("checkchanged")) return true;
    auto* folder = static_cast<CCheckBoxUI*>(msg->pSender);
    Node* n = NodeOf(folder);
    if (n == nullptr || n->GetGroupButtonUICtrl() != folder) return true;
    bool open = !folder->IsSelected();
    n->SetVisibleTag(open);
    if (v->GetManager() != nullptr) {
      v->GetManager()->SendNotify(
          n, folder->IsVisible() && open ? _T("itemexpand") : _T("itemcollapse"));
    }
    v->SetItemExpand(open, n);
    return true;
  }

  static bool OnCheckBoxChanged(View* v, void* param) {
    auto* msg = static_cast<TNotifyUI*>(param);
    if (msg == nullptr || msg->sType != _T("checkchanged")) return true;
    auto* box = static_cast<CCheckBoxUI*>(msg->pSender);
    Node* n = NodeOf(box);
    if (n == nullptr || n->GetCheckBox() != box) return true;
    v->SetItemCheckBox(box->IsSelected(), n);
    return true;
  }

  // Other notices pass on (true), so handlers attached after the view's still see them.
  static bool OnDBClickItem(View* v, void* param) {
    auto* msg = static_cast<TNotifyUI*>(param);
    if (msg == nullptr || msg->sType != _T("itemdbclick")) return true;
    Node* n = AsNode(msg->pSender);
    if (n == nullptr) return true;
    CCheckBoxUI* folder = n->GetGroupButtonUICtrl();
    if (folder == nullptr) return true;
    folder->Selected(!folder->IsSelected());
    bool open = !folder->IsSelected();
    n->SetVisibleTag(open);
    v->SetItemExpand(open, n);
    if (v->GetManager() != nullptr) v->GetManager()->SendNotify(v, _T("treeviewdbclk"));
    return true;
  }

  static void SetEleIconVisible(View* v, bool visible) {
    v->m_bEleIconVisible = visible;
    for (int i = 0; i < v->GetCount(); ++i) {
      Node* row = AsNode(v->GetItemAt(i));
      if (row != nullptr && (!Traits::kGroupRowsOnly || row->m_bGroup))
        row->SetEleIconVisible(visible);
    }
  }

  static void SetEleCheckVisible(View* v, bool visible) {
    v->m_bEleCheckVisible = visible;
    for (int i = 0; i < v->GetCount(); ++i) {
      if (Node* row = AsNode(v->GetItemAt(i))) row->SetEleCheckVisible(visible);
    }
  }

  static void SetItemMinWidth(View* v, UINT width) {
    v->m_uItemMinWidth = width;
    for (int i = 0; i < v->GetCount(); ++i) {
      if (Node* row = AsNode(v->GetItemAt(i))) row->SetMinWidth(static_cast<int>(width));
    }
    v->Invalidate();
  }

  static bool SetAttribute(View* v, LPCTSTR name, LPCTSTR value) {
    if (_tcscmp(name, _T("visiblecheckbtn")) == 0) {
      v->SetEleCheckVisible(ViewBool(value));
    } else if (_tcscmp(name, _T("itemminwidth")) == 0) {
      v->SetItemMinWidth(static_cast<UINT>(extra::ParseInt(value)));
    } else if (_tcscmp(name, _T("itemiconvisible")) == 0) {
      v->SetEleIconVisible(ViewBool(value));
    } else if (_tcscmp(name, _T("dragable")) == 0) {
      SetDragAble(v, ViewBool(value));
    } else if (_tcscmp(name, _T("dragbkimage")) == 0) {
      if (v->m_pDragCtrl != nullptr) v->m_pDragCtrl->SetBkImage(value);
    } else if (_tcscmp(name, _T("dragsize")) == 0) {
      if (v->m_pDragCtrl != nullptr) {
        SIZE size = {v->m_pDragCtrl->GetFixedWidth(), v->m_pDragCtrl->GetFixedHeight()};
        if (ParseDragSize(value, size)) {
          v->m_pDragCtrl->SetFixedWidth(size.cx);
          v->m_pDragCtrl->SetFixedHeight(size.cy);
        }
      }
    } else if (_tcscmp(name, _T("autodrag")) == 0) {
      v->m_bAutoDrag = ViewBool(value);
    } else if (_tcscmp(name, _T("autoedit")) == 0) {
      v->m_bAutoEdit = ViewBool(value);
    } else if (_tcscmp(name, _T("editable")) == 0) {
      v->m_bEditAble = ViewBool(value);
    } else if (_tcscmp(name, _T("autoexpand")) == 0) {
      v->m_bAutoExpand = ViewBool(value);
    } else {
      return false;
    }
    return true;
  }

  // ---------------------------------------------------------------- drag

  static void CreateDragCtrl(View* v, CControlUI* parent) {
    if (v->m_pDragCtrl == nullptr) {
      auto* label = new CTextUI();
      label->SetVisible(false);
      label->SetTextStyle(DT_SINGLELINE);
      label->SetTextPadding(RECT{2, 2, 2, 2});
      label->SetFloat(true);
      label->OnDestroy += MakeDelegate(v, &View::OnDragLabelDestroy);
      v->m_pDragCtrl = label;
    }
    if (!v->m_bDragAble || parent == nullptr) return;
    // A tab layout's children are its pages: there the drag runs without a label.
    if (parent->GetInterface(_T("TabLayout")) != nullptr) return;
    auto* box = static_cast<CContainerUI*>(parent->GetInterface(_T("Container")));
    if (box == nullptr || box->GetItemIndex(v->m_pDragCtrl) >= 0) return;
    // Not while the container is still taking the view in: the label goes after the view, so
    // the container's own children keep their indexes.
    if (box->GetItemIndex(v) < 0) return;
    if (v->m_pDragCtrl->GetParent() != nullptr) return;  // already floats elsewhere
    box->Add(v->m_pDragCtrl);
  }

  static void EndDragLook(View* v) {
    if (v->m_pDragCtrl != nullptr) v->m_pDragCtrl->SetVisible(false);
    if (v->m_bCursorSaved) {
      ::SetCursor(v->m_hSavedCursor);
      v->m_hSavedCursor = NULL;
      v->m_bCursorSaved = false;
    }
  }

  static void SetDragAble(View* v, bool able) {
    v->m_bDragAble = able;
    if (able) {
      CreateDragCtrl(v, v->GetParent());
    } else {
      EndDragLook(v);
      v->m_bDraging = false;
    }
  }

  // No node under the mouse starts no drag and leaves no source behind: a release after it
  // must not move the node of an earlier drop.
  static void BeginDrag(View* v, Node* n) {
    if (!v->m_bDragAble) return;
    v->m_pNeedMoveNode = n;
    v->m_pMoveDstParent = nullptr;
    if (n == nullptr) {
      EndDragLook(v);
      v->m_bDraging = false;
      return;
    }
    if (CControlUI* label = v->m_pDragCtrl) {
      label->SetVisible(true);
      label->SetText(n->GetItemText());
      SIZE est = label->EstimateSize(SIZE{30, 20});
      label->SetFixedWidth(std::max<LONG>(est.cx, kDragMinWidth));
      label->SetFixedHeight(est.cy);
    }
    HCURSOR previous = ::SetCursor(::LoadCursor(NULL, IDC_SIZEALL));
    if (!v->m_bCursorSaved) {
      v->m_hSavedCursor = previous;
      v->m_bCursorSaved = true;
    }
    v->m_bDraging = true;
  }

  static void Draging(View* v, POINT pt) {
    CControlUI* label = v->m_pDragCtrl;
    if (!v->m_bDragAble || !v->m_bDraging || v->m_pNeedMoveNode == nullptr || label == nullptr)
      return;
    RECT rc = {pt.x + 10, pt.y - 5, pt.x + 10 + label->GetFixedWidth(),
               pt.y - 5 + label->GetFixedHeight()};
    PlaceFloating(label, rc);
  }

  static bool IsChildNodeOfSrcNode(Node* source, Node* n) {
    if (n == nullptr) return false;
    return InSubtree(source, n);
  }

  static void EndDrag(View* v, Node* target) {
    EndDragLook(v);
    if (!v->m_bDragAble) {
      v->m_bDraging = false;
      return;
    }
    if (!v->m_bDraging) return;  // no drag under way: the recorded nodes are an earlier drop's
    Node* source = v->m_pNeedMoveNode;
    if (source != nullptr && target != nullptr && target != source) {
      if (target == source->m_pParentNode || InSubtree(source, target)) {
        v->m_pNeedMoveNode = nullptr;
        v->m_pMoveDstParent = nullptr;
      } else {
        v->m_pMoveDstParent = target;
        if (v->GetManager() != nullptr) v->GetManager()->SendNotify(v, _T("itemdragend"));
        // A handler may have removed either node meanwhile: read them again.
        if (v->m_bAutoDrag && v->m_pNeedMoveNode != nullptr && v->m_pMoveDstParent != nullptr)
          v->Move(v->m_pMoveDstParent, v->m_pNeedMoveNode);
      }
    }
    v->m_bDraging = false;
  }

  // ---------------------------------------------------------------- edit

  static CEditUI* GetEditCtrl(View* v) {
    if (v->m_pEditCtrl == nullptr && v->m_bEditAble) {
      auto* edit = new CEditUI();
      edit->SetName(_T("AdvTree_Edit"));
      edit->SetFloat(true);
      edit->SetBorderSize(1);
      edit->SetBorderColor(0x00CFE48F);
      if (CPaintManagerUI* pm = v->GetManager()) {
        LPCTSTR defaults = pm->GetDefaultAttributeList(_T("Edit"));
        if (defaults != nullptr) edit->ApplyAttributeList(defaults);
      }
      if (!v->CListUI::Add(edit)) {
        delete edit;
        return nullptr;
      }
      edit->OnEvent += MakeDelegate(v, &View::OnEditCtrlKillFocus);
      v->m_pEditCtrl = edit;
    }
    return v->m_pEditCtrl;
  }

  // Takes the edit control out of the list (destroyed after the current message when the
  // view has a manager) and returns its text.
  static CDuiString DropEditCtrl(View* v) {
    CDuiString text;
    CEditUI* edit = v->m_pEditCtrl;
    if (edit == nullptr) return text;
    v->m_pEditCtrl = nullptr;
    text = edit->GetText();
    edit->OnEvent -= MakeDelegate(v, &View::OnEditCtrlKillFocus);
    int index = v->GetItemIndex(edit);
    if (index >= 0) v->CListUI::RemoveAt(index);
    return text;
  }

  static void KillEditTimer(View* v) {
    if (v->GetManager() != nullptr) v->GetManager()->KillTimer(v, kEditTimerId);
  }

  static void CancelEdit(View* v) {
    KillEditTimer(v);
    DropEditCtrl(v);
    v->m_pEditNode = nullptr;
  }

  static void BeginEdit(View* v, Node* n, UINT elapse) {
    if (!v->m_bEditAble) return;
    v->FinishEdit(nullptr);
    if (n == nullptr) return;
    v->m_pEditNode = n;
    if (v->GetManager() != nullptr) v->GetManager()->SetTimer(v, kEditTimerId, elapse);
  }

  static void OnEditTimer(View* v) {
    KillEditTimer(v);
    if (!v->m_bDraging && v->m_pEditNode != nullptr)
      v->DoEdit(v->m_pEditNode);
    else
      v->FinishEdit(nullptr);
  }

  static void DoEdit(View* v, Node* n) {
    if (!v->m_bEditAble || n == nullptr) return;
    CEditUI* edit = v->GetItemTextEditCtrl();
    if (edit == nullptr) return;
    v->m_pEditNode = n;  // the node the editor commits to when focus leaves
    edit->SetText(n->GetItemText());
    edit->SetVisible(true);
    PlaceFloating(edit, n->GetItemTextRect());
    edit->SetFocus();
  }

  static void FinishEdit(View* v, Node* n) {
    if (!v->m_bEditAble) return;
    KillEditTimer(v);
    CDuiString text = DropEditCtrl(v);
    if (n == nullptr || text.IsEmpty() || text == n->GetItemText()) return;
    n->SetItemEditedText(text);
    if (v->GetManager() != nullptr)
      v->GetManager()->SendNotify(v, _T("itemtextchanged"), 0, reinterpret_cast<LPARAM>(n));
    if (v->m_bAutoEdit) n->SetItemText(text);
  }

  static bool OnEditCtrlKillFocus(View* v, void* param) {
    auto* event = static_cast<TEventUI*>(param);
    if (event != nullptr && event->Type == UIEVENT_KILLFOCUS) {
      Node* n = v->m_pEditNode;
      v->m_pEditNode = nullptr;
      v->FinishEdit(n);
    }
    return true;
  }

  // The view's own clean-up before the list destroys its rows.
  static void Destroy(View* v) {
    if (v->m_bDraging || v->m_bCursorSaved) EndDragLook(v);
    KillEditTimer(v);
    if (CEditUI* edit = v->m_pEditCtrl)
      edit->OnEvent -= MakeDelegate(v, &View::OnEditCtrlKillFocus);
    v->m_pEditCtrl = nullptr;
    if (CControlUI* label = v->m_pDragCtrl) {
      v->m_pDragCtrl = nullptr;
      label->OnDestroy -= MakeDelegate(v, &View::OnDragLabelDestroy);
      if (label->GetParent() == nullptr) delete label;  // in no container: the view owns it
    }
  }
};

}  // namespace tree_impl
}  // namespace DuiLib
