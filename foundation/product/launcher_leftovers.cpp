#include "foundation/product/launcher_leftovers.h"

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
  return name.size() > prefix.size() && name.size() <= prefix.size() + 4 &&
         EqualsNoCase(name.substr(0, prefix.size()), prefix);
}

}  // namespace product
}  // namespace quenta
