// Tasks and the pool of threads that executes them.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "foundation/core/thread.h"

class ZTaskPool;

// Base of a queued piece of work. While a pool thread runs Execute it holds the task lock, so
// WaitIdle (and the destructor) return only when no Execute of this task is running.
// A derived task whose Execute uses the derived object's members calls Retire() first thing
// in its own destructor, so no Execute can start or run while those members go away.
class ZTask {
 public:
  ZTask();
  virtual ~ZTask();
  ZTask(const ZTask&) = delete;
  ZTask& operator=(const ZTask&) = delete;

  // Runs on a pool thread, under the task lock.
  virtual void Execute() = 0;
  // Called for a task that is dropped from the queue (pool shutdown, task destruction).
  virtual void Cancel() {}

  void Lock();
  void Unlock();
  // Returns when no thread is executing the task.
  void WaitIdle();
  // Takes the task out of its pool's queue (Cancel is called when it was queued) and waits
  // until it is idle. Safe to call more than once; the destructor calls it too.
  void Retire();

 private:
  friend class ZTaskPool;
  std::atomic<ZTaskPool*> pool_{nullptr};  // the pool whose queue holds the task, borrowed
  CRITICAL_SECTION lock_;
};

// One thread of a pool.
class ZTaskThread : public CThread {
 public:
  explicit ZTaskThread(ZTaskPool* pool);
  ~ZTaskThread() override;

  bool Start();
  // Asks the thread to end and joins it: an Execute in progress is finished first. The pool
  // signals its stop event before it stops its threads, which wakes idle ones.
  void Stop();

 protected:
  DWORD Run() override;

 private:
  ZTaskPool* pool_;                       // borrowed
  std::atomic<ZTask*> current_{nullptr};  // borrowed, null when idle
  std::atomic<bool> stop_{false};
};

// A first-in first-out queue of borrowed tasks served by a few threads. Tasks are added from
// any thread; StartThreads, StopThreads, Shutdown and destruction belong to the owner's thread.
class ZTaskPool {
 public:
  ZTaskPool();
  ~ZTaskPool();
  ZTaskPool(const ZTaskPool&) = delete;
  ZTaskPool& operator=(const ZTaskPool&) = delete;

  // Starts max(count, 1) threads unless threads already exist.
  void StartThreads(int count);
  // False for a null task or one already queued; otherwise queues it and returns true.
  // Constant time, so a long queue fills in linear time.
  bool AddTask(ZTask* task);
  bool HasTask(ZTask* task);
  size_t QueuedTasks();
  size_t ThreadCount() const { return threads_.size(); }
  // Takes every one of tasks that is still queued out of the queue in one pass and cancels it;
  // none of them starts afterwards. Tasks not queued here are left alone.
  void RemoveTasks(const std::vector<ZTask*>& tasks);
  // Ends and joins every thread (running tasks finish first); queued tasks stay queued.
  void StopThreads();
  // Cancels every queued task, empties the queue, then ends and joins the threads.
  void Clear();
  // What an owner calls before it goes: the same as Clear.
  void Shutdown() { Clear(); }

  // Used by tasks and pool threads.
  void OnTaskDestroyed(ZTask* task);
  // False when the pool stops; otherwise true with the oldest queued task (locked) or null.
  bool WaitTask(ZTask** task);

 private:
  std::deque<ZTask*> tasks_;  // borrowed, oldest first
  WorkQueueSignals signals_;
  CRITICAL_SECTION lock_;
  std::vector<std::unique_ptr<ZTaskThread>> threads_;
};
