// Number formatting and UTF-8 conversion.
#pragma once

#include <string>

std::wstring IntToString(int value);            // "%d"
std::wstring UIntToString(unsigned int value);  // "%u"

// Whole-string conversions through the system converter (embedded zeros kept; invalid
// sequences become U+FFFD); empty when the converter gives nothing.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
