// The setup programs' reading of their own command line.
#pragma once

#include <string>

namespace setup {

// The arguments after the program name joined without separators (at most 259 characters;
// an argument that does not fit is left out, and so is every argument after it).
std::wstring JoinArguments(const wchar_t* commandLine);

}  // namespace setup
