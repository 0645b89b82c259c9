#include "foundation/core/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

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
  for (auto& t : tasks) EXPECT_EQ(pool.AddTask(t.get()), 1);
  EXPECT_EQ(pool.AddTask(tasks[0].get()), 0);  // already queued
  EXPECT_EQ(pool.AddTask(nullptr), 0);
  pool.StartThreads(0);
  EXPECT_EQ(pool.ThreadCount(), 1u);
  ASSERT_TRUE(WaitFor(executed, 20, 5000));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
  // Taken tasks may be queued again.
  EXPECT_FALSE(pool.HasTask(tasks[0].get()));
  EXPECT_EQ(pool.AddTask(tasks[0].get()), 1);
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

TEST(TaskPool, DestroyingAnExecutingTaskWaitsForIt) {
  std::atomic<int> executed{0};
  ZTaskPool pool;
  pool.StartThreads(1);
  auto task = std::make_unique<CountingTask>(&executed, 300);
  pool.AddTask(task.get());
  while (!task->running) Sleep(1);
  task.reset();  // blocks until Execute has returned
  EXPECT_EQ(executed.load(), 1);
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
