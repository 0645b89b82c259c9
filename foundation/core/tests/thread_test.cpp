#include "foundation/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class FnThread : public CThread {
 public:
  explicit FnThread(DWORD (*body)(HANDLE), HANDLE arg) : body_(body), arg_(arg) {}
  ~FnThread() override { Close(true); }

 protected:
  DWORD Run() override { return body_(arg_); }

 private:
  DWORD (*body_)(HANDLE);
  HANDLE arg_;
};

DWORD WaitThenExit(HANDLE event) {
  WaitForSingleObject(event, INFINITE);
  return 42;
}

TEST(Thread, WaitJoinsWithoutClosingARunningThread) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  FnThread t(WaitThenExit, go);
  ASSERT_TRUE(t.Create());
  EXPECT_FALSE(t.Wait(50));  // still running: the handle stays
  EXPECT_TRUE(t.IsCreated());
  SetEvent(go);
  EXPECT_TRUE(t.Wait(INFINITE));  // really waited: the exit code is there
  EXPECT_FALSE(t.IsCreated());
  EXPECT_EQ(t.exit_code(), 42u);
  CloseHandle(go);
}

TEST(Thread, CloseWithoutForceLeavesTheThreadRunning) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  FnThread t(WaitThenExit, go);
  ASSERT_TRUE(t.Create(CREATE_SUSPENDED));
  t.Resume();
  EXPECT_EQ(t.Close(false), static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_FALSE(t.IsCreated());
  SetEvent(go);
  Sleep(50);
  CloseHandle(go);
}

DWORD SleepThenExit(HANDLE) {
  Sleep(200);
  return 42;
}

TEST(Thread, ForcedCloseGivesARunningThreadTimeToEnd) {
  FnThread t(SleepThenExit, nullptr);
  ASSERT_TRUE(t.Create());
  // Not cut off at once: the thread ends by itself within the grace time.
  EXPECT_EQ(t.Close(true), 42u);
  EXPECT_FALSE(t.IsCreated());
}

// Records packs as (poster, sequence); the first pack waits for a go signal so that the
// queue fills up while the handler is busy.
class Recorder : public CPackHandle {
 public:
  explicit Recorder(size_t expected) : expected_(expected) {
    go_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    started_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~Recorder() override {
    CloseHandle(go_);
    CloseHandle(done_);
    CloseHandle(started_);
  }
  // The first pack is held until this event instead of the go signal.
  void HoldFirstPackUntil(HANDLE event) { hold_until_ = event; }
  void HandlePack(WorkPack* pack) override {
    if (seen.empty()) {
      SetEvent(started_);
      WaitForSingleObject(hold_until_ ? hold_until_ : go_, INFINITE);
    }
    seen.push_back(*pack);
    if (pack->param3) Sleep(static_cast<DWORD>(pack->param3));
    if (seen.size() == expected_) SetEvent(done_);
  }
  std::vector<WorkPack> seen;
  HANDLE go_, done_, started_;

 private:
  size_t expected_;
  HANDLE hold_until_ = nullptr;  // borrowed
};

TEST(WorkThread, NotStartedThreadTakesNothingAndStopsAtOnce) {
  CWorkThread worker;
  EXPECT_FALSE(worker.PostPack(WorkPack(1)));
  EXPECT_EQ(worker.QueuedPacks(), 0u);
  worker.Stop();
  EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkThread, EveryPackInOrderFromSeveralPostersBeyondTheCountLimit) {
  constexpr int kPosters = 4;
  constexpr int kPerPoster = 4000;  // 16,000 packs: more than the semaphore can count
  Recorder recorder(kPosters * kPerPoster);
  CWorkThread worker;
  worker.SetPackHandle(&recorder);
  ASSERT_TRUE(worker.Start());
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&worker, p] {
      for (int i = 0; i < kPerPoster; ++i) worker.PostPack(WorkPack(7, p, i, 0, 0, 0, 0, L"x"));
    });
  }
  for (auto& t : posters) t.join();
  SetEvent(recorder.go_);
  ASSERT_EQ(WaitForSingleObject(recorder.done_, 60000), WAIT_OBJECT_0)
      << "handled " << recorder.seen.size();
  worker.Stop();
  std::vector<int> next(kPosters, 0);
  for (const WorkPack& pack : recorder.seen) {
    ASSERT_EQ(pack.param2, next[pack.param1]) << "poster " << pack.param1;
    ++next[pack.param1];
    EXPECT_EQ(pack.text, L"x");
  }
}

TEST(WorkThread, StopFinishesTheCurrentPackAndKeepsTheRestForARestart) {
  Recorder recorder(3);
  CWorkThread worker;
  worker.SetPackHandle(&recorder);
  worker.SetPackHandle(nullptr);  // ignored: the first handler stays
  // Pack 1 is handled until the stop is requested, so the stop surely comes first.
  recorder.HoldFirstPackUntil(worker.StopEventForTesting());
  ASSERT_TRUE(worker.Start());
  worker.PostPack(WorkPack(1));
  worker.PostPack(WorkPack(2));
  worker.PostPack(WorkPack(3));
  ASSERT_EQ(WaitForSingleObject(recorder.started_, 5000), WAIT_OBJECT_0);
  worker.Stop();  // returns after pack 1
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].command, 1);
  EXPECT_EQ(worker.QueuedPacks(), 2u);

  ASSERT_TRUE(worker.Start());
  ASSERT_EQ(WaitForSingleObject(recorder.done_, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(recorder.seen[1].command, 2);
  EXPECT_EQ(recorder.seen[2].command, 3);
}

TEST(CritSec, ScopedHolderAndRecord) {
  CRITICAL_SECTION section;
  InitCriticalSectionRecord(&section);
  {
    CAutoCritSec hold(&section);
    bool entered = true;
    std::thread([&] { entered = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(entered);
    hold.Unlock();
    std::thread([&] {
      entered = TryEnterCriticalSection(&section);
      if (entered) LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(entered);
  }  // the destructor does not leave a second time
  CAutoCritSec none(nullptr);
  DeleteCriticalSection(&section);
}

TEST(CritSec, HolderOverALockObjectLeavesOnce) {
  struct Lockable {
    int depth = 0;
    void Lock() { ++depth; }
    void Unlock() { --depth; }
  } lock;
  {
    CAutoCritSecOf<Lockable> hold(lock);
    EXPECT_EQ(lock.depth, 1);
    hold.Unlock();
    EXPECT_EQ(lock.depth, 0);
  }
  EXPECT_EQ(lock.depth, 0);
}

}  // namespace
