// Reading registry values written by other programs (installers, older releases).
#pragma once

#include <windows.h>

#include <string>

// Reads a REG_SZ value of an open key. The read is bounded by the size the registry reports
// (retried when the value grows in between); the text ends at its first zero or at the end of
// the data, so values written with or without a terminating zero read the same. False (out
// untouched) when the value is missing, is not REG_SZ or is longer than 32767 characters.
bool ReadRegString(HKEY key, const wchar_t* name, std::wstring* out);
