// Files that earlier versions of the launcher left in the install folder and that the launcher
// deletes at its start (setup, elevated, where the launcher's account may not).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace quenta {
namespace product {

// "mvpc.log", "mvup.log", "mvrdo.log" and "secure - " followed by one to four characters,
// compared without case. `name` is a file name without a folder.
bool IsLauncherLeftover(const std::wstring& name);

// Deletes the leftovers in `folder`, each through a handle to the item itself (a link goes
// itself; folders stay). `removed` hears of each one deleted; `refused` of each one that could
// not be, with the error, and answers whether to go on with the rest.
using LeftoverRemoved = std::function<void(const std::wstring& path)>;
using LeftoverRefused = std::function<bool(const std::wstring& path, DWORD error)>;
void DeleteLauncherLeftovers(const std::wstring& folder, const LeftoverRemoved& removed,
                             const LeftoverRefused& refused);

}  // namespace product
}  // namespace quenta
