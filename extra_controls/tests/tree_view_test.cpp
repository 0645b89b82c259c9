// The two tree families (RZ and MV) through one typed test set: display order and indents,
// visibility, removal exactly once, notices, moves, drops, in-place edit commits, leaving a
// view mid-edit or mid-drag, and the attribute parsers. Then what only the MV family has.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "extra_controls/UIMVTreeView.h"
#include "extra_controls/UIRZTreeView.h"
#include "extra_controls/tests/extra_test_util.h"

using namespace DuiLib;
using namespace kit_test;

namespace {

// Every destroyed node, in order (a node destroyed twice shows up twice).
std::vector<CControlUI*>& Deaths() {
  // The entries are kept only as addresses to compare, since the objects behind them are already
  // gone. The list is shared by all tests in the process, which is why SetUp empties it.
  static std::vector<CControlUI*> deaths;
  return deaths;
}

// Wraps a concrete node class so that its destruction leaves a trace. The address is stored as
// CControlUI*, the same pointer type the tests collect before a removal, so the two compare equal
// even if the base class sits at an offset inside the node.
template <class Base>
class Counted : public Base {
 public:
  using Base::Base;
  ~Counted() override { Deaths().push_back(static_cast<CControlUI*>(this)); }
};

// Compile-time traits through which the typed tests reach one family: its view and node types, the
// element and interface names, the row height, a node factory and removal by node. A further
// family would need the same members.
struct RZFamily {
  using View = CRZTreeViewUI;
  using Node = CRZTreeNodeUI;
  static constexpr const wchar_t* kElement = L"RZTreeView";
  static constexpr const wchar_t* kInterface = L"RZTreeView";
  static constexpr int kRowHeight = 22;
  static Node* Make(Node* parent = nullptr) { return new Counted<CRZTreeNodeUI>(parent); }
  static bool Remove(View* v, Node* n) { return v->Remove(n); }
};

struct MVFamily {
  using View = CMVTreeViewUI;
  using Node = CMVTreeNodeUI;
  static constexpr const wchar_t* kElement = L"MVTreeView";
  static constexpr const wchar_t* kInterface = L"MVTreeView";
  static constexpr int kRowHeight = 30;
  // A group node is made but handed out as the family's base node type, so tests that call
  // group-only methods have to cast down first.
  static Node* Make(Node* parent = nullptr) { return new Counted<CMVTreeGroupNodeUI>(parent); }
  static bool Remove(View* v, Node* n) { return v->Remove(n); }
};

// Hands an event straight to one control, bypassing the window's message queue, hit testing and
// capture. The caller therefore decides which control gets it, whatever control lies under pt.
void Fire(CControlUI* c, int type, POINT pt = {0, 0}) {
  TEventUI e;
  e.Type = type;
  e.pSender = c;
  e.ptMouse = pt;
  e.dwTimestamp = ::GetTickCount();
  c->Event(e);
}

template <class F>
class TreeTest : public ::testing::Test {
 protected:
  using View = typename F::View;
  using Node = typename F::Node;

  void SetUp() override {
    // Rows still in the view when the previous test closed its window were recorded then, so the
    // list has to be emptied before the next count.
    Deaths().clear();
    std::wstring xml = L"<Window size=\"320,480\"><VerticalLayout name=\"box\">";
    xml += L"<" + std::wstring(F::kElement) + L" name=\"tree\" " + attrs_ + L"/>";
    xml += L"</VerticalLayout></Window>";
    win_ = extra_test::OpenWindow(xml, 320, 480);
    ASSERT_NE(win_, nullptr);
    CControlUI* c = win_->Find(L"tree");
    ASSERT_NE(c, nullptr);
    // The view is fetched by interface name and not just cast from the found control, so an
    // element built as the wrong class stops the test here.
    view_ = static_cast<View*>(c->GetInterface(F::kInterface));
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override { extra_test::CloseWindow(win_); }

  // Name and text are set to the same string: Rows() prints the name, while the edit tests compare
  // the text. The node belongs to the caller until a view takes it.
  Node* N(const wchar_t* name, Node* parent = nullptr) {
    Node* n = F::Make(parent);
    n->SetName(name);
    n->SetItemText(name);
    return n;
  }
  // Names of the node rows, in row order.
  std::wstring Rows() {
    std::wstring out;
    // Walks the view's flat row list, not the parent and child links, so the result shows where
    // each row really stands. Collapsed rows are listed too, because visibility is not looked at.
    for (int i = 0; i < view_->GetCount(); ++i) {
      CControlUI* c = view_->GetItemAt(i);
      // The names are compared as strings because kInterface is a pointer, and comparing two
      // pointers to literals would say nothing about their text. Rows that do not answer to the
      // family's node interface are skipped.
      if (c->GetInterface(F::kInterface == std::wstring(L"RZTreeView") ? L"RZTreeNode"
                                                                       : L"MVTreeNode") == nullptr)
        continue;
      if (!out.empty()) out += L" ";
      out += c->GetName().GetData();
    }
    return out;
  }
  // The depth of a node is read from the width of its dotted line, which the tests expect to be 18
  // per level: 0 for r, 18 for a, 36 for a2, 54 for a21.
  int Indent(Node* n) { return n->GetDottedLine()->GetFixedWidth(); }
  // Builds r{a{a1, a2{a21}}, b} and appends it to the view, then c at the top level.
  void BuildSample() {
    // The whole subtree is linked while no view knows it, and only then does r enter. The rows
    // become r 0, a 1, a1 2, a2 3, a21 4, b 5, c 6, the numbers the index checks rest on.
    r_ = N(L"r");
    a_ = N(L"a");
    a1_ = N(L"a1");
    a2_ = N(L"a2");
    a21_ = N(L"a21");
    b_ = N(L"b");
    c_ = N(L"c");
    ASSERT_TRUE(r_->AddChildNode(a_));
    ASSERT_TRUE(a_->AddChildNode(a1_));
    ASSERT_TRUE(a_->AddChildNode(a2_));
    ASSERT_TRUE(a2_->AddChildNode(a21_));
    ASSERT_TRUE(r_->AddChildNode(b_));
    ASSERT_TRUE(view_->Add(r_));
    ASSERT_TRUE(view_->Add(c_));
  }
  void Layout() {
    // The painted picture is thrown away. What counts is the layout pass that painting brings,
    // which gives the rows the positions that the edit and mouse tests read.
    kit_test::Canvas canvas(320, 480);
    Snapshot(win_->GetHWND(), canvas);
  }
  // Counts since the recorder was last cleared, so a test that clears nothing gets the total from
  // its start.
  int Notes(const wchar_t* type) { return win_->recorder.Count(type); }

  std::wstring attrs_;
  std::unique_ptr<TestWindow> win_;
  // Owned by the window, not by the fixture. Some tests point it at another view for a while so
  // that BuildSample and Rows work on that one.
  View* view_ = nullptr;
  Node *r_ = nullptr, *a_ = nullptr, *a1_ = nullptr, *a2_ = nullptr, *a21_ = nullptr, *b_ = nullptr,
       *c_ = nullptr;
};

using Families = ::testing::Types<RZFamily, MVFamily>;
// Supplies the readable suffix for the typed suite, so a failure is reported under TreeTest/RZ or
// TreeTest/MV and not under a bare type index.
class FamilyNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same<T, RZFamily>::value ? "RZ" : "MV";
  }
};
TYPED_TEST_SUITE(TreeTest, Families, FamilyNames);

