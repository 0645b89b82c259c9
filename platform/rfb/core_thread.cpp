#include "platform/rfb/core_thread.h"

#include <atomic>

namespace rfb {
namespace {
std::atomic<int> g_running{0};
}  // namespace

void CoreThread::start(std::function<void()> body) {
  // Counted before the thread exists, so a count read right after start() includes it.
  ++g_running;
  try {
    thread_ = std::thread([body]() {
      try {
        body();
      } catch (...) {
      }
      --g_running;
    });
  } catch (...) {
    --g_running;
    throw;
  }
}

bool CoreThread::join() {
  if (!thread_.joinable()) return true;
  if (thread_.get_id() == std::this_thread::get_id()) return false;
  thread_.join();
  return true;
}

int CoreThread::runningForTesting() { return g_running; }

}  // namespace rfb
