/*
 * Judges path texts and hands back a canonical form only when every rule holds. Absolute paths go
 * through CanonicalPath and relative names through NormaliseName; both split the text and put each
 * component through CheckPathComponent. JoinUnderBase combines the two and then tests containment,
 * while CanonicalDeleteTarget adds its own limits on top of CanonicalPath. The text rules run
 * first, and the system's own full path must then agree with the result apart from case. No state
 * is kept between calls, and the first broken rule decides the verdict.
 */
#include "foundation/core/path_guard.h"

#include "foundation/core/file_util.h"
#include "foundation/core/string_util.h"

namespace quenta {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool HasDriveLetter(const std::wstring& text) {
  // Also true for "C:" and "C:a", so a caller that needs a rooted path has to test the third
  // character itself.
  return text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == L':';
}

// Length of the root of a canonical path: 3 for "C:\", the length of "\\server\share\" for a
// share (the backslash counted even where the text ends before it).
size_t RootLength(const std::wstring& canonical) {
  if (HasDriveLetter(canonical)) return 3;
  // The search starts behind the two leading backslashes. For "\\srv\shr\a" it finds 5, then 9,
  // and the result is 10; "\\srv\shr" has 9 characters and also gives 10.
  const size_t server_end = canonical.find(L'\\', 2);
  if (server_end == std::wstring::npos) return canonical.size() + 1;
  const size_t share_end = canonical.find(L'\\', server_end + 1);
  return share_end == std::wstring::npos ? canonical.size() + 1 : share_end + 1;
}

// GetFullPathNameW at any length; empty when it fails.
std::wstring FullPathName(const std::wstring& path) { return GetFullPath(path); }

// Splits a relative name into checked components joined by backslashes.
PathCheck NormaliseName(const std::wstring& name, const NameRules& rules, std::wstring* relative) {
  if (name.empty()) return PathCheck::kEmpty;
  // A wstring can carry a zero inside, but a call taking a C string stops there, so the name
  // checked and the name used would differ.
  if (name.find(L'\0') != std::wstring::npos) return PathCheck::kBadCharacter;
  if (name.size() > rules.max_length) return PathCheck::kTooLong;
  if (IsSeparator(name[0]) || HasDriveLetter(name)) return PathCheck::kNotRelative;
  std::wstring out;
  size_t start = 0;
  // The <= lets a trailing separator produce one last empty part: "dir/" gives "dir", then start
  // is 4 and the part is empty. That part is dropped or refused according to the rules.
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::wstring part = name.substr(start, end - start);
    start = end + 1;
    // ".." is not dropped here; it goes on to CheckPathComponent and is refused under either
    // setting.
    if (rules.skip_empty_and_dot && (part.empty() || part == L".")) continue;
    const PathCheck check = CheckPathComponent(part, false);
    if (check != PathCheck::kOk) return check;
    if (!out.empty()) out += L'\\';
    out += part;
  }
  // Reached when every part was dropped, as with "./.".
  if (out.empty()) return PathCheck::kEmpty;
  *relative = out;
  return PathCheck::kOk;
}

}  // namespace

const char* PathCheckName(PathCheck check) {
  // Without a default label a compiler can warn when a new enumerator has no case. The "?" below
  // answers for a value outside the enumeration.
  switch (check) {
    case PathCheck::kOk:
      return "ok";
    case PathCheck::kEmpty:
      return "empty";
    case PathCheck::kTooLong:
      return "too long";
    case PathCheck::kBadCharacter:
      return "bad character";
    case PathCheck::kRelative:
      return "relative";
    case PathCheck::kNotRelative:
      return "not relative";
    case PathCheck::kDriveRelative:
      return "drive relative";
    case PathCheck::kShare:
      return "share";
    case PathCheck::kDeviceForm:
      return "device form";
    case PathCheck::kDeviceName:
      return "device name";
    case PathCheck::kStream:
      return "stream";
    case PathCheck::kWildcard:
      return "wildcard";
    case PathCheck::kTrailingDotOrBlank:
      return "trailing dot or blank";
    case PathCheck::kDotComponent:
      return "dot component";
    case PathCheck::kEmptyComponent:
      return "empty component";
    case PathCheck::kRoot:
      return "root";
    case PathCheck::kOutsideBase:
      return "outside base";
  }
  return "?";
}

