// The windows of qvrdo's start-up road, after the skin and the database: the login window first
// when the command line asks for it or the history is empty, then the main window where the user
// left the login window, its first notice, the message loop. And what the UI thread does with a
// request of the request channel. UI thread only.
#pragma once

#include "rdo/qvrdo/command_line.h"
#include "rdo/qvrdo/request_reader.h"

namespace mvrdo {

// Runs the road until the main window's message loop ends, or until the first login window is
// cancelled (then no main window opens). The login-phase flag is 1 until the main window is made.
void RunStartupWindows(const CommandLineRecord& record, bool showLogin);

// A checked request of the request channel: completed from the history's record of its IP (a
// request for an IP the history does not hold is logged and skipped). While the first login
// window shows, the request goes into its form (notice 6); afterwards a login window of its own
// opens, and a confirmed one opens the session in the main window (notice 5). A request that
// arrives while such a window shows waits for it.
void ServeSessionRequest(const SessionRequestRecord& request);

}  // namespace mvrdo
