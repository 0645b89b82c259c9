// DLLs from the system folder only. The programs that run elevated (setup, uninstall, the
// updater) may start from a folder other users can write (the temporary folder, a downloaded
// package's folder); a DLL found there by its name would run with the administrator's rights.
// Those programs link every DLL that is not a known DLL on Windows 7, 8 and 10 alike as
// delay-loaded (see quenta_load_dlls_from_system in cmake/), and this unit loads them by full
// system path.
#pragma once

#include <windows.h>

#include <string>

namespace quenta {

// Makes the system folder the only folder DLLs are loaded from by name: the program's own
// folder and the current folder are no longer searched. Call it first in the program's entry.
// A Windows 7 without its loader update lacks the call: then only the current folder leaves
// the search and false is returned; the delay-loaded DLLs still come from the system folder.
bool LoadDllsFromSystemOnly();

// The full path of `name` in the system folder; empty when `name` is not a bare file name
// (empty, or holding a folder, drive or stream part) or the system folder is unknown.
std::wstring SystemLibraryPath(const std::wstring& name);

// Loads the DLL `name` ("msftedit.dll") from the system folder by its full path. Null, with the
// last error set, when the name is refused (ERROR_INVALID_NAME) or the DLL cannot be loaded.
HMODULE LoadSystemLibrary(const std::wstring& name);

// The exit code of a program whose delay-loaded system DLL (or one of its functions) cannot be
// loaded: the user is told which DLL in a message box first. The DLL is never looked for by
// its bare name instead.
constexpr UINT kMissingSystemDllExitCode = ERROR_MOD_NOT_FOUND;

// Seams for tests: the loader the delay-load hook uses (LoadSystemLibrary) and the message box
// shown before the program ends. Each returns what it replaces; null restores the real one.
using SystemLibraryLoader = HMODULE (*)(const std::wstring& name);
SystemLibraryLoader SetDelayLoaderForTesting(SystemLibraryLoader loader);
using MissingDllPrompt = void (*)(const wchar_t* text, const wchar_t* caption);
MissingDllPrompt SetMissingDllPromptForTesting(MissingDllPrompt prompt);

}  // namespace quenta
