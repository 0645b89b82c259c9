// Shell verbs the setup programs run on their shortcuts (unpinning from the start menu and
// the taskbar).
#pragma once

#include <string>

namespace setup {

// Runs the shell verb on the item when the item exists, hidden and without any error UI. Best
// effort: the shell may not know the verb, and nothing tells the caller.
void RunShellVerb(const wchar_t* verb, const std::wstring& item);

}  // namespace setup
