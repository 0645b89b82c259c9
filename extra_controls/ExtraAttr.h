// Attribute value parsers shared by the extra controls. Every parser reads at most up to the
// terminating zero of its value, whatever the value holds.
#pragma once

#include <windows.h>

#include <cwchar>

namespace DuiLib {
namespace extra {

// Hexadecimal ARGB with an optional leading "#"; 0 for no value.
inline DWORD ParseHexColor(LPCTSTR value) {
  if (value == nullptr) return 0;
  if (*value == L'#') ++value;  // only when there is one: never past the terminator
  return static_cast<DWORD>(wcstoul(value, nullptr, 16));
}

// Case-blind ASCII name compare, as the kit compares attribute names.
inline bool NameIs(LPCTSTR a, LPCTSTR b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (;; ++a, ++b) {
    wchar_t x = *a, y = *b;
    if (x >= L'A' && x <= L'Z') x += L'a' - L'A';
    if (y >= L'A' && y <= L'Z') y += L'a' - L'A';
    if (x != y) return false;
    if (x == 0) return true;
  }
}

inline bool IsTrue(LPCTSTR value) { return value != nullptr && NameIs(value, L"true"); }

inline int ParseInt(LPCTSTR value) {
  return value != nullptr ? static_cast<int>(wcstol(value, nullptr, 10)) : 0;
}

}  // namespace extra
}  // namespace DuiLib
