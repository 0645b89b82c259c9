/*
 * Decides whether the dump and program paths of a crash record may be used. Each path is first
 * brought to canonical form and split into folder and name; then the extension is checked and the
 * folder compared, ignoring case, with base folders brought to the same form. A failed step gives
 * an empty path, which is how callers see a refusal. The two paths are judged independently, so
 * one can pass while the other is refused.
 */
#include "bugreport/report_paths.h"

#include <windows.h>

#include "foundation/core/file_util.h"
#include "foundation/core/path_guard.h"
#include "foundation/core/string_util.h"

namespace bugreport {
namespace {

// Paths longer than this are not ones the launcher writes.
constexpr size_t kMaxRecordPath = 1024;

bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
  const std::wstring tail(suffix);
  // The size test is strict, so a bare ".dmp" with nothing before it is refused; it also keeps the
  // subtraction from wrapping below zero.
  return text.size() > tail.size() && EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

// The guard's strict rules: "X:\a\b\name" only (no share, no forward slash), each
// component a plain name; the canonical text or false.
bool ResolvePlainPath(const std::wstring& path, bool root, std::wstring* resolved) {
  quenta::PathRules rules;
  rules.roots = root;
  rules.max_length = kMaxRecordPath;
  return quenta::CanonicalPath(path, rules, resolved) == quenta::PathCheck::kOk;
}

// A base folder in the same canonical form, with one trailing backslash; empty when unusable.
std::wstring CanonicalFolder(const std::wstring& folder) {
  std::wstring resolved;
  if (!ResolvePlainPath(folder, true, &resolved)) return std::wstring();
  // A drive root such as "C:\" already ends in a backslash; a second one would make the later
  // folder comparison fail.
  return resolved.back() == L'\\' ? resolved : resolved + L"\\";
}

// The file's folder (with trailing backslash) and its name.
void SplitFolderAndName(const std::wstring& path, std::wstring* folder, std::wstring* name) {
  // For "C:\a\b.dmp" slash is 4, giving folder "C:\a\" and name "b.dmp". The backslash stays with
  // the folder because the base folders carry one too.
  const size_t slash = path.find_last_of(L'\\');
  *folder = path.substr(0, slash + 1);
  *name = path.substr(slash + 1);
}

}  // namespace

ReportFolders CurrentReportFolders() {
  ReportFolders folders;
  folders.reporter_dir = GetModuleDir();
  folders.user_dump_dir = quenta::product::UserDumpFolder();
  return folders;
}

std::wstring VetDumpPath(const std::wstring& path, const ReportFolders& folders) {
  std::wstring resolved, folder, name;
  if (!ResolvePlainPath(path, false, &resolved)) return std::wstring();
  SplitFolderAndName(resolved, &folder, &name);
  if (!EndsWithNoCase(name, L".dmp")) return std::wstring();
  const std::wstring reporter = CanonicalFolder(folders.reporter_dir);
  // Without a usable reporter folder this stays empty, so a bare "dump\" is never compared.
  const std::wstring product_dumps = reporter.empty() ? std::wstring() : reporter + L"dump\\";
  const std::wstring user_dumps = CanonicalFolder(folders.user_dump_dir);
  // Whole folders must match, so a file in a subfolder of either one is refused.
  if ((!product_dumps.empty() && EqualsNoCase(folder, product_dumps)) ||
      (!user_dumps.empty() && EqualsNoCase(folder, user_dumps))) {
    return resolved;
  }
  return std::wstring();
}

std::wstring VetProgramPath(const std::wstring& path, const ReportFolders& folders) {
  std::wstring resolved, folder, name;
  if (!ResolvePlainPath(path, false, &resolved)) return std::wstring();
  SplitFolderAndName(resolved, &folder, &name);
  if (!EndsWithNoCase(name, L".exe")) return std::wstring();
  const std::wstring reporter = CanonicalFolder(folders.reporter_dir);
  if (reporter.empty() || !EqualsNoCase(folder, reporter)) return std::wstring();
  return resolved;
}

VettedPaths VetReportPaths(const quenta::product::CrashReportArgs& record,
                           const ReportFolders& folders) {
  VettedPaths vetted;
  if (!record.filepath.empty())
    vetted.dump_path = VetDumpPath(Utf8ToUnicode(record.filepath), folders);
  if (!record.appname.empty()) {
    vetted.program_path = VetProgramPath(Utf8ToUnicode(record.appname), folders);
  }
  return vetted;
}

}  // namespace bugreport
