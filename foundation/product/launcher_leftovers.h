// Files that earlier versions of the launcher left in the install folder and that the launcher
// deletes at its start (setup, elevated, where the launcher's account may not).
#pragma once

#include <string>

namespace quenta {
namespace product {

// "mvpc.log", "mvup.log", "mvrdo.log" and "secure - " followed by one to four characters,
// compared without case. `name` is a file name without a folder.
bool IsLauncherLeftover(const std::wstring& name);

}  // namespace product
}  // namespace quenta
