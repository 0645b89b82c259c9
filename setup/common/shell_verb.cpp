/*
 * Looks the item up before handing it to ShellExecuteExW, whose result is dropped, so a missing
 * item or a failed verb passes silently.
 */
#include "setup/common/shell_verb.h"

#include <windows.h>
#include <shellapi.h>

#include "foundation/core/file_util.h"

namespace setup {

void RunShellVerb(const wchar_t* verb, const std::wstring& item) {
  if (item.empty() || FindFileKind(item) == kFileKindNone) return;
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpVerb = verb;
  info.lpFile = item.c_str();
  info.nShow = SW_HIDE;
  ShellExecuteExW(&info);
}

}  // namespace setup
