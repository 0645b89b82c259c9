/*
 * Picks out items of one folder by name and deletes them. The folder is listed in full first; then
 * each match is opened by its path and deleted through that handle. A failed open or delete goes
 * to `refused`, whose false answer ends the run, and an empty callback is passed over.
 */
#include "foundation/product/launcher_leftovers.h"

#include <vector>

#include "foundation/core/link_safe_file.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/core/string_util.h"

namespace quenta {
namespace product {

namespace {
const wchar_t* const kLogs[] = {L"mvpc.log", L"mvup.log", L"mvrdo.log"};
}  // namespace

bool IsLauncherLeftover(const std::wstring& name) {
  for (const wchar_t* log : kLogs) {
    if (EqualsNoCase(name, log)) return true;
  }
  // Wine's "?" wildcard also matches no character, so the length is checked here rather than
  // left to a search pattern.
  static const std::wstring prefix = L"secure - ";
  // The prefix has 9 characters, so lengths 10 to 13 pass: "secure - abcd" has 13, "secure -
  // abcde" has 14.
  return name.size() > prefix.size() && name.size() <= prefix.size() + 4 &&
         EqualsNoCase(name.substr(0, prefix.size()), prefix);
}

void DeleteLauncherLeftovers(const std::wstring& folder, const LeftoverRemoved& removed,
                             const LeftoverRefused& refused) {
  const ScopedHandle held =
      OpenNoFollow(folder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, OPEN_EXISTING, nullptr);
  std::vector<std::wstring> names;
  if (folder.empty() || !held || !ListFolder(held.get(), &names)) return;
  for (const std::wstring& name : names) {
    if (!IsLauncherLeftover(name)) continue;
    const std::wstring path = folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
    ItemFacts facts;
    const ScopedHandle item = OpenNoFollow(
        path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, &facts);
    DWORD error = ERROR_SUCCESS;
    if (!item) {
      error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) continue;  // gone since the listing
    } else if (facts.is_folder() && !facts.is_link()) {
      // A real folder is left without a report, while a link to a folder goes on to the deletion.
      continue;
    } else if (DeleteByHandle(item.get())) {
      if (removed) removed(path);
      continue;
    } else {
      error = GetLastError();
    }
    if (refused && !refused(path, error)) return;
  }
}

}  // namespace product
}  // namespace quenta
