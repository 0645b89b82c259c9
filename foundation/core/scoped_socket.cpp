/*
 * Gives ScopedSocket its close call, run on valid sockets only.
 */
#include <winsock2.h>

#include "foundation/core/scoped_handle.h"

namespace quenta {

void SocketTraits::Close(Handle h) { closesocket(h); }

}  // namespace quenta