TYPED_TEST(TreeTest, BuiltBeforeOrAfterEnteringTheViewGivesOneOrderAndIndent) {
  // Before: the subtree is built first and enters with its root.
  this->BuildSample();
  EXPECT_EQ(this->Rows(), L"r a a1 a2 a21 b c");
  EXPECT_EQ(this->Indent(this->r_), 0);
  EXPECT_EQ(this->Indent(this->a_), 18);
  EXPECT_EQ(this->Indent(this->a2_), 36);
  EXPECT_EQ(this->Indent(this->a21_), 54);
  // After: children added to nodes that are already in the view.
  auto* d = this->N(L"d");
  auto* d1 = this->N(L"d1");
  auto* d11 = this->N(L"d11");
  ASSERT_TRUE(this->view_->Add(d));
  ASSERT_TRUE(d->AddChildNode(d1));
  ASSERT_TRUE(d1->AddChildNode(d11));
  EXPECT_EQ(this->Rows(), L"r a a1 a2 a21 b c d d1 d11");
  EXPECT_EQ(this->Indent(d), 0);
  EXPECT_EQ(this->Indent(d1), 18);
  EXPECT_EQ(this->Indent(d11), 36);
  // A child of a node with a subtree comes after the whole subtree.
  auto* a3 = this->N(L"a3");
  // a already has the rows a1, a2 and a21 below it, so a3 must land at row 5, behind the
  // grandchild a21 and ahead of b. Inserting right behind the last direct child, a2, would split
  // that child from its own subtree.
  ASSERT_TRUE(this->a_->AddChildNode(a3));
  EXPECT_EQ(this->Rows(), L"r a a1 a2 a21 a3 b c d d1 d11");
  // A subtree built elsewhere comes in at the new depth.
  auto* e = this->N(L"e");
  auto* e1 = this->N(L"e1");
  ASSERT_TRUE(e->AddChildNode(e1));
  ASSERT_TRUE(this->a21_->AddChildNode(e));
  // e joins below a21, whose indent is 54, so it gets 72. e1 had 18 under e alone and must be
  // recomputed to 90, which shows that the new depth reaches the whole subtree.
  EXPECT_EQ(this->Indent(e), 72);
  EXPECT_EQ(this->Indent(e1), 90);
  // Indexes.
  EXPECT_EQ(this->a2_->GetTreeIndex(), 3);
  // The node index counts among siblings: a2 is the second child of a, hence 1, while its row
  // index is 3 because r, a and a1 stand above it.
  EXPECT_EQ(this->a2_->GetNodeIndex(), 1);
  // A top-level node has no parent node to count within, so its node index is its row index. For c
  // that is 9 here, behind r, a, a1, a2, a21, e, e1, a3 and b.
  EXPECT_EQ(this->c_->GetNodeIndex(), this->c_->GetTreeIndex());
  EXPECT_EQ(this->N(L"loose")->GetTreeIndex(), -1);
  // Refused: null, itself, one of its ancestors.
  EXPECT_FALSE(this->a_->AddChildNode(nullptr));
  EXPECT_FALSE(this->a_->AddChildNode(this->a_));
  // Accepting r below its own descendant a21 would close a loop in the parent links.
  EXPECT_FALSE(this->a21_->AddChildNode(this->r_));
  // Container-level insert at a child position keeps the rows in display order.
  auto* a0 = this->N(L"a0");
  ASSERT_TRUE(this->a_->AddAt(a0, 0));
  auto* a4 = this->N(L"a4");
  // A position past the last child means append: a has four children at this point, so a4 goes
  // behind a3 and still ahead of b.
  ASSERT_TRUE(this->a_->AddAt(a4, 99));
  EXPECT_EQ(this->Rows(), L"r a a0 a1 a2 a21 e e1 a3 a4 b c d d1 d11");
}

TYPED_TEST(TreeTest, FolderAndCheckBoxAreSquare) {
  auto* n = this->N(L"n");
  EXPECT_EQ(n->GetGroupButtonUICtrl()->GetFixedWidth(), TypeParam::kRowHeight);
  EXPECT_EQ(n->GetCheckBox()->GetFixedWidth(), TypeParam::kRowHeight);
  EXPECT_EQ(n->GetGroupButtonUICtrl()->GetFixedHeight(), TypeParam::kRowHeight);
  EXPECT_EQ(n->GetFixedHeight(), TypeParam::kRowHeight);
  // The value is an attribute list applied to the folder button, so a width given there replaces
  // the square default.
  n->SetAttribute(L"folderattr", L"width=\"12\"");
  EXPECT_EQ(n->GetGroupButtonUICtrl()->GetFixedWidth(), 12);
  // The node never entered a view, so the test still owns it.
  delete n;
}

// A row shows only while the nodes above it are expanded. The folder button holds that state the
// other way round: selected means collapsed.
TYPED_TEST(TreeTest, NewChildrenFollowTheParentsExpansion) {
  auto* p = this->N(L"p");
  ASSERT_TRUE(this->view_->Add(p));
  ASSERT_TRUE(p->GetGroupButtonUICtrl()->IsSelected());  // new rows start collapsed
  auto* c1 = this->N(L"c1");
  ASSERT_TRUE(p->AddChildNode(c1));
  EXPECT_FALSE(c1->IsVisible());
  this->view_->SetItemExpand(true, p);
  EXPECT_TRUE(c1->IsVisible());
  EXPECT_FALSE(p->GetGroupButtonUICtrl()->IsSelected());
  auto* c2 = this->N(L"c2");
  ASSERT_TRUE(p->AddChildNode(c2));
  EXPECT_TRUE(c2->IsVisible());
  // c1 collapsed: its child stays hidden when p collapses and expands again.
  auto* g = this->N(L"g");
  ASSERT_TRUE(c1->AddChildNode(g));
  // c1 is visible but has itself never been expanded, so its new child starts hidden.
  EXPECT_FALSE(g->IsVisible());
  this->view_->SetItemExpand(false, p);
  EXPECT_FALSE(c1->IsVisible());
  this->view_->SetItemExpand(true, p);
  EXPECT_TRUE(c1->IsVisible());
  EXPECT_FALSE(g->IsVisible());
  // Without a node: every row.
  this->view_->SetItemExpand(false, nullptr);
  // With no node given, even the top-level row p is hidden. Collapsing p itself hides only what is
  // below it.
  EXPECT_FALSE(p->IsVisible());
  this->view_->SetItemExpand(true, nullptr);
  // g shows although c1 was left collapsed, so the call without a node opens the nested levels as
  // well.
  EXPECT_TRUE(g->IsVisible());
}