PathCheck CheckPathComponent(const std::wstring& part, bool allowWildcard) {
  // Emptiness is tested first because back() below needs a character. The dot names come before
  // the trailing-dot test, which would otherwise report them under another verdict.
  if (part.empty()) return PathCheck::kEmptyComponent;
  if (part == L"." || part == L"..") return PathCheck::kDotComponent;
  // The first offending character from the left decides the verdict: "a:*" is kStream, "a*:" is
  // kWildcard unless wildcards are allowed.
  for (wchar_t c : part) {
    if (c < 0x20 || c == L'"' || c == L'<' || c == L'>' || c == L'|' || IsSeparator(c)) {
      return PathCheck::kBadCharacter;
    }
    if (c == L':') return PathCheck::kStream;
    if ((c == L'*' || c == L'?') && !allowWildcard) return PathCheck::kWildcard;
  }
  if (part.back() == L'.' || part.back() == L' ') return PathCheck::kTrailingDotOrBlank;
  if (IsDeviceName(part)) return PathCheck::kDeviceName;
  return PathCheck::kOk;
}

PathCheck CanonicalPath(const std::wstring& path, const PathRules& rules, std::wstring* canonical) {
  if (path.empty()) return PathCheck::kEmpty;
  if (path.find(L'\0') != std::wstring::npos) return PathCheck::kBadCharacter;
  if (path.size() > rules.max_length) return PathCheck::kTooLong;
  // "\\?\" and "\\.\" switch the usual path rules off, in either slash.
  if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
      (path[2] == L'?' || path[2] == L'.')) {
    return PathCheck::kDeviceForm;
  }
  std::wstring text = path;
  for (wchar_t& c : text) {
    if (c != L'/') continue;
    // With forward slashes not allowed, a single '/' anywhere refuses the whole path. Past this
    // loop only backslashes separate, which the searches below rely on.
    if (!rules.forward_slashes) return PathCheck::kBadCharacter;
    c = L'\\';
  }

  std::wstring root;
  std::wstring rest;
  if (HasDriveLetter(text)) {
    // "C:" alone ends up here too, since without the backslash it means the drive's current
    // folder.
    if (text.size() < 3 || text[2] != L'\\') return PathCheck::kDriveRelative;
    root = text.substr(0, 3);
    rest = text.substr(3);
  } else if (text.size() >= 2 && text[0] == L'\\' && text[1] == L'\\') {
    if (!rules.shares) return PathCheck::kShare;
    const size_t server_end = text.find(L'\\', 2);
    if (server_end == std::wstring::npos) return PathCheck::kRoot;  // "\\server"
    const size_t share_end = text.find(L'\\', server_end + 1);
    // For "\\srv\shr\a\b", server_end is 5 and share_end is 9, so the server is "srv", the share
    // "shr" and the rest "a\b".
    const std::wstring server = text.substr(2, server_end - 2);
    const std::wstring share =
        text.substr(server_end + 1, share_end == std::wstring::npos ? std::wstring::npos
                                                                    : share_end - server_end - 1);
    for (const std::wstring* part : {&server, &share}) {
      if (part->empty()) return PathCheck::kRoot;
      const PathCheck check = CheckPathComponent(*part, false);
      if (check != PathCheck::kOk) return check;
    }
    root = L"\\\\" + server + L"\\" + share;
    rest = share_end == std::wstring::npos ? std::wstring() : text.substr(share_end + 1);
    // The root gets its backslash only when something follows, so a bare share stays "\\srv\shr".
    if (!rest.empty()) root += L'\\';
  } else {
    return PathCheck::kRelative;
  }

  // One trailing backslash is how folders are often written; it names the same folder.
  if (!rest.empty() && rest.back() == L'\\') rest.pop_back();
  if (rest.empty()) {
    if (!rules.roots) return PathCheck::kRoot;
    // Needed for "\\srv\shr\\": the rest was a lone backslash, so the root got its separator
    // before the rest became empty. A drive root keeps its backslash, as "C:" means something
    // else.
    if (root.back() == L'\\' && !HasDriveLetter(root)) root.pop_back();
  } else {
    size_t start = 0;
    while (start <= rest.size()) {
      size_t end = rest.find(L'\\', start);
      const bool last = end == std::wstring::npos;
      if (last) end = rest.size();
      // Only the last component may hold a wildcard, and only if the rules allow it. As just one
      // trailing backslash was removed, "a\\" still ends in an empty component and is refused.
      const PathCheck check =
          CheckPathComponent(rest.substr(start, end - start), last && rules.last_wildcard);
      if (check != PathCheck::kOk) return check;
      start = end + 1;
    }
  }
  const std::wstring candidate = root + rest;
  // Nothing above is left for the system to resolve; insist it agrees on the text.
  const std::wstring full = FullPathName(candidate);
  // Case may differ, nothing else. A failed system call and a text the system would rewrite share
  // this verdict.
  if (full.empty() || !EqualsNoCase(full, candidate)) return PathCheck::kBadCharacter;
  *canonical = full;
  return PathCheck::kOk;
}

