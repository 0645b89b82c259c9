// The participant list: rows from one parsed item layout, the insert and update codes of the
// row's buttons, lookup by flag, selection and the row's notices and background.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "extra_controls/UIRZUList.h"
#include "extra_controls/tests/extra_test_util.h"
#include "tests/support/test_support.h"

using namespace DuiLib;
using kit_test::Canvas;
using kit_test::Snapshot;

namespace {

// One row: a name and the five buttons, the request forms hidden at first.
const wchar_t kRow[] =
    L"<Window><RZUListElement height=\"30\"><HorizontalLayout>"
    L"<Label name=\"userlist_name\"/>"
    L"<Button name=\"userlist_button_datactrl\" width=\"20\"/>"
    L"<Button name=\"userlist_button_datactrl_request\" width=\"20\" visible=\"false\"/>"
    L"<Button name=\"userlist_button_audio\" width=\"20\"/>"
    L"<Button name=\"userlist_button_audio_request\" width=\"20\" visible=\"false\"/>"
    L"<Button name=\"userlist_button_video\" width=\"20\"/>"
    L"</HorizontalLayout></RZUListElement></Window>";

// A row without audio buttons and without a name.
const wchar_t kRowWithoutAudio[] =
    L"<Window><RZUListElement height=\"30\"><HorizontalLayout>"
    L"<Button name=\"userlist_button_datactrl\" width=\"20\"/>"
    L"<Button name=\"userlist_button_datactrl_request\" width=\"20\"/>"
    L"<Button name=\"userlist_button_video\" width=\"20\"/>"
    L"</HorizontalLayout></RZUListElement></Window>";

// FindControl takes a plain function and one untyped argument, so the name travels through LPVOID;
// the const that the cast removes is put back inside Proc. UIFIND_ALL keeps hidden and disabled
// controls in the search, which Buttons depends on. The result is null when no control has the
// name.
CControlUI* PartOf(CControlUI* row, const wchar_t* name) {
  struct Finder {
    static CControlUI* CALLBACK Proc(CControlUI* c, LPVOID data) {
      return c->GetName() == static_cast<LPCTSTR>(data) ? c : nullptr;
    }
  };
  return row->FindControl(&Finder::Proc, const_cast<wchar_t*>(name), UIFIND_ALL);
}

// Visibility and enabling of the five buttons, as a short text: one letter per button,
// "-" hidden, "x" shown and disabled, "o" shown and enabled; in the order datactrl, its
// request, audio, its request, video.
std::string Buttons(CControlUI* row) {
  // A button that the layout does not have gives "?", so the text is five letters long for each
  // layout. Hidden is tested before enabled, so "-" says nothing about whether the button is
  // enabled. A row straight from kRow would read "o-o-o".
  std::string out;
  for (const wchar_t* name :
       {L"userlist_button_datactrl", L"userlist_button_datactrl_request", L"userlist_button_audio",
        L"userlist_button_audio_request", L"userlist_button_video"}) {
    CControlUI* c = PartOf(row, name);
    if (c == nullptr)
      out += '?';
    else if (!c->IsVisible())
      out += '-';
    else
      out += c->IsEnabled() ? 'o' : 'x';
  }
  return out;
}

tagRZUListInsertStruct Record(UINT32 flag, BYTE data, BYTE audio, BYTE video,
                              const wchar_t* name = L"张三") {
  // The flag is the caller's own key for the row: InsertItem stores it as the row's tag, and the
  // ByUFlag methods search for it.
  tagRZUListInsertStruct r;
  r.uflag = flag;
  r.strName = name;
  r.dataCtrlState = data;
  r.audioState = audio;
  r.videoState = video;
  return r;
}

// On insert, data and audio share one rule: 2 shows the request form and hides the plain one, 3
// does the reverse, and the other codes tried disable the plain form without touching visibility.
// Video is off for 0 and on for the other values here. So 2, 0, 0 gives "-o" for data, "x-" for
// audio and "x" for video: "-ox-x".
TEST(RZUList, InsertCodesTable) {
  struct Case {
    const char* label;
    BYTE data, audio, video;
    const char* buttons;
  } const cases[] = {
      {"2: request forms instead of the plain ones", 2, 2, 1, "-o-oo"},
      {"3: plain forms, request forms hidden", 3, 3, 1, "o-o-o"},
      {"0: plain forms disabled, visibility unchanged", 0, 0, 0, "x-x-x"},
      {"1 and 7 count as 'other'", 1, 7, 9, "x-x-o"},
      {"mixed", 2, 0, 0, "-ox-x"},
  };
  // The rows are built from a layout that names RZUListElement, so the name has to be registered
  // before the first insert. Each test does this itself, as tests may run alone or in another
  // order; registering again does no harm.
  RegisterExtraControls();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CRZUListUI list;
    list.SetItemXML(kRow);
    tagRZUListInsertStruct record = Record(42, c.data, c.audio, c.video, L"李四");
    CRZUListElementUI* row = list.InsertItem(&record);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Buttons(row), c.buttons);
    EXPECT_EQ(row->GetTag(), 42u);
    EXPECT_EQ(std::wstring(PartOf(row, L"userlist_name")->GetText().GetData()), L"李四");
    EXPECT_EQ(list.GetItem(0), row);
  }
}