// The cases share one view, so each value also has to undo the one before: "true" directly after
// "TRUE" must switch automatic expansion off again, not leave it on.
TYPED_TEST(TreeTest, AutoExpandTakesOnlyUpperCaseTrue) {
  struct Case {
    const wchar_t* value;
    bool expanded;
  } cases[] = {{L"TRUE", true}, {L"true", false}, {L"True", false}, {L"1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    this->view_->SetAttribute(L"autoexpand", c.value);
    auto* p = this->N(L"p");
    ASSERT_TRUE(this->view_->Add(p));
    auto* child = this->N(L"child");
    ASSERT_TRUE(p->AddChildNode(child));
    EXPECT_EQ(child->IsVisible(), c.expanded);
    EXPECT_EQ(child->GetVisibleTag(), c.expanded);
    // Empties the view again, so the next value is tried on a parent added after the attribute was
    // set.
    EXPECT_TRUE(TypeParam::Remove(this->view_, p));
  }
}

TYPED_TEST(TreeTest, RemovingAMiddleNodeRemovesEachRowOnce) {
  this->BuildSample();
  // Selecting b, which stands behind the rows about to go, shows that the selection follows its
  // node: b moves from row 5 to row 1 when four rows above it leave.
  this->view_->SelectItem(this->b_->GetTreeIndex());
  const int bIndexBefore = this->b_->GetTreeIndex();
  std::vector<CControlUI*> gone = {this->a_, this->a1_, this->a2_, this->a21_};
  EXPECT_TRUE(TypeParam::Remove(this->view_, this->a_));
  EXPECT_EQ(this->Rows(), L"r b c");
  EXPECT_EQ(this->r_->GetCountChild(), 1);
  EXPECT_EQ(this->b_->GetTreeIndex(), bIndexBefore - 4);
  EXPECT_EQ(this->view_->GetCurSel(), this->b_->GetTreeIndex());
  for (int i = 0; i < this->view_->GetCount(); ++i) {
    // Each row stores its own index, and the rows behind the gap must be renumbered, or later
    // clicks and selections would address the wrong row.
    auto* item = static_cast<IListItemUI*>(this->view_->GetItemAt(i)->GetInterface(L"ListItem"));
    EXPECT_EQ(item->GetIndex(), i);
  }
  Pump(30);  // the kit frees removed rows after the current message
  // The pointers in gone are dangling by now. They may be compared with the recorded addresses but
  // not dereferenced.
  for (CControlUI* c : gone) EXPECT_EQ(std::count(Deaths().begin(), Deaths().end(), c), 1);
  // The total matches as well, so no row outside the subtree was destroyed along with it.
  EXPECT_EQ(Deaths().size(), gone.size());
  // Null and a node without a row in the view.
  EXPECT_FALSE(TypeParam::Remove(this->view_, nullptr));
  auto* loose = this->N(L"loose");
  // A refused removal takes no ownership, which is why the test deletes the node itself.
  EXPECT_FALSE(TypeParam::Remove(this->view_, loose));
  delete loose;
  // The container-level RemoveAt takes a leaf as well; outside the rows it refuses.
  EXPECT_TRUE(this->view_->RemoveAt(this->c_->GetTreeIndex()));
  EXPECT_FALSE(this->view_->RemoveAt(99));
  EXPECT_EQ(this->Rows(), L"r b");
}

// A view outside any window has no paint manager to defer deletion to, so the deaths are checked
// right after the call, without pumping messages. The same bare view then serves for the kept
// node, the cursor and the copy.
TYPED_TEST(TreeTest, RemovingWithoutAPaintManagerDestroysAtOnce) {
  using View = typename TypeParam::View;
  auto* view = new View();
  // Redirects BuildSample and Rows to the bare view. The view made in SetUp still belongs to its
  // window and is freed with it.
  this->view_ = view;
  this->BuildSample();
  std::vector<CControlUI*> gone = {this->a_, this->a1_, this->a2_, this->a21_};
  EXPECT_TRUE(TypeParam::Remove(view, this->a_));
  EXPECT_EQ(this->Rows(), L"r b c");
  for (CControlUI* c : gone) EXPECT_EQ(std::count(Deaths().begin(), Deaths().end(), c), 1);
  EXPECT_EQ(this->r_->GetCountChild(), 1);
  EXPECT_EQ(this->b_->GetParentNode(), this->r_);
  // Kept rather than destroyed: the node leaves without links.
  ASSERT_TRUE(view->RemoveAt(this->b_->GetTreeIndex(), true));
  EXPECT_EQ(this->b_->GetParentNode(), nullptr);
  EXPECT_EQ(this->b_->GetTreeView(), nullptr);
  EXPECT_EQ(this->r_->GetCountChild(), 0);
  // Removing with true as the second argument passed b to the test, so the view will not free it.
  delete this->b_;
  // Destroyed mid-drag: the cursor it replaced comes back.
  HCURSOR arrow = ::LoadCursor(NULL, IDC_ARROW);
  ::SetCursor(arrow);
  view->BeginDrag(this->c_);
  EXPECT_EQ(::GetCursor(), ::LoadCursor(NULL, IDC_SIZEALL));
  // A copy takes the settings, not the rows.
  view->SetAttribute(L"autoedit", L"TRUE");
  // The copy is made while the original is dragging. It must not take over the dragged node, or
  // two views would both believe they own the drag.
  View copy(*view);
  EXPECT_EQ(copy.GetCount(), 0);
  EXPECT_TRUE(copy.CheckAutoEdit());
  EXPECT_EQ(copy.GetNeedMoveNode(), nullptr);
  delete view;
  EXPECT_EQ(::GetCursor(), arrow);
  // Seven deaths account for the whole sample: a, a1, a2 and a21 through the removal, b through
  // the delete above, and r and c with the view.
  EXPECT_EQ(Deaths().size(), 7u);
}

TYPED_TEST(TreeTest, DoubleClickNoticesComeBeforeTheNodesOwn) {
  this->BuildSample();
  Fire(this->a_, UIEVENT_DBLCLICK);
  std::vector<std::wstring> order;
  for (const Note& n : this->win_->recorder.notes) {
    // The recorder holds unrelated notices too, so only those whose order matters are kept. A
    // checkchanged is taken just from an unnamed sender, because N names the node but not the
    // parts of its row.
    if (n.type == L"itemexpand" || n.type == L"itemcollapse" || n.type == L"treeviewdbclk" ||
        n.type == L"itemdbclick" || (n.type == L"checkchanged" && n.sender.empty()))
      order.push_back(n.type + L"/" + n.sender);
  }
  // a was collapsed: expanded now, its children shown.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order.front(), L"itemexpand/a");
  EXPECT_EQ(order.back(), L"itemdbclick/a");
  // The view's treeviewdbclk must directly precede the node's own itemdbclick, so a handler of the
  // latter already finds the view's work done and the children shown.
  EXPECT_EQ(order[order.size() - 2], L"treeviewdbclk/tree");
  EXPECT_TRUE(this->a1_->IsVisible());
  // A handler attached after the view's still sees the node's other notices.
  int seen = 0;
  struct Spy {
    int* count;
    bool On(void*) {
      ++*count;
      return true;
    }
  } spy{&seen};
  // Handlers on one DuiLib event source run in order until one returns false. The spy is attached
  // last, so it is reached only if the handlers before it let the notice through.
  this->a_->OnNotify += MakeDelegate(&spy, &Spy::On);
  this->win_->pm().SendNotify(this->a_, L"custom");
  EXPECT_EQ(seen, 1);
  // The spy is a local object and the node outlives it, so it has to be detached before the test
  // ends.
  this->a_->OnNotify -= MakeDelegate(&spy, &Spy::On);
  // A second double click collapses again.
  Fire(this->a_, UIEVENT_DBLCLICK);
  EXPECT_FALSE(this->a1_->IsVisible());
  EXPECT_EQ(this->Notes(L"itemcollapse"), 1);
}

TYPED_TEST(TreeTest, TickingABoxSendsOneNoticePerChangedBox) {
  this->view_->SetEleCheckVisible(true);
  this->BuildSample();
  // The second argument suppresses the notice, so the box is ticked quietly.
  this->a2_->GetCheckBox()->Selected(true, false);  // already ticked: no notice for it
  this->win_->recorder.notes.clear();
  // The tick runs down through the subtree. a2 is unchanged, yet its child a21 still has to be
  // reached, so the walk must not stop at a box that already has the wanted state.
  this->r_->GetCheckBox()->Selected(true);
  // r, a, a1, a21, b change; a2 does not.
  EXPECT_EQ(this->Notes(L"checkchanged"), 5);
  for (auto* n : {this->a_, this->a1_, this->a2_, this->a21_, this->b_})
    EXPECT_TRUE(n->GetCheckBox()->IsSelected());
  EXPECT_FALSE(this->c_->GetCheckBox()->IsSelected());
}

// Move takes the new parent first and the moved node second. Both b and b1 are expanded
// beforehand, so the moved row is visible at its new place and its parts can be checked.
TYPED_TEST(TreeTest, MoveReindentsKeepsRowPartsAndRefusesItsOwnSubtree) {
  this->view_->SetEleCheckVisible(true);
  this->BuildSample();
  auto* b1 = this->N(L"b1");
  ASSERT_TRUE(this->b_->AddChildNode(b1));
  this->view_->SetItemExpand(true, this->b_);
  this->view_->SetItemExpand(true, b1);
  this->view_->Move(b1, this->a_);
  EXPECT_EQ(this->Rows(), L"r b b1 a a1 a2 a21 c");
  EXPECT_EQ(this->a_->GetParentNode(), b1);
  // a goes from level 1 to level 3, so its indent rises from 18 to 54. a21 rises by the same 36,
  // from 54 to 90.
  EXPECT_EQ(this->Indent(this->a_), 54);
  EXPECT_EQ(this->Indent(this->a21_), 90);
  // The moved node ends up as the selected row, at its new index.
  EXPECT_EQ(this->view_->GetCurSel(), this->a_->GetTreeIndex());
  this->view_->SetItemExpand(true, this->a_);
  // Rows are hidden and shown again as they move and expand. The check boxes and the folder button
  // must come back with their row, not stay hidden.
  EXPECT_TRUE(this->a2_->GetCheckBox()->IsVisible());
  EXPECT_TRUE(this->a_->GetCheckBox()->IsVisible());
  EXPECT_TRUE(this->a_->GetGroupButtonUICtrl()->IsVisible());
  EXPECT_TRUE(this->a2_->IsVisible());
  // Into its own subtree, and a top-level node: nothing.
  this->view_->Move(this->a21_, this->a_);
  this->view_->Move(this->a_, this->a_);
  // c has no parent node to be taken from, so the move is refused although a would be a legal
  // parent.
  this->view_->Move(this->a_, this->c_);
  EXPECT_EQ(this->Rows(), L"r b b1 a a1 a2 a21 c");
  EXPECT_EQ(this->a_->GetParentNode(), b1);
  // A move relocates the existing objects; nothing is destroyed and rebuilt, so pointers to the
  // nodes stay valid across it.
  EXPECT_EQ(Deaths().size(), 0u);
}

// Crosses each drop target with automatic dragging on and off. The notice depends on the target
// alone, while the node changes place only if autodrag is also on. A top-level source is reported
// but stays where it is.
TYPED_TEST(TreeTest, EndDragTable) {
  struct Case {
    const char* label;
    int source;  // 0 a2, 1 r (top level)
    int target;  // -1 null, 0 itself, 1 parent a, 2 child a21, 3 grandchild, 4 unrelated b
    int notices;
    bool moved;
  } cases[] = {
      {"null", 0, -1, 0, false},
      {"itself", 0, 0, 0, false},
      {"parent", 0, 1, 0, false},
      {"child", 0, 2, 0, false},
      {"grandchild", 1, 3, 0, false},
      {"unrelated", 0, 4, 1, true},
      {"top-level source", 1, 5, 1, false},
  };
  for (bool autodrag : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (autodrag ? " autodrag" : " no autodrag"));
      this->view_->RemoveAll();
      this->win_->recorder.notes.clear();
      this->view_->SetAttribute(L"autodrag", autodrag ? L"TRUE" : L"FALSE");
      this->BuildSample();
      auto* source = c.source == 0 ? this->a2_ : this->r_;
      // Filled anew for each case, because BuildSample has just replaced the nodes. Index 5 is c,
      // the target for the top-level source. Index 3 is a21, which for the source r lies three
      // levels down, so a refusal there covers deep descendants.
      typename TypeParam::Node* targets[] = {source,     this->a_, this->a21_,
                                             this->a21_, this->b_, this->c_};
      auto* target = c.target < 0 ? nullptr : targets[c.target];
      this->view_->BeginDrag(source);
      EXPECT_EQ(this->view_->GetNeedMoveNode(), source);
      this->view_->EndDrag(target);
      EXPECT_EQ(this->Notes(L"itemdragend"), c.notices);
      bool moved = source->GetParentNode() == this->b_;
      EXPECT_EQ(moved, c.moved && autodrag);
      if (c.notices > 0) {
        // After an accepted drop both ends stay recorded, because with autodrag off a handler
        // needs them to carry out the move itself.
        EXPECT_EQ(this->view_->GetNeedMoveNode(), source);
        EXPECT_EQ(this->view_->GetMoveNodedstParentNode(), target);
      }
    }
  }
}

