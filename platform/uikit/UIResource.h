// The kit's process-wide resources: module instances, resource folder, the resource ZIP,
// resolver hooks, the font hook and the image cache.
//
// How the paint manager uses this module (its static members forward here):
//   CPaintManagerUI::SetInstance/GetInstance/GetInstancePath -> CResourceUI::SetInstance/...
//   CPaintManagerUI::SetResourceDll/GetResourceDll           -> CResourceUI::SetResourceDll/...
//   CPaintManagerUI::SetResourcePath/GetResourcePath         -> CResourceUI::SetResourcePath/...
//   CPaintManagerUI::SetResourceZip(data, size) / (file)     -> CResourceUI::SetResourceZip
//   CPaintManagerUI::Term (closes the archive, frees images) -> CResourceUI::Term
//   Images: CPaintManagerUI::GetImage/GetImageEx/AddImage    -> CResourceUI::GetImage (one cache
//     for the process, so a popup's manager shares its parent's images by construction).
//   Fonts stay with the paint manager; it registers CResourceUI::SetFontProvider once so that
//   CRenderEngine::DrawText(hdc, pm, ..., iFont, ...) gets HFONTs (index out of range or -1:
//   the manager's default font). Without a provider the system's GUI font is used.
//   The program's resource index (CUIResourceManager) plugs in with SetImagePathResolver,
//   SetXmlPathResolver and SetTextResolver; the builder uses ResolveXmlPath for layout names,
//   controls use ResolveText for "textresource".
// Event types (UIEVENT_*) and notice/event records are in UIInterfaces.h; control flags,
// states and find flags belong to the control headers.
// Thread: call from the UI thread; the image cache alone is also safe from other threads.
#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UIBase.h"

namespace DuiLib {

struct TImageInfo;

// Where a window's layouts and images come from.
enum UILIB_RESOURCETYPE {
  UILIB_FILE = 1,         // files under the resource path
  UILIB_ZIP = 2,          // a ZIP file under the resource path
  UILIB_RESOURCE = 3,     // PE resources of the resource module
  UILIB_ZIPRESOURCE = 4,  // a ZIP in a PE resource, handed over with SetResourceZip
};

// A read-only ZIP archive in memory: stored and deflated entries, no encryption, no ZIP64.
// Entry names are matched without regard to case, with '\' and '/' alike.
class UILIB_API CZipArchiveUI {
 public:
  CZipArchiveUI();
  CZipArchiveUI(const CZipArchiveUI&) = delete;
  CZipArchiveUI& operator=(const CZipArchiveUI&) = delete;
  ~CZipArchiveUI();

  // Borrows the bytes: they must stay valid while the archive is open. False (and closed)
  // when the central directory cannot be read, or when two entries' records (local header
  // and data) overlap each other or the directory.
  bool Open(const void* pData, size_t size);
  // Takes the bytes.
  bool OpenOwned(std::vector<BYTE> bytes);
  void Close();
  bool IsOpen() const;
  int GetEntryCount() const;
  bool HasEntry(LPCTSTR pstrName) const;
  // False for a missing entry, an unsupported method, a damaged entry, a CRC mismatch or a
  // declared size beyond deflate's 1032:1 (or 8 MiB, more than a skin's largest picture);
  // `out` is then empty. Memory follows the bytes that actually inflate, not the declared size.
  bool ReadEntry(LPCTSTR pstrName, std::vector<BYTE>& out) const;

 private:
  struct Entry {
    std::wstring key;  // lower case, '/' separators
    WORD method;
    WORD flags;
    DWORD crc;
    DWORD compressedSize;
    DWORD size;
    DWORD localOffset;
  };
  bool Index();
  const Entry* Lookup(LPCTSTR pstrName) const;

  const BYTE* m_pData = nullptr;  // borrowed, or points into m_owned
  size_t m_size = 0;
  std::vector<BYTE> m_owned;
  std::vector<Entry> m_entries;
};

class UILIB_API CResourceUI {
 public:
  // Maps an id to a stored value (a path, a text); null when it knows nothing of the id.
  typedef LPCTSTR (*PFN_RESOLVE)(LPCTSTR pstrId);
  // The font for an index of a paint manager's font table (see the top of this header).
  typedef HFONT (*PFN_GETFONT)(CPaintManagerUI* pManager, int iFont);

  static void SetInstance(HINSTANCE hInst);
  static HINSTANCE GetInstance();
  static CDuiString GetInstancePath();  // the module's folder with a trailing '\'
  static void SetResourceDll(HINSTANCE hInst);
  static HINSTANCE GetResourceDll();              // the instance when none was set
  static void SetResourcePath(LPCTSTR pStrPath);  // stored with a trailing '\'
  static const CDuiString& GetResourcePath();

  // The archive borrows the caller's buffer, which stays the caller's (never copied or freed
  // here). An empty or unreadable buffer leaves no archive set. Returns whether one is set.
  static bool SetResourceZip(const void* pData, unsigned int size);
  // A ZIP file, relative to the resource path unless absolute; read into memory.
  static bool SetResourceZip(LPCTSTR pstrZip);
  static const CZipArchiveUI* GetResourceZip();  // null when none is set
  static void CloseResourceZip();
  // Closes the archive and empties the image cache.
  static void Term();

  // Bytes of a named file: the archive entry when an archive is set, else the file under the
  // resource path; then the name itself when it is an absolute path.
  static bool ReadFile(LPCTSTR pstrName, std::vector<BYTE>& out);
  // Bytes of a PE resource of the resource module.
  static bool ReadResource(STRINGorID res, LPCTSTR pstrType, std::vector<BYTE>& out);

  static void SetImagePathResolver(PFN_RESOLVE pfn);
  static void SetXmlPathResolver(PFN_RESOLVE pfn);
  static void SetTextResolver(PFN_RESOLVE pfn);
  // The resolver's answer, or null when there is no resolver or it knows nothing.
  static LPCTSTR ResolveImagePath(LPCTSTR pstrId);
  static LPCTSTR ResolveXmlPath(LPCTSTR pstrId);
  static LPCTSTR ResolveText(LPCTSTR pstrId);

  static void SetFontProvider(PFN_GETFONT pfn);
  static HFONT GetFont(CPaintManagerUI* pManager, int iFont);  // never null

  // Cached decoded images keyed by (name, type, mask); null when it cannot be loaded. The
  // cache owns them; pointers stay valid until RemoveImage/RemoveAllImages/Term.
  static const TImageInfo* GetImage(LPCTSTR bitmap, LPCTSTR type = nullptr, DWORD mask = 0);
  static bool RemoveImage(LPCTSTR bitmap, LPCTSTR type = nullptr, DWORD mask = 0);
  static void RemoveAllImages();
};

}  // namespace DuiLib
