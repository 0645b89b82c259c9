/*
 * Tables of paths go through the path checks, each row naming the verdict it must get. Judge turns
 * a row's mode into a call with the matching rules, so absolute paths, relative names, joins and
 * containment share one table and one loop. The loop checks the verdict and, on success, the text
 * produced; on refusal it checks that the output was left alone. Delete targets have a table of
 * their own, because that function answers with text and uses an empty one for a refusal.
 */
#include "foundation/core/path_guard.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace quenta {
namespace {

// A mode stands for a function together with the rules it is given. A new mode needs a case in
// Judge as well.
enum class Mode {
  kStrict,   // CanonicalPath, default rules: drive paths only, backslashes only
  kLoose,    // CanonicalPath with forward slashes, shares and a last-component pattern
  kName,     // CheckRelativeName, default rules
  kJoin,     // JoinUnderBase, default rules
  kArchive,  // JoinUnderBase, empty and "." components dropped
  kInside,   // IsPathInside(base, path): kOk or kOutsideBase
};

// base matters just to the join, archive and inside modes; the others ignore it and leave it
// empty.
struct Row {
  const char* label;
  Mode mode;
  std::wstring base;
  // A wstring and not a pointer, so that a row can hold a zero in the middle: "embedded zero"
  // passes all 6 characters, where a pointer would end after "C:\a".
  std::wstring path;
  PathCheck expected;
  std::wstring result;  // the canonical or joined text on kOk (empty: not compared)
};

// Brings the different calls to one form of answer. Modes whose function produces no text leave
// result as it was.
PathCheck Judge(const Row& row, std::wstring* result) {
  switch (row.mode) {
    case Mode::kStrict:
      return CanonicalPath(row.path, PathRules(), result);
    case Mode::kLoose: {
      PathRules rules;
      // Each of these switches turns a strict refusal into a pass: "C:/a" is a bad character by
      // default, but "c:/temp/x" becomes "c:\temp\x" here. A pattern is still refused in a folder,
      // as in "C:\t*\x".
      rules.forward_slashes = true;
      rules.shares = true;
      rules.last_wildcard = true;
      return CanonicalPath(row.path, rules, result);
    }
    case Mode::kName:
      // This function judges the name alone and has no output, which is why name rows leave their
      // result empty.
      return CheckRelativeName(row.path, NameRules());
    case Mode::kJoin:
      return JoinUnderBase(row.base, row.path, NameRules(), result);
    case Mode::kArchive: {
      NameRules rules;
      // "a/./b" becomes a\b and "res/" loses its slash, as archive entries are often written that
      // way. ".." is still refused, and "./" leaves nothing, which gives kEmpty.
      rules.skip_empty_and_dot = true;
      return JoinUnderBase(row.base, row.path, rules, result);
    }
    case Mode::kInside:
      // The function answers yes or no, so a no is mapped to kOutsideBase. Inside is strict: the
      // folder itself does not count, with or without a trailing backslash. A common beginning is
      // not enough either, since "C:\ab\x" must not pass as inside "C:\a".
      return IsPathInside(row.base, row.path) ? PathCheck::kOk : PathCheck::kOutsideBase;
  }
  // Not reached for the modes listed; it gives the function a return value after the switch.
  return PathCheck::kEmpty;
}

TEST(PathGuard, Table) {
  // 3 + 260 = 263 characters, over the limit by length alone: nothing else in this path would be
  // refused.
  const std::wstring kLong = L"C:\\" + std::wstring(MAX_PATH, L'a');
  // Several rows look alike but differ for Windows. "C:a\b" depends on the current folder of drive
  // C, so it is not absolute. "com1 .log" still names a device despite the blank and the
  // extension, while "console.txt" merely starts like one. A colon after the drive part opens a
  // stream. ".." is refused wherever it stands and is not resolved, so "C:\a\..\b" fails although
  // it would end up at a harmless place. A share needs a folder below server and share name, else
  // it counts as a root.
  const Row rows[] = {
      // Absolute paths.
      {"plain", Mode::kStrict, L"", L"C:\\a\\b.txt", PathCheck::kOk, L"C:\\a\\b.txt"},
      {"case as written", Mode::kStrict, L"", L"c:\\A\\b", PathCheck::kOk, L"c:\\A\\b"},
      {"trailing backslash", Mode::kStrict, L"", L"C:\\a\\", PathCheck::kOk, L"C:\\a"},
      {"chinese", Mode::kStrict, L"", L"C:\\云 客户端\\说明.txt", PathCheck::kOk, L""},
      {"empty", Mode::kStrict, L"", L"", PathCheck::kEmpty, L""},
      {"relative", Mode::kStrict, L"", L"a\\b", PathCheck::kRelative, L""},
      {"root relative", Mode::kStrict, L"", L"\\a\\b", PathCheck::kRelative, L""},
      {"drive relative", Mode::kStrict, L"", L"C:a\\b", PathCheck::kDriveRelative, L""},
      {"bare drive", Mode::kStrict, L"", L"C:", PathCheck::kDriveRelative, L""},
      {"drive root", Mode::kStrict, L"", L"C:\\", PathCheck::kRoot, L""},
      {"not a drive letter", Mode::kStrict, L"", L"\u00e9:\\a", PathCheck::kRelative, L""},
      {"long form", Mode::kStrict, L"", L"\\\\?\\C:\\a", PathCheck::kDeviceForm, L""},
      {"device form", Mode::kStrict, L"", L"\\\\.\\C:\\a", PathCheck::kDeviceForm, L""},
      {"long form, slashes", Mode::kLoose, L"", L"//?/C:/a", PathCheck::kDeviceForm, L""},
      {"share where refused", Mode::kStrict, L"", L"\\\\srv\\sh\\a", PathCheck::kShare, L""},
      {"forward slash where refused", Mode::kStrict, L"", L"C:/a", PathCheck::kBadCharacter, L""},
      {"device name", Mode::kStrict, L"", L"C:\\a\\nul.txt", PathCheck::kDeviceName, L""},
      {"device with a blank", Mode::kStrict, L"", L"C:\\a\\com1 .log", PathCheck::kDeviceName, L""},
      {"device as a folder", Mode::kStrict, L"", L"C:\\aux\\x", PathCheck::kDeviceName, L""},
      {"device-like name", Mode::kStrict, L"", L"C:\\a\\console.txt", PathCheck::kOk, L""},
      {"stream", Mode::kStrict, L"", L"C:\\a\\x.txt:hidden", PathCheck::kStream, L""},
      {"default stream", Mode::kStrict, L"", L"C:\\a\\x.exe::$DATA", PathCheck::kStream, L""},
      {"wildcard", Mode::kStrict, L"", L"C:\\a\\*.txt", PathCheck::kWildcard, L""},
      {"question mark", Mode::kStrict, L"", L"C:\\a\\x?.txt", PathCheck::kWildcard, L""},
      {"trailing dot", Mode::kStrict, L"", L"C:\\a\\x.txt.", PathCheck::kTrailingDotOrBlank, L""},
      {"trailing blank", Mode::kStrict, L"", L"C:\\a \\x", PathCheck::kTrailingDotOrBlank, L""},
      {"dot dot", Mode::kStrict, L"", L"C:\\a\\..\\b", PathCheck::kDotComponent, L""},
      {"dot dot to the root", Mode::kStrict, L"", L"C:\\a\\..", PathCheck::kDotComponent, L""},
      {"single dot", Mode::kStrict, L"", L"C:\\a\\.\\b", PathCheck::kDotComponent, L""},
      {"doubled backslash", Mode::kStrict, L"", L"C:\\a\\\\b", PathCheck::kEmptyComponent, L""},
      {"quote", Mode::kStrict, L"", L"C:\\a\\b\" -x", PathCheck::kBadCharacter, L""},
      {"control character", Mode::kStrict, L"", L"C:\\a\tb", PathCheck::kBadCharacter, L""},
      {"embedded zero", Mode::kStrict, L"", std::wstring(L"C:\\a\0b", 6), PathCheck::kBadCharacter,
       L""},
      {"too long", Mode::kStrict, L"", kLong, PathCheck::kTooLong, L""},
      // The looser rules of a delete.
      {"slashes", Mode::kLoose, L"", L"c:/temp/x", PathCheck::kOk, L"c:\\temp\\x"},
      {"share", Mode::kLoose, L"", L"\\\\srv\\sh\\dir", PathCheck::kOk, L"\\\\srv\\sh\\dir"},
      {"share root", Mode::kLoose, L"", L"\\\\srv\\sh\\", PathCheck::kRoot, L""},
      {"server only", Mode::kLoose, L"", L"\\\\srv", PathCheck::kRoot, L""},
      {"two-character share prefix", Mode::kLoose, L"", L"\\\\", PathCheck::kRoot, L""},
      {"pattern in the last part", Mode::kLoose, L"", L"C:\\t\\*.tmp", PathCheck::kOk, L""},
      {"pattern in a folder", Mode::kLoose, L"", L"C:\\t*\\x", PathCheck::kWildcard, L""},
      // Relative names from outside.
      {"name", Mode::kName, L"", L"bin/a.dll", PathCheck::kOk, L""},
      {"name with drive", Mode::kName, L"", L"C:\\a.dll", PathCheck::kNotRelative, L""},
      {"name drive relative", Mode::kName, L"", L"C:a.dll", PathCheck::kNotRelative, L""},
      {"name rooted", Mode::kName, L"", L"/a.dll", PathCheck::kNotRelative, L""},
      {"name share", Mode::kName, L"", L"\\\\srv\\sh\\a", PathCheck::kNotRelative, L""},
      {"name device", Mode::kName, L"", L"bin\\CON", PathCheck::kDeviceName, L""},
      {"name dot", Mode::kName, L"", L"./a", PathCheck::kDotComponent, L""},
      {"name empty part", Mode::kName, L"", L"a//b", PathCheck::kEmptyComponent, L""},
      // Joined to a base.
      {"join", Mode::kJoin, L"C:\\install\\", L"bin/a.dll", PathCheck::kOk,
       L"C:\\install\\bin\\a.dll"},
      {"join to a root", Mode::kJoin, L"E:\\", L"a.dll", PathCheck::kOk, L"E:\\a.dll"},
      {"join to a share", Mode::kJoin, L"\\\\srv\\sh", L"a", PathCheck::kOk, L"\\\\srv\\sh\\a"},
      {"join escapes", Mode::kJoin, L"C:\\install", L"..\\x", PathCheck::kDotComponent, L""},
      {"join escapes late", Mode::kJoin, L"C:\\install", L"a/../../x", PathCheck::kDotComponent,
       L""},
      {"join to a relative base", Mode::kJoin, L"install", L"x", PathCheck::kRelative, L""},
      {"join to a two-character share", Mode::kJoin, L"\\\\x", L"a", PathCheck::kRoot, L""},
      {"join too long", Mode::kJoin, L"C:\\install", std::wstring(MAX_PATH, L'b'),
       PathCheck::kTooLong, L""},
      {"archive dot", Mode::kArchive, L"C:\\base", L"a/./b", PathCheck::kOk, L"C:\\base\\a\\b"},
      {"archive folder", Mode::kArchive, L"C:\\base", L"res/", PathCheck::kOk, L"C:\\base\\res"},
      {"archive nothing left", Mode::kArchive, L"C:\\base", L"./", PathCheck::kEmpty, L""},
      {"archive dot dot", Mode::kArchive, L"C:\\base", L"a/../b", PathCheck::kDotComponent, L""},
      // Inside, Unicode case-insensitively.
      {"inside", Mode::kInside, L"C:\\a", L"C:\\A\\b", PathCheck::kOk, L""},
      {"inside, accented", Mode::kInside, L"C:\\\u00c9t\u00e9", L"c:\\\u00e9T\u00c9\\x",
       PathCheck::kOk, L""},
      {"inside, Cyrillic", Mode::kInside, L"C:\\\u0414", L"C:\\\u0434\\x", PathCheck::kOk, L""},
      {"inside a root", Mode::kInside, L"C:\\", L"C:\\x", PathCheck::kOk, L""},
      {"the folder itself", Mode::kInside, L"C:\\a", L"C:\\a", PathCheck::kOutsideBase, L""},
      {"the folder with a backslash", Mode::kInside, L"C:\\a", L"C:\\a\\", PathCheck::kOutsideBase,
       L""},
      {"a longer sibling", Mode::kInside, L"C:\\a", L"C:\\ab\\x", PathCheck::kOutsideBase, L""},
      {"another drive", Mode::kInside, L"C:\\a", L"D:\\a\\x", PathCheck::kOutsideBase, L""},
      {"the parent", Mode::kInside, L"C:\\a\\b", L"C:\\a", PathCheck::kOutsideBase, L""},
  };
  for (const Row& row : rows) {
    // A marker no path check would produce, so that a write to the output on refusal can be seen.
    std::wstring result = L"untouched";
    const PathCheck got = Judge(row, &result);
    // Comparing the names of the verdicts makes a failure readable, and the label tells which row
    // it was.
    EXPECT_STREQ(PathCheckName(got), PathCheckName(row.expected)) << row.label;
    // An empty result in an accepted row means that the text is not compared, as for the pattern
    // and name rows.
    if (row.expected == PathCheck::kOk && !row.result.empty()) {
      EXPECT_EQ(test::Narrow(result), test::Narrow(row.result)) << row.label;
    }
    // Inside rows are left out because that mode has no output text. For the rest, a caller may
    // rely on its string staying unchanged after a refusal.
    if (row.expected != PathCheck::kOk && row.mode != Mode::kInside) {
      EXPECT_EQ(test::Narrow(result), "untouched") << row.label;
    }
  }
}

// The pattern flag says whether the caller takes a wildcard in the last part. Even then the folder
// holding the pattern must not be a root: "C:\*" and "\\srv\sh\*" would empty a whole drive or
// share, while "\\srv\sh\d\*" stays within one folder.
TEST(PathGuard, DeleteTargets) {
  const struct {
    const char* label;
    const wchar_t* path;
    bool pattern;
    const wchar_t* expected;  // null: refused
  } rows[] = {
      {"folder", L"C:\\temp\\x\\", false, L"C:\\temp\\x"},
      {"pattern", L"C:\\temp\\x\\*.tmp", true, L"C:\\temp\\x\\*.tmp"},
      {"pattern where none is taken", L"C:\\temp\\x\\*.tmp", false, nullptr},
      {"whole drive", L"C:\\*", true, nullptr},
      {"whole share", L"\\\\srv\\sh\\*", true, nullptr},
      {"below a share", L"\\\\srv\\sh\\d\\*", true, L"\\\\srv\\sh\\d\\*"},
      {"drive root", L"C:\\", false, nullptr},
      {"up to the root", L"C:\\windows\\..", false, nullptr},
  };
  for (const auto& row : rows) {
    const std::wstring got = CanonicalDeleteTarget(row.path, row.pattern);
    // A null expectation is compared as empty text, which is how CanonicalDeleteTarget reports a
    // refusal. Callers must test for it before they delete.
    EXPECT_EQ(test::Narrow(got), test::Narrow(row.expected ? row.expected : L"")) << row.label;
  }
}

}  // namespace
}  // namespace quenta
