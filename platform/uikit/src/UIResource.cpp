/*
 * Holds one process-wide state for skin resources and serves bytes from an in-memory zip archive,
 * a folder on disk or a module's resources. Opening an archive checks its directory and indexes it
 * by normalized name; reading an entry finds it by that same form, checks its local header,
 * unpacks it and compares the checksum before handing anything out. Module handle, resource path
 * and archive have to be set before the calls that depend on them. Loaded images are cached under
 * name, type and mask and stay owned by the cache. A lock covers that cache, while the other
 * shared fields are used without one.
 */
#include "platform/uikit/UIResource.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "foundation/core/scoped_handle.h"
#include "platform/uikit/UIRender.h"

namespace DuiLib {

namespace {

// Larger files are refused: skins and their pictures are far smaller.
constexpr size_t kMaxBytes = 256u * 1024 * 1024;
// Larger archive entries are refused: the largest a skin carries, a full-screen bitmap of
// 1920 x 1080 at 32 bits, is under this, and a skin's layouts are far smaller.
constexpr size_t kMaxEntryBytes = 8u * 1024 * 1024;
// Deflate cannot expand beyond about 1032:1; a larger declared size is a lie.
constexpr size_t kMaxDeflateRatio = 1032;
// The first output buffer of an entry; it doubles as data arrives, up to the declared size.
constexpr size_t kFirstOutput = 64 * 1024;

// Builds the value byte by byte, low byte first as zip stores it, so p needs no alignment: bytes
// 50 4B give 0x4B50. The caller must have checked that the bytes exist.
WORD Read16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Read32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
         (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// Index and Lookup both pass names through here, so any change applies to stored keys and queries
// alike. "\Skin\Main.XML" and "./skin/main.xml" both become "skin/main.xml". One leading "./" is
// dropped, after any leading slashes.
std::wstring NormalizeEntryName(std::wstring name) {
  for (wchar_t& c : name) {
    if (c == L'\\') c = L'/';
  }
  size_t skip = 0;
  while (skip < name.size() && name[skip] == L'/') ++skip;
  if (name.compare(skip, 2, L"./") == 0) skip += 2;
  name.erase(0, skip);
  if (!name.empty()) CharLowerBuffW(&name[0], static_cast<DWORD>(name.size()));
  return name;
}

// The short-circuit order keeps the reads inside the string: p[1] is looked at after p[0] proved
// non-zero, and p[2] after p[1] proved to be a colon. "C:\a" and "\\server\a" count as absolute,
// "C:a" and "\a" do not.
bool IsAbsolutePath(LPCTSTR p) {
  if (p == nullptr) return false;
  if (p[0] != 0 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/')) return true;
  return p[0] == L'\\' && p[1] == L'\\';
}

// An empty file succeeds with an empty `out`, so callers must go by the return value and not by
// the size. On failure `out` is left empty.
bool ReadWholeFile(const std::wstring& path, std::vector<BYTE>& out) {
  out.clear();
  quenta::ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > kMaxBytes) {
    return false;
  }
  out.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  // A read may deliver less than was asked for, so the loop continues from `done`. Zero bytes
  // before the expected size means the file got shorter; without that test the loop would never
  // end.
  while (done < out.size()) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), out.data() + done, static_cast<DWORD>(out.size() - done), &got,
                    nullptr) ||
        got == 0) {
      out.clear();
      return false;
    }
    done += got;
  }
  return true;
}

// Inflates a raw deflate stream that must give exactly `declared` bytes. Memory follows what
// the stream actually produces, never the size the archive claims.
bool InflateEntry(const BYTE* src, size_t srcSize, size_t declared, std::vector<BYTE>& data) {
  data.clear();
  // Dividing avoids the overflow that multiplying srcSize could cause. For 1,000,000 declared
  // bytes the quotient is 968, so fewer than 967 input bytes are refused before any output is
  // allocated.
  if (declared / kMaxDeflateRatio > srcSize + 1) return false;
  z_stream zs = {};
  // Negative window bits select raw deflate, the form zip entries use, with no zlib header or
  // trailer.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(src);
  zs.avail_in = static_cast<uInt>(srcSize);
  // One byte past the declared size, so that a longer stream shows up as damage.
  const size_t limit = declared + 1;
  size_t produced = 0;
  int rc = Z_OK;
  // With 200,000 bytes declared, the buffer goes 65,536, 131,072, then 200,001. The cap at `limit`
  // makes the last step land exactly on the extra byte.
  for (size_t room = std::min(limit, kFirstOutput);; room = std::min(limit, room * 2)) {
    data.resize(room);
    // The resize may have moved the buffer, so the output pointer is worked out again from
    // `produced` on every round.
    zs.next_out = data.data() + produced;
    zs.avail_out = static_cast<uInt>(room - produced);
    rc = inflate(&zs, Z_NO_FLUSH);
    produced = room - zs.avail_out;
    // Anything but a full buffer short of the limit ends it: the stream's end, damage, or input
    // that ran out early.
    if (rc != Z_OK || produced < room || room == limit) break;
  }
  inflateEnd(&zs);
  data.resize(produced);
  // Both tests are needed: a stream can end properly yet be too short, or fill the declared size
  // without reaching its end.
  return rc == Z_STREAM_END && produced == declared;
}

