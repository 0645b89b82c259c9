/*
 * Closes WinINet handles when a ScopedWinInetHandle lets go of them.
 */
#include <windows.h>
#include <wininet.h>

#include "foundation/core/scoped_handle.h"

namespace quenta {

void WinInetHandleTraits::Close(Handle h) { InternetCloseHandle(h); }

}  // namespace quenta
