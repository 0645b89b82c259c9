/*
 * Keeps two string maps behind one lazily created instance: index ids to archive paths, and text
 * ids to shown texts. The constructor registers three free functions with the kit, whose lookups
 * then come back through GetInstance into these maps. LoadProgramSkin runs the start-up in a fixed
 * order: prompt hook and manager, then the archive bytes, then the index, which is opened by file
 * name and so needs the archive in place. The map values are heap strings owned here, and the
 * pointers handed out point into them instead of to copies.
 */
#include "window_base/ui_resource_manager.h"

#include <string>
#include <vector>

#include "foundation/core/internal_log.h"
#include "foundation/core/win32_error.h"
#include "window_base/ui_prompt.h"

namespace DuiLib {

namespace {

CUIResourceManager* g_instance = nullptr;

LPCTSTR ResolveImage(LPCTSTR id) { return CUIResourceManager::GetInstance()->GetUIImagePath(id); }
LPCTSTR ResolveXml(LPCTSTR id) { return CUIResourceManager::GetInstance()->GetUIXmlPath(id); }
LPCTSTR ResolveText(LPCTSTR id) {
  return CUIResourceManager::GetInstance()->FindTextDescription(id, nullptr);
}

// Null means an unknown id or a null key. A stored empty text still gives a non-null pointer, so
// callers can tell "known but empty" from "unknown".
LPCTSTR StoredText(const CStdStringPtrMap& map, LPCTSTR key) {
  if (key == nullptr) return nullptr;
  const auto* text = static_cast<const std::wstring*>(map.Find(key));
  return text != nullptr ? text->c_str() : nullptr;
}

// The map holds untyped pointers, so the strings are deleted by hand. The map is emptied only
// after the loop, which keeps the indexes and keys valid while it runs.
void FreeAll(CStdStringPtrMap& map) {
  for (int i = 0; i < map.GetSize(); ++i) delete static_cast<std::wstring*>(map.Find(map.GetAt(i)));
  map.RemoveAll();
}

}  // namespace

CUIResourceManager::CUIResourceManager() {
  m_xml.SetPreserveWhitespace(true);
  CResourceUI::SetImagePathResolver(&ResolveImage);
  CResourceUI::SetXmlPathResolver(&ResolveXml);
  CResourceUI::SetTextResolver(&ResolveText);
}

CUIResourceManager::~CUIResourceManager() {
  // Unhooked before the maps are freed: Release has already cleared g_instance, so a lookup
  // arriving through a resolver would build a new manager.
  CResourceUI::SetImagePathResolver(nullptr);
  CResourceUI::SetXmlPathResolver(nullptr);
  CResourceUI::SetTextResolver(nullptr);
  ResetUIResourceMap();
  ResetLanTextMap();
}

CUIResourceManager* CUIResourceManager::GetInstance() {
  if (g_instance == nullptr) g_instance = new CUIResourceManager();
  return g_instance;
}

void CUIResourceManager::Release() {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  // Cleared before the delete, so GetInstance cannot return the object while it is being
  // destroyed.
  if (g_instance == this) g_instance = nullptr;
  delete this;
}

BOOL CUIResourceManager::SetUIResource(STRINGorID source, LPCTSTR type) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  bool loaded = false;
  // An integer id is carried in the pointer value itself, so this test must come before m_lpstr[0]
  // is read. Of the strings, L"<Res/>" is parsed as text and L"resources.xml" is opened as a file.
  if (source.IsID()) {
    std::vector<BYTE> bytes;
    loaded = CResourceUI::ReadResource(source, type, bytes) && !bytes.empty() &&
             m_xml.LoadFromMem(bytes.data(), static_cast<DWORD>(bytes.size()));
  } else if (source.m_lpstr != nullptr && source.m_lpstr[0] == L'<') {
    loaded = m_xml.Load(source.m_lpstr);
  } else if (source.m_lpstr != nullptr) {
    loaded = m_xml.LoadFromFile(source.m_lpstr);
  }
  if (!loaded) {
    wchar_t message[200] = L"", where[40] = L"";
    m_xml.GetLastErrorMessage(message, 200);
    m_xml.GetLastErrorLocation(where, 40);
    CoreLogW(L"resource index %s not loaded: %s %s", source.IsID() ? L"(resource)" : source.m_lpstr,
             message, where);
    return FALSE;
  }
  CMarkupNode root = m_xml.GetRoot();
  return LoadUIResource(root);
}

// Walks the index in document order without recursion (any nesting depth): an element with
// children is a group whose own name does not matter; a leaf "Image" or "Xml" element adds its
// id unless the id is known already.
BOOL CUIResourceManager::LoadUIResource(CMarkupNode& node) {
  if (!m_xml.IsValid() || !node.IsValid()) return FALSE;
  if (!node.HasChildren()) return TRUE;
  // The stack holds the next unvisited node of each open level. The node passed in is only a
  // holder: its name and attributes are not read.
  std::vector<CMarkupNode> pending{node.GetChild()};
  while (!pending.empty()) {
    CMarkupNode current = pending.back();
    if (!current.IsValid()) {
      pending.pop_back();
      continue;
    }
    // Moved on to the sibling before a child is pushed, so the walk resumes behind this element
    // once its children are done. For a root with a group G (holding one Image) and then an Xml,
    // the stack goes from [G] to [Xml, Image], and back to [Xml] when the Image level runs out.
    pending.back() = current.GetSibling();
    if (current.HasChildren()) {
      pending.push_back(current.GetChild());
      continue;
    }
    const LPCTSTR name = current.GetName();
    if (_wcsicmp(name, L"Image") != 0 && _wcsicmp(name, L"Xml") != 0) continue;
    LPCTSTR id = nullptr;
    LPCTSTR path = nullptr;
    for (int i = 0; i < current.GetAttributeCount(); ++i) {
      if (_wcsicmp(current.GetAttributeName(i), L"id") == 0) id = current.GetAttributeValue(i);
      if (_wcsicmp(current.GetAttributeName(i), L"description") == 0)
        path = current.GetAttributeValue(i);
    }
    // An entry without both attributes is skipped and does not fail the load. Testing for a known
    // id before the allocation means a string is made only when it is to be stored.
    if (id == nullptr || path == nullptr || m_resourceMap.Find(id) != nullptr) continue;
    m_resourceMap.Insert(id, new std::wstring(path));
  }
  return TRUE;
}

