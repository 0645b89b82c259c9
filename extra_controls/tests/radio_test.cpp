// The radio button's notices and groups, its copies, and the window base's radio access.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "extra_controls/UIExtraControls.h"
#include "extra_controls/UIRadio.h"
#include "window_base/window_impl_wrap.h"

using namespace DuiLib;

namespace {

// Names are copied out of the notice instead of keeping the sender's pointer, so a note stays
// readable whatever happens to the control later.
struct Note {
  std::wstring type;
  std::wstring sender;
  WPARAM wParam;
};

// Notes of every type are kept in order of arrival, so a test that expects an exact count must be
// sure no other notice is sent, or filter by type.
class Recorder : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override {
    notes.push_back({msg.sType.GetData(), msg.pSender->GetName().GetData(), msg.wParam});
  }
  std::vector<Note> notes;
};

// The starting state the tests rely on: a is selected in group g, b and c are its unselected
// members, and free belongs to no group.
constexpr wchar_t kLayout[] =
    L"<Window><VerticalLayout>"
    L"<Radio name=\"a\" group=\"g\" selected=\"true\" text=\"A\"/>"
    L"<Radio name=\"b\" group=\"g\" text=\"B\"/>"
    L"<Radio name=\"c\" group=\"g\"/>"
    L"<Radio name=\"free\"/>"
    L"</VerticalLayout></Window>";

// A paint manager without a window: notices are delivered synchronously all the same.
class RadioTest : public ::testing::Test {
 protected:
  // The order matters. Registration comes first so that the builder can create Radio elements, and
  // the notifier is added last so that selecting a during the build leaves no note. Each test
  // therefore starts with an empty recorder.
  void SetUp() override {
    RegisterExtraControls();
    CDialogBuilder builder;
    root_ = builder.Create(kLayout, nullptr, nullptr, &manager_);
    ASSERT_NE(root_, nullptr);
    manager_.AttachDialog(root_);
    manager_.AddNotifier(&recorder_);
  }
  // Gives null for an unknown name and for a control that is not a radio. The tests use the result
  // unchecked because they pass only names from kLayout.
  CRadioUI* Radio(const wchar_t* name) {
    CControlUI* control = manager_.FindControl(name);
    return control ? static_cast<CRadioUI*>(control->GetInterface(L"Radio")) : nullptr;
  }

  CPaintManagerUI manager_;
  CControlUI* root_ = nullptr;  // owned by the manager
  Recorder recorder_;
};

TEST_F(RadioTest, SelectingOneOfAGroupClearsTheOthersWithOneNotice) {
  ASSERT_TRUE(Radio(L"a")->GetCheck());
  Radio(L"b")->SetCheck(true);
  EXPECT_FALSE(Radio(L"a")->GetCheck());
  EXPECT_TRUE(Radio(L"b")->GetCheck());
  EXPECT_FALSE(Radio(L"c")->GetCheck());
  // Two radios changed, a to off and b to on, but only the newly selected one reports.
  ASSERT_EQ(recorder_.notes.size(), 1u);
  EXPECT_EQ(recorder_.notes[0].type, L"radiochanged");
  EXPECT_EQ(recorder_.notes[0].sender, L"b");
  EXPECT_EQ(recorder_.notes[0].wParam, 1u);
  // The selected bit in the button state must follow the check flag on both radios.
  EXPECT_NE(Radio(L"b")->GetButtonState() & UISTATE_SELECTED, 0u);
  EXPECT_EQ(Radio(L"a")->GetButtonState() & UISTATE_SELECTED, 0u);
}

// Covers two silent paths: selecting a when it is already selected, and clearing it. The second
// does change the flag and leaves the group with nothing selected.
TEST_F(RadioTest, NoChangeAndClearingAGroupedRadioSendNothing) {
  Radio(L"a")->SetCheck(true);
  Radio(L"a")->SetCheck(false);
  EXPECT_FALSE(Radio(L"a")->GetCheck());
  EXPECT_TRUE(recorder_.notes.empty());
}

TEST_F(RadioTest, AClickSelectsAndReportsLikeSetCheck) {
  ASSERT_TRUE(Radio(L"c")->Activate());
  EXPECT_TRUE(Radio(L"c")->GetCheck());
  EXPECT_FALSE(Radio(L"a")->GetCheck());
  // Activate may send notices of other types as well, so only radiochanged is counted here.
  std::vector<Note> changes;
  for (const Note& note : recorder_.notes) {
    if (note.type == L"radiochanged") changes.push_back(note);
  }
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].sender, L"c");
  EXPECT_EQ(changes[0].wParam, 1u);
}

