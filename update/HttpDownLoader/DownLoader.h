// The download queue: each task fetches one URL into one local file on a pool thread through
// CHttpConnect; progress, finish and stop notices reach the registered listeners on one
// notification thread, one at a time, in the order they were posted.
//
// Threads: the owner's thread calls the ZDownLoadManager operations; pool threads run the
// transfers; the notification thread calls the listeners, outside every queue lock, so a
// listener may call RemoveTask or GetTaskInfo.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/task.h"
#include "foundation/core/thread.h"
#include "update/HttpDownLoader/DownLoadNotify.h"

class CHttpConnect;

enum ZDownLoadStatus {
  kDownLoadRunning = 1,  // created or running
  kDownLoadDone = 2,     // finished or stopped
  kDownLoadFailed = 5,
};

struct ZDownLoadTaskInfo {
  LONGLONG taskId = 0;   // never 0 for a task
  LONGLONG created = 0;  // seconds since 1970
  int status = kDownLoadRunning;
  std::wstring fileName;  // the local path's last part, trimmed
  std::wstring localPath;
  std::wstring url;
};

inline DWORD TaskIdLow(LONGLONG id) { return static_cast<DWORD>(id & 0xFFFFFFFF); }
inline DWORD TaskIdHigh(LONGLONG id) { return static_cast<DWORD>((id >> 32) & 0xFFFFFFFF); }
inline LONGLONG MakeTaskId(DWORD low, DWORD high) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(high) << 32) | low);
}

class ZDownLoadTask : public ZTask {
 public:
  // listener: where the task reports (borrowed; the owning ZDownLoader).
  explicit ZDownLoadTask(ZDownLoadNotify* listener);
  // Stops a running transfer, waits until it has returned, then posts the stop notice
  // (unless one was posted already).
  ~ZDownLoadTask() override;

  enum class SetupResult {
    kReady,
    kNoFileName,  // the local path has no file name
    kNoFolder,    // its folder cannot be created
    kHasUrl,      // the task already has a url
  };
  SetupResult Setup(const std::wstring& url, const std::wstring& localPath);

  void Execute() override;
  // Marks the task stopped, ends a running transfer at once (its connection is cancelled from
  // this thread, which wakes a read blocked on a silent server), posts the stop notice once.
  void Cancel() override;

  ZDownLoadTaskInfo GetInfo();
  // Sets the cancel flag and cancels the running transfer's connection, if any.
  void StopTransfer();
  LONGLONG id() const { return id_; }
  bool running() const { return running_.load(); }

 private:
  void SetStatus(int status);
  void PostStopOnce();
  const LONGLONG id_;
  ZDownLoadNotify* listener_;  // borrowed
  CRITICAL_SECTION infoLock_;  // guards info_
  ZDownLoadTaskInfo info_;
  std::atomic<bool> running_{false};
  std::atomic<bool> cancel_{false};
  std::atomic<bool> stopPosted_{false};
  CRITICAL_SECTION connectionLock_;     // guards connection_ (Execute against StopTransfer)
  CHttpConnect* connection_ = nullptr;  // borrowed from Execute while a transfer runs
};

class ZDownLoader : public CPackHandle, public ZDownLoadNotify {
 public:
  ZDownLoader();
  // Removes the tasks still registered (without calling listeners), ends the pool and the
  // notification thread.
  ~ZDownLoader() override;

  int AddNotify(ZDownLoadNotify* listener);
  void Start(int threadCount);
  bool IsRunning() const { return notifier_.IsRunning(); }
  LONGLONG AddTask(const std::wstring& url, const std::wstring& localPath);
  bool GetTaskInfo(LONGLONG id, ZDownLoadTaskInfo* info);
  // Removes the task: a running transfer is stopped and has ended when this returns.
  bool RemoveTask(LONGLONG id);
  // Calls every listener's OnDownLoadStop for each task directly on this thread, then removes
  // the task (which posts one more stop notice). Returns 1.
  int RemoveAll();
  size_t TaskCount();

  // CPackHandle: the notification thread's packs are notices, for OnPack.
  void HandlePack(WorkPack* pack) override { OnPack(pack); }
  // Delivers one notice to every listener in registration order; other commands are ignored
  // (notification thread).
  void OnPack(WorkPack* pack);
  // ZDownLoadNotify: each only posts a notice to the notification thread.
  void OnDownLoadProgress(DWORD idLow, DWORD idHigh, DWORD done, DWORD total) override;
  void OnDownLoadFinish(DWORD idLow, DWORD idHigh) override;
  void OnDownLoadStop(DWORD idLow, DWORD idHigh) override;

 private:
  // Orders ids by their high 32-bit half, then their low half.
  struct IdOrder {
    bool operator()(LONGLONG a, LONGLONG b) const {
      if (TaskIdHigh(a) != TaskIdHigh(b)) return TaskIdHigh(a) < TaskIdHigh(b);
      return TaskIdLow(a) < TaskIdLow(b);
    }
  };
  std::vector<ZDownLoadNotify*> Listeners();
  std::vector<std::shared_ptr<ZDownLoadTask>> TakeAllTasks();
  // Stops the running transfers among tasks and takes the queued ones out of the pool.
  void DropFromQueue(const std::vector<std::shared_ptr<ZDownLoadTask>>& tasks);

  CRITICAL_SECTION registryLock_;
  std::map<LONGLONG, std::shared_ptr<ZDownLoadTask>, IdOrder> registry_;
  CRITICAL_SECTION listenerLock_;
  std::vector<ZDownLoadNotify*> listeners_;  // borrowed, registration order
  ZTaskPool pool_;                           // declared after the registry: goes first
  CWorkThread notifier_;
};

// The owner object the updater window holds: makes one ZDownLoader and forwards to it.
// Listeners are borrowed: each must outlive the queue (an owner that is also the listener
// destroys the queue first). Once the destructor has returned no listener is called again.
class ZDownLoadManager {
 public:
  ZDownLoadManager() : loader_(new ZDownLoader()) {}
  ~ZDownLoadManager() { delete loader_; }
  ZDownLoadManager(const ZDownLoadManager&) = delete;
  ZDownLoadManager& operator=(const ZDownLoadManager&) = delete;

  int AddNotify(ZDownLoadNotify* listener) { return loader_->AddNotify(listener); }
  void Start(int threadCount) { loader_->Start(threadCount); }
  bool IsRunning() const { return loader_->IsRunning(); }
  LONGLONG AddTask(const std::wstring& url, const std::wstring& localPath) {
    return loader_->AddTask(url, localPath);
  }
  bool GetTaskInfo(LONGLONG id, ZDownLoadTaskInfo* info) { return loader_->GetTaskInfo(id, info); }
  bool RemoveTask(LONGLONG id) { return loader_->RemoveTask(id); }
  int RemoveAll() { return loader_->RemoveAll(); }

 private:
  ZDownLoader* loader_;  // owned
};