// The update codes are not the insert codes. Data 0 hides both forms here but only disables the
// plain one on insert, and data 1 shows the plain form enabled where an insert with 1 disables it.
// Audio 0 and 1 keep the plain form on show, and 5 brings up the request form. Starting from
// "o-o-o", data 2 turns the first pair into "-o", giving "-oo-o".
TEST(RZUList, UpdateCodesTable) {
  enum Op { kData, kAudio, kVideo };
  struct Case {
    const char* label;
    Op op;
    int state;
    const char* buttons;  // after the update, from an insert with codes 3, 3, 1
  } const cases[] = {
      {"data 0: both hidden", kData, 0, "--o-o"},
      {"data 1: plain shown, request hidden", kData, 1, "o-o-o"},
      {"data 2: request shown, plain hidden", kData, 2, "-oo-o"},
      {"audio 0: plain shown disabled", kAudio, 0, "o-x-o"},
      {"audio 1: plain shown enabled", kAudio, 1, "o-o-o"},
      {"audio 5: request shown", kAudio, 5, "o--oo"},
      {"video 0 disables", kVideo, 0, "o-o-x"},
      {"video 2 leaves it", kVideo, 2, "o-o-o"},
  };
  RegisterExtraControls();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CRZUListUI list;
    list.SetItemXML(kRow);
    tagRZUListInsertStruct record = Record(7, 3, 3, 1);
    CRZUListElementUI* row = list.InsertItem(&record);
    ASSERT_NE(row, nullptr);
    // The three ways to address the row agree; each returns true.
    for (int way = 0; way < 3; ++way) {
      // Starts as false, so an operation the switch does not handle fails the check below.
      bool ok = false;
      switch (c.op) {
        case kData:
          ok = way == 0   ? list.UpdateDataCtrlState(0, c.state)
               : way == 1 ? list.UpdateDataCtrlState(row, c.state)
                          : list.UpdateDataCtrlStateByUFlag(7, c.state);
          break;
        case kAudio:
          ok = way == 0   ? list.UpdateAudioState(0, c.state)
               : way == 1 ? list.UpdateAudioState(row, c.state)
                          : list.UpdateAudioStateByUFlag(7, c.state);
          break;
        case kVideo:
          ok = way == 0   ? list.UpdateVideoState(0, c.state)
               : way == 1 ? list.UpdateVideoState(row, c.state)
                          : list.UpdateVideoStateByUFlag(7, c.state);
          break;
      }
      EXPECT_TRUE(ok) << "way " << way;
      EXPECT_EQ(Buttons(row), c.buttons) << "way " << way;
    }
  }
}

