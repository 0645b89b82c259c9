// Small parsers for attribute values shared by the controls and the builder.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace DuiLib {
namespace attr {

inline wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c; }

// Attribute, element and class names are ASCII: they compare case-blind on A-Z alone, without
// the C runtime's locale machinery (which once took most of a layout build). The same answer
// as _wcsicmp in the "C" locale. A null name equals only a null name.
inline bool NameIs(LPCTSTR a, LPCTSTR b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (;; ++a, ++b) {
    const wchar_t x = AsciiLower(*a);
    if (x != AsciiLower(*b)) return false;
    if (x == 0) return true;
  }
}

// Whether `name` starts with `prefix`, compared as NameIs does.
inline bool NameStartsWith(LPCTSTR name, LPCTSTR prefix) {
  if (name == nullptr || prefix == nullptr) return false;
  for (; *prefix != 0; ++name, ++prefix) {
    if (AsciiLower(*name) != AsciiLower(*prefix)) return false;
  }
  return true;
}

inline bool IsTrue(LPCTSTR v) { return v && NameIs(v, L"true"); }

// "#AARRGGBB", "0xAARRGGBB" or a decimal number; "#RRGGBB" gets an opaque alpha.
inline DWORD ParseColor(LPCTSTR v) {
  if (!v) return 0;
  while (*v == L' ') ++v;
  if (*v == L'#') {
    ++v;
    size_t n = wcslen(v);
    DWORD c = static_cast<DWORD>(wcstoul(v, nullptr, 16));
    return n <= 6 ? (c | 0xFF000000u) : c;
  }
  return static_cast<DWORD>(wcstoul(v, nullptr, 0));
}

// Up to four comma-separated integers; missing values stay 0. Returns the count read.
inline int ParseInts(LPCTSTR v, long* out, int max) {
  int n = 0;
  if (!v) return 0;
  while (n < max && *v) {
    while (*v == L' ') ++v;
    wchar_t* end = nullptr;
    long x = wcstol(v, &end, 10);
    if (end == v) break;
    out[n++] = x;
    v = end;
    while (*v == L' ') ++v;
    if (*v == L',') ++v;
  }
  return n;
}

inline RECT ParseRect(LPCTSTR v) {
  long a[4] = {0, 0, 0, 0};
  ParseInts(v, a, 4);
  return RECT{a[0], a[1], a[2], a[3]};
}

inline SIZE ParseSize(LPCTSTR v) {
  long a[2] = {0, 0};
  ParseInts(v, a, 2);
  return SIZE{a[0], a[1]};
}

inline int ParseInt(LPCTSTR v) { return v ? static_cast<int>(wcstol(v, nullptr, 10)) : 0; }

}  // namespace attr
}  // namespace DuiLib