// Lets the image map own its entries, so erasing one or clearing the map releases it through the
// render engine instead of plain delete.
struct ImageDeleter {
  void operator()(TImageInfo* p) const { CRenderEngine::FreeImage(p); }
};

// imageLock protects `images` and nothing else here.
struct State {
  HINSTANCE instance = nullptr;
  HINSTANCE resourceDll = nullptr;
  CDuiString resourcePath;
  CZipArchiveUI zip;
  CResourceUI::PFN_RESOLVE imageResolver = nullptr;
  CResourceUI::PFN_RESOLVE xmlResolver = nullptr;
  CResourceUI::PFN_RESOLVE textResolver = nullptr;
  CResourceUI::PFN_GETFONT fontProvider = nullptr;
  std::mutex imageLock;
  std::map<std::wstring, std::unique_ptr<TImageInfo, ImageDeleter>> images;
};

// Being a local static, the state is constructed on first use, whichever caller comes first, and
// that construction is thread-safe.
State& S() {
  static State state;
  return state;
}

// A bitmap "bg.png" with no type and mask 0 gives "|00000000|bg.png". Case is kept, so names
// differing in case are cached separately. `bitmap` must not be null.
std::wstring ImageKey(LPCTSTR bitmap, LPCTSTR type, DWORD mask) {
  wchar_t maskText[16];
  _snwprintf(maskText, 16, L"%08lX", static_cast<unsigned long>(mask));
  maskText[15] = 0;
  return std::wstring(type != nullptr ? type : L"") + L"|" + maskText + L"|" + bitmap;
}

}  // namespace

// ---------------------------------------------------------------- CZipArchiveUI

CZipArchiveUI::CZipArchiveUI() = default;
CZipArchiveUI::~CZipArchiveUI() = default;

// Borrows the memory without copying it: the caller must keep it alive and unchanged until Close
// or the next open.
bool CZipArchiveUI::Open(const void* pData, size_t size) {
  Close();
  if (pData == nullptr || size == 0) return false;
  m_pData = static_cast<const BYTE*>(pData);
  m_size = size;
  if (!Index()) {
    Close();
    return false;
  }
  return true;
}

bool CZipArchiveUI::OpenOwned(std::vector<BYTE> bytes) {
  Close();
  m_owned = std::move(bytes);
  if (m_owned.empty()) return false;
  // The pointer is taken after the move, since it has to refer to the member's own buffer; m_owned
  // must then stay untouched while the archive is open.
  m_pData = m_owned.data();
  m_size = m_owned.size();
  if (!Index()) {
    Close();
    return false;
  }
  return true;
}

void CZipArchiveUI::Close() {
  m_pData = nullptr;
  m_size = 0;
  m_owned.clear();
  // clear() alone would keep the capacity, holding a closed archive's memory.
  m_owned.shrink_to_fit();
  m_entries.clear();
}

bool CZipArchiveUI::IsOpen() const { return m_pData != nullptr; }
int CZipArchiveUI::GetEntryCount() const { return static_cast<int>(m_entries.size()); }

