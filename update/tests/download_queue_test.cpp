#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/api_server_client.h"
#include "tests/support/silent_peer.h"
#include "tests/support/test_support.h"
#include "update/HttpDownLoader/DownLoader.h"
#include "update/tests/update_test_util.h"

namespace {

using update_test::ServerUrl;

enum Kind { kProgress, kFinish, kStop };

struct Event {
  Kind kind;
  LONGLONG id;
  DWORD done;
  DWORD total;
  DWORD thread;
};

class Recorder : public ZDownLoadNotify {
 public:
  void OnDownLoadProgress(DWORD low, DWORD high, DWORD done, DWORD total) override {
    Add({kProgress, MakeTaskId(low, high), done, total, GetCurrentThreadId()});
  }
  void OnDownLoadFinish(DWORD low, DWORD high) override {
    Add({kFinish, MakeTaskId(low, high), 0, 0, GetCurrentThreadId()});
  }
  void OnDownLoadStop(DWORD low, DWORD high) override {
    Add({kStop, MakeTaskId(low, high), 0, 0, GetCurrentThreadId()});
  }

  // Waits until count events of kind have arrived; false on time-out.
  bool WaitFor(Kind kind, size_t count, int ms = 20000) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::milliseconds(ms),
                             [&] { return CountLocked(kind) >= count; });
  }
  std::vector<Event> events() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }
  size_t Count(Kind kind) {
    std::lock_guard<std::mutex> hold(lock_);
    return CountLocked(kind);
  }

 protected:
  virtual void Add(const Event& event) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      events_.push_back(event);
    }
    changed_.notify_all();
  }

 private:
  size_t CountLocked(Kind kind) const {
    return static_cast<size_t>(std::count_if(events_.begin(), events_.end(),
                                             [&](const Event& e) { return e.kind == kind; }));
  }
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(update_test::UseTestServer()); }
  quenta::test::ScopedTempDir dir_;
};

