// Critical-section lock behind a small interface, its scoped guard, and the observer subject
// that lets any thread notify windows by posted messages.
#pragma once

#include <windows.h>

#include <map>

// Lock interface (spelled so on purpose: every program names it this way).
// No virtual destructor: locks are never deleted through this interface.
class CMVAuotoLockBase {
 public:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // 1 when the lock is now held by this call, 0 otherwise.
  virtual int TryLock() = 0;
  virtual int IsLocked() = 0;

 protected:
  ~CMVAuotoLockBase() = default;
};

// A critical section with a "held" flag. The flag belongs to the object, not to a thread:
// TryLock on a held lock returns 0 even on the holding thread, and a thread must never take
// one lock twice.
class CMVCriticalSectionLock : public CMVAuotoLockBase {
 public:
  CMVCriticalSectionLock();
  CMVCriticalSectionLock(const CMVCriticalSectionLock&) = delete;
  CMVCriticalSectionLock& operator=(const CMVCriticalSectionLock&) = delete;

  void Lock() override;
  void Unlock() override;  // nothing when not held
  int TryLock() override;
  int IsLocked() override;
  // Leaves a held lock first.
  virtual ~CMVCriticalSectionLock();

 private:
  CRITICAL_SECTION section_;
  int locked_ = 0;
};

// Scoped guard: Lock in the constructor, Unlock in the destructor. The lock is borrowed.
class CMVAutoLock {
 public:
  explicit CMVAutoLock(CMVAuotoLockBase* lock);
  virtual ~CMVAutoLock();
  CMVAutoLock(const CMVAutoLock&) = delete;
  CMVAutoLock& operator=(const CMVAutoLock&) = delete;

 private:
  CMVAuotoLockBase* lock_;  // borrowed
};

// Notice messages a subject posts: wParam low word = code, high word = sub code.
constexpr UINT WM_MV_SUBJECT_NOTIFY = 0x8400;     // WM_APP + 0x400, from PostNotify
constexpr UINT WM_MV_SUBJECT_NOTIFY_EX = 0x8401;  // WM_APP + 0x401, from PostNotifyEx

// Implemented by observer windows; called on the window's own thread when the notice arrives.
class IMVObserver {
 public:
  virtual void OnSubjectMessage(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) = 0;
  virtual void OnSubjectMessageEx(WORD code, WORD subCode, LPARAM lParam, BOOL& handled) = 0;

 protected:
  ~IMVObserver() = default;
};

// Posting operations return the number of windows the notice was posted to. Heap data in
// lParam has one owner: the receiving window frees it; when the result is 0 nobody received
// it and the sender frees it. A notice that carries heap data is meant for one observer.
class IMVSubject {
 public:
  virtual int PostNotify(WPARAM wParam, LPARAM lParam) = 0;
  virtual int PostNotifyEx(WPARAM wParam, LPARAM lParam) = 0;
  virtual void Attach(HWND hwnd, IMVObserver* observer) = 0;
  virtual void Detach(HWND hwnd, IMVObserver* observer) = 0;

 protected:
  ~IMVSubject() = default;
};

// The observer table: window handle -> observer, walked in ascending handle order.
// Observers are borrowed. Any thread may post; Attach and Detach run on the UI thread.
// Entries whose window no longer exists are skipped and dropped when a notice is posted.
class CMVSubject : public IMVSubject {
 public:
  CMVSubject() = default;
  virtual ~CMVSubject() = default;
  CMVSubject(const CMVSubject&) = delete;
  CMVSubject& operator=(const CMVSubject&) = delete;

  int PostNotify(WPARAM wParam, LPARAM lParam) override;
  int PostNotifyEx(WPARAM wParam, LPARAM lParam) override;
  // A null observer is ignored; a handle already present keeps its first observer.
  void Attach(HWND hwnd, IMVObserver* observer) override;
  // Removes the first entry holding this (non-null) observer; the handle is not consulted.
  void Detach(HWND hwnd, IMVObserver* observer) override;

  size_t ObserverCount();

 private:
  int Post(UINT message, WPARAM wParam, LPARAM lParam);

  std::map<HWND, IMVObserver*> observers_;
  CMVCriticalSectionLock lock_;
};

// Posts 0x8400 with wParam = MAKELONG(code, subCode) to every attached window; returns the
// number of windows it was posted to (see IMVSubject about heap data).
int NotifyObservers(IMVSubject* subject, WORD code, WORD subCode, LPARAM lParam);