// After an accepted drop the source stays recorded for the handlers; no later release that
// began no drag of its own may move it again.
TYPED_TEST(TreeTest, AReleaseAfterADropMovesNothing) {
  struct Case {
    const char* label;
    int moveTo;     // after the press on the last row: 0 stay, 1 off the rows, 2 onto r
    bool directly;  // EndDrag called with no press at all
  } cases[] = {
      {"press on the last row, jitter off the rows, release on a row", 1, false},
      {"press and release on the last row without moving", 0, false},
      {"a release with no press", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    this->view_->RemoveAll();
    this->win_->recorder.notes.clear();
    this->view_->SetAttribute(L"autodrag", L"TRUE");
    this->BuildSample();
    this->Layout();
    // One genuine drop comes first, so that a2 is left recorded as the source. Each case then
    // tries to make a later release use that stale record.
    this->view_->BeginDrag(this->a2_);
    this->view_->EndDrag(this->b_);
    ASSERT_EQ(this->a2_->GetParentNode(), this->b_);
    ASSERT_EQ(this->Notes(L"itemdragend"), 1);
    this->win_->recorder.notes.clear();
    // The drop changed the row order, so the positions read next need a fresh layout.
    this->Layout();
    // c is the last row; below it the list is empty.
    const RECT rcC = this->c_->GetPos();
    const RECT rcR = this->r_->GetPos();
    ASSERT_GT(rcC.top, rcR.top);
    const POINT onC = {rcC.left + 40, (rcC.top + rcC.bottom) / 2};
    const POINT offRows = {rcC.left + 40, rcC.bottom + 30};
    const POINT onR = {rcR.left + 40, (rcR.top + rcR.bottom) / 2};
    // Confirms the geometry before relying on it: one point really misses the rows and the other
    // really hits r.
    ASSERT_EQ(this->c_->GetFirstCTreeNodeUIFromPoint(offRows), nullptr);
    ASSERT_EQ(this->c_->GetFirstCTreeNodeUIFromPoint(onR), this->r_);
    if (c.directly) {
      this->view_->EndDrag(this->r_);
    } else {
      Fire(this->c_, UIEVENT_BUTTONDOWN, onC);
      if (c.moveTo == 1) Fire(this->c_, UIEVENT_MOUSEMOVE, offRows);
      // The release goes to c even when the point lies over r, because a control that took the
      // press goes on receiving the mouse until the button is up.
      Fire(this->c_, UIEVENT_BUTTONUP, c.moveTo == 1 ? onR : onC);
    }
    EXPECT_EQ(this->Notes(L"itemdragend"), 0);
    EXPECT_EQ(this->a2_->GetParentNode(), this->b_);
    EXPECT_EQ(this->Rows(), L"r a a1 b a2 a21 c");
  }
}

// A node removed but kept leaves with its subtree, answers to no view until it joins another,
// then to that view only, also once the old view is gone; the new view frees each row once.
TYPED_TEST(TreeTest, AKeptNodeJoinsAnotherViewWithItsSubtree) {
  using View = typename TypeParam::View;
  // Runs once for each way of removing a node while keeping it, by row index and by control, since
  // both must unlink the subtree alike.
  for (bool byIndex : {true, false}) {
    SCOPED_TRACE(byIndex ? "RemoveAt(index, true)" : "Remove(control, true)");
    const std::wstring xml = L"<Window size=\"200,200\"><VerticalLayout><" +
                             std::wstring(TypeParam::kElement) +
                             L" name=\"t\"/></VerticalLayout></Window>";
    auto old = extra_test::OpenWindow(xml, 200, 200);
    ASSERT_NE(old, nullptr);
    View* const mine = this->view_;
    // Points the fixture at the second window for the build and the removal. The fixture's own
    // view is restored afterwards as the one the node joins.
    this->view_ = static_cast<View*>(old->Find(L"t")->GetInterface(TypeParam::kInterface));
    this->BuildSample();
    auto* a = this->a_;
    if (byIndex)
      ASSERT_TRUE(this->view_->RemoveAt(a->GetTreeIndex(), true));
    else
      ASSERT_TRUE(this->view_->Remove(static_cast<CControlUI*>(a), true));
    EXPECT_EQ(this->Rows(), L"r b c");
    EXPECT_EQ(this->r_->GetCountChild(), 1);
    this->view_ = mine;
    EXPECT_EQ(a->GetParentNode(), nullptr);
    EXPECT_EQ(a->GetCountChild(), 2);
    EXPECT_EQ(this->a2_->GetChildNode(0), this->a21_);
    // The view link has to be cleared on the whole subtree, not only on the removed root, or the
    // descendants would go on answering to the old view.
    for (auto* n : {a, this->a1_, this->a2_, this->a21_}) EXPECT_EQ(n->GetTreeView(), nullptr);

    ASSERT_TRUE(mine->Add(a));
    EXPECT_EQ(this->Rows(), L"a a1 a2 a21");
    EXPECT_EQ(this->a21_->GetTreeView(), mine);
    // A double click toggles once, through the new view only.
    this->win_->recorder.notes.clear();
    const bool wasOpen = !a->GetGroupButtonUICtrl()->IsSelected();
    Fire(a, UIEVENT_DBLCLICK);
    // If the old view were still attached, the double click would toggle twice and the state would
    // end where it began. Comparing with the state before the click exposes that.
    EXPECT_EQ(!a->GetGroupButtonUICtrl()->IsSelected(), !wasOpen);
    EXPECT_EQ(this->Notes(L"treeviewdbclk"), 1);
    EXPECT_EQ(old->recorder.Count(L"treeviewdbclk"), 0);
    // The old view gone, the node still answers to the new one alone.
    extra_test::CloseWindow(old);
    Fire(a, UIEVENT_DBLCLICK);
    // The recorder was not cleared in between, so 2 means one notice per double click.
    EXPECT_EQ(this->Notes(L"treeviewdbclk"), 2);
    EXPECT_EQ(!a->GetGroupButtonUICtrl()->IsSelected(), wasOpen);
    // Closing the old window destroyed r, b and c, and those deaths must not mix with the count
    // that follows.
    Deaths().clear();
    mine->RemoveAll();
    Pump(30);
    for (auto* n : {a, this->a1_, this->a2_, this->a21_})
      EXPECT_EQ(std::count(Deaths().begin(), Deaths().end(), static_cast<CControlUI*>(n)), 1);
  }
}

// An empty text and an unchanged one are dropped silently. Any other text is reported, and only
// with autoedit on does it become the node's text. "A" against "a" shows that the comparison
// respects case.
TYPED_TEST(TreeTest, FinishEditTable) {
  struct Case {
    const wchar_t* typed;
    bool notice;
  } cases[] = {{L"", false}, {L"a", false}, {L"A", true}, {L"\u65B0\u540D", true}};
  for (bool autoedit : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::wstring(c.typed) + (autoedit ? L" autoedit" : L""));
      this->view_->RemoveAll();
      this->win_->recorder.notes.clear();
      // The lower-case spelling serves as the off value here: it must not enable autoedit, since
      // the attribute takes only "TRUE".
      this->view_->SetAttribute(L"autoedit", autoedit ? L"TRUE" : L"true");
      this->BuildSample();
      this->Layout();
      // Opens the editor at once, without the delay that BeginEdit adds.
      this->view_->DoEdit(this->a_);
      CEditUI* edit = this->view_->GetItemTextEditCtrl();
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->GetName(), CDuiString(L"AdvTree_Edit"));
      EXPECT_EQ(std::wstring(edit->GetText().GetData()), L"a");
      edit->SetText(c.typed);
      this->view_->FinishEdit(this->a_);
      EXPECT_EQ(this->win_->Find(L"AdvTree_Edit"), nullptr);
      auto notes = this->win_->recorder.Of(L"itemtextchanged");
      ASSERT_EQ(notes.size(), c.notice ? 1u : 0u);
      if (c.notice) {
        EXPECT_EQ(notes[0].lParam, reinterpret_cast<LPARAM>(this->a_));
        // The typed text is kept beside the node's own text, so a handler can read it even when
        // autoedit is off and the name stays as it was.
        EXPECT_EQ(std::wstring(this->a_->GetItemEditedText().GetData()), c.typed);
      }
      bool renamed = std::wstring(this->a_->GetItemText().GetData()) != L"a";
      EXPECT_EQ(renamed, c.notice && autoedit);
    }
  }
}

