// Conversions between UTF-16 wide strings, UTF-8 and the system ANSI code page, kept under
// their established names as forwards to the foundation's converters (foundation_core).
//
// Each takes its input by length, so zero characters inside are converted too, and returns a
// new string. The result is empty when the input is empty or the system converter fails
// (the input is too long for it, or it reports no output). Free of shared state; any thread.
#pragma once

#include <string>

#include "foundation/core/string_util.h"

inline std::string UnicodeToUtf8(const std::wstring& text) { return WideToNarrow(CP_UTF8, text); }
inline std::wstring Utf8ToUnicode(const std::string& text) { return NarrowToWide(CP_UTF8, text); }

// ANSI means the active code page (CP_ACP). Characters the code page lacks become its
// default character.
inline std::wstring AnsiToUnicode(const std::string& text) { return NarrowToWide(CP_ACP, text); }
inline std::string UnicodeToAnsi(const std::wstring& text) { return WideToNarrow(CP_ACP, text); }
