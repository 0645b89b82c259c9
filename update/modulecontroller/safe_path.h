// The updater's rules for paths that come from outside (the update description, the
// manifest, package names), over the foundation's path guard (foundation/core/path_guard.h):
// a relative name is joined to a base folder only when the result stays inside that folder.
#pragma once

#include <string>

namespace update_path {

// True when relative is a plain relative path: not empty, no root ("\", "/"), no drive, no
// UNC or "\\?\" form, no ":" anywhere, no wildcard or control character, and no component
// that is empty, "." or "..", ends in a dot or a space (Windows would drop those) or names a
// DOS device ("CON", "nul.txt").
// Both "/" and "\" separate components.
bool IsSafeRelativePath(const std::wstring& relative);

// Joins base + "\" + relative (with "/" turned into "\") and checks, after full-path
// resolution, that the result lies inside base (Unicode case ignored). False (joined
// untouched) when relative is not safe, base is empty, relative, a bare "\\server" or
// otherwise refused by the guard, or the result leaves the base.
bool JoinInsideFolder(const std::wstring& base, const std::wstring& relative, std::wstring* joined);

// The file name of a package address: the text after the last "/", without a query or
// fragment. False (name untouched) when that name is empty or not a plain file name (see
// IsSafeRelativePath; a "\\" counts as a separator and is refused too).
bool PackageFileNameFromUrl(const std::wstring& url, std::wstring* name);

}  // namespace update_path