// An insert is lenient and an update is strict: a record may carry states for buttons the layout
// lacks, but an update aimed at a missing control, row or flag returns false. The null rows are
// cast to the row type because the methods also have overloads that take an index.
TEST(RZUList, MissingRowsAndControlsFail) {
  RegisterExtraControls();
  CRZUListUI list;
  list.SetItemXML(kRowWithoutAudio);
  tagRZUListInsertStruct record = Record(1, 2, 2, 1);
  CRZUListElementUI* row = list.InsertItem(&record);
  ASSERT_NE(row, nullptr);  // missing controls are skipped on insert
  // In this layout both data buttons start visible, so code 2 has to hide the plain one as well as
  // show the other. The two "?" are the absent audio buttons.
  EXPECT_EQ(Buttons(row), "-o??o");

  // The calls run while the array is being initialised, in the order written, so all of them are
  // over before the first result is checked.
  struct Case {
    const char* label;
    bool result;
  } const cases[] = {
      {"audio update without audio buttons", list.UpdateAudioState(row, 1)},
      {"text update without a name control", list.UpdateItemText(row, L"王五")},
      {"by index past the rows", list.UpdateDataCtrlState(3, 1)},
      {"by negative index", list.UpdateVideoState(-1, 1)},
      {"by unknown flag", list.UpdateVideoStateByUFlag(99, 1)},
      {"by null row", list.UpdateItemText(static_cast<CRZUListElementUI*>(nullptr), L"x")},
      {"data for a null row", list.SetItemData(nullptr, 5)},
      {"delete a null row", list.DeleteItem(static_cast<CRZUListElementUI*>(nullptr))},
      {"delete an unknown flag", list.DeleteItemByUFlag(99)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.result) << c.label;
  // The failed calls above, deletions included, must have left the row in place and still able to
  // take updates.
  EXPECT_TRUE(list.UpdateDataCtrlState(row, 1));
  EXPECT_TRUE(list.UpdateVideoState(row, 0));
  EXPECT_EQ(list.GetItemData(nullptr), 0u);
  EXPECT_EQ(list.InsertItem(nullptr), nullptr);
  EXPECT_EQ(list.GetCount(), 1);
}

// Flags need not be unique. With 5, 6, 5 in the list, each ByUFlag call acts on the first match
// only, and the second 5 is reached once the first is deleted.
TEST(RZUList, LookupByFlagFindsTheFirstAndDeletesIt) {
  RegisterExtraControls();
  CRZUListUI list;
  list.SetItemXML(kRow);
  tagRZUListInsertStruct a = Record(5, 3, 3, 1, L"甲");
  tagRZUListInsertStruct b = Record(6, 3, 3, 1, L"乙");
  tagRZUListInsertStruct c = Record(5, 3, 3, 1, L"丙");
  CRZUListElementUI* first = list.InsertItem(&a);
  CRZUListElementUI* second = list.InsertItem(&b);
  CRZUListElementUI* third = list.InsertItem(&c);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(list.GetItemByUFlag(5), first);
  EXPECT_TRUE(list.UpdateItemTextByUFlag(5, L"甲改"));
  EXPECT_EQ(std::wstring(PartOf(first, L"userlist_name")->GetText().GetData()), L"甲改");
  EXPECT_EQ(std::wstring(PartOf(third, L"userlist_name")->GetText().GetData()), L"丙");
  EXPECT_TRUE(list.SetItemData(second, 77));
  EXPECT_EQ(list.GetItemData(second), 77u);
  // The pointer to the first row is not used after this. The later row with flag 5 is now the one
  // the lookup finds.
  EXPECT_TRUE(list.DeleteItemByUFlag(5));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItemByUFlag(5), third);
  // Index 0 is now the row with flag 6. Removing it moves the last row from index 1 to 0.
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetItem(0), third);
  EXPECT_EQ(list.GetItem(-1), nullptr);
  // An item of another kind is no participant row.
  list.Add(new CListContainerElementUI);
  // The item is in the list, but GetItem answers with participant rows only, so a null result does
  // not prove that the index is out of range.
  EXPECT_EQ(list.GetItem(1), nullptr);
}

