// What a job costs, for tests that hold work on outside input to a time and memory budget.
#pragma once

#include <functional>

namespace quenta::test {

// CPU seconds of the calling thread, and the largest growth of the process's working set while
// the job runs (sampled every millisecond; Wine fills in the working set, not the private bytes).
struct Cost {
  double cpuSeconds = 0;
  double peakMib = 0;
};
Cost Measure(const std::function<void()>& job);

}  // namespace quenta::test
