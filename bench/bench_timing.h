// Timing for the benchmark programs: runs a job and its bare cost several times each, then
// prints min and median of both and the job's ratio to its bare cost.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline double NowSeconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Times {
  double min = 0;
  double median = 0;
};

// Runs `job` `runs` times (one untimed warm-up first) and gives min and median in seconds.
inline Times Measure(int runs, const std::function<void()>& job) {
  job();
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const double start = NowSeconds();
    job();
    seconds.push_back(NowSeconds() - start);
  }
  std::sort(seconds.begin(), seconds.end());
  return {seconds.front(), seconds[seconds.size() / 2]};
}

// Runs a job and its bare cost alternately, `runs` times each (one untimed warm-up of each
// first), so that a loaded machine's slow moments fall on both alike. `reset` (may be empty)
// runs untimed before every run of either, for example to empty the folders a job fills.
inline void MeasurePair(int runs, const std::function<void()>& reset,
                        const std::function<void()>& job, const std::function<void()>& bare,
                        Times* jobTimes, Times* bareTimes) {
  auto timed = [&reset](const std::function<void()>& work) {
    if (reset) reset();
    const double start = NowSeconds();
    work();
    return NowSeconds() - start;
  };
  timed(job);
  timed(bare);
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(timed(job));
    b.push_back(timed(bare));
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  *jobTimes = {a.front(), a[a.size() / 2]};
  *bareTimes = {b.front(), b[b.size() / 2]};
}

inline void MeasurePair(int runs, const std::function<void()>& job,
                        const std::function<void()>& bare, Times* jobTimes, Times* bareTimes) {
  MeasurePair(runs, nullptr, job, bare, jobTimes, bareTimes);
}

// Prints one line per pair: the job, its bare cost and the ratios. `bytes` (0: none) adds
// throughput. Returns the median ratio.
inline double Report(const char* job, const Times& measured, const char* bare, const Times& base,
                     double bytes = 0) {
  auto line = [bytes](const char* name, const Times& t) {
    if (bytes > 0) {
      std::printf("  %-44s min %9.3f ms  median %9.3f ms  (%.2f GB/s)\n", name, t.min * 1e3,
                  t.median * 1e3, bytes / t.min / 1e9);
    } else {
      std::printf("  %-44s min %9.3f ms  median %9.3f ms\n", name, t.min * 1e3, t.median * 1e3);
    }
  };
  line(job, measured);
  line(bare, base);
  const double ratioMin = base.min > 0 ? measured.min / base.min : 0;
  const double ratioMedian = base.median > 0 ? measured.median / base.median : 0;
  std::printf("  ratio: min %.2fx  median %.2fx\n", ratioMin, ratioMedian);
  std::fflush(stdout);
  return ratioMedian;
}

// A failed check of a result against its baseline: the numbers would mean nothing.
inline int Mismatch(const char* what) {
  std::printf("MISMATCH: %s\n", what);
  std::fflush(stdout);
  return 1;
}

}  // namespace bench