// With no group to keep exclusive, clearing is reported too: wParam is 1 for on and then 0 for
// off.
TEST_F(RadioTest, WithoutAGroupItTogglesAndReportsBothWays) {
  Radio(L"free")->SetCheck(true);
  Radio(L"free")->SetCheck(false);
  ASSERT_EQ(recorder_.notes.size(), 2u);
  EXPECT_EQ(recorder_.notes[0].wParam, 1u);
  EXPECT_EQ(recorder_.notes[1].wParam, 0u);
  EXPECT_TRUE(Radio(L"a")->GetCheck());  // other radios are not touched
}

// A group name is set but there is no manager, so the flag has to change without a group list or a
// receiver for notices.
TEST(RadioDetached, ChangesItsFlagSilently) {
  CRadioUI radio;
  radio.SetGroup(L"g");
  radio.SetCheck(true);
  EXPECT_TRUE(radio.GetCheck());
  radio.SetCheck(false);
  EXPECT_FALSE(radio.GetCheck());
  EXPECT_STREQ(radio.GetClass(), L"RadioUI");
}

TEST_F(RadioTest, ACopyTakesSettingsButNoManagerOrGroupMembership) {
  CRadioUI* source = Radio(L"a");
  // The member count is the evidence: it must be the same while the copy lives and after the inner
  // scope destroys it.
  const int membersBefore = manager_.GetOptionGroup(L"g")->GetSize();
  {
    CRadioUI copy(*source);
    EXPECT_EQ(copy.GetName(), CDuiString(L"a"));
    EXPECT_EQ(copy.GetText(), CDuiString(L"A"));
    EXPECT_STREQ(copy.GetGroup(), L"g");
    EXPECT_TRUE(copy.GetCheck());
    EXPECT_EQ(copy.GetManager(), nullptr);
    EXPECT_EQ(copy.GetParent(), nullptr);
    EXPECT_EQ(manager_.GetOptionGroup(L"g")->GetSize(), membersBefore);
    // A detached copy changes alone.
    copy.SetCheck(false);
    EXPECT_TRUE(source->GetCheck());
  }
  // The copy's end took nothing of the source's with it.
  EXPECT_EQ(manager_.GetOptionGroup(L"g")->GetSize(), membersBefore);
  // Selecting b still clears the source, which shows that the source itself kept its place in the
  // group.
  Radio(L"b")->SetCheck(true);
  EXPECT_FALSE(source->GetCheck());
}

TEST_F(RadioTest, AssignmentSelectsInTheTargetsGroupWithoutNotice) {
  // The detached copy carries the checked state and the text A. Assigning it to c must clear a
  // through c's own group, yet unlike SetCheck it sends no notice.
  CRadioUI selected(*Radio(L"a"));
  CRadioUI* target = Radio(L"c");
  *target = selected;
  EXPECT_TRUE(target->GetCheck());
  EXPECT_FALSE(Radio(L"a")->GetCheck());
  EXPECT_EQ(target->GetManager(), &manager_);
  EXPECT_EQ(target->GetText(), CDuiString(L"A"));
  // It keeps its own name: the manager still finds it by that name.
  EXPECT_EQ(Radio(L"c"), target);
  EXPECT_TRUE(recorder_.notes.empty());
}

// The window base reads and sets radios by name.
class RadioFrame : public CWindowImplWrap {
 public:
  // Returns the XML text itself where a skin file name could stand.
  CDuiString GetSkinFile() override { return kLayout; }
  void HandleUIMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void HandleUIMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
};

TEST(RadioWindowBase, GetAndSetRadioCheckByName) {
  RegisterExtraControls();
  auto* frame = new RadioFrame();  // deletes itself with its window
  ASSERT_NE(frame->Create(nullptr, L"radios", WS_POPUP, 0, 0, 0, 200, 200), nullptr);
  EXPECT_TRUE(frame->GetRadioCheck(L"a"));
  EXPECT_FALSE(frame->GetRadioCheck(L"b"));
  frame->SetRadioCheck(L"b", true);
  EXPECT_TRUE(frame->GetRadioCheck(L"b"));
  EXPECT_FALSE(frame->GetRadioCheck(L"a"));
  // An unknown name reads as false, so false alone does not tell an unselected radio from a
  // missing one.
  EXPECT_FALSE(frame->GetRadioCheck(L"missing"));
  frame->SetRadioCheck(L"missing", true);  // nothing happens
  // This must stay the last use of frame, because the object goes away with its window.
  DestroyWindow(*frame);
}

}  // namespace
