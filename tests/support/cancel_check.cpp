#include "tests/support/cancel_check.h"

#include <memory>

namespace quenta::test {

CancelOutcome CancelBlockedCall(SilentPeer& peer, std::function<void()> call,
                                const std::function<void()>& cancel, DWORD waitLimitMs) {
  CancelOutcome outcome;
  // The thread owns its copy of `call`; what `call` captures must outlive the thread, which a
  // call that never returns keeps running.
  auto owned = std::make_unique<std::function<void()>>(std::move(call));
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* param) -> DWORD {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(param));
        (*run)();
        return 0;
      },
      owned.get(), 0, nullptr);
  if (thread == nullptr) return outcome;
  owned.release();
  outcome.requestArrived = peer.WaitForRequest(10000);
  if (outcome.requestArrived) Sleep(300);
  const ULONGLONG start = GetTickCount64();
  cancel();
  outcome.ended = WaitForSingleObject(thread, waitLimitMs) == WAIT_OBJECT_0;
  outcome.tookMs = static_cast<DWORD>(GetTickCount64() - start);
  CloseHandle(thread);
  return outcome;
}

}  // namespace quenta::test
