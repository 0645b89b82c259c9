// The tree layout: the height rule under every mix of adds, removals and expansion, sorting
// by detach and insert, and the click and hover rules with their notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "extra_controls/UITreeLayout.h"
#include "extra_controls/tests/extra_test_util.h"
#include "tests/support/message_pump.h"

using namespace DuiLib;
using kit_test::At;
using kit_test::Canvas;
using kit_test::Snapshot;

namespace {

// Checks the tree layout against rules computed separately in the tests. Nodes come from MakeNode
// and are handed to the tree, and CheckTree works out the expected heights again after random or
// chosen operations. Sorting is compared with std::sort and then run with comparisons that
// contradict themselves. The click, hover and removal tests use TreeWindow, which puts a small
// tree in a real window and lays it out before a point is taken from a row. This counter is shared
// by the nodes made here, so a test that reads it sets it to 0 or takes its value first.
int g_destroyed = 0;

// A node that counts its destruction.
class CountedNode : public CTreeElementUI {
 public:
  // Shows whether the tree freed a node or gave it back to the caller.
  ~CountedNode() override { ++g_destroyed; }
};

// A node whose row is `rowHeight` high and shows `text`; collapsed height = row height.
CTreeElementUI* MakeNode(int rowHeight, const wchar_t* text = L"", UINT_PTR tag = 0) {
  // The node belongs to the caller until an Add succeeds; after that the tree frees it unless it
  // is detached.
  auto* node = new CountedNode();
  auto* row = new CTreeDataUI();
  row->SetFixedHeight(rowHeight);
  if (text[0] != 0) {
    auto* label = new CLabelUI();
    label->SetText(text);
    row->Add(label);
  }
  // The row goes in first and is what GetDataElement returns. The container for child nodes does
  // not exist yet.
  node->Add(row);
  // Set by hand because the tree only adds and subtracts the heights of children; the node must
  // start at the height of its row.
  node->SetFixedHeight(rowHeight);
  node->SetTag(tag);
  return node;
}

// The rule every node keeps: row height, plus the children's heights when expanded.
void CheckHeights(CTreeLayoutUI& tree, CTreeElementUI* node, const std::string& where) {
  // Null for a node that was never in a tree, so such a node is checked as a plain row.
  CTreeChildElementUI* children = GetTreeChildContainer(node);
  // A row of 20 with children of 20 and 30 has to be 70 high when expanded and 20 when collapsed.
  int expected = node->GetDataElement()->GetFixedHeight();
  if (children != nullptr) {
    for (int i = 0; i < children->GetCount(); ++i) {
      auto* child = static_cast<CTreeElementUI*>(children->GetItemAt(i));
      // Children are checked even under a collapsed node, since their own heights must stay right
      // for when it is expanded again.
      CheckHeights(tree, child, where);
      if (tree.IsExpand(node)) expected += child->GetFixedHeight();
    }
    // The indent is applied as left padding of the child container, so nested levels add up.
    EXPECT_EQ(children->GetPadding().left, tree.GetIndent()) << where;
  }
  EXPECT_EQ(node->GetFixedHeight(), expected) << where << " node tag " << node->GetTag();
}

void CheckTree(CTreeLayoutUI& tree, const std::string& where) {
  for (int i = 0; i < tree.GetCount(); ++i)
    CheckHeights(tree, static_cast<CTreeElementUI*>(tree.GetItemAt(i)), where);
}

// Every node of the tree with its depth (1 for the layout's own items).
void Collect(CTreeLayoutUI& tree, CTreeElementUI* node, int depth,
             std::vector<std::pair<CTreeElementUI*, int>>& out) {
  // A node is listed before its children, with the depth that the random test uses for its limit.
  out.push_back({node, depth});
  CTreeChildElementUI* children = GetTreeChildContainer(node);
  if (children == nullptr) return;
  for (int i = 0; i < children->GetCount(); ++i)
    Collect(tree, static_cast<CTreeElementUI*>(children->GetItemAt(i)), depth + 1, out);
}

// The list holds plain pointers and goes stale as soon as a node is removed, so the random test
// builds it again at every step.
std::vector<std::pair<CTreeElementUI*, int>> AllNodes(CTreeLayoutUI& tree) {
  std::vector<std::pair<CTreeElementUI*, int>> out;
  for (int i = 0; i < tree.GetCount(); ++i)
    Collect(tree, static_cast<CTreeElementUI*>(tree.GetItemAt(i)), 1, out);
  return out;
}

TEST(TreeLayout, HeightRuleHoldsOverRandomOperations) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // The generator gives the same sequence for the same seed, so the seed and step in a failure
    // message are enough to repeat it.
    std::mt19937 rng(seed);
    const int maxDepth = seed % 2 == 0 ? 3 : 4;
    CTreeLayoutUI tree;
    // Indents run from 8 to 12, so the padding check does not rest on one value.
    tree.SetIndent(static_cast<int>(8 + seed % 5));
    for (int step = 0; step < 120; ++step) {
      auto nodes = AllNodes(tree);
      std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      // Values 0 to 4 add, 5 and 6 remove, and 7 to 9 change expansion. Adding is the likeliest,
      // so the tree tends to grow.
      const int op = static_cast<int>(rng() % 10);
      auto pick = [&]() -> std::pair<CTreeElementUI*, int> {
        // An empty tree has nothing to pick. The branch below then adds whatever the drawn
        // operation was, so removal and expansion get a real node.
        if (nodes.empty()) return {nullptr, 0};
        return nodes[rng() % nodes.size()];
      };
      if (op < 5 || nodes.empty()) {
        // Both add forms, under a random parent within the depth limit, or at the top.
        auto parent = pick();
        // A parent already at the depth limit is replaced by the top level, which keeps the add
        // valid.
        if (parent.first != nullptr && parent.second >= maxDepth) parent = {nullptr, 0};
        if (rng() % 4 == 0) parent = {nullptr, 0};
        CTreeElementUI* node = MakeNode(10 + static_cast<int>(rng() % 4) * 10);
        bool added = false;
        // Even values use the form with a flag for last or first, odd ones the form with an index.
        if (op % 2 == 0) {
          added = tree.Add(parent.first, node, rng() % 2 == 0);
          where += " add";
        } else {
          // The index may lie past the last child; the node then goes to the end, so the add still
          // has to succeed.
          added = tree.Add(parent.first, node, static_cast<int>(rng() % 4));
          where += " add at";
        }
        ASSERT_TRUE(added) << where;
      } else if (op < 7) {
        auto victim = pick();
        // The true argument frees the node together with its subtree, so victim must not be used
        // afterwards.
        ASSERT_TRUE(tree.Remove(victim.first, true)) << where;
        where += " remove";
      } else {
        auto target = pick();
        // Code 1 collapses, 2 expands and 3 toggles.
        const int code = 1 + static_cast<int>(rng() % 3);
        tree.Expand(target.first, code);
        where += " expand " + std::to_string(code);
      }
      CheckTree(tree, where);
      // Stops at the first broken step, as later steps would report the same damage again.
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
}

TEST(TreeLayout, WorkedFigures) {
  {
    SCOPED_TRACE("a node of 30 under an expanded parent inside a collapsed grandparent");
    CTreeLayoutUI tree;
    CTreeElementUI* grand = MakeNode(24);
    CTreeElementUI* parent = MakeNode(24);
    ASSERT_TRUE(tree.Add(nullptr, grand));
    ASSERT_TRUE(tree.Add(grand, parent));
    // Nodes start expanded, so the child counts at once: 24 + 24 = 48.
    EXPECT_EQ(grand->GetFixedHeight(), 48);
    tree.Expand(grand, 1);
    EXPECT_EQ(grand->GetFixedHeight(), 24);
    ASSERT_TRUE(tree.Add(parent, MakeNode(30)));
    // The parent grows to 24 + 30 = 54, but the growth stops at the collapsed grandparent, which
    // stays at the 24 of its row.
    EXPECT_EQ(parent->GetFixedHeight(), 54);
    EXPECT_EQ(grand->GetFixedHeight(), 24);
    // Collapsing and expanding below a collapsed ancestor leaves it alone too.
    tree.Expand(parent, 1);
    EXPECT_EQ(grand->GetFixedHeight(), 24);
    tree.Expand(parent, 2);
    EXPECT_EQ(grand->GetFixedHeight(), 24);
    tree.Expand(grand, 2);
    // Expanding takes the parent's present height, including what changed while it was hidden: 24
    // + 54 = 78.
    EXPECT_EQ(grand->GetFixedHeight(), 78);
  }
  {
    SCOPED_TRACE("collapsing three children of 24 under a row of 24");
    CTreeLayoutUI tree;
    CTreeElementUI* top = MakeNode(20);
    CTreeElementUI* mid = MakeNode(20);
    CTreeElementUI* node = MakeNode(24);
    ASSERT_TRUE(tree.Add(nullptr, top));
    ASSERT_TRUE(tree.Add(top, mid));
    ASSERT_TRUE(tree.Add(mid, node));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(tree.Add(node, MakeNode(24)));
    // 24 + 3 * 24 = 96, and the growth passes up through both expanded ancestors: 20 + 96 = 116
    // and 20 + 116 = 136.
    EXPECT_EQ(node->GetFixedHeight(), 96);
    EXPECT_EQ(mid->GetFixedHeight(), 116);
    EXPECT_EQ(top->GetFixedHeight(), 136);
    tree.Expand(node, 1);
    // Collapsing takes away 72, and the same 72 comes off the ancestors: 116 - 72 = 44 and 136 -
    // 72 = 64.
    EXPECT_EQ(node->GetFixedHeight(), 24);
    EXPECT_EQ(mid->GetFixedHeight(), 44);
    EXPECT_EQ(top->GetFixedHeight(), 64);
    // Toggling twice gives back the state and the heights.
    tree.Expand(node, 3);
    tree.Expand(node, 3);
    EXPECT_FALSE(tree.IsExpand(node));
    EXPECT_EQ(top->GetFixedHeight(), 64);
    tree.Expand(node, 3);
    EXPECT_TRUE(tree.IsExpand(node));
    EXPECT_EQ(top->GetFixedHeight(), 136);
    tree.Expand(node, 7);  // no such code
    EXPECT_TRUE(tree.IsExpand(node));
  }
}

TEST(TreeLayout, AddFormsAndLinks) {
  // Tests share the counter, so it starts from 0 here.
  g_destroyed = 0;
  {
    CTreeLayoutUI tree;
    tree.SetIndent(16);
    CTreeElementUI* a = MakeNode(20, L"", 1);
    CTreeElementUI* b = MakeNode(20, L"", 2);
    CTreeElementUI* c = MakeNode(20, L"", 3);
    CTreeElementUI* d = MakeNode(20, L"", 4);
    // A refused add leaves its nodes with the caller, which is why a, b and c can be used again
    // further down.
    EXPECT_FALSE(tree.Add(nullptr, nullptr));
    EXPECT_FALSE(tree.Add(a, b));  // the parent has no child container yet
    ASSERT_TRUE(tree.Add(nullptr, a));
    ASSERT_TRUE(tree.Add(nullptr, b, false));  // first
    EXPECT_EQ(tree.GetRootItem(), b);
    EXPECT_EQ(tree.GetNextItem(b), a);
    // A negative index is refused, unlike one past the end, which is accepted on the next line.
    EXPECT_FALSE(tree.Add(a, c, -1));
    ASSERT_TRUE(tree.Add(a, c, 9));  // past the end: at the end
    ASSERT_TRUE(tree.Add(a, d, 0));
    EXPECT_EQ(tree.GetChildItem(a), d);
    EXPECT_EQ(tree.GetNextItem(d), c);
    EXPECT_EQ(tree.GetNextItem(c), nullptr);
    EXPECT_EQ(tree.GetParentItem(c), a);
    EXPECT_EQ(tree.GetParentItem(a), nullptr);
    EXPECT_TRUE(tree.ItemHasChildren(a));
    EXPECT_FALSE(tree.ItemHasChildren(c));
    // A row of 20 and two children of 20 give 60.
    EXPECT_EQ(a->GetFixedHeight(), 60);  // the index form grows the parent as well
    EXPECT_EQ(GetTreeChildContainer(a)->GetPadding().left, 16);
    EXPECT_FALSE(tree.IsExpand(nullptr));
    // A node already in the tree, or a parent inside the node's own subtree, is refused.
    EXPECT_FALSE(tree.Add(b, c));
    EXPECT_FALSE(tree.Add(nullptr, d, 0));
    CTreeElementUI* loose = MakeNode(20, L"", 5);
    CTreeElementUI* inner = MakeNode(20, L"", 6);
    ASSERT_TRUE(tree.Add(nullptr, loose));
    ASSERT_TRUE(tree.Add(loose, inner));
    // Detached but not freed, loose still holds inner. Adding it under inner would then close a
    // circle, and adding it under itself would do the same.
    ASSERT_TRUE(tree.Remove(loose, false));
    EXPECT_FALSE(tree.Add(inner, loose));
    EXPECT_FALSE(tree.Add(loose, loose));
    delete loose;
    // Deleting loose also freed the node inside it, which makes two.
    EXPECT_EQ(g_destroyed, 2);
    g_destroyed = 0;
    // Detached nodes come back to the caller; the parent shrinks.
    ASSERT_TRUE(tree.Remove(c, false));
    // The parent loses the 20 of the detached child: 60 - 20 = 40.
    EXPECT_EQ(a->GetFixedHeight(), 40);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_FALSE(tree.Remove(c, true));  // in no container now
    EXPECT_FALSE(tree.Remove(nullptr, true));
    EXPECT_EQ(g_destroyed, 0);
    // The tree gave up ownership when it detached the node, so the test has to free it.
    delete c;
    EXPECT_EQ(g_destroyed, 1);
    ASSERT_TRUE(tree.Remove(d, true));
    EXPECT_EQ(g_destroyed, 2);
  }
  // The two removed nodes were counted inside the block; a and b are freed with the tree at its
  // end.
  EXPECT_EQ(g_destroyed, 4);
}

TEST(TreeLayout, IndentSpacerAndNames) {
  CTreeElementUI node;
  EXPECT_EQ(node.GetIndent(), 0);
  node.SetIndent(5);  // no spacer: nothing
  auto* row = new CTreeDataUI();
  auto* spacer = new CTreeIndentUI();
  spacer->SetFixedWidth(12);
  // The node has no indent of its own: both accessors work on the width of the spacer found in its
  // row.
  row->Add(spacer);
  node.Add(row);
  EXPECT_EQ(node.GetDataElement(), row);
  EXPECT_EQ(node.GetIndent(), 12);
  node.SetIndent(30);
  EXPECT_EQ(spacer->GetFixedWidth(), 30);

  CTreeLayoutUI tree;
  CTreeChildElementUI children;
  struct Case {
    CControlUI* control;
    const wchar_t* cls;
    const wchar_t* name;
  } const cases[] = {
      {&tree, L"TreeLayoutUI", L"TreeLayout"},
      {&node, L"TreeElementUI", L"TreeElement"},
      {row, L"TreeDataUI", L"TreeData"},
      {spacer, L"TreeIndentUI", L"TreeIndent"},
      {&children, L"TreeChildElementUI", L"TreeChildElement"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    EXPECT_STREQ(c.control->GetClass(), c.cls);
    EXPECT_NE(c.control->GetInterface(c.name), nullptr);
    // Exact names only.
    std::wstring lower(c.name);
    // The same letters in lower case must find nothing.
    std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
    EXPECT_EQ(c.control->GetInterface(lower.c_str()), nullptr);
    EXPECT_NE(c.control->GetInterface(L"IContainer"), nullptr);
  }
  // The container's own flag, even while a parent hides it.
  children.SetInternVisible(false);
  EXPECT_TRUE(children.GetVisible());
  // Being hidden by a parent changes whether the control shows, but not the flag that it was given
  // itself.
  EXPECT_FALSE(children.IsVisible());

  // A leading # in the value is optional, and a # with no digits gives 0. Attribute names are case
  // sensitive, so the capitalised one changes nothing. 0xFF3F6289 in a row is the default of a
  // colour that was not set.
  struct AttrCase {
    const wchar_t* name;
    const wchar_t* value;
    DWORD hot, selected;
  } const attrs[] = {
      {L"itemhotcolor", L"#FF102030", 0xFF102030, 0xFF3F6289},
      {L"itemselectedcolor", L"FF405060", 0xFF3F6289, 0xFF405060},
      {L"ItemHotColor", L"#FF102030", 0xFF3F6289, 0xFF3F6289},
      {L"itemhotcolor", L"#", 0, 0xFF3F6289},
  };
  for (const AttrCase& a : attrs) {
    // A new tree for each row, so the colour that was not set still shows its default.
    CTreeLayoutUI t;
    t.SetAttribute(a.name, a.value);
    EXPECT_EQ(t.GetItemHotColor(), a.hot) << std::wstring(a.name).c_str();
    EXPECT_EQ(t.GetItemSelectedColor(), a.selected);
  }
  tree.SetAttribute(L"itemhotimage", L"file='hot.png'");
  EXPECT_STREQ(tree.GetItemHotImage(), L"file='hot.png'");
  // Null clears the picture and reads back as an empty string.
  tree.SetItemHotImage(nullptr);
  EXPECT_STREQ(tree.GetItemHotImage(), L"");

  // A copy keeps the settings but no nodes.
  tree.SetIndent(22);
  tree.SetItemSelectedColor(0xFF112233);
  // Gives the source a node, so the empty copy below shows that nodes are left out.
  tree.Add(nullptr, MakeNode(20));
  CTreeLayoutUI copy(tree);
  EXPECT_EQ(copy.GetIndent(), 22);
  EXPECT_EQ(copy.GetItemSelectedColor(), 0xFF112233u);
  EXPECT_EQ(copy.GetCount(), 0);
}

// A positive result puts a after b. Tags are unsigned, so they are compared and not subtracted,
// which could wrap around.
int ByTag(CTreeElementUI* a, CTreeElementUI* b, CTreeLayoutUI*) {
  if (a->GetTag() == b->GetTag()) return 0;
  return a->GetTag() > b->GetTag() ? 1 : -1;
}

std::vector<UINT_PTR> Tags(CContainerUI* c) {
  std::vector<UINT_PTR> out;
  for (int i = 0; i < c->GetCount(); ++i) out.push_back(c->GetItemAt(i)->GetTag());
  return out;
}

TEST(TreeLayout, SortMatchesStdSortOnEveryPermutation) {
  const UINT_PTR values[] = {3, 1, 2, 2, 5, 1};
  g_destroyed = 0;
  int runs = 0;
  // The lengths 0 and 1 are included, where a sort has nothing to move.
  for (int n = 0; n <= 6; ++n) {
    std::vector<UINT_PTR> perm(values, values + n);
    // next_permutation stops after the last order, so it has to start from the ascending one to
    // visit them all. Equal tags count as one, which keeps the number of runs down.
    std::sort(perm.begin(), perm.end());
    const std::vector<UINT_PTR> sorted = perm;
    do {
      // Children of a node and the layout's own items lie in different containers, so the sort is
      // tried on both.
      for (bool underNode : {true, false}) {
        CTreeLayoutUI tree;
        CTreeElementUI* parent = nullptr;
        if (underNode) {
          parent = MakeNode(20, L"", 99);
          ASSERT_TRUE(tree.Add(nullptr, parent));
        }
        std::vector<CControlUI*> items;
        for (UINT_PTR v : perm) {
          CTreeElementUI* node = MakeNode(20, L"", v);
          ASSERT_TRUE(tree.Add(parent, node));
          items.push_back(node);
        }
        // The sort detaches and inserts controls; a changed count would mean that it freed one on
        // the way.
        const int before = g_destroyed;
        tree.SortChildren(underNode ? static_cast<CControlUI*>(parent) : &tree, &ByTag);
        EXPECT_EQ(g_destroyed, before);
        CContainerUI* container =
            underNode ? static_cast<CContainerUI*>(GetTreeChildContainer(parent)) : &tree;
        EXPECT_EQ(Tags(container), sorted);
        // The same controls, rearranged.
        std::vector<CControlUI*> after;
        for (int i = 0; i < container->GetCount(); ++i) after.push_back(container->GetItemAt(i));
        // Ordering both lists by address compares them as sets, whatever order the sort left.
        std::sort(items.begin(), items.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, items);
        if (underNode) CheckTree(tree, "after sort");
        ++runs;
      }
    } while (std::next_permutation(perm.begin(), perm.end()));
  }
  // The seven lengths have 1, 1, 2, 6, 12, 60 and 180 distinct orders, 262 together and 524 with
  // both containers. The check shows that the loops really ran.
  EXPECT_GT(runs, 300);
  // A sub-range leaves the rest alone; bad bounds and missing pieces do nothing.
  CTreeLayoutUI tree;
  for (UINT_PTR v : {9, 4, 3, 2, 1}) tree.Add(nullptr, MakeNode(20, L"", v));
  // Both bounds are included: positions 1 to 3 hold 4, 3, 2 and become 2, 3, 4, while the 9 and
  // the 1 stay.
  tree.QuickSort(&tree, &ByTag, 1, 3);
  EXPECT_EQ(Tags(&tree), (std::vector<UINT_PTR>{9, 2, 3, 4, 1}));
  tree.QuickSort(&tree, &ByTag, 0, 5);  // high not below the count
  tree.QuickSort(&tree, nullptr, 0, 4);
  tree.QuickSort(nullptr, &ByTag, 0, 4);
  EXPECT_EQ(Tags(&tree), (std::vector<UINT_PTR>{9, 2, 3, 4, 1}));
}

// Comparisons that break the rules: each must end, and the items stay the same set.
int AlwaysAfter(CTreeElementUI*, CTreeElementUI*, CTreeLayoutUI*) { return 1; }
int NeverAfter(CTreeElementUI*, CTreeElementUI*, CTreeLayoutUI*) { return -1; }
// Two equal items are each said to come after the other, so a scan that moves on while the answer
// is "after" gets no stop from them.
int EqualIsAfter(CTreeElementUI* a, CTreeElementUI* b, CTreeLayoutUI*) {
  return a->GetTag() >= b->GetTag() ? 1 : -1;
}
int g_coin = 0;
int Coin(CTreeElementUI*, CTreeElementUI*, CTreeLayoutUI*) {
  g_coin = g_coin * 1103515245 + 12345;
  return (g_coin >> 16) & 1 ? 1 : -1;
}
// Counts the comparisons; past the budget it answers as a sound comparison, so that a sort
// that would never end does, and the count shows it.
int g_calls = 0;
// The comparison is a plain function pointer and carries no data, so the function to be counted is
// passed through this global.
PFNTreeCompare g_inner = nullptr;
// Far above the largest limit checked, 40 * 40 = 1600, so using up the budget cannot be mistaken
// for a slow sort.
constexpr int kBudget = 200000;
int Budgeted(CTreeElementUI* a, CTreeElementUI* b, CTreeLayoutUI* t) {
  if (++g_calls > kBudget) return ByTag(a, b, t);
  return g_inner(a, b, t);
}

TEST(TreeLayout, SortEndsForAnyComparison) {
  struct Case {
    const char* label;
    PFNTreeCompare compare;
    // False where the answers do not follow the tags; then only the end of the sort and the set of
    // items are checked.
    bool sorted;  // the result is in tag order
  } cases[] = {
      {"always after", &AlwaysAfter, false},
      {"never after", &NeverAfter, false},
      {"equal items are after", &EqualIsAfter, true},
      {"coin", &Coin, false},
      {"sound", &ByTag, true},
  };
  for (const Case& c : cases) {
    for (int n : {2, 3, 7, 40}) {
      SCOPED_TRACE(std::string(c.label) + " n=" + std::to_string(n));
      CTreeLayoutUI tree;
      std::vector<CControlUI*> items;
      for (int i = 0; i < n; ++i) {
        // Tags repeat as 0, 2, 4, 1, 3, so the input is out of order from 4 items on and has equal
        // tags from 6 on.
        CTreeElementUI* node = MakeNode(20, L"", static_cast<UINT_PTR>((i * 7) % 5));
        ASSERT_TRUE(tree.Add(nullptr, node));
        items.push_back(node);
      }
      // Both globals must be set before each sort, or the count would include the run before.
      g_calls = 0;
      g_inner = c.compare;
      tree.SortChildren(&tree, &Budgeted);
      // Allows n * n comparisons, for example 4 for two items and 1600 for forty.
      EXPECT_LE(g_calls, n * n) << "the sort did not end by itself";
      std::vector<CControlUI*> after;
      for (int i = 0; i < tree.GetCount(); ++i) after.push_back(tree.GetItemAt(i));
      std::vector<UINT_PTR> tags = Tags(&tree);
      if (c.sorted) {
        EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
      }
      std::sort(items.begin(), items.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, items);
    }
  }
}

// A window with a tree: A (children A1, A2) and a leaf B, rows 20 high.
struct TreeWindow {
  std::unique_ptr<kit_test::TestWindow> win;
  CTreeLayoutUI* tree = nullptr;
  CTreeElementUI *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;

  TreeWindow() {
    win = extra_test::OpenWindow(
        L"<Window size=\"200,200\"><VerticalLayout name=\"host\" bkcolor=\"#FFFFFFFF\"/></Window>",
        200, 200);
    // On failure tree stays null, which is what the tests check before they use the rest.
    if (!win) return;
    auto* host = static_cast<CContainerUI*>(win->Find(L"host"));
    tree = new CTreeLayoutUI();
    tree->SetName(L"tree");
    // From here the window owns the tree and its nodes; the pointers in this struct are borrowed.
    host->Add(tree);
    a = MakeNode(20, L"A");
    a1 = MakeNode(20, L"A1");
    a2 = MakeNode(20, L"A2");
    b = MakeNode(20, L"B");
    tree->Add(nullptr, a);
    tree->Add(a, a1);
    tree->Add(a, a2);
    tree->Add(nullptr, b);
    Canvas canvas(200, 200);
    // Rows have no position until the first layout, and In reads those positions.
    Snapshot(win->GetHWND(), canvas);
  }
  ~TreeWindow() { extra_test::CloseWindow(win); }
  // A point 30 pixels from the left of the node's row and halfway down it, in client coordinates
  // for the mouse messages.
  POINT In(CTreeElementUI* node) const {
    RECT rc = node->GetDataElement()->GetPos();
    return POINT{rc.left + 30, (rc.top + rc.bottom) / 2};
  }
};

TEST(TreeLayout, ClickAndHoverRules) {
  TreeWindow w;
  ASSERT_NE(w.tree, nullptr);
  HWND hwnd = w.win->GetHWND();
  // The rows follow each other without gaps: A at 0, A1 at 20, A2 at 40 and B at 60.
  ASSERT_EQ(w.a1->GetDataElement()->GetPos().top, 20);
  ASSERT_EQ(w.b->GetDataElement()->GetPos().top, 60);
  EXPECT_EQ(w.tree->HitTest(w.In(w.a2)), w.a2);
  EXPECT_EQ(w.tree->HitTest(POINT{100, 150}), nullptr);  // the layout below the nodes

  struct Step {
    const char* label;
    UINT message;
    POINT pt;
    const wchar_t* notice;  // null: none
    // What the press should leave selected. Null means that the earlier selection was cleared,
    // since a step starts with A1 selected.
    CTreeElementUI* selected;
  } const steps[] = {
      {"press on an inner node: notice, no selection", WM_LBUTTONDOWN, w.In(w.a), L"treeclick",
       nullptr},
      {"press on a leaf selects it", WM_LBUTTONDOWN, w.In(w.a1), L"treeclick", w.a1},
      {"right press follows the same rule", WM_RBUTTONDOWN, w.In(w.b), L"treerclick", w.b},
      {"right press on an inner node", WM_RBUTTONDOWN, w.In(w.a), L"treerclick", nullptr},
      {"double click on a leaf", WM_LBUTTONDBLCLK, w.In(w.a2), L"treedbclick", w.a2},
      {"double click on an inner node", WM_LBUTTONDBLCLK, w.In(w.a), L"treedbclick", nullptr},
      {"press below the nodes: nothing sent", WM_LBUTTONDOWN, POINT{100, 150}, nullptr, nullptr},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    // Start every step from a selected leaf, to see it cleared.
    ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(w.In(w.a1)));
    ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(w.In(w.a1)));
    ::SendMessage(hwnd, WM_LBUTTONUP, 0, At(w.In(w.a1)));
    ::SendMessage(hwnd, WM_RBUTTONUP, 0, At(w.In(w.a1)));
    // Without this a step that expects no selection could pass because there was none to clear.
    ASSERT_EQ(w.tree->GetSelectedItem(), w.a1);
    w.win->recorder.notes.clear();
    ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(s.pt));
    ::SendMessage(hwnd, s.message, s.message == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, At(s.pt));
    ::SendMessage(hwnd, s.message == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP, 0, At(s.pt));
    int sent = 0;
    for (const auto& note : w.win->recorder.notes) {
      // The move onto the point can send hover notices, which are checked further down, so the
      // click kinds alone are counted.
      if (note.type.compare(0, 4, L"tree") != 0 || note.type == L"treeitemhot" ||
          note.type == L"treeitemleave")
        continue;
      ++sent;
      ASSERT_NE(s.notice, nullptr) << std::string(note.type.begin(), note.type.end());
      EXPECT_EQ(note.type, s.notice);
      EXPECT_EQ(note.sender, L"tree");
      EXPECT_EQ(note.wParam, 0u);
      // The notice carries the mouse position packed as in the message, and wParam stays 0.
      EXPECT_EQ(note.lParam, At(s.pt));
    }
    EXPECT_EQ(sent, s.notice != nullptr ? 1 : 0);
    EXPECT_EQ(w.tree->GetSelectedItem(), s.selected);
  }

  // Hovering: one "treeitemhot" per node entered, "treeitemleave" when the node changes.
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(199, 199));
  // The pointer has just been moved below the nodes, so entering A1 is a real change; the notices
  // of that move are dropped.
  w.win->recorder.notes.clear();
  const POINT inA1 = w.In(w.a1);
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(inA1));
  EXPECT_EQ(w.tree->GetHotItem(), w.a1);
  auto hot = w.win->recorder.Of(L"treeitemhot");
  ASSERT_EQ(hot.size(), 1u);
  EXPECT_EQ(hot[0].lParam, At(inA1));
  w.win->recorder.notes.clear();
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(w.In(w.b)));
  EXPECT_EQ(w.tree->GetHotItem(), w.b);
  // Going from one node to another sends exactly two notices, the leave before the new hot one.
  ASSERT_EQ(w.win->recorder.notes.size(), 2u);
  EXPECT_EQ(w.win->recorder.notes[0].type, L"treeitemleave");
  EXPECT_EQ(w.win->recorder.notes[1].type, L"treeitemhot");
  // Within one node's row nothing is sent.
  w.win->recorder.notes.clear();
  POINT inB = w.In(w.b);
  // 40 pixels to the right is still inside the row of B.
  inB.x += 40;
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(inB));
  EXPECT_TRUE(w.win->recorder.notes.empty());

  // The selected row is filled with the selected colour, the hot one with the hot colour;
  // a row both hot and selected shows as selected.
  w.tree->SetItemHotColor(0xFF00FF00);
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(w.In(w.a2)));
  ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(w.In(w.a2)));
  ::SendMessage(hwnd, WM_LBUTTONUP, 0, At(w.In(w.a2)));
  // The click left A2 both hot and selected, which is the case where the two colours compete.
  ASSERT_EQ(w.tree->GetHotItem(), w.a2);
  const RECT sel = w.tree->GetItemRect(w.a2);
  const RECT other = w.tree->GetItemRect(w.b);
  // A2 is indented, but its rectangle starts at the layout's left edge, so the fill covers the
  // whole row.
  EXPECT_EQ(sel.left, w.tree->GetPos().left);
  {
    Canvas canvas(200, 200);
    Snapshot(hwnd, canvas);
    // Sampled near the corner of the row, away from the label. It shows the default selected
    // colour, not the green set for hot.
    EXPECT_EQ(canvas.Rgb(sel.left + 2, sel.top + 1), 0x3F6289u);
    // B is neither hot nor selected, so the white of the host shows through.
    EXPECT_EQ(canvas.Rgb(other.left + 2, other.top + 1), 0xFFFFFFu);
  }
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(w.In(w.b)));
  ASSERT_EQ(w.tree->GetHotItem(), w.b);
  {
    Canvas canvas(200, 200);
    Snapshot(hwnd, canvas);
    EXPECT_EQ(canvas.Rgb(sel.left + 2, sel.top + 1), 0x3F6289u);
    EXPECT_EQ(canvas.Rgb(other.left + 2, other.top + 1), 0x00FF00u);
  }

  // Removing a node clears the hot and selected ones, whichever it was.
  ASSERT_TRUE(w.tree->Remove(w.b, true));
  // A2 was selected and B was hot, and removing B through this call clears both. The container's
  // RemoveAt in the next test leaves another node's selection alone.
  EXPECT_EQ(w.tree->GetSelectedItem(), nullptr);
  EXPECT_EQ(w.tree->GetHotItem(), nullptr);
}

