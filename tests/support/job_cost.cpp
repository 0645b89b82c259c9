/*
 * Runs a job on the calling thread while a second thread samples the process's working set, then
 * reports CPU time and peak memory growth.
 */
#include "tests/support/job_cost.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

namespace quenta::test {

namespace {

SIZE_T WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
  return counters.WorkingSetSize;
}

double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
  auto ticks = [](const FILETIME& f) {
    return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  // FILETIME counts 100 ns units, so 15,000,000 ticks give 1.5 seconds.
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

}  // namespace

Cost Measure(const std::function<void()>& job) {
  const SIZE_T base = WorkingSet();
  // Starting at base keeps the unsigned subtraction below from wrapping when the working set
  // shrinks.
  std::atomic<SIZE_T> peak{base};
  std::atomic<bool> done{false};
  std::thread sampler([&] {
    while (!done) {
      const SIZE_T now = WorkingSet();
      if (now > peak) peak = now;
      ::Sleep(1);
    }
  });
  // Thread time leaves out the sampler, and also any threads the job starts.
  const double start = ThreadCpuSeconds();
  job();
  Cost cost;
  cost.cpuSeconds = ThreadCpuSeconds() - start;
  done = true;
  sampler.join();
  // A last reading catches growth that came after the final sample.
  const SIZE_T last = WorkingSet();
  cost.peakMib = static_cast<double>(std::max<SIZE_T>(peak, last) - base) / (1 << 20);
  return cost;
}

}  // namespace quenta::test
