// Number formatting and text conversion between UTF-16 and narrow code pages.
#pragma once

#include <windows.h>

#include <string>

// Equal but for case, compared as the file system compares names (ordinal, Unicode case).
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);

std::wstring IntToString(int value);            // "%d"
std::wstring UIntToString(unsigned int value);  // "%u"

// Whole-string conversions through the system converter for the given code page (CP_ACP,
// CP_UTF8, 936, ...). The input is taken by length, so zero characters inside are converted
// too. Empty when the input is empty or longer than INT_MAX, or when the converter gives
// nothing. Characters the code page lacks become its default character; invalid UTF-8
// sequences become U+FFFD.
std::string WideToNarrow(UINT codePage, const std::wstring& text);
std::wstring NarrowToWide(UINT codePage, const std::string& text);

// The same with CP_UTF8.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

// The programs' established names for the same conversions: UTF-8 (CP_UTF8) and the active
// ANSI code page (CP_ACP), where characters the code page lacks become its default character.
std::string UnicodeToUtf8(const std::wstring& text);
std::wstring Utf8ToUnicode(const std::string& text);
std::wstring AnsiToUnicode(const std::string& text);
std::string UnicodeToAnsi(const std::wstring& text);