// Finds the end record by searching backwards, walks the central directory it points to, then
// checks that the records do not overlap. One bad record rejects the whole archive; both callers
// then close it, so a half-filled index is never served.
bool CZipArchiveUI::Index() {
  m_entries.clear();
  const BYTE* d = m_pData;
  const size_t size = m_size;
  // 22 bytes is the end record's fixed part, and the subtractions below would wrap around on less.
  if (size < 22) return false;
  // The end record sits at the end, followed by a comment of at most 64 KiB.
  size_t eocd = SIZE_MAX;
  const size_t lowest = size - 22 > 0xFFFF ? size - 22 - 0xFFFF : 0;
  // Decrementing inside the test lets the unsigned index start at size - 22 and still visit
  // `lowest`, even when that is 0. For 100,000 bytes it runs from 99,978 down to 34,443.
  for (size_t i = size - 22 + 1; i-- > lowest;) {
    if (Read32(d + i) == 0x06054b50) {
      eocd = i;
      break;
    }
  }
  if (eocd == SIZE_MAX) return false;
  const unsigned count = Read16(d + eocd + 10);
  const size_t cdSize = Read32(d + eocd + 12);
  const size_t cdOffset = Read32(d + eocd + 16);
  // The offset is tested first so that eocd - cdOffset cannot wrap. The directory must end at or
  // before the end record.
  if (cdOffset > eocd || cdSize > eocd - cdOffset) return false;
  size_t p = cdOffset;
  const size_t cdEnd = cdOffset + cdSize;
  // Each entry's record (local header, name, extra field, data) as [start, end).
  std::vector<std::pair<uint64_t, uint64_t>> records;
  records.reserve(count);
  for (unsigned k = 0; k < count; ++k) {
    if (p + 46 > cdEnd || Read32(d + p) != 0x02014b50) return false;
    Entry e;
    e.flags = Read16(d + p + 8);
    e.method = Read16(d + p + 10);
    e.crc = Read32(d + p + 16);
    e.compressedSize = Read32(d + p + 20);
    e.size = Read32(d + p + 24);
    const size_t nameLen = Read16(d + p + 28);
    const size_t extraLen = Read16(d + p + 30);
    const size_t commentLen = Read16(d + p + 32);
    e.localOffset = Read32(d + p + 42);
    // The variable parts must fit in the directory before the name is read from it.
    if (p + 46 + nameLen + extraLen + commentLen > cdEnd) return false;
    const char* rawName = reinterpret_cast<const char*>(d + p + 46);
    // Bit 11 marks UTF-8 names; others are in the OEM code page of the zipping machine.
    const UINT cp = (e.flags & 0x800) != 0 ? CP_UTF8 : CP_OEMCP;
    std::wstring name;
    if (nameLen > 0) {
      int n = MultiByteToWideChar(cp, 0, rawName, static_cast<int>(nameLen), nullptr, 0);
      if (n > 0) {
        name.resize(static_cast<size_t>(n));
        MultiByteToWideChar(cp, 0, rawName, static_cast<int>(nameLen), &name[0], n);
      }
    }
    p += 46 + nameLen + extraLen + commentLen;
    const size_t lo = e.localOffset;
    // 64-bit arithmetic keeps the sum from wrapping where size_t has 32 bits. If no local header
    // is found at `lo`, this minimum extent without name and extra field is used for the checks
    // below.
    uint64_t recordEnd = uint64_t{lo} + 30 + e.compressedSize;
    if (lo <= cdOffset && cdOffset - lo >= 30 && Read32(d + lo) == 0x04034b50) {
      recordEnd = uint64_t{lo} + 30 + Read16(d + lo + 26) + Read16(d + lo + 28) + e.compressedSize;
    }
    if (recordEnd > cdOffset) return false;
    // Stored ahead of the folder test, so folder records take part in the overlap check too.
    records.emplace_back(lo, recordEnd);
    e.key = NormalizeEntryName(name);
    if (e.key.empty() || e.key.back() == L'/') continue;  // folders
    m_entries.push_back(std::move(e));
  }
  // Records lie apart from each other: one record listed under many names (or inside another)
  // would inflate the same data again and again, so many entries cost a small archive.
  std::sort(records.begin(), records.end());
  // Sorted by start, neighbours are enough to compare: [0,100) and [100,180) pass, [0,100) and
  // [60,180) fail.
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i].first < records[i - 1].second) return false;
  }
  return true;
}

