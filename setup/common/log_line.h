// The line format of the setup programs' logs (the installer's and the uninstaller's): a
// tagged line for the debugger output and its time-stamped form for the log file.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <string>

namespace setup {

// "<tag>: <text>\n", the text formatted from the wide format with the Windows meaning of %s.
// The text is cut so that the line without its "\n" holds at most `maxLineChars` characters.
std::wstring FormatTaggedLine(const wchar_t* tag, size_t maxLineChars, const wchar_t* format,
                              va_list args);

// The tagged line as the log files hold it: the local time "YYYY-MM-DD HH:MM:SS " in front,
// "\r\n" at its end, in UTF-8.
std::string StampedLogBytes(const std::wstring& taggedLine);

// Appends the bytes to an open log file; a failed write is dropped (logging never fails its
// caller).
void AppendLogBytes(HANDLE file, const std::string& bytes);

}  // namespace setup
