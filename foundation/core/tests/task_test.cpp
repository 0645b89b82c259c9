#include "foundation/core/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/scoped_handle.h"

namespace {

class CountingTask : public ZTask {
 public:
  CountingTask(std::atomic<int>* executed, DWORD sleepMs = 0, std::vector<int>* order = nullptr,
               int index = 0)
      : executed_(executed), sleep_ms_(sleepMs), order_(order), index_(index) {}
  ~CountingTask() override { Retire(); }
  void Execute() override {
    running = true;
    if (sleep_ms_) Sleep(sleep_ms_);
    if (order_) order_->push_back(index_);
    ++*executed_;
    running = false;
  }
  void Cancel() override { ++cancelled; }
  std::atomic<bool> running{false};
  std::atomic<int> cancelled{0};

 private:
  std::atomic<int>* executed_;
  DWORD sleep_ms_;
  std::vector<int>* order_;
  int index_;
};

bool WaitFor(const std::atomic<int>& value, int expected, DWORD ms) {
  const DWORD start = GetTickCount();
  while (value.load() < expected) {
    if (GetTickCount() - start > ms) return false;
    Sleep(1);
  }
  return true;
}

TEST(TaskPool, OneThreadRunsTasksInOrder) {
  std::atomic<int> executed{0};
  std::vector<int> order;
  std::vector<std::unique_ptr<CountingTask>> tasks;
  for (int i = 0; i < 20; ++i) tasks.emplace_back(new CountingTask(&executed, 0, &order, i));
  ZTaskPool pool;
  for (auto& t : tasks) EXPECT_TRUE(pool.AddTask(t.get()));
  EXPECT_FALSE(pool.AddTask(tasks[0].get()));  // already queued
  EXPECT_FALSE(pool.AddTask(nullptr));
  pool.StartThreads(0);
  EXPECT_EQ(pool.ThreadCount(), 1u);
  ASSERT_TRUE(WaitFor(executed, 20, 5000));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
  // Taken tasks may be queued again.
  EXPECT_FALSE(pool.HasTask(tasks[0].get()));
  EXPECT_TRUE(pool.AddTask(tasks[0].get()));
  ASSERT_TRUE(WaitFor(executed, 21, 5000));
}

TEST(TaskPool, EveryTaskRunsBeyondTheCountLimit) {
  constexpr int kTasks = 12000;
  std::atomic<int> executed{0};
  std::vector<std::unique_ptr<CountingTask>> tasks;
  for (int i = 0; i < kTasks; ++i) tasks.emplace_back(new CountingTask(&executed));
  ZTaskPool pool;
  for (auto& t : tasks) pool.AddTask(t.get());
  pool.StartThreads(3);
  EXPECT_TRUE(WaitFor(executed, kTasks, 30000)) << executed.load();
}

// What happened, in order, across the test thread and the pool thread.
class Events {
 public:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back(event);
  }
  std::vector<std::string> Get() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> events_;
};

// A member with a real destructor: it frees its text and says so, waking an Execute that
// would go on using it.
class Trail {
 public:
  Trail(Events* events, HANDLE destroyed) : events_(events), destroyed_(destroyed) {}
  ~Trail() {
    text_.clear();
    text_.shrink_to_fit();
    events_->Add("member destroyed");
    SetEvent(destroyed_);
  }
  void Append(const char* more) { text_ += more; }
  size_t size() const { return text_.size(); }

 private:
  Events* events_;                           // borrowed
  HANDLE destroyed_;                         // borrowed
  std::string text_ = std::string(64, 'x');  // on the heap
};

// Execute pauses, then uses its member. Its destructor retires the task first, so the member
// outlives every Execute. Without that, the member would go while Execute waits, and the
// pause ends as soon as it is gone.
class TaskWithMembers : public ZTask {
 public:
  TaskWithMembers(Events* events, HANDLE started, HANDLE destroyed)
      : events_(events), started_(started), destroyed_(destroyed), trail_(events, destroyed) {}
  ~TaskWithMembers() override { Retire(); }
  void Execute() override {
    SetEvent(started_);
    WaitForSingleObject(destroyed_, 300);
    trail_.Append("executed");
    events_->Add("executed with " + std::to_string(trail_.size()) + " bytes");
  }

 private:
  Events* events_;    // borrowed
  HANDLE started_;    // borrowed
  HANDLE destroyed_;  // borrowed
  Trail trail_;
};

TEST(TaskPool, DestroyingAnExecutingTaskWaitsForIt) {
  Events events;
  quenta::ScopedHandle started(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  quenta::ScopedHandle destroyed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ZTaskPool pool;
  pool.StartThreads(1);
  auto task = std::make_unique<TaskWithMembers>(&events, started.get(), destroyed.get());
  ASSERT_TRUE(pool.AddTask(task.get()));
  ASSERT_EQ(WaitForSingleObject(started.get(), 5000), WAIT_OBJECT_0);
  task.reset();  // blocks until Execute has returned
  EXPECT_EQ(events.Get(), (std::vector<std::string>{"executed with 72 bytes", "member destroyed"}));
}

TEST(TaskPool, ShutdownCancelsQueuedTasksAndJoinsThreads) {
  std::atomic<int> executed{0};
  CountingTask slow(&executed, 200);
  CountingTask queued1(&executed), queued2(&executed);
  ZTaskPool pool;
  pool.StartThreads(1);
  pool.AddTask(&slow);
  while (!slow.running) Sleep(1);
  pool.AddTask(&queued1);
  pool.AddTask(&queued2);
  pool.Shutdown();  // the running task finishes; the queued ones are cancelled, not run
  EXPECT_EQ(pool.ThreadCount(), 0u);
  EXPECT_EQ(executed.load(), 1);
  EXPECT_EQ(queued1.cancelled.load(), 1);
  EXPECT_EQ(queued2.cancelled.load(), 1);
  EXPECT_EQ(pool.QueuedTasks(), 0u);
}

TEST(TaskPool, DestroyedQueuedTaskLeavesTheQueue) {
  std::atomic<int> executed{0};
  ZTaskPool pool;
  auto doomed = std::make_unique<CountingTask>(&executed);
  CountingTask kept(&executed);
  pool.AddTask(doomed.get());
  pool.AddTask(&kept);
  doomed.reset();  // queued, never run: it must not be run later
  EXPECT_EQ(pool.QueuedTasks(), 1u);
  pool.StartThreads(2);
  ASSERT_TRUE(WaitFor(executed, 1, 5000));
  Sleep(20);
  EXPECT_EQ(executed.load(), 1);
}

TEST(TaskPool, PoolDestructionWhileTasksRunRepeated) {
  for (int round = 0; round < 40; ++round) {
    std::atomic<int> executed{0};
    std::vector<std::unique_ptr<CountingTask>> tasks;
    for (int i = 0; i < 30; ++i) tasks.emplace_back(new CountingTask(&executed, i % 3));
    {
      ZTaskPool pool;
      pool.StartThreads(4);
      for (auto& t : tasks) pool.AddTask(t.get());
      Sleep(round % 5);
    }  // joins its threads; no task runs afterwards
    const int after = executed.load();
    for (auto& t : tasks) EXPECT_FALSE(t->running.load());
    Sleep(5);
    EXPECT_EQ(executed.load(), after);
    tasks.clear();  // tasks outlive the pool safely
  }
}

}  // namespace