LPCTSTR CUIResourceManager::GetUIImagePath(LPCTSTR id) const {
  return StoredText(m_resourceMap, id);
}
LPCTSTR CUIResourceManager::GetUIXmlPath(LPCTSTR id) const { return StoredText(m_resourceMap, id); }
int CUIResourceManager::GetResourceCount() const { return m_resourceMap.GetSize(); }

LPCTSTR CUIResourceManager::FindTextDescription(LPCTSTR textId, LPCTSTR defaultText) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (textId == nullptr) return nullptr;
  // The default matters only to the query that fills the entry: later calls get the cached answer,
  // whatever default they pass.
  if (LPCTSTR cached = StoredText(m_textMap, textId)) return cached;
  // Nothing is cached here, so the id is still asked for once a callback has been set.
  if (m_pfnTextQuery == nullptr) return nullptr;
  LPCWSTR answer = m_pfnTextQuery(textId, defaultText);
  auto* text = new std::wstring(answer != nullptr ? answer : L"");
  m_textMap.Insert(textId, text);
  return text->c_str();
}

void CUIResourceManager::SetTextDescriptionQueryCallBack(PFN_TEXT_QUERY callback) {
  m_pfnTextQuery = callback;
}

void CUIResourceManager::ReLoadTextDescription(int) {
  QUENTA_CHECK_OWNER_THREAD(m_thread);
  if (m_pfnTextQuery == nullptr) return;
  // Only the values change, so the keys and their indexes hold for the whole loop.
  for (int i = 0; i < m_textMap.GetSize(); ++i) {
    LPCTSTR id = m_textMap.GetAt(i);
    auto* text = static_cast<std::wstring*>(m_textMap.Find(id));
    LPCWSTR answer = m_pfnTextQuery(id, nullptr);
    // Replaced in place: the texts handed out keep pointing at live storage.
    *text = answer != nullptr ? answer : L"";
  }
}

void CUIResourceManager::ResetLanTextMap() { FreeAll(m_textMap); }
void CUIResourceManager::ResetUIResourceMap() { FreeAll(m_resourceMap); }

}  // namespace DuiLib

namespace quenta::ui {

namespace {

// The archive's bytes: the kit borrows them until the process ends.
std::vector<BYTE>& SkinBytes() {
  static auto* bytes = new std::vector<BYTE>();
  return *bytes;
}

// Adapts the kit's box callback to a PromptRequest. Null strings become empty ones because a
// std::wstring cannot be assigned from a null pointer.
int KitPrompt(HWND hWnd, LPCTSTR text, LPCTSTR caption, UINT type) {
  PromptRequest request;
  request.kind = PromptKind::kSystemBox;
  request.parent = hWnd;
  request.text = text != nullptr ? text : L"";
  request.title = caption != nullptr ? caption : L"";
  request.flags = type;
  return ShowPrompt(request);
}

}  // namespace

SkinLoad LoadProgramSkin(HINSTANCE resourceModule, LPCWSTR loadFailedText) {
  if (loadFailedText != nullptr) DuiLib::WindowImplBase::SetLoadFailedText(loadFailedText);
  // The kit's own box for a layout that cannot be built goes through the program's prompt.
  DuiLib::WindowImplBase::SetPromptFunctionForTesting(&KitPrompt);
  // Fetched before the archive is looked for: making the instance installs the resolver hooks,
  // which are then in place even when the skin fails to load.
  DuiLib::CUIResourceManager* manager = DuiLib::CUIResourceManager::GetInstance();

  // Each step runs only if the one before it succeeded, so a single test of data and size below
  // covers every failure.
  HRSRC info = FindResourceW(resourceModule, MAKEINTRESOURCEW(kSkinResourceId), kSkinResourceType);
  HGLOBAL handle = info != nullptr ? LoadResource(resourceModule, info) : nullptr;
  const void* data = handle != nullptr ? LockResource(handle) : nullptr;
  const DWORD size = info != nullptr ? SizeofResource(resourceModule, info) : 0;
  if (data == nullptr || size == 0) {
    CoreLogW(L"no skin resource: %s", Win32ErrorText(GetLastError()).c_str());
    return SkinLoad::kNoResource;
  }
  std::vector<BYTE>& bytes = SkinBytes();
  bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  DuiLib::CPaintManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned>(bytes.size()));
  // Whether the kit accepted the bytes is read back from the kit: no archive handle means that it
  // could not open them.
  if (DuiLib::CResourceUI::GetResourceZip() == nullptr) {
    CoreLogW(L"the skin resource is no readable archive (%lu bytes)", size);
    return SkinLoad::kBadArchive;
  }
  if (!manager->SetUIResource(L"resources.xml", nullptr)) return SkinLoad::kNoIndex;
  return SkinLoad::kLoaded;
}

}  // namespace quenta::ui
