#include "rdo/qvrdo/connection_check.h"

#include <mutex>

#include "foundation/core/string_util.h"
#include "foundation/core/win32_error.h"
#include "rdo/qvrdo/port_probe.h"
#include "rdo/qvrdo/qvrdo_log.h"
#include "rdo/vnc/owned_threads.h"

namespace mvrdo {

namespace {

std::mutex g_probeLock;
PortProbe g_probe;  // empty: the real one
std::atomic<int> g_posted{0};
std::atomic<int> g_dropped{0};

PortProbe CurrentProbe() {
  std::lock_guard<std::mutex> hold(g_probeLock);
  if (g_probe) return g_probe;
  return [](const std::string& address, int port) { return ProbeTcpPort(address, port); };
}

// The body of a check thread.
void CheckConnectionThread(HWND window, std::string address, int port,
                           std::shared_ptr<CheckTicket> ticket, PortProbe probe) {
  bool reachable = false;
  try {
    reachable = probe(address, port);
  } catch (...) {
    QvrdoLogError(L"the port probe of %s:%d failed", Utf8ToWide(address).c_str(), port);
  }
  ticket->outcome = reachable ? CheckOutcome::kReachable : CheckOutcome::kUnreachable;
  // The window may be gone or busy with another check: then nobody wants this result.
  if (ticket->cancelled.load() || !::IsWindow(window)) {
    ++g_dropped;
  } else if (::PostMessageW(window, reachable ? kLoginCheckReachable : kLoginCheckUnreachable,
                            ticket->serial, 0)) {
    ++g_posted;
  } else {
    ++g_dropped;
  }
}

// Never destroyed: a check may outlive the program's bounded wait.
vnc::OwnedThreads& CheckThreads() {
  static vnc::OwnedThreads* const threads = new vnc::OwnedThreads();
  return *threads;
}

// The process's exit waits (bounded) for checks the program did not wait for itself.
struct ExitWait {
  ~ExitWait() { WaitForConnectionChecks(5000); }
} g_exitWait;

}  // namespace

bool WaitForConnectionChecks(DWORD timeoutMs) { return CheckThreads().WaitAll(timeoutMs); }

void SetPortProbeForTesting(PortProbe probe) {
  std::lock_guard<std::mutex> hold(g_probeLock);
  g_probe = std::move(probe);
}

std::shared_ptr<CheckTicket> StartCheckThread(HWND window, const std::string& address, int port,
                                              WPARAM serial) {
  auto ticket = std::make_shared<CheckTicket>();
  ticket->serial = serial;
  PortProbe probe = CurrentProbe();
  if (!CheckThreads().Start([window, address, port, ticket, probe] {
        CheckConnectionThread(window, address, port, ticket, probe);
      })) {
    QvrdoLogError(L"the connection check thread did not start: %s",
                  Win32ErrorText(GetLastError()).c_str());
    return nullptr;
  }
  return ticket;
}

int RunningChecksForTesting() { return CheckThreads().Running(); }
int PostedResultsForTesting() { return g_posted.load(); }
int DroppedResultsForTesting() { return g_dropped.load(); }

}  // namespace mvrdo