TYPED_TEST(TreeTest, DoubleClickWithinTheDelayCancelsThePendingEdit) {
  this->BuildSample();
  this->Layout();
  // The node is recorded at once but the editor opens only when the delay is over, so a pending
  // edit shows as an edit node with no editor control.
  this->view_->BeginEdit(this->a_, 500);
  EXPECT_EQ(this->view_->GetEditNode(), this->a_);
  Pump(100);
  Fire(this->a_, UIEVENT_DBLCLICK);
  // 100 ms before the double click and 700 ms after it make 800 ms, well past the 500 ms delay, so
  // an edit that was not cancelled would have opened by now.
  Pump(700);
  EXPECT_EQ(this->win_->Find(L"AdvTree_Edit"), nullptr);
  // Without the double click the editor opens over the item button.
  this->view_->BeginEdit(this->a_, 100);
  Pump(400);
  CControlUI* edit = this->win_->Find(L"AdvTree_Edit");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetPos().right, this->a_->GetPos().right);
}

TYPED_TEST(TreeTest, LeavingTheViewEndsEditAndDrag) {
  this->BuildSample();
  this->Layout();
  // A pending edit on a node inside the removed subtree.
  this->view_->BeginEdit(this->a21_, 100);
  // The pending edit belongs to a21, while its ancestor a is what gets removed. The view must
  // recognise an edit node anywhere in the departing subtree, or the timer would open an editor on
  // a destroyed node.
  EXPECT_TRUE(TypeParam::Remove(this->view_, this->a_));
  EXPECT_EQ(this->view_->GetEditNode(), nullptr);
  Pump(300);
  EXPECT_EQ(this->win_->Find(L"AdvTree_Edit"), nullptr);
  // An open edit and a drag.
  this->view_->DoEdit(this->b_);
  ASSERT_NE(this->win_->Find(L"AdvTree_Edit"), nullptr);
  this->view_->BeginDrag(this->b_);
  CControlUI* label = this->view_->GetDragCtrlForTesting();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->IsVisible());
  // Removing the parent r must end both the open edit and the drag on its child b. The label may
  // still be read afterwards because it belongs to the view's parent and not to the removed row.
  EXPECT_TRUE(TypeParam::Remove(this->view_, this->r_));
  EXPECT_EQ(this->view_->GetNeedMoveNode(), nullptr);
  EXPECT_EQ(this->view_->GetEditNode(), nullptr);
  EXPECT_FALSE(label->IsVisible());
  Pump(30);
  EXPECT_EQ(this->win_->Find(L"AdvTree_Edit"), nullptr);
  // RemoveAll forgets the editor it destroys.
  this->view_->DoEdit(this->c_);
  this->view_->RemoveAll();
  EXPECT_EQ(this->view_->GetCount(), 0);
  Pump(30);
  this->view_->FinishEdit(nullptr);  // must not touch the destroyed editor
  // Switching dragging off ends a drag.
  auto* d = this->N(L"d");
  ASSERT_TRUE(this->view_->Add(d));
  this->view_->BeginDrag(d);
  this->view_->SetAttribute(L"dragable", L"FALSE");
  EXPECT_FALSE(label->IsVisible());
  this->view_->BeginDrag(nullptr);  // no node: nothing
}

