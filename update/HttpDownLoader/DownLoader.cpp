/*
 * Turns queued downloads into transfers on pool threads and passes their notices back through one
 * notification thread. AddTask keeps a shared pointer in the registry and gives the pool the raw
 * one; Execute then runs the transfer on a connection of its own. Tasks report to the ZDownLoader,
 * which packs each notice, posts it to the notifier and gets it back in OnPack for the listeners.
 * Removal runs the other way: out of the registry first, then cancelled, then destroyed, and the
 * destructor waits for Execute to end.
 */
#include "update/HttpDownLoader/DownLoader.h"

#include <algorithm>
#include <ctime>

#include "foundation/core/file_util.h"
#include "foundation/core/win32_error.h"
#include "update/HttpDownLoader/HttpConnect.h"
#include "update/update_log.h"

namespace {

// Raised before use, so the first id is 1 and 0 stays free as AddTask's refusal. A refused task
// uses up an id too. Past 0x7FFFFFFF the widening fills the high half: 0x80000000 becomes
// 0xFFFFFFFF80000000.
std::atomic<LONG> g_nextTaskId{0};

enum PackCommand { kPackProgress = 1, kPackFinish = 2, kPackStop = 3 };

}  // namespace

// ---- ZDownLoadTask ----

ZDownLoadTask::ZDownLoadTask(ZDownLoadNotify* listener)
    // A 32-bit counter widened with its sign, as ids always were.
    : id_(static_cast<LONGLONG>(static_cast<LONG>(++g_nextTaskId))), listener_(listener) {
  InitializeCriticalSection(&infoLock_);
  InitializeCriticalSection(&connectionLock_);
  info_.taskId = id_;
  info_.created = static_cast<LONGLONG>(time(nullptr));
  info_.status = kDownLoadRunning;
}

ZDownLoadTask::~ZDownLoadTask() {
  // Stop the transfer first so the wait below is short, and keep every member alive until
  // no Execute can run any more.
  StopTransfer();
  // This wait belongs here and not in a base destructor, which would run after the strings and
  // flags that Execute uses are gone.
  Retire();
  SetStatus(kDownLoadDone);
  // A finished task posts a stop here as well, because the finish notice leaves stopPosted_ unset.
  PostStopOnce();
  DeleteCriticalSection(&connectionLock_);
  DeleteCriticalSection(&infoLock_);
}

void ZDownLoadTask::StopTransfer() {
  // The flag goes up before the pointer is looked at. If Execute has not published its connection
  // yet, the transfer still sees the flag; if it has, Cancel wakes it.
  cancel_ = true;
  EnterCriticalSection(&connectionLock_);
  if (connection_) connection_->Cancel();
  LeaveCriticalSection(&connectionLock_);
}

ZDownLoadTask::SetupResult ZDownLoadTask::Setup(const std::wstring& url,
                                                const std::wstring& localPath) {
  {
    EnterCriticalSection(&infoLock_);
    // A stored url marks the task as set up. A refused Setup stores nothing, so it can be tried
    // again.
    const bool hasUrl = !info_.url.empty();
    LeaveCriticalSection(&infoLock_);
    if (hasUrl) return SetupResult::kHasUrl;
  }
  const size_t slash = localPath.rfind(L'\\');
  std::wstring fileName = slash == std::wstring::npos ? localPath : localPath.substr(slash + 1);
  const size_t first = fileName.find_first_not_of(L" \t");
  fileName = first == std::wstring::npos
                 ? std::wstring()
                 : fileName.substr(first, fileName.find_last_not_of(L" \t") - first + 1);
  // Checked before any folder is made: a refused path leaves nothing behind.
  if (slash == std::wstring::npos || fileName.empty()) return SetupResult::kNoFileName;
  const std::wstring dir = GetDirOfPath(localPath);
  const DWORD attributes = GetFileAttributesW(dir.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would make a missing
  // folder look present.
  const bool isDir =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!isDir && !CreateDirectoryPath(dir)) {
    UPLOG(L"cannot create %s: %s", dir.c_str(), Win32ErrorText(GetLastError()).c_str());
    return SetupResult::kNoFolder;
  }
  EnterCriticalSection(&infoLock_);
  info_.fileName = fileName;
  info_.localPath = localPath;
  info_.url = url;
  LeaveCriticalSection(&infoLock_);
  return SetupResult::kReady;
}

void ZDownLoadTask::SetStatus(int status) {
  EnterCriticalSection(&infoLock_);
  info_.status = status;
  LeaveCriticalSection(&infoLock_);
}

ZDownLoadTaskInfo ZDownLoadTask::GetInfo() {
  EnterCriticalSection(&infoLock_);
  ZDownLoadTaskInfo copy = info_;
  LeaveCriticalSection(&infoLock_);
  return copy;
}

