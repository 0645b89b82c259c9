// The login window's TCP test on a worker thread that the program waits for. The thread works
// on its own copies of the address and port and never touches the window object: it only posts
// its result to the window handle, and not at all once the window has cancelled the check
// (closed, or started another). The window's thread acts on the result.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "rdo/qvrdo/login_messages.h"

namespace mvrdo {

// The thread records its outcome in the ticket, then posts kLoginCheckReachable or
// kLoginCheckUnreachable to the window (wParam the check's serial). Any program can post those
// numbers: the post only wakes the window, which takes the outcome from its own ticket.

// The probe the thread runs (address, port) → reachable. Replaceable for tests.
using PortProbe = std::function<bool(const std::string& address, int port)>;
// Null restores the real probe.
void SetPortProbeForTesting(PortProbe probe);

enum class CheckOutcome : int { kPending = 0, kReachable, kUnreachable };

// What the window keeps of a running check; setting `cancelled` silences the thread. Only the
// check's thread writes `outcome`, once, before it posts.
struct CheckTicket {
  std::atomic<bool> cancelled{false};
  std::atomic<CheckOutcome> outcome{CheckOutcome::kPending};
  WPARAM serial = 0;
};

// Starts the check's thread (CheckConnectionThread); null when it could not be started (logged).
std::shared_ptr<CheckTicket> StartCheckThread(HWND window, const std::string& address, int port,
                                              WPARAM serial);

// Waits up to timeoutMs for every check thread; true when none is left. The program calls it
// before it ends (the process's exit waits once more, bounded, for what is still running).
bool WaitForConnectionChecks(DWORD timeoutMs);

// Check threads that have not finished yet (tests).
int RunningChecksForTesting();
// Results the threads posted, and results they dropped because the check was cancelled.
int PostedResultsForTesting();
int DroppedResultsForTesting();

}  // namespace mvrdo
