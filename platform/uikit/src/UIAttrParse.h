// Small parsers for attribute values shared by the controls and the builder.
#pragma once

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <cstdlib>

namespace DuiLib {
namespace attr {

inline bool IsTrue(LPCTSTR v) { return v && _wcsicmp(v, L"true") == 0; }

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