// Counts the reads of the item layout: the builder resolves a layout name once per read.
int g_layoutReads = 0;
// Global because the resolver returns a pointer into this string: it has to stay unchanged and
// alive for as long as the resolver is installed.
std::wstring g_layoutPath;
LPCTSTR CountingResolver(LPCTSTR id) {
  // Null for the other names, so that they neither count as a read nor get this file's path.
  if (std::wstring(id) != L"participant_row.xml") return nullptr;
  ++g_layoutReads;
  return g_layoutPath.c_str();
}

// The first insert reads and parses the layout, and later inserts build from the parsed result.
// Setting another name changes what GetItemXML returns, but not the rows of a list that has
// already parsed one.
TEST(RZUList, ItemLayoutIsReadOnce) {
  RegisterExtraControls();
  quenta::test::ScopedTempDir dir;
  g_layoutPath = dir.Join(L"participant_row.xml");
  ASSERT_TRUE(quenta::test::WriteFileBytes(
      g_layoutPath,
      "<Window><RZUListElement height=\"30\"><Label name=\"userlist_name\"/>"
      "</RZUListElement></Window>"));
  CResourceUI::SetXmlPathResolver(&CountingResolver);
  // Reset just before the list is made, so the counts below belong to this test alone.
  g_layoutReads = 0;

  CRZUListUI list;
  list.SetAttribute(L"itemxml", L"participant_row.xml");
  tagRZUListInsertStruct record = Record(1, 3, 3, 1);
  ASSERT_NE(list.InsertItem(&record), nullptr);
  EXPECT_EQ(g_layoutReads, 1);
  // A new name after the first insert changes nothing: the parsed layout builds the rows.
  list.SetAttribute(L"itemxml", L"<Window><RZUListElement/></Window>");
  for (int i = 0; i < 3; ++i) {
    CRZUListElementUI* row = list.InsertItem(&record);
    ASSERT_NE(row, nullptr);
    // The new layout has no name control, so finding one proves that the row still comes from the
    // first layout.
    EXPECT_NE(PartOf(row, L"userlist_name"), nullptr);
  }
  EXPECT_EQ(g_layoutReads, 1);
  EXPECT_EQ(list.GetCount(), 4);

  // A copy keeps the name it was given, reads for itself and has no rows.
  CRZUListUI copy(list);
  EXPECT_EQ(copy.GetCount(), 0);
  EXPECT_EQ(std::wstring(copy.GetItemXML().GetData()), L"<Window><RZUListElement/></Window>");
  CRZUListElementUI* fromCopy = copy.InsertItem(&record);
  ASSERT_NE(fromCopy, nullptr);
  EXPECT_EQ(PartOf(fromCopy, L"userlist_name"), nullptr);

  // The resolver is shared by the whole process, so it is taken out again before later tests load
  // layouts and before the temporary directory goes away.
  CResourceUI::SetXmlPathResolver(nullptr);
}