// Scans in directory order, so the first of several equal names wins. The pointer refers into
// m_entries and is valid until the archive is closed or reopened.
const CZipArchiveUI::Entry* CZipArchiveUI::Lookup(LPCTSTR pstrName) const {
  if (pstrName == nullptr || !IsOpen()) return nullptr;
  const std::wstring key = NormalizeEntryName(pstrName);
  for (const Entry& e : m_entries) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

bool CZipArchiveUI::HasEntry(LPCTSTR pstrName) const { return Lookup(pstrName) != nullptr; }

// `out` is filled only by the final swap, after size and checksum agree; every failure leaves it
// empty.
bool CZipArchiveUI::ReadEntry(LPCTSTR pstrName, std::vector<BYTE>& out) const {
  out.clear();
  const Entry* e = Lookup(pstrName);
  if (e == nullptr) return false;
  if ((e->flags & 1) != 0) return false;  // encrypted
  // Checked before anything is allocated; the cap also keeps both sizes within the 32-bit counts
  // zlib takes.
  if (e->size > kMaxEntryBytes || e->compressedSize > kMaxEntryBytes) return false;
  const size_t lo = e->localOffset;
  if (lo > m_size || m_size - lo < 30 || Read32(m_pData + lo) != 0x04034b50) return false;
  // The local header has its own name and extra lengths, which can differ from those in the
  // central directory, so the data start must come from here.
  const size_t dataStart = lo + 30 + Read16(m_pData + lo + 26) + Read16(m_pData + lo + 28);
  if (dataStart > m_size || m_size - dataStart < e->compressedSize) return false;
  const BYTE* src = m_pData + dataStart;

  std::vector<BYTE> data;
  try {
    if (e->method == 0) {
      if (e->compressedSize != e->size) return false;
      data.assign(src, src + e->size);
    } else if (e->method == 8) {
      if (!InflateEntry(src, e->compressedSize, e->size, data)) return false;
    } else {
      return false;
    }
  } catch (const std::bad_alloc&) {
    return false;  // an entry too large for this process is as unreadable as a damaged one
  }
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(data.size()));
  if (crc != e->crc) return false;
  out.swap(data);
  return true;
}

// ---------------------------------------------------------------- CResourceUI

void CResourceUI::SetInstance(HINSTANCE hInst) { S().instance = hInst; }
HINSTANCE CResourceUI::GetInstance() { return S().instance; }

CDuiString CResourceUI::GetInstancePath() {
  wchar_t path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(S().instance, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, and a cut path would name the wrong folder.
  // Otherwise "C:\App\run.exe" yields "C:\App\", separator included.
  if (n == 0 || n >= MAX_PATH) return CDuiString();
  CDuiString text(path);
  int slash = text.ReverseFind(L'\\');
  return slash >= 0 ? text.Left(slash + 1) : CDuiString();
}

void CResourceUI::SetResourceDll(HINSTANCE hInst) { S().resourceDll = hInst; }
HINSTANCE CResourceUI::GetResourceDll() {
  return S().resourceDll != nullptr ? S().resourceDll : S().instance;
}

// The ending separator lets SetResourceZip and ReadFile simply append a name: "D:\skin" is stored
// as "D:\skin\". An empty path stays empty.
void CResourceUI::SetResourcePath(LPCTSTR pStrPath) {
  CDuiString& path = S().resourcePath;
  path = pStrPath;
  if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\' &&
      path[path.GetLength() - 1] != L'/') {
    path += L'\\';
  }
}

const CDuiString& CResourceUI::GetResourcePath() { return S().resourcePath; }

bool CResourceUI::SetResourceZip(const void* pData, unsigned int size) {
  return S().zip.Open(pData, size);
}

bool CResourceUI::SetResourceZip(LPCTSTR pstrZip) {
  // The old archive goes first, so a failed call leaves none open. A relative name is joined to
  // the resource path as it stands now, so that path must be set earlier.
  S().zip.Close();
  if (pstrZip == nullptr || *pstrZip == 0) return false;
  std::wstring path = IsAbsolutePath(pstrZip) ? std::wstring(pstrZip)
                                              : std::wstring(S().resourcePath.GetData()) + pstrZip;
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  return S().zip.OpenOwned(std::move(bytes));
}

const CZipArchiveUI* CResourceUI::GetResourceZip() { return S().zip.IsOpen() ? &S().zip : nullptr; }
void CResourceUI::CloseResourceZip() { S().zip.Close(); }

// Pointers obtained from GetImage end here. Handles, resource path and callbacks keep their
// values.
void CResourceUI::Term() {
  CloseResourceZip();
  RemoveAllImages();
}

// An open archive replaces the resource folder: "bg.png" missing from the archive fails even if
// the folder has it. Absolute paths still fall through to the disk.
bool CResourceUI::ReadFile(LPCTSTR pstrName, std::vector<BYTE>& out) {
  out.clear();
  if (pstrName == nullptr || *pstrName == 0) return false;
  if (S().zip.IsOpen()) {
    if (S().zip.ReadEntry(pstrName, out)) return true;
  } else if (!IsAbsolutePath(pstrName) && !S().resourcePath.IsEmpty()) {
    if (ReadWholeFile(std::wstring(S().resourcePath.GetData()) + pstrName, out)) return true;
  }
  // A picture named by a disk path (a program's own background file).
  return IsAbsolutePath(pstrName) && ReadWholeFile(pstrName, out);
}

