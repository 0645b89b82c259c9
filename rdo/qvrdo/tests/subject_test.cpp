// The subject: notices reach the windows in posting order, a handle keeps its first observer and
// a detach goes by observer.
#include "rdo/qvrdo/subject.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvrdo {
namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class Recorder : public IObserver {
 public:
  void OnSubjectMessage(WORD, WORD, LPARAM, BOOL&) override {}
  void OnSubjectMessageEx(WORD, WORD, LPARAM, BOOL&) override {}
};

std::vector<Seen> Drain(HWND hwnd) {
  std::vector<Seen> seen;
  MSG msg;
  while (PeekMessageW(&msg, hwnd, kMsgSubjectNotify, kMsgSubjectNotifyEx, PM_REMOVE)) {
    seen.push_back({msg.message, msg.wParam, msg.lParam});
  }
  return seen;
}

HWND MakeWindow() {
  return CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                         nullptr);
}

TEST(SubjectTest, NoticesArriveInPostingOrder) {
  CSubject subject;
  Recorder observer;
  HWND hwnd = MakeWindow();
  subject.Attach(hwnd, &observer);
  subject.NotifyObservers(kNotifyOpenSession, 11);
  subject.NotifyObserversEx(MAKEWPARAM(3, 9), 12);
  subject.NotifyObservers(kNotifyLoadIntoLogin, 13);
  const std::vector<Seen> seen = Drain(hwnd);
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(kMsgSubjectNotify, seen[0].message);
  EXPECT_EQ(11, seen[0].lParam);
  EXPECT_EQ(kMsgSubjectNotifyEx, seen[1].message);
  EXPECT_EQ(3, LOWORD(seen[1].wParam));
  EXPECT_EQ(9, HIWORD(seen[1].wParam));
  EXPECT_EQ(13, seen[2].lParam);
  DestroyWindow(hwnd);
}

TEST(SubjectTest, AttachIsUniquePerHandleAndDetachGoesByObserver) {
  CSubject subject;
  Recorder first, second;
  HWND a = MakeWindow();
  HWND b = MakeWindow();
  subject.Attach(a, &first);
  subject.Attach(a, &second);  // the handle keeps its first observer
  subject.Attach(b, nullptr);  // ignored
  EXPECT_EQ(1u, subject.size());
  subject.Detach(a, &second);  // not the one attached: nothing changes
  EXPECT_EQ(1u, subject.size());
  subject.Detach(b, &first);  // found by observer, whatever the handle
  EXPECT_EQ(0u, subject.size());
  subject.NotifyObservers(kNotifyOpenSession, 0);
  EXPECT_TRUE(Drain(a).empty());
  DestroyWindow(a);
  DestroyWindow(b);
}

}  // namespace
}  // namespace mvrdo
