#include "update/modulecontroller/safe_path.h"

#include <windows.h>

#include <cwctype>

#include "foundation/core/file_util.h"

namespace update_path {
namespace {

bool IsAbsoluteFolder(const std::wstring& path) {
  if (path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' &&
      (path[2] == L'\\' || path[2] == L'/'))
    return true;
  return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
}

}  // namespace

bool IsSafeRelativePath(const std::wstring& relative) {
  if (relative.empty()) return false;
  if (relative.find(L'\0') != std::wstring::npos) return false;
  std::wstring component;
  for (size_t i = 0; i <= relative.size(); ++i) {
    const wchar_t c = i < relative.size() ? relative[i] : L'\\';
    if (c == L'\\' || c == L'/') {
      // Covers a leading separator (root, UNC, "\\?\") and doubled separators too.
      if (component.empty() || component == L"." || component == L"..") return false;
      const wchar_t last = component.back();
      if (last == L'.' || last == L' ') return false;
      component.clear();
      continue;
    }
    if (c < 32 || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
        c == L'>' || c == L'|')
      return false;
    component.push_back(c);
  }
  return true;
}

bool JoinInsideFolder(const std::wstring& base, const std::wstring& relative,
                      std::wstring* joined) {
  if (!IsSafeRelativePath(relative) || !IsAbsoluteFolder(base)) return false;
  std::wstring folder = base;
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  std::wstring rel = relative;
  for (wchar_t& c : rel)
    if (c == L'/') c = L'\\';
  const std::wstring candidate = folder + L"\\" + rel;
  const std::wstring fullBase = GetFullPath(folder);
  const std::wstring fullCandidate = GetFullPath(candidate);
  if (fullBase.empty() || fullCandidate.empty()) return false;
  if (!IsInsideFolder(fullBase, fullCandidate)) return false;
  *joined = candidate;
  return true;
}

bool PackageFileNameFromUrl(const std::wstring& url, std::wstring* name) {
  std::wstring text = url.substr(0, url.find_first_of(L"?#"));
  const size_t slash = text.rfind(L'/');
  if (slash != std::wstring::npos) text = text.substr(slash + 1);
  if (text.find(L'\\') != std::wstring::npos || !IsSafeRelativePath(text)) return false;
  *name = text;
  return true;
}

}  // namespace update_path