bool CResourceUI::ReadResource(STRINGorID res, LPCTSTR pstrType, std::vector<BYTE>& out) {
  out.clear();
  if (pstrType == nullptr) return false;
  HMODULE module = GetResourceDll();
  HRSRC found = FindResourceW(module, res.m_lpstr, pstrType);
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(module, found);
  DWORD size = SizeofResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr || size == 0) return false;
  // Resource memory belongs to the module and is not freed here; the copy stays usable if the
  // module is unloaded.
  out.assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
  return true;
}

void CResourceUI::SetImagePathResolver(PFN_RESOLVE pfn) { S().imageResolver = pfn; }
void CResourceUI::SetXmlPathResolver(PFN_RESOLVE pfn) { S().xmlResolver = pfn; }
void CResourceUI::SetTextResolver(PFN_RESOLVE pfn) { S().textResolver = pfn; }

LPCTSTR CResourceUI::ResolveImagePath(LPCTSTR pstrId) {
  return S().imageResolver != nullptr && pstrId != nullptr ? S().imageResolver(pstrId) : nullptr;
}
LPCTSTR CResourceUI::ResolveXmlPath(LPCTSTR pstrId) {
  return S().xmlResolver != nullptr && pstrId != nullptr ? S().xmlResolver(pstrId) : nullptr;
}
LPCTSTR CResourceUI::ResolveText(LPCTSTR pstrId) {
  return S().textResolver != nullptr && pstrId != nullptr ? S().textResolver(pstrId) : nullptr;
}

void CResourceUI::SetFontProvider(PFN_GETFONT pfn) { S().fontProvider = pfn; }

HFONT CResourceUI::GetFont(CPaintManagerUI* pManager, int iFont) {
  HFONT font = S().fontProvider != nullptr ? S().fontProvider(pManager, iFont) : nullptr;
  // The fallback is a stock object, which needs no deletion.
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The cache owns the returned image; callers must not free it or use it after RemoveImage,
// RemoveAllImages or Term. Failed loads are not remembered, so the next call tries again.
const TImageInfo* CResourceUI::GetImage(LPCTSTR bitmap, LPCTSTR type, DWORD mask) {
  if (bitmap == nullptr || *bitmap == 0) return nullptr;
  // Empty and null types must give one key; RemoveImage does the same so that it finds the entry.
  if (type != nullptr && *type == 0) type = nullptr;
  const std::wstring key = ImageKey(bitmap, type, mask);
  State& s = S();
  {
    // Held for the lookup alone, so a slow load does not block other threads. Two threads may
    // therefore load the same image, which is settled below.
    std::lock_guard<std::mutex> lock(s.imageLock);
    auto it = s.images.find(key);
    if (it != s.images.end()) return it->second.get();
  }
  // A numeric name with a resource type is a resource id.
  STRINGorID what(bitmap);
  if (type != nullptr) {
    wchar_t* end = nullptr;
    unsigned long id = wcstoul(bitmap, &end, 10);
    // With a type given, "101" becomes id 101, while "101.png", "0" and "65536" stay names, since
    // ids must fit in 16 bits and be non-zero.
    if (end != bitmap && *end == 0 && id > 0 && id < 0x10000)
      what = STRINGorID(static_cast<UINT>(id));
  }
  TImageInfo* image = CRenderEngine::LoadImage(what, type, mask);
  if (image == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(s.imageLock);
  // Indexing inserts an empty slot when the key is new, so null here means this thread stores its
  // image.
  auto& slot = s.images[key];
  if (slot == nullptr) {
    slot.reset(image);
  } else {
    CRenderEngine::FreeImage(image);  // another thread loaded it meanwhile
  }
  return slot.get();
}

// Returns true only when a cached image was dropped, which also frees it.
bool CResourceUI::RemoveImage(LPCTSTR bitmap, LPCTSTR type, DWORD mask) {
  if (bitmap == nullptr) return false;
  if (type != nullptr && *type == 0) type = nullptr;
  std::lock_guard<std::mutex> lock(S().imageLock);
  return S().images.erase(ImageKey(bitmap, type, mask)) > 0;
}

void CResourceUI::RemoveAllImages() {
  std::lock_guard<std::mutex> lock(S().imageLock);
  S().images.clear();
}

}  // namespace DuiLib
