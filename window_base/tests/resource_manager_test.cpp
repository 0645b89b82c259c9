// The skin's resource index, the text cache and the start-up skin load from "ZIPRES" 129.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_base/ui_prompt.h"
#include "window_base/ui_resource_manager.h"

using DuiLib::CUIResourceManager;

namespace {

// A fresh manager for each case: the singleton starts afresh after Release.
CUIResourceManager* Fresh() {
  // The pointer from before Release is not kept; GetInstance is asked again. Tests also call this
  // at their end, so ids and a text callback do not reach the next test: the label test expects no
  // callback, although the test before it leaves one installed until its closing call.
  CUIResourceManager::GetInstance()->Release();
  return CUIResourceManager::GetInstance();
}

// Turns a null path into the text "(null)", so the tables can state a missing id as an ordinary
// expected string and no std::wstring is built from a null pointer.
std::wstring Lookup(CUIResourceManager* m, const wchar_t* id) {
  LPCTSTR path = m->GetUIImagePath(id);
  return path != nullptr ? path : L"(null)";
}

// One index document with the lookups it must answer. A path of "(null)" in expect means that the
// id must be absent.
struct IndexCase {
  const char* label;
  const wchar_t* xml;
  std::vector<std::pair<const wchar_t*, const wchar_t*>> expect;  // id -> path or "(null)"
};

TEST(ResourceIndex, ParsesIdsAsTheSkinRulesSay) {
  const IndexCase cases[] = {
      {"duplicate id keeps the first path",
       L"<Resources><Images><Image id='A' description='first.png'/>"
       L"<Image id='A' description='second.png'/></Images></Resources>",
       {{L"A", L"first.png"}}},
      {"element and attribute names in any case",
       L"<Resources><images><image ID='B' DESCRIPTION='b.png'/><XML Id='C' Description='c.xml'/>"
       L"</images></Resources>",
       {{L"B", L"b.png"}, {L"C", L"c.xml"}}},
      {"an element lacking id or description adds nothing",
       L"<Resources><Image id='D'/><Image description='e.png'/><Image id='F' description='f.png'/>"
       L"</Resources>",
       {{L"D", L"(null)"}, {L"F", L"f.png"}}},
      {"nested groups of any name are walked; an Image with children is a group",
       L"<?xml version='1.0' encoding='utf-8'?><!-- index --><Resources><Xmls><Deeper><Deepest>"
       L"<Xml id='G' description='g.xml'/></Deepest></Deeper></Xmls>"
       L"<Image id='H' description='h.png'><Image id='I' description='i.png'/></Image></Resources>",
       {{L"G", L"g.xml"}, {L"H", L"(null)"}, {L"I", L"i.png"}}},
      {"a repeated attribute: the last one counts",
       L"<Resources><Image id='J' description='j1.png' description='j2.png'/></Resources>",
       {{L"J", L"j2.png"}}},
      {"other leaf elements are skipped; unknown ids give null",
       L"<Resources><Font id='K' description='k.ttf'/><Image id='L' description='l.png'/>"
       L"</Resources>",
       {{L"K", L"(null)"}, {L"L", L"l.png"}, {L"NOPE", L"(null)"}}},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.label);
    // An id that is already known keeps its first path, so ids left from one case could decide the
    // next. The new manager keeps the cases independent of their order.
    CUIResourceManager* m = Fresh();
    // TRUE means that the document could be read, not that an entry was added: the case with the
    // incomplete elements returns TRUE as well, although id D stays unknown.
    EXPECT_TRUE(m->SetUIResource(c.xml, nullptr));
    for (const auto& [id, path] : c.expect) EXPECT_EQ(Lookup(m, id), path) << "id " << id[0];
  }
  Fresh();
}

TEST(ResourceIndex, ImagesAndLayoutsShareOneIdSpace) {
  CUIResourceManager* m = Fresh();
  ASSERT_TRUE(
      m->SetUIResource(L"<Resources><Image id='IDB_X' description='x.png'/></Resources>", nullptr));
  // The id was listed by an Image element but is fetched through the layout getter. It is found
  // because both getters look in the same set of ids.
  ASSERT_NE(m->GetUIXmlPath(L"IDB_X"), nullptr);
  EXPECT_STREQ(m->GetUIXmlPath(L"IDB_X"), L"x.png");
  Fresh();
}