// The root inside the Window element must be a participant row. A Label parses well enough, but
// the insert then returns null and adds nothing to the list.
TEST(RZUList, ARootThatIsNoRowBuildsNothing) {
  RegisterExtraControls();
  CRZUListUI list;
  list.SetItemXML(L"<Window><Label name=\"userlist_name\"/></Window>");
  tagRZUListInsertStruct record = Record(1, 3, 3, 1);
  EXPECT_EQ(list.InsertItem(&record), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(RZUList, AttributesAndClassNames) {
  RegisterExtraControls();
  CRZUListUI list;
  list.SetAttribute(L"enableitemselexpand", L"true");
  list.SetAttribute(L"itemselexpandheight", L"48");
  EXPECT_TRUE(list.GetItemSelExpandFlag());
  EXPECT_EQ(list.GetItemSelExpandHeight(), 48);
  // The flag is on at this point, so "yes" is shown to switch it off: a value other than "true" is
  // not ignored.
  list.SetAttribute(L"enableitemselexpand", L"yes");
  EXPECT_FALSE(list.GetItemSelExpandFlag());
  EXPECT_STREQ(list.GetClass(), L"RZUListUI");
  EXPECT_EQ(list.GetInterface(L"RZUList"), &list);
  EXPECT_NE(list.GetInterface(L"List"), nullptr);
  CRZUListElementUI row;
  EXPECT_STREQ(row.GetClass(), L"RZUListElementUI");
  // Compared through a cast because the row has several bases, and the IListItemUI part may lie at
  // another address than the row itself. Callers cast the untyped result straight to that
  // interface.
  EXPECT_EQ(row.GetInterface(L"ListItem"), static_cast<IListItemUI*>(&row));
  EXPECT_EQ(row.GetInterface(L"ListContainerElement"), nullptr);
}

// A window with a list of four rows: the third hidden, the fourth disabled.
struct ListWindow {
  std::unique_ptr<kit_test::TestWindow> win;
  CRZUListUI* list = nullptr;
  // Stays null if the window or the list could not be made, so tests check w.list, or a row,
  // before using them.
  CRZUListElementUI* rows[4] = {};

  // Fatal gtest assertions cannot be used in a constructor, so it returns early on failure and
  // leaves the check to the test.
  ListWindow() {
    win = extra_test::OpenWindow(
        L"<Window size=\"300,200\"><VerticalLayout>"
        L"<RZUList name=\"people\" itembkcolor=\"#FFEEEEEE\" itemselectedbkcolor=\"#FF2080F0\" "
        L"itemhotbkcolor=\"#FF80FF80\" itemaltbk=\"true\" itemlinecolor=\"#FFFF0000\"/>"
        L"</VerticalLayout></Window>",
        300, 200);
    if (!win) return;
    list = static_cast<CRZUListUI*>(win->Find(L"people"));
    if (list == nullptr) return;
    list->SetItemXML(kRow);
    for (int i = 0; i < 4; ++i) {
      // Flags 100 to 103, so a flag cannot be mistaken for a row index.
      tagRZUListInsertStruct record = Record(100 + i, 3, 3, 1);
      rows[i] = list->InsertItem(&record);
    }
    rows[2]->SetVisible(false);
    rows[3]->SetEnabled(false);
    Canvas canvas(300, 200);
    // Painting lays the window out, which gives the rows the positions that the click and
    // background tests read.
    Snapshot(win->GetHWND(), canvas);
  }
  // Runs on each way out of a test, including the early return of a failed ASSERT.
  ~ListWindow() { extra_test::CloseWindow(win); }
  // A running total since the recorder was last cleared. SelectionTable takes differences, so its
  // steps do not depend on earlier notices.
  int Clicks() const { return win->recorder.Count(L"listitemclick"); }
};

// The steps run on one list, each from the selection the previous one left. Asking for the current
// index returns true and sends nothing, even when it is -1. Any other request first drops the old
// selection, so a refused one ends at -1 and sends no notice for the loss: from row 0, index 2
// (hidden) gives false, -1 and 0 notices.
TEST(RZUList, SelectionTable) {
  ListWindow w;
  ASSERT_NE(w.list, nullptr);
  ASSERT_TRUE(w.rows[3] != nullptr);
  CRZUListUI* list = w.list;
  struct Step {
    const char* label;
    int index;
    bool result;
    int selectedAfter;
    int newNotices;
  } const steps[] = {
      {"select the second row", 1, true, 1, 1},
      {"the same index again: nothing sent", 1, true, 1, 0},
      {"the first row", 0, true, 0, 1},
      {"a hidden row: refused, the old selection is gone", 2, false, -1, 0},
      {"the first row again", 0, true, 0, 1},
      {"a disabled row: refused", 3, false, -1, 0},
      {"past the rows", 9, false, -1, 0},
      {"the first row once more", 0, true, 0, 1},
      {"a negative index: false, nothing selected", -1, false, -1, 0},
      {"nothing selected and -1 again: the same index", -1, true, -1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    const int before = w.Clicks();
    EXPECT_EQ(list->SelectItem(s.index, false), s.result);
    EXPECT_EQ(list->GetCurSel(), s.selectedAfter);
    EXPECT_EQ(w.Clicks() - before, s.newNotices);
    // The rows' own flags must agree with the list's index. When selectedAfter is -1, none of the
    // four may be selected.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.rows[i]->IsSelected(), i == s.selectedAfter) << i;
  }
  EXPECT_EQ(list->GetSelectedItem(), nullptr);
  // The notice carries the new and the previous index.
  ASSERT_TRUE(list->SelectItem(1));
  ASSERT_TRUE(list->SelectItemV2(w.rows[0]));
  auto notes = w.win->recorder.Of(L"listitemclick");
  ASSERT_GE(notes.size(), 2u);
  // Row 0 was picked while row 1 was selected, so the new index 0 is in wParam and the previous
  // index 1 in lParam.
  EXPECT_EQ(notes.back().wParam, 0u);
  EXPECT_EQ(notes.back().lParam, 1);
  EXPECT_EQ(notes.back().sender, L"people");
  EXPECT_EQ(list->GetSelectedItem(), w.rows[0]);
  // Rows of no list, or null, are refused.
  CRZUListElementUI loose;
  EXPECT_FALSE(list->SelectItemV2(&loose));
  EXPECT_FALSE(list->SelectItemV2(nullptr));
  // A row selected from code selects itself through the list, once.
  const int before = w.Clicks();
  // The row passes the request to its list, which deselects row 0 and sends the notice. Exactly
  // one notice shows that the list setting the row's state does not start a second selection.
  EXPECT_TRUE(w.rows[1]->Select(true));
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_FALSE(w.rows[0]->IsSelected());
  EXPECT_EQ(w.Clicks() - before, 1);
  EXPECT_FALSE(w.rows[3]->Select(true));  // disabled
}

TEST(RZUList, ClickSelectsAndDoubleClickActivates) {
  ListWindow w;
  ASSERT_NE(w.list, nullptr);
  HWND hwnd = w.win->GetHWND();
  RECT rc = w.rows[1]->GetPos();
  ASSERT_GT(rc.bottom, rc.top);
  // Near the left edge lies the name label. The buttons are at the right end of the row and would
  // take the press themselves.
  const POINT pt = {rc.left + 10, (rc.top + rc.bottom) / 2};  // over the name
  w.win->recorder.notes.clear();
  ::SendMessage(hwnd, WM_MOUSEMOVE, 0, kit_test::At(pt));
  EXPECT_NE(w.rows[1]->GetButtonState() & UISTATE_HOT, 0u);
  ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, kit_test::At(pt));
  ::SendMessage(hwnd, WM_LBUTTONUP, 0, kit_test::At(pt));
  auto clicks = w.win->recorder.Of(L"listitemclick");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].sender, L"people");
  EXPECT_EQ(clicks[0].wParam, 1u);
  // Nothing was selected before the click, so the previous index is -1.
  EXPECT_EQ(clicks[0].lParam, -1);
  EXPECT_EQ(w.list->GetCurSel(), 1);
  EXPECT_EQ(w.win->recorder.Count(L"treeitemactivate"), 0);

  ::SendMessage(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, kit_test::At(pt));
  ::SendMessage(hwnd, WM_LBUTTONUP, 0, kit_test::At(pt));
  auto activations = w.win->recorder.Of(L"treeitemactivate");
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0].wParam, 0u);
  EXPECT_EQ(activations[0].lParam, 0);
  // The double click lands on the row that is already selected, so it adds an activation but no
  // second selection notice.
  EXPECT_EQ(w.win->recorder.Count(L"listitemclick"), 1);
  // A disabled row takes no press; a hidden one is no target.
  EXPECT_FALSE(w.rows[3]->Activate());
  EXPECT_FALSE(w.rows[2]->Activate());
}

