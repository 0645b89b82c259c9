// The builder creates the extra controls by element name, in any case, and nothing for names
// that are not elements.
#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "extra_controls/UIExtraControls.h"
#include "extra_controls/UIRadio.h"

using namespace DuiLib;

namespace {

// Builds `<Window><VerticalLayout>element</VerticalLayout></Window>` and returns the first child
// of the layout (owned by the returned layout), or null.
struct Built {
  std::unique_ptr<CControlUI> root;
  CControlUI* child = nullptr;
};

class CountingCallback : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(LPCTSTR pstrClass) override {
    last = pstrClass;
    ++calls;
    return nullptr;
  }
  std::wstring last;
  int calls = 0;
};

Built Build(const std::wstring& element, IDialogBuilderCallback* callback = nullptr) {
  const std::wstring xml = L"<Window><VerticalLayout>" + element + L"</VerticalLayout></Window>";
  CDialogBuilder builder;
  Built built;
  built.root.reset(builder.Create(xml.c_str(), nullptr, callback));
  auto* layout =
      built.root ? static_cast<IContainerUI*>(built.root->GetInterface(L"IContainer")) : nullptr;
  if (layout != nullptr && layout->GetCount() > 0) built.child = layout->GetItemAt(0);
  return built;
}

class ExtraControlRegistration : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterExtraControls(); }
};

TEST_F(ExtraControlRegistration, RadioInAnyCase) {
  for (const wchar_t* element : {L"<Radio/>", L"<radio/>", L"<RADIO/>"}) {
    SCOPED_TRACE(element);
    Built built = Build(element);
    ASSERT_NE(built.child, nullptr);
    EXPECT_STREQ(built.child->GetClass(), L"RadioUI");
    EXPECT_NE(built.child->GetInterface(L"Radio"), nullptr);
    // Still an option button for code that only knows the kit.
    EXPECT_NE(built.child->GetInterface(L"Option"), nullptr);
  }
}

TEST_F(ExtraControlRegistration, EveryTableEntryCreatesItsClass) {
  size_t count = 0;
  const ExtraControlEntry* entries = GetExtraControls(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(entries[i].name);
    Built built = Build(std::wstring(L"<") + entries[i].name + L"/>");
    ASSERT_NE(built.child, nullptr);
    EXPECT_NE(built.child->GetInterface(entries[i].name), nullptr);
  }
}

TEST_F(ExtraControlRegistration, CodeOnlyClassesAreNoElements) {
  for (const wchar_t* name : {L"TreeLayout", L"TreeData", L"TreeIndent", L"TreeChildElement"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Build(std::wstring(L"<") + name + L"/>").child, nullptr);
    // The window's callback is still asked, as for any unknown name.
    CountingCallback callback;
    EXPECT_EQ(Build(std::wstring(L"<") + name + L"/>", &callback).child, nullptr);
    EXPECT_EQ(callback.calls, 1);
    EXPECT_EQ(callback.last, name);
  }
}

TEST_F(ExtraControlRegistration, RegisteringTwiceKeepsOneCreatorPerName) {
  RegisterExtraControls();
  Built built = Build(L"<Radio/><Radio/>");
  auto* layout = static_cast<IContainerUI*>(built.root->GetInterface(L"IContainer"));
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->GetCount(), 2);
  // One removal takes a name's creator away only when the name has exactly one: a second
  // creator left behind by the second registration would still build the element.
  size_t count = 0;
  const ExtraControlEntry* entries = GetExtraControls(&count);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(entries[i].name);
    CDialogBuilder::RegisterControl(entries[i].name, nullptr);
    CountingCallback callback;
    EXPECT_EQ(Build(std::wstring(L"<") + entries[i].name + L"/>", &callback).child, nullptr);
    EXPECT_EQ(callback.calls, 1);
  }
  RegisterExtraControls();
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_NE(Build(std::wstring(L"<") + entries[i].name + L"/>").child, nullptr);
  }
}

