/*
 * Closes WinHTTP handles when a ScopedWinHttpHandle lets go of them.
 */
#include <windows.h>
#include <winhttp.h>

#include "foundation/core/scoped_handle.h"

namespace quenta {

void WinHttpHandleTraits::Close(Handle h) { WinHttpCloseHandle(h); }

}  // namespace quenta
