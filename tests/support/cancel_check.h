// The "a cancel wakes a call blocked on a silent peer" check that the network clients' tests
// share: the call runs on a thread of its own, the cancel comes from the test's thread.
#pragma once

#include <windows.h>

#include <functional>

#include "tests/support/silent_peer.h"

namespace quenta::test {

struct CancelOutcome {
  bool requestArrived = false;  // the peer had the request within 10 s
  bool ended = false;           // the call returned within the wait limit after the cancel
  DWORD tookMs = 0;             // from the cancel to the call's return
};

// Starts `call` on a thread, waits until `peer` has its request and a further 300 ms so that
// the call settles into its blocking wait (cancelled earlier it would only test a flag), then
// runs `cancel` and waits at most waitLimitMs for the call to return. Cancels even when the
// request never arrived. A call that does not return keeps running: what it captures by
// reference must outlive it.
CancelOutcome CancelBlockedCall(SilentPeer& peer, std::function<void()> call,
                                const std::function<void()>& cancel, DWORD waitLimitMs);

}  // namespace quenta::test