// However a node leaves (through the layout's or the kit's container calls), the layout
// forgets it as the hot or selected node before it can paint it again; a sort keeps both.
TEST(TreeLayout, ANodeThatLeavesIsNeitherHotNorSelected) {
  // The values are used as indexes into the nodes array in the loop below, so both must keep the
  // same order.
  enum Who { kNone, kA, kA1, kA2, kB };
  struct Case {
    const char* label;
    Who selected, hot;
    // The removal or sort under test, run on a window whose selected and hot nodes are already in
    // place.
    std::function<void(TreeWindow&)> act;
    Who selectedAfter, hotAfter;
  } cases[] = {
      {"the layout's RemoveAt", kA1, kB,
       [](TreeWindow& w) { w.tree->RemoveAt(w.tree->GetItemIndex(w.b)); }, kA1, kNone},
      {"the layout as a kit container", kA2, kA,
       [](TreeWindow& w) { static_cast<CContainerUI*>(w.tree)->Remove(w.a); }, kNone, kNone},
      {"a child container's Remove", kA1, kA2,
       [](TreeWindow& w) { GetTreeChildContainer(w.a)->Remove(w.a1); }, kNone, kA2},
      {"a child container's RemoveAt, kept", kA2, kA1,
       [](TreeWindow& w) {
         // The pointer is saved first because the true argument detaches the node without freeing
         // it; the delete that follows is then the caller's duty.
         CControlUI* kept = w.a2;
         GetTreeChildContainer(w.a)->RemoveAt(1, true);
         delete kept;
       },
       kNone, kA1},
      {"a child container's RemoveAll", kA2, kA1,
       [](TreeWindow& w) { GetTreeChildContainer(w.a)->RemoveAll(); }, kNone, kNone},
      {"a node's RemoveAll", kA1, kA2, [](TreeWindow& w) { w.a->RemoveAll(); }, kNone, kNone},
      {"another node leaves", kB, kB,
       [](TreeWindow& w) { GetTreeChildContainer(w.a)->RemoveAt(0); }, kB, kB},
      {"a sort moves them only", kA2, kA1,
       [](TreeWindow& w) {
         // Opposite tags make the sort swap A1 and A2, so the nodes really are detached and
         // inserted again.
         w.a1->SetTag(2);
         w.a2->SetTag(1);
         w.tree->SortChildren(w.a, &ByTag);
       },
       kA2, kA1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TreeWindow w;
    ASSERT_NE(w.tree, nullptr);
    HWND hwnd = w.win->GetHWND();
    CTreeElementUI* nodes[] = {nullptr, w.a, w.a1, w.a2, w.b};
    // The children must be showing, as the points for the clicks come from their rows.
    w.tree->Expand(w.a, 2);
    Canvas canvas(200, 200);
    Snapshot(hwnd, canvas);
    ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(w.In(nodes[c.selected])));
    ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(w.In(nodes[c.selected])));
    ::SendMessage(hwnd, WM_LBUTTONUP, 0, At(w.In(nodes[c.selected])));
    ::SendMessage(hwnd, WM_MOUSEMOVE, 0, At(w.In(nodes[c.hot])));
    // The press comes first and the last move decides the hot node, so the two can differ. Both
    // are confirmed before the action, or a null afterwards would mean nothing.
    ASSERT_EQ(w.tree->GetSelectedItem(), nodes[c.selected]);
    ASSERT_EQ(w.tree->GetHotItem(), nodes[c.hot]);
    c.act(w);
    EXPECT_EQ(w.tree->GetSelectedItem(), nodes[c.selectedAfter]);
    EXPECT_EQ(w.tree->GetHotItem(), nodes[c.hotAfter]);
    quenta::test::Pump(30);  // removed nodes are freed after the message
    Snapshot(hwnd, canvas);  // and painting reaches none of them
  }
}

