// The server search's text match: UTF-16 throughout, so names in any script compare as they
// are (no round trip through the ANSI code page). Case is folded with the system's invariant
// lower-casing (LCMapStringEx), which covers Latin, Greek, Cyrillic and full-width letters and
// leaves CJK as it is.
#pragma once

#include <string>

namespace mvrdo {

// The text lower-cased; the text unchanged when the system cannot map it.
std::wstring SearchLowerCase(const std::wstring& text);

// Whether `text` contains `pattern`, ignoring case. An empty pattern is found in every text.
bool SearchTextContains(const std::wstring& text, const std::wstring& pattern);

}  // namespace mvrdo
