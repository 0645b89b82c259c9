// The one guard for paths that come from outside the program (archive entries, update
// descriptions, command-line records, registry values) and for every delete. A path is made
// canonical first, then judged; a name joined to a base folder must stay strictly inside it.
// Names are compared as the file system compares them: ordinal, Unicode case-insensitive.
// Pure text rules plus GetFullPathNameW; nothing here touches the disk.
#pragma once

#include <windows.h>

#include <string>

namespace quenta {

// The verdict on a path, and the first rule a refused path broke.
enum class PathCheck {
  kOk,
  kEmpty,               // no text, or no name left
  kTooLong,             // longer than the rules allow
  kBadCharacter,        // a zero or control character, '"', '<', '>', '|', or '/' where refused
  kRelative,            // no root: "a\b", "\a" (root of the current drive)
  kNotRelative,         // a root, drive or share where a relative name is needed
  kDriveRelative,       // "C:a" (the current folder of drive C)
  kShare,               // "\\server\share\..." where only drive paths are taken
  kDeviceForm,          // "\\?\", "\\.\" and their forward-slash spellings
  kDeviceName,          // a component "CON", "nul.txt", "COM1 .log", ...
  kStream,              // a ':' after the drive ("x.txt:hidden", "x::$DATA")
  kWildcard,            // '*' or '?' where no pattern is allowed
  kTrailingDotOrBlank,  // a component ending in '.' or ' ': Windows would open another name
  kDotComponent,        // "." or "..": every path is taken as written, never climbed out of
  kEmptyComponent,      // "a\\b"
  kRoot,                // a drive or share root where a path below one is needed
  kOutsideBase,         // the result does not lie strictly inside its base folder
};

// A short English name of the verdict, for logs and test messages.
const char* PathCheckName(PathCheck check);

// What an absolute path may look like.
struct PathRules {
  bool forward_slashes = false;  // '/' counts as '\' instead of being refused
  bool shares = false;           // "\\server\share\..." is taken
  bool roots = false;            // "C:\" or "\\server\share" itself is taken
  bool last_wildcard = false;    // '*' and '?' in the last component (a delete pattern)
  size_t max_length = MAX_PATH - 1;
};

// What a relative name (joined to a base) may look like. '/' and '\' both separate.
struct NameRules {
  // Empty and "." components are dropped ("res/./a", "dir/" as archives write them) instead
  // of refused.
  bool skip_empty_and_dot = false;
  size_t max_length = MAX_PATH - 1;  // of the joined result
};

// Judges one component (the text between separators) of a path.
PathCheck CheckPathComponent(const std::wstring& part, bool allowWildcard);

// The canonical form of an absolute path: backslashes only, no trailing backslash except on a
// drive root ("C:\"), the drive letter as written, confirmed by GetFullPathNameW. `canonical`
// is written only on kOk.
PathCheck CanonicalPath(const std::wstring& path, const PathRules& rules, std::wstring* canonical);

// Checks a relative name from outside on its own (no base). kOk also for names that would
// need a base to be judged further.
PathCheck CheckRelativeName(const std::wstring& name, const NameRules& rules);

// Joins a relative name to a base folder (canonicalised with drive, share and root allowed,
// forward slashes taken) and checks that the result lies strictly inside the base. `joined`
// (the canonical result) is written only on kOk.
PathCheck JoinUnderBase(const std::wstring& base, const std::wstring& name, const NameRules& rules,
                        std::wstring* joined);

// True when `path` lies strictly inside `folder`: it starts with the folder (Unicode case
// does not count), a backslash follows, and a name follows that. A folder given with a
// trailing backslash ("C:\") is taken without it. Text only: both should be canonical.
bool IsPathInside(const std::wstring& folder, const std::wstring& path);

// The guard of every shell delete: the canonical target, or empty when it must not be
// deleted. Refuses what CanonicalPath refuses with drive and share paths and forward slashes
// allowed, drive and share roots, and (with `allowPattern`) a wildcard outside the last
// component or a pattern directly below a root ("C:\*").
std::wstring CanonicalDeleteTarget(const std::wstring& path, bool allowPattern);

}  // namespace quenta
