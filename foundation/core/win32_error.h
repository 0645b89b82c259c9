// The system's own text for a Win32 error code, for failure log lines: "5 (Access is denied.)".
#pragma once

#include <windows.h>

#include <string>

// The code followed by the system message in parentheses, without the trailing line break.
// Codes the system has no text for give the number alone. Never fails.
std::wstring Win32ErrorText(DWORD error);
// The same text in UTF-8, for narrow log lines.
std::string Win32ErrorTextUtf8(DWORD error);
