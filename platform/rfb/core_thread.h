// One thread of the engine (internal): its entry catches everything, it counts while it runs,
// and it is never joined from itself.
#pragma once

#include <functional>
#include <thread>

namespace rfb {

class CoreThread {
 public:
  CoreThread() = default;
  CoreThread(const CoreThread&) = delete;
  CoreThread& operator=(const CoreThread&) = delete;

  // Starts body on a new thread. The thread must not be running (joined or never started).
  void start(std::function<void()> body);
  // Joins without a time limit, unless called from this thread itself (an event receiver
  // that cannot wait for itself; its owner joins later): false then.
  bool join();
  // Started and not yet joined.
  bool started() const { return thread_.joinable(); }

  // Engine threads of the whole process whose body has not returned yet.
  static int runningForTesting();

 private:
  std::thread thread_;
};

}  // namespace rfb
