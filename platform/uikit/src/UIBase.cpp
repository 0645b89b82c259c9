/*
 * Implements the toolkit's basic value types and containers: a wide string over std::wstring, thin
 * wrappers for the Win32 point, size and rectangle, an untyped pointer array, and a map from
 * string to pointer. The string's substring methods clamp their arguments and build the result
 * through Assign, its comparison operators rest on Compare, and both formatting calls on FormatV.
 * Indexed reads outside the range answer 0 or null instead of throwing. The array and the map
 * never free what their pointers refer to. The map owns only its key entries, which sit in hash
 * buckets for lookup and in an insertion-order list for indexing, so both must change together.
 */
#include "platform/uikit/UIBase.h"

#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>

#include <algorithm>

namespace DuiLib {

// ---------------------------------------------------------------- CDuiString

CDuiString::CDuiString() = default;
CDuiString::CDuiString(const CDuiString& src) = default;
CDuiString::CDuiString(CDuiString&& src) noexcept = default;
CDuiString::CDuiString(TCHAR ch) : m_str(1, ch) {}
CDuiString::CDuiString(LPCTSTR lpsz, int nLen) { Assign(lpsz, nLen); }
CDuiString::~CDuiString() = default;

void CDuiString::Empty() { m_str.clear(); }
int CDuiString::GetLength() const { return static_cast<int>(m_str.size()); }
bool CDuiString::IsEmpty() const { return m_str.empty(); }

TCHAR CDuiString::GetAt(int nIndex) const {
  // An index outside the text reads as 0, so a scan that stops at 0 needs no separate length
  // check.
  return nIndex >= 0 && nIndex < GetLength() ? m_str[nIndex] : 0;
}

void CDuiString::Append(LPCTSTR pstr) {
  if (pstr != nullptr) m_str.append(pstr);
}

// A negative nLength takes the whole text; any other value can only shorten it: "abc" with 10
// stores three characters, with 2 it stores "ab". The source must be zero-terminated even when a
// length is given, because wcslen runs first. Null empties the string.
void CDuiString::Assign(LPCTSTR pstr, int nLength) {
  if (pstr == nullptr) {
    m_str.clear();
    return;
  }
  size_t len = wcslen(pstr);
  if (nLength >= 0 && static_cast<size_t>(nLength) < len) len = static_cast<size_t>(nLength);
  m_str.assign(pstr, len);
}

LPCTSTR CDuiString::GetData() const { return m_str.c_str(); }

void CDuiString::SetAt(int nIndex, TCHAR ch) {
  if (nIndex >= 0 && nIndex < GetLength()) m_str[nIndex] = ch;
}

CDuiString::operator LPCTSTR() const { return m_str.c_str(); }
TCHAR CDuiString::operator[](int nIndex) const { return GetAt(nIndex); }

const CDuiString& CDuiString::operator=(const CDuiString& src) {
  m_str = src.m_str;
  return *this;
}
const CDuiString& CDuiString::operator=(CDuiString&& src) noexcept {
  m_str = std::move(src.m_str);
  return *this;
}
const CDuiString& CDuiString::operator=(LPCTSTR pstr) {
  // pstr may point into this text
  std::wstring copy = pstr != nullptr ? std::wstring(pstr) : std::wstring();
  // The copy is complete before the old buffer is given up; the local then frees that buffer on
  // return.
  m_str.swap(copy);
  return *this;
}
const CDuiString& CDuiString::operator=(TCHAR ch) {
  m_str.assign(1, ch);
  return *this;
}

CDuiString CDuiString::operator+(const CDuiString& src) const {
  CDuiString r(*this);
  r.m_str += src.m_str;
  return r;
}
CDuiString CDuiString::operator+(LPCTSTR pstr) const {
  CDuiString r(*this);
  r.Append(pstr);
  return r;
}
const CDuiString& CDuiString::operator+=(const CDuiString& src) {
  m_str += src.m_str;
  return *this;
}
const CDuiString& CDuiString::operator+=(LPCTSTR pstr) {
  if (pstr != nullptr) {
    std::wstring copy(pstr);  // pstr may point into this text
    m_str += copy;
  }
  return *this;
}
const CDuiString& CDuiString::operator+=(TCHAR ch) {
  m_str += ch;
  return *this;
}

bool CDuiString::operator==(LPCTSTR str) const { return Compare(str) == 0; }
bool CDuiString::operator!=(LPCTSTR str) const { return Compare(str) != 0; }
bool CDuiString::operator<=(LPCTSTR str) const { return Compare(str) <= 0; }
bool CDuiString::operator<(LPCTSTR str) const { return Compare(str) < 0; }
bool CDuiString::operator>=(LPCTSTR str) const { return Compare(str) >= 0; }
bool CDuiString::operator>(LPCTSTR str) const { return Compare(str) > 0; }

// Compares UTF-16 units, case-sensitively and without regard to locale. Null counts as empty text,
// so an empty string equals null in all six operators above.
int CDuiString::Compare(LPCTSTR pstr) const {
  return wcscmp(m_str.c_str(), pstr != nullptr ? pstr : L"");
}

int CDuiString::CompareNoCase(LPCTSTR pstr) const {
  // CompareStringOrdinal answers 1, 2 or 3 for less, equal or greater, and 0 on failure.
  // Subtracting CSTR_EQUAL (2) gives -1, 0 or 1 as wcscmp users expect; a failure would come out
  // as -2, so it goes to _wcsicmp instead.
  int r = CompareStringOrdinal(m_str.c_str(), -1, pstr != nullptr ? pstr : L"", -1, TRUE);
  return r == 0 ? _wcsicmp(m_str.c_str(), pstr != nullptr ? pstr : L"") : r - CSTR_EQUAL;
}

void CDuiString::MakeUpper() {
  if (!m_str.empty()) CharUpperBuffW(&m_str[0], static_cast<DWORD>(m_str.size()));
}

void CDuiString::MakeLower() {
  if (!m_str.empty()) CharLowerBuffW(&m_str[0], static_cast<DWORD>(m_str.size()));
}

CDuiString CDuiString::Left(int nLength) const {
  // The lower bound matters because Assign takes a negative length as "all": without it Left(-1)
  // would return the whole text instead of none.
  nLength = std::max(0, std::min(nLength, GetLength()));
  return CDuiString(m_str.c_str(), nLength);
}

CDuiString CDuiString::Mid(int iPos, int nLength) const {
  const int len = GetLength();
  iPos = std::max(0, std::min(iPos, len));
  // A negative length means the rest of the text, and a long one is cut to it: Mid(3, 10) on
  // "hello" has two characters left and returns "lo".
  if (nLength < 0 || nLength > len - iPos) nLength = len - iPos;
  return CDuiString(m_str.c_str() + iPos, nLength);
}

CDuiString CDuiString::Right(int nLength) const {
  const int len = GetLength();
  nLength = std::max(0, std::min(nLength, len));
  // Starts nLength characters before the end: Right(2) on "hello" copies from offset 3. A length
  // above the text's own has been clamped, so the offset cannot go negative.
  return CDuiString(m_str.c_str() + (len - nLength), nLength);
}

int CDuiString::Find(TCHAR ch, int iPos) const {
  if (iPos < 0 || iPos > GetLength()) return -1;
  size_t p = m_str.find(ch, static_cast<size_t>(iPos));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CDuiString::Find(LPCTSTR pstr, int iPos) const {
  if (pstr == nullptr || iPos < 0 || iPos > GetLength()) return -1;
  size_t p = m_str.find(pstr, static_cast<size_t>(iPos));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CDuiString::ReverseFind(TCHAR ch) const {
  size_t p = m_str.rfind(ch);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

// Replaces from left to right and returns the number of matches. The search resumes after each
// match in the old text, so inserted text is not searched again: "aaa" with "aa" replaced by "b"
// becomes "ba", count 1. A null or empty pattern changes nothing; a null replacement deletes the
// matches.
int CDuiString::Replace(LPCTSTR pstrFrom, LPCTSTR pstrTo) {
  if (pstrFrom == nullptr || *pstrFrom == 0) return 0;
  const std::wstring from(pstrFrom);
  const std::wstring to(pstrTo != nullptr ? pstrTo : L"");
  std::wstring out;
  int count = 0;
  size_t start = 0;
  for (;;) {
    size_t p = m_str.find(from, start);
    if (p == std::wstring::npos) break;
    out.append(m_str, start, p - start);
    out += to;
    start = p + from.size();
    ++count;
  }
  if (count > 0) {
    out.append(m_str, start, std::wstring::npos);
    m_str.swap(out);
  }
  return count;
}

// Measures the result first, then formats into a buffer of that size, and returns the new length.
// The old text is cleared at the start, so no argument may point into it. A formatting error
// leaves the string empty and returns 0.
int CDuiString::FormatV(LPCTSTR pstrFormat, va_list args) {
  m_str.clear();
  if (pstrFormat == nullptr) return 0;
  // The msvcrt family keeps the Windows meaning of %s in a wide format (the ISO swprintf of
  // mingw reads it as narrow).
  va_list count_args;
  // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
  // real pass.
  va_copy(count_args, args);
  int len = _vscwprintf(pstrFormat, count_args);
  va_end(count_args);
  if (len <= 0) return 0;
  std::wstring buf(static_cast<size_t>(len) + 1, L'\0');
  int written = _vsnwprintf(&buf[0], buf.size(), pstrFormat, args);
  if (written < 0) return 0;
  // Drops the extra unit reserved for the terminator, which would otherwise count as part of the
  // text.
  buf.resize(static_cast<size_t>(std::min(written, len)));
  m_str.swap(buf);
  return GetLength();
}

int __cdecl CDuiString::Format(LPCTSTR pstrFormat, ...) {
  va_list args;
  va_start(args, pstrFormat);
  int r = FormatV(pstrFormat, args);
  va_end(args);
  return r;
}

int __cdecl CDuiString::SmallFormat(LPCTSTR pstrFormat, ...) {
  va_list args;
  va_start(args, pstrFormat);
  int r = FormatV(pstrFormat, args);
  va_end(args);
  return r;
}

// ---------------------------------------------------------------- geometry

CDuiPoint::CDuiPoint() { x = y = 0; }
CDuiPoint::CDuiPoint(const POINT& src) { x = src.x, y = src.y; }
CDuiPoint::CDuiPoint(int _x, int _y) { x = _x, y = _y; }
CDuiPoint::CDuiPoint(LPARAM lParam) {
  // The halves are signed 16-bit values: 0xFFFF must become -1, not 65535, as mouse positions left
  // of or above the origin are negative.
  x = static_cast<short>(LOWORD(lParam));
  y = static_cast<short>(HIWORD(lParam));
}

CDuiSize::CDuiSize() { cx = cy = 0; }
CDuiSize::CDuiSize(const SIZE& src) { cx = src.cx, cy = src.cy; }
CDuiSize::CDuiSize(const RECT rc) { cx = rc.right - rc.left, cy = rc.bottom - rc.top; }
CDuiSize::CDuiSize(int _cx, int _cy) { cx = _cx, cy = _cy; }

CDuiRect::CDuiRect() { left = top = right = bottom = 0; }
CDuiRect::CDuiRect(const RECT& src) {
  left = src.left, top = src.top, right = src.right, bottom = src.bottom;
}
CDuiRect::CDuiRect(int iLeft, int iTop, int iRight, int iBottom) {
  left = iLeft, top = iTop, right = iRight, bottom = iBottom;
}
int CDuiRect::GetWidth() const { return right - left; }
int CDuiRect::GetHeight() const { return bottom - top; }
void CDuiRect::Empty() { left = top = right = bottom = 0; }
bool CDuiRect::IsNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
// Grows this rectangle to cover rc by comparing edges alone, so an empty rc still counts; Union
// goes through UnionRect, which ignores empty rectangles.
void CDuiRect::Join(const RECT& rc) {
  if (rc.left < left) left = rc.left;
  if (rc.top < top) top = rc.top;
  if (rc.right > right) right = rc.right;
  if (rc.bottom > bottom) bottom = rc.bottom;
}
// Moves the rectangle to the origin and keeps its size: {10, 20, 50, 80} becomes {0, 0, 40, 60}.
void CDuiRect::ResetOffset() { ::OffsetRect(this, -left, -top); }
void CDuiRect::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}
void CDuiRect::Offset(int cx, int cy) { ::OffsetRect(this, cx, cy); }
void CDuiRect::Inflate(int cx, int cy) { ::InflateRect(this, cx, cy); }
void CDuiRect::Deflate(int cx, int cy) { ::InflateRect(this, -cx, -cy); }
void CDuiRect::Union(CDuiRect& rc) { ::UnionRect(this, this, &rc); }

// ---------------------------------------------------------------- CStdPtrArray

CStdPtrArray::CStdPtrArray(int iPreallocSize) {
  // Only reserves room; the array still starts with no elements.
  if (iPreallocSize > 0) m_items.reserve(static_cast<size_t>(iPreallocSize));
}
CStdPtrArray::CStdPtrArray(const CStdPtrArray& src) = default;
CStdPtrArray& CStdPtrArray::operator=(const CStdPtrArray& src) = default;
CStdPtrArray::~CStdPtrArray() = default;

void CStdPtrArray::Empty() { m_items.clear(); }
void CStdPtrArray::Resize(int iSize) {
  // New slots are null, and shrinking drops pointers without freeing their targets. A negative
  // size counts as 0.
  m_items.resize(static_cast<size_t>(std::max(0, iSize)), nullptr);
}
bool CStdPtrArray::IsEmpty() const { return m_items.empty(); }

int CStdPtrArray::Find(LPVOID pData) const {
  auto it = std::find(m_items.begin(), m_items.end(), pData);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CStdPtrArray::Add(LPVOID pData) {
  m_items.push_back(pData);
  return true;
}

bool CStdPtrArray::SetAt(int iIndex, LPVOID pData) {
  if (iIndex < 0 || iIndex >= GetSize()) return false;
  m_items[iIndex] = pData;
  return true;
}

bool CStdPtrArray::InsertAt(int iIndex, LPVOID pData) {
  // An index equal to the size is valid here and appends, unlike in SetAt and Remove.
  if (iIndex < 0 || iIndex > GetSize()) return false;
  m_items.insert(m_items.begin() + iIndex, pData);
  return true;
}

bool CStdPtrArray::Remove(int iIndex) {
  if (iIndex < 0 || iIndex >= GetSize()) return false;
  m_items.erase(m_items.begin() + iIndex);
  return true;
}

int CStdPtrArray::GetSize() const { return static_cast<int>(m_items.size()); }
// The pointer goes stale once an insertion makes the vector reallocate.
LPVOID* CStdPtrArray::GetData() { return m_items.empty() ? nullptr : m_items.data(); }
LPVOID CStdPtrArray::GetAt(int iIndex) const {
  // Null can mean a bad index or a stored null; check GetSize to tell them apart.
  return iIndex >= 0 && iIndex < GetSize() ? m_items[iIndex] : nullptr;
}
LPVOID CStdPtrArray::operator[](int iIndex) const { return GetAt(iIndex); }

// ---------------------------------------------------------------- CStdStringPtrMap

struct CStdStringPtrMap::Item {
  std::wstring key;
  LPVOID data;
};

CStdStringPtrMap::CStdStringPtrMap(int nSize) { Resize(nSize); }
CStdStringPtrMap::~CStdStringPtrMap() { RemoveAll(); }

// Redistributes the existing entries over the new buckets by walking m_order, so insertion order
// survives. At least one bucket is kept because Bucket divides by their number.
void CStdStringPtrMap::Resize(int nSize) {
  if (nSize < 1) nSize = 1;
  std::vector<std::vector<Item*>> buckets(static_cast<size_t>(nSize));
  m_buckets.swap(buckets);
  for (Item* item : m_order) m_buckets[Bucket(item->key.c_str())].push_back(item);
}

int CStdStringPtrMap::Bucket(LPCTSTR key) const {
  // FNV-1a over the UTF-16 units
  UINT h = 2166136261u;
  for (; *key != 0; ++key) {
    h ^= static_cast<UINT>(*key);
    h *= 16777619u;
  }
  return static_cast<int>(h % m_buckets.size());
}

// Keys match exactly, case included. The full comparison is needed because different keys can
// share a bucket.
CStdStringPtrMap::Item* CStdStringPtrMap::Lookup(LPCTSTR key) const {
  if (key == nullptr) return nullptr;
  for (Item* item : m_buckets[Bucket(key)]) {
    if (item->key == key) return item;
  }
  return nullptr;
}

LPVOID CStdStringPtrMap::Find(LPCTSTR key, bool optimize) const {
  Item* item = Lookup(key);
  return item != nullptr ? item->data : nullptr;
}

// Refuses a key that is already present and keeps its old value; Set is the call that overwrites.
bool CStdStringPtrMap::Insert(LPCTSTR key, LPVOID pData) {
  if (key == nullptr || Lookup(key) != nullptr) return false;
  Item* item = new Item{key, pData};
  m_buckets[Bucket(key)].push_back(item);
  m_order.push_back(item);
  return true;
}

// Returns the value it replaced, so the caller can free it. Null comes back for a new key, and
// also when the old value was null.
LPVOID CStdStringPtrMap::Set(LPCTSTR key, LPVOID pData) {
  if (key == nullptr) return nullptr;
  Item* item = Lookup(key);
  if (item == nullptr) {
    Insert(key, pData);
    return nullptr;
  }
  LPVOID old = item->data;
  item->data = pData;
  return old;
}

bool CStdStringPtrMap::Remove(LPCTSTR key) {
  Item* item = Lookup(key);
  if (item == nullptr) return false;
  // The entry must leave both lists before it is deleted, or a later lookup or RemoveAll would
  // touch freed memory. Indexes of later entries drop by one.
  auto& bucket = m_buckets[Bucket(key)];
  bucket.erase(std::find(bucket.begin(), bucket.end(), item));
  m_order.erase(std::find(m_order.begin(), m_order.end(), item));
  delete item;
  return true;
}

void CStdStringPtrMap::RemoveAll() {
  // Each entry is deleted through m_order alone, since the buckets hold the same pointers a second
  // time.
  for (Item* item : m_order) delete item;
  m_order.clear();
  for (auto& bucket : m_buckets) bucket.clear();
}

int CStdStringPtrMap::GetSize() const { return static_cast<int>(m_order.size()); }

LPCTSTR CStdStringPtrMap::GetAt(int iIndex) const {
  // The text belongs to the entry and lasts until that key is removed.
  return iIndex >= 0 && iIndex < GetSize() ? m_order[iIndex]->key.c_str() : nullptr;
}

LPCTSTR CStdStringPtrMap::operator[](int nIndex) const { return GetAt(nIndex); }

}  // namespace DuiLib
