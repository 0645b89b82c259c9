#include "foundation/core/task.h"

#include <algorithm>

#include "foundation/core/internal_log.h"

ZTask::ZTask() { InitializeCriticalSection(&lock_); }

ZTask::~ZTask() {
  Retire();
  DeleteCriticalSection(&lock_);
}

void ZTask::Lock() { EnterCriticalSection(&lock_); }
void ZTask::Unlock() { LeaveCriticalSection(&lock_); }

void ZTask::WaitIdle() {
  Lock();
  Unlock();
}

void ZTask::Retire() {
  if (ZTaskPool* pool = pool_.load()) pool->OnTaskDestroyed(this);
  WaitIdle();
}

ZTaskThread::ZTaskThread(ZTaskPool* pool) : pool_(pool) {}

ZTaskThread::~ZTaskThread() { Stop(); }

bool ZTaskThread::Start() {
  stop_ = false;
  return Create(0);
}

void ZTaskThread::Stop() {
  stop_ = true;
  // No time limit and no terminate: a thread cut off inside Execute would keep its task
  // locked for ever, and the object must outlive its thread.
  Wait(INFINITE);
  current_ = nullptr;
}

DWORD ZTaskThread::Run() {
  while (!stop_) {
    current_ = nullptr;
    ZTask* task = nullptr;
    if (!pool_->WaitTask(&task)) break;
    if (!task) continue;
    current_ = task;
    try {
      task->Execute();
    } catch (...) {
      CoreLog("task thread %lu: Execute ended with an exception", GetCurrentThreadId());
    }
    task->Unlock();
  }
  current_ = nullptr;
  return 0;
}

ZTaskPool::ZTaskPool() { InitializeCriticalSection(&lock_); }

ZTaskPool::~ZTaskPool() {
  StopThreads();
  Clear();
  DeleteCriticalSection(&lock_);
}

void ZTaskPool::StartThreads(int count) {
  if (!threads_.empty()) return;
  const int n = std::max(count, 1);
  for (int i = 0; i < n; ++i) {
    auto thread = std::make_unique<ZTaskThread>(this);
    if (thread->Start()) threads_.push_back(std::move(thread));  // a failure is logged
  }
}

bool ZTaskPool::AddTask(ZTask* task) {
  if (!task) return false;
  CAutoCritSec guard(&lock_);
  // A queued task names its pool; the queue itself is not searched.
  if (task->pool_.load() == this) return false;
  tasks_.push_back(task);
  task->pool_ = this;
  signals_.Post();
  return true;
}

bool ZTaskPool::HasTask(ZTask* task) {
  CAutoCritSec guard(&lock_);
  return std::find(tasks_.begin(), tasks_.end(), task) != tasks_.end();
}

size_t ZTaskPool::QueuedTasks() {
  CAutoCritSec guard(&lock_);
  return tasks_.size();
}

void ZTaskPool::OnTaskDestroyed(ZTask* task) {
  {
    // Out of the queue first, so no thread can start the task while it goes away.
    CAutoCritSec guard(&lock_);
    tasks_.erase(std::remove(tasks_.begin(), tasks_.end(), task), tasks_.end());
    ZTaskPool* self = this;
    task->pool_.compare_exchange_strong(self, nullptr);
  }
  task->Cancel();
  task->WaitIdle();
}

bool ZTaskPool::WaitTask(ZTask** task) {
  *task = nullptr;
  for (;;) {
    if (signals_.stop_requested()) return false;
    {
      // The queue, not the semaphore, says whether there is work: a post beyond the
      // semaphore's maximum is still found here.
      CAutoCritSec guard(&lock_);
      if (!tasks_.empty()) {
        ZTask* taken = tasks_.front();
        tasks_.pop_front();
        // Lock order: pool lock, then task lock.
        taken->Lock();
        taken->pool_ = nullptr;
        *task = taken;
        return true;
      }
    }
    if (signals_.Wait() != WorkQueueSignals::Wake::kWork) return false;
  }
}

void ZTaskPool::RemoveTasks(const std::vector<ZTask*>& tasks) {
  std::vector<ZTask*> removed;
  {
    CAutoCritSec guard(&lock_);
    for (ZTask* task : tasks) {
      ZTaskPool* self = this;
      if (task && task->pool_.compare_exchange_strong(self, nullptr)) removed.push_back(task);
    }
    // One pass over the queue: the tasks no longer naming this pool go.
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                                [this](ZTask* task) { return task->pool_.load() != this; }),
                 tasks_.end());
  }
  // The caller keeps the tasks alive; Cancel may take locks of its own.
  for (ZTask* task : removed) task->Cancel();
}

void ZTaskPool::StopThreads() {
  if (threads_.empty()) return;
  signals_.RequestStop();
  for (auto& thread : threads_) {
    thread->Stop();
    thread.reset();
  }
  threads_.clear();
  signals_.ClearStop();
}

void ZTaskPool::Clear() {
  {
    // Under the pool lock a queued task cannot finish its destruction, so Cancel never runs
    // on a task that is gone.
    CAutoCritSec guard(&lock_);
    for (ZTask* task : tasks_) {
      task->Cancel();
      task->pool_ = nullptr;
    }
    tasks_.clear();
  }
  // Joined outside the lock: a thread on its way into WaitTask needs it to see the stop.
  StopThreads();
}
