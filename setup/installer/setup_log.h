// The installer's diagnostics: one line to the debugger output (wide format with the Windows
// meaning of %s). Never pass secrets.
#pragma once

namespace setup {

void SetupLog(const wchar_t* format, ...);

}  // namespace setup
