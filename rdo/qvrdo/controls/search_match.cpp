/*
 * Finds one text inside another without regard to case, by lower-casing both sides with the
 * system's invariant mapping and then searching them as plain UTF-16 units.
 */
#include "rdo/qvrdo/controls/search_match.h"

#include <windows.h>

#include <climits>

namespace mvrdo {

std::wstring SearchLowerCase(const std::wstring& text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return text;
  const int length = static_cast<int>(text.size());
  // Lower-casing keeps the length of UTF-16 text (no linguistic expansion without the flag).
  std::wstring lower(text.size(), L'\0');
  int written = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), length,
                                &lower[0], length, nullptr, nullptr, 0);
  if (written <= 0) return text;
  lower.resize(static_cast<size_t>(written));
  return lower;
}

bool SearchTextContains(const std::wstring& text, const std::wstring& pattern) {
  if (pattern.empty()) return true;
  // Lower-casing keeps the length, so a longer pattern cannot match and both mappings are spared.
  if (pattern.size() > text.size()) return false;
  return SearchLowerCase(text).find(SearchLowerCase(pattern)) != std::wstring::npos;
}

}  // namespace mvrdo
