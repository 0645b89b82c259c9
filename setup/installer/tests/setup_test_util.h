// Helpers for the installer's tests: the traces an install leaves and their removal.
#pragma once

#include <windows.h>

#include <string>

namespace setup::test {

// Makes sure the 32-bit Run key exists (as on Windows) and removes what an install writes: the
// "qvpc" and "mvpc" keys, the Run values "tenrik" and "mvpc", the desktop, start-menu and taskbar
// links, and `folder` when given.
void RemoveInstallTraces(const std::wstring& folder);

// Reads a value of HKLM\<path> in the 32-bit view: its type and raw bytes. False when missing.
bool ReadRawValue(const std::wstring& path, const wchar_t* name, DWORD* type, std::string* bytes);
// A REG_SZ read through the 32-bit view with plain API calls (terminator stripped).
std::wstring ReadProductValue(const wchar_t* name);
std::wstring ReadRunValue(const wchar_t* name);

// The target of a shell link, empty when it cannot be read.
std::wstring ShortcutTarget(const std::wstring& linkPath);

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);

// Runs a program with arguments, waits up to `waitMs` and returns its exit code (or 259).
DWORD RunAndWait(const std::wstring& program, const std::wstring& arguments, DWORD waitMs,
                 const wchar_t* promptLog = nullptr);

// The install location the installer picks when no product is registered.
std::wstring DefaultInstallFolder();

}  // namespace setup::test