TEST(ResourceIndex, ASecondIndexAddsOnlyNewIdsAndABrokenOneChangesNothing) {
  CUIResourceManager* m = Fresh();
  ASSERT_TRUE(
      m->SetUIResource(L"<Resources><Image id='A' description='a.png'/></Resources>", nullptr));
  // The call succeeds although id A is refused: a duplicate is skipped in silence and the rest of
  // the document still counts.
  EXPECT_TRUE(m->SetUIResource(
      L"<Resources><Image id='A' description='other.png'/><Xml id='B' description='b.xml'/>"
      L"</Resources>",
      nullptr));
  EXPECT_STREQ(m->GetUIImagePath(L"A"), L"a.png");
  EXPECT_STREQ(m->GetUIXmlPath(L"B"), L"b.xml");
  // Not XML, a file that is not there, a resource that is not there: FALSE, ids kept.
  EXPECT_FALSE(m->SetUIResource(L"<Resources><Image id='C' description='c.png'>", nullptr));
  // The same string parameter takes either markup or a file name; this one is a name that leads
  // nowhere.
  EXPECT_FALSE(m->SetUIResource(L"no_such_index.xml", nullptr));
  EXPECT_FALSE(m->SetUIResource(4711u, L"ZIPRES"));
  // The two are A from the first index and B from the second. C stays unknown even though its
  // start tag carried both attributes, so a document that breaks off leaves no partial entries
  // behind.
  EXPECT_EQ(m->GetResourceCount(), 2);
  EXPECT_EQ(m->GetUIImagePath(L"C"), nullptr);
  Fresh();
}

// ---- text descriptions

int g_queries = 0;
// The default text handed over at each query, with "(null)" for a null pointer. It is a global,
// like the counter, because the callback is a plain function without a context argument.
std::vector<std::wstring> g_defaults;

// Puts the running query number into the answer, so a cached text can be told from a newly asked
// one: the same id gives "#1" from the cache but "#3" after a reload.
LPCWSTR __stdcall AnswerWithId(LPCWSTR id, LPCWSTR defaultText) {
  ++g_queries;
  g_defaults.push_back(defaultText != nullptr ? defaultText : L"(null)");
  // Static, so that the returned pointer outlives the call. The next query overwrites it, which
  // means the manager has to hold its own copy: after the reload this string reads T2's answer,
  // yet T1 must still show "#3".
  static std::wstring answer;
  answer = std::wstring(L"text of ") + id + L" #" + std::to_wstring(g_queries);
  return answer.c_str();
}

// Counts the query but records no default, so g_defaults does not grow while this callback is
// installed.
LPCWSTR __stdcall AnswerNull(LPCWSTR, LPCWSTR) {
  ++g_queries;
  return nullptr;
}

TEST(TextDescription, CallbackIsAskedOncePerIdAndCached) {
  CUIResourceManager* m = Fresh();
  g_queries = 0;
  g_defaults.clear();
  // The null result is not cached: the same id is put to the callback as query 1 as soon as one is
  // installed.
  EXPECT_EQ(m->FindTextDescription(L"T1", L"default"), nullptr) << "no callback: nothing";
  m->SetTextDescriptionQueryCallBack(&AnswerWithId);
  EXPECT_STREQ(m->FindTextDescription(L"T1", L"default"), L"text of T1 #1");
  // The different default has no effect, because the cached text is returned before a default
  // could matter.
  EXPECT_STREQ(m->FindTextDescription(L"T1", L"other"), L"text of T1 #1");
  EXPECT_STREQ(m->FindTextDescription(L"T2", nullptr), L"text of T2 #2");
  EXPECT_EQ(g_queries, 2);
  EXPECT_EQ(g_defaults, (std::vector<std::wstring>{L"default", L"(null)"}));

  // Reloading asks again for every cached id, with no default.
  m->ReLoadTextDescription(0);
  // Two queries so far plus one for each of the two cached ids, T1 and T2.
  EXPECT_EQ(g_queries, 4);
  // T1 is asked first in the reload and gets number 3, T2 gets number 4. The lookup itself asks
  // nothing.
  EXPECT_STREQ(m->FindTextDescription(L"T1", nullptr), L"text of T1 #3");
  EXPECT_EQ(g_defaults.back(), L"(null)");

  // Empties the cache but keeps the callback, so the next lookup of T1 is query 5 and not a null
  // result.
  m->ResetLanTextMap();
  EXPECT_STREQ(m->FindTextDescription(L"T1", nullptr), L"text of T1 #5");

  m->SetTextDescriptionQueryCallBack(&AnswerNull);
  EXPECT_STREQ(m->FindTextDescription(L"T3", nullptr), L"") << "a null answer caches \"\"";
  EXPECT_STREQ(m->FindTextDescription(L"T3", nullptr), L"");
  // T3 was asked once, as query 6. The second lookup found the cached empty text; if a null answer
  // were not cached, the count would be 7.
  EXPECT_EQ(g_queries, 6);
  Fresh();
}

TEST(TextDescription, ControlsWithATextResourceShowTheCallbacksText) {
  CUIResourceManager* m = Fresh();
  // The label's text is expected to end in "#1", so the count left by the test before has to be
  // cleared.
  g_queries = 0;
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* label =
      builder.Create(L"<Label name='l' text='own text' textresource='T9'/>");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::wstring(label->GetText()), L"own text") << "no callback: the control's text";
  m->SetTextDescriptionQueryCallBack(&AnswerWithId);
  // The same label now shows another text without being rebuilt. The text resource is looked up
  // when GetText is called, not when the control is created.
  EXPECT_EQ(std::wstring(label->GetText()), L"text of T9 #1");
  // The label was built without a window or parent to own it, so the test has to delete it.
  delete label;
  Fresh();
}

// ---- the program's skin