TYPED_TEST(TreeTest, DragLabelJoinsTheParentOnceButNoTabLayout) {
  auto* box = static_cast<CContainerUI*>(this->win_->Find(L"box"));
  CControlUI* label = this->view_->GetDragCtrlForTesting();
  ASSERT_NE(label, nullptr);
  // Two children: the view and its drag label. Setting dragable again must find the existing label
  // and not add another.
  EXPECT_EQ(box->GetCount(), 2);
  EXPECT_EQ(label->GetParent(), box);
  EXPECT_EQ(box->GetItemIndex(this->view_), 0);  // the label comes after the view
  this->view_->SetAttribute(L"dragable", L"TRUE");
  EXPECT_EQ(box->GetCount(), 2);

  std::wstring xml = L"<Window size=\"200,200\"><TabLayout name=\"tabs\"><" +
                     std::wstring(TypeParam::kElement) + L" name=\"t\"/></TabLayout></Window>";
  auto win = extra_test::OpenWindow(xml, 200, 200);
  ASSERT_NE(win, nullptr);
  auto* tabs = static_cast<CTabLayoutUI*>(win->Find(L"tabs"));
  // A tab layout treats each child as a page, so a label added there would become an extra page.
  // The view therefore has to work without one.
  EXPECT_EQ(tabs->GetCount(), 1);
  auto* view =
      static_cast<typename TypeParam::View*>(win->Find(L"t")->GetInterface(TypeParam::kInterface));
  auto* n = this->N(L"n");
  ASSERT_TRUE(view->Add(n));
  view->BeginDrag(n);  // runs without a label
  EXPECT_EQ(view->GetNeedMoveNode(), n);
  view->EndDrag(nullptr);
  EXPECT_EQ(tabs->GetCount(), 1);
  extra_test::CloseWindow(win);
}

