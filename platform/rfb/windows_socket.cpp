/*
 * Starts and stops Winsock for the whole process, with one flag under one mutex recording whether
 * it is running, so a start is never repeated before a cleanup.
 */
#include "platform/rfb/windows_socket.h"

#include <winsock2.h>

#include "platform/rfb/local_mutex.h"
#include "platform/rfb/rfb_exception.h"

namespace rfb {
namespace {
// The function-local static is built on first use, so the lock also works for callers that run
// during static initialization.
LocalMutex& startLock() {
  static LocalMutex m;
  return m;
}
bool g_started = false;
}  // namespace

void WindowsSocket::startup(BYTE major, BYTE minor) {
  AutoLock l(startLock());
  if (g_started) throw RfbException(L"WindowsSocket already initialized.");
  WSADATA data;
  if (WSAStartup(MAKEWORD(major, minor), &data) != 0)
    throw RfbException(L"Failed to initialize WindowsSocket.");
  g_started = true;
}

bool WindowsSocket::ensureStarted() {
  AutoLock l(startLock());
  if (g_started) return true;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 1), &data) != 0) return false;
  g_started = true;
  return true;
}

void WindowsSocket::cleanup() {
  AutoLock l(startLock());
  if (!g_started) return;
  WSACleanup();
  g_started = false;
}

}  // namespace rfb