// Each row is sampled at two points, one near its top for the fill and one in its last pixel line
// for the separator. Row 1 is selected beforehand, so the selected colour can be compared with the
// plain fill of row 0 in the same picture.
TEST(RZUList, RowBackgroundFollowsTheListSettings) {
  ListWindow w;
  ASSERT_NE(w.list, nullptr);
  ASSERT_TRUE(w.list->SelectItem(1));
  Canvas canvas(300, 200);
  Snapshot(w.win->GetHWND(), canvas);
  auto mid = [&](int i) {
    RECT rc = w.rows[i]->GetPos();
    // Above the name's text.
    return canvas.Rgb(rc.left + 3, rc.top + 2);
  };
  auto bottom = [&](int i) {
    RECT rc = w.rows[i]->GetPos();
    // The bottom edge of a RECT is exclusive, so bottom - 1 is the last line that belongs to the
    // row.
    return canvas.Rgb(rc.left + 3, rc.bottom - 1);
  };
  EXPECT_EQ(mid(0), 0xEEEEEEu) << "even row: item background";
  EXPECT_EQ(mid(1), 0x2080F0u) << "selected row";
  EXPECT_EQ(bottom(0), 0xFF0000u) << "line along the bottom edge";
  // With itemaltbk on, the item background goes to even indices such as 0. Row 3 is odd, and being
  // disabled adds no colour, so the white below it shows.
  EXPECT_EQ(mid(3), 0xFFFFFFu) << "odd disabled row: no colour of its own";
}

}  // namespace

