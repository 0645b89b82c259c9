// Shared bits of the stand-in programs: where they live and how they record their calls.
#pragma once

#include <windows.h>

#include <string>

namespace standin {

// Folder of the module that holds this code, with a trailing backslash.
std::wstring ModuleDir(HMODULE module);
// Appends one UTF-8 line to "<dir><name>".
void AppendLine(const std::wstring& path, const std::wstring& line);
// Whole file as UTF-8 text (empty when missing).
std::string ReadText(const std::wstring& path);

}  // namespace standin
