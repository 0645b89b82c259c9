// Builder dispatch and lookup, and layout geometry.
#include <gtest/gtest.h>

#include "tests/support/kit/window_fixture.h"
#include "tests/support/test_support.h"

using namespace kit_test;
using kit_test::MakeZip;

namespace {

// Every name the callback is asked for, in order, including those it turns down. SetUp clears this
// list and the next.
std::vector<std::wstring> g_callbackNames;
std::vector<std::wstring> g_pluginNames;

class MarkerUI : public CControlUI {
 public:
  explicit MarkerUI(LPCTSTR tag) : tag_(tag) {}
  LPCTSTR GetClass() const override { return tag_; }

 private:
  // The pointer is kept, not a copy, so the text must outlive the control. The callers pass string
  // literals.
  LPCTSTR tag_;
};

CControlUI* PluginCreate(LPCTSTR name) {
  // Recorded before the name is looked at, so the list shows what the builder asked for and not
  // just what was made. NULL leaves the name for the next maker.
  g_pluginNames.push_back(name);
  if (_wcsicmp(name, L"PlugThing") == 0) return new MarkerUI(L"PluginUI");
  return NULL;
}

CControlUI* CreateRadioForTest() { return new MarkerUI(L"ExtraRadioUI"); }

class Callback : public IDialogBuilderCallback {
 public:
  // Takes "Vnc" only. The tag tells the test that the control came from here and not from a
  // plug-in.
  CControlUI* CreateControl(LPCTSTR name) override {
    g_callbackNames.push_back(name);
    if (_wcsicmp(name, L"Vnc") == 0) return new MarkerUI(L"CallbackUI");
    return NULL;
  }
};

// Stands in for a program's index of layouts: an id becomes a path inside the archive. Anything
// else gives null, so the builder must treat the text as something other than a known id.
LPCTSTR XmlIndex(LPCTSTR id) {
  if (wcscmp(id, L"IDX_PAGE") == 0) return L"layouts/page.xml";
  if (wcscmp(id, L"IDX_MAIN") == 0) return L"main.xml";
  return nullptr;
}

class BuilderTest : public testing::Test {
 protected:
  void SetUp() override {
    g_callbackNames.clear();
    g_pluginNames.clear();
    // The three escaped bytes are one character, U+4E2D, in UTF-8.
    // ChildLayoutAndRebuildFromParsedLayout checks that it survives the trip from the archive to
    // the label's text.
    zip_ = MakeZip({
        {"layouts/page.xml",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><Label name=\"paged\" text=\"\xE4\xB8\xAD\"/>",
         true},
        {"main.xml", "<Window size=\"300,200\"><VerticalLayout name=\"zipped\"/></Window>", false},
    });
    ASSERT_TRUE(CResourceUI::SetResourceZip(zip_.data(), static_cast<unsigned>(zip_.size())));
    CResourceUI::SetXmlPathResolver(XmlIndex);
  }
  // The archive, resolver, plug-ins and registered names are shared by the whole process rather
  // than held by one manager, so each is undone here or it would leak into the next test.
  void TearDown() override {
    CResourceUI::SetXmlPathResolver(nullptr);
    CResourceUI::Term();
    CPaintManagerUI::RemovePlugin(PluginCreate);
    CDialogBuilder::RegisterControl(L"Radio", nullptr);
  }
  // A member and not a local of SetUp, so the bytes given to SetResourceZip stay valid until
  // TearDown has called Term.
  std::string zip_;
};

TEST_F(BuilderTest, DispatchOrderAndCaseInsensitiveNames) {
  CPaintManagerUI::AddPlugin(PluginCreate);
  CDialogBuilder::RegisterControl(L"Radio", CreateRadioForTest);
  Callback cb;
  CPaintManagerUI pm;
  CDialogBuilder builder;
  CControlUI* root = builder.Create(
      L"<Window><VerticalLayout name=\"root\">"
      L"<label name=\"a\"/><LABEL name=\"b\"/><BuTtOn name=\"c\"/>"
      L"<radio name=\"r\"/><PlugThing name=\"p\"/><Vnc name=\"v\"/>"
      L"<Unknown name=\"u\"><Label name=\"underUnknown\"/></Unknown>"
      L"<TreeNode name=\"t\"/><Flash name=\"f\"/>"
      L"</VerticalLayout></Window>",
      (LPCTSTR)NULL, &cb, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  auto* layout = static_cast<CContainerUI*>(root->GetInterface(L"Container"));
  ASSERT_NE(layout, nullptr);
  std::vector<std::wstring> classes;
  // Nine elements give six controls: Unknown, TreeNode and Flash leave no entry and no gap, and
  // the rest keep document order.
  for (int i = 0; i < layout->GetCount(); ++i) classes.push_back(layout->GetItemAt(i)->GetClass());
  EXPECT_EQ(classes, (std::vector<std::wstring>{L"LabelUI", L"LabelUI", L"ButtonUI",
                                                L"ExtraRadioUI", L"PluginUI", L"CallbackUI"}));
  // Stock and extra names never reach the plug-ins; unknown names go to plug-ins, then the
  // callback.
  EXPECT_EQ(g_pluginNames, (std::vector<std::wstring>{L"PlugThing", L"Vnc", L"Unknown", L"Flash"}));
  // PlugThing is missing here because the plug-in made it; the callback is asked only about names
  // the plug-ins turned down.
  EXPECT_EQ(g_callbackNames, (std::vector<std::wstring>{L"Vnc", L"Unknown", L"Flash"}));
  // An element that makes no control takes its children with it, even when a child has a stock
  // name.
  EXPECT_EQ(pm.FindControl(L"underUnknown"), nullptr);
  // TreeNode is in neither list, so the builder knows the name, yet it makes no control below a
  // plain layout.
  EXPECT_EQ(pm.FindControl(L"t"), nullptr);
}

TEST_F(BuilderTest, StylesDefaultsAndAttributeOrder) {
  CPaintManagerUI pm;
  CDialogBuilder builder;
  // The value of a Style or Default is itself a list of attributes, with its quotes written as
  // &quot; so that they survive inside the outer attribute.
  CControlUI* root = builder.Create(
      L"<Window>"
      L"<Style name=\"style.sys.btn.close\" value=\"width=&quot;27&quot; "
      L"tooltip=&quot;close&quot;\"/>"
      L"<Default name=\"Label\" value=\"width=&quot;50&quot; textcolor=&quot;#FF112233&quot;\"/>"
      L"<Font name=\"Arial\" size=\"13\"/><Font name=\"Arial\" size=\"20\" bold=\"true\"/>"
      L"<HorizontalLayout>"
      L"<Button name=\"close\" style=\"style.sys.btn.close\"/>"
      L"<Label name=\"dflt\"/><label name=\"own\" width=\"80\"/>"
      L"<Button name=\"after\" style=\"style.sys.btn.close\" width=\"40\"/>"
      L"</HorizontalLayout></Window>",
      (LPCTSTR)NULL, NULL, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  EXPECT_EQ(pm.FindControl(L"close")->GetFixedWidth(), 27);
  EXPECT_EQ(std::wstring(pm.FindControl(L"close")->GetToolTip()), L"close");
  EXPECT_EQ(pm.FindControl(L"dflt")->GetFixedWidth(), 50);
  EXPECT_EQ(static_cast<CLabelUI*>(pm.FindControl(L"dflt"))->GetTextColor(), 0xFF112233u);
  // The element's own attributes come after the defaults, in document order.
  EXPECT_EQ(pm.FindControl(L"own")->GetFixedWidth(), 80);
  // The style sets 27 first and the width written after it replaces that with 40. With the two
  // attributes in the other order, the later one would still be the style.
  EXPECT_EQ(pm.FindControl(L"after")->GetFixedWidth(), 40);
  // Defined as "Label" and found as "label": the lookup of defaults ignores case too.
  EXPECT_NE(pm.GetDefaultAttributeList(L"label"), nullptr);
  // Fonts are indexed in file order; an index out of range gives the default font.
  ASSERT_EQ(pm.GetCustomFontCount(), 2);
  EXPECT_EQ(pm.GetFontInfo(1)->iSize, 20);
  EXPECT_TRUE(pm.GetFontInfo(1)->bBold);
  // With two fonts the valid indexes are 0 and 1, so 7 and -1 test both ends of the range.
  EXPECT_EQ(pm.GetFont(7), pm.GetDefaultFontInfo()->hFont);
  EXPECT_EQ(pm.GetFont(-1), pm.GetDefaultFontInfo()->hFont);
}

// Attribute names reach their setters in any ASCII case, through each class's own names and
// its base classes'; only A-Z fold, so a look-alike with another letter is ignored.
TEST_F(BuilderTest, AttributeNamesCompareWithoutCase) {
  CPaintManagerUI pm;
  CDialogBuilder builder;
  // The last label uses U+0130, a dotted capital I, and U+212A, the Kelvin sign. Full Unicode case
  // folding can turn these into i and k, so they would pass for "width" and "keyboard".
  CControlUI* root = builder.Create(
      L"<Window><VerticalLayout NAME=\"v\" ChildPadding=\"7\" INSET=\"1,2,3,4\">"
      L"<Button Name=\"b\" WIDTH=\"33\" TextColor=\"#FF010203\" hotBkColor=\"#FF040506\" "
      L"Enabled=\"FALSE\" Gradient=\"HORIZONTAL\"/>"
      L"<Option name=\"o\" Group=\"g\" SELECTED=\"True\"/>"
      L"<ScrollBar name=\"s\" Hor=\"TRUE\"/>"
      L"<Label name=\"k\" w\u0130dth=\"44\" \u212Aeyboard=\"false\"/>"
      L"</VerticalLayout></Window>",
      (LPCTSTR)NULL, NULL, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  auto* v = static_cast<CVerticalLayoutUI*>(pm.FindControl(L"v"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetChildPadding(), 7);
  // The four numbers are left, top, right and bottom, so the last of "1,2,3,4" is the bottom.
  EXPECT_EQ(v->GetInset().bottom, 4);
  auto* b = static_cast<CButtonUI*>(pm.FindControl(L"b"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetFixedWidth(), 33);
  EXPECT_EQ(b->GetTextColor(), 0xFF010203u);
  EXPECT_EQ(b->GetHotBkColor(), 0xFF040506u);
  EXPECT_FALSE(b->IsEnabled());
  EXPECT_FALSE(b->IsGradientVertical());
  auto* o = static_cast<COptionUI*>(pm.FindControl(L"o"));
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->GetGroup(), L"g");
  EXPECT_TRUE(o->IsSelected());
  auto* sb = static_cast<CScrollBarUI*>(pm.FindControl(L"s"));
  ASSERT_NE(sb, nullptr);
  EXPECT_TRUE(sb->IsHorizontal());
  CControlUI* k = pm.FindControl(L"k");
  ASSERT_NE(k, nullptr);
  // Zero is the width of a control that was given none, so the 44 was not taken.
  EXPECT_EQ(k->GetFixedWidth(), 0);
  EXPECT_TRUE(k->IsKeyboardEnabled());
}

TEST_F(BuilderTest, LayoutLookupThroughIndexAndZip) {
  struct Case {
    const wchar_t* label;
    const wchar_t* xml;
    const wchar_t* expectName;  // null: nothing built
  } cases[] = {
      {L"xml text", L"<Window><Label name=\"inline\"/></Window>", L"inline"},
      {L"index id", L"IDX_MAIN", L"zipped"},
      {L"file name in the zip", L"main.xml", L"zipped"},
      {L"missing id", L"IDX_NOPE", nullptr},
      {L"broken xml", L"<Window><Label></Window>", nullptr},
  };
  // A layout on disk named by its absolute path, with the archive still set.
  quenta::test::ScopedTempDir dir;
  // The case added below keeps only a pointer into this string, so the string has to stay alive
  // and unchanged until the loop ends.
  std::wstring diskLayout = dir.Join(L"disk.xml");
  ASSERT_TRUE(
      quenta::test::WriteFileBytes(diskLayout, "<Window><Label name=\"fromdisk\"/></Window>"));
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({L"absolute disk path", diskLayout.c_str(), L"fromdisk"});
  for (const Case& c : all) {
    // A new manager for each case, so that nothing parsed for one layout can answer for the next.
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(c.xml, (LPCTSTR)NULL, NULL, &pm);
    if (c.expectName == nullptr) {
      EXPECT_EQ(root, nullptr) << quenta::test::Narrow(c.label);
      continue;
    }
    ASSERT_NE(root, nullptr) << quenta::test::Narrow(c.label);
    EXPECT_EQ(std::wstring(root->GetName()), c.expectName) << quenta::test::Narrow(c.label);
    // The tree was never attached to the manager, so it still belongs to the test.
    delete root;
  }
}

TEST_F(BuilderTest, ChildLayoutAndRebuildFromParsedLayout) {
  CPaintManagerUI pm;
  CDialogBuilder builder;
  CControlUI* root = builder.Create(
      L"<Window><VerticalLayout><ChildLayout name=\"page\" "
      L"xmlfile=\"IDX_PAGE\"/></VerticalLayout></Window>",
      (LPCTSTR)NULL, NULL, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  CControlUI* paged = pm.FindControl(L"paged");
  ASSERT_NE(paged, nullptr);
  EXPECT_EQ(std::wstring(paged->GetText()), L"\u4E2D");
  // The root of the loaded file becomes a child of the ChildLayout control; it doesn't replace it.
  EXPECT_EQ(paged->GetParent(), pm.FindControl(L"page"));

  // The parsed layout is kept: a second tree without reading anything again.
  CResourceUI::Term();
  CControlUI* again = builder.Create(NULL, &pm, NULL);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, root);
  // The root is the layout inside Window; the Window element makes no control of its own.
  EXPECT_STREQ(again->GetClass(), L"VerticalLayoutUI");
  delete again;
}

// ---------------------------------------------------------------- layout geometry

class LayoutTest : public testing::Test {
 protected:
  // Attaching comes first so that the tree has its manager when SetPos lays it out. The layout is
  // finished when this returns, with no native window, so Pos can be read at once.
  CControlUI* Build(const wchar_t* xml, int w, int h) {
    CDialogBuilder builder;
    CControlUI* root = builder.Create(xml, (LPCTSTR)NULL, NULL, &pm_);
    if (root == nullptr) return nullptr;
    pm_.AttachDialog(root);
    root->SetPos(RECT{0, 0, w, h});
    return root;
  }
  // The name must exist in the tree, since the result of the search is used without a check.
  RECT Pos(LPCTSTR name) { return pm_.FindControl(name)->GetPos(); }
  CPaintManagerUI pm_;
};

void ExpectRect(RECT actual, RECT expected, const char* label) {
  EXPECT_EQ(actual.left, expected.left) << label;
  EXPECT_EQ(actual.top, expected.top) << label;
  EXPECT_EQ(actual.right, expected.right) << label;
  EXPECT_EQ(actual.bottom, expected.bottom) << label;
}

TEST_F(LayoutTest, VerticalFixedFlexiblePaddingInsetAndFloat) {
  ASSERT_NE(Build(L"<Window><VerticalLayout inset=\"10,5,10,5\" childpadding=\"4\">"
                  L"<Control name=\"fixed\" height=\"30\"/>"
                  L"<Control name=\"flex1\" padding=\"2,3,4,5\"/>"
                  L"<Control name=\"narrow\" height=\"20\" width=\"50\"/>"
                  L"<Control name=\"flex2\"/>"
                  L"<Control name=\"hidden\" height=\"999\" visible=\"false\"/>"
                  L"<Control name=\"float\" float=\"true\" pos=\"7,8,27,18\"/>"
                  L"</VerticalLayout></Window>",
                  200, 215),
            nullptr);
  // Inner area 180 x 205; fixed 30 + 20 + paddings 8 + 3 gaps of 4 = 70: 135 left for two.
  ExpectRect(Pos(L"fixed"), RECT{10, 5, 190, 35}, "fixed");
  // The top is 35 plus the gap of 4 plus its own padding of 3. It is 67 high, half of 135 rounded
  // down, and the side paddings of 2 and 4 narrow it from 10..190 to 12..186.
  ExpectRect(Pos(L"flex1"), RECT{12, 42, 186, 109}, "flex1");
  // 109 plus the bottom padding of 5 and the gap of 4 gives 118. A fixed width of 50 starts at the
  // left inset and isn't stretched.
  ExpectRect(Pos(L"narrow"), RECT{10, 118, 60, 138}, "narrow");
  // The last flexible control takes what is left, 68 and not 67, so the odd pixel isn't lost and
  // the column ends exactly at 210, the inset's edge.
  ExpectRect(Pos(L"flex2"), RECT{10, 142, 190, 210}, "flex2");
  // A floating control keeps its own rectangle, inset or not, and takes no space from the others.
  // The hidden one adds neither its 999 nor a gap: four controls in the column make three gaps.
  ExpectRect(Pos(L"float"), RECT{7, 8, 27, 18}, "float");
}

TEST_F(LayoutTest, HorizontalMinMaxClamping) {
  ASSERT_NE(Build(L"<Window><HorizontalLayout>"
                  L"<Control name=\"capped\" maxwidth=\"40\"/>"
                  L"<Control name=\"wide\"/>"
                  L"<Control name=\"floor\" width=\"5\" minwidth=\"30\"/>"
                  L"<Control name=\"tall\" width=\"10\" height=\"500\"/>"
                  L"</HorizontalLayout></Window>",
                  300, 100),
            nullptr);
  ExpectRect(Pos(L"capped"), RECT{0, 0, 40, 100}, "capped");
  // 300 - 30 - 10 shared by two; the capped one stops at 40 and the other takes the rest.
  ExpectRect(Pos(L"wide"), RECT{40, 0, 260, 100}, "wide");
  // The width of 5 is raised to the minimum of 30, and it is the 30 that counts when the free
  // space is shared out.
  ExpectRect(Pos(L"floor"), RECT{260, 0, 290, 100}, "floor");
  // Taller than the row: clamped to it.
  ExpectRect(Pos(L"tall"), RECT{290, 0, 300, 100}, "tall");
}

// A control hosting a native child window that follows its visibility, as the programs' own
// native-window hosts do.
class NativeHostUI : public CControlUI {
 public:
  explicit NativeHostUI(HWND child) : child_(child) {}
  // The base class goes first, because IsVisible has to give the new state when the native window
  // is switched. SW_SHOWNOACTIVATE shows the window without activating it.
  void SetInternVisible(bool bVisible) override {
    CControlUI::SetInternVisible(bVisible);
    ::ShowWindow(child_, IsVisible() ? SW_SHOWNOACTIVATE : SW_HIDE);
  }

 private:
  // Not owned: the test destroys the window through its parent.
  HWND child_;
};

TEST(TabLayoutTest, SelectionRulesAndInternVisibilityReachNativeWindows) {
  // The parent has to be visible itself, because IsWindowVisible is false for a child of a hidden
  // window whatever the child's own state.
  HWND parent = ::CreateWindowEx(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, NULL,
                                 NULL, NULL, NULL);
  HWND child = ::CreateWindowEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                                NULL, NULL, NULL);
  {
    // The block ends the manager and its controls before the native windows are destroyed, as one
    // control keeps the handle of a child window.
    CPaintManagerUI pm;
    auto* tab = new CTabLayoutUI();
    EXPECT_EQ(tab->GetCurSel(), -1);
    pm.AttachDialog(tab);
    auto* page0 = new CVerticalLayoutUI();
    auto* nested = new CHorizontalLayoutUI();
    auto* host = new NativeHostUI(child);
    // The host sits two levels below the page, so a change of page reaches it only if each
    // container passes the visibility on to its children.
    nested->Add(host);
    page0->Add(nested);
    tab->Add(page0);
    tab->Add(new CControlUI());
    // The first page added becomes current without being selected.
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(::IsWindowVisible(child));

    EXPECT_TRUE(tab->SelectItem(1));
    EXPECT_FALSE(host->IsVisible());
    EXPECT_FALSE(::IsWindowVisible(child));
    // A page that does not exist leaves the current one.
    EXPECT_FALSE(tab->SelectItem(5));
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_TRUE(tab->SelectItem(0));
    EXPECT_TRUE(::IsWindowVisible(child));
    // Inserting before the current page keeps the same page current.
    tab->AddAt(new CControlUI(), 0);
    // The index moves from 0 to 1 because the selection follows the page and not the number, and
    // the native window stays visible.
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_EQ(tab->GetItemAt(1), page0);
    EXPECT_TRUE(::IsWindowVisible(child));
  }
  ::DestroyWindow(parent);
}

}  // namespace

namespace {
int g_inits = 0;
class InitCounterUI : public CControlUI {
 public:
  // Counts calls only, so a control initialised twice shows up as a number that is too high.
  void DoInit() override { ++g_inits; }
};
CControlUI* CreateInitCounter() { return new InitCounterUI(); }
}  // namespace

TEST_F(BuilderTest, ControlsAreInitialisedOnceWhenTheyJoinAWindow) {
  CDialogBuilder::RegisterControl(L"Counter", CreateInitCounter);
  g_inits = 0;
  CPaintManagerUI pm;
  CDialogBuilder builder;
  CControlUI* root = builder.Create(
      L"<Window><VerticalLayout><Counter/><HorizontalLayout><Counter/></HorizontalLayout></"
      L"VerticalLayout></Window>",
      (LPCTSTR)NULL, NULL, &pm);
  ASSERT_NE(root, nullptr);
  // Building alone initialises nothing, even though the manager was passed to Create.
  EXPECT_EQ(g_inits, 0);
  pm.AttachDialog(root);
  // One counter is directly in the root and the other a level deeper, so attaching initialises the
  // whole tree.
  EXPECT_EQ(g_inits, 2);
  // Built below an attached parent: initialised as it is added.
  CDialogBuilder more;
  ASSERT_NE(more.Create(L"<Counter/>", (LPCTSTR)NULL, NULL, &pm, root), nullptr);
  // Up by one, not three: the counters already in the window aren't initialised again when a new
  // control joins them.
  EXPECT_EQ(g_inits, 3);
  // Taken out here because the fixture's TearDown removes only the "Radio" registration.
  CDialogBuilder::RegisterControl(L"Counter", nullptr);
}
