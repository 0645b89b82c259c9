/*
 * Two things are checked: a lock that keeps its own held flag, and a subject that posts notices to
 * attached windows. The subject tests create two recording windows on the test thread, attach
 * them, post, then pump messages until the notices have landed in the shared Inbox. Nothing
 * arrives without pumping, because posted messages wait in the queue of the thread that made the
 * window. The count returned by a post says how many windows it was posted to.
 */
#include "foundation/core/locks_subject.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/core/tests/test_window.h"
#include "tests/support/message_pump.h"

namespace {

using core_test::Inbox;

TEST(CriticalSectionLock, FlagBelongsToTheObject) {
  CMVCriticalSectionLock lock;
  EXPECT_EQ(lock.IsLocked(), 0);
  lock.Unlock();  // not held: nothing happens
  lock.Lock();
  EXPECT_EQ(lock.IsLocked(), 1);
  EXPECT_EQ(lock.TryLock(), 0);  // also on the holding thread
  int fromOther = -1;
  // join() comes before the read, so fromOther needs no lock of its own.
  std::thread([&] { fromOther = lock.TryLock(); }).join();
  EXPECT_EQ(fromOther, 0);
  lock.Unlock();
  EXPECT_EQ(lock.IsLocked(), 0);
  std::thread([&] {
    fromOther = lock.TryLock();
    // A critical section belongs to the thread that entered it, so the unlock must happen on this
    // same thread.
    lock.Unlock();
  }).join();
  EXPECT_EQ(fromOther, 1);
}

TEST(CriticalSectionLock, AutoLockExcludesOtherThreads) {
  CMVCriticalSectionLock lock;
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      CMVAutoLock guard(&lock);
      // A plain read, add and write: without exclusion, threads would overwrite each other's sums
      // and the total would fall short of 3 * 20000.
      counter = counter + 1;
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 60000);
  EXPECT_EQ(lock.IsLocked(), 0);
}

// Serves as a distinct non-null address; the notices are observed through the windows instead.
struct NullObserver : IMVObserver {
  void OnSubjectMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void OnSubjectMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
};

class SubjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Inbox().clear();
    first_ = core_test::CreateRecordingWindow();
    second_ = core_test::CreateRecordingWindow();
    ASSERT_TRUE(first_ && second_);
    // Notices go out in order of handle value, and creation order does not promise that order.
    if (first_ > second_) std::swap(first_, second_);
  }
  void TearDown() override {
    // Some tests destroy a window themselves. The pump then drains leftover messages before the
    // Inbox is emptied for the next test.
    if (IsWindow(first_)) DestroyWindow(first_);
    if (IsWindow(second_)) DestroyWindow(second_);
    quenta::test::Pump(20);
    Inbox().clear();
  }
  HWND first_ = nullptr;  // lower handle value
  HWND second_ = nullptr;
  NullObserver a_, b_;
  CMVSubject subject_;
};

TEST_F(SubjectTest, AttachAndDetachRules) {
  subject_.Attach(first_, nullptr);
  EXPECT_EQ(subject_.ObserverCount(), 0u);
  EXPECT_EQ(subject_.PostNotify(1, 0), 0);  // empty subject posts nothing

  subject_.Attach(first_, &a_);
  // Entries are keyed by window for attaching but found by observer for detaching. That is why b_
  // is never recorded here, and why a null handle further down still removes a_.
  subject_.Attach(first_, &b_);  // same handle: the first observer stays
  EXPECT_EQ(subject_.ObserverCount(), 1u);
  subject_.Detach(first_, &b_);  // never recorded: nothing changes
  subject_.Detach(first_, nullptr);
  EXPECT_EQ(subject_.ObserverCount(), 1u);
  EXPECT_EQ(subject_.PostNotify(7, 0), 1);
  core_test::PumpUntilInbox(1, 500);
  EXPECT_EQ(Inbox().size(), 1u);  // one notice per window

  subject_.Detach(nullptr, &a_);  // the handle is not consulted
  EXPECT_EQ(subject_.ObserverCount(), 0u);
}

TEST_F(SubjectTest, EachWindowGetsOneNoticeLowerHandleFirst) {
  // Attached in reverse, so the order checked below cannot come from the order of attaching.
  subject_.Attach(second_, &b_);
  subject_.Attach(first_, &a_);
  EXPECT_EQ(NotifyObservers(&subject_, 0x12, 0x3456, 99), 2);
  EXPECT_EQ(subject_.PostNotifyEx(MAKEWPARAM(5, 6), 7), 2);
  core_test::PumpUntilInbox(4, 1000);
  ASSERT_EQ(Inbox().size(), 4u);
  EXPECT_EQ(Inbox()[0].hwnd, first_);
  EXPECT_EQ(Inbox()[1].hwnd, second_);
  // 0x8400 is WM_APP + 0x400. The first two numbers are packed into wParam as low and high word,
  // here 0x34560012, while PostNotifyEx passes its wParam through as given. Index 2 is the first
  // notice of that second call.
  EXPECT_EQ(Inbox()[0].message, 0x8400u);
  EXPECT_EQ(LOWORD(Inbox()[0].wParam), 0x12);
  EXPECT_EQ(HIWORD(Inbox()[0].wParam), 0x3456);
  EXPECT_EQ(Inbox()[0].lParam, 99);
  EXPECT_EQ(Inbox()[2].message, 0x8401u);
  EXPECT_EQ(Inbox()[2].wParam, MAKEWPARAM(5, 6));
}

TEST_F(SubjectTest, NoticesFromAWorkerArriveOnTheWindowThread) {
  subject_.Attach(first_, &a_);
  int posted = 0;
  std::thread([&] { posted = NotifyObservers(&subject_, 4, 0, 0); }).join();
  EXPECT_EQ(posted, 1);
  core_test::PumpUntilInbox(1, 1000);
  ASSERT_EQ(Inbox().size(), 1u);
  EXPECT_EQ(Inbox()[0].thread, GetCurrentThreadId());
}

TEST_F(SubjectTest, DestroyedWindowIsSkippedSoTheSenderKeepsItsData) {
  subject_.Attach(first_, &a_);
  subject_.Attach(second_, &b_);
  DestroyWindow(first_);
  EXPECT_EQ(subject_.PostNotify(1, 0), 1);
  // The failed post also dropped the dead window from the list.
  EXPECT_EQ(subject_.ObserverCount(), 1u);
  DestroyWindow(second_);
  // Nobody received it: heap data in lParam stays the sender's to free.
  EXPECT_EQ(subject_.PostNotify(1, 0), 0);
}

}  // namespace
