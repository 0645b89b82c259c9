/*
 * Drives CTimer with real thread messages: a test starts a timer, pumps its own thread's queue for
 * a fixed time, then looks at what the Sink recorded. Ticks arrive only while the starting thread
 * pumps, so a Sink needs no lock as long as other threads read it after a join.
 */
#include "foundation/core/timer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/message_pump.h"

namespace {

struct Sink : ITimer {
  void OnTimer(UINT_PTR id, DWORD) override {
    ids.push_back(id);
    threads.push_back(GetCurrentThreadId());
  }
  std::vector<UINT_PTR> ids;
  std::vector<DWORD> threads;
};

// Runs on its own thread: a timer fires there with its id, repeatedly, until stopped.
void RunTimerOnThisThread(Sink* sink, UINT_PTR* startedId, UINT_PTR* secondStart,
                          size_t* firesAfterStop) {
  CTimer timer;
  timer.SetTimerSink(sink);
  Sink ignored;
  timer.SetTimerSink(&ignored);  // the first sink stays
  *startedId = timer.StartTimer(20);
  *secondStart = timer.StartTimer(20);  // already running: same id, nothing new
  quenta::test::Pump(300);
  timer.StopTimer();
  EXPECT_FALSE(timer.IsRunning());
  // KillTimer leaves WM_TIMER messages that are already queued. The second pump would deliver such
  // a leftover, and it must not reach the sink, because StopTimer has erased the registry entry.
  const size_t before = sink->ids.size();
  quenta::test::Pump(150);
  *firesAfterStop = sink->ids.size() - before;
  EXPECT_TRUE(ignored.ids.empty());
}

TEST(Timer, FiresOnTheStartingThreadWithItsIdUntilStopped) {
  Sink a, b;
  UINT_PTR idA = 0, againA = 0, idB = 0, againB = 0;
  size_t lateA = 0, lateB = 0;
  DWORD threadA = 0, threadB = 0;
  std::thread ta([&] {
    threadA = GetCurrentThreadId();
    RunTimerOnThisThread(&a, &idA, &againA, &lateA);
  });
  std::thread tb([&] {
    threadB = GetCurrentThreadId();
    RunTimerOnThisThread(&b, &idB, &againB, &lateB);
  });
  ta.join();
  tb.join();
  ASSERT_NE(idA, 0u);
  EXPECT_EQ(againA, idA);
  EXPECT_EQ(againB, idB);
  // A 20 ms period over a 300 ms pump gives about 15 ticks; asking for 3 leaves room for a busy
  // machine.
  EXPECT_GE(a.ids.size(), 3u);
  EXPECT_GE(b.ids.size(), 3u);
  for (UINT_PTR id : a.ids) EXPECT_EQ(id, idA);
  for (DWORD t : a.threads) EXPECT_EQ(t, threadA);
  for (DWORD t : b.threads) EXPECT_EQ(t, threadB);
  EXPECT_EQ(lateA, 0u);
  EXPECT_EQ(lateB, 0u);
}

TEST(Timer, DestructionStopsTheTimer) {
  Sink sink;
  {
    CTimer timer;
    timer.SetTimerSink(&sink);
    ASSERT_NE(timer.StartTimer(10), 0u);
  }
  quenta::test::Pump(100);
  EXPECT_TRUE(sink.ids.empty());
}

TEST(TimerDeathTest, StartOrStopOffTheOwnerThreadEndsTheProcess) {
  ASSERT_TRUE(QUENTA_THREAD_CHECKS_ON) << "the test build checks owner threads";
  CTimer timer;
  // The dying statement runs in a child process, so here the timer is still stopped and the next
  // StartTimer really starts it.
  EXPECT_DEATH(std::thread([&] { timer.StartTimer(10); }).join(), "owned by thread");
  ASSERT_NE(timer.StartTimer(10), 0u);
  EXPECT_DEATH(std::thread([&] { timer.StopTimer(); }).join(), "owned by thread");
  timer.StopTimer();
}

}  // namespace
