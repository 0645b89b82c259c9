/*
 * Puts relative paths and package names through the shared path guard with its default name rules.
 */
#include "update/modulecontroller/safe_path.h"

#include "foundation/core/path_guard.h"

namespace update_path {

bool IsSafeRelativePath(const std::wstring& relative) {
  return quenta::CheckRelativeName(relative, quenta::NameRules()) == quenta::PathCheck::kOk;
}

bool JoinInsideFolder(const std::wstring& base, const std::wstring& relative,
                      std::wstring* joined) {
  return quenta::JoinUnderBase(base, relative, quenta::NameRules(), joined) ==
         quenta::PathCheck::kOk;
}

bool PackageFileNameFromUrl(const std::wstring& url, std::wstring* name) {
  // Query and fragment go first because they may hold slashes: "/pkg/setup.exe?from=a/b" gives
  // "setup.exe", not "b".
  std::wstring text = url.substr(0, url.find_first_of(L"?#"));
  const size_t slash = text.rfind(L'/');
  if (slash != std::wstring::npos) text = text.substr(slash + 1);
  // Backslashes are refused separately, since a relative path may contain folders but a file name
  // may not.
  if (text.find(L'\\') != std::wstring::npos || !IsSafeRelativePath(text)) return false;
  *name = text;
  return true;
}

}  // namespace update_path