PathCheck CheckRelativeName(const std::wstring& name, const NameRules& rules) {
  std::wstring relative;
  // Runs the same steps as JoinUnderBase and drops the normalised text, so both judge a name
  // alike. The length limit applies here to the name alone.
  return NormaliseName(name, rules, &relative);
}

PathCheck JoinUnderBase(const std::wstring& base, const std::wstring& name, const NameRules& rules,
                        std::wstring* joined) {
  std::wstring relative;
  // The name is judged before the base, so if both are bad the caller sees the name's verdict.
  PathCheck check = NormaliseName(name, rules, &relative);
  if (check != PathCheck::kOk) return check;
  PathRules base_rules;
  base_rules.forward_slashes = true;
  base_rules.shares = true;
  base_rules.roots = true;
  base_rules.max_length = rules.max_length;
  std::wstring folder;
  check = CanonicalPath(base, base_rules, &folder);
  if (check != PathCheck::kOk) return check;
  // Only a drive root still ends in a backslash; adding another would give "C:\\a".
  const std::wstring candidate = (folder.back() == L'\\' ? folder : folder + L'\\') + relative;
  // Name and base may each fit and still be too long together: 200 + 1 + 100 characters exceed the
  // default limit of 259.
  if (candidate.size() > rules.max_length) return PathCheck::kTooLong;
  const std::wstring full = FullPathName(candidate);
  if (full.empty() || !EqualsNoCase(full, candidate) || !IsPathInside(folder, full)) {
    return PathCheck::kOutsideBase;
  }
  *joined = full;
  return PathCheck::kOk;
}

bool IsPathInside(const std::wstring& folder, const std::wstring& path) {
  std::wstring base = folder;
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  // Requires a backslash right after the folder and at least one character after that. For folder
  // "C:\app", "C:\app\x" passes, while "C:\apple\x" has 'l' at index 6 and fails, and "C:\app"
  // itself is too short.
  if (base.empty() || path.size() < base.size() + 2 || path[base.size()] != L'\\' ||
      path[base.size() + 1] == L'\\') {
    return false;
  }
  return EqualsNoCase(path.substr(0, base.size()), base);
}

std::wstring CanonicalDeleteTarget(const std::wstring& path, bool allowPattern) {
  // The roots rule stays off, so CanonicalPath itself refuses a bare drive or share.
  PathRules rules;
  rules.forward_slashes = true;
  rules.shares = true;
  rules.last_wildcard = allowPattern;
  std::wstring target;
  // The reason for a refusal is not passed on; callers must take an empty result as "do not
  // delete".
  if (CanonicalPath(path, rules, &target) != PathCheck::kOk) return std::wstring();
  // "C:\*" would empty the whole drive.
  const size_t last = target.find_last_of(L'\\');
  const bool pattern = target.find_first_of(L"*?", last + 1) != std::wstring::npos;
  // No backslash beyond the root means the pattern sits directly below it. "C:\*" finds none from
  // index 3 and is refused; "C:\tmp\*" finds one at index 6 and passes. A plain name below the
  // root is not a pattern and passes.
  if (pattern && target.find(L'\\', RootLength(target)) == std::wstring::npos) {
    return std::wstring();
  }
  return target;
}

}  // namespace quenta