// The wheel and the scrolling keys move the bar; Enter is the tree's own.
TEST(TreeLayout, ScrollingKeysAndWheelMoveTheBar) {
  TreeWindow w;
  ASSERT_NE(w.tree, nullptr);
  // With the first four rows this makes 24 rows of 20, or 480 pixels in a window 200 high, which
  // leaves about 280 to scroll.
  for (int i = 0; i < 20; ++i) w.tree->Add(nullptr, MakeNode(20, L"more"));
  w.tree->EnableScrollBar(true, false);
  Canvas canvas(200, 200);
  Snapshot(w.win->GetHWND(), canvas);
  // The range is known once the tree has been laid out, so it is read after the Snapshot.
  const int end = w.tree->GetScrollRange().cy;
  ASSERT_GT(end, 100);

  // Hands the event straight to the tree, so the result does not depend on focus or the pointer,
  // and returns the position that the bar has afterwards.
  auto send = [&](int type, TCHAR key, WPARAM wParam = 0) {
    TEventUI event;
    event.Type = type;
    event.chKey = key;
    event.wParam = wParam;
    event.pSender = w.tree;
    w.tree->DoEvent(event);
    return static_cast<int>(w.tree->GetScrollPos().cy);
  };
  struct Step {
    const char* label;
    int type;
    TCHAR key;
    WPARAM wParam;
    int expected;  // -1: somewhere strictly between the ends
  } const steps[] = {
      {"down a line", UIEVENT_KEYDOWN, VK_DOWN, 0, -1},
      {"home", UIEVENT_KEYDOWN, VK_HOME, 0, 0},
      {"page down", UIEVENT_KEYDOWN, VK_NEXT, 0, -1},
      {"end", UIEVENT_KEYDOWN, VK_END, 0, end},
      {"Enter leaves the bar alone", UIEVENT_KEYDOWN, VK_RETURN, 0, end},
      {"page up", UIEVENT_KEYDOWN, VK_PRIOR, 0, -1},
      {"home again", UIEVENT_KEYDOWN, VK_HOME, 0, 0},
      {"wheel down", UIEVENT_SCROLLWHEEL, 0, SB_LINEDOWN, -1},
      {"wheel up", UIEVENT_SCROLLWHEEL, 0, SB_LINEUP, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    const int pos = send(s.type, s.key, s.wParam);
    // The size of a line or page is not fixed by the test, so such a step has to move the bar
    // without reaching an end.
    if (s.expected < 0) {
      EXPECT_GT(pos, 0);
      EXPECT_LT(pos, end);
    } else {
      EXPECT_EQ(pos, s.expected);
    }
  }
}

}  // namespace
