/*
 * Turns plain values into the wizard's decisions, with no window and no state kept between calls.
 * Version strings become four numbers for the comparison, and step counts become a bar position
 * and a label. A typed folder is canonicalised, completed with the product folder and only then
 * tested against the fixed drives. The guard for replacing a folder works by refusal: a path has
 * to pass each test before the caller's own finding counts.
 */
#include "setup/installer/wizard_rules.h"

#include <shlobj.h>

#include <cmath>
#include <cwchar>

#include "foundation/core/path_guard.h"
#include "foundation/core/string_util.h"
#include "foundation/product/product_registry.h"

namespace setup {

namespace {

// Up to four decimal parts; anything else ends the reading (as "%d.%d.%d.%d" would).
void ReadVersion(const std::wstring& text, long long parts[4]) {
  // Zeroed first because each early return below leaves the remaining parts as they are: "3.1"
  // reads as 3, 1, 0, 0 and an empty text as four zeros.
  for (int i = 0; i < 4; ++i) parts[i] = 0;
  const wchar_t* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    while (*p == L' ' || *p == L'\t') ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
    if (*p < L'0' || *p > L'9') return;
    long long value = 0;
    while (*p >= L'0' && *p <= L'9') {
      // Digits are taken only while the value is below 1000000000, so it ends with ten digits at
      // most and cannot overflow. Further digits are skipped, not treated as the end of the
      // number.
      if (value < 1000000000LL) value = value * 10 + (*p - L'0');
      ++p;
    }
    parts[i] = negative ? -value : value;
    if (*p != L'.') return;
    ++p;
  }
}

std::wstring Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  wchar_t buffer[128] = {};
  // At most 127 characters are written into the zeroed buffer, so the last one stays a terminator
  // even when the text is cut.
  _vsnwprintf(buffer, 127, format, args);
  va_end(args);
  return buffer;
}

}  // namespace

bool CanInstallVersion(const std::wstring& installed, const std::wstring& newVersion) {
  if (installed.empty()) return false;
  long long have[4], next[4];
  ReadVersion(installed, have);
  ReadVersion(newVersion, next);
  for (int i = 0; i < 4; ++i) {
    // The first differing part decides: 2.10 over 2.9 is allowed because 10 > 9, whatever follows.
    // Equal versions fall through to true, so the same version can be installed again.
    if (next[i] != have[i]) return next[i] > have[i];
  }
  return true;
}

std::wstring VersionHintText(const std::wstring& installed, const std::wstring& newVersion,
                             bool installable) {
  if (installable) {
    return L"您已安装客户端V" + installed + L"，继续安装将使用V" + newVersion +
           L"替换现有安装版本?";
  }
  return L"检测到已安装客户端V" + installed + L"，即将安装客户端V" + newVersion +
         L"，即将安装版本低于已安装版本，不支持安装。";
}

bool ProgressFromSteps(INT_PTR done, INT_PTR total, InstallProgress* out) {
  if (total < 1) return false;
  double ratio = static_cast<double>(done < 0 ? 0 : done) / static_cast<double>(total);
  if (ratio > 1.0) ratio = 1.0;
  // The cast truncates while the label rounds: 2 of 3 steps gives a bar of 66 and the label 67%.
  out->bar = static_cast<int>(ratio * 100);
  out->label = Format(L"安装进度：%.f%%", ratio * 100);
  return true;
}

FolderCheck CheckCustomInstallFolder(const std::wstring& text, const std::wstring& fixedDrives,
                                     bool keepFolder, std::wstring* folder) {
  // "X:\" and a path below it, nothing else: no share, no "C:x", no relative text.
  if (text.size() < 3 || text[1] != L':' || text[2] != L'\\') return FolderCheck::kMalformed;
  const wchar_t letter = towupper(text[0]);
  if (letter < L'A' || letter > L'Z') return FolderCheck::kMalformed;
  quenta::PathRules rules;
  rules.roots = true;
  rules.max_length = MAX_PATH - 40;  // room for the product's own files below it
  std::wstring canonical;
  if (quenta::CanonicalPath(text, rules, &canonical) != quenta::PathCheck::kOk) {
    return FolderCheck::kMalformed;
  }
  const std::wstring product = quenta::product::ProductUninstallKey;
  // The backslash before the name makes it a whole folder name: "D:\qvpc" is left alone, but
  // "D:\myqvpc" becomes "D:\myqvpc\qvpc".
  const bool endsWithProduct =
      canonical.size() > product.size() &&
      canonical[canonical.size() - product.size() - 1] == L'\\' &&
      EqualsNoCase(canonical.substr(canonical.size() - product.size()), product);
  if (!keepFolder && !endsWithProduct) {
    if (canonical.back() != L'\\') canonical += L'\\';
    canonical += product;
    std::wstring joined;
    // Checked a second time because the appended name can push a path that was within the length
    // limit over it.
    if (quenta::CanonicalPath(canonical, rules, &joined) != quenta::PathCheck::kOk) {
      return FolderCheck::kMalformed;
    }
    canonical = joined;
  }
  // The update install may keep a folder that is a drive root no more than a fresh one may.
  if (canonical.size() <= 3) return FolderCheck::kMalformed;
  *folder = canonical;
  // The letter was upper-cased above, so the drive list has to hold capitals. This test comes
  // after the folder is handed back, which lets the caller show the completed path even when the
  // drive is refused.
  if (fixedDrives.find(letter) == std::wstring::npos) return FolderCheck::kNotFixedDrive;
  return FolderCheck::kOk;
}

bool IsReplaceableInstallFolder(const std::wstring& folder,
                                const std::vector<std::wstring>& protectedFolders,
                                bool holdsProgram) {
  const std::wstring target = quenta::CanonicalDeleteTarget(folder, false);
  // Three characters or fewer is a drive root such as "C:\", and two leading backslashes mean a
  // network path; neither may be removed.
  if (target.empty() || target.size() <= 3 || target.compare(0, 2, L"\\\\") == 0) return false;
  for (const std::wstring& shell : protectedFolders) {
    if (shell.empty()) continue;
    // Trailing backslashes are trimmed so that "C:\Users\" compares equal to "C:\Users". The size
    // limit keeps the backslash of "C:\", without which it would no longer name the root.
    std::wstring canonical = shell;
    while (canonical.size() > 3 && canonical.back() == L'\\') canonical.pop_back();
    if (EqualsNoCase(canonical, target) || quenta::IsPathInside(target, canonical)) return false;
  }
  return holdsProgram;
}

std::wstring LicenceTextFromUtf8(const std::string& bytes) {
  std::string text = bytes;
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    // Dropped before the conversion; otherwise the mark would become an invisible first character
    // and shift the positions that the title's selection counts.
    text.erase(0, 3);
  }
  return Utf8ToUnicode(text);
}

// A second line starting at 15 gives [5, 14), nine characters that stop one position before that
// line. One starting at 6 gives [0, 5), cut at the text's start. Zero or a negative index, which
// an edit control returns for a line it lacks, yields no selection.
bool TitleSelection(long secondLineStart, long* from, long* to) {
  if (secondLineStart <= 0) return false;
  *to = secondLineStart - 1;
  *from = secondLineStart - 10 < 0 ? 0 : secondLineStart - 10;
  return true;
}

}  // namespace setup