namespace {

TEST(RZUList, ElementNamesCreateTheirClassesInAnyCase) {
  RegisterExtraControls();
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root(builder.Create(
      L"<Window><VerticalLayout><rzulist/><RZULISTELEMENT/><treeelement/></VerticalLayout>"
      L"</Window>"));
  ASSERT_NE(root, nullptr);
  auto* layout = static_cast<IContainerUI*>(root->GetInterface(L"IContainer"));
  // Checked before the items are read, since a name that created nothing would shift the later
  // ones to lower indices.
  ASSERT_EQ(layout->GetCount(), 3);
  EXPECT_STREQ(layout->GetItemAt(0)->GetClass(), L"RZUListUI");
  EXPECT_STREQ(layout->GetItemAt(1)->GetClass(), L"RZUListElementUI");
  EXPECT_STREQ(layout->GetItemAt(2)->GetClass(), L"TreeElementUI");
}

// A copied row takes its looks and size, here the colour set below and the height of 30 from kRow.
// It leaves behind its children and its place in the list: owner, index and selected state start
// empty.
TEST(RZUList, CopiesStartOutsideAnyList) {
  RegisterExtraControls();
  CRZUListUI list;
  list.SetItemXML(kRow);
  tagRZUListInsertStruct record = Record(3, 3, 3, 1);
  CRZUListElementUI* row = list.InsertItem(&record);
  ASSERT_NE(row, nullptr);
  row->SetBkColor(0xFF123456);
  // The original is selected before it is copied, so the check that the copy is not selected has
  // something to prove.
  ASSERT_TRUE(list.SelectItem(0));
  CRZUListElementUI copy(*row);
  EXPECT_EQ(copy.GetBkColor(), 0xFF123456u);
  EXPECT_EQ(copy.GetFixedHeight(), 30);
  EXPECT_EQ(copy.GetCount(), 0);
  EXPECT_EQ(copy.GetOwner(), nullptr);
  EXPECT_EQ(copy.GetIndex(), -1);
  EXPECT_FALSE(copy.IsSelected());
  // Selecting the copy touches no list.
  EXPECT_TRUE(copy.Select(true));
  EXPECT_EQ(list.GetCurSel(), 0);
}

}  // namespace
