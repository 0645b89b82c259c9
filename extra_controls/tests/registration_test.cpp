// The builder creates the extra controls by element name, in any case, and nothing for names
// that are not elements.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
}

}  // namespace
