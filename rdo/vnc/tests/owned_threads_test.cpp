// The owner of threads the program waits for: every thread started is waited for, the wait
// is bounded, and handles of ended threads are not kept.
#include "rdo/vnc/owned_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

using vnc::OwnedThreads;

struct Gate {
  Gate() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Gate() { CloseHandle(event); }
  void open() { SetEvent(event); }
  void wait() { WaitForSingleObject(event, 20000); }
  HANDLE event;
};

TEST(OwnedThreads, EveryThreadIsWaitedForAndTheWaitIsBounded) {
  OwnedThreads threads;
  Gate gate;
  std::atomic<int> finished{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(threads.Start([&] {
      gate.wait();
      ++finished;
    }));
  }
  // A thread that throws still ends and is counted out.
  ASSERT_TRUE(threads.Start([] { throw std::runtime_error("teardown failed"); }));
  const ULONGLONG t0 = GetTickCount64();
  EXPECT_FALSE(threads.WaitAll(200));
  const ULONGLONG waited = GetTickCount64() - t0;
  EXPECT_GE(waited, 150u);
  EXPECT_LT(waited, 2000u);
  EXPECT_EQ(3, threads.Running());
  gate.open();
  EXPECT_TRUE(threads.WaitAll(10000));
  EXPECT_EQ(3, finished.load());  // all of them, not only the first
  EXPECT_EQ(0, threads.Running());
  EXPECT_EQ(0u, threads.HandlesForTesting());
}

TEST(OwnedThreads, HandlesOfEndedThreadsAreLetGo) {
  OwnedThreads threads;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(threads.Start([] {}));
    if (i % 50 == 49) {
      EXPECT_TRUE(threads.WaitAll(10000));
    }
  }
  EXPECT_TRUE(threads.WaitAll(10000));
  EXPECT_EQ(0u, threads.HandlesForTesting());
  EXPECT_TRUE(threads.WaitAll(0));  // nothing left: no wait at all
}

TEST(OwnedThreads, AThreadMayStartAnotherWhileTheOwnerWaits) {
  OwnedThreads threads;
  std::atomic<bool> second{false};
  ASSERT_TRUE(threads.Start([&] {
    Sleep(50);
    threads.Start([&] {
      Sleep(50);
      second = true;
    });
  }));
  EXPECT_TRUE(threads.WaitAll(10000));
  EXPECT_TRUE(second.load());
}

}  // namespace