void ZDownLoadTask::PostStopOnce() {
  // Execute, Cancel and the destructor may get here on different threads; the exchange lets just
  // the first one post.
  if (!stopPosted_.exchange(true) && listener_)
    listener_->OnDownLoadStop(TaskIdLow(id_), TaskIdHigh(id_));
}

void ZDownLoadTask::Execute() {
  // No notice is posted on this path; that is left to Cancel or the destructor.
  if (cancel_) return;
  running_ = true;
  SetStatus(kDownLoadRunning);
  // A private copy lets the transfer use the url and path for its whole length without holding
  // infoLock_.
  const ZDownLoadTaskInfo info = GetInfo();
  CHttpConnect* connection = new CHttpConnect();
  connection->SetCancelFlag(&cancel_);
  EnterCriticalSection(&connectionLock_);
  connection_ = connection;
  LeaveCriticalSection(&connectionLock_);
  // A cancel that came before the connection was known is seen through the flag.
  const bool done =
      connection->Download(TaskIdLow(id_), TaskIdHigh(id_), info.url, info.localPath, listener_);
  // The pointer is cleared under the lock before Release, so StopTransfer cannot call Cancel on a
  // connection that has been let go.
  EnterCriticalSection(&connectionLock_);
  connection_ = nullptr;
  LeaveCriticalSection(&connectionLock_);
  connection->Release();
  running_ = false;
  // Tested before the result: a cancel that arrives after the last byte is still reported as a
  // stop, not a finish.
  if (cancel_) {
    SetStatus(kDownLoadDone);
    PostStopOnce();
  } else if (done) {
    SetStatus(kDownLoadDone);
    if (listener_) listener_->OnDownLoadFinish(TaskIdLow(id_), TaskIdHigh(id_));
  } else {
    // Listeners get the same stop notice for a failure as for a cancel; only the status from
    // GetTaskInfo tells them apart.
    SetStatus(kDownLoadFailed);
    PostStopOnce();
  }
}

void ZDownLoadTask::Cancel() {
  StopTransfer();
  SetStatus(kDownLoadDone);
  PostStopOnce();
}

// ---- ZDownLoader ----

ZDownLoader::ZDownLoader() {
  InitializeCriticalSection(&registryLock_);
  InitializeCriticalSection(&listenerLock_);
}

ZDownLoader::~ZDownLoader() {
  {
    // Nobody is told any more: the listeners may be going away with the owner.
    CAutoCritSec hold(&listenerLock_);
    // The tasks destroyed below still post stop notices, but OnPack then finds an empty list.
    listeners_.clear();
  }
  {
    std::vector<std::shared_ptr<ZDownLoadTask>> tasks = TakeAllTasks();
    DropFromQueue(tasks);
    tasks.clear();  // each waits for its running transfer
  }
  // The pool ends before the notifier because its threads post to it, and the locks go last
  // because OnPack takes listenerLock_.
  pool_.Shutdown();
  notifier_.Stop();
  notifier_.ClearPacks();
  DeleteCriticalSection(&listenerLock_);
  DeleteCriticalSection(&registryLock_);
}

int ZDownLoader::AddNotify(ZDownLoadNotify* listener) {
  if (!listener) return 0;
  CAutoCritSec hold(&listenerLock_);
  // A listener added twice is kept once and so hears each notice once; the call still returns 1.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
  return 1;
}

void ZDownLoader::Start(int threadCount) {
  // Set before the thread starts, so the first pack already has a receiver.
  notifier_.SetPackHandle(this);
  notifier_.Start();
  pool_.StartThreads(std::max(threadCount, 1));
}

LONGLONG ZDownLoader::AddTask(const std::wstring& url, const std::wstring& localPath) {
  auto task = std::make_shared<ZDownLoadTask>(this);
  const ZDownLoadTask::SetupResult setup = task->Setup(url, localPath);
  if (setup != ZDownLoadTask::SetupResult::kReady) {
    const wchar_t* why =
        setup == ZDownLoadTask::SetupResult::kNoFolder     ? L"its folder cannot be created"
        : setup == ZDownLoadTask::SetupResult::kNoFileName ? L"no file name"
                                                           : L"the task has a url already";
    UPLOG(L"download task refused (%s): %s", why, localPath.c_str());
    return 0;  // the task goes here and posts its stop notice
  }
  const LONGLONG id = task->id();
  // Registering and queueing share one lock. Otherwise RemoveTask could destroy the task between
  // the two steps, and the pool would be handed a dead pointer.
  CAutoCritSec hold(&registryLock_);
  registry_[id] = task;
  pool_.AddTask(task.get());
  return id;
}

