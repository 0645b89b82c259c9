// Process-wide Winsock start-up.
#pragma once

#include <windows.h>

namespace rfb {

class WindowsSocket {
 public:
  // Starts Winsock once per process. Throws RfbException "WindowsSocket already initialized."
  // on a second call and "Failed to initialize WindowsSocket." when WSAStartup fails.
  static void startup(BYTE major = 2, BYTE minor = 1);
  // Starts Winsock unless it is started already; never throws. Used by the core itself.
  static bool ensureStarted();
  static void cleanup();
};

}  // namespace rfb
