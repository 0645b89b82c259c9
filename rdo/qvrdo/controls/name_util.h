// Case-blind comparison of ASCII names (attribute, class and interface names), without the C
// runtime's locale.
#pragma once

#include <windows.h>

namespace qvrdo_controls {

inline wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c; }

inline bool NameIs(LPCWSTR a, LPCWSTR b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (;; ++a, ++b) {
    const wchar_t x = AsciiLower(*a);
    if (x != AsciiLower(*b)) return false;
    if (x == 0) return true;
  }
}

inline int ToInt(LPCWSTR v) { return v != nullptr ? static_cast<int>(wcstol(v, nullptr, 10)) : 0; }

// Leading blanks and one "#" skipped, the rest hexadecimal ("0x" accepted).
inline DWORD ToHexColor(LPCWSTR v) {
  if (v == nullptr) return 0;
  while (*v == L' ' || *v == L'\t') ++v;
  if (*v == L'#') ++v;
  return static_cast<DWORD>(wcstoul(v, nullptr, 16));
}

}  // namespace qvrdo_controls