// The order of the cases matters, because a part that cannot be read keeps its previous value.
// "120" changes the width and keeps the height 40, "abc" keeps both, and "80," keeps the 30 set by
// "90x30". Either a comma or an x may separate the numbers.
TYPED_TEST(TreeTest, DragSizeTable) {
  CControlUI* label = this->view_->GetDragCtrlForTesting();
  ASSERT_NE(label, nullptr);
  struct Case {
    const wchar_t* value;
    int cx, cy;
  } cases[] = {{L"100,40", 100, 40}, {L"120", 120, 40}, {L"abc", 120, 40},
               {L"90x30", 90, 30},   {L"80,", 80, 30},  {L"", 80, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    this->view_->SetAttribute(L"dragsize", c.value);
    EXPECT_EQ(label->GetFixedWidth(), c.cx);
    EXPECT_EQ(label->GetFixedHeight(), c.cy);
  }
}

TYPED_TEST(TreeTest, SelectedAttributeSelectsOnlyForTrue) {
  this->BuildSample();
  struct Case {
    const wchar_t* value;
    bool selects;
  } cases[] = {{L"true", true},   {L"TRUE", true}, {L"True", true},
               {L"false", false}, {L"1", false},   {L"yes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Clears the selection first, so a row selected by the previous value cannot pass for a result
    // of this one.
    this->view_->SelectItem(-1);
    this->b_->SetAttribute(L"Selected", c.value);
    EXPECT_EQ(this->view_->GetCurSel() == this->b_->GetTreeIndex(), c.selects);
  }
  this->b_->SetAttribute(L"editable", L"false");
  EXPECT_FALSE(this->b_->GetNodeEditable());
  // The attribute name is matched without regard to case, and so is the value here, unlike the
  // strict "TRUE" that the view's autoexpand demands.
  this->b_->SetAttribute(L"EDITABLE", L"TRUE");
  EXPECT_TRUE(this->b_->GetNodeEditable());
}

TYPED_TEST(TreeTest, NodeCopiesOwnTheirRows) {
  auto* src = this->N(L"src");
  auto* child = this->N(L"child");
  ASSERT_TRUE(src->AddChildNode(child));
  using Concrete = typename std::conditional<std::is_same<TypeParam, RZFamily>::value,
                                             CRZTreeNodeUI, CMVTreeGroupNodeUI>::type;
  // The cast down is valid because Make built exactly this class, or one derived from it. The copy
  // itself is a plain node, so its destruction is not recorded in Deaths.
  auto* copy = new Concrete(*static_cast<Concrete*>(src));
  EXPECT_NE(copy->GetItemButton(), src->GetItemButton());
  EXPECT_EQ(std::wstring(copy->GetItemText().GetData()), L"src");
  // Children are not copied, and the copy has no parent. It stands alone, with its own row
  // controls and the copied text.
  EXPECT_EQ(copy->GetCountChild(), 0);
  EXPECT_EQ(copy->GetParentNode(), nullptr);
  delete copy;
  // No view holds these nodes, so the test frees them itself, the child before its parent.
  delete child;
  delete src;
}

// ---------------------------------------------------------------- MV only

class MVTreeTest : public TreeTest<MVFamily> {};

// The MV view reports the class name of the RZ view but answers only to its own interface name.
// Code that must tell the families apart therefore has to ask GetInterface and not compare
// GetClass.
TEST_F(MVTreeTest, ClassAndInterfaceNames) {
  auto* group = new CMVTreeGroupNodeUI();
  auto* item = new CMVTreeItemNodeUI();
  struct Case {
    CControlUI* control;
    const wchar_t* cls;
    const wchar_t* yes;
    const wchar_t* no;
  } cases[] = {
      {view_, L"RZTreeView", L"MVTreeView", L"RZTreeView"},
      {group, L"MVTreeGroupNodeUI", L"MVTreeNode", L"MVTreeItemNode"},
      {group, L"MVTreeGroupNodeUI", L"MVTreeGroupNode", L"RZTreeNode"},
      {item, L"MVTreeItemNodeUI", L"MVTreeItemNode", L"MVTreeGroupNode"},
      {item, L"MVTreeItemNodeUI", L"MVTreeNode", L"RZTreeNode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yes);
    EXPECT_STREQ(c.control->GetClass(), c.cls);
    EXPECT_NE(c.control->GetInterface(c.yes), nullptr);
    EXPECT_EQ(c.control->GetInterface(c.no), nullptr);
  }
  auto* rz = new CRZTreeViewUI();
  EXPECT_STREQ(rz->GetClass(), L"RZTreeView");
  EXPECT_EQ(rz->GetInterface(L"MVTreeView"), nullptr);
  delete rz;
  delete group;
  delete item;
}

TEST_F(MVTreeTest, ItemRowsStayInOrderUnderTheirGroupWithoutRowParts) {
  view_->SetEleIconVisible(true);
  view_->SetEleCheckVisible(true);
  view_->SetAttribute(L"autoexpand", L"TRUE");
  auto* g = N(L"g");
  ASSERT_TRUE(view_->Add(g));
  std::vector<CMVTreeItemNodeUI*> items;
  for (const wchar_t* name : {L"i1", L"i2", L"i3"}) {
    auto* item = new CMVTreeItemNodeUI(g);
    item->SetName(name);
    ASSERT_TRUE(g->AddChildNode(item));
    items.push_back(item);
  }
  auto* sub = N(L"sub");
  ASSERT_TRUE(g->AddChildNode(sub));
  EXPECT_EQ(Rows(), L"g i1 i2 i3 sub");
  EXPECT_EQ(Indent(sub), 18);
  EXPECT_TRUE(g->GetEleIconUICtrl()->IsVisible());
  EXPECT_TRUE(g->GetCheckBox()->IsVisible());
  // Item nodes have no check box at all, so code that walks mixed rows must test for null before
  // using it.
  EXPECT_EQ(items[0]->GetCheckBox(), nullptr);
  EXPECT_EQ(items[0]->GetFixedHeight(), 0);
  // Ticking the group passes over the item rows.
  static_cast<CMVTreeGroupNodeUI*>(g)->CheckBoxSelected(true);
  // sub stands behind three rows without a box, so reaching it shows that the walk skips them and
  // does not stop at the first.
  EXPECT_TRUE(static_cast<CMVTreeGroupNodeUI*>(sub)->IsCheckBoxSelected());
  // An item node edited: a non-empty text is reported, nothing shown changes.
  view_->SetAttribute(L"autoedit", L"TRUE");
  Layout();
  view_->DoEdit(items[1]);
  CEditUI* edit = view_->GetItemTextEditCtrl();
  ASSERT_NE(edit, nullptr);
  edit->SetText(L"x");
  view_->FinishEdit(items[1]);
  EXPECT_EQ(win_->recorder.Count(L"itemtextchanged"), 1);
  // The edit is accepted and reported, but an item node has no text of its own to change, even
  // with autoedit on.
  EXPECT_TRUE(items[1]->GetItemText().IsEmpty());
  // Group flag: the folder shows without children, hides after SetGroup(false), and comes
  // back with the first child.
  auto* lone = N(L"lone");
  ASSERT_TRUE(view_->Add(lone));
  EXPECT_TRUE(lone->GetGroupButtonUICtrl()->IsVisible());
  lone->SetGroup(false);
  EXPECT_FALSE(lone->GetGroupButtonUICtrl()->IsVisible());
  ASSERT_TRUE(lone->AddChildNode(new CMVTreeItemNodeUI()));
  EXPECT_TRUE(lone->GetGroupButtonUICtrl()->IsVisible());
  // A group node under an item node counts that indent as 0; another family's parent is
  // ignored.
  auto* under = new CMVTreeGroupNodeUI(items[0]);
  // The parent item lies under g, yet counts as indent 0, so the new group gets one step, 0 + 18,
  // and not the 36 its depth would suggest.
  EXPECT_EQ(under->GetDottedLine()->GetFixedWidth(), 18);
  EXPECT_EQ(under->GetParentNode(), items[0]);
  delete under;
  CRZTreeNodeUI rz;
  auto* foreign = new CMVTreeGroupNodeUI(reinterpret_cast<CMVTreeNodeUI*>(&rz));
  EXPECT_EQ(foreign->GetParentNode(), nullptr);
  EXPECT_EQ(foreign->GetDottedLine()->GetFixedWidth(), 0);
  delete foreign;
}

TEST_F(MVTreeTest, NoNodeSendsMenu) {
  auto* g = N(L"g");
  auto* item = new CMVTreeItemNodeUI();
  ASSERT_TRUE(view_->Add(g));
  ASSERT_TRUE(view_->Add(item));
  g->SetContextMenuUsed(true);
  item->SetContextMenuUsed(true);
  Fire(g, UIEVENT_RBUTTONDOWN);
  Fire(item, UIEVENT_RBUTTONDOWN);
  EXPECT_EQ(win_->recorder.Count(L"menu"), 0);
  // Two clicks arrived, one from each node, so the missing menu notices come from the nodes' own
  // handling and not from events that were lost.
  EXPECT_EQ(win_->recorder.Count(L"listitemclick"), 2);
}

TEST(TreeBuilder, ElementNamesCreateTheTreeClasses) {
  // The element names are written in mixed and in lower case, so the builder has to match them
  // without regard to case.
  const wchar_t xml[] =
      L"<Window size=\"200,200\"><VerticalLayout>"
      L"<rztreeview name=\"rz\"/>"
      L"<MVTreeView name=\"mv\"><MVTreeGroupNode name=\"g\" text=\"x\"/>"
      L"<mvtreeitemnode name=\"i\"/></MVTreeView>"
      L"</VerticalLayout></Window>";
  auto win = extra_test::OpenWindow(xml, 200, 200);
  ASSERT_NE(win, nullptr);
  EXPECT_NE(win->Find(L"rz")->GetInterface(L"RZTreeView"), nullptr);
  auto* mv = static_cast<CMVTreeViewUI*>(win->Find(L"mv")->GetInterface(L"MVTreeView"));
  ASSERT_NE(mv, nullptr);
  // Placed directly in the view element: plain rows, as the list's container Add makes them.
  ASSERT_EQ(mv->GetCount(), 2);
  EXPECT_STREQ(mv->GetItemAt(0)->GetClass(), L"MVTreeGroupNodeUI");
  EXPECT_STREQ(mv->GetItemAt(1)->GetClass(), L"MVTreeItemNodeUI");
  // The text attribute of the markup must arrive as the node's item text, the same value that
  // SetItemText sets in code.
  EXPECT_EQ(static_cast<CMVTreeGroupNodeUI*>(mv->GetItemAt(0))->GetItemText(), CDuiString(L"x"));
  extra_test::CloseWindow(win);
}

using RZTreeTest = TreeTest<RZFamily>;

// The first press comes before the switch is on and must stay silent, so only the second one
// counts and the total is 1. MV nodes send no menu notice even when switched on.
TEST_F(RZTreeTest, RightPressSendsMenuWhenSwitchedOn) {
  auto* n = N(L"n");
  ASSERT_TRUE(view_->Add(n));
  Fire(n, UIEVENT_RBUTTONDOWN);
  n->SetContextMenuUsed(true);
  Fire(n, UIEVENT_RBUTTONDOWN);
  EXPECT_EQ(win_->recorder.Count(L"menu"), 1);
}

}  // namespace
