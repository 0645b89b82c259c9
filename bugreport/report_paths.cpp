#include "bugreport/report_paths.h"

#include <windows.h>

#include <vector>

#include "foundation/core/file_util.h"
#include "foundation/core/string_util.h"

namespace bugreport {
namespace {

// Paths longer than this are not ones the launcher writes.
constexpr size_t kMaxRecordPath = 1024;

bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
  const std::wstring tail(suffix);
  return text.size() > tail.size() && EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

// Accepts only "X:\a\b\name": every component non-empty, not "." or "..", not ending in a dot
// or a space (the system would drop those and open another name), nothing the shell or the
// file system reads specially. Then resolves it and insists the system agrees on the text.
bool ResolvePlainPath(const std::wstring& path, std::wstring* resolved) {
  if (path.size() < 4 || path.size() > kMaxRecordPath) return false;
  const wchar_t drive = path[0];
  if (!((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) || path[1] != L':' ||
      path[2] != L'\\') {
    return false;
  }
  for (size_t i = 2; i < path.size(); ++i) {
    const wchar_t c = path[i];
    if (c < 0x20 || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
        c == L'>' || c == L'|') {
      return false;
    }
  }
  size_t start = 3;
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring part = path.substr(start, end - start);
    if (part.empty() || part == L"." || part == L".." || part.back() == L'.' ||
        part.back() == L' ' || IsDeviceName(part)) {
      return false;
    }
    start = end + 1;
  }
  std::vector<wchar_t> buffer(path.size() + 2, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(),
                                   nullptr);
  if (n == 0 || n >= buffer.size()) return false;
  std::wstring full(buffer.data(), n);
  if (!EqualsNoCase(full, path)) return false;
  *resolved = std::move(full);
  return true;
}

// A base folder in the same canonical form, with one trailing backslash; empty when unusable.
std::wstring CanonicalFolder(const std::wstring& folder) {
  if (folder.empty()) return std::wstring();
  std::wstring trimmed = folder;
  while (trimmed.size() > 3 && trimmed.back() == L'\\') trimmed.pop_back();
  if (IsDriveRoot(trimmed) && trimmed.size() == 3) return trimmed;  // installed in a drive root
  std::wstring resolved;
  if (!ResolvePlainPath(trimmed, &resolved)) return std::wstring();
  return resolved + L"\\";
}

// The file's folder (with trailing backslash) and its name.
void SplitFolderAndName(const std::wstring& path, std::wstring* folder, std::wstring* name) {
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
  if (!ResolvePlainPath(path, &resolved)) return std::wstring();
  SplitFolderAndName(resolved, &folder, &name);
  if (!EndsWithNoCase(name, L".dmp")) return std::wstring();
  const std::wstring reporter = CanonicalFolder(folders.reporter_dir);
  const std::wstring product_dumps = reporter.empty() ? std::wstring() : reporter + L"dump\\";
  const std::wstring user_dumps = CanonicalFolder(folders.user_dump_dir);
  if ((!product_dumps.empty() && EqualsNoCase(folder, product_dumps)) ||
      (!user_dumps.empty() && EqualsNoCase(folder, user_dumps))) {
    return resolved;
  }
  return std::wstring();
}

std::wstring VetProgramPath(const std::wstring& path, const ReportFolders& folders) {
  std::wstring resolved, folder, name;
  if (!ResolvePlainPath(path, &resolved)) return std::wstring();
  SplitFolderAndName(resolved, &folder, &name);
  if (!EndsWithNoCase(name, L".exe")) return std::wstring();
  const std::wstring reporter = CanonicalFolder(folders.reporter_dir);
  if (reporter.empty() || !EqualsNoCase(folder, reporter)) return std::wstring();
  return resolved;
}

VettedPaths VetReportPaths(const quenta::product::CrashReportArgs& record,
                           const ReportFolders& folders) {
  VettedPaths vetted;
  if (!record.filepath.empty()) vetted.dump_path = VetDumpPath(Utf8ToUnicode(record.filepath), folders);
  if (!record.appname.empty()) {
    vetted.program_path = VetProgramPath(Utf8ToUnicode(record.appname), folders);
  }
  return vetted;
}

}  // namespace bugreport