class ProgramSkin : public ::testing::Test {
 protected:
  // Starts each test with an empty index, so the ids it finds come from this load. A fatal failure
  // here keeps the test body from running on a missing skin.
  void SetUp() override {
    Fresh();
    DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    // The second argument becomes the kit's load failure text, which the first test reads back
    // through WindowImplBase.
    ASSERT_EQ(quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), L"[Test]::Load xml failed!"),
              quenta::ui::SkinLoad::kLoaded);
  }
};

TEST_F(ProgramSkin, ResolvesIdsOfTheProgramAndOfTheSharedSkin) {
  CUIResourceManager* m = CUIResourceManager::GetInstance();
  EXPECT_STREQ(m->GetUIXmlPath(L"IDX_TEST_PAGE"), L"layouts/ui_testpage.xml");
  EXPECT_STREQ(m->GetUIXmlPath(L"IDX_SYSTIPDLGTEMPLATE"), L"ui_defmessagebox.xml");
  EXPECT_STREQ(m->GetUIImagePath(L"IDB_MESSAGEBOX_TIP"), L"images/messagebox/tip.png");
  // An id that the skin does not list gives null. The shadow settings test depends on this id
  // staying unlisted.
  EXPECT_EQ(m->GetUIImagePath(L"IDB_SHADOWWND_MESSAGEBOX"), nullptr);
  EXPECT_EQ(DuiLib::WindowImplBase::GetLoadFailedText(), L"[Test]::Load xml failed!");

  // The kit reads through the index: an image id decodes, a layout id builds.
  DuiLib::TImageInfo* icon = DuiLib::CRenderEngine::LoadImage(L"IDB_MESSAGEBOX_SUCCESS");
  ASSERT_NE(icon, nullptr);
  // The size proves that the picture was decoded, not just that its path was found.
  EXPECT_EQ(icon->nX, 35);
  EXPECT_EQ(icon->nY, 35);
  // A loaded picture belongs to the caller and goes back through the kit's own function, not
  // through delete.
  DuiLib::CRenderEngine::FreeImage(icon);
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* page = builder.Create(L"IDX_TEST_PAGE");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(std::wstring(page->GetName()), L"page.root");
  delete page;
}

TEST_F(ProgramSkin, BadPicturesAndLayoutsGiveNothingInsteadOfACrash) {
  // An id whose file is no picture, an id nobody lists, a layout id that is not XML.
  EXPECT_EQ(DuiLib::CRenderEngine::LoadImage(L"IDB_TEST_NOT_A_PICTURE"), nullptr);
  // A null result covers both failures: a listed file that cannot be decoded and an id without a
  // path.
  EXPECT_EQ(DuiLib::CRenderEngine::LoadImage(L"IDB_NO_SUCH_PICTURE"), nullptr);
  DuiLib::CDialogBuilder builder;
  EXPECT_EQ(builder.Create(L"IDX_TEST_BAD"), nullptr);
  // A layout naming an element nobody knows builds the rest.
  DuiLib::CDialogBuilder builder2;
  // Declared before the controls are built, so it is still alive when root is deleted at the end
  // of the test.
  DuiLib::CPaintManagerUI pm;
  DuiLib::CControlUI* root = builder2.Create(L"IDX_TEST_UNKNOWN", nullptr, nullptr, &pm);
  ASSERT_NE(root, nullptr);
  // The interface name and the cast have to agree, since the pointer is cast without a check of
  // its type. A root that is no container gives null, which the next line catches.
  auto* container = static_cast<DuiLib::CContainerUI*>(root->GetInterface(L"Container"));
  ASSERT_NE(container, nullptr);
  // One child is left: the unknown element was dropped and its known neighbour was kept.
  EXPECT_EQ(container->GetCount(), 1);
  delete root;
}

TEST_F(ProgramSkin, AModuleWithoutTheResourceOrADamagedArchiveLoadsNothing) {
  // Another module's handle stands for one without the skin. This result is separate from a failed
  // load, so a caller can tell a missing resource from one that cannot be read.
  EXPECT_EQ(quenta::ui::LoadProgramSkin(GetModuleHandleW(L"kernel32.dll"), nullptr),
            quenta::ui::SkinLoad::kNoResource);
  // A damaged archive: the kit keeps no archive and the index cannot be read from it.
  static const char garbage[] = "PK\x05\x06 this is not a zip archive at all";
  // The buffer is static, so it stays valid after the call, and sizeof counts the closing zero
  // byte as well. The space after \x06 ends the hex escape.
  DuiLib::CPaintManagerUI::SetResourceZip(garbage, sizeof(garbage));
  EXPECT_EQ(DuiLib::CResourceUI::GetResourceZip(), nullptr);
  // A new manager holds no ids from SetUp, and without an archive the name of the index leads
  // nowhere, so the call returns FALSE.
  EXPECT_FALSE(Fresh()->SetUIResource(L"resources.xml", nullptr));
  // Back to the test skin for the other tests.
  ASSERT_EQ(quenta::ui::LoadProgramSkin(GetModuleHandleW(nullptr), nullptr),
            quenta::ui::SkinLoad::kLoaded);
}

}  // namespace