// The registered elements are exactly the extra element names, each creating its class (by
// the class name it answers, which departs from the element name for some).
TEST_F(ExtraControlRegistration, TheTableIsTheElementList) {
  const std::map<std::wstring, std::wstring> expected = {
      {L"XEdit", L"XEditUI"},
      {L"Radio", L"RadioUI"},
      {L"RZEdit", L"RZEditUI"},
      {L"RZUList", L"RZUListUI"},
      {L"RZCombo", L"RZComboUI"},
      {L"GroupBox", L"GroupBoxUI"},
      {L"TextRoll", L"TextRollUI"},
      {L"ImageCtrl", L"ImageUI"},
      {L"RZTreeView", L"RZTreeView"},
      {L"MVTreeView", L"RZTreeView"},
      {L"TreeElement", L"TreeElementUI"},
      {L"ChildWindow", L"ChildWindowUI"},
      {L"DiagramView", L"DiagramViewUI"},
      {L"HistogramView", L"HistogramViewUI"},
      {L"RZUListElement", L"RZUListElementUI"},
      {L"CirqueProgress", L"CCirqueProgressCtrlUI"},
      {L"MVTreeItemNode", L"MVTreeItemNodeUI"},
      {L"MVTreeGroupNode", L"MVTreeGroupNodeUI"},
      {L"RZVerticalLayout", L"RZVerticalLayoutUI"},
      {L"RZVideoSiteLayout", L"RZVideoSiteLayoutUI"},
      {L"RZVideoItemLayout", L"RZVideoItemLayoutUI"},
      {L"RZHorizontalLayout", L"RZHorizontalLayoutUI"},
  };
  size_t count = 0;
  const ExtraControlEntry* entries = GetExtraControls(&count);
  EXPECT_EQ(count, expected.size());
  std::set<std::wstring> seen;
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_TRUE(seen.insert(entries[i].name).second) << "a name twice";
    auto it = expected.find(entries[i].name);
    ASSERT_NE(it, expected.end()) << "not an element name";
    std::unique_ptr<CControlUI> made(entries[i].create());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::wstring(made->GetClass()), it->second);
    // The builder, in another case, creates the same class.
    std::wstring upper = entries[i].name;
    for (wchar_t& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
    Built built = Build(L"<" + upper + L"/>");
    ASSERT_NE(built.child, nullptr);
    EXPECT_EQ(std::wstring(built.child->GetClass()), it->second);
  }
}

// A name that matches no element goes to the paint manager's plug-in creators in their order,
// then to the window's callback; element names never reach them.
std::vector<std::wstring>& PluginCalls() {
  static std::vector<std::wstring> calls;
  return calls;
}
CControlUI* FirstPlugin(LPCTSTR name) {
  PluginCalls().push_back(std::wstring(L"first:") + name);
  return _wcsicmp(name, L"Gadget") == 0 ? new CLabelUI() : nullptr;
}
CControlUI* SecondPlugin(LPCTSTR name) {
  PluginCalls().push_back(std::wstring(L"second:") + name);
  if (_wcsicmp(name, L"Gadget") == 0 || _wcsicmp(name, L"Widget") == 0) return new CButtonUI();
  return nullptr;
}

TEST_F(ExtraControlRegistration, PluginCreatorsComeAfterTheElementsAndBeforeTheCallback) {
  CPaintManagerUI::AddPlugin(&FirstPlugin);
  CPaintManagerUI::AddPlugin(&SecondPlugin);
  CPaintManagerUI::AddPlugin(&FirstPlugin);  // once is enough
  struct Case {
    const wchar_t* element;
    const wchar_t* cls;    // null: nothing built
    const wchar_t* calls;  // plug-in calls, in order
    int callbackCalls;
  } cases[] = {
      {L"<Gadget text=\"g\"/>", L"LabelUI", L"first:Gadget", 0},
      {L"<Widget/>", L"ButtonUI", L"first:Widget second:Widget", 0},
      {L"<Nothing><Label/></Nothing>", nullptr, L"first:Nothing second:Nothing", 1},
      {L"<Radio/>", L"RadioUI", L"", 0},
      {L"<TreeData/>", nullptr, L"first:TreeData second:TreeData", 1},
      {L"<Label/>", L"LabelUI", L"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    PluginCalls().clear();
    CountingCallback callback;
    Built built = Build(c.element, &callback);
    if (c.cls == nullptr) {
      EXPECT_EQ(built.child, nullptr);
    } else {
      ASSERT_NE(built.child, nullptr);
      EXPECT_STREQ(built.child->GetClass(), c.cls);
    }
    std::wstring calls;
    for (const std::wstring& call : PluginCalls()) calls += (calls.empty() ? L"" : L" ") + call;
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(callback.calls, c.callbackCalls);
  }
  // A plug-in's control gets its attributes like any other.
  Built gadget = Build(L"<Gadget text=\"hello\"/>");
  ASSERT_NE(gadget.child, nullptr);
  EXPECT_EQ(gadget.child->GetText(), L"hello");
  CPaintManagerUI::RemovePlugin(&FirstPlugin);
  CPaintManagerUI::RemovePlugin(&SecondPlugin);
  PluginCalls().clear();
  EXPECT_EQ(Build(L"<Gadget/>").child, nullptr);
  EXPECT_TRUE(PluginCalls().empty());
}

}  // namespace
