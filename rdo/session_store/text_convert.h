// Conversions between UTF-16 wide strings, UTF-8 and the system ANSI code page.
//
// Each takes its input by length, so zero characters inside are converted too, and returns a
// new string. The result is empty when the input is empty or the system converter fails
// (the input is too long for it, or it reports no output). Free of shared state; any thread.
#pragma once

#include <string>

std::string UnicodeToUtf8(const std::wstring& text);
std::wstring Utf8ToUnicode(const std::string& text);

// ANSI means the active code page (CP_ACP). Characters the code page lacks become its
// default character.
std::wstring AnsiToUnicode(const std::string& text);
std::string UnicodeToAnsi(const std::wstring& text);
