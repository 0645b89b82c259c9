// LoginMessage: the window messages of the login window. The values are fixed: the check thread,
// the VNC viewer, the owner and other programs send them by number.
#pragma once

#include <windows.h>

namespace mvrdo {

enum LoginMessage : UINT {
  // Check thread → login window: the server did not answer / answered. wParam the check's
  // serial, lParam 0. Only a wake-up: the window reads the outcome from the check's ticket.
  kLoginCheckUnreachable = 0x733,
  kLoginCheckReachable = 0x734,
  // Login window → its owner: it has initialised / closed. wParam the login window, lParam 0.
  kLoginOpened = 0x735,
  kLoginClosed = 0x736,
  // Owner → login window and back: a request another program forwarded (its text is
  // ForwardedRequestText).
  kLoginForwardedRequest = 0x738,
  // The VNC check's viewer → login window: wParam the viewer's notice code (81-85), lParam the
  // session tag. Counts only when the check's own session agrees (login_check.cpp).
  kLoginVncNotice = 0x4400,
};

}  // namespace mvrdo
