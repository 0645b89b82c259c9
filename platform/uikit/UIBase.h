// Value types and containers of the UI kit: text, geometry, pointer array, string map.
// All of them are plain single-thread values; none of them owns the pointers it stores.
#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UIDefine.h"

namespace DuiLib {

// UTF-16 text. Never null: GetData() of an empty text is L"".
class UILIB_API CDuiString {
 public:
  CDuiString();
  CDuiString(const CDuiString& src);
  CDuiString(CDuiString&& src) noexcept;
  CDuiString(TCHAR ch);
  // nLen < 0: up to the terminating zero. A null text is the empty text.
  CDuiString(LPCTSTR lpsz, int nLen = -1);
  ~CDuiString();

  void Empty();
  int GetLength() const;
  bool IsEmpty() const;
  TCHAR GetAt(int nIndex) const;  // 0 outside the text
  void Append(LPCTSTR pstr);
  void Assign(LPCTSTR pstr, int nLength = -1);
  LPCTSTR GetData() const;
  void SetAt(int nIndex, TCHAR ch);  // ignored outside the text
  operator LPCTSTR() const;

  TCHAR operator[](int nIndex) const;
  const CDuiString& operator=(const CDuiString& src);
  const CDuiString& operator=(CDuiString&& src) noexcept;
  const CDuiString& operator=(LPCTSTR pstr);
  const CDuiString& operator=(TCHAR ch);
  CDuiString operator+(const CDuiString& src) const;
  CDuiString operator+(LPCTSTR pstr) const;
  const CDuiString& operator+=(const CDuiString& src);
  const CDuiString& operator+=(LPCTSTR pstr);
  const CDuiString& operator+=(TCHAR ch);

  bool operator==(LPCTSTR str) const;
  bool operator!=(LPCTSTR str) const;
  bool operator<=(LPCTSTR str) const;
  bool operator<(LPCTSTR str) const;
  bool operator>=(LPCTSTR str) const;
  bool operator>(LPCTSTR str) const;

  // <0, 0, >0 like wcscmp; the no-case form folds with the system's case table.
  int Compare(LPCTSTR pstr) const;
  int CompareNoCase(LPCTSTR pstr) const;

  void MakeUpper();
  void MakeLower();

  // Out-of-range arguments are clamped; the result is never longer than the text.
  CDuiString Left(int nLength) const;
  CDuiString Mid(int iPos, int nLength = -1) const;
  CDuiString Right(int nLength) const;

  // Index of the first match at or after iPos, -1 when none.
  int Find(TCHAR ch, int iPos = 0) const;
  int Find(LPCTSTR pstr, int iPos = 0) const;
  int ReverseFind(TCHAR ch) const;
  // Replaces every occurrence, left to right without overlap; returns the count.
  int Replace(LPCTSTR pstrFrom, LPCTSTR pstrTo);

  // printf-style with the Windows meaning: %s and %c are wide, %S and %C narrow.
  // Returns the new length; a bad format leaves the text empty and returns 0.
  int __cdecl Format(LPCTSTR pstrFormat, ...);
  int __cdecl SmallFormat(LPCTSTR pstrFormat, ...);
  int FormatV(LPCTSTR pstrFormat, va_list args);

 private:
  std::wstring m_str;
};

inline CDuiString operator+(LPCTSTR lhs, const CDuiString& rhs) { return CDuiString(lhs) + rhs; }

class UILIB_API CDuiPoint : public tagPOINT {
 public:
  CDuiPoint();
  CDuiPoint(const POINT& src);
  CDuiPoint(int x, int y);
  CDuiPoint(LPARAM lParam);  // signed coordinates of a mouse message
};
typedef CDuiPoint CDUIPoint;

class UILIB_API CDuiSize : public tagSIZE {
 public:
  CDuiSize();
  CDuiSize(const SIZE& src);
  CDuiSize(const RECT rc);
  CDuiSize(int cx, int cy);
};

class UILIB_API CDuiRect : public tagRECT {
 public:
  CDuiRect();
  CDuiRect(const RECT& src);
  CDuiRect(int iLeft, int iTop, int iRight, int iBottom);

  int GetWidth() const;
  int GetHeight() const;
  void Empty();
  bool IsNull() const;  // all four sides zero
  void Join(const RECT& rc);
  void ResetOffset();  // moves the top-left corner to 0,0
  void Normalize();    // left <= right, top <= bottom
  void Offset(int cx, int cy);
  void Inflate(int cx, int cy);
  void Deflate(int cx, int cy);
  void Union(CDuiRect& rc);
};

// A growable array of borrowed pointers.
class UILIB_API CStdPtrArray {
 public:
  CStdPtrArray(int iPreallocSize = 0);
  CStdPtrArray(const CStdPtrArray& src);
  CStdPtrArray& operator=(const CStdPtrArray& src);
  ~CStdPtrArray();

  void Empty();
  void Resize(int iSize);  // new slots are null
  bool IsEmpty() const;
  int Find(LPVOID iIndex) const;  // index of the first equal pointer, -1 when none
  bool Add(LPVOID pData);
  bool SetAt(int iIndex, LPVOID pData);     // false outside the array
  bool InsertAt(int iIndex, LPVOID pData);  // iIndex in [0, size]
  bool Remove(int iIndex);                  // false outside the array
  int GetSize() const;
  LPVOID* GetData();

  LPVOID GetAt(int iIndex) const;  // null outside the array
  LPVOID operator[](int nIndex) const;

 private:
  std::vector<LPVOID> m_items;
};

// Text-keyed hash map of borrowed pointers; keys compare with case. Iteration by index
// (GetSize/GetAt) follows insertion order.
class UILIB_API CStdStringPtrMap {
 public:
  CStdStringPtrMap(int nSize = 83);
  CStdStringPtrMap(const CStdStringPtrMap&) = delete;
  CStdStringPtrMap& operator=(const CStdStringPtrMap&) = delete;
  ~CStdStringPtrMap();

  void Resize(int nSize = 83);
  LPVOID Find(LPCTSTR key, bool optimize = true) const;  // null when absent
  bool Insert(LPCTSTR key, LPVOID pData);  // false (and no change) when the key exists
  LPVOID Set(LPCTSTR key, LPVOID pData);   // inserts or replaces; returns the old value
  bool Remove(LPCTSTR key);
  void RemoveAll();
  int GetSize() const;
  LPCTSTR GetAt(int iIndex) const;  // the key at that position, null outside
  LPCTSTR operator[](int nIndex) const;

 private:
  struct Item;
  int Bucket(LPCTSTR key) const;
  Item* Lookup(LPCTSTR key) const;

  std::vector<std::vector<Item*>> m_buckets;  // owns the items
  std::vector<Item*> m_order;                 // the same items, in insertion order
};

// A text name or a numeric resource id below 0x10000 (as MAKEINTRESOURCE gives).
class UILIB_API STRINGorID {
 public:
  STRINGorID(LPCTSTR lpString) : m_lpstr(lpString) {}
  STRINGorID(UINT nID) : m_lpstr(MAKEINTRESOURCE(nID)) {}
  bool IsID() const { return IS_INTRESOURCE(m_lpstr) != 0; }
  UINT GetID() const { return static_cast<UINT>(reinterpret_cast<ULONG_PTR>(m_lpstr)); }
  LPCTSTR m_lpstr;
};

}  // namespace DuiLib