bool ZDownLoader::GetTaskInfo(LONGLONG id, ZDownLoadTaskInfo* info) {
  CAutoCritSec hold(&registryLock_);
  auto it = registry_.find(id);
  if (it == registry_.end()) return false;
  // Takes infoLock_ inside registryLock_. Keep that order: no task method may take the registry
  // lock while holding its own.
  if (info) *info = it->second->GetInfo();
  return true;
}

bool ZDownLoader::RemoveTask(LONGLONG id) {
  std::shared_ptr<ZDownLoadTask> task;
  {
    CAutoCritSec hold(&registryLock_);
    auto it = registry_.find(id);
    if (it == registry_.end()) return false;
    task = it->second;
    registry_.erase(it);
  }
  // Outside the registry lock: the wait for a running transfer must not block the queue.
  task->Cancel();
  // The wait happens here, in the destructor. Cancel has already seen to the stop notice, so no
  // second one follows.
  task.reset();
  return true;
}

std::vector<std::shared_ptr<ZDownLoadTask>> ZDownLoader::TakeAllTasks() {
  std::vector<std::shared_ptr<ZDownLoadTask>> tasks;
  CAutoCritSec hold(&registryLock_);
  for (auto& entry : registry_) tasks.push_back(entry.second);
  registry_.clear();
  return tasks;
}

void ZDownLoader::DropFromQueue(const std::vector<std::shared_ptr<ZDownLoadTask>>& tasks) {
  // All at once, before any is destroyed: destroyed one by one, each queued task would first
  // be started by the freed pool thread and then cancelled.
  std::vector<ZTask*> raw;
  raw.reserve(tasks.size());
  for (const auto& task : tasks) {
    // Flagged before leaving the pool: a task that a pool thread picks up in between returns from
    // Execute at once.
    task->StopTransfer();
    raw.push_back(task.get());
  }
  pool_.RemoveTasks(raw);
}

int ZDownLoader::RemoveAll() {
  // Taken out under the registry lock, told and destroyed outside every lock: a listener
  // that calls back into the queue cannot deadlock against this thread.
  std::vector<std::shared_ptr<ZDownLoadTask>> tasks = TakeAllTasks();
  DropFromQueue(tasks);
  for (auto& task : tasks) {
    for (ZDownLoadNotify* listener : Listeners())
      listener->OnDownLoadStop(TaskIdLow(task->id()), TaskIdHigh(task->id()));
    task.reset();
  }
  return 1;
}

size_t ZDownLoader::TaskCount() {
  CAutoCritSec hold(&registryLock_);
  return registry_.size();
}

std::vector<ZDownLoadNotify*> ZDownLoader::Listeners() {
  CAutoCritSec hold(&listenerLock_);
  // Returned as a copy, so callbacks run without the lock and may call AddNotify; a listener added
  // meanwhile starts with a later notice.
  return listeners_;
}

void ZDownLoader::OnPack(WorkPack* pack) {
  // The id travels as two 32-bit halves so that each fits an INT_PTR on 32-bit Windows too. There
  // 0xFFFFFFFF is carried as -1 and casts back unchanged.
  const DWORD low = static_cast<DWORD>(pack->param1);
  const DWORD high = static_cast<DWORD>(pack->param2);
  for (ZDownLoadNotify* listener : Listeners()) {
    switch (pack->command) {
      case kPackProgress:
        // CHttpConnect caps both counts at 0xFFFFFFFF, so a 5 GB file shows that value as its
        // total.
        listener->OnDownLoadProgress(low, high, static_cast<DWORD>(pack->param3),
                                     static_cast<DWORD>(pack->param4));
        break;
      case kPackFinish:
        listener->OnDownLoadFinish(low, high);
        break;
      case kPackStop:
        listener->OnDownLoadStop(low, high);
        break;
      default:
        break;
    }
  }
}

void ZDownLoader::OnDownLoadProgress(DWORD idLow, DWORD idHigh, DWORD done, DWORD total) {
  // One pack is posted per block of at most 4096 bytes, so a 1 MB file posts at least 256.
  notifier_.PostPack(WorkPack(kPackProgress, static_cast<INT_PTR>(idLow),
                              static_cast<INT_PTR>(idHigh), static_cast<INT_PTR>(done),
                              static_cast<INT_PTR>(total)));
}

void ZDownLoader::OnDownLoadFinish(DWORD idLow, DWORD idHigh) {
  notifier_.PostPack(
      WorkPack(kPackFinish, static_cast<INT_PTR>(idLow), static_cast<INT_PTR>(idHigh)));
}

void ZDownLoader::OnDownLoadStop(DWORD idLow, DWORD idHigh) {
  // Runs on the pool thread from Execute, or on whichever thread cancels or destroys the task,
  // such as AddTask's caller after a refusal.
  notifier_.PostPack(
      WorkPack(kPackStop, static_cast<INT_PTR>(idLow), static_cast<INT_PTR>(idHigh)));
}
