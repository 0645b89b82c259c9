// The skin's resource index and the cache of UI texts, and the start-up step that hands a
// program's skin archive to the UI kit.
//
// A skin is a ZIP archive that a program carries as its "ZIPRES" 129 resource. Its root holds
// "resources.xml", which maps symbolic ids ("IDX_..." layouts, "IDB_..." images) to paths inside
// the archive. CUIResourceManager keeps that index; the kit asks it, through its resolver hooks,
// for every layout name, image name and "textresource" id before it reads the archive.
//
// UI thread only: filled at start-up before any other thread exists, then only read.
#pragma once

#include "foundation/core/thread_check.h"
#include "platform/uikit/UIlib.h"

namespace DuiLib {

class UILIB_API CUIResourceManager {
 public:
  // Answers a text id with the text to show (both wide); `defaultText` may be null. The
  // returned text is copied at once.
  typedef LPCWSTR(__stdcall* PFN_TEXT_QUERY)(LPCWSTR textId, LPCWSTR defaultText);

  // The one instance, made on the first call; the first call also points the kit's resolver
  // hooks (layouts, images, texts) at it. Never null.
  static CUIResourceManager* GetInstance();
  // Frees the index, the text cache, the parsed document and the instance, and takes the kit's
  // hooks back. A program calls it once, after its message loop; a later GetInstance starts
  // afresh.
  void Release();

  // Loads an index document and adds the ids it does not know yet (the first path of an id
  // counts). `source`: a resource id of `type` in the kit's resource module, an XML text that
  // begins with '<', or a file name read through the kit (from the skin archive when one is
  // set). FALSE when the document cannot be read or is not well formed; the ids already known
  // stay.
  BOOL SetUIResource(STRINGorID source, LPCTSTR type);

  // The archive path stored for an id; null when the index has no such id. Images and layouts
  // share one id space, so both read the same map. The text stays valid until Release.
  LPCTSTR GetUIImagePath(LPCTSTR id) const;
  LPCTSTR GetUIXmlPath(LPCTSTR id) const;

  // The cached text for an id; without one, asks the query callback once (null answer: an empty
  // text) and caches its answer. Null when the id is not cached and no callback is set.
  LPCTSTR FindTextDescription(LPCTSTR textId, LPCTSTR defaultText);
  void SetTextDescriptionQueryCallBack(PFN_TEXT_QUERY callback);
  // Asks the callback again for every cached id (with a null default). Nothing without one.
  void ReLoadTextDescription(int unused);
  // Forgets every cached text.
  void ResetLanTextMap();

  // Number of ids in the index (for diagnostics and tests).
  int GetResourceCount() const;

 private:
  CUIResourceManager();
  ~CUIResourceManager();
  CUIResourceManager(const CUIResourceManager&) = delete;
  CUIResourceManager& operator=(const CUIResourceManager&) = delete;

  BOOL LoadUIResource(CMarkupNode& node);
  void ResetUIResourceMap();

  CStdStringPtrMap m_resourceMap{83};  // id -> owned std::wstring* path
  CStdStringPtrMap m_textMap{83};      // text id -> owned std::wstring* text
  CMarkup m_xml;
  PFN_TEXT_QUERY m_pfnTextQuery = nullptr;
  ThreadOwnerCheck m_thread;  // the index is filled and the text cache changed on one thread
};

}  // namespace DuiLib

namespace quenta::ui {

// Resource id and type of a program's skin archive.
constexpr UINT kSkinResourceId = 129;
constexpr wchar_t kSkinResourceType[] = L"ZIPRES";

// How LoadProgramSkin ended.
enum class SkinLoad {
  kLoaded,      // the archive is set and "resources.xml" is indexed
  kNoResource,  // no (or an empty) "ZIPRES" 129 in the module: nothing set
  kBadArchive,  // the resource is no readable ZIP: nothing set
  kNoIndex,     // the archive is set, but "resources.xml" is missing or not well formed
};

// A program's skin start-up: sets the text of the box shown when a layout cannot be built
// (caption "Duilib", then exit code 1), routes that box through the program's prompt function
// (ui_prompt.h), copies the "ZIPRES" 129 resource of `resourceModule` into a buffer that lives
// until the process ends, hands it to the kit and indexes its "resources.xml". Failures are
// logged once here and shown to nobody: lookups then fail and names are used as archive paths.
SkinLoad LoadProgramSkin(HINSTANCE resourceModule, LPCWSTR loadFailedText);

}  // namespace quenta::ui