TEST_F(QueueTest, AddTaskRefusesPathsWithoutAFileNameAndCreatesFolders) {
  ZDownLoadManager manager;
  EXPECT_EQ(manager.AddTask(L"http://127.0.0.1:1/a", dir_.Join(L"sub\\")), 0);
  EXPECT_EQ(GetFileAttributesW(dir_.Join(L"sub").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(manager.AddTask(L"http://127.0.0.1:1/a", L"nofolder.bin"), 0);

  const time_t before = time(nullptr);
  const LONGLONG first = manager.AddTask(L"http://127.0.0.1:1/a", dir_.Join(L"x\\y\\ a.bin "));
  const LONGLONG second = manager.AddTask(L"http://127.0.0.1:1/b", dir_.Join(L"b.bin"));
  ASSERT_NE(first, 0);
  EXPECT_EQ(second, first + 1);
  const DWORD attributes = GetFileAttributesW(dir_.Join(L"x\\y").c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

  ZDownLoadTaskInfo info;
  ASSERT_TRUE(manager.GetTaskInfo(first, &info));
  EXPECT_EQ(info.taskId, first);
  EXPECT_EQ(info.status, kDownLoadRunning);
  EXPECT_EQ(info.fileName, L"a.bin");
  EXPECT_EQ(info.url, L"http://127.0.0.1:1/a");
  EXPECT_GE(info.created, static_cast<LONGLONG>(before));
  EXPECT_LE(info.created, static_cast<LONGLONG>(time(nullptr)));

  EXPECT_FALSE(manager.GetTaskInfo(second + 100, &info));
  EXPECT_FALSE(manager.RemoveTask(second + 100));
  EXPECT_TRUE(manager.RemoveTask(first));
  EXPECT_FALSE(manager.GetTaskInfo(first, &info));
  EXPECT_EQ(manager.RemoveAll(), 1);  // never started: nothing ran
}

TEST_F(QueueTest, NoticesArriveInOrderOnTheNotificationThread) {
  std::vector<std::string> contents;
  for (int i = 0; i < 3; ++i) {
    contents.push_back(std::string(9000 + i * 5000, static_cast<char>('a' + i)));
    ASSERT_TRUE(update_test::ServeFile("/files/q" + std::to_string(i) + ".bin", contents[i]));
  }
  Recorder recorder;
  ZDownLoadManager manager;
  EXPECT_EQ(manager.AddNotify(nullptr), 0);
  EXPECT_EQ(manager.AddNotify(&recorder), 1);
  EXPECT_EQ(manager.AddNotify(&recorder), 1);  // still one entry
  EXPECT_FALSE(manager.IsRunning());
  manager.Start(1);
  EXPECT_TRUE(manager.IsRunning());

  std::vector<LONGLONG> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(manager.AddTask(ServerUrl("/files/q" + std::to_string(i) + ".bin"),
                                  dir_.Join(L"out\\q" + std::to_wstring(i) + L".bin.temp")));
    ASSERT_NE(ids.back(), 0);
  }
  ASSERT_TRUE(recorder.WaitFor(kFinish, 3));
  const std::vector<Event> events = recorder.events();
  std::vector<LONGLONG> finishOrder;
  for (size_t t = 0; t < 3; ++t) {
    DWORD lastDone = 0;
    bool finished = false;
    size_t progress = 0;
    for (const Event& e : events) {
      EXPECT_NE(e.thread, GetCurrentThreadId());
      if (e.id != ids[t]) continue;
      if (e.kind == kProgress) {
        EXPECT_FALSE(finished) << "progress after finish";
        EXPECT_GT(e.done, lastDone);
        EXPECT_EQ(e.total, contents[t].size());
        lastDone = e.done;
        ++progress;
      } else if (e.kind == kFinish) {
        finished = true;
      }
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(lastDone, contents[t].size());
    EXPECT_EQ(progress, (contents[t].size() + 4095) / 4096);  // once per notice, not twice
    EXPECT_EQ(quenta::test::ReadFileBytes(dir_.Join(L"out\\q" + std::to_wstring(t) + L".bin.temp")),
              contents[t]);
    ZDownLoadTaskInfo info;
    ASSERT_TRUE(manager.GetTaskInfo(ids[t], &info));
    EXPECT_EQ(info.status, kDownLoadDone);
  }
  for (const Event& e : events)
    if (e.kind == kFinish) finishOrder.push_back(e.id);
  EXPECT_EQ(finishOrder, ids);  // one download thread: first in, first done
  manager.RemoveAll();
}

TEST_F(QueueTest, FailedTransferStopsWithStatus5) {
  Recorder recorder;
  ZDownLoadManager manager;
  manager.AddNotify(&recorder);
  manager.Start(1);
  const LONGLONG id = manager.AddTask(ServerUrl("/files/missing.bin"), dir_.Join(L"m.bin"));
  ASSERT_NE(id, 0);
  ASSERT_TRUE(recorder.WaitFor(kStop, 1));
  ZDownLoadTaskInfo info;
  ASSERT_TRUE(manager.GetTaskInfo(id, &info));
  EXPECT_EQ(info.status, kDownLoadFailed);
  EXPECT_EQ(recorder.Count(kFinish), 0u);
  manager.RemoveAll();
}

TEST_F(QueueTest, RemoveTaskEndsTheRunningTransfer) {
  ASSERT_TRUE(update_test::ServeFile("/files/slow.bin", std::string(5000, 's')));
  ASSERT_TRUE(quenta::net::test::ApiScript(
      R"({"path":"/files/slow.bin","status":200,"body":"0123456789","delay_ms":1500})"));
  Recorder recorder;
  ZDownLoadManager manager;
  manager.AddNotify(&recorder);
  manager.Start(1);
  const std::wstring local = dir_.Join(L"slow.bin.temp");
  const LONGLONG id = manager.AddTask(ServerUrl("/files/slow.bin"), local);
  ASSERT_NE(id, 0);
  // Wait until the server has the request: the transfer is then in progress.
  for (int i = 0; i < 200 && update_test::Requests("/files/slow.bin").empty(); ++i) Sleep(10);
  ASSERT_EQ(update_test::Requests("/files/slow.bin").size(), 1u);
  EXPECT_TRUE(manager.RemoveTask(id));
  // Cancelled before it touched the file.
  EXPECT_EQ(GetFileAttributesW(local.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(recorder.WaitFor(kStop, 1));
  Sleep(100);
  EXPECT_EQ(recorder.Count(kStop), 1u);
  EXPECT_EQ(recorder.Count(kFinish), 0u);
}

// A peer that stops answering holds a read for the 30 s receive time-out; removing the task
// must end the transfer at once.
TEST_F(QueueTest, RemoveTaskWakesATransferBlockedOnASilentPeer) {
  // The peer sends the head and part of the body, then holds the connection silent: the
  // transfer is in progress, with its local file open, until something ends it.
  quenta::test::SilentPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                std::string(5000, 's'));
  ASSERT_NE(peer.port(), 0);
  Recorder recorder;
  ZDownLoadManager manager;
  manager.AddNotify(&recorder);
  manager.Start(1);
  const std::wstring local = dir_.Join(L"slow.bin.temp");
  const LONGLONG id = manager.AddTask(peer.Url(L"/files/slow.bin"), local);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(recorder.WaitFor(kProgress, 1));
  // The transfer is now blocked on the silent peer (its receive time-out is 30 s).
  Sleep(300);
  const DWORD start = GetTickCount();
  EXPECT_TRUE(manager.RemoveTask(id));
  EXPECT_LT(GetTickCount() - start, 5000u);  // the cancel woke the blocked read
  // The transfer has ended when RemoveTask returns: its file is closed and can go at once.
  EXPECT_TRUE(DeleteFileW(local.c_str())) << GetLastError();
  ASSERT_TRUE(recorder.WaitFor(kStop, 1));
  Sleep(100);
  EXPECT_EQ(recorder.Count(kStop), 1u);
  EXPECT_EQ(recorder.Count(kFinish), 0u);
}

TEST_F(QueueTest, RemoveAllTellsListenersDirectlyAndThroughTheThread) {
  ASSERT_TRUE(quenta::net::test::ApiScript(
      R"({"path":"/files/held.bin","status":200,"body":"x","delay_ms":800,"times":0})"));
  Recorder recorder;
  ZDownLoadManager manager;
  manager.AddNotify(&recorder);
  manager.Start(1);
  const LONGLONG a = manager.AddTask(ServerUrl("/files/held.bin"), dir_.Join(L"a.bin"));
  const LONGLONG b = manager.AddTask(ServerUrl("/files/held.bin"), dir_.Join(L"b.bin"));
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  for (int i = 0; i < 200 && update_test::Requests("/files/held.bin").empty(); ++i) Sleep(10);
  EXPECT_EQ(manager.RemoveAll(), 1);
  ASSERT_TRUE(recorder.WaitFor(kStop, 4, 5000));
  Sleep(200);
  for (LONGLONG id : {a, b}) {
    int direct = 0, posted = 0;
    for (const Event& e : recorder.events()) {
      if (e.id != id || e.kind != kStop) continue;
      (e.thread == GetCurrentThreadId() ? direct : posted) += 1;
    }
    EXPECT_EQ(direct, 1) << id;
    EXPECT_EQ(posted, 1) << id;
  }
  ZDownLoadTaskInfo info;
  EXPECT_FALSE(manager.GetTaskInfo(a, &info));
  EXPECT_EQ(recorder.Count(kFinish), 0u);
}

// A listener that removes the task it hears about, from the notification thread.
class RemovingListener : public Recorder {
 public:
  void set_manager(ZDownLoadManager* manager) { manager_ = manager; }

 protected:
  void Add(const Event& event) override {
    if (event.kind != kProgress && event.thread != owner_) manager_->RemoveTask(event.id);
    Recorder::Add(event);
  }

 private:
  ZDownLoadManager* manager_ = nullptr;
  DWORD owner_ = GetCurrentThreadId();
};

// Listeners run outside the queue's locks: a listener's RemoveTask on the notification thread
// never deadlocks with RemoveAll on the owner's thread.
TEST_F(QueueTest, ListenerRemovingTasksDuringRemoveAllNeverDeadlocks) {
  ASSERT_TRUE(update_test::ServeFile("/files/small.bin", std::string(100, 'z')));
  struct Run {
    const std::wstring* dir;
    std::wstring url;
    std::atomic<int> rounds{0};
  } run;
  const std::wstring dir = dir_.path();
  run.dir = &dir;
  run.url = ServerUrl("/files/small.bin");
  auto body = [](void* param) -> DWORD {
    Run* r = static_cast<Run*>(param);
    for (int round = 0; round < 60; ++round) {
      RemovingListener listener;  // outlives the queue that calls it
      ZDownLoadManager manager;
      listener.set_manager(&manager);
      manager.AddNotify(&listener);
      manager.Start(3);
      for (int i = 0; i < 6; ++i) {
        // Half of them fail at once (port 1), half finish: both kinds of notice flow.
        const std::wstring url = i % 2 ? r->url : L"http://127.0.0.1:1/none.bin";
        manager.AddTask(
            url, *r->dir + L"\\r" + std::to_wstring(round) + L"_" + std::to_wstring(i) + L".bin");
      }
      Sleep(round % 5);
      manager.RemoveAll();
      r->rounds++;
    }
    return 0;
  };
  HANDLE thread = CreateThread(nullptr, 0, body, &run, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  const DWORD wait = WaitForSingleObject(thread, 120000);
  EXPECT_EQ(wait, WAIT_OBJECT_0) << "deadlock after " << run.rounds.load() << " rounds";
  if (wait != WAIT_OBJECT_0) {
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);  // the deadlocked threads hold the queue
  }
  CloseHandle(thread);
  EXPECT_EQ(run.rounds.load(), 60);
}

TEST_F(QueueTest, DestructorRemovesRemainingTasks) {
  ASSERT_TRUE(quenta::net::test::ApiScript(
      R"({"path":"/files/late.bin","status":200,"body":"x","delay_ms":500,"times":0})"));
  Recorder recorder;
  const DWORD start = GetTickCount();
  {
    ZDownLoadManager manager;
    manager.AddNotify(&recorder);
    manager.Start(2);
    for (int i = 0; i < 4; ++i)
      ASSERT_NE(manager.AddTask(ServerUrl("/files/late.bin"),
                                dir_.Join(L"late" + std::to_wstring(i) + L".bin")),
                0);
    Sleep(50);
  }
  EXPECT_LT(GetTickCount() - start, 10000u);
  EXPECT_EQ(recorder.Count(kFinish), 0u);
}

// Closing with a long queue behind a running transfer drops the queue at once: no queued task
// is started only to be cancelled, and the silent peer sees the first request alone.
TEST_F(QueueTest, RemoveAllAndDestructionDropALongQueueAtOnce) {
  quenta::test::SilentPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                std::string(5000, 's'));
  ASSERT_NE(peer.port(), 0);
  for (bool byRemoveAll : {true, false}) {
    SCOPED_TRACE(byRemoveAll ? "RemoveAll" : "destructor");
    Recorder recorder;
    const int connectionsBefore = peer.connections();
    auto manager = std::make_unique<ZDownLoadManager>();
    manager->AddNotify(&recorder);
    manager->Start(1);
    const int kTasks = 3000;
    const ULONGLONG addStart = GetTickCount64();
    for (int i = 0; i < kTasks; ++i)
      ASSERT_NE(manager->AddTask(peer.Url(L"/files/q.bin"),
                                 dir_.Join(L"q" + std::to_wstring(i) + L".bin")),
                0);
    EXPECT_LT(GetTickCount64() - addStart, 5000u);
    ASSERT_TRUE(recorder.WaitFor(kProgress, 1));
    const ULONGLONG start = GetTickCount64();
    if (byRemoveAll) {
      EXPECT_EQ(manager->RemoveAll(), 1);
    }
    manager.reset();
    EXPECT_LT(GetTickCount64() - start, 3000u);
    EXPECT_EQ(recorder.Count(kFinish), 0u);
    // Only the running transfer ever reached the peer: no queued task was started to be
    // cancelled (a late connection would show within the pause).
    Sleep(300);
    EXPECT_EQ(peer.connections() - connectionsBefore, 1);
  }
}

}  // namespace
